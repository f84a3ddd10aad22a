// One table per component class: its name, execution order, fields (name -> member) and operations
// (name -> member function). The scene reader, validation, messages, UI bindings, animation events,
// the automation runner and any inspector all read the same table.
#pragma once

#include "engine/reflect/arg.h"
#include "engine/time/callback.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

// An operation name with its hash worked out once (at compile time for a literal).
struct OperationName {
    consteval OperationName(const char* literal) : text(literal), hash(hashName(literal)) {}
    static OperationName runtime(std::string_view name) { return OperationName(name, hashName(name)); }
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
            if (op.hash == hash && op.name == operation) return &op;
        return nullptr;
    }
    const OperationInfo* findOperation(std::string_view operation) const {
        return findOperation(hashName(operation), operation);
    }
    const FieldInfo* findStatic(std::string_view field) const {
        for (const FieldInfo& f : statics)
            if (f.name == field) return &f;
        return nullptr;
    }
};

} // namespace engine
