// Where the game's content folder is: the folder named on the command line, then an environment
// variable, then next to the executable (a build tree), then the install prefix's data folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct ContentSearch {
    std::string flag;        // the command line's folder; empty when not given
    std::string flagName;    // "--content", for the message
    std::string environment; // the variable's value; empty when unset
    std::string environmentName;
    std::filesystem::path executableFolder;   // empty when it cannot be known
    std::filesystem::path dataFromExecutable; // the data folder relative to the executable's
};

struct ContentLocation {
    std::filesystem::path folder;   // empty when no place held content
    std::vector<std::string> tried; // every place in order, and why it was passed over
    bool found() const { return !folder.empty(); }
    // One line naming every place that was tried, for a player who started the game from anywhere.
    std::string error() const;
};

// A folder holds content when it has a build.json. A folder the player names (flag or variable) is the
// only one looked at: falling back elsewhere would hide a typo behind other content.
ContentLocation findContent(const ContentSearch& search);

// The folder of the running executable, symbolic links resolved; empty where the system does not say.
std::filesystem::path executableFolder();

} // namespace engine
