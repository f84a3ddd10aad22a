// Owning handles for GL ES 3 objects (buffers, vertex arrays, textures, shaders, programs): each is
// deleted exactly once, when its handle goes, and handles move but never copy.
#pragma once

#include <GLES3/gl3.h>

#include <utility>

namespace engine {

// Traits supply how an object is made and deleted. Id 0 means nothing is owned, which is also how
// GL treats 0, so an empty handle makes no GL call when it goes. Deleting needs the GL context, so
// handles must be destroyed while it is still current.
template <class Traits>
class GlObject {
public:
    GlObject() = default;
    explicit GlObject(GLuint id) : m_id(id) {}
    ~GlObject() { reset(); }
    GlObject(GlObject&& other) noexcept : m_id(std::exchange(other.m_id, 0)) {}
    GlObject& operator=(GlObject&& other) noexcept {
        // Without this test, moving a handle onto itself would delete its object and leave it
        // empty.
        if (this != &other) {
            reset();
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    GlObject(const GlObject&) = delete;
    GlObject& operator=(const GlObject&) = delete;

    static GlObject create() { return GlObject(Traits::create()); }
    GLuint id() const { return m_id; }
    explicit operator bool() const { return m_id != 0; }
    void reset() {
        if (m_id) Traits::destroy(m_id);
        // Clearing the id makes a second reset, or the destructor after a reset, harmless.
        m_id = 0;
    }

private:
    GLuint m_id = 0;
};

struct GlBufferTraits {
    static GLuint create() {
        GLuint id = 0;
        glGenBuffers(1, &id);
        return id;
    }
    static void destroy(GLuint id) { glDeleteBuffers(1, &id); }
};

struct GlVertexArrayTraits {
    static GLuint create() {
        GLuint id = 0;
        glGenVertexArrays(1, &id);
        return id;
    }
    static void destroy(GLuint id) { glDeleteVertexArrays(1, &id); }
};

struct GlTextureTraits {
    static GLuint create() {
        GLuint id = 0;
        glGenTextures(1, &id);
        return id;
    }
    static void destroy(GLuint id) { glDeleteTextures(1, &id); }
};

// Has no create, since glCreateShader needs a shader type. GlObject::create is a template member
// compiled only when called, so shader handles are made from an existing id.
struct GlShaderTraits {
    static void destroy(GLuint id) { glDeleteShader(id); }
};

struct GlProgramTraits {
    static GLuint create() { return glCreateProgram(); }
    static void destroy(GLuint id) { glDeleteProgram(id); }
};

using GlBuffer = GlObject<GlBufferTraits>;
using GlVertexArray = GlObject<GlVertexArrayTraits>;
using GlTexture = GlObject<GlTextureTraits>;
using GlShader = GlObject<GlShaderTraits>;
using GlProgram = GlObject<GlProgramTraits>;

} // namespace engine
