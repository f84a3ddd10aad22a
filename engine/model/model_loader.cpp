/*
 * Parses a glTF file with tinygltf and flattens it into one vertex list, one index list and one
 * matrix palette, mirroring the data in x as it is copied. Reader takes nodes, materials, meshes
 * and clips in that order: meshes and clips look up the node numbers readNodes hands out, and
 * meshes check their material against the list readMaterials fills. Every number held in an
 * accessor passes through readAccessor, where the buffer bounds are checked. Problems are
 * collected rather than stopping at the first, but a single one makes the result null, so the rest
 * palette and bounds are only worked out for a model without any.
 */
#include "engine/model/model_loader.h"

#include "engine/model/pose.h"

#include <fmt/format.h>
#include <glm/gtx/matrix_decompose.hpp>
#include <meshoptimizer.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <map>

namespace engine {

namespace {

// Mirrors x: glTF's right-handed space into the engine's left-handed one.
Vec3 mirror(const Vec3& v) {
    return {-v.x, v.y, v.z};
}
Quat mirror(const Quat& q) {
    // A rotation's axis is a pseudovector: under a mirror it flips with the two unmirrored axes.
    return Quat(q.w, q.x, -q.y, -q.z);
}
// The right-hand factor takes an engine-space point back to glTF space, m acts there, and the
// left-hand factor returns the result; s is its own inverse, so one matrix serves both ways. A
// translation by (2, 0, 0) becomes (-2, 0, 0), while a pure scale comes out unchanged.
Mat4 mirror(const Mat4& m) {
    Mat4 s(1.f);
    s[0][0] = -1.f;
    return s * m * s;
}

// One-shot converter: read() moves the finished model out, so a Reader is used once. It keeps
// references to the parsed file, the display name and the error list, all of which must outlive
// it.
class Reader {
public:
    Reader(const tinygltf::Model& gltf, const std::string& file, std::vector<DataError>& errors)
        : m_gltf(gltf), m_file(file), m_errors(errors) {}

    std::optional<Model> read();

private:
    // Records a problem and lets the caller carry on with the next item, so one load can report
    // several. The flag is never cleared; once it is set read() returns null, which is why later
    // steps may leave half-built data in m_model after calling this.
    void error(std::string where, std::string message) {
        m_errors.push_back({m_file, "/", std::move(where), std::move(message)});
        m_failed = true;
    }
    // The accessor's elements as floats, `components` per element (normalised integers scaled to 0..1).
    bool readAccessor(int index, int components, std::vector<float>& out, const std::string& where);
    void readNodes();
    void readMaterials();
    void readMeshes();
    void readClips();
    int paletteEntry(int skin, int joint, int node);

    const tinygltf::Model& m_gltf;
    const std::string& m_file;
    std::vector<DataError>& m_errors;
    bool m_failed = false;
    Model m_model;
    int m_withNormals = 0, m_withoutNormals = 0; // primitives read
    std::vector<int> m_nodeOf;                   // glTF node -> model node, -1 outside the scene
    std::vector<int> m_order;                    // model node -> glTF node
    // Palette slots already handed out, keyed by (skin, joint) for bones and by (-1, model node)
    // for rigid meshes. The -1 keeps the two kinds apart, as a real skin is numbered from 0.
    std::map<std::pair<int, int>, int> m_paletteIndex;
};

// Returns false after reporting an error, and then `out` must not be used, as it may be partly
// filled. On success it holds exactly count * components floats, so callers can derive the element
// count from its size. Signed normalised integers scale to -1..1 rather than 0..1. An index of -1
// is an error here, so optional attributes have to be tested before the call.
bool Reader::readAccessor(int index, int components, std::vector<float>& out, const std::string& where) {
    if (index < 0 || index >= static_cast<int>(m_gltf.accessors.size())) {
        error(where, fmt::format("accessor {} does not exist", index));
        return false;
    }
    const tinygltf::Accessor& a = m_gltf.accessors[static_cast<std::size_t>(index)];
    const std::string at = fmt::format("{} (accessors[{}])", where, index);
    if (tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type)) != components) {
        error(at, fmt::format("expected {} components per element", components));
        return false;
    }
    if (a.sparse.isSparse) {
        error(at, "sparse accessors are not supported");
        return false;
    }
    // The zero fill is the result itself for an accessor without a buffer view; otherwise the loop
    // below overwrites every element.
    out.assign(a.count * static_cast<std::size_t>(components), 0.f);
    if (a.bufferView < 0) return true; // all zeros, as the format says
    if (a.bufferView >= static_cast<int>(m_gltf.bufferViews.size())) {
        error(at, fmt::format("buffer view {} does not exist", a.bufferView));
        return false;
    }
    const tinygltf::BufferView& view = m_gltf.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(m_gltf.buffers.size())) {
        error(at, fmt::format("buffer {} does not exist", view.buffer));
        return false;
    }
    const std::vector<unsigned char>& data = m_gltf.buffers[static_cast<std::size_t>(view.buffer)].data;
    const int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
    const int stride = a.ByteStride(view);
    if (size <= 0 || stride <= 0) {
        error(at, "unknown component type or stride");
        return false;
    }
    const std::size_t start = view.byteOffset + a.byteOffset;
    // End offset of the last byte read, not of a whole last stride: 3 elements of 3 floats with a
    // stride of 16 need 2 * 16 + 12 = 44 bytes, so interleaved data may end without padding. An
    // empty accessor is handled apart because count - 1 would wrap around.
    const std::size_t last = a.count == 0 ? start
                                          : start + (a.count - 1) * static_cast<std::size_t>(stride) +
                                                static_cast<std::size_t>(size * components);
    // Both limits matter: the view may claim more than the buffer holds, and the buffer may go on
    // with another view's data.
    if (last > data.size() || last > view.byteOffset + view.byteLength) {
        error(at, fmt::format("reads past the end of its buffer ({} bytes needed, {} there)", last,
                              std::min(data.size(), view.byteOffset + view.byteLength)));
        return false;
    }
    for (std::size_t i = 0; i < a.count; ++i)
        for (int c = 0; c < components; ++c) {
            const unsigned char* p = data.data() + start + i * static_cast<std::size_t>(stride) +
                                     static_cast<std::size_t>(c * size);
            float v = 0.f;
            switch (a.componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT:
                // Bytes are copied out rather than read through a cast pointer, since an offset
                // into the buffer need not be aligned for the type.
                std::memcpy(&v, p, 4);
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                v = a.normalized ? *p / 255.f : *p;
                break;
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                const auto s = static_cast<signed char>(*p);
                // The signed range has one more negative value than positive: -128 / 127 is about
                // -1.008, so it is held at -1. Shorts get the same treatment below with -32768.
                v = a.normalized ? std::max(s / 127.f, -1.f) : s;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t u;
                std::memcpy(&u, p, 2);
                v = a.normalized ? u / 65535.f : u;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                std::int16_t s;
                std::memcpy(&s, p, 2);
                v = a.normalized ? std::max(s / 32767.f, -1.f) : s;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                std::uint32_t u;
                std::memcpy(&u, p, 4);
                v = static_cast<float>(u);
                break;
            }
            default:
                error(at, "unknown component type");
                return false;
            }
            out[i * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] = v;
        }
    return true;
}

// Walks the scene from its roots and numbers each node as it is reached, filling m_nodeOf and
// m_order as inverse maps of each other. Nodes outside the chosen scene keep -1 and are left out
// of the model. The parent-first numbering is what lets nodeMatrices work out all world matrices
// in one forward pass.
void Reader::readNodes() {
    m_nodeOf.assign(m_gltf.nodes.size(), -1);
    std::vector<int> roots;
    const int scene = m_gltf.defaultScene >= 0 ? m_gltf.defaultScene : 0;
    if (scene < static_cast<int>(m_gltf.scenes.size()))
        roots = m_gltf.scenes[static_cast<std::size_t>(scene)].nodes;
    else {
        // No scene: every node that is nobody's child is a root.
        std::vector<bool> child(m_gltf.nodes.size(), false);
        for (const tinygltf::Node& n : m_gltf.nodes)
            for (int c : n.children)
                if (c >= 0 && c < static_cast<int>(child.size())) child[static_cast<std::size_t>(c)] = true;
        for (std::size_t i = 0; i < child.size(); ++i)
            if (!child[i]) roots.push_back(static_cast<int>(i));
    }
    // Depth first, so a parent always comes before its children.
    std::vector<std::pair<int, int>> stack; // (glTF node, model parent)
    // Pushed backwards because the stack hands out its last entry first. With roots 0 and 3, and 1
    // and 2 as children of 0, the nodes are taken in the order 0, 1, 2, 3; children are pushed
    // backwards below for the same reason.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        stack.push_back({*it, -1});
    while (!stack.empty()) {
        const auto [index, parent] = stack.back();
        stack.pop_back();
        if (index < 0 || index >= static_cast<int>(m_gltf.nodes.size())) {
            error("nodes", fmt::format("node {} does not exist", index));
            continue;
        }
        // A model number already given doubles as the visited mark. Skipping the node here also
        // leaves its children off the stack, which is what ends the walk when the nodes form a
        // cycle.
        if (m_nodeOf[static_cast<std::size_t>(index)] >= 0) {
            error(fmt::format("nodes[{}]", index), "the node has two parents or is its own ancestor");
            continue;
        }
        const tinygltf::Node& n = m_gltf.nodes[static_cast<std::size_t>(index)];
        ModelNode node;
        node.name = n.name.empty() ? fmt::format("node{}", index) : n.name;
        node.parent = parent;
        // A matrix takes the place of the separate translation, rotation and scale. Both glTF and
        // glm store columns first, so element 13 lands in m[3][1], the y translation. The whole
        // matrix is mirrored before it is split, so the parts need no mirroring of their own; skew
        // and perspective are dropped, as a node has no field for them.
        if (n.matrix.size() == 16) {
            Mat4 m;
            for (int i = 0; i < 16; ++i)
                m[i / 4][i % 4] = static_cast<float>(n.matrix[static_cast<std::size_t>(i)]);
            Vec3 skew;
            Vec4 perspective;
            glm::decompose(mirror(m), node.scale, node.rotation, node.translation, skew, perspective);
        } else {
            if (n.translation.size() == 3)
                node.translation = mirror(Vec3(n.translation[0], n.translation[1], n.translation[2]));
            // glTF stores x, y, z, w while the Quat constructor takes w first, hence index 3 in
            // front. Normalising removes rounding in the file, which would otherwise scale the
            // node once the rotation is turned into a matrix.
            if (n.rotation.size() == 4)
                node.rotation = mirror(glm::normalize(
                    Quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                         static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]))));
            // Scale is not mirrored: the two sign changes on the x axis cancel out.
            if (n.scale.size() == 3) node.scale = Vec3(n.scale[0], n.scale[1], n.scale[2]);
        }
        // The number is taken before the push, so it is the index the node is about to get, and
        // the children below carry it as their parent.
        const int self = static_cast<int>(m_model.nodes.size());
        m_nodeOf[static_cast<std::size_t>(index)] = self;
        m_order.push_back(index);
        m_model.nodes.push_back(std::move(node));
        for (auto c = n.children.rbegin(); c != n.children.rend(); ++c)
            stack.push_back({*c, self});
    }
}

// Images go first, because a material's texture is checked against m_model.images. Each image and
// material keeps its glTF index, so references from the file can be used without a lookup table.
void Reader::readMaterials() {
    for (std::size_t i = 0; i < m_gltf.images.size(); ++i) {
        const tinygltf::Image& src = m_gltf.images[i];
        ModelImage image;
        if (src.width <= 0 || src.height <= 0 || src.bits != 8 || src.component < 1 || src.component > 4 ||
            src.image.size() < static_cast<std::size_t>(src.width * src.height * src.component)) {
            error(fmt::format("images[{}]", i), "not a decoded 8-bit picture");
            // An empty image still takes the slot, so the images after it keep their numbers and
            // do not cause follow-on errors in the materials.
            m_model.images.push_back(std::move(image));
            continue;
        }
        image.width = src.width;
        image.height = src.height;
        image.rgba.resize(static_cast<std::size_t>(src.width * src.height * 4));
        for (std::size_t p = 0; p < static_cast<std::size_t>(src.width * src.height); ++p) {
            const unsigned char* in = src.image.data() + p * static_cast<std::size_t>(src.component);
            std::uint8_t* out = image.rgba.data() + p * 4;
            // One or two channels mean grey, or grey with alpha; the grey value is repeated in
            // red, green and blue. A two-channel pixel (90, 200) becomes (90, 90, 90, 200), while
            // pictures without alpha become opaque with 255.
            const bool grey = src.component < 3;
            out[0] = in[0];
            out[1] = grey ? in[0] : in[1];
            out[2] = grey ? in[0] : in[2];
            out[3] = src.component == 4 ? in[3] : src.component == 2 ? in[1] : 255;
        }
        m_model.images.push_back(std::move(image));
    }
    for (std::size_t i = 0; i < m_gltf.materials.size(); ++i) {
        const tinygltf::Material& src = m_gltf.materials[i];
        ModelMaterial m;
        m.name = src.name;
        const auto& f = src.pbrMetallicRoughness.baseColorFactor;
        if (f.size() == 4)
            m.baseColor = {static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]),
                           static_cast<float>(f[3])};
        const int texture = src.pbrMetallicRoughness.baseColorTexture.index;
        // A negative index means the material has no texture. Otherwise the texture is only a step
        // on the way: its source names the image, and that image index is what the material keeps.
        // Both links are checked before either is used.
        if (texture >= 0) {
            if (texture >= static_cast<int>(m_gltf.textures.size()) ||
                m_gltf.textures[static_cast<std::size_t>(texture)].source < 0 ||
                m_gltf.textures[static_cast<std::size_t>(texture)].source >=
                    static_cast<int>(m_model.images.size()))
                error(fmt::format("materials[{}].baseColorTexture", i),
                      fmt::format("texture {} has no picture", texture));
            else
                m.image = m_gltf.textures[static_cast<std::size_t>(texture)].source;
        }
        m.transparent = src.alphaMode == "BLEND";
        m.doubleSided = src.doubleSided;
        m_model.materials.push_back(std::move(m));
    }
}

// Returns the palette slot for a bone or a rigid mesh, adding it on first use, so joints that no
// vertex is weighted to take up no slot. For a skin, `joint` is the position in the skin's joint
// list and `node` the model node it stands for; for a rigid mesh `skin` is -1 and `joint` is
// ignored. The caller has checked the skin and node numbers.
int Reader::paletteEntry(int skin, int joint, int node) {
    const auto key = std::make_pair(skin, skin < 0 ? node : joint);
    if (const auto it = m_paletteIndex.find(key); it != m_paletteIndex.end()) return it->second;
    PaletteEntry entry;
    entry.node = node;
    if (skin >= 0) {
        const tinygltf::Skin& s = m_gltf.skins[static_cast<std::size_t>(skin)];
        if (s.inverseBindMatrices >= 0) {
            std::vector<float> m;
            // Each joint has 16 consecutive floats, so joint 2 uses elements 32 to 47 and the list
            // must hold at least 48. A skin without matrices keeps the default inverseBind of
            // PaletteEntry.
            if (readAccessor(s.inverseBindMatrices, 16, m,
                             fmt::format("skins[{}].inverseBindMatrices", skin)) &&
                m.size() >= static_cast<std::size_t>(joint + 1) * 16) {
                Mat4 ibm;
                for (int i = 0; i < 16; ++i)
                    ibm[i / 4][i % 4] = m[static_cast<std::size_t>(joint * 16 + i)];
                entry.inverseBind = mirror(ibm);
            }
        }
    }
    const int index = static_cast<int>(m_model.palette.size());
    m_model.palette.push_back(entry);
    m_paletteIndex[key] = index;
    return index;
}

// Appends the vertices of each node's mesh to the shared list and sorts the triangles by material.
// A mesh used by two nodes is copied twice, because each vertex names the palette slot that moves
// it and the two nodes move separately. A faulty primitive is reported and skipped, and the rest
// are still examined for further errors. Primitives are written out at the end, when all nodes
// have been visited.
void Reader::readMeshes() {
    std::map<int, std::vector<std::uint32_t>> byMaterial;
    for (std::size_t at = 0; at < m_order.size(); ++at) {
        const int gltfNode = m_order[at];
        const tinygltf::Node& n = m_gltf.nodes[static_cast<std::size_t>(gltfNode)];
        if (n.mesh < 0) continue;
        const std::string nodeWhere = fmt::format("nodes[{}]", gltfNode);
        if (n.mesh >= static_cast<int>(m_gltf.meshes.size())) {
            error(nodeWhere + ".mesh", fmt::format("mesh {} does not exist", n.mesh));
            continue;
        }
        if (n.skin >= static_cast<int>(m_gltf.skins.size())) {
            error(nodeWhere + ".skin", fmt::format("skin {} does not exist", n.skin));
            continue;
        }
        // Position in this list equals the joint number used by JOINTS_0, so missing nodes are
        // stored as -1 rather than left out.
        std::vector<int> jointNodes;
        if (n.skin >= 0) {
            const tinygltf::Skin& skin = m_gltf.skins[static_cast<std::size_t>(n.skin)];
            for (int j : skin.joints) {
                const int node = j >= 0 && j < static_cast<int>(m_nodeOf.size())
                                     ? m_nodeOf[static_cast<std::size_t>(j)]
                                     : -1;
                if (node < 0)
                    error(fmt::format("skins[{}].joints", n.skin),
                          fmt::format("joint node {} is not in the scene", j));
                jointNodes.push_back(node);
            }
            // Keeps a -1 from reaching the palette. The flag may also stem from an earlier,
            // unrelated error; the skinned mesh is then skipped too, which changes nothing in the
            // result since the model is already refused.
            if (m_failed) continue;
        }
        const tinygltf::Mesh& mesh = m_gltf.meshes[static_cast<std::size_t>(n.mesh)];
        for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
            const tinygltf::Primitive& prim = mesh.primitives[p];
            const std::string where = fmt::format("meshes[{}].primitives[{}]", n.mesh, p);
            // A mode of -1 counts as unset and is read as a triangle list.
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
                error(where + ".mode", "only triangle lists are drawn");
                continue;
            }
            const auto attribute = [&](const char* name) {
                const auto it = prim.attributes.find(name);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            std::vector<float> positions, normals, uvs, joints, weights;
            if (attribute("POSITION") < 0) {
                error(where + ".attributes", "no POSITION");
                continue;
            }
            if (!readAccessor(attribute("POSITION"), 3, positions, where + ".POSITION")) continue;
            const std::size_t count = positions.size() / 3;
            // The vertex loop reads all attributes with the position's index, so a shorter list
            // would be read past its end. Sizes are compared in floats: 10 positions need 30
            // normal values but 20 texture coordinates.
            const auto sameCount = [&](std::vector<float>& v, int components, const char* name) {
                if (v.size() == count * static_cast<std::size_t>(components)) return true;
                error(where + "." + name,
                      fmt::format("has {} elements for {} positions",
                                  v.size() / static_cast<std::size_t>(components), count));
                return false;
            };
            if (attribute("NORMAL") >= 0 &&
                (!readAccessor(attribute("NORMAL"), 3, normals, where + ".NORMAL") ||
                 !sameCount(normals, 3, "NORMAL")))
                continue;
            if (attribute("TEXCOORD_0") >= 0 &&
                (!readAccessor(attribute("TEXCOORD_0"), 2, uvs, where + ".TEXCOORD_0") ||
                 !sameCount(uvs, 2, "TEXCOORD_0")))
                continue;
            // All three are needed. A mesh on a node with a skin but without joints or weights is
            // treated as rigid and follows its own node.
            const bool skinned = n.skin >= 0 && attribute("JOINTS_0") >= 0 && attribute("WEIGHTS_0") >= 0;
            if (skinned && (!readAccessor(attribute("JOINTS_0"), 4, joints, where + ".JOINTS_0") ||
                            !readAccessor(attribute("WEIGHTS_0"), 4, weights, where + ".WEIGHTS_0") ||
                            !sameCount(joints, 4, "JOINTS_0") || !sameCount(weights, 4, "WEIGHTS_0")))
                continue;

            std::vector<std::uint32_t> indices;
            if (prim.indices >= 0) {
                // Indices come through readAccessor like other data, as floats, and are turned
                // back to integers here. They are checked against this primitive's own vertex
                // count before the base is added; a bad one would otherwise point into another
                // mesh's vertices or past the end.
                std::vector<float> raw;
                if (!readAccessor(prim.indices, 1, raw, where + ".indices")) continue;
                indices.reserve(raw.size());
                bool bad = false;
                for (float f : raw) {
                    const auto i = static_cast<std::uint32_t>(f);
                    if (i >= count) bad = true;
                    indices.push_back(i);
                }
                if (bad) {
                    error(where + ".indices", fmt::format("an index is past the {} vertices", count));
                    continue;
                }
            } else {
                // Without an index list, each three vertices in a row form a triangle, so the
                // indices are simply 0, 1, 2 and so on.
                for (std::uint32_t i = 0; i < count; ++i)
                    indices.push_back(i);
            }
            if (indices.size() % 3 != 0) {
                error(where + ".indices", "the index count is not a multiple of 3");
                continue;
            }

            // Indices stay local to the primitive until they are stored; base moves them into the
            // shared vertex list. It has to be taken before the first vertex is pushed.
            const auto base = static_cast<std::uint32_t>(m_model.vertices.size());
            // m_order is indexed by model node, so `at` is already the node number the palette
            // wants. Several primitives of one node get the same slot.
            const int rigidEntry = skinned ? -1 : paletteEntry(-1, 0, static_cast<int>(at));
            bool badJoint = false;
            for (std::size_t v = 0; v < count; ++v) {
                ModelVertex mv;
                mv.position = mirror(Vec3(positions[v * 3], positions[v * 3 + 1], positions[v * 3 + 2]));
                if (!normals.empty())
                    mv.normal = mirror(Vec3(normals[v * 3], normals[v * 3 + 1], normals[v * 3 + 2]));
                if (!uvs.empty()) mv.uv = Vec2(uvs[v * 2], uvs[v * 2 + 1]);
                if (skinned) {
                    float w[4];
                    float sum = 0.f;
                    for (int k = 0; k < 4; ++k) {
                        w[k] = std::max(weights[v * 4 + static_cast<std::size_t>(k)], 0.f);
                        sum += w[k];
                    }
                    int given = 0;
                    for (int k = 0; k < 4; ++k) {
                        const auto j = static_cast<int>(joints[v * 4 + static_cast<std::size_t>(k)]);
                        // A slot without weight is passed over before its joint number is checked,
                        // so unused slots may hold any number and do not add bones to the palette.
                        if (w[k] <= 0.f) continue;
                        if (j < 0 || j >= static_cast<int>(jointNodes.size())) {
                            badJoint = true;
                            continue;
                        }
                        // The clamp stops a slot above 255 from wrapping around to some other bone
                        // when narrowed to a byte. The palette's size is checked once all meshes
                        // are read.
                        mv.joints[k] = static_cast<std::uint8_t>(std::min<int>(
                            paletteEntry(n.skin, j, jointNodes[static_cast<std::size_t>(j)]), 255));
                        mv.weights[k] =
                            static_cast<std::uint8_t>(std::lround(w[k] / std::max(sum, 1e-6f) * 255.f));
                        given += mv.weights[k];
                    }
                    // Rounding may leave the sum off 255 by a little; the largest weight takes it up.
                    const auto largest =
                        static_cast<std::size_t>(std::max_element(mv.weights, mv.weights + 4) - mv.weights);
                    // Weights of 0.5, 0.25, 0.125 and 0.125 round to 128, 64, 32 and 32, which is
                    // 256; the largest drops to 127 and the sum is 255. If no weight was positive,
                    // `given` is 0 and one slot is raised to the full 255, so the vertex is not
                    // left without any.
                    mv.weights[largest] =
                        static_cast<std::uint8_t>(std::clamp(mv.weights[largest] + 255 - given, 0, 255));
                } else {
                    // Only the joint is set; the weights stay as ModelVertex initialises them.
                    mv.joints[0] = static_cast<std::uint8_t>(std::min(rigidEntry, 255));
                }
                m_model.vertices.push_back(mv);
            }
            // Reported once per primitive instead of once per vertex. The vertices already
            // appended stay in the list, but the error makes read() discard the model.
            if (badJoint) {
                error(where + ".JOINTS_0", fmt::format("a joint index is past the {} joints of skins[{}]",
                                                       jointNodes.size(), n.skin));
                continue;
            }
            ++(normals.empty() ? m_withoutNormals : m_withNormals);
            if (normals.empty()) {
                // A model with none is drawn flat, as glTF has it; beside meshes that have them, smooth
                // normals from the faces, as a modelling tool would show them.
                for (std::size_t v = base; v < m_model.vertices.size(); ++v)
                    m_model.vertices[v].normal = Vec3(0.f);
                // The cross product is left unnormalised: its length is twice the triangle's area,
                // so large faces pull a shared vertex's normal more than small ones. The sign
                // relies on the indices still being in the file's order; after the corner swap
                // further down it would have to be the other way round.
                for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
                    ModelVertex* v[3] = {&m_model.vertices[base + indices[t]],
                                         &m_model.vertices[base + indices[t + 1]],
                                         &m_model.vertices[base + indices[t + 2]]};
                    const Vec3 face =
                        glm::cross(v[1]->position - v[0]->position, v[2]->position - v[0]->position);
                    for (ModelVertex* x : v)
                        x->normal -= face; // glTF's winding on mirrored corners: the cross points inwards
                }
                for (std::size_t v = base; v < m_model.vertices.size(); ++v)
                    m_model.vertices[v].normal = normalizedOrZero(m_model.vertices[v].normal);
            }
            // Only the upper end is checked: a primitive without a material has -1, which is kept
            // and becomes a group of its own.
            if (prim.material >= static_cast<int>(m_model.materials.size())) {
                error(where + ".material", fmt::format("material {} does not exist", prim.material));
                continue;
            }
            // Reorders whole triangles so that neighbours in the list share recently used
            // vertices; the surface stays the same. It has to run while indices are still local,
            // because it is told there are `count` vertices and every index must lie below that.
            meshopt_optimizeVertexCache(indices.data(), indices.data(), indices.size(), count);
            // A mirror turns every face inside out: two corners swap so the same side stays in front.
            std::vector<std::uint32_t>& into = byMaterial[prim.material];
            for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
                // With a base of 100, the triangle 0, 1, 2 is stored as 100, 102, 101.
                into.push_back(base + indices[i]);
                into.push_back(base + indices[i + 2]);
                into.push_back(base + indices[i + 1]);
            }
        }
    }
    // One primitive per material: every vertex carries its own palette entry, so parts of different
    // nodes draw together.
    for (const auto& [material, indices] : byMaterial) {
        // firstIndex is read before the group is appended, so groups lie end to end: groups of 300
        // and 60 indices start at 0 and 300. The map is sorted, so the group without a material,
        // if there is one, comes first.
        ModelPrimitive out;
        out.firstIndex = static_cast<std::uint32_t>(m_model.indices.size());
        out.indexCount = static_cast<std::uint32_t>(indices.size());
        out.material = material;
        m_model.indices.insert(m_model.indices.end(), indices.begin(), indices.end());
        m_model.primitives.push_back(out);
    }
    // Flat shading holds for the whole model, so it is chosen only if no primitive read brought
    // normals. In a mixed model the ones computed from faces are used instead.
    m_model.flatShaded = m_withoutNormals > 0 && m_withNormals == 0;
    if (m_model.palette.size() > kMaxPaletteEntries)
        error("skins", fmt::format("{} bones and rigid meshes, more than the {} the renderer draws",
                                   m_model.palette.size(), kMaxPaletteEntries));
}

// Turns each animation into a clip whose channels point at model nodes, so readNodes must have
// run. What is checked here is what sampling later takes for granted: at least one key, times in
// order and the right number of values for each key. An animation whose channels are all skipped
// still gives a clip, so clip numbers match the file's.
void Reader::readClips() {
    for (std::size_t a = 0; a < m_gltf.animations.size(); ++a) {
        const tinygltf::Animation& src = m_gltf.animations[a];
        ModelClip clip;
        clip.name = src.name.empty() ? fmt::format("animation{}", a) : src.name;
        for (std::size_t c = 0; c < src.channels.size(); ++c) {
            const tinygltf::AnimationChannel& ch = src.channels[c];
            const std::string where = fmt::format("animations[{}] \"{}\".channels[{}]", a, clip.name, c);
            if (ch.target_path == "weights") continue; // morph targets are not drawn
            ModelChannel out;
            if (ch.target_path == "translation")
                out.path = ChannelPath::Translation;
            else if (ch.target_path == "rotation")
                out.path = ChannelPath::Rotation;
            else if (ch.target_path == "scale")
                out.path = ChannelPath::Scale;
            else {
                error(where, fmt::format("unknown target path \"{}\"", ch.target_path));
                continue;
            }
            if (ch.target_node < 0 || ch.target_node >= static_cast<int>(m_nodeOf.size())) {
                error(where, fmt::format("target node {} does not exist", ch.target_node));
                continue;
            }
            out.node = m_nodeOf[static_cast<std::size_t>(ch.target_node)];
            if (out.node < 0) continue; // a node outside the scene moves nothing that is drawn
            if (ch.sampler < 0 || ch.sampler >= static_cast<int>(src.samplers.size())) {
                error(where, fmt::format("sampler {} does not exist", ch.sampler));
                continue;
            }
            const tinygltf::AnimationSampler& s = src.samplers[static_cast<std::size_t>(ch.sampler)];
            if (s.interpolation == "STEP")
                out.interpolation = Interpolation::Step;
            else if (s.interpolation == "CUBICSPLINE")
                out.interpolation = Interpolation::CubicSpline;
            else if (s.interpolation.empty() || s.interpolation == "LINEAR")
                out.interpolation = Interpolation::Linear;
            else {
                error(where, fmt::format("unknown interpolation \"{}\"", s.interpolation));
                continue;
            }
            std::vector<float> times, values;
            const int components = out.path == ChannelPath::Rotation ? 4 : 3;
            if (!readAccessor(s.input, 1, times, where + ".input") ||
                !readAccessor(s.output, components, values, where + ".output"))
                continue;
            // A cubic spline stores three entries per key: incoming tangent, value and outgoing
            // tangent. Five rotation keys therefore need 5 * 3 * 4 = 60 floats, against 20 for
            // linear or step.
            const std::size_t perKey = out.interpolation == Interpolation::CubicSpline ? 3 : 1;
            // The test for no keys also protects out.times.back() below and the front and back
            // reads during sampling.
            if (times.empty() ||
                values.size() != times.size() * perKey * static_cast<std::size_t>(components)) {
                error(where, fmt::format("{} key times for {} values", times.size(),
                                         values.size() / static_cast<std::size_t>(components)));
                continue;
            }
            // Sampling finds its key by binary search, which needs sorted times. Equal neighbours
            // pass this test, and the sampler allows for a span of zero.
            if (!std::is_sorted(times.begin(), times.end())) {
                error(where + ".input", "key times are not increasing");
                continue;
            }
            out.times = std::move(times);
            for (std::size_t v = 0; v < values.size(); v += static_cast<std::size_t>(components)) {
                if (out.path == ChannelPath::Rotation) {
                    // Mirroring only flips the signs of components, so it is right for spline
                    // tangents as well as for rotations. Nothing is normalised here because a
                    // tangent is not a unit quaternion.
                    const Quat q = mirror(Quat(values[v + 3], values[v], values[v + 1], values[v + 2]));
                    out.values.push_back(Vec4(q.x, q.y, q.z, q.w));
                } else {
                    Vec3 x(values[v], values[v + 1], values[v + 2]);
                    // Scales are stored as they are, matching readNodes.
                    if (out.path == ChannelPath::Translation) x = mirror(x);
                    out.values.push_back(Vec4(x, 0.f));
                }
            }
            // Channels may end at different times; the clip lasts as long as the longest.
            clip.duration = std::max(clip.duration, out.times.back());
            clip.channels.push_back(std::move(out));
        }
        m_model.clips.push_back(std::move(clip));
    }
}

// Runs the four passes, then poses the model at rest to get its palette and bounds. Every pass
// runs even after an earlier one failed, so that errors from all of them are reported together.
std::optional<Model> Reader::read() {
    m_model.name = m_file;
    readNodes();
    readMaterials();
    readMeshes();
    readClips();
    // Reported only when nothing else went wrong, since an earlier error may be the reason that no
    // triangles are left.
    if (m_model.primitives.empty() && !m_failed) error("meshes", "the file has no triangles to draw");
    if (m_failed) return std::nullopt;
    std::vector<NodePose> rest(m_model.nodes.size());
    std::vector<Mat4> world(m_model.nodes.size());
    restPose(m_model, rest);
    nodeMatrices(m_model, rest, world);
    // paletteMatrices writes no further than the span it is given, so the palette must have its
    // full size before the call; an empty one would stay empty.
    m_model.restPalette.resize(m_model.palette.size());
    paletteMatrices(m_model, world, m_model.restPalette);
    // Bounds of the posed rest pose: a rigid part's vertices are in its node's space, a skin's in bind space.
    for (std::size_t i = 0; i < m_model.vertices.size(); ++i) {
        const ModelVertex& v = m_model.vertices[i];
        // Same weighted sum of bone transforms as in skinning: bytes 127 and 128 on two bones
        // count as 127/255 and 128/255. Raw positions would not do, as parts of different nodes do
        // not share a space.
        Vec3 p{0.f};
        for (int k = 0; k < 4; ++k)
            if (v.weights[k] > 0 && v.joints[k] < m_model.restPalette.size())
                p += static_cast<float>(v.weights[k]) / 255.f *
                     Vec3(m_model.restPalette[v.joints[k]] * Vec4(v.position, 1.f));
        // The first vertex sets both corners; starting from a fixed value such as the origin could
        // stretch the box to a point the model never touches.
        m_model.boundsMin = i == 0 ? p : glm::min(m_model.boundsMin, p);
        m_model.boundsMax = i == 0 ? p : glm::max(m_model.boundsMax, p);
    }
    // A member is not moved on return by itself, so the explicit move saves copying all vertices
    // and pictures.
    return std::move(m_model);
}

} // namespace

// Appends to `errors` without clearing it, so one list can gather the problems of several files. A
// file that cannot be parsed gives a single entry with no location; after that the entries come
// from Reader.
std::optional<Model> loadModel(const std::filesystem::path& file, const std::string& displayName,
                               std::vector<DataError>& errors) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model gltf;
    std::string error, warning;
    const std::string path = file.string();
    const bool binary = file.extension() == ".glb";
    const bool ok = binary ? loader.LoadBinaryFromFile(&gltf, &error, &warning, path)
                           : loader.LoadASCIIFromFile(&gltf, &error, &warning, path);
    if (!ok) {
        // tinygltf's text may run over several lines; one line reads better in a list of problems.
        std::replace(error.begin(), error.end(), '\n', ' ');
        while (!error.empty() && error.back() == ' ')
            error.pop_back();
        errors.push_back(
            {displayName, "/", "",
             fmt::format("not a readable glTF file: {}", error.empty() ? "unknown error" : error)});
        return std::nullopt;
    }
    // The temporary Reader refers to `gltf` and `displayName`, which both live until this call
    // returns; the model it gives back is built from copies of their data.
    return Reader(gltf, displayName, errors).read();
}

} // namespace engine
