"""Pictures read back from the X server (XWD dumps) and from clothsim --png (PNG files)."""

import struct
import zlib

BACKGROUND = (204, 204, 230)  # the clear colour (0.8, 0.8, 0.9) in 8 bits


class Failure(AssertionError):
    pass


class Image:
    """An RGB picture, rows top to bottom, three bytes a pixel."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    def pixel(self, x, y):
        k = 3 * (y * self.width + x)
        return tuple(self.rgb[k:k + 3])

    def __eq__(self, other):
        return (self.width, self.height, self.rgb) == (other.width, other.height, other.rgb)

    def far_pixels(self, other, tolerance):
        """Pixels where some channel differs from `other` by more than `tolerance`."""
        assert (self.width, self.height) == (other.width, other.height)
        if self.rgb == other.rgb:
            return []
        a, b = self.rgb, other.rgb
        far = {k // 3 for k in range(len(a)) if abs(a[k] - b[k]) > tolerance}
        return [(k % self.width, k // self.width) for k in sorted(far)]

    def differing_pixels(self, other):
        assert (self.width, self.height) == (other.width, other.height)
        a, b = self.rgb, other.rgb
        return [(k // 3 % self.width, k // 3 // self.width)
                for k in range(0, len(a), 3) if a[k:k + 3] != b[k:k + 3]]


def parse_xwd(data):
    """The picture of an XWD dump (as `xwd` writes it) of a TrueColor window."""
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, _depth, width, height, _xoffset, byte_order,
     _bitmap_unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual_class,
     red_mask, green_mask, blue_mask, _bits_per_rgb, _entries, ncolors) = fields[:20]
    if version != 7 or pixmap_format != 2:
        raise Failure(f"unexpected XWD dump: version {version}, format {pixmap_format}")
    if bits_per_pixel not in (24, 32):
        raise Failure(f"unexpected XWD pixel size {bits_per_pixel}")
    start = header_size + 12 * ncolors
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return ((value & mask) >> shift) * 255 // (mask >> shift)

    rgb = bytearray()
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        if (step, order, red_mask, green_mask, blue_mask) == (4, "little", 0xFF0000, 0xFF00, 0xFF):
            row = bytearray(3 * width)
            row[0::3], row[1::3], row[2::3] = line[2::4], line[1::4], line[0::4]
            rgb += row
            continue
        for x in range(width):
            value = int.from_bytes(line[x * step:(x + 1) * step], order)
            rgb += bytes((channel(value, red_mask), channel(value, green_mask),
                          channel(value, blue_mask)))
    return Image(width, height, rgb)


def write_png(image, path):
    """Writes an Image as an 8-bit RGB PNG file."""
    raw = b"".join(b"\x00" + image.rgb[y * image.width * 3:(y + 1) * image.width * 3]
                   for y in range(image.height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body)))

    header = struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def read_png(data):
    """The picture of an 8-bit, non-interlaced RGB or RGBA PNG; alpha is dropped."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("not a PNG file")
    at, header, compressed = 8, None, bytearray()
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0]:
            raise Failure(f"PNG chunk {kind!r} has a bad checksum")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
        at += 12 + length
    if header is None:
        raise Failure("PNG without a header")
    width, height, depth, colour, _compression, _filter, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise Failure(f"PNG of depth {depth}, colour type {colour}, interlace {interlace}")
    step = 3 if colour == 2 else 4
    stride = width * step
    raw = zlib.decompress(bytes(compressed))
    previous = bytearray(stride)
    rgb = bytearray()
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - step] if x >= step else 0
            up = previous[x]
            corner = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc
                                      else corner)) & 0xFF
            elif kind != 0:
                raise Failure(f"PNG filter {kind} unknown")
        previous = line
        if step == 4:
            line = bytearray(line)
            del line[3::4]
        rgb += line
    return Image(width, height, rgb)
