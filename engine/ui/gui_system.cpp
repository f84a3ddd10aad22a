/*
 * Turns touches and pointer input into presses, clicks and slider drags on UI widgets, and fills
 * the two lists of draw commands. Hit-testing and the widget draw list share one back-to-front
 * walk over the root canvases, so the topmost hit is also the last thing drawn. A pointer that
 * goes down on a widget holds a slot in m_pointers until it comes up, is canceled or the widget's
 * entity is removed; moves and the release go to that widget. Immediate-mode commands gather in a
 * separate list, whose count afterLateTicks() resets.
 */
#include "engine/ui/gui_system.h"

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/pointer_handler.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

#include <algorithm>

namespace engine {

namespace {

// Null when the component is missing, disabled or inactive, so callers need just one test.
template <class T>
T* enabledOn(Entity e) {
    T* c = e.getComponent<T>();
    return c && c->isActiveAndEnabled() ? c : nullptr;
}

bool isWidget(Entity e) {
    return enabledOn<Button>(e) || enabledOn<PointerHandler>(e) || enabledOn<Slider>(e);
}

// A plain Image or Text with raycastTarget takes the tap too, which is how a panel shields the
// widgets beneath it.
bool takesTaps(Entity e) {
    if (isWidget(e)) return true;
    const Image* image = enabledOn<Image>(e);
    const Text* text = enabledOn<Text>(e);
    return (image && image->raycastTarget) || (text && text->raycastTarget);
}

Color multiply(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

PixelRect screenRect(const Screen& s) {
    return {0.f, 0.f, static_cast<float>(s.width), static_cast<float>(s.height)};
}

} // namespace

GuiSystem::GuiSystem(World& world) : m_world(world) {
    m_canvases.reserve(16);
    m_drawList.reserve(64);
    m_widgetList.reserve(128);
    m_world.services().gui = this;
    m_world.addSystem(*this, order::kGuiSystem);
}

// Services::gui is cleared only if it still points here, so another GuiSystem that took the place
// stays registered.
GuiSystem::~GuiSystem() {
    m_world.removeSystem(*this);
    if (m_world.services().gui == this) m_world.services().gui = nullptr;
}

// --- widgets by entity -----------------------------------------------------------------------------

bool GuiSystem::press(Entity widget) {
    if (!widget || !widget.activeInHierarchy()) return false;
    bool took = false;
    if (Button* b = enabledOn<Button>(widget); b && b->interactable) {
        b->m_pressed = true;
        took = true;
    }
    if (PointerHandler* h = enabledOn<PointerHandler>(widget)) {
        h->pointerDown();
        took = true;
    }
    // A Slider has no pressed state; saying it took the press is what lets pointerDown() give it a
    // slot for dragging.
    if (Slider* s = enabledOn<Slider>(widget); s && s->interactable) took = true;
    return took;
}

bool GuiSystem::release(Entity widget) {
    return release(widget, true);
}

bool GuiSystem::release(Entity widget, bool over) {
    if (!widget) return false;
    bool took = false;
    // Looked up without the enabled test, so a Button disabled while held still loses its pressed
    // state.
    if (Button* b = widget.getComponent<Button>()) {
        const bool wasPressed = b->m_pressed;
        // Cleared before the click runs, so a handler that calls release() again cannot click
        // twice.
        b->m_pressed = false;
        if (wasPressed && over && b->canClick()) {
            b->invokeClick();
            took = true;
        }
    }
    // A hold ends wherever the finger lifts, so over plays no part here.
    if (PointerHandler* h = widget.getComponent<PointerHandler>(); h && h->held()) {
        h->pointerUp();
        took = true;
    }
    return took;
}

// An entity with only a Slider gives false, as release() finds nothing to let go of.
bool GuiSystem::click(Entity widget) {
    return press(widget) && release(widget, true);
}

// --- hit-testing and pointers ----------------------------------------------------------------------

void GuiSystem::collectCanvases() {
    m_canvases.clear();
    // Nested canvases are left out because the walk from their root reaches them anyway; listing
    // them would visit their elements twice.
    m_world.pool<Canvas>().forEach(
        [](Behaviour& b, void* context) {
            auto& canvas = static_cast<Canvas&>(b);
            if (canvas.isActiveAndEnabled() && rootCanvasOf(canvas.entity()) == &canvas)
                static_cast<GuiSystem*>(context)->m_canvases.push_back(&canvas);
        },
        this);
    // Creation order breaks ties, since std::sort alone may swap canvases of equal sortOrder from
    // one call to the next.
    std::sort(m_canvases.begin(), m_canvases.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortOrder != b->sortOrder ? a->sortOrder < b->sortOrder
                                            : a->creationSeq() < b->creationSeq();
    });
}

// Parents before children and earlier siblings before later ones: the order of drawing, back to front.
template <class Visit>
void GuiSystem::visit(Entity entity, const PixelRect& parent, float scale, Visit& f, bool isRoot) {
    if (!entity.activeInHierarchy()) return;
    const UiRect* own = entity.getComponent<UiRect>();
    // The root keeps the full screen even if it has a UiRect, the same rule uiScreenRect()
    // follows.
    const PixelRect rect = own && !isRoot ? layoutRect(*own, parent, scale) : parent;
    f(entity, rect, scale);
    const Transform t = entity.transform();
    for (int i = 0, n = t.childCount(); i < n; ++i)
        visit(t.child(i), rect, scale, f, false);
}

template <class Visit>
void GuiSystem::visitCanvases(Visit& f) {
    collectCanvases();
    const Screen& screen = m_world.services().screen;
    for (Canvas* c : m_canvases)
        visit(c->entity(), screenRect(screen), c->scaleFor(screen), f, true);
}

Entity GuiSystem::hitTest(const Vec2& point) {
    Entity top;
    // Later visits overwrite top, so the frontmost match wins. Children are tested even where they
    // stick out of their parent.
    auto f = [&](Entity e, const PixelRect& rect, float) {
        if (rect.contains(point) && takesTaps(e)) top = e;
    };
    visitCanvases(f);
    // The climb ignores interactable, so a Button that is switched off is still returned and still
    // covers what lies below.
    for (Entity e = top; e; e = e.transform().parent())
        if (isWidget(e)) return e;
    return {};
}

GuiSystem::PointerSlot* GuiSystem::slotOf(int pointerId) {
    // Freed slots keep their old id, so the used flag must be checked as well.
    for (PointerSlot& s : m_pointers)
        if (s.used && s.pointerId == pointerId) return &s;
    return nullptr;
}

void GuiSystem::dragSlider(Entity widget, const Vec2& point) {
    Slider* s = enabledOn<Slider>(widget);
    if (!s || !s->interactable) return;
    const PixelRect rect = uiScreenRect(widget);
    // With a rectangle from x 100 and 200 wide, a point at 150 gives 0.25. Points past the ends
    // are clamped by setValue(), and the width test avoids dividing by zero.
    if (rect.width > 0.f) s->setNormalizedValue((point.x - rect.x) / rect.width);
}

void GuiSystem::pointerDown(int pointerId, const Vec2& point) {
    // A second down without an up lets go of the first widget, keeping one slot per pointer id.
    if (slotOf(pointerId)) pointerCancel(pointerId);
    const Entity widget = hitTest(point);
    if (!widget || !press(widget)) return;
    // The slider jumps to the touched point at once, without waiting for a move.
    dragSlider(widget, point);
    for (PointerSlot& s : m_pointers)
        if (!s.used) {
            s = {pointerId, widget, true};
            return;
        }
}

void GuiSystem::pointerMove(int pointerId, const Vec2& point) {
    // Follows the pressed widget and not the one under the point, so a drag goes on outside the
    // slider's rectangle.
    if (const PointerSlot* s = slotOf(pointerId)) dragSlider(s->widget, point);
}

void GuiSystem::pointerUp(int pointerId, const Vec2& point) {
    PointerSlot* s = slotOf(pointerId);
    if (!s) return;
    // The widget is copied and the slot freed before release(), because click handlers and
    // bindings may call back into the pointer events.
    const Entity widget = s->widget;
    s->used = false;
    release(widget, hitTest(point) == widget);
}

void GuiSystem::pointerCancel(int pointerId) {
    PointerSlot* s = slotOf(pointerId);
    if (!s) return;
    s->used = false;
    release(s->widget, false);
}

// Frees the slot without a release, so no bindings run for the entity and later events of that
// pointer are ignored.
void GuiSystem::entityRemoved(EntityId id) {
    for (PointerSlot& s : m_pointers)
        if (s.used && s.widget.id() == id) s.used = false;
}

void GuiSystem::readInput() {
    const Input& input = m_world.services().input;
    // A phone backend may report a finger both as a touch and as the pointer; touches win.
    if (input.touchCount() > 0) {
        for (const Touch& t : input.touches()) {
            switch (t.phase) {
            case TouchPhase::Began:
                pointerDown(t.id, t.position);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                pointerMove(t.id, t.position);
                break;
            case TouchPhase::Ended:
                pointerUp(t.id, t.position);
                break;
            case TouchPhase::Canceled:
                pointerCancel(t.id);
                break;
            }
        }
        return;
    }
    const Vec2 at = input.pointerPosition();
    if (input.pointerDown())
        pointerDown(kMousePointer, at);
    else if (input.pointerHeld())
        pointerMove(kMousePointer, at);
    // Tested apart from the down branch, so a press and release within one frame are both handled,
    // in that order, and can click.
    if (input.pointerUp()) pointerUp(kMousePointer, at);
}

void GuiSystem::afterFrameTicks() {
    if (m_readsInput) readInput();
}

// --- drawing ---------------------------------------------------------------------------------------

GuiDrawCommand& GuiSystem::next(std::vector<GuiDrawCommand>& list, std::size_t& count) {
    // Commands are reused, not cleared, so their strings keep their capacity from frame to frame.
    if (count == list.size()) list.emplace_back();
    GuiDrawCommand& c = list[count++];
    // Not every caller sets these three, so a reused command would otherwise keep the cropped uv
    // or fill of an earlier frame. The reference holds only until another call grows the list.
    c.uv = {0.f, 0.f, 1.f, 1.f};
    c.fillMethod = FillMethod::None;
    c.fillAmount = 1.f;
    return c;
}

void GuiSystem::drawTexture(const PixelRect& rect, const PictureRef& picture, const Color& color) {
    GuiDrawCommand& c = next(m_drawList, m_drawCount);
    c.kind = GuiDrawKind::Texture;
    c.rect = rect;
    c.picture.name.assign(picture.name);
    c.color = color;
}

void GuiSystem::drawText(const PixelRect& rect, std::string_view text, int fontSize, const Color& color,
                         TextAlignment alignment) {
    GuiDrawCommand& c = next(m_drawList, m_drawCount);
    c.kind = GuiDrawKind::Text;
    c.rect = rect;
    c.text.assign(text);
    c.fontSize = fontSize;
    c.color = color;
    c.alignment = alignment;
}

// The returned span points into m_widgetList and is good until the next call.
std::span<const GuiDrawCommand> GuiSystem::buildWidgetDrawList() {
    m_widgetCount = 0;
    const float height = static_cast<float>(m_world.services().screen.height);
    auto f = [&](Entity e, const PixelRect& rect, float scale) {
        const Button* button = enabledOn<Button>(e);
        if (const Image* image = enabledOn<Image>(e)) {
            const FilledQuad quad = image->filledQuad(rect);
            GuiDrawCommand& c = next(m_widgetList, m_widgetCount);
            c.kind = GuiDrawKind::Texture;
            c.rect = quad.rect.flippedY(height);
            // Flipping the origin swaps the two v edges: a vertical fill of 0.25 has v from 0 to
            // 0.25, which becomes 0.75 to 1.
            c.uv = {quad.uv.x, 1.f - quad.uv.w, quad.uv.z, 1.f - quad.uv.y};
            c.picture.name.assign(image->picture.name);
            // The tint reaches only an Image on the Button's own entity, not those of its
            // children.
            c.color = button ? multiply(image->color, button->tint()) : image->color;
            c.fillMethod = image->fillMethod;
            c.fillAmount = image->fill();
        }
        // Added after the Image, so a label on the same entity is drawn over its picture.
        if (const Text* text = enabledOn<Text>(e)) {
            GuiDrawCommand& c = next(m_widgetList, m_widgetCount);
            c.kind = GuiDrawKind::Text;
            c.rect = rect.flippedY(height);
            c.text.assign(text->text);
            // Adding 0.5 makes the cast round to nearest: size 14 at scale 1.25 is 17.5, drawn as
            // 18.
            c.fontSize = static_cast<int>(static_cast<float>(text->fontSize) * scale + 0.5f);
            c.color = text->color;
            c.alignment = text->alignment;
        }
    };
    visitCanvases(f);
    return {m_widgetList.data(), m_widgetCount};
}

} // namespace engine
