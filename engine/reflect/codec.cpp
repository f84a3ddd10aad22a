/*
 * Reads and writes colours, arguments and whole records as JSON, and words the JSON side of error
 * messages. A record read walks the keys in the data, looks each one up in the RecordInfo and
 * hands its value to that field's reader, which usually leads back into a Codec. The field path in
 * the context grows before that call and shrinks after it, so an error raised at any depth says
 * where it arose. Errors are collected rather than thrown, so reading goes on with the next key.
 * Writing runs over the same field list and builds an object from it.
 */
#include "engine/reflect/codec.h"

#include "engine/reflect/class_info.h"

namespace engine {

std::string jsonTypeName(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "int";
    case Json::value_t::number_float:
        return "float";
    case Json::value_t::string:
        return "text";
    case Json::value_t::array:
        return "list";
    case Json::value_t::object:
        return "object";
    default:
        return "unknown";
    }
}

std::string jsonExcerpt(const Json& j) {
    // Containers are summarised: dumping one could be megabytes, and deep.
    if (j.is_array()) return fmt::format("a list of {}", j.size());
    if (j.is_object()) return fmt::format("an object of {} fields", j.size());
    // Indent -1 keeps the dump on one line. The replace handler puts U+FFFD in place of invalid
    // UTF-8, where the default handler would throw while an error is being reported.
    return printable(j.dump(-1, ' ', false, Json::error_handler_t::replace), 80);
}

// The caller must have checked that j is a number, since get throws on text or a container. On
// false, out is untouched.
bool readFloat(const Json& j, float& out) {
    const double d = j.get<double>();
    // Written as a negated <= so that NaN, which fails every ordered comparison, is refused along
    // with values that are too large.
    if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) return false;
    out = static_cast<float>(d);
    return true;
}

void Codec<Color>::read(const Json& j, Color& v, ReadContext& ctx) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        // Settles length, prefix and digits before any parsing, so std::stoi below cannot throw.
        const bool shapeOk = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                             s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!shapeOk)
            return ctx.error(
                fmt::format("expected color \"#rrggbb\" or \"#rrggbbaa\", got \"{}\"", printable(s, 40)));
        auto channel = [&](std::size_t i) {
            return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.f;
        };
        // "#ff8000" gives 255/255 = 1, 128/255 = about 0.502 and 0; with no fourth pair, alpha is
        // 1.
        v = {channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.f};
        return;
    }
    if (!j.is_array() || j.size() < 3 || j.size() > 4)
        return ctx.error(fmt::format("expected color [r, g, b] or [r, g, b, a], got {}", jsonTypeName(j)));
    // Starting at 1 makes [r, g, b] opaque. Elements gather here and reach v only once they have
    // all passed. They are taken as they stand, without the division by 255 that the hex form
    // gets.
    float c[4] = {1.f, 1.f, 1.f, 1.f};
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return ctx.error(fmt::format("expected color: element {} is not a number", i));
        if (!readFloat(j[i], c[i]))
            return ctx.error(fmt::format("expected color: element {} is too large for a float", i));
    }
    v = {c[0], c[1], c[2], c[3]};
}

void Codec<Arg>::read(const Json& j, Arg& v, ReadContext& ctx) {
    if (j.is_null())
        v = Arg{};
    else if (j.is_boolean())
        v = Arg(j.get<bool>());
    else if (j.is_number_integer()) {
        // The parser keeps 1 and 1.0 apart, so the first becomes an Int argument and the second a
        // Float.
        int n = 0;
        Codec<int>::read(j, n, ctx);
        v = Arg(n);
    } else if (j.is_number_float()) {
        float f = 0.f;
        if (!readFloat(j, f)) return ctx.error(fmt::format("{} is too large for a float", jsonExcerpt(j)));
        v = Arg(f);
    } else if (j.is_string())
        v = Arg(j.get<std::string>());
    else
        ctx.error(fmt::format("expected an argument (bool, number or text), got {}", jsonTypeName(j)));
}

Json Codec<Arg>::write(const Arg& v) {
    switch (v.kind()) {
    case ArgKind::None:
        return nullptr;
    case ArgKind::Bool:
        return v.asBool();
    case ArgKind::Int:
        return v.asInt();
    case ArgKind::Float:
        return v.asFloat();
    case ArgKind::Text:
        return v.asText();
    }
    return nullptr;
}

// object must point at the very type info describes, because the field readers cast it back from
// void*.
void readRecordFields(const Json& j, void* object, const RecordInfo& info, ReadContext& ctx) {
    if (!j.is_object()) return ctx.error(fmt::format("expected object, got {}", jsonTypeName(j)));
    for (const auto& [key, value] : j.items()) {
        const FieldInfo* f = info.findField(key);
        // Pushed before the lookup result is tested, so the error for an unknown key carries that
        // key in its path.
        ctx.pushField(key);
        if (!f)
            ctx.error(info.name.empty() ? "unknown field" : fmt::format("unknown field of {}", info.name));
        else
            f->read(value, object, ctx);
        ctx.popField();
    }
    // Only presence is tested here: a required field that was given but refused has already
    // reported its own error.
    for (const FieldInfo& f : info.fields)
        if (f.required && !j.contains(f.name)) {
            ctx.pushField(f.name);
            ctx.error("required field unset");
            ctx.popField();
        }
}

Json writeRecordFields(const void* object, const RecordInfo& info) {
    Json out = Json::object();
    for (const FieldInfo& f : info.fields)
        out[f.name] = f.write(object);
    return out;
}

} // namespace engine
