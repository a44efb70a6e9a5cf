/*
 * Runs a program in an SDL window: it feeds SDL events to Input, draws scene and interface with
 * OpenGL, presents the result and keeps audio queued. Create builds everything in dependency
 * order, and the destructor undoes as much of it as was done. Within a frame BeginFrame takes the
 * events, Render draws the scene, BeginGui and EndGui enclose the interface and end in the swap,
 * and EndFrame tops up the sound. These steps share Impl, where UpdateSizes refreshes the window's
 * measures and EnsureTargets fits the render targets to them. Screenshots are read before the
 * swap, or later from a target that still holds the frame.
 */
#include "host/window/WindowBackend.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#include <sanitizer/lsan_interface.h>

#include <string>
#include <string_view>
#include <vector>
// Defined in AddressSanitizer builds; elsewhere the two leak helpers below compile to nothing.
#define SOLVANE_LEAK_CHECKER 1
#endif

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include "host/app/Application.h"
#include "host/app/HostTypes.h"
#include "host/audio/AudioMixer.h"
#include "host/input/Input.h"
#include "host/input/InputSettings.h"
#include "host/render/Screen.h"
#include "host/services/Log.h"
#include "host/ui/Gui.h"
#include "host/ui/UiSystem.h"
#include "host/window/Gl.h"
#include "host/window/KeyMap.h"
#include "host/window/Png.h"
#include "host/window/Renderer.h"
#include "host/window/UiPainter.h"

namespace host {
namespace {

// Create starts this set and the destructor stops the same one. Audio is started apart from it, so
// a machine without sound still gets its window.
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;

// SDL's D-Bus connection keeps a buffer for the life of the process that is
// never freed, not even by SDL_Quit. While one of these is alive the leak
// checker ignores what is allocated on this thread.
class LibraryAllocationsIgnored {
 public:
  LibraryAllocationsIgnored() {
#ifdef SOLVANE_LEAK_CHECKER
    __lsan_disable();
#endif
  }
  ~LibraryAllocationsIgnored() {
#ifdef SOLVANE_LEAK_CHECKER
    __lsan_enable();
#endif
  }
  // A copy would call __lsan_enable once more than __lsan_disable.
  LibraryAllocationsIgnored(const LibraryAllocationsIgnored&) = delete;
  LibraryAllocationsIgnored& operator=(const LibraryAllocationsIgnored&) = delete;
};

// Mesa's GL driver keeps its caches in its own globals and is unloaded when SDL
// closes the display, without freeing them; the leak checker then sees that
// memory as lost. Under the checker the loaded drivers stay mapped until the
// process ends, as they do in a program that opens one window and exits.
void KeepGlDriversLoaded() {
#ifdef SOLVANE_LEAK_CHECKER
  // Paths are collected first and opened afterwards, so the set of loaded libraries is not touched
  // while it is being walked.
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        if (name.ends_with("_dri.so") || name.find("libgallium") != std::string_view::npos)
          static_cast<std::vector<std::string>*>(out)->emplace_back(name);
        // Zero continues the walk; another value would end it at this library.
        return 0;
      },
      &drivers);
  // RTLD_NOLOAD loads nothing new and RTLD_NODELETE pins what is already mapped, so the returned
  // handle can be dropped.
  for (const std::string& path : drivers) dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

// SDL numbers the middle button 2 and the right one 3, the reverse of the order wanted here, so
// subtracting one would swap them. BeginFrame does not pass on buttons that give -1.
int MouseButtonIndex(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

// Local time down to the millisecond, so several shots within one second get separate names; two
// in the same millisecond would share one.
std::string TimestampName() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::snprintf(buf, sizeof buf, "solvane-%04d%02d%02d-%02d%02d%02d-%03d.png", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms));
  return buf;
}

// A render target: colour and depth, multisampled or not.
struct Target {
  // These GL names have no destructor behind them: the owner must call Free while the context is
  // current. color names a texture or a renderbuffer, depending on the texture flag.
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0, samples = 0;
  bool texture = false;

  void Free() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (texture) {
      if (color) glDeleteTextures(1, &color);
    } else if (color) {
      glDeleteRenderbuffers(1, &color);
    }
    if (depth) glDeleteRenderbuffers(1, &depth);
    // Zeroed names allow a second call, and the zero size makes EnsureTargets build the target
    // again when it is next needed.
    fbo = color = depth = 0;
    width = height = 0;
  }

  // asTexture: the colour is a texture (single-sampled only), for passes that read it.
  bool Make(int w, int h, int s, bool withDepth, bool asTexture = false) {
    Free();
    width = w;
    height = h;
    samples = s;
    // Decides which delete call Free uses later. A multisampled colour stays a renderbuffer, since
    // the enlarging shader reads a plain sampler2D.
    texture = asTexture && s == 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (texture) {
      glGenTextures(1, &color);
      glBindTexture(GL_TEXTURE_2D, color);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      // A new texture's default minifying filter expects mipmaps, and with just level 0 it would
      // be incomplete and could not be sampled properly.
      gl::SetSampling(GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE);
      glBindTexture(GL_TEXTURE_2D, 0);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    } else {
      glGenRenderbuffers(1, &color);
      glBindRenderbuffer(GL_RENDERBUFFER, color);
      if (s > 0) glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, h);
      else glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    }
    // Depth must have the same sample count as the colour, or the framebuffer is incomplete.
    if (withDepth) {
      glGenRenderbuffers(1, &depth);
      glBindRenderbuffer(GL_RENDERBUFFER, depth);
      if (s > 0) glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH24_STENCIL8, w, h);
      else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    // When this is false the names stay allocated until the next Make or Free.
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
  }
};

// A quad of two triangles over the whole window (software renderers copy
// axis-aligned textured rectangles on a fast path) reading the nearest texel.
const char* kEnlargeVS = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2((gl_VertexID & 1) == 1 ? 1.0 : -1.0, gl_VertexID >= 2 ? 1.0 : -1.0);
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Picking the nearest texel is left to the sampling state set in Target::Make.
const char* kEnlargeFS = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
out vec4 frag;
void main() { frag = texture(uScene, vUv); }
)";

}  // namespace

// The state behind WindowBackend. Its GL objects and SDL handles depend on one another, so the
// destructor releases them by hand in a fixed order instead of leaving it to the members.
struct WindowBackend::Impl {
  WindowOptions options;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ImGuiContext* imgui = nullptr;
  // Kept apart so that the destructor shuts down just the backend that started.
  bool imguiSdl = false, imguiGl = false;
  std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>();
  UiPainter painter;
  Target scene;    // multisampled scene and GUI
  Target resolved;  // what is shown and captured, when the scene target is multisampled
  Target reduced;   // the scene at a reduced render scale, enlarged into `scene` before the interface
  // The count the scene target should have: SetQuality sets it, and EnsureTargets lowers it to 0
  // when the driver refuses.
  int samples = 0;
  int maxSamples = 0;
  RenderQuality quality = RenderQuality::High;
  // Drawable pixels per window point: 2 when a window 800 points wide has 1600 pixels.
  float ratio = 1.0f;
  int drawableW = 0, drawableH = 0;
  int windowW = 0, windowH = 0;
  bool fullScreen = false;
  bool haveFrame = false;
  // Served and cleared in EndGui; an empty entry asks for a timestamped name in screenshotFolder.
  std::vector<std::string> pendingShots;
  SDL_AudioDeviceID audio = 0;
  int audioRate = 48000;
  std::vector<float> mixBuffer;
  std::vector<SDL_GameController*> controllers;
  bool sdlStarted = false;
  bool inputConfigured = false;  // bindings read from the application's project file

  void UpdateSizes() {
    SDL_GetWindowSize(window, &windowW, &windowH);
    SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
    // At least one pixel, so targets can still be made if a window reports no area.
    drawableW = std::max(1, drawableW);
    drawableH = std::max(1, drawableH);
    ratio = windowW > 0 ? float(drawableW) / float(windowW) : 1.0f;
    float ddpi = 96.0f;
    int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0) ddpi = 96.0f;
    Screen::SetSize(drawableW, drawableH, ratio, ddpi);
    // Read back from SDL rather than remembered, so a refused switch is noticed. The desktop
    // full-screen flag includes this bit, so the test covers both kinds.
    Uint32 flags = SDL_GetWindowFlags(window);
    fullScreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
  }

  // The scene's own size at the renderer's scale (the window's size at scale 1).
  void ReducedSize(int& w, int& h) const {
    // A 1280 x 720 window gives 640 x 360 at scale 0.5 and 1024 x 576 at 0.8.
    float s = std::clamp(renderer->settings.renderScale, 0.25f, 1.0f);
    w = std::max(1, int(std::lround(float(drawableW) * s)));
    h = std::max(1, int(std::lround(float(drawableH) * s)));
  }

  // Brings the targets in line with the current size, scale and sample count. Render and EndGui
  // both call it, because any of these may change between them; when nothing did, it makes no GL
  // calls.
  void EnsureTargets() {
    int rw = 0, rh = 0;
    ReducedSize(rw, rh);
    // Compares rounded sizes, not the scale: a scale close to 1 can round to the full size and
    // then needs no reduced target.
    const bool scaled = rw != drawableW || rh != drawableH;
    if (!scaled) reduced.Free();
    else if (reduced.width != rw || reduced.height != rh || !reduced.fbo) reduced.Make(rw, rh, 0, true, true);
    // Including the sample count makes a quality change take effect here, even when the window
    // keeps its size.
    if (scene.width == drawableW && scene.height == drawableH && scene.samples == samples && scene.fbo) return;
    if (!scene.Make(drawableW, drawableH, samples, true) && samples > 0) {
      samples = 0;  // some drivers refuse multisampled targets
      scene.Make(drawableW, drawableH, 0, true);
    }
    // Without multisampling the scene target is shown as it is: one full-screen copy less.
    if (samples > 0) resolved.Make(drawableW, drawableH, 0, false);
    else resolved.Free();
  }

  // The single-sampled picture of the last frame.
  const Target& shown() const { return samples > 0 ? resolved : scene; }
  // At a reduced render scale, when asked, the frame is put together in the
  // window's own framebuffer: no full-size target of ours in between, one
  // full-size copy of the frame less (software renderers pay for every pixel
  // of every copy).
  bool direct() const { return reduced.fbo != 0 && options.presentDirect; }
  bool presentedDirect = false;  // the last frame went out that way (and cannot be read back)
  bool inGuiEnd = false;         // between the interface and the swap: the frame is in the back buffer

  // Enlarging the reduced scene. At a whole-number scale (low quality's
  // half) a quad over the window reads the nearest texel: a software
  // renderer pays for every window pixel here and a filtered blit costs
  // about twice as much. Other scales are blitted filtered, where nearest texels would give
  // rows and columns of uneven width.
  GLuint enlargeProgram = 0, enlargeVao = 0;
  // Remembers a failed compile, so it is tried and logged once and the blit serves from then on.
  bool enlargeFailed = false;

  // Stretches the reduced scene over the framebuffer named by into, where 0 is the window. reduced
  // must have been made, as its size divides below.
  void Enlarge(GLuint into) {
    if (!enlargeProgram && !enlargeFailed && reduced.texture) {
      std::string why;
      enlargeProgram = gl::MakeProgram(kEnlargeVS, kEnlargeFS, why);
      if (enlargeProgram) glGenVertexArrays(1, &enlargeVao);
      else Log::Warning("enlarging shader: " + why + "; using a blit");
      enlargeFailed = !enlargeProgram;
    }
    // 1280 x 720 from 640 x 360 is whole. A window 1281 wide at half scale rounds to 641, leaves a
    // remainder and takes the filtered blit.
    const bool whole = drawableW % reduced.width == 0 && drawableH % reduced.height == 0;
    if (!enlargeProgram || !whole) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, reduced.fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, into);
      glBlitFramebuffer(0, 0, reduced.width, reduced.height, 0, 0, drawableW, drawableH, GL_COLOR_BUFFER_BIT,
                        whole ? GL_NEAREST : GL_LINEAR);
      return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, into);
    glViewport(0, 0, drawableW, drawableH);
    // State left from drawing the scene could clip, hide or blend the quad, so each such test is
    // switched off.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(enlargeProgram);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, reduced.color);
    gl::SetInt(enlargeProgram, "uScene", 0);
    // The core profile wants a vertex array bound even without vertex data. The shader makes the
    // corners from gl_VertexID: 0 to 3 give (-1,-1), (1,-1), (-1,1) and (1,1), a strip of two
    // triangles.
    glBindVertexArray(enlargeVao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  // Deletes GL objects, so the destructor calls it before the context goes.
  void FreeEnlarge() {
    if (enlargeProgram) glDeleteProgram(enlargeProgram);
    if (enlargeVao) glDeleteVertexArrays(1, &enlargeVao);
    enlargeProgram = enlargeVao = 0;
  }

  // Window points to drawable pixels, origin bottom left.
  Vec2 ToPixels(float x, float y) const { return {x * ratio, float(drawableH) - y * ratio}; }

  // Failure is logged and leaves audio at 0, which MixAudio and the destructor read as no device;
  // Create carries on regardless.
  void OpenAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log::Info(std::string("audio: no audio system (") + SDL_GetError() + "), sounds are silent");
      return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    // The final 0 allows no changes to the format: SDL converts where needed, and MixAudio can
    // count on stereo floats.
    audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audio) {
      Log::Info(std::string("audio: no output device (") + SDL_GetError() + "), sounds are silent");
      // Balances the start above, since the destructor stops audio only when a device is open.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return;
    }
    audioRate = have.freq;
    // SDL opens devices paused, and queued sound would not play without this.
    SDL_PauseAudioDevice(audio, 0);
  }

  // Without a device the mixer is still advanced by dt, so it keeps moving through time although
  // nothing is heard.
  void MixAudio(float dt) {
    if (!audio) {
      AudioMixer::Instance().Advance(dt);
      return;
    }
    // Keep about 80 ms queued; everything is mixed here on the main thread.
    int queued = int(SDL_GetQueuedAudioSize(audio) / (2 * sizeof(float)));
    // At 48000 Hz the target is 3840 stereo frames; with 2000 still queued, 1840 are mixed now. A
    // full queue mixes nothing.
    int target = audioRate * 8 / 100;
    int need = std::min(target - queued, audioRate / 4);
    if (need <= 0) return;
    // need counts stereo frames, so the buffer holds twice as many floats, all zero before the
    // mixer gets it.
    mixBuffer.assign(std::size_t(need) * 2, 0.0f);
    AudioMixer::Instance().Mix(mixBuffer.data(), need, audioRate);
    SDL_QueueAudio(audio, mixBuffer.data(), Uint32(mixBuffer.size() * sizeof(float)));
  }

  void OpenController(int index) {
    if (!SDL_IsGameController(index)) return;
    if (SDL_GameController* c = SDL_GameControllerOpen(index)) {
      controllers.push_back(c);
      Input::SetGamepadConnected(true);
    }
  }

  // SDL reports an arrival with a device index but a removal with an instance id, so the
  // controller has to be found by comparing ids.
  void CloseController(SDL_JoystickID id) {
    for (auto it = controllers.begin(); it != controllers.end(); ++it) {
      if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == id) {
        SDL_GameControllerClose(*it);
        controllers.erase(it);
        // The erase invalidated the iterator, so the loop must not go on.
        break;
      }
    }
    // The gamepad stays connected for Input while another controller is open.
    if (controllers.empty()) Input::SetGamepadConnected(false);
  }
};

// A windowed program loads scenes of every host area's components.
WindowBackend::WindowBackend() : impl_(std::make_unique<Impl>()) { RegisterHostTypes(); }

// On an early return b is destroyed, and its destructor undoes the steps whose handles and flags
// are already set. So each handle or flag is stored in w as soon as its step succeeds.
std::unique_ptr<WindowBackend> WindowBackend::Create(const WindowOptions& options, std::string* error) {
  auto fail = [&](std::string why) -> std::unique_ptr<WindowBackend> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  std::unique_ptr<WindowBackend> b(new WindowBackend());
  Impl& w = *b->impl_;
  w.options = options;
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive as touches only
  // The click that brings the window to the front also reaches the program as a click.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  int started;
  {
    LibraryAllocationsIgnored dbusBuffer;
    started = SDL_InitSubSystem(kSubsystems);
  }
  if (started != 0) return fail(std::string("SDL: ") + SDL_GetError());
  w.sdlStarted = true;

  // These attributes apply to windows and contexts created afterwards, so they come before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // drawing happens in our own targets
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (options.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // The range --width and --height accept; sizes set directly in the options are clamped to it
  // instead of refused.
  int width = std::clamp(options.width, 64, 16384), height = std::clamp(options.height, 64, 16384);
  w.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!w.window) return fail(std::string("window: ") + SDL_GetError());
  w.context = SDL_GL_CreateContext(w.window);
  if (!w.context) return fail(std::string("OpenGL 3.3 context: ") + SDL_GetError());
  // Needs the context, because creating it is what loads the driver libraries being looked for.
  KeepGlDriversLoaded();
  SDL_GL_MakeCurrent(w.window, w.context);
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  w.maxSamples = int(maxSamples);

  std::string why;
  if (!w.renderer->Init(why)) return fail("renderer: " + why);
  // Comes after the GL_MAX_SAMPLES query, which caps the sample count chosen here.
  b->SetQuality(options.quality);

  IMGUI_CHECKVERSION();
  w.imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(w.imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini next to the program
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  ImGui::StyleColorsDark();
  ImGui::GetStyle().WindowRounding = 4.0f;
  ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w = 0.88f;
  // The fonts below are rasterised at the ratio this computes, so the order matters.
  w.UpdateSizes();
  w.painter.LoadFonts(w.ratio);
  w.imguiSdl = ImGui_ImplSDL2_InitForOpenGL(w.window, w.context);
  w.imguiGl = ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!w.imguiSdl || !w.imguiGl) return fail("Dear ImGui backends failed to start");

  // Goes before the controllers are opened, as opening one sets the gamepad state in Input.
  Input::Reset();
  for (int i = 0; i < SDL_NumJoysticks(); ++i) w.OpenController(i);
  if (options.audio) w.OpenAudio();
  w.EnsureTargets();
  return b;
}

// Takes down in dependency order what Create built, and also runs after a Create that stopped
// halfway, hence a check before each step.
WindowBackend::~WindowBackend() {
  Impl& w = *impl_;
  if (w.audio) {
    SDL_CloseAudioDevice(w.audio);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  for (SDL_GameController* c : w.controllers) SDL_GameControllerClose(c);
  if (w.imgui) {
    ImGui::SetCurrentContext(w.imgui);
    // The backends go before the ImGui context that holds their data, and while the GL context
    // owning their buffers still exists.
    if (w.imguiGl) ImGui_ImplOpenGL3_Shutdown();
    if (w.imguiSdl) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(w.imgui);
  }
  if (w.context) {
    w.scene.Free();
    w.resolved.Free();
    w.reduced.Free();
    w.FreeEnlarge();
    w.renderer.reset();  // GL objects go while the context exists
    SDL_GL_DeleteContext(w.context);
  }
  if (w.window) SDL_DestroyWindow(w.window);
  if (w.sdlStarted) SDL_QuitSubSystem(kSubsystems);
}

Renderer& WindowBackend::renderer() { return *impl_->renderer; }
SDL_Window* WindowBackend::window() const { return impl_->window; }
bool WindowBackend::audioOpen() const { return impl_->audio != 0; }
bool WindowBackend::fullScreen() const { return impl_->fullScreen; }

// ImGui keeps one global current context, so it is selected before its flags are read.
bool WindowBackend::imguiWantsMouse() const {
  ImGui::SetCurrentContext(impl_->imgui);
  return ImGui::GetIO().WantCaptureMouse;
}
bool WindowBackend::imguiWantsKeyboard() const {
  ImGui::SetCurrentContext(impl_->imgui);
  return ImGui::GetIO().WantCaptureKeyboard;
}

void WindowBackend::SetFullScreen(bool on) {
  Impl& w = *impl_;
  if (SDL_SetWindowFullscreen(w.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    Log::Warning(std::string("full screen: ") + SDL_GetError());
  // Runs even if the switch failed, so Screen is told the window's real state and not the wish.
  w.UpdateSizes();
  Screen::SetFullScreenState(w.fullScreen);
}

// Opens the frame: sizes first, then pending events, then Input::Update, so the frame's code sees
// input that matches the current window.
void WindowBackend::BeginFrame(Application& app) {
  Impl& w = *impl_;
  ImGui::SetCurrentContext(w.imgui);
  SDL_GL_MakeCurrent(w.window, w.context);
  w.UpdateSizes();
  // Waits for the first frame because the assets folder comes from the application, which Create
  // does not receive.
  if (!w.inputConfigured) {
    Input::Configure(InputSettings::FromProjectFile(app.options().assetsDir + "/project.json"));
    w.inputConfigured = true;
  }
  const bool capture = w.options.imguiCapturesInput;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // ImGui sees every event, even those withheld from the game below. Its capture flags were
    // worked out in an earlier ImGui frame, not from this event.
    ImGui_ImplSDL2_ProcessEvent(&e);
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
      case SDL_QUIT: quit_ = true; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          bool focused = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          // Keys held when the window lost focus would never see their release.
          if (!focused)
            for (int k = 1; k < int(KeyCode::Count); ++k) Input::SetKey(KeyCode(k), false);
          app.NotifyFocusChanged(focused);
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          quit_ = true;
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          w.UpdateSizes();
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool down = e.type == SDL_KEYDOWN;
        // A held key sends repeated presses; without this, holding F11 would flip full screen back
        // and forth.
        if (down && e.key.repeat) break;
        KeyCode key = KeyFromSdl(e.key.keysym.sym);
        // The shortcuts come before the capture test, so they also work while a tool window has
        // the keyboard. Input gets these keys as well unless the press is captured.
        if (down && key == KeyCode::F12) RequestScreenshot("");
        if (down && (key == KeyCode::F11 || (key == KeyCode::Return && (e.key.keysym.mod & KMOD_ALT))))
          SetFullScreen(!w.fullScreen);
        if (down && capture && io.WantCaptureKeyboard) break;  // typing into a tool window
        // Releases get here even while ImGui captures the keyboard, so a key pressed before a tool
        // window took focus does not stay down.
        Input::SetKey(key, down);
        break;
      }
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        Input::SetMousePosition(w.ToPixels(float(e.motion.x), float(e.motion.y)));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        int button = MouseButtonIndex(e.button.button);
        // The position goes in before the button, so the press is seen where it happened even
        // without a motion event.
        Input::SetMousePosition(w.ToPixels(float(e.button.x), float(e.button.y)));
        // As with keys, a captured press is withheld but a release is passed on.
        if (button < 0 || (down && capture && io.WantCaptureMouse)) break;
        Input::SetMouseButton(button, down);
        break;
      }
      case SDL_MOUSEWHEEL:
        if (e.wheel.which == SDL_TOUCH_MOUSEID || (capture && io.WantCaptureMouse)) break;
        {
          // A flipped wheel reports its amounts reversed, and the sign turns them back.
          float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
          Input::AddScroll({float(e.wheel.x) * sign, float(e.wheel.y) * sign});
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Finger positions run from 0 to 1 starting at the top left, while Input counts pixels
        // from the bottom: y = 0.25 in a window 1000 pixels high becomes 750.
        Vec2 p{e.tfinger.x * float(w.drawableW), (1.0f - e.tfinger.y) * float(w.drawableH)};
        // SDL's finger ids have 64 bits; the low 31 make an int that is not negative.
        int id = int(e.tfinger.fingerId & 0x7fffffff);
        if (e.type == SDL_FINGERDOWN) Input::TouchDown(id, p);
        else if (e.type == SDL_FINGERMOTION) Input::TouchMove(id, p);
        else Input::TouchUp(id, p);
        break;
      }
      case SDL_CONTROLLERDEVICEADDED: w.OpenController(e.cdevice.which); break;
      case SDL_CONTROLLERDEVICEREMOVED: w.CloseController(e.cdevice.which); break;
      case SDL_CONTROLLERAXISMOTION:
        // Axes beyond the known ones are dropped. Values run from -32768 to 32767, so the negative
        // end lands just below -1.
        if (e.caxis.axis < int(GamepadAxis::Count))
          Input::SetGamepadAxis(GamepadAxis(e.caxis.axis), float(e.caxis.value) / 32767.0f);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (e.cbutton.button < kGamepadButtonCount)
          Input::SetKey(GamepadButtonKey(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
      default: break;
    }
  }
  // Full-screen requests made through Screen are carried out here, once the event loop is done.
  if (Screen::fullScreenRequested() != w.fullScreen) SetFullScreen(Screen::fullScreenRequested());
  Screen::SetFullScreenState(w.fullScreen);
  Input::Update(app.time().unscaledDeltaTime);
}

void WindowBackend::Render(Application& app) {
  Impl& w = *impl_;
  SDL_GL_MakeCurrent(w.window, w.context);
  w.EnsureTargets();
  // A reduced target exists only when the scale changes the size in pixels, so its framebuffer
  // name settles where the scene goes.
  const Target& into = w.reduced.fbo ? w.reduced : w.scene;
  glBindFramebuffer(GL_FRAMEBUFFER, into.fbo);
  glViewport(0, 0, into.width, into.height);
  // glClear obeys the scissor box and the depth mask. Either one left over from the previous
  // frame's drawing would leave old pixels or old depth behind.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  w.renderer->Render(app, into.width, into.height);
  if (w.reduced.fbo) {
    // Enlarged to the window's size (straight into the window when it
    // presents directly); the interface is drawn over it sharp.
    w.Enlarge(w.direct() ? 0 : w.scene.fbo);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void WindowBackend::BeginGui(Application&) {
  ImGui::SetCurrentContext(impl_->imgui);
  // Both backends go before ImGui::NewFrame, which relies on the display size and input they
  // supply.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  Gui::BeginPass();
}

// Finishes the picture and shows it: interface over scene, resolve, screenshots, copy to the
// window, swap. The order is fixed, because screenshots need the interface in the picture and a
// frame drawn straight to the window is readable only until the swap.
void WindowBackend::EndGui(Application& app) {
  Impl& w = *impl_;
  ImGui::SetCurrentContext(w.imgui);
  // Tool windows have to be built before ImGui::Render closes the ImGui frame.
  if (onImGui) onImGui(app);
  UiDrawList canvases;
  UiSystem::Instance().BuildDrawList(canvases);
  // The background list lies beneath ImGui's windows, so tools stay on top. Painted second, the
  // immediate GUI covers the canvases.
  ImDrawList& background = *ImGui::GetBackgroundDrawList();
  w.painter.Paint(canvases, background, *w.renderer, w.ratio);
  w.painter.Paint(Gui::drawList(), background, *w.renderer, w.ratio);
  ImGui::Render();

  w.EnsureTargets();
  // Read once, so drawing, resolving and presenting agree on the route.
  const bool direct = w.direct();
  glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : w.scene.fbo);
  glViewport(0, 0, w.drawableW, w.drawableH);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

  // This blit averages the samples into one per pixel, which GL allows only between rectangles of
  // equal size.
  if (!direct && w.samples > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, w.scene.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, w.resolved.fbo);
    glBlitFramebuffer(0, 0, w.drawableW, w.drawableH, 0, 0, w.drawableW, w.drawableH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  w.haveFrame = true;
  ++presented_;

  // Tells ReadLastFrame that the back buffer holds this frame; presentedDirect still describes the
  // previous one until after the swap.
  w.inGuiEnd = true;
  for (const std::string& requested : w.pendingShots) {
    std::string path = requested.empty() ? screenshotFolder + "/" + TimestampName() : requested;
    std::string error;
    // A failed shot leaves lastScreenshot_ as it was, which is how RunWindowed notices, and the
    // remaining requests are still served.
    if (SaveScreenshot(path, &error)) {
      lastScreenshot_ = path;
      Log::Info("screenshot written to " + path);
    } else {
      Log::Error("screenshot: " + error);
    }
  }
  w.pendingShots.clear();
  w.inGuiEnd = false;

  if (!direct) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, w.shown().fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w.drawableW, w.drawableH, 0, 0, w.drawableW, w.drawableH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  SDL_GL_SwapWindow(w.window);
  w.presentedDirect = direct;
}

void WindowBackend::EndFrame(Application& app) {
  Impl& w = *impl_;
  Input::EndFrame();
  // Unscaled time, so slowing or pausing the game's own time does not hold up the mixer.
  w.MixAudio(app.time().unscaledDeltaTime);
  w.renderer->EndFrame();
}

// Only records the wanted sample count; the next EnsureTargets rebuilds the targets. That lets
// Create call this before the window's size is known. At high quality, msaa 8 with a limit of 4
// gives 4.
void WindowBackend::SetQuality(RenderQuality quality) {
  Impl& w = *impl_;
  w.quality = quality;
  w.renderer->settings.ApplyQuality(quality);
  w.samples = quality == RenderQuality::High ? std::clamp(w.options.msaa, 0, w.maxSamples) : 0;
}

RenderQuality WindowBackend::quality() const { return impl_->quality; }

void WindowBackend::RequestScreenshot(std::string path) { impl_->pendingShots.push_back(std::move(path)); }

// Copies the last finished frame into rgba, top row first, and returns false when there is none to
// read. The outputs are untouched in that case.
bool WindowBackend::ReadLastFrame(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
  const Impl& w = *impl_;
  const Target& shown = w.shown();
  // A frame presented directly can be read only before its swap (requested screenshots).
  if (!w.inGuiEnd && w.presentedDirect) return false;
  // True only inside EndGui on the direct route, where the picture is in the window's back buffer;
  // otherwise the single-sampled target still holds it.
  const bool window = w.inGuiEnd && w.direct();
  if (!w.haveFrame || (!window && !shown.fbo)) return false;
  SDL_GL_MakeCurrent(w.window, w.context);
  width = window ? w.drawableW : shown.width;
  height = window ? w.drawableH : shown.height;
  std::vector<std::uint8_t> raw(std::size_t(width) * std::size_t(height) * 4);
  GLint previous = 0;
  // The binding is put back afterwards because EndGui calls this in the middle of its own
  // framebuffer work.
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, window ? 0 : shown.fbo);
  if (window) glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
  rgba.resize(raw.size());
  // Bytes per row, used to turn the picture over: in an image 720 high, output row 0 comes from GL
  // row 719.
  const std::size_t row = std::size_t(width) * 4;
  for (int y = 0; y < height; ++y)  // GL rows run from the bottom
    std::copy_n(raw.data() + std::size_t(height - 1 - y) * row, row, rgba.data() + std::size_t(y) * row);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the window is opaque
  return true;
}

// Reads the pixels back and writes the file before returning, so the frame waits for it. It serves
// requests within EndGui and also works after the frame loop while a target keeps the last
// picture. error may be null.
bool WindowBackend::SaveScreenshot(const std::string& path, std::string* error) const {
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  if (!ReadLastFrame(rgba, width, height)) {
    if (error) *error = "no frame has been drawn yet";
    return false;
  }
  return WritePng(path, width, height, rgba, error);
}

}  // namespace host
