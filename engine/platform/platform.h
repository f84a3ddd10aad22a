// What the game asks of the device: which platform profile it runs as, the target frame rate, quitting,
// and opening an address in the browser or store app.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log;

enum class PlatformProfile { Android, Desktop };

// Only web and store addresses may be opened; anything else is refused.
bool isOpenableAddress(std::string_view address);
// Why the address is refused, for data errors: "address \"...\" is not allowed: ...".
std::string refusedAddressMessage(std::string_view address);
// The address as it may go in a log line: control characters and stray bytes written as \xNN.
std::string escapedAddress(std::string_view address);

class Platform {
public:
    Platform(Log& log, bool headless) : m_log(&log), m_headless(headless) {}
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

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

    // Opens the address with the desktop's opener, started without a shell (the address is one argument) and
    // not waited for: a slow opener never holds up the frame. Headless runs only log it. Returns false when
    // the address is refused or the opener cannot be started.
    bool openAddress(std::string_view address);
    const std::vector<std::string>& openedAddresses() const { return m_opened; }
    // The program given the address ("xdg-open" unless changed), found on PATH.
    void setOpener(std::string program) { m_opener = std::move(program); }
    // Collects openers that have finished (logging one that failed) without waiting; openers still running.
    std::size_t reapOpeners();

private:
    Log* m_log;
    bool m_headless;
    PlatformProfile m_profile = PlatformProfile::Android;
    int m_targetFrameRate = 60;
    bool m_quitRequested = false;
    bool m_cursorHidden = false;
    bool m_cursorLocked = false;
    std::vector<std::string> m_opened;
    std::string m_opener = "xdg-open";
    struct Running {
        int pid;
        std::string address;
    };
    std::vector<Running> m_running;
};

} // namespace engine
