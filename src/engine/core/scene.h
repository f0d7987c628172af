// A scene: the tree of objects that one scene load builds, plus the per-scene systems (physics, ...)
// that step with it. The scene owns its objects; the engine drives their lifecycle.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mud {

class Engine;
class Object;
class Component;

// A per-scene service stepped by the engine: physics steps and dispatches contacts in FixedStep.
class SceneSystem {
public:
  virtual ~SceneSystem() = default;
  virtual void FixedStep(double fixedDeltaSeconds) {}
  virtual void FrameEnd() {}
};

class Scene {
public:
  Scene(Engine& engine, std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  Engine& engine() const { return engine_; }
  bool live() const { return live_ && suspended_ == 0; }

  Object* CreateObject(std::string name, Object* parent = nullptr);
  std::vector<Object*> RootObjects() const;
  const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }
  // By name, or by path "A/B" (B whose parent is A); inactive objects included. First in creation order.
  Object* Find(std::string_view path) const;
  Object* FindWithTag(std::string_view tag) const;
  std::vector<Object*> FindAllWithTag(std::string_view tag) const;

  template <class T, class... Args>
  T* AddSystem(Args&&... args) {
    auto system = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = system.get();
    systems_.push_back(std::move(system));
    return raw;
  }
  template <class T>
  T* GetSystem() const {
    for (const auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<SceneSystem>>& systems() const { return systems_; }

private:
  friend class Engine;
  friend class Object;
  Engine& engine_;
  std::string name_;
  int buildIndex_;
  bool live_ = false;
  int suspended_ = 0;  // while building a resource's tree, lifecycle calls wait
  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Component*> components_;  // creation order, the order of every per-frame walk
  // For each walk (FixedUpdate, Update, LateUpdate), components_ less the components whose type has no such
  // step: most of a race's components (props, UI) have none. Made again before the next walk once
  // components_ changes or a walk finds another component without its step.
  std::array<std::vector<Component*>, 3> walks_;
  bool walksStale_ = true;
  std::vector<std::unique_ptr<SceneSystem>> systems_;
  bool needsCompaction_ = false;
};

bool PathMatches(const Object& object, std::string_view path);

}  // namespace mud
