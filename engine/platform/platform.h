// What the game asks of the device: which platform profile it runs as, the target frame rate, quitting,
// and opening an address in the browser or store app.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log;

enum class PlatformProfile { Android, Desktop };

// Only web and store addresses may be opened; anything else is refused.
bool isOpenableAddress(std::string_view address);

class Platform {
public:
    Platform(Log& log, bool headless) : m_log(&log), m_headless(headless) {}

    PlatformProfile profile() const { return m_profile; }
    void setProfile(PlatformProfile profile) { m_profile = profile; }
    bool isAndroid() const { return m_profile == PlatformProfile::Android; }
    bool headless() const { return m_headless; }
    void setLog(Log& log) { m_log = &log; }
    Log& log() const { return *m_log; }

    int targetFrameRate() const { return m_targetFrameRate; }
    void setTargetFrameRate(int fps) { m_targetFrameRate = fps; }

    // The pointer's visibility and lock to the window; the window front end applies them.
    void setCursorHidden(bool hidden) { m_cursorHidden = hidden; }
    bool cursorHidden() const { return m_cursorHidden; }
    void setCursorLocked(bool locked) { m_cursorLocked = locked; }
    bool cursorLocked() const { return m_cursorLocked; }

    void quit() { m_quitRequested = true; }
    bool quitRequested() const { return m_quitRequested; }

    // Opens the address with the desktop's opener, started without a shell (the address is one argument).
    // Headless runs only log it. Returns false when the address is refused.
    bool openAddress(std::string_view address);
    const std::vector<std::string>& openedAddresses() const { return m_opened; }

private:
    Log* m_log;
    bool m_headless;
    PlatformProfile m_profile = PlatformProfile::Android;
    int m_targetFrameRate = 60;
    bool m_quitRequested = false;
    bool m_cursorHidden = false;
    bool m_cursorLocked = false;
    std::vector<std::string> m_opened;
};

} // namespace engine
