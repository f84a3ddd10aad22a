#include "engine/scene/content.h"

#include "engine/model/model_loader.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace engine {

namespace {
constexpr std::pair<const char*, AssetKind> kAssetSections[] = {{"clips", AssetKind::Clip},
                                                                {"pictures", AssetKind::Picture},
                                                                {"materials", AssetKind::Material},
                                                                {"meshes", AssetKind::Mesh},
                                                                {"fonts", AssetKind::Font}};
}

std::optional<nlohmann::json> readJsonFile(const std::filesystem::path& path, const std::string& displayName,
                                           std::vector<DataError>& errors) {
    std::ifstream in(path);
    if (!in) {
        errors.push_back({displayName, "/", "", "cannot read the file"});
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        return nlohmann::json::parse(text.str(), nullptr, true, true);
    } catch (const nlohmann::json::parse_error& e) {
        // The byte offset is all the parser gives; turn it into a line number for people.
        const std::string s = text.str();
        const auto upTo = static_cast<std::ptrdiff_t>(std::min<std::size_t>(e.byte, s.size()));
        const auto line = 1 + std::count(s.begin(), s.begin() + upTo, '\n');
        errors.push_back({displayName, "/", "", fmt::format("not valid JSON (line {}): {}", line, e.what())});
        return std::nullopt;
    }
}

Content Content::load(const std::filesystem::path& root, std::vector<DataError>& errors) {
    Content c;
    c.m_root = root;
    if (auto build = readJsonFile(root / "build.json", "build.json", errors)) {
        const auto& scenes = (*build)["scenes"];
        if (!scenes.is_array())
            errors.push_back({"build.json", "/", "scenes", "expected a list of scene files"});
        else
            for (std::size_t i = 0; i < scenes.size(); ++i) {
                const auto& s = scenes[i];
                if (!s.is_object() || !s.contains("name") || !s.contains("file") || !s["name"].is_string() ||
                    !s["file"].is_string()) {
                    errors.push_back({"build.json", "/", fmt::format("scenes[{}]", i),
                                      "expected {\"name\": text, \"file\": text}"});
                    continue;
                }
                c.m_scenes.push_back({s["name"].get<std::string>(), s["file"].get<std::string>()});
            }
    }
    if (std::filesystem::exists(root / "assets.json"))
        if (auto assets = readJsonFile(root / "assets.json", "assets.json", errors)) {
            for (const auto& [section, kind] : kAssetSections) {
                if (!assets->contains(section)) continue;
                for (const auto& [name, value] : (*assets)[section].items()) {
                    AssetEntry e;
                    if (value.is_string())
                        e.file = value.get<std::string>();
                    else if (value.is_object()) {
                        e.file = value.value("file", "");
                        e.length = value.value("length", 0.f);
                        e.properties = value;
                    } else {
                        errors.push_back({"assets.json", "/", fmt::format("{}.{}", section, name),
                                          "expected a file name or an object"});
                        continue;
                    }
                    if (!e.file.empty() && !std::filesystem::exists(root / e.file))
                        errors.push_back({"assets.json", "/", fmt::format("{}.{}", section, name),
                                          fmt::format("missing file \"{}\"", e.file)});
                    c.addAsset(kind, name, std::move(e));
                }
            }
        }
    // Models drop in: a file under models/ is a mesh asset named by its stem.
    if (std::filesystem::is_directory(root / "models"))
        for (const auto& entry : std::filesystem::directory_iterator(root / "models")) {
            const auto ext = entry.path().extension();
            if (ext != ".glb" && ext != ".gltf") continue;
            const std::string name = entry.path().stem().string();
            if (!c.findAsset(AssetKind::Mesh, name))
                c.addAsset(AssetKind::Mesh, name, {"models/" + entry.path().filename().string(), 0.f, {}});
        }
    if (std::filesystem::exists(root / "settings.json"))
        if (auto settings = readJsonFile(root / "settings.json", "settings.json", errors)) {
            if (!settings->is_object())
                errors.push_back({"settings.json", "/", "", "expected an object of text settings"});
            else
                for (const auto& [name, value] : settings->items()) {
                    if (value.is_string())
                        c.m_settings[name] = value.get<std::string>();
                    else
                        errors.push_back({"settings.json", "/", name, "a setting is text"});
                }
        }
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(root / "templates"))
        for (const auto& entry : std::filesystem::directory_iterator(root / "templates"))
            if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const std::string display = "templates/" + file.filename().string();
        auto json = readJsonFile(file, display, errors);
        if (!json) continue;
        if (!json->is_object() || !(*json).contains("name") || !(*json)["name"].is_string()) {
            errors.push_back({display, "/", "name", "a template is one entity with a name"});
            continue;
        }
        const std::string name = (*json)["name"].get<std::string>();
        if (c.m_templates.count(name))
            errors.push_back({display, "/" + name, "name", "another template has this name"});
        c.m_templates[name] = {display, std::move(*json)};
    }
    return c;
}

std::optional<int> Content::sceneIndex(std::string_view name) const {
    for (std::size_t i = 0; i < m_scenes.size(); ++i)
        if (m_scenes[i].name == name) return static_cast<int>(i);
    return std::nullopt;
}

const SceneEntry* Content::scene(int index) const {
    return index >= 0 && index < static_cast<int>(m_scenes.size())
               ? &m_scenes[static_cast<std::size_t>(index)]
               : nullptr;
}

const TemplateEntry* Content::findTemplate(std::string_view name) const {
    const auto it = m_templates.find(name);
    return it == m_templates.end() ? nullptr : &it->second;
}

const std::string* Content::setting(std::string_view name) const {
    const auto it = m_settings.find(name);
    return it == m_settings.end() ? nullptr : &it->second;
}

const AssetEntry* Content::findAsset(AssetKind kind, std::string_view name) const {
    const auto& map = m_assets[static_cast<std::size_t>(kind)];
    const auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

void Content::addAsset(AssetKind kind, std::string name, AssetEntry entry) {
    m_assets[static_cast<std::size_t>(kind)][std::move(name)] = std::move(entry);
}

std::vector<std::string> Content::modelNames() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : m_assets[static_cast<std::size_t>(AssetKind::Mesh)])
        names.push_back(name);
    return names;
}

const Model* Content::model(std::string_view name, std::vector<DataError>* errors) const {
    auto it = m_models.find(name);
    if (it == m_models.end()) {
        const AssetEntry* entry = findAsset(AssetKind::Mesh, name);
        if (!entry) return nullptr;
        LoadedModel loaded;
        if (std::optional<Model> m = loadModel(m_root / entry->file, entry->file, loaded.problems))
            loaded.model = std::make_shared<const Model>(std::move(*m));
        it = m_models.emplace(std::string(name), std::move(loaded)).first;
    }
    if (errors) errors->insert(errors->end(), it->second.problems.begin(), it->second.problems.end());
    return it->second.model.get();
}

} // namespace engine
