/*
 * Finds nodes and clips by name with a linear scan, giving the index of the first match or -1 for
 * none.
 */
#include "engine/model/model.h"

namespace engine {

int Model::findNode(std::string_view node) const {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == node) return static_cast<int>(i);
    return -1;
}

int Model::findClip(std::string_view clip) const {
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == clip) return static_cast<int>(i);
    return -1;
}

} // namespace engine
