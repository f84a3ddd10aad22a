// What a field reader needs while it reads scene data: where it is (file, entity path, field), where
// to put problems, and how to resolve names of entities, templates and assets.
#pragma once

#include "engine/core/entity.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Model;

struct DataError {
    std::string file;
    std::string entityPath;
    std::string field;
    std::string message;
    // "file: /entity/path: field: message"
    std::string text() const;
};

// The text with control characters and bytes that are not UTF-8 written as \xNN, cut to about `maxBytes`
// (marked with "..."): safe for a log line or a JSON string whatever the data held.
std::string printable(std::string_view text, std::size_t maxBytes);

enum class AssetKind : std::uint8_t { Clip, Picture, Material, Mesh, Font };
std::string_view assetKindName(AssetKind kind);

class ReadContext {
public:
    std::string file;
    std::string entityPath;
    std::vector<DataError>* errors = nullptr;
    std::function<Entity(std::string_view path)> findEntity;
    std::function<bool(std::string_view name)> hasTemplate;
    std::function<bool(AssetKind kind, std::string_view name)> hasAsset;
    // A text setting of the content (link addresses), or null when there is none of that name.
    std::function<const std::string*(std::string_view name)> setting;
    // A model of the content, loaded; null when there is none or it does not load.
    std::function<const Model*(std::string_view name)> findModel;

    // Starts another read, keeping the buffers' storage from the last one.
    void restart(std::string_view fileName, std::vector<DataError>* errorList);
    // Room for a file name and for entity and field paths of these lengths, so reads within them grow
    // nothing.
    void reserve(std::size_t fileRoom, std::size_t pathRoom);
    void error(std::string message);
    // Field names nest as "Levels[2].SpawnPoint".
    void pushField(std::string_view name);
    void pushIndex(std::size_t index);
    void popField() {
        m_path.resize(m_marks.back());
        m_marks.pop_back();
    }
    std::string fieldPath() const;
    bool failed() const { return m_errorCount > 0; }

private:
    // The nested field path, and where each level began: one buffer for the whole read.
    std::string m_path;
    std::vector<std::size_t> m_marks;
    std::size_t m_errorCount = 0;
};

} // namespace engine
