// Small components that show the engine at work in the sample scene and its scenarios: Blinker and
// Countdown.
#pragma once

namespace engine {
class ClassRegistry;
void registerDemoComponents(ClassRegistry& registry);
} // namespace engine
