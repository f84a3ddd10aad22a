/*
 * Guards both changes with m_held, set before the bindings run so that a repeated call from one
 * returns early.
 */
#include "engine/ui/pointer_handler.h"

namespace engine {

void PointerHandler::pointerDown() {
    if (m_held) return;
    m_held = true;
    invokeBindings(world(), onPointerDown, entity());
}

void PointerHandler::pointerUp() {
    if (!m_held) return;
    m_held = false;
    invokeBindings(world(), onPointerUp, entity());
}

} // namespace engine
