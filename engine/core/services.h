// The one services object through which game code reaches the platform. Headless runs and tests get
// quiet or recording versions; the window front end swaps in real ones at start-up.
#pragma once

#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "engine/prefs/preference_store.h"
#include "engine/random/random.h"

namespace engine {

struct Screen {
    int width = 1600;
    int height = 900;
    float dpi = 160.f;
};

class PhysicsWorld;
class NavigationWorld;
class AudioSystem;
class GuiSystem;
class AdService;

struct Services {
    Log* log = nullptr;
    PreferenceStore* prefs = nullptr;
    Platform* platform = nullptr;
    Random random;
    Input input;
    Screen screen;
    // Set by the systems themselves when they are attached to the world; null when absent.
    PhysicsWorld* physics = nullptr;
    NavigationWorld* navigation = nullptr;
    AudioSystem* audio = nullptr;
    GuiSystem* gui = nullptr;
    AdService* ads = nullptr; // the ad-mediation service
};

} // namespace engine
