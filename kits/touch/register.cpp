#include "kits/touch/register.h"

#include "engine/reflect/registry.h"
#include "kits/touch/touch_axes.h"
#include "kits/touch/touch_button.h"

namespace kits {

void registerTouchKit(engine::ClassRegistry& registry) {
    // Before the controllers that read the axes, so they see this frame's input.
    registry.add<TouchAxes>("TouchAxes", -100);
    registry.add<TouchButton>("TouchButton", -100);
}

} // namespace kits
