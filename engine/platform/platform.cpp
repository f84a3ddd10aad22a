#include "engine/platform/platform.h"

#include "engine/log/log.h"

#include <fmt/format.h>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace engine {

bool isOpenableAddress(std::string_view address) {
    constexpr std::string_view kSchemes[] = {"https://", "http://", "market://"};
    bool schemeOk = false;
    for (std::string_view scheme : kSchemes)
        if (address.size() > scheme.size() && address.substr(0, scheme.size()) == scheme) schemeOk = true;
    if (!schemeOk) return false;
    for (const char c : address)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false; // no spaces or control characters
    return true;
}

bool Platform::openAddress(std::string_view address) {
    if (!isOpenableAddress(address)) {
        m_log->write(fmt::format("Refused to open address: {}", address));
        return false;
    }
    m_opened.emplace_back(address);
    m_log->write(fmt::format("Open address: {}", address));
    if (m_headless) return true;
    const std::string arg(address);
    char opener[] = "xdg-open";
    char* argv[] = {opener, const_cast<char*>(arg.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return false;
    // xdg-open hands over to the browser and returns quickly; reap it so no zombie is left.
    int status = 0;
    waitpid(pid, &status, 0);
    return true;
}

} // namespace engine
