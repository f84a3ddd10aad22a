// Builds entities from scene data into a world, inert (staged) until committed. Reads every entity and
// field even after a problem, so a file's problems are all reported at once.
#pragma once

#include "engine/core/entity.h"
#include "engine/reflect/read_context.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace engine {

class World;
class Content;

struct StagedTree {
    std::vector<Entity> roots;
    std::vector<Entity> keep; // roots marked to survive scene loads
    bool ok = false;
};

class SceneReader {
public:
    SceneReader(World& world, const Content* content) : m_world(world), m_content(content) {}

    // A scene file: {"entities": [entity, ...]}.
    StagedTree readScene(const nlohmann::json& scene, const std::string& file,
                         std::vector<DataError>& errors);
    // One entity tree (a template), under `parent` when given.
    StagedTree readTree(const nlohmann::json& root, const std::string& file, std::vector<DataError>& errors,
                        Entity parent = {});

private:
    struct PendingFields {
        class Behaviour* component;
        const nlohmann::json* fields;
        std::string entityPath;
        std::string field; // "components[1]"
    };

    Entity createEntity(const nlohmann::json& data, Entity parent, const std::string& parentPath,
                        ReadContext& ctx, std::vector<PendingFields>& pending, StagedTree& tree);
    StagedTree finish(std::vector<const nlohmann::json*> roots, const std::string& file,
                      std::vector<DataError>& errors, Entity parent);

    World& m_world;
    const Content* m_content;
    std::map<std::string, Entity, std::less<>> m_paths;
    int m_entities = 0; // in the file being read, against kMaxEntitiesPerFile
};

} // namespace engine
