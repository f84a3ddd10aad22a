// A text label of the screen-space UI, drawn in its UiRect.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"
#include "engine/ui/text_alignment.h"

#include <string>

namespace engine {

using FontRef = AssetRef<AssetKind::Font>;

class Text : public Behaviour {
public:
    std::string text;
    Color color = Color::white();
    int fontSize = 14;
    TextAlignment alignment = TextAlignment::UpperLeft;
    FontRef font;               // empty: the drawer's default font
    bool raycastTarget = false; // whether it blocks taps on what lies under it

    void SetText(const std::string& value) { text = value; }

    static void describe(Describe<Text>& d) {
        d.field("text", &Text::text)
            .field("color", &Text::color)
            .field("fontSize", &Text::fontSize)
            .field("alignment", &Text::alignment)
            .field("font", &Text::font)
            .field("raycastTarget", &Text::raycastTarget);
        d.op("SetText", &Text::SetText);
    }
};

} // namespace engine
