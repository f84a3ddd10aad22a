/*
 * Turns two GLSL sources into one linked GL program, stopping at the first step that fails. Each
 * stage goes through compile, then both are attached and linked. A failure puts the driver's log
 * into the error string behind a prefix naming the step, and an empty object goes back.
 */
#include "engine/window/shader_program.h"

#include <vector>

namespace engine {

namespace {

std::string infoLog(GLuint id, bool program) {
    GLint length = 0;
    program ? glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length)
            : glGetShaderiv(id, GL_INFO_LOG_LENGTH, &length);
    // At least one byte, so a reported length of 0 still leaves a terminated empty string to
    // return.
    std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    program ? glGetProgramInfoLog(id, length, nullptr, text.data())
            : glGetShaderInfoLog(id, length, nullptr, text.data());
    return text.data();
}

GlShader compile(GLenum stage, const char* source, std::string& error) {
    GlShader shader(glCreateShader(stage));
    glShaderSource(shader.id(), 1, &source, nullptr);
    glCompileShader(shader.id());
    GLint ok = GL_FALSE;
    glGetShaderiv(shader.id(), GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    error =
        (stage == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + infoLog(shader.id(), false);
    return {};
}

} // namespace

// The error string is written only on failure and not cleared on success, so callers must test the
// returned program, not the string.
GlProgram buildProgram(const char* vertexSource, const char* fragmentSource, std::string& error) {
    const GlShader vertex = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vertex) return {};
    const GlShader fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fragment) return {};
    GlProgram program = GlProgram::create();
    glAttachShader(program.id(), vertex.id());
    glAttachShader(program.id(), fragment.id());
    glLinkProgram(program.id());
    GLint ok = GL_FALSE;
    glGetProgramiv(program.id(), GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return program;
    error = "link: " + infoLog(program.id(), true);
    return {};
}

} // namespace engine
