// solvane-sim: runs a scene headless for a number of fixed steps and prints
// the state of every body as one JSON line per reported pass.
//
//   solvane-sim SCENE.json [--steps N] [--every K] [--dt SECONDS] [--joints]
//               [--input FILE]
//
// Standard output carries only the JSON lines; host log lines go to standard
// error. Exit status 0 on success, 2 for bad arguments or a scene that cannot
// be loaded.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "demos/DemoTypes.h"
#include "engine/EngineTypes.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/bodies/SVTimeSettings.h"
#include "engine/core/SVEngine.h"
#include "engine/joints/JointReadings.h"
#include "engine/joints/SVJoint.h"
#include "engine/math/SceneObjectExtension.h"
#include "host/headless/HeadlessHost.h"
#include "host/input/ScriptedInput.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"
#include "host/services/TextEscape.h"
#include "host/time/Time.h"

namespace {

constexpr const char* kUsage =
    "usage: solvane-sim SCENE.json [--steps N] [--every K] [--dt SECONDS] [--joints]\n"
    "                   [--input FILE]\n"
    "\n"
    "Runs the scene headless for N fixed-step passes (default 50) and prints, after\n"
    "every K-th pass (default 1), one JSON line with the time and the state of every\n"
    "body. The fixed step is 0.02 s, or the scene's SVTimeSettings, or --dt (from\n"
    "0.0001 to 1 s). With --joints each line also lists every attached joint with\n"
    "its getters' values (angles in degrees, their rates in radians per second).\n"
    "--input FILE feeds scripted key and mouse events (a JSON list of\n"
    "{\"frame\": N, \"key\": NAME, \"down\": true|false} or {\"frame\": N, \"mouse\": [x, y],\n"
    "\"button\": B, \"down\": ...}) at the start of frame N; each pass is one frame and\n"
    "runs the scene's frame hooks as the window does.\n";

struct Options {
  std::string scene;
  long steps = 50;
  long every = 1;
  double dt = 0.0;  // 0: not given
  bool joints = false;
  std::string input;  // scripted input file, empty: none
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "solvane-sim: %s\n", message.c_str());
  return 2;
}

bool ParseLong(std::string_view text, long min, long& out) {
  std::string s(text);
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < min) return false;
  out = v;
  return true;
}

// A step length the host accepts as it is: from 0.0001 to 1 second.
bool ParseSeconds(std::string_view text, double& out) {
  std::string s(text);
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  if (float(v) < host::Time::kMinFixedDeltaTime || float(v) > host::Time::kMaxFixedDeltaTime) return false;
  out = v;
  return true;
}

// Why a loaded scene runs no passes, for the one line that ends the run.
std::string WhyNoPasses(const SV::SVEngine& world) {
  std::string where = "the world (SV.SVEngine on \"" + SV::SceneObjectExtension::FullPath(world.sceneObject()) + "\")";
  if (!world.sceneObject().activeInHierarchy()) return where + " is on an inactive object, so no pass runs";
  if (!world.enabled()) return where + " is disabled (\"enabled\": false), so no pass runs";
  if (host::Time::timeScale() == 0.0f) return "the time scale is 0, so no pass runs";
  return "the host runs no fixed steps";
}

// Returns -1 to go on, else the exit status.
int ParseArguments(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    auto value = [&](std::string_view& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    std::string_view v;
    if (a == "--steps") {
      if (!value(v) || !ParseLong(v, 0, o.steps)) return Fail("--steps needs a whole number >= 0\n" + std::string(kUsage));
    } else if (a == "--every") {
      if (!value(v) || !ParseLong(v, 1, o.every)) return Fail("--every needs a whole number >= 1\n" + std::string(kUsage));
    } else if (a == "--dt") {
      if (!value(v) || !ParseSeconds(v, o.dt))
        return Fail("--dt needs a number of seconds from 0.0001 to 1\n" + std::string(kUsage));
    } else if (a == "--input") {
      if (!value(v) || v.empty()) return Fail("--input needs a file\n" + std::string(kUsage));
      o.input = std::string(v);
    } else if (a == "--joints") {
      o.joints = true;
    } else if (a.starts_with("-")) {
      return Fail("unknown option " + host::EscapeControls(a) + "\n" + std::string(kUsage));
    } else if (o.scene.empty()) {
      o.scene = a;
    } else {
      return Fail("only one scene file may be given\n" + std::string(kUsage));
    }
  }
  if (o.scene.empty()) return Fail("no scene file given\n" + std::string(kUsage));
  return -1;
}

// One state line. The document is built as JSON values; the writer below
// only fixes the line's layout (", " and ": " separators, floats in their
// shortest round-trip text), which scripts reading the output rely on.
using Json = nlohmann::ordered_json;

Json Vector(std::initializer_list<float> values) {
  Json a = Json::array();
  for (float v : values) a.push_back(double(v));
  return a;
}

// Every attached joint: its object, its type and its getters by name.
Json Joints(const SV::SVEngine& world) {
  Json joints = Json::array();
  SV::JointReadings readings;
  for (SV::SVJoint* j : world.Joints()) {
    Json entry = {{"name", SV::SceneObjectExtension::FullPath(j->sceneObject())}, {"type", j->Type().name}};
    for (const SV::JointReading& r : SV::ReadJoint(*j, readings)) entry[r.name] = double(r.value);
    joints.push_back(std::move(entry));
  }
  return joints;
}

Json State(const SV::SVEngine& world, double time, bool joints) {
  Json bodies = Json::array();
  for (const SV::SVRigidbody* b : world.Bodies()) {
    const host::Transform& t = b->transform();
    host::Vec3 p = t.position();
    host::Quat q = t.rotation();
    const SV::Velocity& v = b->velocities.current;
    bodies.push_back({{"name", SV::SceneObjectExtension::FullPath(b->sceneObject())},
                      {"pos", Vector({p.x, p.y, p.z})},
                      {"rot", Vector({q.x, q.y, q.z, q.w})},
                      {"vel", Vector({v.linear.x, v.linear.y, v.linear.z})},
                      {"angvel", Vector({v.angular.x, v.angular.y, v.angular.z})},
                      {"awake", b->autoEnabled()}});
  }
  Json state = {{"step", world.PassCount()}, {"time", double(float(time))}, {"bodies", std::move(bodies)},
                {"contacts", world.ContactCount()}};
  if (joints) state["joints"] = Joints(world);
  return state;
}

// Shortest text that reads back as the same float; null for a value JSON cannot hold.
void WriteFloat(std::string& out, float v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[32];
  for (int precision = 6; precision <= 9; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, double(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  out += buf;
}

void Write(std::string& out, const Json& j) {
  switch (j.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, value] : j.items()) {
        if (!first) out += ", ";
        first = false;
        out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
        out += ": ";
        Write(out, value);
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& value : j) {
        if (!first) out += ", ";
        first = false;
        Write(out, value);
      }
      out += ']';
      break;
    }
    case Json::value_t::number_float:
      WriteFloat(out, float(j.get<double>()));
      break;
    default:  // strings (escaped, invalid UTF-8 replaced), whole numbers, booleans
      out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

std::string StateLine(const SV::SVEngine& world, double time, bool joints) {
  std::string out;
  Write(out, State(world, time, joints));
  out += '\n';
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (int status = ParseArguments(argc, argv, options); status >= 0) return status;

  SV::RegisterEngineTypes();
  SV::RegisterDemoTypes();

  std::string error;
  host::ScriptedInput script;
  if (!options.input.empty() && !script.Load(options.input, error)) return Fail("--input " + error);
  // A hand-driven clock: each frame advances it by one fixed step, so every
  // frame runs exactly one pass.
  host::HeadlessHost sim;
  if (!options.input.empty()) sim.app().onFrameStart = [&script](host::Application&) { script.ApplyNextFrame(); };
  // The loader also logs its refusal; held back so that a refused scene
  // gives exactly one line. Everything else logged while loading is passed on.
  std::vector<std::string> heldBack;
  bool echo = host::Log::echoToStderr();
  host::Log::SetEchoToStderr(false);
  host::Scene* scene = nullptr;
  {
    host::ScopedLogSubscription hold([&](const std::string& message, const std::string&, host::LogType type) {
      heldBack.push_back(std::string("[") + host::LogTypeName(type) + "] " + message);
    });
    scene = sim.app().LoadSceneFile(options.scene, &error);
  }
  host::Log::SetEchoToStderr(echo);
  if (scene && echo)
    for (const std::string& line : heldBack) std::fprintf(stderr, "%s\n", line.c_str());
  if (!scene) {
    const std::string shown = host::EscapeControls(options.scene);
    if (error.find(shown) == std::string::npos) error = shown + ": " + error;
    return Fail(error);
  }

  // The step length of the first pass must be known before the first frame
  // (--dt wins over the scene's time settings).
  SV::SVTimeSettings::ApplyBeforeFirstPass(float(options.dt));

  SV::SVEngine* world = SV::SVEngine::Instance();
  if (!world) return Fail(host::EscapeControls(options.scene) + ": the scene has no active SV.SVEngine object");
  if (options.steps > 0 && !world->isActiveAndEnabled())
    return Fail(host::EscapeControls(options.scene) + ": " + WhyNoPasses(*world));

  const int start = world->PassCount();
  double time = 0.0;
  for (long pass = 1; pass <= options.steps; ++pass) {
    float h = host::Time::fixedDeltaTime();
    // One frame normally runs one pass; rounding of the host's time
    // accumulator may leave a frame without one.
    for (int attempt = 0; attempt < 4 && world->PassCount() < start + pass; ++attempt) {
      sim.Step(1);
      if (SV::SVEngine::Instance() != world)
        return Fail(host::EscapeControls(options.scene) + ": the world was destroyed while running");
    }
    if (world->PassCount() < start + pass)
      return Fail(host::EscapeControls(options.scene) + ": " + WhyNoPasses(*world) + " (after " +
                  std::to_string(pass - 1) + " passes)");
    time += h;
    if (pass % options.every == 0) std::fputs(StateLine(*world, time, options.joints).c_str(), stdout);
  }
  std::fflush(stdout);
  return 0;
}
