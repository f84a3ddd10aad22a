/*
 * Maps a picture name to a GL texture, loading it the first time it is asked for. The name goes
 * through the map, then the content catalogue, then stb_image and the upload. Failures stay in the
 * map as empty textures, so later calls end there without touching the disk or the log again.
 */
#include "engine/window/surface_textures.h"

#include "engine/log/log.h"
#include "engine/scene/content.h"

#include <fmt/format.h>
#include <stb_image.h>

namespace engine {

GLuint SurfaceTextures::texture(std::string_view picture) {
    if (picture.empty()) return 0;
    if (const auto it = m_textures.find(picture); it != m_textures.end()) return it->second.id();
    GlTexture& slot = m_textures[std::string(picture)]; // remembered even when empty: tried once
    const AssetEntry* entry = m_content ? m_content->findAsset(AssetKind::Picture, picture) : nullptr;
    if (!entry || entry->file.empty()) {
        if (m_log) m_log->write(fmt::format("SurfaceTextures: no picture \"{}\" in the catalogue", picture));
        return 0;
    }
    const std::string path = (m_content->root() / entry->file).string();
    int width = 0, height = 0, channels = 0;
    // The final 4 makes stb_image expand every file to RGBA, matching the upload format below.
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!pixels) {
        if (m_log)
            m_log->write(fmt::format("SurfaceTextures: cannot load \"{}\": {}", path, stbi_failure_reason()));
        return 0;
    }
    slot = GlTexture::create();
    // This replaces the binding on the active texture unit, so callers must bind their own
    // textures after this call, not before.
    glBindTexture(GL_TEXTURE_2D, slot.id());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glGenerateMipmap(GL_TEXTURE_2D);
    stbi_image_free(pixels);
    return slot.id();
}

} // namespace engine
