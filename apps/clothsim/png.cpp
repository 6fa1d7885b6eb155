/*
 * Encodes an RgbImage as PNG through libpng and turns libpng's longjmp-based errors into a message
 * kept in a Failure record. writePng raises BrokenPipe when errno shows a closed pipe and
 * WriteError otherwise. savePng wraps writePng in an OutputFile and commits only after encoding
 * returned.
 */
#include "png.hpp"

#include <png.h>

#include <cerrno>
#include <csetjmp>

#include "io/output_file.hpp"
#include "io/printable.hpp"

namespace clothsim {

namespace {

// Holds libpng's error text across the longjmp; snprintf truncates longer messages to 255
// characters and always terminates them.
struct Failure {
    char message[256] = "";
};

// libpng calls this on a fatal error. It copies the message into the Failure that encode passed as
// the error pointer, then jumps back to the setjmp in encode.
extern "C" void onPngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped, so nothing is printed for them.
extern "C" void onPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so this function holds nothing that needs a destructor.
bool encode(std::FILE* out, const RgbImage& image, Failure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    if (png == nullptr) {
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when onPngError jumps back here. Both failure paths destroy what was
    // created before reporting.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        if (info == nullptr) std::snprintf(failure.message, sizeof failure.message, "out of memory");
        png_destroy_write_struct(&png, info == nullptr ? nullptr : &info);
        return false;
    }
    png_init_io(png, out);
    // Flat-coloured cells compress well; the best level keeps the pictures small.
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // libpng reads width × 3 bytes from each row pointer, as the header declares 8-bit RGB.
    for (int y = 0; y < image.height; ++y) png_write_row(png, image.at(0, y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void writePng(std::FILE* out, const RgbImage& image, const std::string& name) {
    Failure failure;
    // Cleared so that a value left by an earlier call cannot make a failed write look like a
    // broken pipe.
    errno = 0;
    if (!encode(out, image, failure)) {
        const std::string message = "cannot write '" + printable(name) + "': " + failure.message;
        if (errno == EPIPE) throw BrokenPipe(message);
        throw WriteError(message);
    }
}

void savePng(const std::string& path, const RgbImage& image) {
    OutputFile file(path);
    writePng(file.stream(), image, path);
    // Reached only when writePng did not throw; a throw leaves the file uncommitted.
    file.commit();
}

}  // namespace clothsim
