// The engine runtime: owns the registry, time, scheduler, routines, the scene catalogue, the active and the
// surviving scene, resources and services, and runs one frame in a fixed order,
// so a scripted or headless run with the same inputs replays exactly. Knows nothing of rendering, audio or game rules.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/generator.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"

namespace mud {

// Scene builders yield progress in 0..1 between chunks of work.
using BuildSteps = Generator<float>;
using SceneBuilder = std::function<BuildSteps(Engine&, Scene&)>;
// Resource factories build an object tree into the scene and return its root.
using ResourceFactory = std::function<Object*(Scene&, Object* parent)>;

// An asynchronous scene load as the game polls it: progress 0..1, done flag, activation switch.
class AsyncOperation {
public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  // Why it failed: the builder's error, or why the load was dropped ("" for a load that did not fail).
  const std::string& error() const { return error_; }
  bool allowSceneActivation = true;
  const std::string& sceneName() const { return sceneName_; }

private:
  friend class Engine;
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
  std::string error_;
  bool synchronous_ = false;
  int buildIndex_ = -1;
  std::string sceneName_;
  std::unique_ptr<Scene> scene_;
  BuildSteps steps_;
  bool started_ = false;
};

// Where the clocks stand between two frames. A run of recorded frames re-played from here falls into the
// same steps and due times as it did, since due times are absolute and a step's remainder carries over.
struct ClockState {
  double scaledSeconds = 0;
  double unscaledSeconds = 0;
  double stepRemainderSeconds = 0;
  float timeScale = 1;
};

class Engine {
public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Registry& registry() { return registry_; }
  const Registry& registry() const { return registry_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  Scheduler& scheduler() { return scheduler_; }
  RoutineRunner& routines() { return routines_; }

  // --- frame
  // One frame of realDeltaSeconds (capped, with a bounded number of fixed steps, so a machine too slow for
  // real time slows the game down instead of spiralling).
  void Frame(double realDeltaSeconds);
  uint64_t fixedStepCount() const { return fixedSteps_; }
  // True from the start of Frame to its end; false between frames, where the UI's handlers and automation
  // call operations.
  bool inFrame() const { return inFrame_; }
  ClockState clockState() const;
  // Between frames only (tools that re-run recorded frames).
  void RestoreClock(const ClockState& clock);
  // A button or automation called a named operation ("GameManager.PauseButton", with its argument if any).
  // Replays listen, to call it again at the same point between frames.
  Event<const std::string&, const std::optional<std::string>&> operationCalled;
  // The game asks to quit (exit button); the app ends its loop after the frame. A non-zero code says the
  // game could not go on (the process exit code).
  void RequestQuit(int exitCode = 0) {
    quitRequested_ = true;
    if (exitCode != 0) quitExitCode_ = exitCode;
  }
  bool quitRequested() const { return quitRequested_; }
  int quitExitCode() const { return quitExitCode_; }
  // A run that draws nothing (headless) leaves the per-frame steps of the components that only look
  // (Component::OnlyLooks) out of its walks; their Awake, Start and the rest still run.
  void SetNothingDrawn(bool nothingDrawn);
  bool nothingDrawn() const { return nothingDrawn_; }

  // --- scenes
  int AddScene(std::string name, SceneBuilder builder);  // returns the build index
  int SceneCount() const { return static_cast<int>(catalogue_.size()); }
  int BuildIndexOf(std::string_view name) const;        // -1 if unknown
  // Scenes made on demand: a name the catalogue does not hold is offered to the resolver, whose builder (if
  // it gives one) joins the catalogue under that name. For scenes that come and go with files, such as the
  // player's own levels. Returns -1 when neither knows the name.
  void SetSceneResolver(std::function<SceneBuilder(std::string_view name)> resolver) { resolver_ = std::move(resolver); }
  int FindOrResolveScene(std::string_view name);
  std::string SceneNameAt(int buildIndex) const;
  // Loads replace the active scene at the end of the current frame. Unknown scenes log and do nothing.
  void LoadScene(int buildIndex);
  void LoadScene(std::string_view name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  bool IsLoading() const { return !loads_.empty(); }
  // Called once a frame, after its build chunk, for the scene an asynchronous load is building, and again
  // each frame once it is built; it goes live only on a frame where this returns true. The windowed app
  // warms what the scene will draw here, behind the loading bar. Synchronous loads never wait for it.
  void SetWarmup(std::function<bool(Scene& loading)> warm) { warmup_ = std::move(warm); }
  Scene* activeScene() const { return active_.get(); }
  // The scene of the objects that outlive every scene change (the ad service, the toast, the tweens).
  Scene& survivingScene() { return *surviving_; }
  // Builds the scene at once and makes it active now (tests and tools).
  bool LoadSceneImmediately(std::string_view name);
  // Moves a root object and everything below it into the surviving scene: it is no longer destroyed when
  // the active scene is replaced. A child is detached first (keeping its place in the world).
  void KeepAcrossScenes(Object* root);
  // Drops every load not yet taken over (their operations read as failed), so the next request is the one
  // that happens: automation's `load` wins over a hand-over a scene had already asked for.
  void CancelPendingLoads();
  // Where the game goes when a scene fails to build ("Home"). A failure of this scene itself, or of any
  // scene while none is set, leaves the current scene in place; with no scene left to show, the engine
  // asks to quit with exit code 1.
  void SetFallbackScene(std::string name) { fallbackScene_ = std::move(name); }

  // --- objects
  Object* Find(std::string_view path) const;  // active scene first, then the surviving objects
  Object* FindWithTag(std::string_view tag) const;
  std::vector<Object*> FindAllWithTag(std::string_view tag) const;
  template <class T>
  T* FindComponent() const {
    for (Scene* s : {active_.get(), surviving_.get()}) {
      if (!s) continue;
      for (Component* c : s->components_)
        if (auto* t = dynamic_cast<T*>(c); t && !c->destroyed_) return t;
    }
    return nullptr;
  }
  Component* FindComponentByTypeName(std::string_view typeName) const;
  // Live components whose exact type is T, in creation order; cheap enough to call every frame
  // (no walk over the scene, no casts of unrelated components).
  template <class T>
  std::vector<T*> ComponentsOfType() const {
    std::vector<T*> found;
    ForEachComponentOfType<T>([&found](T* c) { found.push_back(c); });
    return found;
  }
  // The same without building a list, for look-ups made many times a frame (the main camera); `visit` must
  // not add components.
  template <class T, class Visit>
  void ForEachComponentOfType(Visit&& visit) const {
    const std::vector<Id>* ids = IdsOfType(typeid(T));
    if (!ids) return;
    for (Id id : *ids)
      if (Component* c = registry_.components.Resolve(id); c && !c->destroyed_) visit(static_cast<T*>(c));
  }
  // Destroyed at the end of the frame (children first); a delay counts in scaled seconds.
  void Destroy(Object* object);
  void Destroy(Object* object, double delaySeconds);
  void Destroy(Component* component);

  // --- resources
  void RegisterResource(std::string path, ResourceFactory factory);
  bool HasResource(std::string_view path) const;
  // Builds the resource into the active scene under parent; null and a log line when unknown.
  Object* MakeFromResource(std::string_view path, Object* parent = nullptr);

  // --- services: engine-level singletons the app provides (store, audio, input...). Null when absent.
  template <class T>
  void SetService(T* service) {
    services_[std::type_index(typeid(T))] = service;
  }
  template <class T>
  T* service() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // Fired after a new scene became active (its components awake), with the scene.
  Event<Scene&> sceneActivated;

  // --- lifecycle plumbing used by Object and Component
  void OnComponentAttached(Component& component);
  void ActivateTree(Object& root);
  void DeactivateTree(Object& root);
  void OnComponentEnabledChanged(Component& component);
  bool IsComponentAlive(Id id) const;

private:
  enum class Phase { FixedUpdate, Update, LateUpdate };
  void RunPendingStarts();
  void Walk(Phase phase);
  void ListWalks(Scene& scene) const;
  void Sweep();
  void AdvanceLoads();
  void ActivateLoadedScene(AsyncOperation& op);
  void TearDown(std::unique_ptr<Scene> scene);
  void DestroyNow(Object& object);
  std::shared_ptr<AsyncOperation> QueueLoad(int buildIndex, bool synchronous);
  bool StepBuild(AsyncOperation& op, bool toCompletion);
  void FallBackFrom(const AsyncOperation& failed);
  void DropLoad(AsyncOperation& op, std::string_view why);

  Registry registry_;
  Time time_;
  Random random_;
  Scheduler scheduler_;
  RoutineRunner routines_{time_};
  struct CatalogueEntry {
    std::string name;
    SceneBuilder builder;
  };
  std::vector<CatalogueEntry> catalogue_;
  std::function<SceneBuilder(std::string_view)> resolver_;
  std::unique_ptr<Scene> surviving_;
  std::unique_ptr<Scene> active_;
  std::vector<std::shared_ptr<AsyncOperation>> loads_;
  std::function<bool(Scene&)> warmup_;
  std::vector<Id> pendingStarts_;
  std::vector<ObjectRef> pendingDestroy_;
  std::vector<std::unique_ptr<Component>> graveyard_;  // removed components, freed at the end of the frame
  std::unordered_map<std::string, ResourceFactory> resources_;
  std::unordered_map<std::type_index, void*> services_;
  std::unordered_map<std::type_index, std::vector<Id>> byType_;  // every component by its exact type
  // byType_'s last few answers: its entries are never erased and its nodes never move, so a list found stays.
  const std::vector<Id>* IdsOfType(const std::type_info& type) const;
  mutable std::array<std::pair<const std::type_info*, const std::vector<Id>*>, 4> typeLookups_{};
  mutable size_t nextTypeLookup_ = 0;
  uint64_t fixedSteps_ = 0;
  bool quitRequested_ = false;
  int quitExitCode_ = 0;
  bool nothingDrawn_ = false;
  std::string fallbackScene_;
  int sweepsSinceTypeCompaction_ = 0;
  double fixedAccumulator_ = 0;
  bool inFrame_ = false;
  std::function<bool(Id)> isAlive_;
};

}  // namespace mud
