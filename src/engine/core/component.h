// The component base: the lifecycle hooks the engine calls, and the helpers game rules use
// (delayed named calls, timed routines, operations reachable by automation).
// A component belongs to one object; the engine owns the lifecycle order, so every component sees its hooks
// in the same order in every frame and a scripted or headless run replays exactly.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace mud {

class Object;
class Engine;
class Scene;
struct Registry;

// Named operations a component exposes to buttons and to automation ("click Class.Operation(arg)").
class OperationList {
public:
  // Why an argument cannot be taken ("a whole number from 1 to 10"), or "" when it can. Buttons pass only
  // arguments their scene chose; automation passes what a script says, so it asks first and fails the script
  // on a refused one instead of calling the rule with it.
  using ArgumentCheck = std::function<std::string(const std::string&)>;

  void Add(std::string name, std::function<void()> op) {
    entries_.push_back(
        {std::move(name), [op = std::move(op)](const std::optional<std::string>&) { op(); }, false, {}});
  }
  void AddWithArgument(std::string name, std::function<void(const std::string&)> op, ArgumentCheck check = {}) {
    entries_.push_back({std::move(name), [op = std::move(op)](const std::optional<std::string>& a) { op(a.value_or("")); },
                        true, std::move(check)});
  }
  struct Entry {
    std::string name;
    std::function<void(const std::optional<std::string>&)> call;
    bool takesArgument;
    ArgumentCheck check;  // empty: any argument is taken
  };
  const std::vector<Entry>& entries() const { return entries_; }

private:
  std::vector<Entry> entries_;
};

// An argument that must be a whole decimal number from lo to hi, all of it (no sign but '-', no blanks,
// nothing after the digits): "7abc" and "banana" are refused, not read as 7 and 0.
OperationList::ArgumentCheck WholeNumberFrom(int lo, int hi);
// The number such an argument holds, or nullopt.
std::optional<int> ParseWholeNumber(std::string_view text);

class Component {
public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // Class name as the game calls it, for automation and logs.
  virtual std::string_view TypeName() const { return "Component"; }
  virtual void ListOperations(OperationList&) {}

  Object& object() const { return *object_; }
  Engine& engine() const;
  Scene& scene() const;
  Id id() const { return id_; }
  const struct Registry* registryPtr() const { return registry_; }
  bool enabled() const { return enabled_; }
  // Its Start has run (it has had its first frame).
  bool started() const { return started_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  // Delayed named calls in scaled game time; they stop when this component is destroyed.
  void Invoke(const std::string& name, double delaySeconds, std::function<void()> call);
  void InvokeRepeating(const std::string& name, double delaySeconds, double intervalSeconds, std::function<void()> call);
  void CancelInvoke(const std::string& name);
  void CancelInvoke();
  bool IsInvoking(const std::string& name) const;

  // Timed routines; the first step runs now. They end with this component.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

protected:
  // Lifecycle, in engine order. Awake once when the object first becomes active; OnEnable/OnDisable as it is
  // shown/hidden; Start before the first frame step; FixedUpdate per physics step (scaled time); Update and
  // LateUpdate per frame; OnDestroy when the object or its scene goes.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  // The base versions only note that the type has none, so the engine's walks pass the component by after.
  virtual void FixedUpdate() { withoutSteps_ |= kNoFixedUpdate; }
  virtual void Update() { withoutSteps_ |= kNoUpdate; }
  virtual void LateUpdate() { withoutSteps_ |= kNoLateUpdate; }
  virtual void OnDestroy() {}
  // True for a component whose per-frame steps only change what is seen or heard (a camera's chase, a label
  // kept over a car, a map's markers): nothing the game decides may read what they write. A run that draws
  // nothing (Engine::SetNothingDrawn) leaves them out of its walks.
  virtual bool OnlyLooks() const { return false; }

public:
  // Contact reports, delivered after the physics step that produced them.
  virtual void OnTriggerEnter(Object& other) {}
  virtual void OnTriggerStay(Object& other) {}
  virtual void OnTriggerExit(Object& other) {}
  virtual void OnCollisionEnter(Object& other) {}

private:
  friend class Object;
  friend class Scene;
  friend class Engine;
  Object* object_ = nullptr;
  const struct Registry* registry_ = nullptr;
  Id id_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not since
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyed_ = false;
  static constexpr uint8_t kNoFixedUpdate = 1, kNoUpdate = 2, kNoLateUpdate = 4;
  uint8_t withoutSteps_ = 0;
};

}  // namespace mud
