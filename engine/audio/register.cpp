/*
 * Adds the emitter and listener classes to the registry, so scene data can name them as
 * components.
 */
#include "engine/audio/register.h"

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/reflect/registry.h"

namespace engine {

void registerAudioComponents(ClassRegistry& registry) {
    registry.add<AudioSource>("AudioSource");
    registry.add<AudioListener>("AudioListener");
}

} // namespace engine
