/*
 * Tracks where in the data a reader stands and turns its complaints into error entries. Readers
 * push a field or index before going down a level, and error() copies the file, entity path and
 * field path of that moment into the list, so later moves do not alter entries already made. When
 * an entry is turned into text, its parts go through printable(), which bounds their length and
 * escapes control bytes and broken UTF-8. restart() must run before each new file, or paths and
 * the error count carry over.
 */
#include "engine/reflect/read_context.h"

#include "engine/scene/content_limits.h"

#include <fmt/format.h>

#include <iterator>

namespace engine {

namespace {
// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is not one.
std::size_t utf8Length(std::string_view s) {
    // s must not be empty, as the first byte is read without a check; printable() calls this only
    // while bytes remain.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t n = 0;
    unsigned min = 0;
    if (lead < 0x80) return 1;
    // C0 and C1 are left out because they could only encode values below 0x80, which have a
    // one-byte form.
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2, min = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3, min = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4, min = 0x10000;
    else
        return 0;
    if (s.size() < n) return 0;
    // The mask strips the length bits from the lead byte, and each later byte adds six bits. For
    // C3 A9, n is 2, the mask is 0x1F, and 3 shifted by six plus 0x29 gives 0xE9.
    unsigned code = lead & (0xFF >> (n + 1));
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Refuses sequences longer than needed (E0 80 80 decodes to 0, below 0x800), surrogates, and
    // values past the end of Unicode.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}
} // namespace

std::string printable(std::string_view text, std::size_t maxBytes) {
    std::string out;
    out.reserve(std::min(text.size(), maxBytes) + 4);
    for (std::size_t i = 0; i < text.size();) {
        // The limit is tested before each step, so characters and escapes are never split. The
        // output can therefore pass maxBytes by up to three bytes, plus the dots. Text that ends
        // exactly at the limit gets no dots.
        if (out.size() >= maxBytes) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = utf8Length(text.substr(i));
        if (n == 0 || c < 0x20 || c == 0x7F) {
            // One bad byte is escaped at a time, then decoding tries again at the next, so valid
            // text after it survives. A line feed becomes \x0a.
            out += fmt::format("\\x{:02x}", c);
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string DataError::text() const {
    const auto part = [](const std::string& s) { return printable(s, kMaxErrorPartBytes); };
    const std::string path = entityPath.empty() ? "/" : part(entityPath);
    if (field.empty()) return fmt::format("{}: {}: {}", part(file), path, part(message));
    return fmt::format("{}: {}: {}: {}", part(file), path, part(field), part(message));
}

std::string_view assetKindName(AssetKind kind) {
    switch (kind) {
    case AssetKind::Clip:
        return "clip";
    case AssetKind::Picture:
        return "picture";
    case AssetKind::Material:
        return "material";
    case AssetKind::Mesh:
        return "mesh";
    case AssetKind::Font:
        return "font";
    }
    return "asset";
}

void ReadContext::restart(std::string_view fileName, std::vector<DataError>* errorList) {
    file.assign(fileName);
    entityPath.clear();
    // The list is borrowed, so it must outlive the reading. It may be null, in which case errors
    // are counted but not kept.
    errors = errorList;
    m_path.clear();
    m_marks.clear();
    m_errorCount = 0;
}

void ReadContext::reserve(std::size_t fileRoom, std::size_t pathRoom) {
    file.reserve(fileRoom);
    entityPath.reserve(pathRoom);
    m_path.reserve(pathRoom);
    m_marks.reserve(pathRoom / 4); // a level is at least a dot and a few letters
}

void ReadContext::error(std::string message) {
    ++m_errorCount;
    if (errors) errors->push_back({file, entityPath, fieldPath(), std::move(message)});
}

void ReadContext::pushField(std::string_view name) {
    // Stores the path length before this level, so the level can be cut off again. Levels, then
    // index 2, then Name store 0, 6 and 9 and build "Levels[2].Name".
    m_marks.push_back(m_path.size());
    if (m_marks.size() > 1) m_path += '.';
    m_path += name;
}

void ReadContext::pushIndex(std::size_t index) {
    m_marks.push_back(m_path.size());
    fmt::format_to(std::back_inserter(m_path), "[{}]", index);
}

std::string ReadContext::fieldPath() const {
    return m_path;
}

} // namespace engine
