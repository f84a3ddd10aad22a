/*
 * Starts the game as a child process, reads its standard output through a pipe until it closes,
 * and then collects the exit code. Error output is discarded.
 */
#include "support/run_game.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test {

// Blank lines in the middle are kept, but a final newline adds no empty entry.
std::vector<std::string> GameRun::lines() const {
    std::vector<std::string> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

GameRun runGame(const std::vector<std::string>& args) {
    GameRun run;
    int pipeFds[2];
    // A failure to start leaves exitCode at -1 and the output empty.
    if (::pipe(pipeFds) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> all{GAME_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers refer into the strings of all, which must stay unchanged until the spawn; the
    // list ends with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, GAME_BINARY, &actions, nullptr, argv.data(), environ);
    // The parent must close its write end, or the read loop below would never see the end of the
    // output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return run;
    }
    // Output is drained before waiting: a child blocked on a full pipe would never exit.
    std::array<char, 4096> buffer;
    for (ssize_t n; (n = ::read(pipeFds[0], buffer.data(), buffer.size())) > 0;)
        run.output.append(buffer.data(), static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace test
