// The GUI side of the world: presses and clicks of UI widgets (by entity for automation, by screen
// point for pointer input), hit-testing, and the per-frame draw lists the UI drawer reads after frame().
// Constructing it attaches it to the world (a System, and Services::gui); destroy it before the world.
#pragma once

#include "engine/core/world.h"
#include "engine/ui/gui_draw_command.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

class Canvas;

// The immediate-mode drawing game code does through Services; its null object draws nothing.
class GuiDrawing {
public:
    static GuiDrawing& none();

    virtual ~GuiDrawing() = default;
    virtual void drawTexture(const PixelRect& rect, const PictureRef& picture,
                             const Color& color = Color::white()) = 0;
    virtual void drawText(const PixelRect& rect, std::string_view text, int fontSize,
                          const Color& color = Color::white(),
                          TextAlignment alignment = TextAlignment::UpperLeft) = 0;
};

class NullGuiDrawing final : public GuiDrawing {
public:
    void drawTexture(const PixelRect&, const PictureRef&, const Color&) override {}
    void drawText(const PixelRect&, std::string_view, int, const Color&, TextAlignment) override {}
};

inline GuiDrawing& GuiDrawing::none() {
    static NullGuiDrawing null;
    return null;
}

class GuiSystem final : public System, public GuiDrawing {
public:
    static constexpr int kMousePointer = -1;

    explicit GuiSystem(World& world);
    ~GuiSystem() override;
    GuiSystem(const GuiSystem&) = delete;
    GuiSystem& operator=(const GuiSystem&) = delete;

    // A finger down on / up from a widget entity (Button, PointerHandler, Slider). release() clicks a
    // Button that press() took, if it is still interactable and active. Each is false when nothing took it.
    bool press(Entity widget);
    bool release(Entity widget);
    // press then release: a Button's onClick runs only if it is interactable and active in hierarchy.
    bool click(Entity widget);

    // The widget under a screen point (origin bottom-left): the topmost element that takes taps, or the
    // nearest widget above it (a Button's own Image). None when nothing is hit or the hit element blocks
    // taps without being part of a widget.
    Entity hitTest(const Vec2& point);

    // Pointer events; a release over the pressed widget clicks it, elsewhere it only lets go.
    void pointerDown(int pointerId, const Vec2& point);
    void pointerMove(int pointerId, const Vec2& point);
    void pointerUp(int pointerId, const Vec2& point);
    void pointerCancel(int pointerId);
    // Whether each frame feeds Services::input (touches, or else the pointer) to the pointer events.
    void setReadsInput(bool reads) { m_readsInput = reads; }

    // Immediate-mode drawing for onGui; rectangles in pixels with origin top-left.
    void drawTexture(const PixelRect& rect, const PictureRef& picture,
                     const Color& color = Color::white()) override;
    void drawText(const PixelRect& rect, std::string_view text, int fontSize,
                  const Color& color = Color::white(),
                  TextAlignment alignment = TextAlignment::UpperLeft) override;
    // This frame's onGui commands, cleared just before the next GUI pass.
    std::span<const GuiDrawCommand> drawList() const { return {m_drawList.data(), m_drawCount}; }
    // The active canvases' Images and Texts, back to front, laid out for the current screen.
    std::span<const GuiDrawCommand> buildWidgetDrawList();

    void afterFrameTicks() override;
    void afterLateTicks() override { m_drawCount = 0; }
    void entityRemoved(EntityId id) override;

private:
    struct PointerSlot {
        int pointerId = 0;
        Entity widget;
        bool used = false;
    };

    void collectCanvases();
    template <class Visit>
    void visit(Entity entity, const PixelRect& parent, float scale, Visit& f, bool isRoot);
    template <class Visit>
    void visitCanvases(Visit& f);
    bool release(Entity widget, bool over);
    void dragSlider(Entity widget, const Vec2& point);
    PointerSlot* slotOf(int pointerId);
    GuiDrawCommand& next(std::vector<GuiDrawCommand>& list, std::size_t& count);
    void readInput();

    World& m_world;
    bool m_readsInput = true;
    std::vector<Canvas*> m_canvases;
    std::array<PointerSlot, 12> m_pointers{};
    std::vector<GuiDrawCommand> m_drawList;
    std::size_t m_drawCount = 0;
    std::vector<GuiDrawCommand> m_widgetList;
    std::size_t m_widgetCount = 0;
};

} // namespace engine
