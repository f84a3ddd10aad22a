// The tags a round or a mover picks its targets by: a short list held in place, so a round's default
// ("Enemy") costs no heap block when it is spawned.
#pragma once

#include "engine/reflect/small_list.h"

#include <string>

namespace kits {

using TargetTags = engine::SmallList<std::string, 8>;

} // namespace kits
