/*
 * Hands web and store addresses to an external opener program and keeps track of the child
 * processes. openAddress collects finished children, checks the address and records it, then
 * either just logs it (headless) or spawns the opener and puts its pid in m_running. reapOpeners
 * polls that list, so an opener that starts but then fails is logged by a later call, while the
 * openAddress that started it has already returned true.
 */
#include "engine/platform/platform.h"

#include "engine/log/log.h"
#include "engine/reflect/read_context.h"

#include <fmt/format.h>

#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace engine {

namespace {
constexpr std::string_view kSchemes[] = {"https://", "http://", "market://"};
// Long enough for any real address, short enough that a log line stays readable.
constexpr std::size_t kMaxLoggedAddressBytes = 2000;
} // namespace

bool isOpenableAddress(std::string_view address) {
    bool schemeOk = false;
    for (std::string_view scheme : kSchemes)
        if (address.size() > scheme.size() && address.substr(0, scheme.size()) == scheme) schemeOk = true;
    if (!schemeOk) return false;
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
    // refused as control characters.
    for (const char c : address)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false; // no spaces or control characters
    return true;
}

std::string escapedAddress(std::string_view address) {
    return printable(address, kMaxLoggedAddressBytes);
}

std::string refusedAddressMessage(std::string_view address) {
    return fmt::format(
        "address \"{}\" is not allowed: only https://, http:// and market:// addresses without "
        "spaces or control characters are opened",
        printable(address, 200));
}

Platform::~Platform() {
    // Whatever is still running goes on by itself; the finished ones are collected so none is left a zombie.
    reapOpeners();
}

bool Platform::openAddress(std::string_view address) {
    reapOpeners();
    const std::string shown = escapedAddress(address);
    if (!isOpenableAddress(address)) {
        m_log->write(fmt::format("Refused to open address: {}", shown));
        return false;
    }
    // Recorded before the spawn, so openedAddresses also holds headless requests and those whose
    // opener failed to start.
    m_opened.emplace_back(address);
    if (m_headless) {
        m_log->write(fmt::format("Open address: {}", shown));
        return true;
    }
    const std::string arg(address);
    std::string program = m_opener;
    char* argv[] = {program.data(), const_cast<char*>(arg.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (const int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ); err != 0) {
        m_log->write(fmt::format("Cannot open address: {}: starting {} failed: {}", shown, program,
                                 std::strerror(err)));
        return false;
    }
    m_log->write(fmt::format("Open address: {}", shown));
    m_running.push_back({pid, shown});
    return true;
}

std::size_t Platform::reapOpeners() {
    for (std::size_t i = 0; i < m_running.size();) {
        int status = 0;
        // WNOHANG gives 0 while the child runs and -1 on error; an error drops the entry unlogged,
        // since status then says nothing.
        const pid_t done = waitpid(m_running[i].pid, &status, WNOHANG);
        if (done == 0) {
            ++i;
            continue;
        }
        if (done > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            m_log->write(fmt::format("Cannot open address: {}: {} {} {}", m_running[i].address, m_opener,
                                     WIFEXITED(status) ? "exited with status" : "was stopped by signal",
                                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status)));
        // The next entry slides into slot i, so i advances only past openers still running.
        m_running.erase(m_running.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return m_running.size();
}

} // namespace engine
