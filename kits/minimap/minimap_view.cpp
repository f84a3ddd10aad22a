#include "kits/minimap/minimap_view.h"

#include "engine/core/world.h"
#include "engine/ui/gui_system.h"
#include "kits/minimap/minimap_marker.h"

#include <algorithm>
#include <cmath>

namespace kits {

using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kLookDown = 90.f; // pitch of a view straight down, its up along the target's forward

struct Gather {
    const MinimapView* view;
    std::vector<MarkerDraw>* out;
    Vec3 centre, right, forward; // the view's turn, worked out once for every marker
    float half;
};

// The map's axes on the ground for a view turned by `yaw`.
void mapAxes(float yaw, Vec3& right, Vec3& forward) {
    const engine::Quat turn = engine::angleAxis(yaw, engine::kUp);
    right = turn * engine::kRight;
    forward = turn * engine::kForward;
}

Vec2 onMap(const Vec3& world, const Vec3& centre, const Vec3& right, const Vec3& forward) {
    Vec3 offset = world - centre;
    offset.y = 0.f;
    return {glm::dot(offset, right), glm::dot(offset, forward)};
}

} // namespace

void MinimapView::onLateTick() {
    if (target) {
        m_centre = target.transform().position();
        m_yaw = rotateWithTarget ? target.transform().eulerAngles().y : 0.f;
    }
    // A camera on this entity then sees what the drawer is told.
    transform().setPositionAndRotation(m_centre + engine::kUp * height,
                                       engine::fromEuler({kLookDown, m_yaw, 0.f}));
}

Vec2 MinimapView::toMap(const Vec3& world) const {
    Vec3 right, forward;
    mapAxes(m_yaw, right, forward);
    return onMap(world, m_centre, right, forward);
}

void MinimapView::markers(std::vector<MarkerDraw>& out) const {
    out.clear();
    Gather gather{this, &out, m_centre, {}, {}, std::max(size * 0.5f, 1e-3f)};
    mapAxes(m_yaw, gather.right, gather.forward);
    world().pool<MinimapMarker>().forEach(
        [](engine::Behaviour& b, void* context) {
            const auto& marker = static_cast<const MinimapMarker&>(b);
            if (marker.hidden() || !marker.isActiveAndEnabled()) return;
            const Gather& g = *static_cast<const Gather*>(context);
            MarkerDraw draw;
            draw.marker = &marker;
            draw.position = onMap(marker.transform().position(), g.centre, g.right, g.forward);
            draw.normalized = draw.position / g.half;
            draw.inView = std::abs(draw.normalized.x) <= 1.f && std::abs(draw.normalized.y) <= 1.f;
            draw.color = marker.color;
            draw.icon = &marker.icon;
            draw.size = marker.size;
            draw.alpha = marker.alpha();
            g.out->push_back(draw);
        },
        &gather);
    const auto created = [](const MarkerDraw& a, const MarkerDraw& b) {
        return a.marker->creationSeq() < b.marker->creationSeq();
    };
    // The pool mostly hands them over in creation order already; sorting sorted markers costs n log n.
    if (!std::is_sorted(out.begin(), out.end(), created)) std::sort(out.begin(), out.end(), created);
}

void MinimapView::onGui() {
    if (!target) return;
    engine::GuiDrawing& gui = *services().gui;
    const float scale =
        referenceHeight > 0.f ? static_cast<float>(services().screen.height) / referenceHeight : 1.f;
    const float side = screenSize * scale;
    const engine::PixelRect frame{screenOffset.x * scale, screenOffset.y * scale, side, side};
    gui.drawTexture(frame, {}, background);
    const float half = side * 0.5f;
    const engine::Vec2 centre{frame.x + half, frame.y + half};
    markers(m_drawn);
    for (const MarkerDraw& m : m_drawn) {
        if (!m.inView) continue;
        const float mark = std::max(4.f, m.size / size * side);
        // Map y points up; screen y grows downwards.
        const engine::Vec2 at{centre.x + m.normalized.x * half, centre.y - m.normalized.y * half};
        engine::Color color = m.color;
        color.a *= m.alpha;
        gui.drawTexture({at.x - mark * 0.5f, at.y - mark * 0.5f, mark, mark},
                        m.icon ? *m.icon : engine::PictureRef{}, color);
    }
}

} // namespace kits
