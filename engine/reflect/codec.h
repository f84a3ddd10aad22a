// How each field type is read from and written to scene data. A reader reports every problem to the
// context and leaves the field at its default, so one bad value never hides the next.
#pragma once

#include "engine/core/entity.h"
#include "engine/core/ref.h"
#include "engine/core/static_handle.h"
#include "engine/math/math.h"
#include "engine/platform/platform.h"
#include "engine/reflect/arg.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/class_info.h"
#include "engine/reflect/read_context.h"
#include "engine/reflect/small_list.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

using Json = nlohmann::json;

// Declared only, because describe.h includes this header and defines the class; the Record concept
// below needs no more than the name.
template <class T>
class Describe;

std::string jsonTypeName(const Json& j);
// The value as JSON text, cut short: an error message never carries a whole (maybe huge) value.
std::string jsonExcerpt(const Json& j);
std::string entityPathOf(const Entity& e);

// The second parameter exists for the std::enable_if_t specialisations: when their condition
// fails, they drop out of the choice instead of causing an error.
template <class V, class = void>
struct Codec; // specialised below; a field of any other type does not compile

// Enums name their values through a free function found by lookup: `std::span<const std::string_view>
// enumNames(E)`.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { enumNames(e) } -> std::convertible_to<std::span<const std::string_view>>;
};

// Any type whose static describe() accepts a Describe<R> counts as a record. Components are kept
// out even though they have describe() too, so a field cannot hold one by value; it refers to one
// through Ref.
template <class R>
concept Record = !std::is_base_of_v<Behaviour, R> && requires(Describe<R> & d) {
    R::describe(d);
};

template <>
struct Codec<bool> {
    static std::string typeName() { return "bool"; }
    static void read(const Json& j, bool& v, ReadContext& ctx) {
        // Strict on purpose of the type: the numbers 0 and 1 and the text "true" are refused, not
        // converted.
        if (!j.is_boolean()) return ctx.error(fmt::format("expected bool, got {}", jsonTypeName(j)));
        v = j.get<bool>();
    }
    static Json write(const bool& v) { return v; }
};

// A number that does not fit the field is refused, never wrapped or cut (a layer of 2^32 is not layer 0).
template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static std::string typeName() { return "int"; }
    static void read(const Json& j, I& v, ReadContext& ctx) {
        constexpr auto lo = std::numeric_limits<I>::min();
        constexpr auto hi = std::numeric_limits<I>::max();
        // For an 8-bit unsigned field, 300 is reported as "300 does not fit an int (0..255)".
        const auto outOfRange = [&] {
            ctx.error(fmt::format("{} does not fit an int ({}..{})", jsonExcerpt(j), lo, hi));
        };
        // Must come before the is_number_integer test, which is true for unsigned numbers as well.
        // Read there as a signed 64-bit value, 2^64 - 1 would turn into -1 and pass as a small
        // negative number.
        if (j.is_number_unsigned()) {
            const auto u = j.get<std::uint64_t>();
            // hi is not negative for any integer type, so widening it to 64 unsigned bits keeps
            // its value.
            if (u > static_cast<std::uint64_t>(hi)) return outOfRange();
            v = static_cast<I>(u);
            return;
        }
        if (j.is_number_integer()) {
            const auto n = j.get<std::int64_t>();
            // The bounds need different comparisons. For a 64-bit unsigned field, hi cast to
            // int64_t would become -1 and refuse nearly everything, so that branch rules out
            // negatives first and then compares as unsigned.
            if constexpr (std::is_signed_v<I>) {
                if (n < static_cast<std::int64_t>(lo) || n > static_cast<std::int64_t>(hi))
                    return outOfRange();
            } else {
                if (n < 0 || static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(hi))
                    return outOfRange();
            }
            v = static_cast<I>(n);
            return;
        }
        // A float with no fraction is accepted as an integer: 3.0 is stored as 3, while 3.5 is
        // refused.
        if (j.is_number_float()) {
            const double d = j.get<double>();
            // NaN differs from itself and is refused here. Infinity equals its own truncation, so
            // it passes this test and is caught by the range test below.
            if (d != std::trunc(d)) return ctx.error(fmt::format("expected int, got {}", jsonExcerpt(j)));
            // Compared as doubles before the cast: casting one out of range is undefined.
            if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi))) return outOfRange();
            v = static_cast<I>(d);
            return;
        }
        ctx.error(fmt::format("expected int, got {}", jsonTypeName(j)));
    }
    static Json write(const I& v) { return v; }
};

// Checks a number fits a float before it is narrowed (1e300 would become infinity).
bool readFloat(const Json& j, float& out);

template <class F>
struct Codec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static std::string typeName() { return "float"; }
    static void read(const Json& j, F& v, ReadContext& ctx) {
        // Integers count as numbers too, so a float field accepts 2 as well as 2.0.
        if (!j.is_number()) return ctx.error(fmt::format("expected float, got {}", jsonTypeName(j)));
        // Only float needs the size check; a double takes the parsed value without narrowing.
        if constexpr (std::is_same_v<F, float>) {
            if (!readFloat(j, v))
                return ctx.error(fmt::format("{} is too large for a float", jsonExcerpt(j)));
        } else {
            v = j.get<F>();
        }
    }
    static Json write(const F& v) { return v; }
};

template <>
struct Codec<std::string> {
    static std::string typeName() { return "text"; }
    static void read(const Json& j, std::string& v, ReadContext& ctx) {
        // Null means empty text and clears what the field held, unlike template and asset names,
        // where null leaves the field alone.
        if (j.is_null()) {
            v.clear();
            return;
        }
        if (!j.is_string()) return ctx.error(fmt::format("expected text, got {}", jsonTypeName(j)));
        v = j.get_ref<const std::string&>();
    }
    static Json write(const std::string& v) { return v; }
};

// out must point at N floats in a row. The vector codecs pass &v.x, so they depend on the
// components being laid out one after another in x, y, z, w order. A minimum below N accepts
// shorter lists and leaves the floats past the end of the data as they were.
template <int N>
void readFloats(const Json& j, float* out, ReadContext& ctx, std::string_view what, int minimum = N) {
    if (!j.is_array() || static_cast<int>(j.size()) < minimum || static_cast<int>(j.size()) > N)
        return ctx.error(fmt::format("expected {} ({} numbers), got {}", what, N, jsonTypeName(j)));
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number())
            return ctx.error(fmt::format("expected {}: element {} is not a number", what, i));
        if (!readFloat(j[i], out[i]))
            return ctx.error(fmt::format("expected {}: element {} is too large for a float", what, i));
    }
}

template <>
struct Codec<Vec2> {
    static std::string typeName() { return "vec2"; }
    static void read(const Json& j, Vec2& v, ReadContext& ctx) { readFloats<2>(j, &v.x, ctx, "vec2"); }
    static Json write(const Vec2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct Codec<Vec3> {
    static std::string typeName() { return "vec3"; }
    static void read(const Json& j, Vec3& v, ReadContext& ctx) { readFloats<3>(j, &v.x, ctx, "vec3"); }
    static Json write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
template <>
struct Codec<Vec4> {
    static std::string typeName() { return "vec4"; }
    static void read(const Json& j, Vec4& v, ReadContext& ctx) { readFloats<4>(j, &v.x, ctx, "vec4"); }
    static Json write(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};
// Rotations are written as Euler angles in degrees.
template <>
struct Codec<Quat> {
    static std::string typeName() { return "rotation"; }
    static void read(const Json& j, Quat& v, ReadContext& ctx) {
        Vec3 e(0.f);
        readFloats<3>(j, &e.x, ctx, "rotation (Euler degrees)");
        v = fromEuler(e);
    }
    // One rotation has several Euler forms, so the angles written may differ from the angles once
    // read while still meaning the same rotation.
    static Json write(const Quat& v) { return Codec<Vec3>::write(toEuler(v)); }
};
template <>
struct Codec<Color> {
    static std::string typeName() { return "color"; }
    static void read(const Json& j, Color& v, ReadContext& ctx);
    // Written as four numbers whichever form was read, so "#ff0000" comes back out as [1, 0, 0,
    // 1].
    static Json write(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
};

template <>
struct Codec<Arg> {
    static std::string typeName() { return "argument"; }
    static void read(const Json& j, Arg& v, ReadContext& ctx);
    static Json write(const Arg& v);
};

template <class E>
requires NamedEnum<E>
struct Codec<E> {
    static std::string typeName() { return "enum"; }
    static void read(const Json& j, E& v, ReadContext& ctx) {
        // The E{} argument only selects the overload for this enum; its value carries no meaning
        // here.
        const auto names = enumNames(E{});
        if (j.is_string()) {
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == j.get_ref<const std::string&>()) {
                    // The position in the name list becomes the value, so enumerators must count
                    // up from 0 in the same order as the names. With the names "low", "mid",
                    // "high", the text "high" gives value 2.
                    v = static_cast<E>(i);
                    return;
                }
        }
        // Reached both for a value that is not text and for text that matches no name. The message
        // lists the allowed names, so the data can be corrected without opening the code.
        std::string allowed;
        for (const auto& n : names)
            allowed += (allowed.empty() ? "" : ", ") + std::string(n);
        ctx.error(fmt::format("expected one of {}, got {}", allowed, jsonExcerpt(j)));
    }
    // Here the value is the index, so v must lie below the number of names; an enumerator added
    // without a name breaks this.
    static Json write(const E& v) { return std::string(enumNames(E{})[static_cast<std::size_t>(v)]); }
};

template <>
struct Codec<Entity> {
    static std::string typeName() { return "entity"; }
    static void read(const Json& j, Entity& v, ReadContext& ctx) {
        if (j.is_null()) {
            v = {};
            return;
        }
        if (!j.is_string()) return ctx.error(fmt::format("expected entity path, got {}", jsonTypeName(j)));
        // With no findEntity in the context the result is an empty entity, so any path is then
        // reported as not found. Code that reads entity fields has to supply the lookup first.
        v = ctx.findEntity ? ctx.findEntity(j.get_ref<const std::string&>()) : Entity{};
        if (!v) ctx.error(fmt::format("no entity at \"{}\"", j.get<std::string>()));
    }
    static Json write(const Entity& v) { return v ? Json(entityPathOf(v)) : Json(nullptr); }
};

template <class T>
struct Codec<Ref<T>> {
    static std::string typeName() { return "component"; }
    static void read(const Json& j, Ref<T>& v, ReadContext& ctx) {
        Entity e;
        Codec<Entity>::read(j, e, ctx);
        // An empty entity means either null in the data, which is no error, or a failure that
        // Codec<Entity> has already reported. Both ways v keeps what it held, and nothing is
        // reported twice.
        if (!e) return;
        T* c = e.getComponent<T>();
        if (!c)
            return ctx.error(
                fmt::format("entity \"{}\" has no component of the expected type", j.get<std::string>()));
        v = Ref<T>(c);
    }
    // Only the entity's path is written. The component type is not in the data; the reader gets it
    // from T and looks the component up on the entity again.
    static Json write(const Ref<T>& v) { return v ? Json(entityPathOf(v.entity())) : Json(nullptr); }
};

// A handle kept in a static reads and writes as the handle it holds.
template <class H>
struct Codec<StaticHandle<H>> {
    static std::string typeName() { return Codec<H>::typeName(); }
    static void read(const Json& j, StaticHandle<H>& v, ReadContext& ctx) {
        // Codec<H>::read needs a plain H to fill, so the handle is read into a local and then
        // assigned to the static's wrapper.
        H handle;
        Codec<H>::read(j, handle, ctx);
        v = handle;
    }
    static Json write(const StaticHandle<H>& v) { return Codec<H>::write(v); }
};

template <>
struct Codec<TemplateRef> {
    static std::string typeName() { return "template"; }
    static void read(const Json& j, TemplateRef& v, ReadContext& ctx) {
        // Null leaves the name as it is. The writer gives null for an empty name, so "none"
        // survives a round trip into a fresh field.
        if (j.is_null()) return;
        if (!j.is_string()) return ctx.error(fmt::format("expected template name, got {}", jsonTypeName(j)));
        v.name = j.get_ref<const std::string&>();
        // The existence check runs only if the context supplies hasTemplate; without it, any text
        // is taken as a name.
        if (ctx.hasTemplate && !ctx.hasTemplate(v.name))
            ctx.error(fmt::format("no template named \"{}\"", v.name));
    }
    static Json write(const TemplateRef& v) { return v.name.empty() ? Json(nullptr) : Json(v.name); }
};

template <AssetKind K>
struct Codec<AssetRef<K>> {
    static std::string typeName() { return std::string(assetKindName(K)); }
    static void read(const Json& j, AssetRef<K>& v, ReadContext& ctx) {
        if (j.is_null()) return;
        if (!j.is_string())
            return ctx.error(fmt::format("expected {} name, got {}", assetKindName(K), jsonTypeName(j)));
        v.name = j.get_ref<const std::string&>();
        // Names are looked up per kind, so a picture's name does not satisfy a mesh field. As with
        // templates, a context without hasAsset skips the check.
        if (ctx.hasAsset && !ctx.hasAsset(K, v.name))
            ctx.error(fmt::format("no {} named \"{}\"", assetKindName(K), v.name));
    }
    static Json write(const AssetRef<K>& v) { return v.name.empty() ? Json(nullptr) : Json(v.name); }
};

template <>
struct Codec<Address> {
    static std::string typeName() { return "address"; }
    static void read(const Json& j, Address& v, ReadContext& ctx) {
        if (j.is_null()) return;
        if (j.is_string()) {
            v.url = j.get_ref<const std::string&>();
            // Empty text is accepted as "no address" and skips the check. For a refused address,
            // the message has to be built before the url is cleared, because it is made from that
            // url.
            if (!v.url.empty() && !isOpenableAddress(v.url)) {
                ctx.error(refusedAddressMessage(v.url));
                v.url.clear();
            }
            return;
        }
        // The order of these tests matters: operator[] on a const Json requires the key to exist,
        // so contains() has to come first, and the object test before both.
        if (!j.is_object() || !j.contains("setting") || !j["setting"].is_string())
            return ctx.error(
                fmt::format("expected an address or {{\"setting\": name}}, got {}", jsonTypeName(j)));
        const std::string name = j["setting"].get<std::string>();
        // A null pointer stands both for a context without settings and for a name it does not
        // know; the two give the same error.
        const std::string* value = ctx.setting ? ctx.setting(name) : nullptr;
        if (!value) return ctx.error(fmt::format("no setting named \"{}\"", printable(name, 100)));
        v.url = *value;
    }
    static Json write(const Address& v) { return v.url; }
};

template <class V>
struct Codec<std::vector<V>> {
    static std::string typeName() { return "list of " + Codec<V>::typeName(); }
    static void read(const Json& j, std::vector<V>& v, ReadContext& ctx) {
        if (!j.is_array()) return ctx.error(fmt::format("expected list, got {}", jsonTypeName(j)));
        v.clear();
        // Sized in one go after clearing, so each element starts from its default instead of an
        // old value. An element that fails to read still takes up its place, which keeps positions
        // in the list equal to positions in the data.
        v.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            // The index joins the path around the element's read, so an error in the third entry
            // of Levels is reported at "Levels[2]". Each push needs its popField, or later errors
            // would carry a stale index.
            ctx.pushIndex(i);
            Codec<V>::read(j[i], v[i], ctx);
            ctx.popField();
        }
    }
    static Json write(const std::vector<V>& v) {
        Json out = Json::array();
        for (const V& e : v)
            out.push_back(Codec<V>::write(e));
        return out;
    }
};

// A list longer than the field holds is refused whole, the field left at its default.
template <class V, std::size_t N>
struct Codec<SmallList<V, N>> {
    static std::string typeName() { return fmt::format("list of at most {} {}", N, Codec<V>::typeName()); }
    static void read(const Json& j, SmallList<V, N>& v, ReadContext& ctx) {
        if (!j.is_array()) return ctx.error(fmt::format("expected list, got {}", jsonTypeName(j)));
        // Tested before v is cleared, so a refused list leaves the existing contents in place.
        if (j.size() > N)
            return ctx.error(fmt::format("{} values, but this list holds at most {}", j.size(), N));
        v.clear();
        for (std::size_t i = 0; i < j.size(); ++i) {
            // A fresh value per element, so nothing carries over from the one before. It is pushed
            // even when its read reported an error, which keeps later elements at their own index.
            V value{};
            ctx.pushIndex(i);
            Codec<V>::read(j[i], value, ctx);
            ctx.popField();
            v.push_back(std::move(value));
        }
    }
    static Json write(const SmallList<V, N>& v) {
        Json out = Json::array();
        for (const V& e : v)
            out.push_back(Codec<V>::write(e));
        return out;
    }
};

// null is "none".
template <class V>
struct Codec<std::optional<V>> {
    static std::string typeName() { return Codec<V>::typeName() + " or null"; }
    static void read(const Json& j, std::optional<V>& v, ReadContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        // Readers return nothing, so a failure shows only in the context's error state. With no
        // errors beforehand, an error afterwards must come from this value, and v is then left as
        // it was.
        const bool failedBefore = ctx.failed();
        V value{};
        Codec<V>::read(j, value, ctx);
        if (failedBefore || !ctx.failed()) v = std::move(value);
    }
    static Json write(const std::optional<V>& v) { return v ? Codec<V>::write(*v) : Json(nullptr); }
};

void readRecordFields(const Json& j, void* object, const RecordInfo& info, ReadContext& ctx);
Json writeRecordFields(const void* object, const RecordInfo& info);

// Defined in describe.h, so code that reads or writes a record must include that header as well.
// The info is built by R::describe() on first use and then shared by later calls.
template <class R>
const RecordInfo& recordInfo();

template <class R>
requires Record<R>
struct Codec<R> {
    static std::string typeName() { return "record"; }
    // &v loses its type here and is cast back to R* inside the field readers, so the info passed
    // along must be the one for this same R. A record inside a record comes through here again,
    // giving paths such as "Outer.Inner".
    static void read(const Json& j, R& v, ReadContext& ctx) { readRecordFields(j, &v, recordInfo<R>(), ctx); }
    static Json write(const R& v) { return writeRecordFields(&v, recordInfo<R>()); }
};

} // namespace engine
