// What the game ships as data: the build list of scenes, the templates and the asset catalogue, read
// from a content folder. Every problem of a file is reported together, as "file: /path: field: message".
#pragma once

#include "engine/reflect/asset_ref.h"
#include "engine/reflect/read_context.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Model;

struct SceneEntry {
    std::string name;
    std::string file; // relative to the content folder
};

struct AssetEntry {
    std::string file;   // relative to the content folder; may be empty for generated assets
    float length = 0.f; // clips: seconds
    nlohmann::json properties;
};

struct TemplateEntry {
    std::string file;
    nlohmann::json root;
};

class Content {
public:
    // Reads build.json, assets.json and templates/*.json under `root`.
    static Content load(const std::filesystem::path& root, std::vector<DataError>& errors);

    const std::filesystem::path& root() const { return m_root; }
    const std::vector<SceneEntry>& scenes() const { return m_scenes; }
    std::optional<int> sceneIndex(std::string_view name) const;
    const SceneEntry* scene(int index) const;

    const TemplateEntry* findTemplate(std::string_view name) const;
    const std::map<std::string, TemplateEntry, std::less<>>& templates() const { return m_templates; }
    void addTemplate(std::string name, TemplateEntry entry) {
        m_templates[std::move(name)] = std::move(entry);
    }
    void addScene(SceneEntry entry) { m_scenes.push_back(std::move(entry)); }

    // Text settings from settings.json (link addresses); null when there is no such setting.
    const std::string* setting(std::string_view name) const;

    const AssetEntry* findAsset(AssetKind kind, std::string_view name) const;
    void addAsset(AssetKind kind, std::string name, AssetEntry entry);
    // Every mesh asset's name, in order.
    std::vector<std::string> modelNames() const;

    // The model of that name (each .glb or .gltf under models/ is one, named by its file's stem, beside the
    // "meshes" of assets.json), loaded on first use and kept. Null when there is none or it does not load;
    // the problems of loading it go to `errors` each time they are given.
    const Model* model(std::string_view name, std::vector<DataError>* errors = nullptr) const;

private:
    std::filesystem::path m_root;
    std::vector<SceneEntry> m_scenes;
    std::map<std::string, TemplateEntry, std::less<>> m_templates;
    std::map<std::string, AssetEntry, std::less<>> m_assets[5];
    std::map<std::string, std::string, std::less<>> m_settings;
    // Shared so that a copy of the content keeps the models it has loaded; null: tried and failed.
    struct LoadedModel {
        std::shared_ptr<const Model> model;
        std::vector<DataError> problems;
    };
    mutable std::map<std::string, LoadedModel, std::less<>> m_models;
};

// Reads a JSON file; on failure reports "file: /: cannot read" or the parse error with its line. Only a
// regular file within kMaxContentFileBytes is read, and nesting past kMaxJsonDepth is refused.
std::optional<nlohmann::json> readJsonFile(const std::filesystem::path& path, const std::string& displayName,
                                           std::vector<DataError>& errors);
// The same for text already in memory.
std::optional<nlohmann::json> parseJsonText(std::string_view text, const std::string& displayName,
                                            std::vector<DataError>& errors);

} // namespace engine
