/*
 * Reads a content folder into memory and answers lookups by name or index. load() takes the build
 * list, the asset catalogue, the models folder, the settings and the templates in turn; a failed
 * check adds an error and reading goes on, so one run gathers the problems of all of them. JSON
 * files are checked for kind, size and nesting before they are parsed. Model files are only
 * registered by load(): model() reads one when it is first asked for and keeps the outcome, good
 * or bad.
 */
#include "engine/scene/content.h"

#include "engine/model/model_loader.h"
#include "engine/platform/platform.h"
#include "engine/scene/content_limits.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace engine {

namespace {
// Ties each section of assets.json to the kind its entries are stored under. A section not listed
// here is passed over without an error.
constexpr std::pair<const char*, AssetKind> kAssetSections[] = {{"clips", AssetKind::Clip},
                                                                {"pictures", AssetKind::Picture},
                                                                {"materials", AssetKind::Material},
                                                                {"meshes", AssetKind::Mesh},
                                                                {"fonts", AssetKind::Font}};
}

namespace {
std::size_t lineAt(std::string_view text, std::size_t offset) {
    const auto upTo = static_cast<std::ptrdiff_t>(std::min(offset, text.size()));
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + upTo, '\n'));
}

// Where the nesting first goes past the limit (npos if it never does), found before parsing so neither the
// parser nor anything walking the value afterwards goes that deep.
std::size_t tooDeepAt(std::string_view text) {
    // Brackets inside strings are text and not nesting, so the scan has to know when it is in a
    // string.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 100, the offset returned is that of the 101st bracket open at once.
            if (++depth > kMaxJsonDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string_view::npos;
}
} // namespace

std::optional<nlohmann::json> parseJsonText(std::string_view text, const std::string& displayName,
                                            std::vector<DataError>& errors) {
    if (const std::size_t at = tooDeepAt(text); at != std::string_view::npos) {
        errors.push_back({displayName, "/", "",
                          fmt::format("nested deeper than {} lists and objects (line {})", kMaxJsonDepth,
                                      lineAt(text, at))});
        return std::nullopt;
    }
    try {
        // The last two arguments make errors throw, which the handlers below rely on, and let the
        // data contain comments.
        return nlohmann::json::parse(text, nullptr, true, true);
    } catch (const nlohmann::json::parse_error& e) {
        // The byte offset is all the parser gives; turn it into a line number for people.
        errors.push_back({displayName, "/", "",
                          fmt::format("not valid JSON (line {}): {}", lineAt(text, e.byte), e.what())});
    } catch (const nlohmann::json::exception& e) {
        // A number too large for a double, say.
        errors.push_back({displayName, "/", "", fmt::format("not readable JSON: {}", e.what())});
    }
    return std::nullopt;
}

std::optional<nlohmann::json> readJsonFile(const std::filesystem::path& path, const std::string& displayName,
                                           std::vector<DataError>& errors) {
    // With an error code the file system calls report failure instead of throwing, so a bad path
    // ends as an entry in errors.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        errors.push_back({displayName, "/", "", "cannot read the file"});
        return std::nullopt;
    }
    // A device or a pipe (/dev/zero) would be read without end.
    if (!std::filesystem::is_regular_file(status)) {
        errors.push_back({displayName, "/", "", "not a regular file"});
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(path, ec);
    // A size that cannot be read is not refused here, since the reading loop below holds to the
    // same limit.
    if (!ec && size > kMaxContentFileBytes) {
        errors.push_back(
            {displayName, "/", "",
             fmt::format("the file has {} bytes, more than the {} allowed", size, kMaxContentFileBytes)});
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.push_back({displayName, "/", "", "cannot read the file"});
        return std::nullopt;
    }
    // Read no more than the limit even if the file grows meanwhile.
    std::string text;
    char chunk[1 << 16];
    // The text may pass the limit by up to one chunk of 65536 bytes. That overshoot is what tells
    // a file that is too large from one of exactly the limit, which is accepted.
    while (in && text.size() <= kMaxContentFileBytes) {
        in.read(chunk, sizeof chunk);
        // The last read usually comes up short and puts the stream in a failed state, but the
        // bytes it did get still count.
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    if (text.size() > kMaxContentFileBytes) {
        errors.push_back({displayName, "/", "",
                          fmt::format("the file is larger than the {} bytes allowed", kMaxContentFileBytes)});
        return std::nullopt;
    }
    return parseJsonText(text, displayName, errors);
}

namespace {
// A file named by content data: a path inside the content folder to a regular file of bounded size. Returns
// the problem, empty when there is none.
std::string contentFileProblem(const std::filesystem::path& root, const std::string& file,
                               std::uintmax_t maxBytes) {
    const std::filesystem::path relative(file);
    // Joining an absolute path to the root would replace the root altogether, so it is refused
    // before the join.
    if (relative.is_absolute()) return fmt::format("\"{}\" is not a path inside the content folder", file);
    // Any ".." is refused, even where the path would end up inside the folder again, as in
    // "a/../b.png".
    for (const auto& part : relative)
        if (part == "..") return fmt::format("\"{}\" is not a path inside the content folder", file);
    std::error_code ec;
    const auto status = std::filesystem::status(root / relative, ec);
    if (ec || !std::filesystem::exists(status)) return fmt::format("missing file \"{}\"", file);
    if (!std::filesystem::is_regular_file(status)) return fmt::format("\"{}\" is not a regular file", file);
    const auto size = std::filesystem::file_size(root / relative, ec);
    if (!ec && size > maxBytes)
        return fmt::format("\"{}\" has {} bytes, more than the {} allowed", file, size, maxBytes);
    return {};
}
} // namespace

// Returns what could be read even when there were problems; the caller has to look at errors to
// know whether the content is complete.
Content Content::load(const std::filesystem::path& root, std::vector<DataError>& errors) {
    Content c;
    c.m_root = root;
    if (auto build = readJsonFile(root / "build.json", "build.json", errors)) {
        // Null stands for a root that is not an object as well as for a missing key, so both get
        // the same error.
        const nlohmann::json* scenes =
            build->is_object() && build->contains("scenes") ? &(*build)["scenes"] : nullptr;
        if (!scenes || !scenes->is_array())
            errors.push_back({"build.json", "/", "scenes", "expected a list of scene files"});
        else
            for (std::size_t i = 0; i < scenes->size(); ++i) {
                const auto& s = (*scenes)[i];
                const std::string field = fmt::format("scenes[{}]", i);
                // The order of the tests matters: on a const value, operator[] may only be used
                // with a key that is there.
                if (!s.is_object() || !s.contains("name") || !s.contains("file") || !s["name"].is_string() ||
                    !s["file"].is_string()) {
                    errors.push_back({"build.json", "/", field, "expected {\"name\": text, \"file\": text}"});
                    continue;
                }
                const std::string file = s["file"].get<std::string>();
                // Only the path, kind and size of the scene file are checked here; its JSON is
                // read when the scene is staged.
                if (std::string problem = contentFileProblem(root, file, kMaxContentFileBytes);
                    !problem.empty()) {
                    errors.push_back({"build.json", "/", field + ".file", std::move(problem)});
                    continue;
                }
                // A scene's index is its place in this list, not in build.json: if scenes[1] was
                // refused, scenes[2] gets index 1.
                c.m_scenes.push_back({s["name"].get<std::string>(), file});
            }
    }
    // The catalogue is optional, so its absence is no error, unlike that of build.json.
    if (std::filesystem::exists(root / "assets.json"))
        if (auto assets = readJsonFile(root / "assets.json", "assets.json", errors)) {
            if (!assets->is_object())
                errors.push_back({"assets.json", "/", "", "expected an object of sections"});
            for (const auto& [section, kind] : kAssetSections) {
                if (!assets->is_object() || !assets->contains(section)) continue;
                const auto& entries = (*assets)[section];
                if (!entries.is_object()) {
                    errors.push_back({"assets.json", "/", section, "expected an object of named assets"});
                    continue;
                }
                for (const auto& [name, value] : entries.items()) {
                    const std::string field = fmt::format("{}.{}", section, name);
                    AssetEntry e;
                    // A bare string is short for an object with just a file: the length stays 0
                    // and the properties stay null.
                    if (value.is_string()) {
                        e.file = value.get<std::string>();
                    } else if (value.is_object()) {
                        if (value.contains("file") && !value["file"].is_string()) {
                            errors.push_back({"assets.json", "/", field + ".file", "expected text"});
                            continue;
                        }
                        // The type is tested first because get<double>() throws on a value that is
                        // not a number. Both ends of the range, 0 and the limit, are allowed.
                        if (value.contains("length") &&
                            (!value["length"].is_number() || value["length"].get<double>() < 0 ||
                             value["length"].get<double>() > kMaxClipSeconds)) {
                            errors.push_back({"assets.json", "/", field + ".length",
                                              fmt::format("expected seconds from 0 to {}", kMaxClipSeconds)});
                            continue;
                        }
                        e.file = value.value("file", "");
                        e.length = value.value("length", 0.f);
                        // The whole object is kept, file and length included, so further keys of
                        // an asset stay readable.
                        e.properties = value;
                    } else {
                        errors.push_back({"assets.json", "/", field, "expected a file name or an object"});
                        continue;
                    }
                    // An entry without a file name is accepted as it is; only a named file has to
                    // exist and fit the size limit.
                    if (!e.file.empty())
                        if (std::string problem = contentFileProblem(root, e.file, kMaxAssetFileBytes);
                            !problem.empty()) {
                            errors.push_back({"assets.json", "/", field, std::move(problem)});
                            continue;
                        }
                    c.addAsset(kind, name, std::move(e));
                }
            }
        }
    // Models drop in: a file under models/ is a mesh asset named by its stem.
    if (std::filesystem::is_directory(root / "models"))
        for (const auto& entry : std::filesystem::directory_iterator(root / "models")) {
            const auto ext = entry.path().extension();
            // The comparison is case-sensitive, so a file ending in ".GLB" is passed over.
            if (ext != ".glb" && ext != ".gltf") continue;
            const std::string name = entry.path().stem().string();
            // The catalogue has been read by now, so an entry of the same name there wins over the
            // file. Of "tank.glb" and "tank.gltf" the first one visited stays, and the directory
            // order is unspecified.
            if (!c.findAsset(AssetKind::Mesh, name))
                c.addAsset(AssetKind::Mesh, name, {"models/" + entry.path().filename().string(), 0.f, {}});
        }
    if (std::filesystem::exists(root / "settings.json"))
        if (auto settings = readJsonFile(root / "settings.json", "settings.json", errors)) {
            if (!settings->is_object())
                errors.push_back({"settings.json", "/", "", "expected an object of text settings"});
            else
                for (const auto& [name, value] : settings->items()) {
                    if (!value.is_string()) {
                        errors.push_back({"settings.json", "/", name, "a setting is text"});
                        continue;
                    }
                    // Every setting is a link address, opened as it stands.
                    const std::string address = value.get<std::string>();
                    // A refused address is not stored, so setting() answers null for it just as
                    // for a name that was never given.
                    if (!isOpenableAddress(address)) {
                        errors.push_back({"settings.json", "/", name, refusedAddressMessage(address)});
                        continue;
                    }
                    c.m_settings[name] = address;
                }
        }
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (std::filesystem::is_directory(root / "templates", ec))
        for (const auto& entry : std::filesystem::directory_iterator(root / "templates", ec))
            if (entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the order of errors, and which of two
    // templates of one name comes later, the same from run to run.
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
        // A repeated name is reported, and the assignment below then puts the later file in place
        // of the earlier one.
        if (c.m_templates.count(name))
            errors.push_back({display, "/" + name, "name", "another template has this name"});
        c.m_templates[name] = {display, std::move(*json)};
    }
    return c;
}

// Scene names are not checked for duplicates; the first match in build order is the one found.
std::optional<int> Content::sceneIndex(std::string_view name) const {
    for (std::size_t i = 0; i < m_scenes.size(); ++i)
        if (m_scenes[i].name == name) return static_cast<int>(i);
    return std::nullopt;
}

// Takes any int. The sign is tested before the cast, which would turn -1 into a huge index.
const SceneEntry* Content::scene(int index) const {
    return index >= 0 && index < static_cast<int>(m_scenes.size())
               ? &m_scenes[static_cast<std::size_t>(index)]
               : nullptr;
}

const TemplateEntry* Content::findTemplate(std::string_view name) const {
    // The maps compare with std::less<>, so a string_view is looked up without building a string.
    // The pointer returned survives later insertions, since map nodes do not move.
    const auto it = m_templates.find(name);
    return it == m_templates.end() ? nullptr : &it->second;
}

const std::string* Content::setting(std::string_view name) const {
    const auto it = m_settings.find(name);
    return it == m_settings.end() ? nullptr : &it->second;
}

const AssetEntry* Content::findAsset(AssetKind kind, std::string_view name) const {
    // The kind's number picks the map, so a new AssetKind needs the array in the header to grow
    // with it.
    const auto& map = m_assets[static_cast<std::size_t>(kind)];
    const auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

// An entry of the same kind and name is replaced. A model already loaded under that name stays in
// m_models, so model() goes on returning the old one.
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
    // Though the method is const it fills this cache, so calls from several threads would need a
    // lock.
    auto it = m_models.find(name);
    if (it == m_models.end()) {
        const AssetEntry* entry = findAsset(AssetKind::Mesh, name);
        // An unknown name is not remembered, so a mesh added later under that name is still found.
        if (!entry) return nullptr;
        LoadedModel loaded;
        if (std::optional<Model> m = loadModel(m_root / entry->file, entry->file, loaded.problems))
            loaded.model = std::make_shared<const Model>(std::move(*m));
        // Stored after a failure too, with a null model and its problems, so a broken file is read
        // once and not at each request.
        it = m_models.emplace(std::string(name), std::move(loaded)).first;
    }
    // The stored problems are appended on a cached answer as well, so asking twice with the same
    // list puts them there twice.
    if (errors) errors->insert(errors->end(), it->second.problems.begin(), it->second.problems.end());
    return it->second.model.get();
}

} // namespace engine
