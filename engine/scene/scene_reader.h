// Builds entities from scene data into a world, inert (staged) until committed. Reads every entity and
// field even after a problem, so a file's problems are all reported at once. A reader kept for many
// reads reuses its buffers: a warm template spawn allocates nothing here.
#pragma once

#include "engine/core/entity.h"
#include "engine/reflect/read_context.h"

#include <nlohmann/json.hpp>

#include <span>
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
    SceneReader(World& world, const Content* content);
    SceneReader(const SceneReader&) = delete;
    SceneReader& operator=(const SceneReader&) = delete;
    // Also makes room for the content's largest template (its entities, components, paths and file
    // name), so a kept reader's first read of any template in play grows nothing.
    void setContent(const Content* content);

    // A scene file: {"entities": [entity, ...]}.
    StagedTree readScene(const nlohmann::json& scene, const std::string& file,
                         std::vector<DataError>& errors);
    // One entity tree (a template), under `parent` when given.
    StagedTree readTree(const nlohmann::json& root, const std::string& file, std::vector<DataError>& errors,
                        Entity parent = {});
    // The same into `tree`, whose lists keep their storage from its last use.
    void readTree(const nlohmann::json& root, const std::string& file, std::vector<DataError>& errors,
                  Entity parent, StagedTree& tree);

private:
    struct PendingFields {
        class Behaviour* component;
        const nlohmann::json* fields;
        std::string entityPath;
        std::string field; // "components[1]"
    };

    struct PathEntry {
        std::string path;
        Entity entity;
        std::size_t order = 0; // the first entity at a path is the one it names
    };

    Entity createEntity(const nlohmann::json& data, Entity parent, StagedTree& tree);
    void finish(std::span<const nlohmann::json* const> roots, const std::string& file,
                std::vector<DataError>& errors, Entity parent, StagedTree& tree);
    void addPending(Behaviour* component, const nlohmann::json* fields, std::string_view field);
    Entity findPath(std::string_view path) const;
    void makeRoomFor(const Content& content);

    World& m_world;
    const Content* m_content;
    ReadContext m_ctx;
    // Used up to their counts; the entries past them keep their strings' storage for the next read.
    std::vector<PathEntry> m_paths;
    std::size_t m_pathCount = 0;
    std::vector<PendingFields> m_pending;
    std::size_t m_pendingCount = 0;
    std::string m_path;  // the entity path being read, as a stack of "/name" parts
    std::string m_label; // "Class.field"
    std::string m_text;  // a tag, a field name being built
    int m_entities = 0;  // in the file being read, against kMaxEntitiesPerFile
};

} // namespace engine
