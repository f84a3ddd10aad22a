// A sun or muzzle glare the renderer draws over the scene where the entity shows on screen.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"

namespace engine {

class LensFlare : public Behaviour {
public:
    float brightness = 1.f;
    Color color = Color::white();

    static void describe(Describe<LensFlare>& d) {
        d.field("brightness", &LensFlare::brightness).field("color", &LensFlare::color);
    }
};

} // namespace engine
