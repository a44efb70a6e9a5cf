#pragma once
// Named timing blocks on host real time. Code brackets its work with
// Begin(name) / End(name); Update() closes a measuring window, keeping the
// window's total and count as lastTotalTime / lastIterations for display.
// The engine itself never calls it.
//
//   SVProfiler* p = SVProfiler::Instance();
//   p->Begin("Raycasts"); ... p->End("Raycasts");
//   p->Update();  p->BuildString(text);
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Singleton.h"

namespace SV {

class Block {
 public:
  explicit Block(std::string name_) : name(std::move(name_)) {}

  std::string name;
  int iterations = 0;        // End calls since the last Update
  // Seconds of host real time. Kept in double: float seconds since start-up
  // lose sub-millisecond resolution after a few minutes of running.
  double startTime = 0.0;    // at the last Begin
  double totalTime = 0.0;    // accumulated since the last Update
  double lastTotalTime = 0.0;
  int lastIterations = 0;

  void Begin();
  void End();
  void Update();
  // "name: 0.500ms 0.20% (4)" when the last window counted calls (time per
  // call, the window's total as a percentage of one second, the count), then
  // always "name: (4)".
  void BuildString(std::string& strBuilder) const;
  bool begun() const { return begun_; }

 private:
  bool begun_ = false;
};

class SVProfiler : public Singleton<SVProfiler> {
  HOST_COMPONENT(SVProfiler)

 public:
  std::map<std::string, std::unique_ptr<Block>, std::less<>> blocks;

  // Creates the block on first use.
  void Begin(std::string_view name);
  // A name that was never begun is ignored.
  void End(std::string_view name);
  // The block of that name, or null.
  Block* Find(std::string_view name) const;

  // Update of every block.
  void Update();
  // Every block's text, in name order, one line each.
  void BuildString(std::string& strBuilder) const;
};

}  // namespace SV
