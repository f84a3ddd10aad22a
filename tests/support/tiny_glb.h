// Writes the smallest skinned glTF binary the loader tests need: one triangle on one bone, a linear
// rotation clip "wave" and a step translation clip "hop", in glTF's own right-handed space. Options
// break it in one place at a time, for the error tests.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test {

struct TinyGlb {
    int joint = 0;                        // the vertices' joint (1 is past the skin's only joint)
    int channelNode = 1;                  // the node "wave" turns (5 does not exist)
    std::string interpolation = "LINEAR"; // of "wave"
    std::size_t cutBuffer = 0;            // bytes to drop from the end of the binary chunk
    bool garbage = false;                 // not a glTF file at all
};

inline void writeTinyGlb(const std::filesystem::path& path, const TinyGlb& o = {}) {
    std::ofstream out(path, std::ios::binary);
    if (o.garbage) {
        out << "this is not a model";
        return;
    }
    std::vector<std::uint8_t> bin;
    auto put = [&bin](const void* data, std::size_t bytes) {
        const std::size_t at = bin.size();
        bin.resize(at + bytes);
        std::memcpy(bin.data() + at, data, bytes);
        while (bin.size() % 4)
            bin.push_back(0);
        return at;
    };
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::uint8_t joints[] = {std::uint8_t(o.joint), 0, 0, 0, std::uint8_t(o.joint), 0, 0, 0,
                                   std::uint8_t(o.joint), 0, 0, 0};
    const float weights[] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    const std::uint16_t indices[] = {0, 1, 2};
    // The bone rests at (1, 0, 0): its inverse bind moves it back to the origin.
    const float ibm[] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1};
    const float waveTimes[] = {0, 1};
    const float s = 0.70710678f;
    const float waveValues[] = {0, 0, 0, 1, 0, 0, s, s}; // identity, then 90 degrees about z
    const float hopTimes[] = {0, 0.5f};
    const float hopValues[] = {1, 0, 0, 1, 2, 0};
    nlohmann::json views = nlohmann::json::array();
    auto view = [&](const void* data, std::size_t bytes) {
        const std::size_t at = put(data, bytes);
        views.push_back({{"buffer", 0}, {"byteOffset", at}, {"byteLength", bytes}});
        return views.size() - 1;
    };
    nlohmann::json accessors = nlohmann::json::array();
    auto accessor = [&](const void* data, std::size_t bytes, int componentType, int count, const char* type) {
        accessors.push_back({{"bufferView", view(data, bytes)},
                             {"componentType", componentType},
                             {"count", count},
                             {"type", type}});
        return accessors.size() - 1;
    };
    const auto pos = accessor(positions, sizeof positions, 5126, 3, "VEC3");
    accessors[pos]["min"] = {0, 0, 0};
    accessors[pos]["max"] = {1, 1, 0};
    const auto jnt = accessor(joints, sizeof joints, 5121, 3, "VEC4");
    const auto wgt = accessor(weights, sizeof weights, 5126, 3, "VEC4");
    const auto idx = accessor(indices, sizeof indices, 5123, 3, "SCALAR");
    const auto inv = accessor(ibm, sizeof ibm, 5126, 1, "MAT4");
    const auto wt = accessor(waveTimes, sizeof waveTimes, 5126, 2, "SCALAR");
    accessors[wt]["min"] = {0};
    accessors[wt]["max"] = {1};
    const auto wv = accessor(waveValues, sizeof waveValues, 5126, 2, "VEC4");
    const auto ht = accessor(hopTimes, sizeof hopTimes, 5126, 2, "SCALAR");
    accessors[ht]["min"] = {0};
    accessors[ht]["max"] = {0.5};
    const auto hv = accessor(hopValues, sizeof hopValues, 5126, 2, "VEC3");
    bin.resize(bin.size() - std::min(o.cutBuffer, bin.size()));

    nlohmann::json doc = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0, 1}}}}},
        {"nodes",
         {{{"name", "Body"}, {"mesh", 0}, {"skin", 0}}, {{"name", "bone"}, {"translation", {1, 0, 0}}}}},
        {"meshes",
         {{{"primitives",
            {{{"attributes", {{"POSITION", pos}, {"JOINTS_0", jnt}, {"WEIGHTS_0", wgt}}},
              {"indices", idx}}}}}}},
        {"skins", {{{"joints", {1}}, {"inverseBindMatrices", inv}}}},
        {"animations",
         {{{"name", "wave"},
           {"samplers", {{{"input", wt}, {"output", wv}, {"interpolation", o.interpolation}}}},
           {"channels", {{{"sampler", 0}, {"target", {{"node", o.channelNode}, {"path", "rotation"}}}}}}},
          {{"name", "hop"},
           {"samplers", {{{"input", ht}, {"output", hv}, {"interpolation", "STEP"}}}},
           {"channels", {{{"sampler", 0}, {"target", {{"node", 1}, {"path", "translation"}}}}}}}}},
        {"accessors", accessors},
        {"bufferViews", views},
        {"buffers", {{{"byteLength", bin.size() + o.cutBuffer}}}}};
    std::string text = doc.dump();
    while (text.size() % 4)
        text.push_back(' ');
    auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    u32(0x46546C67);
    u32(2);
    u32(static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
    u32(static_cast<std::uint32_t>(text.size()));
    u32(0x4E4F534A);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    u32(static_cast<std::uint32_t>(bin.size()));
    u32(0x004E4942);
    out.write(reinterpret_cast<const char*>(bin.data()), static_cast<std::streamsize>(bin.size()));
}

} // namespace test
