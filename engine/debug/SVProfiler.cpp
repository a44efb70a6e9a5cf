/*
 * Accumulates time and call counts per named block, and reports them from the last closed window,
 * so the text stays steady while a new window fills.
 */
#include "engine/debug/SVProfiler.h"

#include <cstdio>

#include "host/scene/ComponentType.h"
#include "host/time/Time.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVProfiler, "SV.SVProfiler") {}

void Block::Begin() {
  // A second Begin before End restarts the clock and drops the time since the first.
  startTime = host::Time::realtimeSinceStartupAsDouble();
  begun_ = true;
}

void Block::End() {
  begun_ = false;
  iterations += 1;
  totalTime += host::Time::realtimeSinceStartupAsDouble() - startTime;
}

void Block::Update() {
  // The totals are copied before they are cleared; a window without calls leaves a count of 0,
  // which BuildString must not divide by.
  lastTotalTime = totalTime;
  lastIterations = iterations;
  totalTime = 0.0;
  iterations = 0;
}

void Block::BuildString(std::string& strBuilder) const {
  strBuilder.clear();
  char buf[64];
  if (lastIterations > 0) {
    // Four calls totalling 0.002 s give 0.002 * 1000 / 4 = 0.500 ms per call and 0.002 * 100 =
    // 0.20%.
    std::snprintf(buf, sizeof buf, ": %.3fms %.2f%% (%d)", lastTotalTime * 1000.0 / lastIterations,
                  lastTotalTime * 100.0, lastIterations);
    strBuilder.append(name).append(buf);
  }
  std::snprintf(buf, sizeof buf, ": (%d)", lastIterations);
  strBuilder.append(name).append(buf);
}

void SVProfiler::Begin(std::string_view name) {
  auto it = blocks.find(name);
  if (it == blocks.end()) it = blocks.emplace(std::string(name), std::make_unique<Block>(std::string(name))).first;
  it->second->Begin();
}

void SVProfiler::End(std::string_view name) {
  if (Block* b = Find(name)) b->End();
}

Block* SVProfiler::Find(std::string_view name) const {
  auto it = blocks.find(name);
  return it == blocks.end() ? nullptr : it->second.get();
}

void SVProfiler::Update() {
  for (auto& [name, block] : blocks) block->Update();
}

void SVProfiler::BuildString(std::string& strBuilder) const {
  strBuilder.clear();
  std::string line;
  for (const auto& [name, block] : blocks) {
    block->BuildString(line);
    strBuilder.append(line).push_back('\n');
  }
}

}  // namespace SV
