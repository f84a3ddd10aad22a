// Draws the UI model with Dear ImGui: the canvases' images and texts (panels, greyed or pressed
// buttons, fills), sliders, then the legacy GUI draw list on top. ImGui only draws here; taps reach the
// widgets through GuiSystem from our own pointer events, since ImGui would see every touch as one mouse.
#pragma once

#include "engine/ui/gui_draw_command.h"
#include "engine/window/imgui_renderer.h"
#include "engine/window/picture_cache.h"

#include <memory>
#include <span>
#include <string>

struct ImDrawList;
struct ImFont;

namespace engine {

class Content;
class GuiSystem;
class Log;
class World;

class UiDrawer {
public:
    // Needs a current GL ES 3 context. Null with `error` set when the drawer's shader does not build.
    static std::unique_ptr<UiDrawer> create(const Content* content, Log* log, std::string& error);
    ~UiDrawer();
    UiDrawer(const UiDrawer&) = delete;
    UiDrawer& operator=(const UiDrawer&) = delete;

    void draw(World& world, GuiSystem& gui, int width, int height, float deltaSeconds);
    int drawCalls() const { return m_renderer ? m_renderer->drawCalls() : 0; }

    // Use create(); public only for make_unique.
    UiDrawer(const Content* content, Log* log);

private:
    void drawCommand(ImDrawList& list, const GuiDrawCommand& command);
    void drawRadial(ImDrawList& list, const GuiDrawCommand& command, GLuint texture);
    void drawText(ImDrawList& list, const GuiDrawCommand& command);
    void drawSliders(ImDrawList& list, World& world, float height);

    ImGuiContext* m_context = nullptr;
    ImFont* m_font = nullptr;
    PictureCache m_pictures;
    std::unique_ptr<ImGuiRenderer> m_renderer;
};

} // namespace engine
