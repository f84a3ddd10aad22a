/*
 * Ties one world to the window, GL drawing, sound and input devices. open builds the parts in
 * order and connects sound and settings to the world's services; the destructor detaches them
 * again. Each frame, pollEvents feeds SDL events to the input mapper and to the focus pause,
 * beforeFrame hands screen size and input to the world, and render draws the scene and then the
 * UI. Focus changes go through onFocus, which stops time and sound together.
 */
#include "engine/window/front_end.h"

#include "engine/audio/audio_system.h"
#include "engine/core/world.h"
#include "engine/scene/content.h"
#include "engine/ui/gui_system.h"
#include "engine/window/screenshot.h"

#include <fmt/format.h>

namespace engine {

std::unique_ptr<FrontEnd> FrontEnd::open(World& world, const Content& content, const WindowOptions& options,
                                         std::string& error) {
    // The object is returned only once window, renderer and UI drawer all exist, so the other
    // methods use them without null tests.
    auto f = std::make_unique<FrontEnd>(world);
    f->m_window = Window::open(options, error);
    if (!f->m_window) return nullptr;
    f->m_renderer = Renderer::create(&content, error);
    if (!f->m_renderer) return nullptr;
    f->m_renderer->setLog(world.services().log);
    f->m_ui = UiDrawer::create(&content, world.services().log, error);
    if (!f->m_ui) return nullptr;
    f->m_fullscreen = options.fullscreen;

    Services& services = world.services();
    // Without a preferences store the default settings stand, and they are still passed on to
    // tilt, frame cap and sound below.
    if (services.prefs) f->m_settings = WindowSettings::load(*services.prefs);
    f->m_input.setTilt(f->m_settings.tilt());
    if (services.platform) services.platform->setTargetFrameRate(f->m_settings.frameCap);
    // Made even when the world has no AudioSystem, because onFocus uses it unconditionally.
    f->m_audio = std::make_unique<SdlAudioOutput>(content.root(), services.log);
    if (AudioSystem* audio = services.audio) {
        audio->setOutput(f->m_audio.get());
        f->m_settings.applyTo(*audio);
    }
    f->openDevices();
    f->syncScreen();
    return f;
}

FrontEnd::~FrontEnd() {
    // The audio system was given a plain pointer to m_audio, so it must let go before the members
    // are destroyed. Sounds are stopped first, while the output is still attached.
    if (AudioSystem* audio = m_world.services().audio) {
        audio->stopAll();
        audio->setOutput(nullptr);
    }
    // Devices are closed before the subsystems that own them shut down.
    for (SDL_GameController* c : m_controllers)
        SDL_GameControllerClose(c);
    if (m_accelerometer) SDL_SensorClose(m_accelerometer);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
}

void FrontEnd::openDevices() {
    // Controllers arrive as device-added events; the accelerometer is looked for once.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
    // Stops at the first accelerometer that opens; one that fails to open leaves the pointer null
    // and the search goes on.
    for (int i = 0; i < SDL_NumSensors() && !m_accelerometer; ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) m_accelerometer = SDL_SensorOpen(i);
    if (m_accelerometer) m_input.setAccelerometer(SDL_SensorGetInstanceID(m_accelerometer));
    m_input.setLandscapeFlipped(SDL_GetDisplayOrientation(0) == SDL_ORIENTATION_LANDSCAPE_FLIPPED);
}

void FrontEnd::syncScreen() {
    const PixelSize drawable = m_window->drawableSize();
    int pointsWide = 0, pointsHigh = 0;
    // SDL reports the window in points, while the world's screen is in drawable pixels. The input
    // mapper gets their ratio: 2560 pixels over 1280 points is 2. A width of zero falls back to 1.
    SDL_GetWindowSize(m_window->sdl(), &pointsWide, &pointsHigh);
    Screen& screen = m_world.services().screen;
    screen.width = drawable.width;
    screen.height = drawable.height;
    float dpi = 0.f;
    // When the display gives no usable figure, the screen keeps the dpi it had.
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(m_window->sdl()), &dpi, nullptr, nullptr) == 0 &&
        dpi > 0.f)
        screen.dpi = dpi;
    m_input.setScreen(drawable.width, drawable.height,
                      pointsWide > 0 ? static_cast<float>(drawable.width) / static_cast<float>(pointsWide)
                                     : 1.f);
}

// One switch away can bring several events, such as minimised and focus lost. m_focus answers true
// only for the first, so sound and input change once per pause.
void FrontEnd::onFocus(bool focused) {
    Time& time = m_world.time();
    if (!focused) {
        if (m_focus.lose(time)) {
            m_audio->setSuspended(true);
            // Key releases that happen while another window has focus may not arrive here, so held
            // keys would otherwise stay down on return.
            m_input.releaseAll();
        }
        return;
    }
    if (m_focus.regain(time)) m_audio->setSuspended(false);
}

void FrontEnd::handleWindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
        onFocus(false);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
        onFocus(true);
        break;
    default:
        break;
    }
}

bool FrontEnd::pollEvents(bool interactive) {
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            // Only notes the request: the loop still drains the rest of the queue before returning
            // false.
            open = false;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            if (interactive) onFocus(e.type == SDL_APP_DIDENTERFOREGROUND);
            break;
        case SDL_WINDOWEVENT:
            // Events of other windows are ignored by comparing the window id.
            if (interactive && e.window.windowID == m_window->id()) handleWindowEvent(e.window);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) m_controllers.push_back(c);
            break;
        case SDL_KEYDOWN:
            // Desktop only: F11 or Alt+Enter switches fullscreen; the game never sees it.
            if (!e.key.repeat &&
                (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
                 (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
                m_fullscreen = !m_fullscreen;
                m_window->setFullscreen(m_fullscreen);
                break;
            }
            [[fallthrough]];
        default:
            if (interactive) m_input.handle(e);
            break;
        }
    }
    return open;
}

void FrontEnd::beforeFrame(float realSeconds) {
    // Kept for the UI drawer, which needs the frame's length later, in render.
    m_lastFrameSeconds = realSeconds;
    syncScreen();
    m_input.apply(m_world.services().input, realSeconds);
}

void FrontEnd::render() {
    const PixelSize size = m_window->drawableSize();
    m_view.collect(m_world);
    m_renderer->render(m_view, size.width, size.height, m_world.time().unscaledTime(),
                       m_world.services().physics);
    // The UI comes after the scene so that it lies on top.
    if (GuiSystem* gui = m_world.services().gui)
        m_ui->draw(m_world, *gui, size.width, size.height, m_lastFrameSeconds);
}

void FrontEnd::finishDrawing() {
    glFinish();
}

// Call it between render and present, since a swap leaves the back buffer's contents undefined.
bool FrontEnd::screenshot(const std::filesystem::path& file) {
    PixelSize size;
    m_window->readPixels(m_pixels, size);
    // Opaque: the back buffer's alpha is whatever blending left there.
    for (std::size_t i = 3; i < m_pixels.size(); i += 4)
        m_pixels[i] = 255;
    return writePng(file, m_pixels, size.width, size.height);
}

} // namespace engine
