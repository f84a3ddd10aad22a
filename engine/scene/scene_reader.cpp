/*
 * Turns JSON entity trees into staged entities in a world, in passes: create the entities and
 * their components, sort their paths, read component fields, then run the cross-field checks.
 * createEntity recurses through the tree and queues each component's fields; finish drives the
 * passes and drains that queue, so a field may name an entity that comes later in the file.
 * Problems go to the caller's list and reading goes on, but a single new one discards the whole
 * tree. The path table, the queue and the string buffers are shared by the passes and overwritten
 * by the next read.
 */
#include "engine/scene/scene_reader.h"

#include "engine/core/world.h"
#include "engine/reflect/codec.h"
#include "engine/reflect/registry.h"
#include "engine/scene/content.h"
#include "engine/scene/content_limits.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace engine {

namespace {
// Room a reader's new entry starts with for a deep path in a spawned tree and a field's name, so the
// entries reused by the next spawns keep fitting.
constexpr std::size_t kPathRoom = 128, kFieldRoom = 32;

// A key that createEntity reads must also stand here, or it is reported as unknown and the tree is
// refused.
constexpr std::string_view kEntityKeys[] = {"name",     "tag",   "layer",      "active",   "position",
                                            "rotation", "scale", "components", "children", "keep"};

struct TreeSize {
    std::size_t entities = 0, components = 0, longestPath = 0;
};

// Adds one entity and everything below it to `size`. pathLength comes in as the length of the
// parent's path, 0 for a root: "Car" makes it 4 for "/Car", and its child "Wheel" 10 for
// "/Car/Wheel". A missing name counts one character, for the "?" that createEntity puts in its
// place.
void measure(const nlohmann::json& data, std::size_t pathLength, TreeSize& size) {
    if (!data.is_object()) return;
    ++size.entities;
    const auto name = data.find("name");
    pathLength +=
        1 + (name != data.end() && name->is_string() ? name->get_ref<const std::string&>().size() : 1);
    size.longestPath = std::max(size.longestPath, pathLength);
    if (const auto c = data.find("components"); c != data.end() && c->is_array())
        size.components += c->size();
    if (const auto children = data.find("children"); children != data.end() && children->is_array())
        for (const auto& child : *children)
            measure(child, pathLength, size);
}

bool knownEntityKey(std::string_view key) {
    for (std::string_view k : kEntityKeys)
        if (k == key) return true;
    return false;
}
} // namespace

// The callbacks look at m_content when called, so setContent takes effect without setting them
// again. With no content, template and asset names pass unchecked, while settings and models come
// back null.
SceneReader::SceneReader(World& world, const Content* content) : m_world(world), m_content(content) {
    m_ctx.findEntity = [this](std::string_view path) { return findPath(path); };
    m_ctx.hasTemplate = [this](std::string_view name) { return !m_content || m_content->findTemplate(name); };
    m_ctx.hasAsset = [this](AssetKind kind, std::string_view name) {
        return !m_content || m_content->findAsset(kind, name);
    };
    m_ctx.setting = [this](std::string_view name) { return m_content ? m_content->setting(name) : nullptr; };
    m_ctx.findModel = [this](std::string_view name) { return m_content ? m_content->model(name) : nullptr; };
}

void SceneReader::setContent(const Content* content) {
    if (content == m_content) return;
    m_content = content;
    if (content) makeRoomFor(*content);
}

void SceneReader::makeRoomFor(const Content& content) {
    TreeSize largest;
    std::size_t fileRoom = 0;
    for (const auto& [name, entry] : content.templates()) {
        TreeSize size;
        measure(entry.root, 0, size);
        largest.entities = std::max(largest.entities, size.entities);
        largest.components = std::max(largest.components, size.components);
        largest.longestPath = std::max(largest.longestPath, size.longestPath);
        fileRoom = std::max(fileRoom, entry.file.size());
    }
    const std::size_t pathRoom = std::max(kPathRoom, largest.longestPath);
    m_paths.reserve(largest.entities);
    // Real entries, not just reserved slots, since each string needs storage of its own;
    // m_pathCount, not the size, says how many are in use.
    while (m_paths.size() < largest.entities)
        m_paths.emplace_back().path.reserve(pathRoom);
    m_pending.reserve(largest.components);
    while (m_pending.size() < largest.components) {
        PendingFields& p = m_pending.emplace_back();
        p.entityPath.reserve(pathRoom);
        p.field.reserve(kFieldRoom);
    }
    m_path.reserve(pathRoom);
    m_label.reserve(kFieldRoom);
    m_text.reserve(kFieldRoom);
    m_ctx.reserve(fileRoom, pathRoom);
}

StagedTree SceneReader::readScene(const nlohmann::json& scene, const std::string& file,
                                  std::vector<DataError>& errors) {
    // The order of the tests matters: operator[] on a const json needs the key to be there. The
    // tree returned has ok false and no roots.
    if (!scene.is_object() || !scene.contains("entities") || !scene["entities"].is_array()) {
        errors.push_back({file, "/", "entities", "a scene is {\"entities\": [...]}"});
        return {};
    }
    std::vector<const nlohmann::json*> roots;
    for (const auto& e : scene["entities"])
        roots.push_back(&e);
    StagedTree tree;
    finish(roots, file, errors, {}, tree);
    return tree;
}

StagedTree SceneReader::readTree(const nlohmann::json& root, const std::string& file,
                                 std::vector<DataError>& errors, Entity parent) {
    StagedTree tree;
    readTree(root, file, errors, parent, tree);
    return tree;
}

void SceneReader::readTree(const nlohmann::json& root, const std::string& file,
                           std::vector<DataError>& errors, Entity parent, StagedTree& tree) {
    const nlohmann::json* const roots[] = {&root};
    finish(roots, file, errors, parent, tree);
}

// Binary search over the used part of the table, right only after finish has sorted it. Of several
// entities at one path, lower_bound lands on the first in order; an unknown path gives an empty
// Entity.
Entity SceneReader::findPath(std::string_view path) const {
    const auto end = m_paths.begin() + static_cast<std::ptrdiff_t>(m_pathCount);
    const auto it = std::lower_bound(m_paths.begin(), end, path,
                                     [](const PathEntry& e, std::string_view p) { return e.path < p; });
    return it == end || it->path != path ? Entity{} : it->entity;
}

// Stores the address of the fields, not a copy, so the JSON has to stay unchanged until finish has
// drained the queue. Assigning to the old strings reuses their storage; a new entry is made only
// when all are in use.
void SceneReader::addPending(Behaviour* component, const nlohmann::json* fields, std::string_view field) {
    if (m_pendingCount == m_pending.size()) {
        PendingFields& added = m_pending.emplace_back();
        added.entityPath.reserve(kPathRoom);
        added.field.reserve(kFieldRoom);
    }
    PendingFields& p = m_pending[m_pendingCount++];
    p.component = component;
    p.fields = fields;
    p.entityPath.assign(m_path);
    p.field.assign(field);
}

void SceneReader::finish(std::span<const nlohmann::json* const> roots, const std::string& file,
                         std::vector<DataError>& errors, Entity parent, StagedTree& tree) {
    // The caller's list may already hold errors; only growth past this count fails the tree. Two
    // before and two after is ok, three after is not.
    const std::size_t errorsBefore = errors.size();
    ReadContext& ctx = m_ctx;
    ctx.restart(file, &errors);
    tree.roots.clear();
    tree.keep.clear();
    tree.ok = false;
    // Only the counts go back to zero; the entries stay, with their strings' storage. The path
    // starts empty even under a `parent`, so paths are relative to the file: a template root "Car"
    // is "/Car" wherever it is put.
    m_pathCount = 0;
    m_pendingCount = 0;
    m_path.clear();
    m_entities = 0;
    m_world.beginStaging();
    for (const nlohmann::json* r : roots) {
        const Entity e = createEntity(*r, parent, tree);
        if (e) tree.roots.push_back(e);
    }
    m_world.endStaging();
    // By path, the first entity at a path before any later one of the same path.
    std::sort(m_paths.begin(), m_paths.begin() + static_cast<std::ptrdiff_t>(m_pathCount),
              [](const PathEntry& a, const PathEntry& b) {
                  // std::sort may swap equal elements, so reading order breaks the tie: with
                  // "/A/B" read as entries 2 and 5, entry 2 comes first and is the one findPath
                  // returns.
                  const int c = a.path.compare(b.path);
                  return c != 0 ? c < 0 : a.order < b.order;
              });

    // Fields after every entity exists, so references may point anywhere in the file.
    for (std::size_t i = 0; i < m_pendingCount; ++i) {
        const PendingFields& p = m_pending[i];
        ctx.entityPath.assign(p.entityPath);
        const ClassInfo& info = m_world.classOf(*p.component);
        if (!p.fields->is_object()) {
            ctx.pushField(p.field + ".fields");
            ctx.error(fmt::format("expected object, got {}", jsonTypeName(*p.fields)));
            ctx.popField();
            continue;
        }
        for (const auto& [key, value] : p.fields->items()) {
            m_label.assign(info.name).append(".").append(key);
            ctx.pushField(m_label);
            if (const FieldInfo* f = info.findField(key))
                f->read(value, p.component, ctx);
            else
                ctx.error("unknown field");
            ctx.popField();
        }
        // Presence is all that counts here: a field set to null is present, and its value was left
        // to the read above.
        for (const FieldInfo& f : info.fields)
            if (f.required && !p.fields->contains(f.name)) {
                ctx.pushField(fmt::format("{}.{}", info.name, f.name));
                ctx.error("required field unset");
                ctx.popField();
            }
    }
    // Checks across fields and entities, now that everything they may look at is read.
    for (std::size_t i = 0; i < m_pendingCount; ++i) {
        const PendingFields& p = m_pending[i];
        const ClassInfo& info = m_world.classOf(*p.component);
        // Checks run even when errors were found above, so one may see fields that were never set.
        if (!info.check) continue;
        ctx.entityPath.assign(p.entityPath);
        info.check(*p.component, ctx);
    }
    // The list belongs to the caller, and the context outlives this call.
    ctx.errors = nullptr;
    tree.ok = errors.size() == errorsBefore;
    if (!tree.ok) {
        m_world.discardStaged(tree.roots);
        tree.roots.clear();
        tree.keep.clear();
    }
}

Entity SceneReader::createEntity(const nlohmann::json& data, Entity parent, StagedTree& tree) {
    ReadContext& ctx = m_ctx;
    const std::size_t parentLength = m_path.size();
    // Until the name is known, errors are placed at "/?" below the parent: a bad child of "/Car"
    // shows as "/Car/?".
    m_path.append("/?");
    ctx.entityPath.assign(m_path);
    struct Pop { // the parent's path again on every way out
        std::string& path;
        std::size_t length;
        ~Pop() { path.resize(length); }
    } pop{m_path, parentLength};
    // Entries are counted before they are looked at, refused ones too. The first past the limit
    // writes the error; those after it return silently, so a huge file gives one message about it
    // instead of thousands.
    if (++m_entities > kMaxEntitiesPerFile) {
        if (m_entities == kMaxEntitiesPerFile + 1)
            ctx.error(fmt::format("more than {} entities in one file", kMaxEntitiesPerFile));
        return {};
    }
    if (!data.is_object()) {
        ctx.error(fmt::format("an entity is an object, got {}", jsonTypeName(data)));
        return {};
    }
    std::string_view name;
    // A missing name is an error but not a stop: the entity is still built, with "?" in its path,
    // so problems in its components and children are found in the same read.
    const auto nameIt = data.find("name");
    if (nameIt == data.end() || !nameIt->is_string()) {
        ctx.pushField("name");
        ctx.error("required field unset");
        ctx.popField();
    } else {
        name = nameIt->get_ref<const std::string&>();
    }
    m_path.resize(parentLength);
    m_path.append("/").append(name.empty() ? std::string_view("?") : name);
    ctx.entityPath.assign(m_path);

    const Entity e = m_world.createEntity(name, parent);
    if (m_pathCount == m_paths.size()) m_paths.emplace_back().path.reserve(kPathRoom);
    PathEntry& entry = m_paths[m_pathCount];
    entry.path.assign(m_path);
    entry.entity = e;
    entry.order = m_pathCount++;

    for (const auto& [key, value] : data.items())
        if (!knownEntityKey(key)) {
            ctx.pushField(key);
            ctx.error("unknown entity field");
            ctx.popField();
        }
    // Tells whether the key is there, not whether its value was good. A missing key leaves the
    // target at the default set before the call.
    auto readField = [&](const char* key, auto& target) {
        const auto it = data.find(key);
        if (it == data.end()) return false;
        ctx.pushField(key);
        Codec<std::remove_reference_t<decltype(target)>>::read(*it, target, ctx);
        ctx.popField();
        return true;
    };
    m_text.assign("Untagged");
    readField("tag", m_text);
    e.setTag(m_text);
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
    // Only for an entity without a parent; on a child, or on a template root read under one, the
    // flag is read and ignored.
    if (readField("keep", keep) && keep && !parent) tree.keep.push_back(e);

    if (const auto componentsIt = data.find("components"); componentsIt != data.end()) {
        const auto& components = *componentsIt;
        if (!components.is_array()) {
            ctx.pushField("components");
            ctx.error("expected a list of components");
            ctx.popField();
        } else {
            for (std::size_t i = 0; i < components.size(); ++i) {
                const auto& c = components[i];
                fmt::memory_buffer fieldBuffer; // on the stack: "components[12]" is short
                fmt::format_to(std::back_inserter(fieldBuffer), "components[{}]", i);
                const std::string_view field(fieldBuffer.data(), fieldBuffer.size());
                ctx.pushField(field);
                const ClassInfo* info = nullptr;
                const auto typeIt = c.is_object() ? c.find("type") : c.end();
                if (!c.is_object() || typeIt == c.end() || !typeIt->is_string()) {
                    ctx.error("a component is {\"type\": name, \"fields\": {...}}");
                } else if (!(info = m_world.registry().find(typeIt->get_ref<const std::string&>()))) {
                    ctx.error(fmt::format("unknown component \"{}\"", typeIt->get_ref<const std::string&>()));
                }
                ctx.popField();
                // A refused component is left out, and the ones after it keep their own index in
                // messages: if item 0 is bad, the next is still "components[1]".
                if (!info) continue;
                Behaviour* component = m_world.addComponent(e, *info);
                for (const auto& [key, value] : c.items())
                    if (key != "type" && key != "fields" && key != "enabled") {
                        m_text.assign(field).append(".").append(key);
                        ctx.pushField(m_text);
                        ctx.error("unknown component key");
                        ctx.popField();
                    }
                if (const auto enabledIt = c.find("enabled"); enabledIt != c.end()) {
                    bool enabled = true;
                    m_text.assign(field).append(".enabled");
                    ctx.pushField(m_text);
                    Codec<bool>::read(*enabledIt, enabled, ctx);
                    ctx.popField();
                    component->setEnabled(enabled);
                }
                // Static because the queue keeps its address after this function returns. A
                // component without "fields" is queued all the same, so its unset required fields
                // are reported and its check runs.
                static const nlohmann::json kNoFields = nlohmann::json::object();
                const auto fieldsIt = c.find("fields");
                addPending(component, fieldsIt != c.end() ? &*fieldsIt : &kNoFields, field);
            }
        }
    }
    if (const auto childrenIt = data.find("children"); childrenIt != data.end()) {
        const auto& children = *childrenIt;
        if (!children.is_array()) {
            ctx.pushField("children");
            ctx.error("expected a list of entities");
            ctx.popField();
        } else {
            // Depth first: each child appends its part to m_path and its Pop cuts it off again, so
            // siblings start from the same path.
            for (const auto& child : children)
                createEntity(child, e, tree);
        }
    }
    ctx.entityPath.assign(m_path);
    return e;
}

} // namespace engine
