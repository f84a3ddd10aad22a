// A picture of the screen-space UI, drawn in its UiRect; a fill shows only part of it (health bars,
// cooldown rings). The fill amount is kept within 0..1 whoever sets it.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"
#include "engine/ui/pixel_rect.h"

#include <array>
#include <span>
#include <string_view>

namespace engine {

// horizontal fills from the left, vertical from the bottom, radial360 clockwise from the top.
enum class FillMethod : std::uint8_t { None, Horizontal, Vertical, Radial360 };
inline std::span<const std::string_view> enumNames(FillMethod) {
    static constexpr std::array<std::string_view, 4> kNames = {"none", "horizontal", "vertical", "radial360"};
    return kNames;
}

// The visible part of a filled picture: its rectangle and texture coordinates (u0, v0, u1, v1), both
// with origin bottom-left. A radial fill keeps the whole quad; the drawer cuts the wedge.
struct FilledQuad {
    PixelRect rect;
    Vec4 uv{0.f, 0.f, 1.f, 1.f};
};

class Image : public Behaviour {
public:
    PictureRef picture;
    Color color = Color::white();
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.f;
    bool raycastTarget = true; // blocks taps on what lies under it

    void setFillAmount(float amount) { fillAmount = clamp01(amount); }
    // Clamped on read too, since the field is plain data anyone may write.
    float fill() const { return fillMethod == FillMethod::None ? 1.f : clamp01(fillAmount); }
    FilledQuad filledQuad(const PixelRect& rect) const;

    void SetFillAmount(float amount) { setFillAmount(amount); }
    void onCreate() { setFillAmount(fillAmount); }

    static void describe(Describe<Image>& d) {
        d.field("picture", &Image::picture)
            .field("color", &Image::color)
            .field("fillMethod", &Image::fillMethod)
            .field("fillAmount", &Image::fillAmount)
            .field("raycastTarget", &Image::raycastTarget);
        d.op("SetFillAmount", &Image::SetFillAmount);
    }
};

} // namespace engine
