"""Where a window's camera puts things: gluLookAt(eye, centre, +y) under a 60-degree perspective."""

import math


def _sub(a, b):
    return [a[0] - b[0], a[1] - b[1], a[2] - b[2]]


def _add(a, b):
    return [a[0] + b[0], a[1] + b[1], a[2] + b[2]]


def _scale(a, s):
    return [c * s for c in a]


def _dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def _cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def _unit(a):
    length = math.sqrt(_dot(a, a))
    return [c / length for c in a]


class Camera:
    """gluLookAt(eye, centre, +y) with gluPerspective(60, aspect, 0.1, 1000) over the whole window.

    The seven programs keep the aspect ratio 1.0 whatever the window's shape; the studio uses the
    window's own, width / height.
    """

    NEAR = 0.1

    def __init__(self, eye, centre, width, height, aspect=1.0):
        self.eye, self.width, self.height, self.aspect = eye, width, height, aspect
        self.forward = _unit(_sub(centre, eye))
        self.side = _unit(_cross(self.forward, [0.0, 1.0, 0.0]))
        self.up = _cross(self.side, self.forward)
        self.focal = 1.0 / math.tan(math.radians(30.0))

    def to_window(self, point):
        """Window position (x right, y down, in pixels) of a point, or None behind the near plane."""
        d = _sub(point, self.eye)
        depth = _dot(self.forward, d)
        if depth <= self.NEAR:
            return None
        ndc_x = self.focal / self.aspect * _dot(self.side, d) / depth
        ndc_y = self.focal * _dot(self.up, d) / depth
        return ((ndc_x + 1.0) * self.width / 2.0, (1.0 - ndc_y) * self.height / 2.0)

    def on_facing_plane(self, window_point, through):
        """The point under a window position on the plane through `through` that faces the camera."""
        ndc_x = 2.0 * window_point[0] / self.width - 1.0
        ndc_y = 1.0 - 2.0 * window_point[1] / self.height
        ray = _add(self.forward, _add(_scale(self.side, ndc_x * self.aspect / self.focal),
                                      _scale(self.up, ndc_y / self.focal)))
        distance = _dot(_sub(through, self.eye), self.forward)
        return _add(self.eye, _scale(ray, distance / _dot(ray, self.forward)))
