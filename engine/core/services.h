// The one services object through which game code reaches the platform. Headless runs and tests get
// quiet or recording versions; the window front end swaps in real ones at start-up.
#pragma once

#include "engine/core/service_slot.h"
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
class PhysicsQueries;
class NavigationWorld;
class NavigationQueries;
class AudioSystem;
class AudioControl;
class GuiSystem;
class GuiDrawing;
class AdService;
class AdMediation;

struct Services {
    Log* log = nullptr;
    PreferenceStore* prefs = nullptr;
    Platform* platform = nullptr;
    Random random;
    Input input;
    Screen screen;
    // Set by the systems themselves when they are attached to the world. Without one, `->` reaches its
    // null object: physics hits nothing, navigation has no mesh, audio and GUI drawing do nothing, and
    // the ad-mediation service never initialises.
    ServiceSlot<PhysicsWorld, PhysicsQueries> physics;
    ServiceSlot<NavigationWorld, NavigationQueries> navigation;
    ServiceSlot<AudioSystem, AudioControl> audio;
    ServiceSlot<GuiSystem, GuiDrawing> gui;
    ServiceSlot<AdService, AdMediation> ads;
};

} // namespace engine
