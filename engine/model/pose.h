// Posing a model: its clips sampled at a time into local node transforms, two poses blended for a
// cross-fade, and the node world matrices and skinning palette worked out from them. Spans sized by the
// caller (nodes, palette entries), so posing allocates nothing.
#pragma once

#include "engine/model/model.h"

#include <span>

namespace engine {

struct NodePose {
    Vec3 translation{0.f};
    Quat rotation = kIdentity;
    Vec3 scale{1.f};
};

void restPose(const Model& model, std::span<NodePose> out);
// Overwrites the nodes the clip moves with their values at `time` (held before the first and after the
// last key); other nodes keep what `out` had.
void sampleClip(const ModelClip& clip, float time, std::span<NodePose> out);
// a = a blended toward b by weight (0: a, 1: b).
void blendPoses(std::span<NodePose> a, std::span<const NodePose> b, float weight);
// World matrices in model space: parents come before children in Model::nodes.
void nodeMatrices(const Model& model, std::span<const NodePose> local, std::span<Mat4> world);
void paletteMatrices(const Model& model, std::span<const Mat4> world, std::span<Mat4> palette);

} // namespace engine
