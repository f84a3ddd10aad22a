// The engine's own small components, used by the sample scene and the headless demo.
#pragma once

namespace engine {
class ClassRegistry;
void registerDemoComponents(ClassRegistry& registry);
} // namespace engine
