/*
 * All state is static. install() fills the real* pointers from SDL and points epoxy's globals at
 * the wrappers below. Each wrapper updates current or a live-name set and forwards to the real
 * function, calling it first where it needs the names the driver wrote. Counts grow until
 * resetCounts(), the live sets are never cleared, and nothing puts the original pointers back.
 */
#ifndef QUILLMOOR_TEST_SUPPORT_GLHOOKS_H
#define QUILLMOOR_TEST_SUPPORT_GLHOOKS_H

// Counts the GL work of the engine from outside it: libepoxy dispatches every
// GL call through a global function pointer, so replacing a few of those
// pointers with counting wrappers watches the engine's one draw path and its
// object creation without touching (or slowing) the engine itself. Header
// only, shared by the soak test and the benchmarks.
//
// Install once, after the GL context is current (GLHooks::install()).

#include <chrono>
#include <cstdint>
#include <unordered_set>

#include <SDL.h>
#include <epoxy/gl.h>

struct GLCounts {
    uint64_t drawCalls = 0;
    uint64_t triangles = 0;       // of GL_TRIANGLES draws
    uint64_t otherPrimitives = 0; // vertices of lines, points and strips
    // Counts every name requested, including any the driver left zero.
    uint64_t objectsCreated = 0;  // buffers, textures, framebuffers, renderbuffers,
                                  // vertex arrays, shaders and programs
    uint64_t textureUploads = 0;  // glTexImage2D calls
    uint64_t bufferUploads = 0;   // glBufferData calls
    // Texture bytes assume four bytes a texel whatever the format: a 64 x 32 upload adds 8192.
    // Buffer bytes are the size passed.
    uint64_t uploadBytes = 0;     // bytes of both
    // Includes glGenerateMipmap, which adds time but no upload count or bytes.
    double uploadSeconds = 0.0;   // wall time inside uploads and mipmap generation
};

class GLHooks {
public:
    // Every one of the fourteen entry points must resolve before any epoxy pointer is replaced, so
    // a failure leaves dispatch untouched. A later call returns true without resolving again.
    static bool install() {
        if (installed)
            return true;
        if (!(resolve(realDrawArrays, "glDrawArrays") &&
              resolve(realDrawElements, "glDrawElements") &&
              resolve(realGenBuffers, "glGenBuffers") &&
              resolve(realDeleteBuffers, "glDeleteBuffers") &&
              resolve(realGenTextures, "glGenTextures") &&
              resolve(realDeleteTextures, "glDeleteTextures") &&
              resolve(realGenFramebuffers, "glGenFramebuffers") &&
              resolve(realGenRenderbuffers, "glGenRenderbuffers") &&
              resolve(realGenVertexArrays, "glGenVertexArrays") &&
              resolve(realCreateShader, "glCreateShader") &&
              resolve(realCreateProgram, "glCreateProgram") &&
              resolve(realTexImage2D, "glTexImage2D") &&
              resolve(realGenerateMipmap, "glGenerateMipmap") &&
              resolve(realBufferData, "glBufferData")))
            return false;

        // From here on every call through the epoxy_gl names reaches a wrapper. The wrappers call
        // the pointers from SDL_GL_GetProcAddress, not epoxy's globals, so none calls itself.
        epoxy_glDrawArrays = drawArrays;
        epoxy_glDrawElements = drawElements;
        epoxy_glGenBuffers = genBuffers;
        epoxy_glDeleteBuffers = deleteBuffers;
        epoxy_glGenTextures = genTextures;
        epoxy_glDeleteTextures = deleteTextures;
        epoxy_glGenFramebuffers = genFramebuffers;
        epoxy_glGenRenderbuffers = genRenderbuffers;
        epoxy_glGenVertexArrays = genVertexArrays;
        epoxy_glCreateShader = createShader;
        epoxy_glCreateProgram = createProgram;
        epoxy_glTexImage2D = texImage2D;
        epoxy_glGenerateMipmap = generateMipmap;
        epoxy_glBufferData = bufferData;
        installed = true;
        return true;
    }

    static bool isInstalled() { return installed; }

    static GLCounts& counts() { return current; }
    // Clears the totals only; the texture and buffer sets keep their live names.
    static void resetCounts() { current = GLCounts(); }

    // Names made since install() and not deleted yet.
    static size_t liveTextures() { return textures.size(); }
    // Names made before install() are never in the sets, and deleting them later erases nothing.
    static size_t liveBuffers() { return buffers.size(); }

private:
    template <typename F> static bool resolve(F& f, const char* name) {
        // SDL returns an untyped pointer, cast here to the GL function type.
        f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
        return f != nullptr;
    }

    // Integer division: 7 vertices give 2 triangles.
    static uint64_t triangleCount(GLenum mode, GLsizei count) {
        return (mode == GL_TRIANGLES) ? static_cast<uint64_t>(count) / 3 : 0;
    }

    // Other modes add vertices, not primitives: a 6-vertex strip adds 6 to otherPrimitives.
    static void countDraw(GLenum mode, GLsizei count) {
        current.drawCalls++;
        if (mode == GL_TRIANGLES)
            current.triangles += triangleCount(mode, count);
        else
            current.otherPrimitives += static_cast<uint64_t>(count);
    }

    // Zero names stay out of the set, but objectsCreated still grows by n.
    static void track(std::unordered_set<GLuint>& live, GLsizei n, const GLuint* names) {
        for (GLsizei i = 0; i < n; i++)
            if (names[i] != 0)
                live.insert(names[i]);
        current.objectsCreated += static_cast<uint64_t>(n);
    }

    // Erasing a name the set lacks, such as zero, does nothing.
    static void untrack(std::unordered_set<GLuint>& live, GLsizei n, const GLuint* names) {
        for (GLsizei i = 0; i < n; i++)
            live.erase(names[i]);
    }

    // The destructor adds the elapsed time when the wrapper returns, so the real call made after
    // the timer starts is inside the span.
    struct UploadTimer {
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        ~UploadTimer() {
            current.uploadSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    };

    static void GLAPIENTRY drawArrays(GLenum mode, GLint first, GLsizei count) {
        countDraw(mode, count);
        realDrawArrays(mode, first, count);
    }
    static void GLAPIENTRY drawElements(GLenum mode, GLsizei count, GLenum type,
                                        const void* indices) {
        countDraw(mode, count);
        realDrawElements(mode, count, type, indices);
    }
    static void GLAPIENTRY genBuffers(GLsizei n, GLuint* names) {
        // The real call runs first because track reads the names it writes.
        realGenBuffers(n, names);
        track(buffers, n, names);
    }
    static void GLAPIENTRY deleteBuffers(GLsizei n, const GLuint* names) {
        untrack(buffers, n, names);
        realDeleteBuffers(n, names);
    }
    static void GLAPIENTRY genTextures(GLsizei n, GLuint* names) {
        realGenTextures(n, names);
        track(textures, n, names);
    }
    static void GLAPIENTRY deleteTextures(GLsizei n, const GLuint* names) {
        untrack(textures, n, names);
        realDeleteTextures(n, names);
    }
    static void GLAPIENTRY genFramebuffers(GLsizei n, GLuint* names) {
        realGenFramebuffers(n, names);
        // Framebuffers, renderbuffers and vertex arrays are counted but not tracked as live.
        current.objectsCreated += static_cast<uint64_t>(n);
    }
    static void GLAPIENTRY genRenderbuffers(GLsizei n, GLuint* names) {
        realGenRenderbuffers(n, names);
        current.objectsCreated += static_cast<uint64_t>(n);
    }
    static void GLAPIENTRY genVertexArrays(GLsizei n, GLuint* names) {
        realGenVertexArrays(n, names);
        current.objectsCreated += static_cast<uint64_t>(n);
    }
    static GLuint GLAPIENTRY createShader(GLenum type) {
        // Counted before the real call, even if it returns 0.
        current.objectsCreated++;
        return realCreateShader(type);
    }
    static GLuint GLAPIENTRY createProgram() {
        current.objectsCreated++;
        return realCreateProgram();
    }
    static void GLAPIENTRY texImage2D(GLenum target, GLint level, GLint internalformat,
                                      GLsizei width, GLsizei height, GLint border, GLenum format,
                                      GLenum type, const void* pixels) {
        UploadTimer timer;
        current.textureUploads++;
        // Every level and every call counts, so re-uploading a texture adds its bytes again.
        current.uploadBytes += static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
        realTexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
    }
    static void GLAPIENTRY generateMipmap(GLenum target) {
        UploadTimer timer;
        realGenerateMipmap(target);
    }
    static void GLAPIENTRY bufferData(GLenum target, GLsizeiptr size, const void* data,
                                      GLenum usage) {
        UploadTimer timer;
        current.bufferUploads++;
        // Counted even when data is null and only storage is reserved.
        current.uploadBytes += static_cast<uint64_t>(size);
        realBufferData(target, size, data, usage);
    }

    // Inline statics give one copy per program, shared by every file that includes this header.
    static inline bool installed = false;
    static inline GLCounts current;
    static inline std::unordered_set<GLuint> textures;
    static inline std::unordered_set<GLuint> buffers;

    // Null until install() resolves them.
    static inline PFNGLDRAWARRAYSPROC realDrawArrays = nullptr;
    static inline PFNGLDRAWELEMENTSPROC realDrawElements = nullptr;
    static inline PFNGLGENBUFFERSPROC realGenBuffers = nullptr;
    static inline PFNGLDELETEBUFFERSPROC realDeleteBuffers = nullptr;
    static inline PFNGLGENTEXTURESPROC realGenTextures = nullptr;
    static inline PFNGLDELETETEXTURESPROC realDeleteTextures = nullptr;
    static inline PFNGLGENFRAMEBUFFERSPROC realGenFramebuffers = nullptr;
    static inline PFNGLGENRENDERBUFFERSPROC realGenRenderbuffers = nullptr;
    static inline PFNGLGENVERTEXARRAYSPROC realGenVertexArrays = nullptr;
    static inline PFNGLCREATESHADERPROC realCreateShader = nullptr;
    static inline PFNGLCREATEPROGRAMPROC realCreateProgram = nullptr;
    static inline PFNGLTEXIMAGE2DPROC realTexImage2D = nullptr;
    static inline PFNGLGENERATEMIPMAPPROC realGenerateMipmap = nullptr;
    static inline PFNGLBUFFERDATAPROC realBufferData = nullptr;
};

#endif
