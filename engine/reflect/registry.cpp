/*
 * Keeps the registry's lookup tables in step with the classes it owns, and finds names by linear
 * scan. A registration stores its class first and then calls index(), which rebuilds the ordered
 * list from the owned classes.
 */
#include "engine/reflect/registry.h"

#include <algorithm>

namespace engine {

void ClassRegistry::index(ClassInfo& info) {
    if (info.type >= m_byType.size()) m_byType.resize(info.type + 1, nullptr);
    m_byType[info.type] = &info;
    m_ordered.clear();
    for (const auto& c : m_classes)
        m_ordered.push_back(c.get());
    std::sort(m_ordered.begin(), m_ordered.end(), [](const ClassInfo* a, const ClassInfo* b) {
        return a->order != b->order ? a->order < b->order : a->name < b->name;
    });
    // One insertion can shift others, so every rank is rewritten: B alone has rank 0, and adding A
    // at the same order moves it to 1.
    for (std::size_t i = 0; i < m_ordered.size(); ++i)
        const_cast<ClassInfo*>(m_ordered[i])->rank = i;
}

const ClassInfo* ClassRegistry::find(std::string_view name) const {
    for (const auto& c : m_classes)
        if (c->name == name) return c.get();
    return nullptr;
}

const FieldInfo* RecordInfo::findField(std::string_view field) const {
    for (const FieldInfo& f : fields)
        if (f.name == field) return &f;
    return nullptr;
}

} // namespace engine
