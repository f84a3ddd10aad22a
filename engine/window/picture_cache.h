// GL textures for the catalogue's pictures, loaded with stb_image on first use and kept. A picture that
// is not in the catalogue, has no file or fails to load has no texture: the drawer shows a plain
// rectangle in the command's colour instead.
#pragma once

#include "engine/window/gl_object.h"

#include <map>
#include <string>
#include <string_view>

namespace engine {

class Content;
class Log;

class PictureCache {
public:
    PictureCache(const Content* content, Log* log) : m_content(content), m_log(log) {}

    // 0 when the picture has no texture.
    GLuint texture(std::string_view picture);

private:
    GLuint load(std::string_view picture);

    const Content* m_content;
    Log* m_log;
    std::map<std::string, GlTexture, std::less<>> m_textures;
};

} // namespace engine
