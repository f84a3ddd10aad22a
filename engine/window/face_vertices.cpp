#include "engine/window/face_vertices.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace engine {

namespace {

bool sameFace(const ModelVertex& a, const ModelVertex& b) {
    return a.uv == b.uv && std::equal(a.joints, a.joints + 4, b.joints) &&
           std::equal(a.weights, a.weights + 4, b.weights);
}

// In the model's rest space; the shader bends it with the face's bones. A face with no area covers no
// pixel, so any normal serves.
Vec3 faceNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 n = glm::cross(b - a, c - a);
    const float length = glm::length(n);
    return length > 0.f ? n / length : Vec3(0.f, 1.f, 0.f);
}

} // namespace

std::optional<FaceVertices> faceVertices(const Model& model) {
    if (model.indices.size() % 3 != 0) return std::nullopt;
    FaceVertices out{model.vertices, model.indices};
    std::vector<bool> owned(out.vertices.size(), false);
    for (std::size_t t = 0; t < out.indices.size(); t += 3) {
        const std::array<std::uint32_t, 3> tri{out.indices[t], out.indices[t + 1], out.indices[t + 2]};
        if (std::any_of(tri.begin(), tri.end(), [&](std::uint32_t i) { return i >= model.vertices.size(); }))
            return std::nullopt;
        const ModelVertex& first = model.vertices[tri[0]];
        if (!sameFace(first, model.vertices[tri[1]]) || !sameFace(first, model.vertices[tri[2]]))
            return std::nullopt;
        // Turning the corners keeps the winding; a copy is needed only when all three already lead a face.
        std::size_t last = 3;
        for (const std::size_t k : {2u, 0u, 1u})
            if (last == 3 && !owned[tri[k]]) last = k;
        std::uint32_t lead = 0;
        if (last == 3) {
            lead = static_cast<std::uint32_t>(out.vertices.size());
            out.vertices.push_back(model.vertices[tri[2]]);
            owned.push_back(false);
            last = 2;
        } else {
            lead = tri[last];
        }
        out.indices[t] = tri[(last + 1) % 3];
        out.indices[t + 1] = tri[(last + 2) % 3];
        out.indices[t + 2] = lead;
        owned[lead] = true;
        out.vertices[lead].normal =
            faceNormal(model.vertices[tri[0]].position, model.vertices[tri[1]].position,
                       model.vertices[tri[2]].position);
    }
    return out;
}

} // namespace engine
