/*
 * Checks that the pixel buffer covers the image, creates the parent folder and encodes the PNG.
 */
#include "engine/window/screenshot.h"

#include <stb_image_write.h>

namespace engine {

bool writePng(const std::filesystem::path& file, std::span<const std::uint8_t> rgba, int width, int height) {
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return false;
    if (file.has_parent_path()) {
        // A folder that cannot be made shows up below, as a failed write.
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
    }
    return stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

} // namespace engine
