// A flat-shaded model laid out for lighting each face once, in the vertex shader: every triangle gets a
// last vertex of its own (GL ES takes flat outputs from the last vertex), whose normal is the face's.
#pragma once

#include "engine/model/model.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

struct FaceVertices {
    std::vector<ModelVertex> vertices;
    std::vector<std::uint32_t> indices; // the model's triangles in the same places, turned or with a copy
};

// Empty when some triangle's corners differ in bones, weights or picture coordinates: then its colour or
// its bend changes across the face, and only the pixels can light it.
std::optional<FaceVertices> faceVertices(const Model& model);

} // namespace engine
