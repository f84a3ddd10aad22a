/*
 * Turns the UI model into one ImGui frame per draw call and hands it to the renderer. Creation
 * sets up the context, the font and the renderer, in that order. Each frame then puts widget
 * commands, sliders and legacy commands on a single background list, where later entries paint
 * over earlier ones. Text and radial fills have their own paths; other commands become rectangles,
 * textured when the picture cache returns a texture.
 */
#include "engine/window/ui_drawer.h"

#include "engine/core/world.h"
#include "engine/ui/gui_system.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_rect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>

namespace engine {

namespace {

// Rasterised large and drawn smaller: UI text runs from small labels to big counters.
constexpr float kFontPixels = 36.f;
constexpr const char* kFontFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

ImU32 toImColor(const Color& c) {
    return ImGui::ColorConvertFloat4ToU32({clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)});
}

ImTextureID toImTexture(GLuint texture) {
    // Widened to pointer size first, since a GLuint may be narrower than the pointer it is cast
    // to.
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
}

// Where along each axis an alignment puts the text: 0 start, 0.5 middle, 1 end.
ImVec2 alignmentShare(TextAlignment a) {
    // The enum is read as a 3 by 3 grid, row by row, so its order matters. Value 5 gives 5 % 3 = 2
    // and 5 / 3 = 1, hence shares of 1 and 0.5: right edge, middle height.
    const auto i = static_cast<int>(a);
    return {0.5f * static_cast<float>(i % 3), 0.5f * static_cast<float>(i / 3)};
}

} // namespace

UiDrawer::UiDrawer(const Content* content, Log* log) : m_pictures(content, log) {}

std::unique_ptr<UiDrawer> UiDrawer::create(const Content* content, Log* log, std::string& error) {
    auto d = std::make_unique<UiDrawer>(content, log);
    d->m_context = ImGui::CreateContext();
    ImGui::SetCurrentContext(d->m_context);
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files into the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The first font that loads wins; with none, ImGui's built-in font is used at the same size.
    for (const char* file : kFontFiles)
        if (!d->m_font && std::filesystem::exists(file))
            d->m_font = io.Fonts->AddFontFromFileTTF(file, kFontPixels);
    if (!d->m_font) {
        ImFontConfig config;
        config.SizePixels = kFontPixels;
        d->m_font = io.Fonts->AddFontDefault(&config);
    }
    d->m_renderer = ImGuiRenderer::create(error);
    // Dropping d here runs the destructor, which still destroys the ImGui context.
    if (!d->m_renderer) return nullptr;
    return d;
}

UiDrawer::~UiDrawer() {
    // Released by hand so it goes while the context still exists; as a plain member it would
    // outlive the context.
    m_renderer.reset();
    if (m_context) ImGui::DestroyContext(m_context);
}

void UiDrawer::draw(World& world, GuiSystem& gui, int width, int height, float deltaSeconds) {
    ImGui::SetCurrentContext(m_context);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {static_cast<float>(width), static_cast<float>(height)};
    // ImGui needs a time step above zero, so a first or paused frame counts as 1/60 second.
    io.DeltaTime = deltaSeconds > 0.f ? deltaSeconds : 1.f / 60.f;
    ImGui::NewFrame();
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    for (const GuiDrawCommand& c : gui.buildWidgetDrawList())
        drawCommand(list, c);
    drawSliders(list, world, static_cast<float>(height));
    // The legacy GUI pass runs after the canvases, so it draws over them.
    for (const GuiDrawCommand& c : gui.drawList())
        drawCommand(list, c);
    ImGui::Render();
    m_renderer->render(*ImGui::GetDrawData());
}

void UiDrawer::drawCommand(ImDrawList& list, const GuiDrawCommand& c) {
    // Text leaves before the fill test, so its fillAmount plays no part.
    if (c.kind == GuiDrawKind::Text) return drawText(list, c);
    if (c.color.a <= 0.f || c.fillAmount <= 0.f) return;
    const GLuint texture = m_pictures.texture(c.picture.name);
    // A full radial fill is just the rectangle, so it takes the simpler path below. For other fill
    // methods the rectangle and uv are drawn as given, and fillAmount only hides them at 0 or
    // less.
    if (c.fillMethod == FillMethod::Radial360 && c.fillAmount < 1.f) return drawRadial(list, c, texture);
    const ImVec2 p0{c.rect.x, c.rect.y};
    const ImVec2 p1{c.rect.x + c.rect.width, c.rect.y + c.rect.height};
    if (texture)
        list.AddImage(toImTexture(texture), p0, p1, {c.uv.x, c.uv.y}, {c.uv.z, c.uv.w}, toImColor(c.color));
    else
        list.AddRectFilled(p0, p1, toImColor(c.color));
}

void UiDrawer::drawRadial(ImDrawList& list, const GuiDrawCommand& c, GLuint texture) {
    // A wedge clockwise from the top, cut at the rectangle's edges: rays to the corners it passes and to
    // where it ends, so every edge stays straight.
    const float hw = c.rect.width * 0.5f, hh = c.rect.height * 0.5f;
    if (hw <= 0.f || hh <= 0.f) return;
    const ImVec2 centre{c.rect.x + hw, c.rect.y + hh};
    const float end = c.fillAmount * 2.f * std::numbers::pi_v<float>;
    // The angle from the top to the top right corner; the other corners mirror it. For a square it
    // is pi/4. A fill of 0.5 ends at pi, so the list becomes 0, pi/4, 3pi/4, pi: four angles and
    // three triangles.
    const float corner = std::atan2(hw, hh);
    const float pi = std::numbers::pi_v<float>;
    // Six slots hold the largest case: the start, four corners and the end.
    std::array<float, 6> angles{0.f};
    std::size_t n = 1;
    for (const float a : {corner, pi - corner, pi + corner, 2.f * pi - corner})
        if (a < end) angles[n++] = a;
    angles[n++] = end;

    // Walks from the centre at angle a, clockwise from the top with y pointing down, to the
    // nearest side. The 1e30 replaces a division by almost zero when the ray runs parallel to a
    // pair of sides.
    auto boundary = [&](float a) {
        const float dx = std::sin(a), dy = -std::cos(a);
        const float t = std::min(std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e30f,
                                 std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e30f);
        return ImVec2{centre.x + dx * t, centre.y + dy * t};
    };
    // Without a picture each vertex samples the font atlas's white pixel, which leaves the plain
    // vertex colour.
    const ImVec2 whiteUv = ImGui::GetIO().Fonts->TexUvWhitePixel;
    auto uvAt = [&](const ImVec2& p) {
        if (!texture) return whiteUv;
        const float u = (p.x - c.rect.x) / c.rect.width, v = (p.y - c.rect.y) / c.rect.height;
        return ImVec2{c.uv.x + (c.uv.z - c.uv.x) * u, c.uv.y + (c.uv.w - c.uv.y) * v};
    };
    const ImU32 colour = toImColor(c.color);
    list.PushTextureID(texture ? toImTexture(texture) : ImGui::GetIO().Fonts->TexID);
    const int triangles = static_cast<int>(n) - 1;
    // PrimVtx writes one vertex and one index, so the reserved counts must match the three calls
    // per triangle exactly.
    list.PrimReserve(triangles * 3, triangles * 3);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const ImVec2 a = boundary(angles[i]), b = boundary(angles[i + 1]);
        list.PrimVtx(centre, uvAt(centre), colour);
        list.PrimVtx(a, uvAt(a), colour);
        list.PrimVtx(b, uvAt(b), colour);
    }
    list.PopTextureID();
}

void UiDrawer::drawText(ImDrawList& list, const GuiDrawCommand& c) {
    if (c.text.empty() || c.color.a <= 0.f) return;
    const float size = static_cast<float>(std::max(c.fontSize, 1));
    const char* begin = c.text.data();
    const char* end = begin + c.text.size();
    // ImGui takes a wrap width of 0 as no wrapping. Measuring and drawing use the same value, so
    // the aligned position fits the lines drawn.
    const float wrap = c.rect.width > 0.f ? c.rect.width : 0.f;
    const ImVec2 extent = m_font->CalcTextSizeA(size, FLT_MAX, wrap, begin, end);
    const ImVec2 share = alignmentShare(c.alignment);
    // Shares out the free space: text 80 wide in a rectangle 200 wide, centred, starts 60 in. Text
    // taller than its rectangle gets a negative offset and spills over.
    const ImVec2 at{c.rect.x + (c.rect.width - extent.x) * share.x,
                    c.rect.y + (c.rect.height - extent.y) * share.y};
    list.AddText(m_font, size, at, toImColor(c.color), begin, end, wrap);
}

void UiDrawer::drawSliders(ImDrawList& list, World& world, float height) {
    struct Context {
        ImDrawList* list;
        float height;
    } context{&list, height};
    // The callback captures nothing, so the list and the height reach it through the raw pointer
    // to the local context.
    world.pool<Slider>().forEach(
        [](Behaviour& b, void* raw) {
            const auto& s = static_cast<const Slider&>(b);
            if (!s.isActiveAndEnabled()) return;
            const Context& ctx = *static_cast<const Context*>(raw);
            // ImGui counts y from the top, hence the flip by the display height.
            const PixelRect r = uiScreenRect(s.entity()).flippedY(ctx.height);
            const float alpha = s.interactable ? 1.f : 0.45f;
            // A slider 40 high gets a track 12 thick and a knob of radius 18. The floor of 2
            // pixels keeps thin sliders visible.
            const float track = std::max(r.height * 0.3f, 2.f);
            const float midY = r.y + r.height * 0.5f;
            const float knobX = r.x + r.width * s.normalizedValue();
            ctx.list->AddRectFilled({r.x, midY - track * 0.5f}, {r.x + r.width, midY + track * 0.5f},
                                    toImColor({0.1f, 0.1f, 0.12f, 0.7f * alpha}), track * 0.5f);
            ctx.list->AddRectFilled({r.x, midY - track * 0.5f}, {knobX, midY + track * 0.5f},
                                    toImColor({0.3f, 0.7f, 1.f, alpha}), track * 0.5f);
            ctx.list->AddCircleFilled({knobX, midY}, r.height * 0.45f,
                                      toImColor({0.95f, 0.95f, 0.95f, alpha}));
        },
        &context);
}

} // namespace engine
