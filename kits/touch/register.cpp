/*
 * Both components write to the shared Input from their frame tick, and both are registered at the
 * kInput order.
 */
#include "kits/touch/register.h"

#include "engine/reflect/registry.h"
#include "kits/touch/touch_axes.h"
#include "kits/touch/touch_button.h"

namespace kits {

void registerTouchKit(engine::ClassRegistry& registry) {
    registry.add<TouchAxes>("TouchAxes", engine::order::kInput);
    registry.add<TouchButton>("TouchButton", engine::order::kInput);
}

} // namespace kits
