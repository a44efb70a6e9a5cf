/*
 * Turns each host log message into one ASCII line and appends it to a file named after the last
 * enable. OnEnable sets that time and subscribes HandleLog, which formats, converts and writes the
 * line, opening the file anew for each message. A failed write only leaves a warning in
 * pendingWarning_; ReportFailure logs it later, from OnFrame or OnDisable, outside the handler.
 */
#include "engine/debug/FileLogger.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "engine/core/SVEngine.h"
#include "host/app/Application.h"
#include "host/scene/ComponentType.h"
#include "host/services/UserFolders.h"
#include "host/time/Time.h"

namespace fs = std::filesystem;

namespace SV {

HOST_DEFINE_COMPONENT(FileLogger, "SV.FileLogger") { t.Field("folder", &FileLogger::folder); }

namespace {

// localtime_r fills the caller's own struct, whereas localtime would share one static buffer
// between callers.
std::tm LocalTime(std::chrono::system_clock::time_point when) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

// Hours 0 and 12 both give 12, and 15 gives 3.
int Hour12(const std::tm& t) { return t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12; }

// "D6": at least six digits, the sign in front.
std::string FormatD6(int v) {
  char buf[24];
  // Widened first because negating the smallest int would overflow an int. -42 becomes "-000042".
  long long m = v;
  std::snprintf(buf, sizeof buf, "%s%06lld", m < 0 ? "-" : "", m < 0 ? -m : m);
  return buf;
}

}  // namespace

// Sets the time here too, so that logName has a valid date before the first enable.
FileLogger::FileLogger() : dateValue(std::chrono::system_clock::now()) {}
FileLogger::~FileLogger() = default;

fs::path FileLogger::DefaultFolder(const std::string& applicationId) {
  return host::UserFolders::For(host::UserFolderKind::State, applicationId);
}

fs::path FileLogger::logName() const {
  fs::path dir = folder.empty() ? DefaultFolder(host::Application::HasCurrent()
                                                     ? host::Application::Current().options().applicationId
                                                     : std::string("solvane"))
                                : fs::path(folder);
  const std::tm t = LocalTime(dateValue);
  char name[40];
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  std::snprintf(name, sizeof name, "log%04d%02d%02d%02d%02d%02d.txt", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                Hour12(t), t.tm_min, t.tm_sec);
  return dir / name;
}

std::string FileLogger::FormatG5(float value) {
  // Handled apart because %G would print NAN and INF. Ordinary values follow %G: 0.02 stays "0.02"
  // and 1234567 becomes "1.2346E+06".
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.5G", double(value));
  return buf;
}

std::string FileLogger::FormatLine(const std::tm& localTime, int frameCount, int engineTime, float frameSeconds,
                                   float fixedStepSeconds, host::LogType type, const std::string& message,
                                   const std::string& stackTrace) {
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", Hour12(localTime), localTime.tm_min, localTime.tm_sec);
  std::string line;
  line.reserve(64 + message.size() + stackTrace.size());
  line.append(clock).append(" ").append(FormatD6(frameCount)).append(" ").append(FormatD6(engineTime));
  line.append(" ").append(FormatG5(frameSeconds)).append(" ").append(FormatG5(fixedStepSeconds));
  line.append(" ").append(host::LogTypeName(type)).append(": ").append(message).append("; ").append(stackTrace);
  line.append("\r\n");
  return line;
}

std::string FileLogger::ToAscii(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(char(c));
      ++i;
      continue;
    }
    // One '?' per UTF-16 unit of the character: two beyond U+FFFF. Stray
    // bytes count as one character each.
    std::size_t len = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A sequence counts as one character only if it fits in the string and all its following bytes
    // are continuation bytes; the length test comes first so that the loop cannot read past the
    // end. "é" (C3 A9) gives one '?', while C3 followed by 'a' gives "?a".
    bool whole = len > 1 && i + len <= utf8.size();
    for (std::size_t k = 1; whole && k < len; ++k) whole = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    if (!whole) len = 1;
    out.append(len == 4 ? "??" : "?");
    i += len;
  }
  return out;
}

void FileLogger::OnEnable() {
  // The time is set before subscribing, because the first message may arrive at once and logName
  // depends on it.
  dateValue = std::chrono::system_clock::now();
  failureReported_ = false;
  subscription_ = host::ScopedLogSubscription(
      [this](const std::string& message, const std::string& stackTrace, host::LogType type) {
        HandleLog(message, stackTrace, type);
      });
}

void FileLogger::OnDisable() {
  // Unsubscribing comes first, so the warning that may follow is not sent back to this logger's
  // file.
  subscription_.Reset();
  ReportFailure();
}

void FileLogger::HandleLog(const std::string& message, const std::string& stackTrace, host::LogType type) {
  // Without a world the tick is written as 0.
  const SVEngine* world = SVEngine::Instance();
  const std::string line =
      ToAscii(FormatLine(LocalTime(std::chrono::system_clock::now()), host::Time::frameCount(),
                         world ? world->PassCount() : 0, host::Time::deltaTime(), host::Time::fixedDeltaTime(), type,
                         message, stackTrace));
  // Appending gives the same file as rewriting the old content followed by the
  // line, without reading back a file that grows with every message.
  const fs::path file = logName();
  // The error code keeps create_directories from throwing. Its failure is not tested here, as the
  // open below then fails and ec supplies the reason.
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  // Binary mode keeps the line's own "\r\n" as it is.
  std::ofstream out(file, std::ios::binary | std::ios::app);
  if (out) out.write(line.data(), std::streamsize(line.size()));
  if (out) out.flush();
  // The stream stays failed after a bad open, write or flush, so this one test covers all three.
  if (out) {
    failureReported_ = false;
    return;
  }
  // One warning per run of failures; a successful write above rearms it.
  if (failureReported_) return;
  failureReported_ = true;
  pendingWarning_ = "FileLogger: cannot write " + file.string() + ": " +
                    (ec ? ec.message() : std::string(std::strerror(errno)));
}

void FileLogger::ReportFailure() {
  if (pendingWarning_.empty()) return;
  // The text is taken out and the member cleared before logging, since the warning is itself a log
  // message and may re-enter HandleLog. If that write fails too, failureReported_ is still set and
  // no second warning is queued.
  std::string warning = std::move(pendingWarning_);
  pendingWarning_.clear();
  host::Log::Warning(std::move(warning));
}

void FileLogger::OnFrame() { ReportFailure(); }

}  // namespace SV
