/*
 * Creates a scene's objects and finds them again by path or tag. CreateObject enters each new
 * object in the engine's registry, hands its ownership to the scene and links it under its parent.
 * The searches walk objects_ from the front and pass over entries marked destroyed_, which can
 * still be in the list.
 */
#include "engine/core/scene.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace mud {

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() = default;

Object* Scene::CreateObject(std::string name, Object* parent) {
  auto object = std::make_unique<Object>(*this, std::move(name));
  Object* raw = object.get();
  raw->id_ = engine_.registry().objects.Insert(raw);
  raw->registry_ = &engine_.registry();
  objects_.push_back(std::move(object));
  // The link is kept on both sides, and without a parent the object is a root.
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(raw);
  }
  return raw;
}

std::vector<Object*> Scene::RootObjects() const {
  std::vector<Object*> roots;
  for (const auto& o : objects_)
    if (!o->parent_ && !o->destroyed_) roots.push_back(o.get());
  return roots;
}

bool PathMatches(const Object& object, std::string_view path) {
  // "A/B/C" matches C whose parent is B whose parent is A; a leading "/" anchors at the root.
  const bool anchored = !path.empty() && path.front() == '/';
  if (anchored) path.remove_prefix(1);
  // Compares from the last segment upwards: for "A/B", the object itself must be named B, then its
  // parent A.
  const Object* node = &object;
  while (!path.empty()) {
    const size_t slash = path.rfind('/');
    const std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!node || node->name() != segment) return false;
    node = node->parent();
    if (slash == std::string_view::npos) break;
    path = path.substr(0, slash);
  }
  // After the last segment, node is the parent of the topmost match, so "/B" refuses a B that has
  // a parent. An empty path matches any object, a bare "/" none.
  return !anchored || node == nullptr;
}

Object* Scene::Find(std::string_view path) const {
  for (const auto& o : objects_)
    if (!o->destroyed_ && PathMatches(*o, path)) return o.get();
  return nullptr;
}

Object* Scene::FindWithTag(std::string_view tag) const {
  for (const auto& o : objects_)
    if (!o->destroyed_ && o->tag_ == tag) return o.get();
  return nullptr;
}

std::vector<Object*> Scene::FindAllWithTag(std::string_view tag) const {
  std::vector<Object*> found;
  for (const auto& o : objects_)
    if (!o->destroyed_ && o->tag_ == tag) found.push_back(o.get());
  return found;
}

}  // namespace mud
