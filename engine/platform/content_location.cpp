/*
 * Looks for the content folder in a fixed order and records each place it passes over, so that a
 * failed search can be explained in one message. A result without a folder is the failure signal;
 * nothing here throws for a missing folder.
 */
#include "engine/platform/content_location.h"

#include <fmt/format.h>

#include <system_error>

namespace engine {

namespace {

bool holdsContent(const std::filesystem::path& folder) {
    // The error code overload makes a missing or unreadable folder count as no content instead of
    // throwing.
    std::error_code ignored;
    return std::filesystem::is_regular_file(folder / "build.json", ignored);
}

} // namespace

std::string ContentLocation::error() const {
    std::string text = "no game content found (a folder with build.json); tried: ";
    for (std::size_t i = 0; i < tried.size(); ++i)
        text += (i ? "; " : "") + tried[i];
    return text;
}

ContentLocation findContent(const ContentSearch& search) {
    ContentLocation location;
    const auto named = [&](const std::string& value, const std::string& name) {
        const std::filesystem::path folder(value);
        if (holdsContent(folder))
            location.folder = folder;
        else
            location.tried.push_back(fmt::format("{} {} (no build.json there)", name, value));
        return location;
    };
    // Returns whether or not content was found there, so a named folder ends the search either
    // way.
    if (!search.flag.empty()) return named(search.flag, search.flagName);
    location.tried.push_back(fmt::format("{} (not given)", search.flagName));
    if (!search.environment.empty()) return named(search.environment, "$" + search.environmentName);
    location.tried.push_back(fmt::format("${} (not set)", search.environmentName));

    if (search.executableFolder.empty()) {
        location.tried.push_back("the executable's folder (unknown on this system)");
        return location;
    }
    const std::filesystem::path candidates[] = {
        search.executableFolder / "content",
        (search.executableFolder / search.dataFromExecutable).lexically_normal(),
    };
    for (const std::filesystem::path& folder : candidates) {
        if (holdsContent(folder)) {
            location.folder = folder;
            return location;
        }
        location.tried.push_back(folder.string());
    }
    return location;
}

std::filesystem::path executableFolder() {
#if defined(__linux__)
    std::error_code error;
    // On Linux this link points at the running binary, whatever the working directory.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return self.parent_path();
#endif
    return {};
}

} // namespace engine
