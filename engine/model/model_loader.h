// Reads a glTF 2.0 file (.glb or .gltf) into a Model: triangle meshes with materials and base-colour
// pictures, the node tree, skins and keyframed clips. glTF is right-handed; the model comes out in the
// engine's left-handed space (x mirrored), facing +z as it faced +z in the file.
#pragma once

#include "engine/model/model.h"
#include "engine/reflect/read_context.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Null with every problem in `errors` ("models/hero.glb: /: meshes[0].primitives[1]: ..."); `displayName`
// is the file as messages name it.
std::optional<Model> loadModel(const std::filesystem::path& file, const std::string& displayName,
                               std::vector<DataError>& errors);

} // namespace engine
