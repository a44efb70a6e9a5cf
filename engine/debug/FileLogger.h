#pragma once
// Appends every host log message, stamped with the local time, the frame
// count, the world's tick, the frame and fixed step lengths and the message
// type, to a text file: one file per enable period, named after the time of
// that enable ("log20261224031502.txt", 12-hour clock as in the stamps).
//
// The file goes to `folder`, or when that is empty to the program's state
// folder ($XDG_STATE_HOME/<application id>, else ~/.local/state/<application id>).
// Lines are appended as they come; a write that fails is reported once on the
// log, from the next frame (and again only after a write has succeeded), and
// the program goes on.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "host/scene/Component.h"
#include "host/services/Log.h"

namespace SV {

class FileLogger : public host::Component {
  HOST_COMPONENT(FileLogger)

 public:
  // Settings
  std::string folder;  // empty: the program's state folder

  // Run-time state
  std::chrono::system_clock::time_point dateValue;  // construction, then every enable

  FileLogger();
  ~FileLogger() override;

  // Path of this enable period's file.
  std::filesystem::path logName() const;
  // Whether the last write failed (its warning has been given).
  bool writeFailing() const { return failureReported_; }

  // The state folder of an application id; an id unsafe as a folder name
  // becomes "solvane". Empty when no home folder is known.
  static std::filesystem::path DefaultFolder(const std::string& applicationId);
  // One line of the file, "\r\n" included, before the ASCII conversion.
  static std::string FormatLine(const std::tm& localTime, int frameCount, int engineTime, float frameSeconds,
                                float fixedStepSeconds, host::LogType type, const std::string& message,
                                const std::string& stackTrace);
  // ASCII as the file stores it: every character outside it becomes '?'.
  static std::string ToAscii(const std::string& utf8);
  // .NET-style "G5" of a float: five significant digits, trailing zeros dropped.
  static std::string FormatG5(float value);

  void OnEnable() override;
  void OnFrame() override;
  void OnDisable() override;

 private:
  void HandleLog(const std::string& message, const std::string& stackTrace, host::LogType type);
  void ReportFailure();
  host::ScopedLogSubscription subscription_;
  bool failureReported_ = false;
  // A warning found inside the log handler, logged from the next frame hook so
  // that every subscriber sees it (the log does not re-dispatch from handlers).
  std::string pendingWarning_;
};

}  // namespace SV
