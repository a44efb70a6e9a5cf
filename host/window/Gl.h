#pragma once
// OpenGL 3.3 core entry points (linked directly from the system GL library)
// and small helpers for shaders and buffers. Internal to host/window.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

#include "host/math/Color.h"
#include "host/math/Mat4.h"

namespace host::gl {

// Compiles and links a program; 0 with the compiler's log in error on failure.
GLuint MakeProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

// Uniform setters by name on the program in use (missing names are ignored,
// as the driver may optimise unused uniforms away).
void SetMat4(GLuint program, const char* name, const Mat4& m);
void SetVec3(GLuint program, const char* name, const Vec3& v);
void SetVec4(GLuint program, const char* name, const Color& c);
void SetFloat(GLuint program, const char* name, float v);
void SetInt(GLuint program, const char* name, int v);

// Filters (minifying and magnifying) and wrap (both directions) of the bound 2D texture.
void SetSampling(GLint minFilter, GLint magFilter, GLint wrap);

}  // namespace host::gl
