// Pictures laid over mesh surfaces (building facades, container sides): loaded from the catalogue on
// first use as repeating, mipmapped textures so walls tile them without seams or shimmer far away.
// A picture that is missing or fails to load is logged once and the surface draws plain.
#pragma once

#include "engine/window/gl_object.h"

#include <map>
#include <string>
#include <string_view>

namespace engine {

class Content;
class Log;

class SurfaceTextures {
public:
    explicit SurfaceTextures(const Content* content) : m_content(content) {}
    void setLog(Log* log) { m_log = log; }

    // 0 when the picture has no texture.
    GLuint texture(std::string_view picture);

private:
    const Content* m_content;
    Log* m_log = nullptr;
    std::map<std::string, GlTexture, std::less<>> m_textures;
};

} // namespace engine
