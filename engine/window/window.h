// The game's SDL2 window with a GL ES 3.0 context: landscape 16:9 by default, resizable, optionally
// fullscreen. Reads back the drawn frame for screenshots.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct WindowOptions {
    std::string title = "Sky Guardian";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false;
};

struct PixelSize {
    int width = 0;
    int height = 0;
};

class Window {
public:
    // Initialises SDL video; null with `error` set when there is no display or no GL ES 3 context.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    PixelSize drawableSize() const;
    void setFullscreen(bool on);
    void setVsync(bool on);
    void swap() { SDL_GL_SwapWindow(m_window); }
    SDL_Window* sdl() const { return m_window; }
    std::uint32_t id() const { return SDL_GetWindowID(m_window); }

    // The back buffer as tightly packed RGBA rows, top row first.
    void readPixels(std::vector<std::uint8_t>& rgba, PixelSize& size) const;

    // Use open(); public only for make_unique.
    Window(SDL_Window* window, SDL_GLContext context) : m_window(window), m_context(context) {}

private:
    SDL_Window* m_window;
    SDL_GLContext m_context;
};

} // namespace engine
