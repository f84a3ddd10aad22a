/*
 * Turns node poses and clips into the matrices that move vertices. restPose fills every local
 * pose, sampleClip overwrites only what its channels drive, and blendPoses can mix two such
 * results; nodeMatrices then chains parents and paletteMatrices adds the inverse bind. A rest pose
 * is therefore needed before sampling, or undriven parts keep whatever the span held.
 */
#include "engine/model/pose.h"

#include <algorithm>

namespace engine {

namespace {

Quat asQuat(const Vec4& v) {
    return Quat(v.w, v.x, v.y, v.z);
}

// Cubic through p0 at t = 0 and p1 at t = 1, with m0 and m1 as slopes there.
Vec4 hermite(const Vec4& p0, const Vec4& m0, const Vec4& p1, const Vec4& m1, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return (2.f * t3 - 3.f * t2 + 1.f) * p0 + (t3 - 2.f * t2 + t) * m0 + (-2.f * t3 + 3.f * t2) * p1 +
           (t3 - t2) * m1;
}

// Needs at least one key. Times outside the keys hold the first or last value rather than looping.
Vec4 sample(const ModelChannel& c, float time) {
    const std::size_t keys = c.times.size();
    const bool cubic = c.interpolation == Interpolation::CubicSpline;
    const auto value = [&](std::size_t k) { return cubic ? c.values[k * 3 + 1] : c.values[k]; };
    if (time <= c.times.front()) return value(0);
    if (time >= c.times.back()) return value(keys - 1);
    // First key strictly later than `time`; the two returns above guarantee it exists and is not
    // key 0. With keys at 0, 1 and 2 and time 1, next is 2 and prev is 1.
    const std::size_t next =
        static_cast<std::size_t>(std::upper_bound(c.times.begin(), c.times.end(), time) - c.times.begin());
    const std::size_t prev = next - 1;
    if (c.interpolation == Interpolation::Step) return value(prev);
    const float span = c.times[next] - c.times[prev];
    const float t = span > 0.f ? (time - c.times[prev]) / span : 0.f;
    if (cubic) {
        // Tangents are per second, while t runs from 0 to 1, hence the factor span.
        Vec4 v = hermite(c.values[prev * 3 + 1], c.values[prev * 3 + 2] * span, c.values[next * 3 + 1],
                         c.values[next * 3] * span, t);
        if (c.path == ChannelPath::Rotation) {
            // Blending components leaves the unit sphere, so the rotation is brought back to
            // length 1.
            const Quat q = glm::normalize(asQuat(v));
            v = Vec4(q.x, q.y, q.z, q.w);
        }
        return v;
    }
    if (c.path == ChannelPath::Rotation) {
        const Quat q = glm::slerp(asQuat(c.values[prev]), asQuat(c.values[next]), t);
        return Vec4(q.x, q.y, q.z, q.w);
    }
    return glm::mix(c.values[prev], c.values[next], t);
}

} // namespace

void restPose(const Model& model, std::span<NodePose> out) {
    for (std::size_t i = 0; i < model.nodes.size() && i < out.size(); ++i)
        out[i] = {model.nodes[i].translation, model.nodes[i].rotation, model.nodes[i].scale};
}

void sampleClip(const ModelClip& clip, float time, std::span<NodePose> out) {
    for (const ModelChannel& c : clip.channels) {
        if (c.node < 0 || static_cast<std::size_t>(c.node) >= out.size()) continue;
        NodePose& p = out[static_cast<std::size_t>(c.node)];
        const Vec4 v = sample(c, time);
        switch (c.path) {
        case ChannelPath::Translation:
            p.translation = Vec3(v);
            break;
        case ChannelPath::Rotation:
            p.rotation = asQuat(v);
            break;
        case ChannelPath::Scale:
            p.scale = Vec3(v);
            break;
        }
    }
}

// Mixes b into a in place; weight 0 keeps a, 1 gives b.
void blendPoses(std::span<NodePose> a, std::span<const NodePose> b, float weight) {
    const float w = std::clamp(weight, 0.f, 1.f);
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        a[i].translation = glm::mix(a[i].translation, b[i].translation, w);
        a[i].rotation = glm::slerp(a[i].rotation, b[i].rotation, w);
        a[i].scale = glm::mix(a[i].scale, b[i].scale, w);
    }
}

void nodeMatrices(const Model& model, std::span<const NodePose> local, std::span<Mat4> world) {
    for (std::size_t i = 0; i < model.nodes.size() && i < local.size() && i < world.size(); ++i) {
        const NodePose& p = local[i];
        Mat4 m = glm::mat4_cast(p.rotation);
        // Scaling the columns equals rotation * scale, so scale acts first.
        m[0] *= p.scale.x;
        m[1] *= p.scale.y;
        m[2] *= p.scale.z;
        m[3] = Vec4(p.translation, 1.f);
        const int parent = model.nodes[i].parent;
        // Relies on parents preceding their children in the node list.
        world[i] = parent >= 0 ? world[static_cast<std::size_t>(parent)] * m : m;
    }
}

void paletteMatrices(const Model& model, std::span<const Mat4> world, std::span<Mat4> palette) {
    for (std::size_t i = 0; i < model.palette.size() && i < palette.size(); ++i) {
        const PaletteEntry& e = model.palette[i];
        palette[i] = world[static_cast<std::size_t>(e.node)] * e.inverseBind;
    }
}

} // namespace engine
