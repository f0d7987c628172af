/*
 * Keeps the object tree and its active state consistent and tells the engine when either changes.
 * An object counts as active only if it and its ancestors all have their own flag set, so
 * SetActive and SetParent compare that answer before and after the change and activate or
 * deactivate the subtree only when it flips. Until the scene is live they just record the change.
 * Attach registers a component before announcing it to the engine.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace mud {

Object::Object(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)), transform_(*this) {}

Object::~Object() = default;

Engine& Object::engine() const { return scene_->engine(); }

bool Object::activeInHierarchy() const {
  for (const Object* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void Object::SetActive(bool active) {
  if (activeSelf_ == active || destroyed_) return;
  // Must be read before the flag changes. Under an inactive parent both readings are false, so
  // switching the child on activates nothing yet.
  const bool wasActive = activeInHierarchy();
  activeSelf_ = active;
  if (!scene_->live()) return;
  const bool isActive = activeInHierarchy();
  if (!wasActive && isActive) engine().ActivateTree(*this);
  if (wasActive && !isActive) engine().DeactivateTree(*this);
}

void Object::SetParent(Object* parent, bool keepWorldTransform) {
  if (parent == parent_ || parent == this) return;
  // Captured before relinking, since world values depend on the parent chain. Only position and
  // rotation are restored; scale is not.
  const glm::vec3 worldPosition = transform_.WorldPosition();
  const glm::quat worldRotation = transform_.WorldRotation();
  const bool wasActive = activeInHierarchy();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorldTransform) {
    transform_.SetWorldPosition(worldPosition);
    transform_.SetWorldRotation(worldRotation);
  }
  if (!scene_->live()) return;
  const bool isActive = activeInHierarchy();
  if (!wasActive && isActive) engine().ActivateTree(*this);
  if (wasActive && !isActive) engine().DeactivateTree(*this);
}

void Object::SetSiblingIndex(size_t index) {
  if (!parent_) return;
  std::vector<Object*>& siblings = parent_->children_;
  // Removed first, so the index counts the other siblings: among three, index 5 is clamped to 2,
  // the end.
  std::erase(siblings, this);
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(std::min(index, siblings.size())), this);
}

Object* Object::Find(std::string_view path) const {
  // Walk segment by segment for a path; a bare name searches all descendants breadth-first.
  if (path.find('/') != std::string_view::npos) {
    const Object* node = this;
    size_t start = 0;
    while (node && start <= path.size()) {
      const size_t slash = path.find('/', start);
      const std::string_view segment = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
      const Object* next = nullptr;
      for (Object* c : node->children_)
        if (!c->destroyed_ && c->name_ == segment) {
          next = c;
          break;
        }
      node = next;
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
    return const_cast<Object*>(node == this ? nullptr : node);
  }
  std::vector<const Object*> frontier(children_.begin(), children_.end());
  // Indexed because the insert below may reallocate the vector. A destroyed object cannot match,
  // but its children are still searched.
  for (size_t i = 0; i < frontier.size(); ++i) {
    const Object* o = frontier[i];
    if (!o->destroyed_ && o->name_ == path) return const_cast<Object*>(o);
    frontier.insert(frontier.end(), o->children_.begin(), o->children_.end());
  }
  return nullptr;
}

std::string Object::Path() const {
  return parent_ ? parent_->Path() + "/" + name_ : name_;
}

void Object::Attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->object_ = this;
  raw->registry_ = registry_;
  raw->id_ = engine().registry().components.Insert(raw);
  components_.push_back(std::move(component));
  // A cached lookup may say the object has no such component, which the new one could make untrue.
  ForgetLookups();
  scene_->components_.push_back(raw);
  scene_->walksStale_ = true;
  engine().OnComponentAttached(*raw);
}

}  // namespace mud
