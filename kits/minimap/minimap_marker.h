// A thing shown on the minimap: its colour, icon and size, drawn where its entity stands. Removing
// it can fade it out first.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/math/math.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/describe.h"

#include <cstdint>

namespace kits {

class MinimapMarker final : public engine::Behaviour {
public:
    engine::Color color = engine::Color::white();
    engine::PictureRef icon;
    float size = 2.f;          // metres on the map
    float fadeDuration = 0.5f; // seconds of game time a removal without `immediately` fades for

    // Immediately: hidden at once and the component removed at the end of this frame (a drawer
    // stops showing it this frame). Otherwise it fades out and then is removed.
    void remove(bool immediately);

    bool hidden() const { return m_hidden; }
    bool fading() const { return m_fadeEndNs != 0; }
    float alpha() const; // 1, falling to 0 over the fade

    static void describe(engine::Describe<MinimapMarker>& d) {
        d.field("color", &MinimapMarker::color)
            .field("icon", &MinimapMarker::icon)
            .field("size", &MinimapMarker::size)
            .field("fadeDuration", &MinimapMarker::fadeDuration);
        d.op("Remove", &MinimapMarker::remove);
    }

private:
    void finishRemoval();

    bool m_hidden = false;
    std::int64_t m_fadeEndNs = 0;
};

} // namespace kits
