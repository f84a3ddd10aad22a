// The game executable. Headless it runs a scenario (or the demo) through the automation runner;
// --check-data loads every scene and template and prints every problem.
#include "app/game_app.h"

int main(int argc, char** argv) {
    // Initialization: options, content, saved preferences, the world.
    game::GameApp app;
    if (const int exitCode = app.parse(argc, argv); exitCode >= 0) return exitCode;
    if (!app.start()) return 1;

    // Update and draw: until the scenario ends, the frame limit is reached or the game quits.
    const int result = app.run();

    // De-initialization: the preference store is flushed and closed by the app.
    app.shutdown();
    return result;
}
