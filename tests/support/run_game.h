// Runs the game executable and collects what it printed, for tests of the command line and the
// automation runner as CI and players use them.
#pragma once

#include <string>
#include <vector>

namespace test {

struct GameRun {
    int exitCode = -1;
    std::string output; // standard output
    std::vector<std::string> lines() const;
};

// Arguments are passed to exec as they are (no shell).
GameRun runGame(const std::vector<std::string>& args);

} // namespace test
