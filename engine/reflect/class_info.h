// One table per component class: its name, execution order, fields (name -> member) and operations
// (name -> member function). The scene reader, validation, messages, UI bindings, animation events,
// the automation runner and any inspector all read the same table.
#pragma once

#include "engine/reflect/arg.h"
#include "engine/time/callback.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Behaviour;
class PoolBase;
class ReadContext;

using Json = nlohmann::json;

constexpr std::uint64_t hashName(std::string_view name) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : name)
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return h;
}

namespace detail {
// `count` (1 to 8) bytes of `s` from `at`, little-endian, the same at compile time and at run time.
constexpr std::uint64_t readBytes(std::string_view s, std::size_t at, std::size_t count) {
    std::uint64_t word = 0;
    if (std::is_constant_evaluated() || (count != 4 && count != 8)) {
        for (std::size_t i = 0; i < count; ++i)
            word |= std::uint64_t{static_cast<unsigned char>(s[at + i])} << (8 * i);
        return word;
    }
    if (count == 4) {
        std::uint32_t half = 0;
        std::memcpy(&half, s.data() + at, 4);
        return half;
    }
    std::memcpy(&word, s.data() + at, 8);
    return word;
}
constexpr std::uint64_t mixWord(std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * 0x9fb21c651e98df25ull;
    return h ^ (h >> 29);
}
} // namespace detail

// The hash an operation is found by. Names arrive as text at run time (a button's argument, an
// animation event, a scenario), so it reads them eight bytes at a time rather than byte by byte; the
// state hash keeps hashName, whose values the golden files hold.
constexpr std::uint64_t hashOperationName(std::string_view name) {
    const std::size_t n = name.size();
    std::uint64_t h = 0x2545f4914f6cdd1dull ^ n;
    if (n >= 8) {
        std::size_t at = 0;
        for (; at + 8 < n; at += 8)
            h = detail::mixWord(h, detail::readBytes(name, at, 8));
        return detail::mixWord(h, detail::readBytes(name, n - 8, 8)); // the last eight, overlapping
    }
    if (n >= 4) // first four and last four, overlapping
        return detail::mixWord(h, detail::readBytes(name, 0, 4) | detail::readBytes(name, n - 4, 4) << 32);
    return n ? detail::mixWord(h, detail::readBytes(name, 0, n)) : h;
}

// The bit of an operation's hash in a class's set of them (ClassInfo::operationBits).
constexpr std::uint64_t operationBit(std::uint64_t hash) {
    return std::uint64_t{1} << (hash >> 58);
}

// Whether two names are the same text, compared a word at a time: the lookup confirms every hash hit.
constexpr bool sameName(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n < 8 || std::is_constant_evaluated()) return a == b;
    for (std::size_t at = 0; at + 8 < n; at += 8)
        if (detail::readBytes(a, at, 8) != detail::readBytes(b, at, 8)) return false;
    return detail::readBytes(a, n - 8, 8) == detail::readBytes(b, n - 8, 8);
}

// An operation name with its hash worked out once (at compile time for a literal).
struct OperationName {
    consteval OperationName(const char* literal) : text(literal), hash(hashOperationName(literal)) {}
    static OperationName runtime(std::string_view name) {
        return OperationName(name, hashOperationName(name));
    }
    std::string_view text;
    std::uint64_t hash;

private:
    constexpr OperationName(std::string_view t, std::uint64_t h) : text(t), hash(h) {}
};

struct FieldInfo {
    std::string name;
    std::string typeName;
    bool required = false;
    std::function<void(const Json&, void* object, ReadContext&)> read;
    std::function<Json(const void* object)> write;
};

struct OperationInfo {
    using Thunk = void (*)(Behaviour&, const Arg&, const std::byte* storage);
    std::string name;
    std::uint64_t hash = 0;
    ArgKind parameter = ArgKind::None;
    Thunk thunk = nullptr;
    alignas(void*) std::byte storage[2 * sizeof(void*)]{};

    void invoke(Behaviour& self, const Arg& arg) const { thunk(self, arg, storage); }
};

// Fields of a plain record (a struct inside a component, such as one level's data).
class RecordInfo {
public:
    std::string name;
    std::vector<FieldInfo> fields;
    const FieldInfo* findField(std::string_view field) const;
};

class ClassInfo : public RecordInfo {
public:
    std::uint32_t type = 0;
    int order = 0; // execution order: lower runs first in every step
    std::vector<OperationInfo> operations;
    std::uint64_t operationBits = 0; // operationBit of each operation's hash
    // Static fields shared by every instance (cross-component state), read and set with no object.
    std::vector<FieldInfo> statics;
    std::unique_ptr<PoolBase> (*makePool)(const ClassInfo&) = nullptr;
    std::size_t rank = 0; // position in (order, name); set by the registry
    // Checks what fields alone cannot (a state against its model, a bone against the skeleton); run by the
    // scene reader once every entity and field of the file is read. Reports through the context.
    std::function<void(const Behaviour&, ReadContext&)> check;

    // The hash picks the candidate and the text confirms it: a scene's string that happens to share a
    // hash with an operation's name must not call that operation.
    const OperationInfo* findOperation(std::uint64_t hash, std::string_view operation) const {
        for (const OperationInfo& op : operations)
            if (op.hash == hash && sameName(op.name, operation)) return &op;
        return nullptr;
    }
    const OperationInfo* findOperation(std::string_view operation) const {
        return findOperation(hashOperationName(operation), operation);
    }
    const FieldInfo* findStatic(std::string_view field) const {
        for (const FieldInfo& f : statics)
            if (f.name == field) return &f;
        return nullptr;
    }
};

} // namespace engine
