/*
 * Builds shader programs and sets uniforms and texture sampling through OpenGL. MakeProgram
 * compiles both stages and links them, deleting what it has created at each failure, so the caller
 * owns only a program returned as nonzero. These calls need a current GL context.
 */
#include "host/window/Gl.h"

#include <vector>

namespace host::gl {
namespace {

GLuint Compile(GLenum kind, const char* source, std::string& error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // The reported length includes the closing zero. At least one zeroed char is kept so that
    // data() is a valid empty string when there is no log.
    std::vector<char> log(std::size_t(len > 0 ? len : 1));
    glGetShaderInfoLog(s, GLsizei(log.size()), nullptr, log.data());
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GLuint MakeProgram(const char* vs, const char* fs, std::string& error) {
  // The first failure ends the build, so error describes one stage only, and it is left untouched
  // on success.
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion here; GL frees them along with the program, so
  // the failure path below needs just glDeleteProgram.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(std::size_t(len > 0 ? len : 1));
    glGetProgramInfoLog(p, GLsizei(log.size()), nullptr, log.data());
    error = std::string("link: ") + log.data();
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// The location is looked up in p, but glUniform calls write to the program in use, so p must be
// current. A name that is not found gives -1. The same holds for the setters below.
void SetMat4(GLuint p, const char* name, const Mat4& m) {
  GLint loc = glGetUniformLocation(p, name);
  // Our matrices are (row, column) with column vectors; GL reads columns first.
  if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_TRUE, &m.m[0][0]);
}
void SetVec3(GLuint p, const char* name, const Vec3& v) {
  GLint loc = glGetUniformLocation(p, name);
  if (loc >= 0) glUniform3f(loc, v.x, v.y, v.z);
}
void SetVec4(GLuint p, const char* name, const Color& c) {
  GLint loc = glGetUniformLocation(p, name);
  if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
}
void SetFloat(GLuint p, const char* name, float v) {
  GLint loc = glGetUniformLocation(p, name);
  if (loc >= 0) glUniform1f(loc, v);
}
void SetInt(GLuint p, const char* name, int v) {
  GLint loc = glGetUniformLocation(p, name);
  if (loc >= 0) glUniform1i(loc, v);
}

// These settings belong to the texture bound on the active unit, not to the unit, and stay with it
// until changed. A mipmap minFilter needs a complete set of mip levels.
void SetSampling(GLint minFilter, GLint magFilter, GLint wrap) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

}  // namespace host::gl
