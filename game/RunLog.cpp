/*
 * Keeps one process-wide record of events and print fields. Events collect until Take or Clear
 * empties them, while the field providers stay registered and are called anew at every Fill.
 */
#include "game/RunLog.h"

#include <utility>

namespace game {
namespace {

struct State {
  std::vector<std::string> events;
  bool headless = false;
  std::vector<std::pair<std::string, PrintFields::Provider>> fields;
};

// A function-local static is built on first use, so recording works even from another file's
// static initialiser.
State& state() {
  static State s;
  return s;
}

}  // namespace

void RunLog::Record(std::string event) { state().events.push_back(std::move(event)); }

// Leaves an empty list behind, so each event is handed out once.
std::vector<std::string> RunLog::Take() { return std::exchange(state().events, {}); }

void RunLog::Clear() { state().events.clear(); }

bool RunLog::headless() { return state().headless; }

void RunLog::SetHeadless(bool on) { state().headless = on; }

void PrintFields::Add(std::string key, Provider provider) {
  // Replacing in place keeps the key's position in the printed line.
  for (auto& [k, p] : state().fields)
    if (k == key) {
      p = std::move(provider);
      return;
    }
  state().fields.emplace_back(std::move(key), std::move(provider));
}

void PrintFields::Remove(std::string_view key) {
  auto& f = state().fields;
  for (auto it = f.begin(); it != f.end(); ++it)
    if (it->first == key) {
      f.erase(it);
      return;
    }
}

void PrintFields::Fill(Json& line) {
  for (const auto& [key, provider] : state().fields) {
    if (!provider) continue;
    Json value = provider();
    if (!value.is_null()) line[key] = std::move(value);
  }
}

}  // namespace game
