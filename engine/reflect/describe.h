// The builder a class or record fills in its static describe(): fields by member pointer, operations by
// member function pointer. Members of a base class may be listed too.
//
//   static void describe(Describe<LevelManager>& d) {
//       d.field("Levels", &LevelManager::Levels).field("Objectives", &LevelManager::Objectives);
//       d.op("Pause", &LevelManager::Pause).op("OnLevelCheck", &LevelManager::OnLevelCheck);
//   }
#pragma once

#include "engine/core/check.h"
#include "engine/reflect/class_info.h"
#include "engine/reflect/codec.h"

#include <fmt/format.h>

#include <cstring>

namespace engine {

template <class T>
class Describe {
public:
    explicit Describe(RecordInfo& info) : m_info(info) {}

    template <class V, class Owner>
    Describe& field(std::string name, V Owner::*member) {
        static_assert(std::is_base_of_v<Owner, T>);
        V T::*m = member;
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = Codec<V>::typeName();
        f.read = [m](const Json& j, void* object, ReadContext& ctx) {
            Codec<V>::read(j, static_cast<T*>(object)->*m, ctx);
        };
        f.write = [m](const void* object) { return Codec<V>::write(static_cast<const T*>(object)->*m); };
        m_info.fields.push_back(std::move(f));
        return *this;
    }
    // A static field of the class: no scene sets it, but the automation runner reads and sets it by
    // "Class.field", so every shared static a rule depends on is listed here beside the instance fields.
    template <class V>
    Describe& staticField(std::string name, V* variable) {
        static_assert(std::is_base_of_v<Behaviour, T>, "only components list statics");
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = Codec<V>::typeName();
        f.read = [variable](const Json& j, void*, ReadContext& ctx) { Codec<V>::read(j, *variable, ctx); };
        f.write = [variable](const void*) { return Codec<V>::write(*variable); };
        static_cast<ClassInfo&>(m_info).statics.push_back(std::move(f));
        return *this;
    }
    // The last field must be set by the data.
    Describe& required() {
        m_info.fields.back().required = true;
        return *this;
    }
    // The last field's number must lie in lo..hi; a value outside is refused and the field keeps its default.
    Describe& range(double lo, double hi) {
        FieldInfo& f = m_info.fields.back();
        f.read = [inner = std::move(f.read), lo, hi](const Json& j, void* object, ReadContext& ctx) {
            if (j.is_number() && !(j.get<double>() >= lo && j.get<double>() <= hi))
                return ctx.error(fmt::format("{} is outside {}..{}", jsonExcerpt(j), lo, hi));
            inner(j, object, ctx);
        };
        return *this;
    }
    // The last field's list (or text) must be given and not empty: the code picks from it.
    Describe& nonEmpty() {
        FieldInfo& f = m_info.fields.back();
        f.required = true;
        f.read = [inner = std::move(f.read)](const Json& j, void* object, ReadContext& ctx) {
            if ((j.is_array() && j.empty()) || (j.is_string() && j.get_ref<const std::string&>().empty()))
                return ctx.error("must not be empty");
            inner(j, object, ctx);
        };
        return *this;
    }

    template <class Owner>
    Describe& op(std::string name, void (Owner::*fn)()) {
        return add<Owner>(
            std::move(name), ArgKind::None, fn,
            [](Behaviour& self, const Arg&, const std::byte* s) { call<void (Owner::*)()>(self, s); });
    }
    template <class Owner>
    Describe& op(std::string name, void (Owner::*fn)(int)) {
        return add<Owner>(std::move(name), ArgKind::Int, fn,
                          [](Behaviour& self, const Arg& a, const std::byte* s) {
                              call<void (Owner::*)(int)>(self, s, a.asInt());
                          });
    }
    template <class Owner>
    Describe& op(std::string name, void (Owner::*fn)(float)) {
        return add<Owner>(std::move(name), ArgKind::Float, fn,
                          [](Behaviour& self, const Arg& a, const std::byte* s) {
                              call<void (Owner::*)(float)>(self, s, a.asFloat());
                          });
    }
    template <class Owner>
    Describe& op(std::string name, void (Owner::*fn)(bool)) {
        return add<Owner>(std::move(name), ArgKind::Bool, fn,
                          [](Behaviour& self, const Arg& a, const std::byte* s) {
                              call<void (Owner::*)(bool)>(self, s, a.asBool());
                          });
    }
    template <class Owner>
    Describe& op(std::string name, void (Owner::*fn)(const std::string&)) {
        return add<Owner>(std::move(name), ArgKind::Text, fn,
                          [](Behaviour& self, const Arg& a, const std::byte* s) {
                              call<void (Owner::*)(const std::string&)>(self, s, a.asText());
                          });
    }

    // A data check run after the whole file is read (see ClassInfo::check).
    template <class Owner>
    Describe& check(void (Owner::*fn)(ReadContext&) const) {
        static_assert(std::is_base_of_v<Behaviour, T>, "only components have data checks");
        static_cast<ClassInfo&>(m_info).check = [fn](const Behaviour& self, ReadContext& ctx) {
            (static_cast<const Owner&>(static_cast<const T&>(self)).*fn)(ctx);
        };
        return *this;
    }

private:
    template <class Fn, class... A>
    static void call(Behaviour& self, const std::byte* storage, A&&... args) {
        Fn fn = nullptr;
        std::memcpy(&fn, storage, sizeof(fn));
        using Owner = typename MemberOwner<Fn>::type;
        (static_cast<Owner&>(static_cast<T&>(self)).*fn)(std::forward<A>(args)...);
    }
    template <class Fn>
    struct MemberOwner;
    template <class R, class O, class... A>
    struct MemberOwner<R (O::*)(A...)> {
        using type = O;
    };

    template <class Owner, class Fn>
    Describe& add(std::string name, ArgKind kind, Fn fn, OperationInfo::Thunk thunk) {
        static_assert(std::is_base_of_v<Behaviour, T>, "only components have operations");
        static_assert(std::is_base_of_v<Owner, T>);
        static_assert(sizeof(Fn) <= sizeof(OperationInfo::storage));
        auto& info = static_cast<ClassInfo&>(m_info);
        for (const OperationInfo& other : info.operations)
            engine::check(other.name != name, "{}: operation {} is described twice", info.name, name);
        OperationInfo op;
        op.hash = hashOperationName(name);
        op.name = std::move(name);
        op.parameter = kind;
        op.thunk = thunk;
        std::memcpy(op.storage, &fn, sizeof(fn));
        info.operationBits |= operationBit(op.hash);
        info.operations.push_back(std::move(op));
        return *this;
    }

    RecordInfo& m_info;
};

template <class R>
const RecordInfo& recordInfo() {
    static const RecordInfo info = [] {
        RecordInfo i;
        Describe<R> d(i);
        R::describe(d);
        return i;
    }();
    return info;
}

} // namespace engine
