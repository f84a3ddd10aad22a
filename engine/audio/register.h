// Registers the audio component classes under the names scene data uses.
#pragma once

namespace engine {

class ClassRegistry;

// AudioSource, AudioListener.
void registerAudioComponents(ClassRegistry& registry);

} // namespace engine
