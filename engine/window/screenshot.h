// Writes a frame read back from the window as a PNG file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace engine {

// Tightly packed RGBA rows, top row first. False when the file cannot be written.
bool writePng(const std::filesystem::path& file, std::span<const std::uint8_t> rgba, int width, int height);

} // namespace engine
