/*
 * Draws a cloth into an image in memory with no window. The constructor picks Mesa's software
 * device through EGL, initialises a display on it and makes a compatibility OpenGL context without
 * a surface. It then attaches a framebuffer object with colour and depth renderbuffers of the
 * picture's size and sets the fixed view state. Each render makes that context current, fills the
 * cell colours, draws through drawClothArrays, waits for the drawing and reads the pixels back,
 * flipping the rows into top-to-bottom order. Context owns the EGL handles, the OpenGL names and
 * the colour, mesh and obstacle buffers, which last as long as the renderer. Failures surface as
 * OffscreenError carrying the EGL or OpenGL error code in hexadecimal.
 */
#include "viewer/offscreen.hpp"

// Must come before the OpenGL headers: it makes glext.h declare the framebuffer and renderbuffer
// functions that are called directly below, not only their pointer types.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "viewer/draw.hpp"
#include "viewer/gl_state.hpp"

namespace clothsim {

namespace {

// Compares whole space-separated tokens, so "EGL_KHR_a" is not found in "EGL_KHR_ab EGL_KHR_b". A
// null list holds nothing, and a trailing space leaves an empty rest that ends the loop.
bool hasExtension(const char* extensions, std::string_view name) {
    if (extensions == nullptr) return false;
    std::string_view rest(extensions);
    while (!rest.empty()) {
        const size_t space = rest.find(' ');
        if (rest.substr(0, space) == name) return true;
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    return false;
}

// Reads eglGetError at the moment it is called, so it must follow the failing EGL call before any
// other EGL call replaces the code; the code is printed as 0x and at least four hexadecimal
// digits.
std::string eglFailure(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

// Mesa's software device: the same rasteriser whatever hardware the machine has, so pictures do
// not depend on a GPU being present.
EGLDeviceEXT softwareDevice() {
    if (!hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_EXT_device_enumeration")) {
        throw OffscreenError("EGL cannot list devices (is Mesa's libegl-mesa0 installed?)");
    }
    const auto queryDevices =
        reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    const auto queryDeviceString =
        reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    if (queryDevices == nullptr || queryDeviceString == nullptr)
        throw OffscreenError("EGL device functions missing");
    // Only the first 16 devices the call reports are searched for the software one.
    EGLDeviceEXT devices[16];
    EGLint count = 0;
    if (queryDevices(16, devices, &count) != EGL_TRUE) throw OffscreenError(eglFailure("eglQueryDevicesEXT"));
    for (EGLint i = 0; i < count; ++i) {
        if (hasExtension(queryDeviceString(devices[i], EGL_EXTENSIONS), "EGL_MESA_device_software"))
            return devices[i];
    }
    throw OffscreenError("no software OpenGL device (is Mesa's libegl-mesa0 installed?)");
}

void checkGl(const char* what) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(error));
        throw OffscreenError(std::string(what) + " failed (OpenGL error " + code + ")");
    }
}

}  // namespace

// Created before any EGL call. When the constructor throws part way, this fully built member is
// still destroyed, and its destructor releases whatever had been made.
struct OffscreenRenderer::Context {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint framebuffer = 0;
    GLuint renderbuffers[2] = {0, 0};  // colour, depth
    std::vector<CellColour> colours;
    GridMesh mesh;
    ObstacleMesh obstacles;

    // Deleting the framebuffer and renderbuffers needs this context current. If it cannot be made
    // current they are skipped, but the context is still released and destroyed. Names still 0
    // after an early throw are ignored by the glDelete calls.
    ~Context() {
        if (context != EGL_NO_CONTEXT) {
            if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE) {
                glDeleteFramebuffers(1, &framebuffer);
                glDeleteRenderbuffers(2, renderbuffers);
            }
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
        // The display is left initialised for the rest of the process (another renderer gets the
        // same one back): terminating it unloads Mesa's driver, which strands allocations of the
        // driver's own.
    }

    void makeCurrent() const {
        if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
            throw OffscreenError(eglFailure("eglMakeCurrent"));
        }
    }
};

OffscreenRenderer::OffscreenRenderer(int width, int height)
    : width_(width), height_(height), context_(std::make_unique<Context>()) {
    // Checked before any EGL work. The driver's own renderbuffer limit, which may be lower than
    // maxSide, can only be checked once a context is current.
    if (width < 1 || height < 1 || width > maxSide || height > maxSide) {
        throw OffscreenError("picture size " + std::to_string(width) + "x" + std::to_string(height) +
                             " is out of range 1 to " + std::to_string(maxSide));
    }
    Context& c = *context_;
    c.display = eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, softwareDevice(), nullptr);
    if (c.display == EGL_NO_DISPLAY) throw OffscreenError(eglFailure("eglGetPlatformDisplay"));
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(c.display, &major, &minor) != EGL_TRUE) {
        c.display = EGL_NO_DISPLAY;
        throw OffscreenError(eglFailure("eglInitialize"));
    }
    const char* extensions = eglQueryString(c.display, EGL_EXTENSIONS);
    // No window and no pbuffer (whose size Mesa caps at 4096): the context draws into a framebuffer
    // object of its own.
    for (const char* needed : {"EGL_KHR_no_config_context", "EGL_KHR_surfaceless_context"}) {
        if (!hasExtension(extensions, needed)) throw OffscreenError(std::string("EGL lacks ") + needed);
    }
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) throw OffscreenError(eglFailure("eglBindAPI(OpenGL)"));
    // No attributes: a compatibility context, as a window gets, so fixed-function drawing works.
    c.context = eglCreateContext(c.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
    if (c.context == EGL_NO_CONTEXT) throw OffscreenError(eglFailure("eglCreateContext"));
    c.makeCurrent();

    GLint largest = 0;
    // Querying a limit needs a current context, hence this comes after makeCurrent.
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (width > largest || height > largest) {
        throw OffscreenError("picture size " + std::to_string(width) + "x" + std::to_string(height) +
                             " exceeds the renderer's limit of " + std::to_string(largest));
    }
    glGenFramebuffers(1, &c.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, c.framebuffer);
    // Two renderbuffers of the picture's size: RGBA8 colour and 24-bit depth. The depth buffer is
    // needed because setFixedGlState turns the depth test on.
    glGenRenderbuffers(2, c.renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, c.renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c.renderbuffers[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, c.renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c.renderbuffers[1]);
    checkGl("making the framebuffer");
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        throw OffscreenError("the offscreen framebuffer is incomplete");
    }
    // A context with no surface has no window buffer to draw into, so both drawing and render's
    // glReadPixels go to the colour attachment.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);

    // A window's viewport covers the whole window once it is shown; here the whole image.
    setFixedGlState(width, height);
    checkGl("setting the fixed state");
}

OffscreenRenderer::~OffscreenRenderer() = default;

RgbImage OffscreenRenderer::render(const Cloth& cloth, float eyeX, float eyeY, float eyeZ, int lookAtDivisor,
                                   bool wireframe) {
    Context& c = *context_;
    c.makeCurrent();
    gridColours(cloth, c.colours);
    drawClothArrays(cloth, eyeX, eyeY, eyeZ, lookAtDivisor, c.colours,
                    wireframe ? CellShape::outlines : CellShape::filled, c.mesh, c.obstacles);
    glFinish();

    RgbImage image;
    image.width = width_;
    image.height = height_;
    const size_t row = static_cast<size_t>(width_) * 3;
    image.pixels.resize(row * static_cast<size_t>(height_));
    // Rows of width × 3 bytes are read with no padding. At width 5 a row is 15 bytes, while the
    // default alignment of 4 would write 16 per row and overrun the buffer sized 15 × height.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, image.pixels.data());
    checkGl("drawing the cloth");
    // OpenGL's rows run bottom to top; pictures are stored top to bottom.
    std::vector<std::uint8_t> swap(row);
    // Swaps rows from both ends towards the middle: height 4 swaps rows 0 and 3, then 1 and 2. An
    // odd height leaves its middle row in place, and height 1 swaps nothing.
    for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = image.pixels.data() + row * static_cast<size_t>(top);
        std::uint8_t* b = image.pixels.data() + row * static_cast<size_t>(bottom);
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    return image;
}

void OffscreenRenderer::makeCurrent() { context_->makeCurrent(); }

// Takes the look-at divisor from the state's scene and the drawing mode from its wireframe flag.
RgbImage OffscreenRenderer::render(const SceneState& state) {
    return render(state.cloth(), state.eyeX, state.eyeY, state.eyeZ, state.scene->lookAtDivisor,
                  state.wireframe);
}

}  // namespace clothsim
