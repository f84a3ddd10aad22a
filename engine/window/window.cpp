/*
 * Holds SDL's video subsystem, a window and its GL context as one unit. Opening acquires them in
 * that order and undoes the earlier steps when a later one fails; the destructor releases them in
 * reverse. Changing the swap interval and reading pixels act on the GL context current on the
 * calling thread.
 */
#include "engine/window/window.h"

#include "engine/window/gl_object.h"

#include <algorithm>

namespace engine {

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // Phones deliver touches as such; the desktop must not turn them into mouse clicks too.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");

    // With high DPI allowed, the drawable can have more pixels than the window size asked for, so
    // GL sizes must come from drawableSize.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("no OpenGL ES 3 context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // From here the object owns both handles. SDL_GL_CreateContext has also made the context
    // current, which setVsync relies on.
    auto result = std::make_unique<Window>(window, context);
    result->setVsync(options.vsync);
    return result;
}

Window::~Window() {
    SDL_GL_DeleteContext(m_context);
    SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

PixelSize Window::drawableSize() const {
    PixelSize s;
    SDL_GL_GetDrawableSize(m_window, &s.width, &s.height);
    return s;
}

void Window::setFullscreen(bool on) {
    SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::setVsync(bool on) {
    // Adaptive sync first (a late frame tears instead of waiting a whole refresh), then plain vsync.
    if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
    // Reached when vsync is off or the driver refuses the adaptive interval of -1.
    SDL_GL_SetSwapInterval(on ? 1 : 0);
}

// Call it after drawing and before swap, since the back buffer's content is undefined once
// swapped. The window's own framebuffer must be bound for reading.
void Window::readPixels(std::vector<std::uint8_t>& rgba, PixelSize& size) const {
    size = drawableSize();
    const auto row = static_cast<std::size_t>(size.width) * 4;
    rgba.resize(row * static_cast<std::size_t>(size.height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows run bottom to top; images top to bottom.
    for (int y = 0; y < size.height / 2; ++y) {
        // Swaps row y with its mirror. With a height of 5, rows 0 and 4 and rows 1 and 3 change
        // places, and row 2 stays.
        std::uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * row;
        std::swap_ranges(a, a + row, rgba.data() + static_cast<std::size_t>(size.height - 1 - y) * row);
    }
}

} // namespace engine
