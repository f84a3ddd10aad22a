// Compiles and links a GL ES 3 program from vertex and fragment source; a failure comes back as the
// driver's log so a broken shader is reported, not drawn black.
#pragma once

#include "engine/window/gl_object.h"

#include <string>

namespace engine {

// An empty program and `error` set when either stage or the link fails.
GlProgram buildProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

} // namespace engine
