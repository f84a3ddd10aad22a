#include "engine/scene/scene_reader.h"

#include "engine/core/world.h"
#include "engine/reflect/codec.h"
#include "engine/reflect/registry.h"
#include "engine/scene/content.h"
#include "engine/scene/content_limits.h"

#include <fmt/format.h>

namespace engine {

namespace {
constexpr std::string_view kEntityKeys[] = {"name",     "tag",   "layer",      "active",   "position",
                                            "rotation", "scale", "components", "children", "keep"};

bool knownEntityKey(std::string_view key) {
    for (std::string_view k : kEntityKeys)
        if (k == key) return true;
    return false;
}
} // namespace

StagedTree SceneReader::readScene(const nlohmann::json& scene, const std::string& file,
                                  std::vector<DataError>& errors) {
    if (!scene.is_object() || !scene.contains("entities") || !scene["entities"].is_array()) {
        errors.push_back({file, "/", "entities", "a scene is {\"entities\": [...]}"});
        return {};
    }
    std::vector<const nlohmann::json*> roots;
    for (const auto& e : scene["entities"])
        roots.push_back(&e);
    return finish(std::move(roots), file, errors, {});
}

StagedTree SceneReader::readTree(const nlohmann::json& root, const std::string& file,
                                 std::vector<DataError>& errors, Entity parent) {
    return finish({&root}, file, errors, parent);
}

StagedTree SceneReader::finish(std::vector<const nlohmann::json*> roots, const std::string& file,
                               std::vector<DataError>& errors, Entity parent) {
    const std::size_t errorsBefore = errors.size();
    ReadContext ctx;
    ctx.file = file;
    ctx.errors = &errors;
    ctx.findEntity = [this](std::string_view path) {
        const auto it = m_paths.find(path);
        return it == m_paths.end() ? Entity{} : it->second;
    };
    ctx.hasTemplate = [this](std::string_view name) { return !m_content || m_content->findTemplate(name); };
    ctx.hasAsset = [this](AssetKind kind, std::string_view name) {
        return !m_content || m_content->findAsset(kind, name);
    };
    ctx.setting = [this](std::string_view name) { return m_content ? m_content->setting(name) : nullptr; };
    ctx.findModel = [this](std::string_view name) { return m_content ? m_content->model(name) : nullptr; };

    StagedTree tree;
    std::vector<PendingFields> pending;
    m_paths.clear();
    m_entities = 0;
    m_world.beginStaging();
    for (const nlohmann::json* r : roots) {
        const Entity e = createEntity(*r, parent, "", ctx, pending, tree);
        if (e) tree.roots.push_back(e);
    }
    m_world.endStaging();

    // Fields after every entity exists, so references may point anywhere in the file.
    std::string label;
    for (const PendingFields& p : pending) {
        ctx.entityPath = p.entityPath;
        const ClassInfo& info = m_world.classOf(*p.component);
        ctx.pushField(p.field);
        ctx.popField();
        if (!p.fields->is_object()) {
            ctx.pushField(p.field + ".fields");
            ctx.error(fmt::format("expected object, got {}", jsonTypeName(*p.fields)));
            ctx.popField();
            continue;
        }
        for (const auto& [key, value] : p.fields->items()) {
            label.assign(info.name).append(".").append(key); // one buffer for every field of the read
            ctx.pushField(label);
            if (const FieldInfo* f = info.findField(key))
                f->read(value, p.component, ctx);
            else
                ctx.error("unknown field");
            ctx.popField();
        }
        for (const FieldInfo& f : info.fields)
            if (f.required && !p.fields->contains(f.name)) {
                ctx.pushField(fmt::format("{}.{}", info.name, f.name));
                ctx.error("required field unset");
                ctx.popField();
            }
    }
    // Checks across fields and entities, now that everything they may look at is read.
    for (const PendingFields& p : pending) {
        const ClassInfo& info = m_world.classOf(*p.component);
        if (!info.check) continue;
        ctx.entityPath = p.entityPath;
        info.check(*p.component, ctx);
    }
    tree.ok = errors.size() == errorsBefore;
    if (!tree.ok) {
        m_world.discardStaged(tree.roots);
        tree.roots.clear();
        tree.keep.clear();
    }
    return tree;
}

Entity SceneReader::createEntity(const nlohmann::json& data, Entity parent, const std::string& parentPath,
                                 ReadContext& ctx, std::vector<PendingFields>& pending, StagedTree& tree) {
    ctx.entityPath = parentPath + "/?";
    if (++m_entities > kMaxEntitiesPerFile) {
        if (m_entities == kMaxEntitiesPerFile + 1)
            ctx.error(fmt::format("more than {} entities in one file", kMaxEntitiesPerFile));
        return {};
    }
    if (!data.is_object()) {
        ctx.error(fmt::format("an entity is an object, got {}", jsonTypeName(data)));
        return {};
    }
    std::string name;
    if (!data.contains("name") || !data["name"].is_string()) {
        ctx.pushField("name");
        ctx.error("required field unset");
        ctx.popField();
    } else {
        name = data["name"].get<std::string>();
    }
    const std::string path = parentPath + "/" + (name.empty() ? "?" : name);
    ctx.entityPath = path;

    const Entity e = m_world.createEntity(name, parent);
    if (!m_paths.count(path)) m_paths.emplace(path, e);

    for (const auto& [key, value] : data.items())
        if (!knownEntityKey(key)) {
            ctx.pushField(key);
            ctx.error("unknown entity field");
            ctx.popField();
        }
    auto readField = [&](const char* key, auto& target) {
        if (!data.contains(key)) return false;
        ctx.pushField(key);
        Codec<std::remove_reference_t<decltype(target)>>::read(data[key], target, ctx);
        ctx.popField();
        return true;
    };
    std::string tag = "Untagged";
    readField("tag", tag);
    e.setTag(tag);
    int layer = 0;
    if (readField("layer", layer) && (layer < 0 || layer > 31)) {
        ctx.pushField("layer");
        ctx.error(fmt::format("layer {} is outside 0..31", layer));
        ctx.popField();
    }
    e.setLayer(layer);
    Vec3 position(0.f);
    Quat rotation = kIdentity;
    Vec3 scale(1.f);
    readField("position", position);
    readField("rotation", rotation);
    readField("scale", scale);
    e.transform().setLocalPosition(position);
    e.transform().setLocalRotation(rotation);
    e.transform().setLocalScale(scale);
    bool active = true;
    readField("active", active);
    if (!active) e.setActive(false);
    bool keep = false;
    if (readField("keep", keep) && keep && !parent) tree.keep.push_back(e);

    if (data.contains("components")) {
        const auto& components = data["components"];
        if (!components.is_array()) {
            ctx.pushField("components");
            ctx.error("expected a list of components");
            ctx.popField();
        } else {
            for (std::size_t i = 0; i < components.size(); ++i) {
                const auto& c = components[i];
                const std::string field = fmt::format("components[{}]", i);
                ctx.pushField(field);
                const ClassInfo* info = nullptr;
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                    ctx.error("a component is {\"type\": name, \"fields\": {...}}");
                } else if (!(info = m_world.registry().find(c["type"].get_ref<const std::string&>()))) {
                    ctx.error(fmt::format("unknown component \"{}\"", c["type"].get<std::string>()));
                }
                ctx.popField();
                if (!info) continue;
                Behaviour* component = m_world.addComponent(e, *info);
                for (const auto& [key, value] : c.items())
                    if (key != "type" && key != "fields" && key != "enabled") {
                        ctx.pushField(field + "." + key);
                        ctx.error("unknown component key");
                        ctx.popField();
                    }
                if (c.contains("enabled")) {
                    bool enabled = true;
                    ctx.pushField(field + ".enabled");
                    Codec<bool>::read(c["enabled"], enabled, ctx);
                    ctx.popField();
                    component->setEnabled(enabled);
                }
                static const nlohmann::json kNoFields = nlohmann::json::object();
                pending.push_back({component, c.contains("fields") ? &c["fields"] : &kNoFields, path, field});
            }
        }
    }
    if (data.contains("children")) {
        const auto& children = data["children"];
        if (!children.is_array()) {
            ctx.pushField("children");
            ctx.error("expected a list of entities");
            ctx.popField();
        } else {
            for (const auto& child : children)
                createEntity(child, e, path, ctx, pending, tree);
        }
    }
    ctx.entityPath = path;
    return e;
}

} // namespace engine
