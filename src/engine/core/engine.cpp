/*
 * Runs the game one frame at a time and owns the scenes, the component registry and the load
 * queue. Each frame runs the fixed steps, then updates, delayed calls, routines and late updates,
 * starting newly enabled components between these phases. Destroying an object only marks it, and
 * freeing waits for the sweep near the frame's end, when no walk is running. Loads come last: a
 * scene is built while not live, and activating it tears down the old scene before the new one
 * wakes. Objects in the surviving scene are stepped alongside the active one and outlast the
 * change.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace mud {

namespace {
// Negative, so it can never equal a catalogue index, and QueueLoad refuses it like any other index
// out of range.
constexpr int kSurvivingBuildIndex = -1;
}

// The surviving scene is live from the start, so a component attached to an active object there
// wakes at once, without waiting for a scene activation.
Engine::Engine() {
  surviving_ = std::make_unique<Scene>(*this, "Surviving", kSurvivingBuildIndex);
  surviving_->live_ = true;
  isAlive_ = [this](Id id) { return IsComponentAlive(id); };
}

Engine::~Engine() {
  // A scene still being built registered what it made so far: it goes the way a left scene goes, or the
  // tables below would be walked over components its destruction already freed.
  auto pending = std::move(loads_);
  loads_.clear();
  for (auto& op : pending) {
    op->steps_ = BuildSteps();  // the builder's frame goes before the scene it points into
    TearDown(std::move(op->scene_));
  }
  // The active scene goes first, so its OnDestroy hooks can still reach objects in the surviving
  // scene.
  TearDown(std::move(active_));
  TearDown(std::move(surviving_));
}

// Judges the component alone: one whose object was marked by Destroy still counts as alive until
// the sweep removes it.
bool Engine::IsComponentAlive(Id id) const {
  const Component* c = registry_.components.Resolve(id);
  return c && !c->destroyed_;
}

// ---------------------------------------------------------------- frame

ClockState Engine::clockState() const {
  return {time_.time(), time_.unscaledTime(), fixedAccumulator_, time_.timeScale()};
}

// The step remainder is restored with the times because it decides in which frame the next fixed
// step falls. Without it, a restored run could step on different frames from the one it repeats.
void Engine::RestoreClock(const ClockState& clock) {
  MUD_ASSERT(!inFrame_, "the clock is restored between frames");
  time_.Restore(clock.scaledSeconds, clock.unscaledSeconds, clock.timeScale);
  fixedAccumulator_ = clock.stepRemainderSeconds;
}

void Engine::Frame(double realDeltaSeconds) {
  inFrame_ = true;
  time_.BeginFrame(realDeltaSeconds);
  RunPendingStarts();

  // Fixed steps in scaled time: none at time scale 0, so nothing moves or touches while paused.
  fixedAccumulator_ += time_.deltaTime();
  int steps = 0;
  // Whole steps are taken and the rest is carried over: were a step 0.02 s and the accumulator
  // 0.05 s, two steps would run and 0.01 s would wait for the next frame. The cap bounds the work
  // one slow frame can cause.
  while (fixedAccumulator_ >= Time::kFixedDeltaSeconds && steps < Time::kMaxFixedStepsPerFrame) {
    fixedAccumulator_ -= Time::kFixedDeltaSeconds;
    ++steps;
    ++fixedSteps_;
    time_.SetInFixedStep(true);
    Walk(Phase::FixedUpdate);
    // Systems step after the FixedUpdate walk, so a physics system sees the input written by
    // components in this same step. Indexing keeps the loop valid if a system is added while one
    // is stepping.
    for (Scene* s : {surviving_.get(), active_.get()}) {
      if (!s) continue;
      for (size_t i = 0; i < s->systems_.size(); ++i) s->systems_[i]->FixedStep(Time::kFixedDeltaSeconds);
    }
    time_.SetInFixedStep(false);
    RunPendingStarts();
  }
  // A machine too slow for real time slows the game down instead of spiralling.
  if (steps == Time::kMaxFixedStepsPerFrame) fixedAccumulator_ = std::min(fixedAccumulator_, Time::kFixedDeltaSeconds);

  Walk(Phase::Update);
  RunPendingStarts();
  scheduler_.RunDue(time_.time(), isAlive_);
  RunPendingStarts();
  routines_.ResumeDue(isAlive_);
  RunPendingStarts();
  Walk(Phase::LateUpdate);
  RunPendingStarts();
  for (Scene* s : {surviving_.get(), active_.get()}) {
    if (!s) continue;
    for (size_t i = 0; i < s->systems_.size(); ++i) s->systems_[i]->FrameEnd();
  }
  // Sweeping comes after the last walk and the systems' FrameEnd because it frees components that
  // may have destroyed themselves during the frame. Loads advance after it, so a scene is replaced
  // only when no component hook of this frame is still running.
  Sweep();
  AdvanceLoads();
  inFrame_ = false;
}

void Engine::RunPendingStarts() {
  // Starts may activate more components; those start in this same pass.
  for (size_t i = 0; i < pendingStarts_.size(); ++i) {
    // The queue holds ids, not pointers, because a component may be destroyed between being queued
    // and its turn.
    Component* c = registry_.components.Resolve(pendingStarts_[i]);
    if (!c) continue;
    // Cleared before the checks, so a component hidden before its first Start is dropped here and
    // can be queued again when it is next enabled.
    c->startQueued_ = false;
    if (c->destroyed_ || c->started_ || !c->enableCalled_) continue;
    if (!c->object_->scene_->live()) continue;
    // Set before the call, so a Start that disables and re-enables its own component does not
    // queue a second Start.
    c->started_ = true;
    c->object_->scene_->walksStale_ = true;  // its steps start with the next walk
    c->Start();
  }
  pendingStarts_.clear();
}

void Engine::SetNothingDrawn(bool nothingDrawn) {
  if (nothingDrawn == nothingDrawn_) return;
  nothingDrawn_ = nothingDrawn;
  for (Scene* s : {surviving_.get(), active_.get()})
    if (s) s->walksStale_ = true;
}

void Engine::ListWalks(Scene& scene) const {
  // ListWalks and Walk turn a phase number into its bit by shifting. Update is phase 1, so its bit
  // is 1 << 1 = 2, which must equal kNoUpdate; reordering the phases without the constants would
  // drop the wrong components from a walk.
  static_assert(Component::kNoFixedUpdate == 1 << static_cast<int>(Phase::FixedUpdate) &&
                Component::kNoUpdate == 1 << static_cast<int>(Phase::Update) &&
                Component::kNoLateUpdate == 1 << static_cast<int>(Phase::LateUpdate));
  for (size_t k = 0; k < scene.walks_.size(); ++k) {
    std::vector<Component*>& walk = scene.walks_[k];
    walk.clear();
    // Only what has started: a race scene holds a thousand widgets of panels not yet shown, each of which
    // would otherwise be looked at and passed by in every walk.
    for (Component* c : scene.components_)
      if (c && !c->destroyed_ && c->started_ && !(c->withoutSteps_ & (1u << k)) && !(nothingDrawn_ && c->OnlyLooks()))
        walk.push_back(c);
  }
  scene.walksStale_ = false;
}

// The lists hold raw pointers. They stay valid during a walk because a destroyed component is kept
// in the graveyard or by its marked object until Sweep, which marks the lists stale when it
// compacts a scene.
void Engine::Walk(Phase phase) {
  const size_t k = static_cast<size_t>(phase);
  const uint8_t skip = static_cast<uint8_t>(1u << k);
  for (Scene* s : {surviving_.get(), active_.get()}) {
    if (!s) continue;
    if (s->walksStale_) ListWalks(*s);
    // Only ListWalks changes the list, so components added during the walk wait for the next one. One destroyed
    // or moved to the surviving scene since is passed by, as it is in the scene's own list.
    const std::vector<Component*>& walk = s->walks_[k];
    const size_t count = walk.size();
    bool foundWithout = false;
    for (size_t i = 0; i < count; ++i) {
      Component* c = walk[i];
      // The list is only a first filter. Hiding a component does not rebuild it, so enableCalled_
      // is tested on each visit, and the scene test keeps an object moved by KeepAcrossScenes from
      // being stepped through its old scene's list.
      if (c->destroyed_ || !c->started_ || !c->enableCalled_ || c->object_->destroyed_ || c->object_->scene_ != s)
        continue;
      switch (phase) {
        case Phase::FixedUpdate: c->FixedUpdate(); break;
        case Phase::Update: c->Update(); break;
        case Phase::LateUpdate: c->LateUpdate(); break;
      }
      // A base hook sets its bit when called. A component that overrides only Update therefore
      // gets one empty FixedUpdate call, after which the list is rebuilt without it.
      foundWithout |= (c->withoutSteps_ & skip) != 0;
    }
    if (foundWithout) s->walksStale_ = true;
  }
}

// ---------------------------------------------------------------- lifecycle

void Engine::OnComponentAttached(Component& c) {
  // Filed even if the component cannot wake yet, so lookups by type find it before Awake. The key
  // is the exact dynamic type; base classes get no entry.
  byType_[std::type_index(typeid(c))].push_back(c.id_);
  Object& o = *c.object_;
  // Nothing is lost by returning here: awoken_ stays false, and ActivateTree wakes the component
  // when its scene goes live or its object is shown.
  if (!o.scene_->live() || !o.activeInHierarchy()) return;
  c.awoken_ = true;
  c.Awake();
  // Everything is tested again because Awake may have destroyed, disabled or hidden the component,
  // or already enabled it.
  if (!c.destroyed_ && c.enabled_ && !c.enableCalled_ && o.activeInHierarchy()) {
    c.enableCalled_ = true;
    c.OnEnable();
    if (!c.started_ && !c.startQueued_) {
      c.startQueued_ = true;
      pendingStarts_.push_back(c.id_);
    }
  }
}

void Engine::ActivateTree(Object& root) {
  // Parent first, components in the order they were added.
  std::vector<Object*> order{&root};
  // Level by level, so a parent always precedes its children. An inactive child is left out along
  // with everything below it.
  for (size_t i = 0; i < order.size(); ++i)
    for (Object* child : order[i]->children_)
      if (child->activeSelf_) order.push_back(child);
  for (Object* o : order) {
    // Indexed because Awake or OnEnable may add components to this object. Those are already woken
    // by OnComponentAttached, and their flags keep this loop from waking them twice.
    for (size_t k = 0; k < o->components_.size(); ++k) {
      Component* c = o->components_[k].get();
      if (c->destroyed_ || !o->activeInHierarchy()) continue;
      if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
      }
      if (!c->destroyed_ && c->enabled_ && !c->enableCalled_ && o->activeInHierarchy()) {
        c->enableCalled_ = true;
        c->OnEnable();
        if (!c->started_ && !c->startQueued_) {
          c->startQueued_ = true;
          pendingStarts_.push_back(c->id_);
        }
      }
    }
  }
}

// Collects inactive children too, since enableCalled_ alone decides who gets OnDisable. awoken_
// and started_ stay set, so showing the tree again repeats OnEnable but not Awake or Start.
void Engine::DeactivateTree(Object& root) {
  std::vector<Object*> order{&root};
  for (size_t i = 0; i < order.size(); ++i)
    for (Object* child : order[i]->children_) order.push_back(child);
  for (Object* o : order)
    for (auto& c : o->components_)
      if (c->enableCalled_) {
        c->enableCalled_ = false;
        c->OnDisable();
      }
}

void Engine::OnComponentEnabledChanged(Component& c) {
  Object& o = *c.object_;
  // While the object is hidden or its scene is not live, only the enabled_ flag matters;
  // ActivateTree reads it later.
  if (!o.scene_->live() || !o.activeInHierarchy() || c.destroyed_) return;
  if (c.enabled_ && !c.enableCalled_) {
    if (!c.awoken_) {
      c.awoken_ = true;
      c.Awake();
    }
    c.enableCalled_ = true;
    c.OnEnable();
    if (!c.started_ && !c.startQueued_) {
      c.startQueued_ = true;
      pendingStarts_.push_back(c.id_);
    }
  } else if (!c.enabled_ && c.enableCalled_) {
    c.enableCalled_ = false;
    c.OnDisable();
  }
}

// ---------------------------------------------------------------- destruction

void Engine::Destroy(Object* object) {
  if (!object || object->destroyed_) return;
  // Only the root is queued, as DestroyNow takes the subtree with it. It is held as a reference,
  // not a pointer, because a parent queued in the same frame may take it down first.
  pendingDestroy_.push_back(ObjectRef(object));
  // Marked now so walks skip the whole subtree for the rest of the frame.
  std::vector<Object*> order{object};
  for (size_t i = 0; i < order.size(); ++i) {
    order[i]->destroyed_ = true;
    for (Object* child : order[i]->children_) order.push_back(child);
  }
}

void Engine::Destroy(Object* object, double delaySeconds) {
  if (!object) return;
  if (delaySeconds <= 0) return Destroy(object);
  // The call belongs to the object's first component or, lacking one, to a helper owned by the object itself.
  ObjectRef target(object);
  Component* owner = nullptr;
  for (auto& c : object->components_)
    if (!c->destroyed_) {
      owner = c.get();
      break;
    }
  if (!owner) owner = object->AddComponent<Component>();
  // Due in scaled time: asked for at 12 s with a delay of 3 s, it falls due at 15 s, and a time
  // scale of 0 holds it back.
  scheduler_.Schedule(owner->id_, "__destroy", time_.time() + delaySeconds, 0, [this, target] {
    if (Object* o = target.Get()) Destroy(o);
  });
}

// The hooks run at once, but the memory is kept until Sweep. OnDisable comes before OnDestroy, and
// a component that never woke gets neither.
void Engine::Destroy(Component* component) {
  if (!component || component->destroyed_) return;
  if (component->enableCalled_) {
    component->enableCalled_ = false;
    component->OnDisable();
  }
  if (component->awoken_) component->OnDestroy();
  component->destroyed_ = true;
  // Removed only after the hooks, so the component's id still resolves while OnDestroy runs.
  registry_.components.Remove(component->id_);
  scheduler_.CancelAll(component->id_);
  routines_.StopAllOwnedBy(component->id_);
  // The slot is set to null instead of erased, so code looping over the scene's list keeps its
  // place. Sweep removes the gaps.
  std::replace(component->object_->scene_->components_.begin(), component->object_->scene_->components_.end(),
               component, static_cast<Component*>(nullptr));
  component->object_->scene_->needsCompaction_ = true;
  component->object_->scene_->walksStale_ = true;
  component->object_->ForgetLookups();
  auto& list = component->object_->components_;
  // Kept alive until the end of the frame in case it is the caller.
  for (auto& c : list)
    if (c.get() == component) graveyard_.push_back(std::move(c));
  std::erase(list, nullptr);
}

// Loops over a copy of the children, because each child erases itself from this object's list as
// it goes. The object's memory remains until its scene is compacted or torn down.
void Engine::DestroyNow(Object& object) {
  // Children first, then the object's own components in reverse order.
  for (Object* child : std::vector<Object*>(object.children_)) DestroyNow(*child);
  for (auto it = object.components_.rbegin(); it != object.components_.rend(); ++it) {
    Component* c = it->get();
    if (c->enableCalled_) {
      c->enableCalled_ = false;
      c->OnDisable();
    }
    if (c->awoken_ && !c->destroyed_) c->OnDestroy();
    c->destroyed_ = true;
    registry_.components.Remove(c->id_);
  }
  object.destroyed_ = true;
  registry_.objects.Remove(object.id_);
  if (object.parent_) std::erase(object.parent_->children_, &object);
  object.parent_ = nullptr;
  object.children_.clear();
  object.scene_->needsCompaction_ = true;
}

void Engine::Sweep() {
  graveyard_.clear();
  if (!pendingDestroy_.empty()) {
    // Taken out of the member first, so an OnDestroy that destroys another object queues it for
    // the next sweep instead of growing the list being walked.
    auto doomed = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (auto& ref : doomed)
      if (Object* o = ref.Get()) DestroyNow(*o);
  }
  for (Scene* s : {surviving_.get(), active_.get()}) {
    if (!s || !s->needsCompaction_) continue;
    s->needsCompaction_ = false;
    s->walksStale_ = true;
    // Must come before the objects are erased: the test reads each component, and the objects own
    // them.
    std::erase_if(s->components_, [](Component* c) { return c == nullptr || c->destroyed_; });
    std::erase_if(s->objects_, [](const std::unique_ptr<Object>& o) { return o->destroyed_; });
  }
  // DestroyNow does not cancel the delayed calls and routines of the components it removes, so
  // they are dropped here.
  scheduler_.DropDead(isAlive_);
  routines_.DropDead(isAlive_);
  // Type lists are pruned every 600 sweeps, about ten seconds at 60 frames a second. Until then
  // they may hold ids of dead components, so readers must resolve each id.
  if (++sweepsSinceTypeCompaction_ >= 600) {
    sweepsSinceTypeCompaction_ = 0;
    for (auto& [type, ids] : byType_) std::erase_if(ids, [this](Id id) { return !IsComponentAlive(id); });
  }
}

void Engine::TearDown(std::unique_ptr<Scene> scene) {
  // A load that failed or was dropped before its first build step has no scene yet.
  if (!scene) return;
  for (Object* root : scene->RootObjects()) DestroyNow(*root);
  // Systems go after the objects, so components may still talk to them in OnDestroy.
  scene->systems_.clear();
  scene->components_.clear();
  scene->walksStale_ = true;
  scene->objects_.clear();
  scheduler_.DropDead(isAlive_);
  routines_.DropDead(isAlive_);
  for (auto& [type, ids] : byType_) std::erase_if(ids, [this](Id id) { return !IsComponentAlive(id); });
}

// ---------------------------------------------------------------- scenes

int Engine::AddScene(std::string name, SceneBuilder builder) {
  catalogue_.push_back({std::move(name), std::move(builder)});
  return static_cast<int>(catalogue_.size()) - 1;
}

int Engine::BuildIndexOf(std::string_view name) const {
  for (size_t i = 0; i < catalogue_.size(); ++i)
    if (catalogue_[i].name == name) return static_cast<int>(i);
  return -1;
}

// A scene supplied by the resolver joins the catalogue, so the next request finds it by name
// without resolving it again.
int Engine::FindOrResolveScene(std::string_view name) {
  if (const int index = BuildIndexOf(name); index >= 0) return index;
  SceneBuilder builder = resolver_ ? resolver_(name) : SceneBuilder();
  return builder ? AddScene(std::string(name), std::move(builder)) : -1;
}

std::string Engine::SceneNameAt(int index) const {
  return index >= 0 && index < SceneCount() ? catalogue_[index].name : std::string();
}

std::shared_ptr<AsyncOperation> Engine::QueueLoad(int buildIndex, bool synchronous) {
  auto op = std::make_shared<AsyncOperation>();
  op->synchronous_ = synchronous;
  if (buildIndex < 0 || buildIndex >= SceneCount()) {
    // An index outside the catalogue still yields an operation, marked failed, so callers never
    // get null.
    op->failed_ = true;
    Log::Line("Scene with build index " + std::to_string(buildIndex) + " is not in the build; nothing loaded");
    return op;
  }
  op->buildIndex_ = buildIndex;
  op->sceneName_ = catalogue_[buildIndex].name;
  loads_.push_back(op);
  return op;
}

// Synchronous means built in one go, not immediately: the load is still queued and runs at the end
// of a frame, after the caller has returned.
void Engine::LoadScene(int buildIndex) { QueueLoad(buildIndex, true); }

void Engine::LoadScene(std::string_view name) {
  const int index = FindOrResolveScene(name);
  if (index < 0) {
    Log::Line("Scene '" + std::string(name) + "' is not in the build; nothing loaded");
    return;
  }
  QueueLoad(index, true);
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex) { return QueueLoad(buildIndex, false); }

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string_view name) {
  const int index = FindOrResolveScene(name);
  if (index < 0) {
    Log::Line("Scene '" + std::string(name) + "' is not in the build; nothing loaded");
    auto op = std::make_shared<AsyncOperation>();
    op->failed_ = true;
    op->sceneName_ = std::string(name);
    return op;
  }
  return QueueLoad(index, false);
}

// Returns true when there is nothing left to build, which includes failure, so callers must check
// failed_ as well.
bool Engine::StepBuild(AsyncOperation& op, bool toCompletion) {
  try {
    if (!op.started_) {
      op.started_ = true;
      // The new scene is not live, so components the builder attaches stay asleep until
      // ActivateLoadedScene.
      op.scene_ = std::make_unique<Scene>(*this, op.sceneName_, op.buildIndex_);
      op.steps_ = catalogue_[op.buildIndex_].builder(*this, *op.scene_);
    }
    do {
      // Each step yields a fraction of the build: 0.5 is reported as progress 0.45.
      if (!op.steps_.Next()) return true;
      // Loading fills 0..0.9; the last tenth is activation, as callers of the progress bar expect.
      op.progress_ = std::clamp(op.steps_.Current(), 0.0f, 1.0f) * 0.9f;
    } while (toCompletion);
    return false;
  } catch (const std::exception& e) {
    op.error_ = e.what();
    Log::Line("Scene '" + op.sceneName_ + "' failed to build: " + e.what());
  } catch (...) {
    op.error_ = "an unknown error";
    Log::Line("Scene '" + op.sceneName_ + "' failed to build");
  }
  op.failed_ = true;
  op.steps_ = BuildSteps();  // the builder's frame goes before the scene it points into
  return true;
}

void Engine::AdvanceLoads() {
  while (!loads_.empty()) {
    auto op = loads_.front();
    const bool built = StepBuild(*op, op->synchronous_);
    if (op->failed_) {
      // Whatever the builder made before it gave up was registered as it was made: tear it down the way a
      // scene is left, so no table keeps a component that is about to be freed.
      TearDown(std::move(op->scene_));
      loads_.erase(loads_.begin());
      // The fallback is needed only if no other load is waiting. Either way the loop continues, so
      // the replacement starts building in this same frame.
      if (loads_.empty()) FallBackFrom(*op);
      continue;
    }
    // Asked before the build is known to be complete, so warm-up advances alongside an
    // asynchronous build. A synchronous load does not wait for it.
    const bool warm = op->synchronous_ || !warmup_ || warmup_(*op->scene_);
    if (!built) return;  // one chunk of work per frame
    op->progress_ = 0.9f;
    if (!op->allowSceneActivation && !op->synchronous_) return;
    if (!warm) return;
    // Removed before activation, because ActivateLoadedScene drops every load still in the queue.
    loads_.erase(loads_.begin());
    ActivateLoadedScene(*op);
    return;  // one scene change per frame
  }
}

void Engine::FallBackFrom(const AsyncOperation& failed) {
  const int fallback = fallbackScene_.empty() ? -1 : BuildIndexOf(fallbackScene_);
  // A failed fallback is not tried again, which would loop. The game then stays in the active
  // scene if there is one, and otherwise quits with code 1.
  if (fallback >= 0 && fallback != failed.buildIndex_) {
    Log::Line("Going to '" + fallbackScene_ + "' instead of '" + failed.sceneName_ + "'");
    QueueLoad(fallback, true);
    return;
  }
  if (active_) {
    Log::Line("Staying in '" + active_->name() + "': '" + failed.sceneName_ + "' cannot be shown");
    return;
  }
  if (fallback >= 0) {
    Log::Line("No scene can be shown ('" + failed.sceneName_ + "' failed to build); quitting");
    RequestQuit(1);
  }
}

void Engine::DropLoad(AsyncOperation& op, std::string_view why) {
  Log::Line("Load of '" + op.sceneName_ + "' dropped: " + std::string(why));
  op.failed_ = true;
  op.error_ = std::string("dropped: ") + std::string(why);
  op.steps_ = BuildSteps();
  TearDown(std::move(op.scene_));
}

void Engine::CancelPendingLoads() {
  auto pending = std::move(loads_);
  loads_.clear();
  for (auto& op : pending) DropLoad(*op, "another load was asked for");
}

void Engine::ActivateLoadedScene(AsyncOperation& op) {
  // Loads still waiting were asked for by the scene now being left (a hand-over it had started, a second
  // leave button): the scene taking over replaces them.
  {
    auto pending = std::move(loads_);
    loads_.clear();
    for (auto& other : pending) DropLoad(*other, "'" + op.sceneName_ + "' took over first");
  }
  // active_ is already null while the old scene's OnDestroy hooks run, so Find there sees only
  // surviving objects. A load requested from here on is queued after the drop above and is kept.
  TearDown(std::move(active_));
  pendingStarts_.erase(std::remove_if(pendingStarts_.begin(), pendingStarts_.end(),
                                      [this](Id id) { return !IsComponentAlive(id); }),
                       pendingStarts_.end());
  active_ = std::move(op.scene_);
  // Must precede ActivateTree, so that components and objects created inside an Awake wake at
  // once.
  active_->live_ = true;
  for (Object* root : active_->RootObjects())
    if (root->activeSelf_) ActivateTree(*root);
  op.progress_ = 1.0f;
  op.done_ = true;
  // Listeners run after the new scene's Awake and OnEnable calls but before its Starts, which wait
  // for the next RunPendingStarts.
  sceneActivated.Invoke(*active_);
  // Start-up and scene loads are timed from outside by this line.
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", Log::SecondsSinceLaunch());
  Log::Line("scene " + active_->name() + " active after " + seconds + " s");
}

// Replaces the active scene before returning, so it must not be called from that scene's own
// hooks, whose components it frees. On failure the active scene stays and no fallback is tried.
bool Engine::LoadSceneImmediately(std::string_view name) {
  const int index = FindOrResolveScene(name);
  if (index < 0) {
    Log::Line("Scene '" + std::string(name) + "' is not in the build; nothing loaded");
    return false;
  }
  AsyncOperation op;
  op.buildIndex_ = index;
  op.sceneName_ = catalogue_[index].name;
  StepBuild(op, true);
  if (op.failed_) {
    TearDown(std::move(op.scene_));
    return false;
  }
  ActivateLoadedScene(op);
  return true;
}

void Engine::KeepAcrossScenes(Object* root) {
  if (!root || root->destroyed_) return;
  // Detached first, because the old parent stays behind and is destroyed with its scene.
  if (root->parent_) root->SetParent(nullptr, true);
  Scene* from = root->scene_;
  if (from == surviving_.get()) return;
  std::vector<Object*> subtree{root};
  // Gathers the subtree while reassigning each object's scene; indexing is needed because the list
  // grows inside the loop.
  for (size_t i = 0; i < subtree.size(); ++i)
    subtree[i]->scene_ = surviving_.get(), subtree.insert(subtree.end(), subtree[i]->children_.begin(),
                                                           subtree[i]->children_.end());
  for (Object* o : subtree) {
    auto it = std::find_if(from->objects_.begin(), from->objects_.end(),
                           [o](const std::unique_ptr<Object>& p) { return p.get() == o; });
    if (it != from->objects_.end()) {
      surviving_->objects_.push_back(std::move(*it));
      from->objects_.erase(it);
    }
    for (auto& c : o->components_) {
      // The old list gets a null, not an erase, as this may run during a walk; compaction closes
      // the gap later.
      std::replace(from->components_.begin(), from->components_.end(), c.get(), static_cast<Component*>(nullptr));
      surviving_->components_.push_back(c.get());
    }
  }
  from->needsCompaction_ = true;
  from->walksStale_ = surviving_->walksStale_ = true;
  // Moving out of a scene still being built: it becomes live now.
  if (!from->live() && root->activeSelf_) ActivateTree(*root);
}

// ---------------------------------------------------------------- finding

Object* Engine::Find(std::string_view path) const {
  // The active scene wins when both scenes hold a match.
  if (active_)
    if (Object* o = active_->Find(path)) return o;
  return surviving_ ? surviving_->Find(path) : nullptr;
}

Object* Engine::FindWithTag(std::string_view tag) const {
  if (active_)
    if (Object* o = active_->FindWithTag(tag)) return o;
  return surviving_ ? surviving_->FindWithTag(tag) : nullptr;
}

std::vector<Object*> Engine::FindAllWithTag(std::string_view tag) const {
  std::vector<Object*> found;
  if (active_) found = active_->FindAllWithTag(tag);
  if (surviving_) {
    auto more = surviving_->FindAllWithTag(tag);
    found.insert(found.end(), more.begin(), more.end());
  }
  return found;
}

const std::vector<Id>* Engine::IdsOfType(const std::type_info& type) const {
  // A small cache keyed by the type_info's address, overwritten in rotation, spares the map lookup
  // for recently used types. A type with no entry is not cached, since a component of it may be
  // attached later.
  for (const auto& [known, ids] : typeLookups_)
    if (known == &type) return ids;
  const auto it = byType_.find(std::type_index(type));
  if (it == byType_.end()) return nullptr;
  typeLookups_[nextTypeLookup_] = {&type, &it->second};
  nextTypeLookup_ = (nextTypeLookup_ + 1) % typeLookups_.size();
  return &it->second;
}

Component* Engine::FindComponentByTypeName(std::string_view typeName) const {
  for (Scene* s : {active_.get(), surviving_.get()}) {
    if (!s) continue;
    for (Component* c : s->components_)
      if (c && !c->destroyed_ && c->TypeName() == typeName) return c;
  }
  return nullptr;
}

// ---------------------------------------------------------------- resources

void Engine::RegisterResource(std::string path, ResourceFactory factory) { resources_[std::move(path)] = std::move(factory); }

bool Engine::HasResource(std::string_view path) const { return resources_.count(std::string(path)) > 0; }

Object* Engine::MakeFromResource(std::string_view path, Object* parent) {
  auto it = resources_.find(std::string(path));
  Scene* scene = parent ? parent->scene_ : active_.get();
  if (it == resources_.end() || !scene) {
    Log::Line("Resource '" + std::string(path) + "' not found; nothing created");
    return nullptr;
  }
  // The whole tree is built before any of it wakes, so fields wired by the factory are seen in Awake.
  ++scene->suspended_;
  Object* root = it->second(*scene, parent);
  // Lowered before the check below, which must see the scene live again. It is a count so that a
  // factory making another resource does not wake its half-built tree early.
  --scene->suspended_;
  if (root && scene->live() && root->activeInHierarchy()) ActivateTree(*root);
  return root;
}

}  // namespace mud
