// Named references in scene data to things that are not entities: templates to spawn and assets
// (clips, pictures, materials). The name is checked against the catalogues when the data is read.
#pragma once

#include "engine/reflect/read_context.h"

#include <string>

namespace engine {

struct TemplateRef {
    std::string name;
    explicit operator bool() const { return !name.empty(); }
    friend bool operator==(const TemplateRef&, const TemplateRef&) = default;
};

template <AssetKind K>
struct AssetRef {
    static constexpr AssetKind kind = K;
    std::string name;
    explicit operator bool() const { return !name.empty(); }
    friend bool operator==(const AssetRef&, const AssetRef&) = default;
};

// A link address: written in data either as the address itself or as {"setting": "name"}, taken from
// the content's settings file so that addresses live in one place.
struct Address {
    std::string url;
    explicit operator bool() const { return !url.empty(); }
    friend bool operator==(const Address&, const Address&) = default;
};

using ClipRef = AssetRef<AssetKind::Clip>;
using PictureRef = AssetRef<AssetKind::Picture>;
using MaterialRef = AssetRef<AssetKind::Material>;

} // namespace engine
