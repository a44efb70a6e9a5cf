/*
 * Turns hook calls into text lines in one shared log, so that a test can compare the order of
 * calls across many objects with a plain list of strings. Each overridden hook passes through one
 * function, which writes the line first and then runs the action stored under that hook's name, if
 * there is one. The log is held by reference and must outlive the components that write to it,
 * including during host shutdown. Component types are made per execution order and shared by
 * recorders with the same order.
 */
#pragma once
// A component that writes every hook it receives into a shared log as
// "<label>.<Hook>", with optional actions to run inside chosen hooks.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace host::test {

struct HookLog {
  std::vector<std::string> lines;
  void Add(const std::string& line) { lines.push_back(line); }
  // Lines of the given hooks only, e.g. Only({"Create", "Enable"}).
  std::vector<std::string> Only(std::initializer_list<std::string> hooks) const {
    std::vector<std::string> out;
    for (const auto& l : lines) {
      // The hook name is what follows the first dot, so a label must not contain a dot itself.
      // Kept lines stay in the order they were logged.
      std::string hook = l.substr(l.find('.') + 1);
      for (const auto& h : hooks)
        if (hook == h) out.push_back(l);
    }
    return out;
  }
  void Clear() { lines.clear(); }
};

class Recorder : public Component {
 public:
  Recorder(HookLog& log, std::string label, int executionOrder = 0)
      : log_(log), label_(std::move(label)), type_(&TypeWithOrder(executionOrder)) {}

  const ComponentType& Type() const override { return *type_; }
  const std::string& label() const { return label_; }

  // Actions run after the hook is logged.
  std::map<std::string, std::function<void(Recorder&)>> on;

  void OnCreate() override { Hook("Create"); }
  void OnEnable() override { Hook("Enable"); }
  void OnStart() override { Hook("Start"); }
  void OnFixedStep() override { Hook("FixedStep"); }
  void OnFrame() override { Hook("Frame"); }
  void OnAfterFrame() override { Hook("AfterFrame"); }
  void OnGui() override { Hook("Gui"); }
  void OnDisable() override { Hook("Disable"); }
  void OnDestroy() override { Hook("Destroy"); }
  void OnParentChanged() override { Hook("ParentChanged"); }
  void OnChildrenChanged() override { Hook("ChildrenChanged"); }
  void OnFocusChanged(bool focused) override { Hook(focused ? "Focus" : "Blur"); }

 private:
  void Hook(const std::string& name) {
    log_.Add(label_ + "." + name);
    // Keys are bare hook names such as "Frame", without the label. Looking up with find adds no
    // empty entry for hooks without an action.
    if (auto it = on.find(name); it != on.end() && it->second) it->second(*this);
  }
  static const ComponentType& TypeWithOrder(int order) {
    // Recorders keep a pointer into this map. Nodes of a std::map do not move when others are
    // added, so those pointers stay valid.
    static std::map<int, ComponentType> types;
    auto [it, fresh] = types.try_emplace(order);
    if (fresh) {
      it->second.name = "test.Recorder" + std::to_string(order);
      it->second.executionOrder = order;
    }
    return it->second;
  }

  HookLog& log_;
  std::string label_;
  const ComponentType* type_;
};

using Lines = std::vector<std::string>;

}  // namespace host::test
