// A model as the engine holds it after loading a glTF 2.0 file: one vertex and index buffer for all its
// meshes, materials with base-colour pictures, the node tree in its rest pose, keyframed clips and the
// matrix palette the vertices are bound to. Plain data: loading and posing need no GL.
#pragma once

#include "engine/math/math.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct ModelVertex {
    Vec3 position{0.f};
    Vec3 normal{0.f, 1.f, 0.f};
    Vec2 uv{0.f};
    std::uint8_t joints[4]{};              // into Model::palette
    std::uint8_t weights[4]{255, 0, 0, 0}; // unsigned normalised, sum 255
};

struct ModelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // rows from the top
};

struct ModelMaterial {
    std::string name;
    Color baseColor = Color::white();
    int image = -1; // base-colour picture, into Model::images
    bool transparent = false;
    bool doubleSided = false;
};

struct ModelPrimitive {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    int material = -1; // -1: plain white
};

struct ModelNode {
    std::string name;
    int parent = -1; // always before the node itself in Model::nodes
    Vec3 translation{0.f};
    Quat rotation = kIdentity;
    Vec3 scale{1.f};
};

enum class ChannelPath : std::uint8_t { Translation, Rotation, Scale };
enum class Interpolation : std::uint8_t { Step, Linear, CubicSpline };

struct ModelChannel {
    int node = 0;
    ChannelPath path = ChannelPath::Translation;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<float> times; // seconds, increasing
    // xyz for translation and scale, xyzw for rotation; cubic splines keep (in-tangent, value, out-tangent).
    std::vector<Vec4> values;
};

struct ModelClip {
    std::string name;
    float duration = 0.f;
    std::vector<ModelChannel> channels;
};

// One matrix the vertices may be bound to: a skin joint (node world matrix times its inverse bind) or the
// node of a rigid mesh (its world matrix), so rotors and turrets pose like bones.
struct PaletteEntry {
    int node = 0;
    Mat4 inverseBind{1.f};
};

class Model {
public:
    std::string name; // the file it came from, for messages
    std::vector<ModelVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<ModelPrimitive> primitives;
    std::vector<ModelMaterial> materials;
    std::vector<ModelImage> images;
    std::vector<ModelNode> nodes;
    std::vector<ModelClip> clips;
    std::vector<PaletteEntry> palette;
    std::vector<Mat4> restPalette; // the palette in the rest pose, for a model nobody animates
    bool flatShaded = false;       // the file gives no normals: each triangle is lit as the flat face it is
    Vec3 boundsMin{0.f};           // of the rest pose, in model space
    Vec3 boundsMax{0.f};

    int findNode(std::string_view node) const;
    int findClip(std::string_view clip) const;
};

// The most palette entries one model may have: the skinning shader's uniform array holds this many.
inline constexpr std::size_t kMaxPaletteEntries = 48;

} // namespace engine
