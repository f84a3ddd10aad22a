// The game executable. In a window it runs the game loop below; headless it runs a scenario (or the
// demo) through the automation runner, and --check-data loads every scene and template and prints every
// problem. A scenario may also be shown in a window (--windowed --scenario FILE --screenshot out.png).
#include "app/game_app.h"

int main(int argc, char** argv) {
    // Initialization: options, content, saved preferences, the world, and the window when there is one.
    game::GameApp app;
    if (const int exitCode = app.parse(argc, argv); exitCode >= 0) return exitCode;
    if (!app.start()) return 1;
    const game::RunMode mode = app.prepare();
    if (mode == game::RunMode::Failed) {
        app.shutdown();
        return 1;
    }
    if (mode == game::RunMode::Runner) {
        // The automation runner, the content check or the headless demo advance their own frames.
        const int result = app.run();
        app.shutdown();
        return result;
    }

    while (app.running()) {
        // Update: window events and input, then one world frame of the measured real time.
        app.update();
        // Draw: the world and its UI, then wait out the frame cap.
        app.draw();
    }

    // De-initialization: the screenshot and frame figures, then the window, the world and the preference
    // store, flushed and closed.
    const int result = app.finish();
    app.shutdown();
    return result;
}
