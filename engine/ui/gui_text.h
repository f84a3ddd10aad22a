// Legacy screen-space text: anchored at its transform's x, y as fractions of the screen plus a pixel
// offset, drawn through the GUI pass; the alignment says which corner or edge sits on the anchor.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"
#include "engine/ui/pixel_rect.h"
#include "engine/ui/text_alignment.h"

#include <string>

namespace engine {

class GuiText : public Behaviour {
public:
    std::string text;
    Vec2 pixelOffset{0.f, 0.f};
    int fontSize = 16;
    Color color = Color::white();
    TextAlignment alignment = TextAlignment::UpperLeft;

    // The anchor point in pixels, origin bottom-left.
    Vec2 screenPosition() const;
    void onGui();
    void SetText(const std::string& value) { text = value; }

    static void describe(Describe<GuiText>& d) {
        d.field("text", &GuiText::text)
            .field("pixelOffset", &GuiText::pixelOffset)
            .field("fontSize", &GuiText::fontSize)
            .field("color", &GuiText::color)
            .field("alignment", &GuiText::alignment);
        d.op("SetText", &GuiText::SetText);
    }
};

} // namespace engine
