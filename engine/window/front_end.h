// The window front end of one world: the window, the renderer, the UI drawer, sound and input, and
// the player's settings. The app's loop calls pollEvents, beforeFrame, World::frame, then draw.
#pragma once

#include "engine/render/render_view.h"
#include "engine/window/focus_pause.h"
#include "engine/window/input_mapper.h"
#include "engine/window/renderer.h"
#include "engine/window/sdl_audio_output.h"
#include "engine/window/ui_drawer.h"
#include "engine/window/window.h"
#include "engine/window/window_settings.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Content;
class World;

class FrontEnd {
public:
    // Opens the window and attaches sound to the world's AudioSystem. Null with `error` set when there
    // is no display or no GL ES 3.
    static std::unique_ptr<FrontEnd> open(World& world, const Content& content, const WindowOptions& options,
                                          std::string& error);
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // Handles every pending SDL event. Not `interactive` (a scenario drives input and time), only
    // closing the window counts. False when the player closed the window.
    bool pollEvents(bool interactive = true);
    // Sets the screen size and this frame's input before World::frame().
    void beforeFrame(float realSeconds);
    // Renders the world and its UI into the back buffer; present() shows it.
    void render();
    void present() { m_window->swap(); }
    // Waits until the GPU has drawn everything issued: a measuring run times the drawing whole.
    void finishDrawing();
    void setViewTurn(float degrees) { m_renderer->setViewTurn(degrees); }
    // The frame just rendered, as a PNG. False when the file cannot be written.
    bool screenshot(const std::filesystem::path& file);

    const RenderStats& renderStats() const { return m_renderer->stats(); }
    int uiDrawCalls() const { return m_ui->drawCalls(); }
    Window& window() { return *m_window; }
    InputMapper& input() { return m_input; }
    WindowSettings& settings() { return m_settings; }
    bool focusPaused() const { return m_focus.paused(); }

    // Use open(); public only for make_unique.
    explicit FrontEnd(World& world) : m_world(world) {}

    // Screen size from the window, for runs whose input comes from elsewhere (scenarios).
    void syncScreen();

private:
    void handleWindowEvent(const SDL_WindowEvent& e);
    void onFocus(bool focused);
    void openDevices();

    World& m_world;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<Renderer> m_renderer;
    std::unique_ptr<UiDrawer> m_ui;
    std::unique_ptr<SdlAudioOutput> m_audio;
    InputMapper m_input;
    FocusPause m_focus;
    WindowSettings m_settings;
    RenderView m_view;
    std::vector<SDL_GameController*> m_controllers;
    SDL_Sensor* m_accelerometer = nullptr;
    std::vector<std::uint8_t> m_pixels;
    float m_lastFrameSeconds = 1.f / 60.f;
    bool m_fullscreen = false;
};

} // namespace engine
