// The minimap's view: follows a target from above, optionally turning with it, and gathers the
// visible markers placed relative to it for the window front end (or a test) to draw.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/math/math.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/describe.h"

#include <vector>

namespace kits {

class MinimapMarker;

struct MarkerDraw {
    const MinimapMarker* marker = nullptr;
    engine::Vec2 position{0.f};   // metres from the view centre on the map: x right, y up
    engine::Vec2 normalized{0.f}; // position over half the size shown: -1..1 on each axis inside the view
    bool inView = false;
    engine::Color color;
    const engine::PictureRef* icon = nullptr;
    float size = 0.f;
    float alpha = 1.f;
};

class MinimapView final : public engine::Behaviour {
public:
    engine::Entity target;         // followed
    float height = 50.f;           // of the view above the target
    float size = 40.f;             // metres shown across the view
    bool rotateWithTarget = false; // the target's forward is up on the map
    // Where the map sits on screen: pixels from the top-left corner, and its side in pixels.
    engine::Vec2 screenOffset{16.f, 16.f};
    float screenSize = 180.f;
    // When above 0, the offset and side are for a screen this many pixels high and scale with the screen.
    float referenceHeight = 0.f;
    engine::Color background{0.08f, 0.1f, 0.14f, 0.75f};

    void setTarget(engine::Entity entity) { target = entity; }

    // As recorded by the last late tick.
    engine::Vec3 viewCentre() const { return m_centre; }
    float viewYaw() const { return m_yaw; }

    // Every shown marker, in creation order; `out` is cleared first and its storage reused.
    void markers(std::vector<MarkerDraw>& out) const;
    // Where a world point lands on the map, in metres from the centre.
    engine::Vec2 toMap(const engine::Vec3& world) const;

    void onLateTick();
    void onGui(); // the map as immediate-mode pictures, for whatever front end draws them

    static void describe(engine::Describe<MinimapView>& d) {
        d.field("target", &MinimapView::target)
            .field("height", &MinimapView::height)
            .field("size", &MinimapView::size)
            .field("rotateWithTarget", &MinimapView::rotateWithTarget)
            .field("screenOffset", &MinimapView::screenOffset)
            .field("screenSize", &MinimapView::screenSize)
            .field("referenceHeight", &MinimapView::referenceHeight)
            .field("background", &MinimapView::background);
    }

private:
    std::vector<MarkerDraw> m_drawn; // reused by onGui
    engine::Vec3 m_centre{0.f};
    float m_yaw = 0.f;
};

} // namespace kits
