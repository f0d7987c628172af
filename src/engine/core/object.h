// Scene objects: a named, tagged node of a scene's tree with an active flag, a transform and components.
// Objects are owned by their scene; everything else holds an ObjectRef or an id.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace mud {

class Scene;
class Engine;

class Object {
public:
  Object(Scene& scene, std::string name);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  // Shows or hides the object: components below it get OnEnable / OnDisable (and Awake the first time).
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  Object* parent() const { return parent_; }
  void SetParent(Object* parent, bool keepWorldTransform = true);
  size_t childCount() const { return children_.size(); }
  Object* child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  const std::vector<Object*>& children() const { return children_; }
  // Moves it to `index` among its parent's children (the end when past it): they are walked, laid out and
  // drawn in that order, so a later sibling draws over an earlier one.
  void SetSiblingIndex(size_t index);
  // Finds a descendant by name or by path "A/B" relative to this object.
  Object* Find(std::string_view path) const;
  // Path from the scene root, "Root/Child/Leaf".
  std::string Path() const;

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    const void* type = &kLookupKey<T>;
    TypeLookup* stale = nullptr;
    for (TypeLookup& l : lookups_) {
      if (l.type != type) continue;
      if (!l.component || !l.component->destroyed_) return static_cast<T*>(l.cast);
      stale = &l;
    }
    T* found = nullptr;
    Component* owner = nullptr;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) {
        found = t;
        owner = c.get();
        break;
      }
    if (!stale) {
      stale = &lookups_[nextLookup_];
      nextLookup_ = static_cast<uint8_t>((nextLookup_ + 1) % lookups_.size());
    }
    *stale = {type, owner, const_cast<std::remove_const_t<T>*>(found)};
    return found;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (Object* child : children_)
      if (auto* t = child->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Object* o = this; o; o = o->parent_)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  Scene& scene() const { return *scene_; }
  Engine& engine() const;
  Id id() const { return id_; }
  ObjectRef ref() { return ObjectRef(this); }
  bool destroyed() const { return destroyed_; }
  const Registry* registryPtr() const { return registry_; }

private:
  friend class Scene;
  friend class Engine;
  void Attach(std::unique_ptr<Component> component);
  void ForgetLookups() const { lookups_ = {}; }

  // One address per component type, to key the look-ups below without asking for its type_info.
  template <class T>
  static constexpr char kLookupKey = 0;
  // The last few GetComponent answers: cars, labels and cameras ask for the same components every frame, and
  // a cast over every component is dear. Adding or removing a component forgets them all; a found component
  // destroyed in place (with its object) is looked for again.
  struct TypeLookup {
    const void* type = nullptr;
    Component* component = nullptr;  // null: the object had none
    void* cast = nullptr;
  };
  mutable std::array<TypeLookup, 4> lookups_{};
  mutable uint8_t nextLookup_ = 0;

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool destroyed_ = false;
  Transform transform_;
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Id id_;
  const Registry* registry_ = nullptr;
};

// Ref<T> needs Object and Component complete.
template <class T>
Ref<T>::Ref(T* target) {
  if (!target) return;
  registry_ = target->registryPtr();
  id_ = target->id();
}

template <class T>
T* Ref<T>::Get() const {
  if (!registry_) return nullptr;
  if constexpr (std::is_same_v<T, Object>) {
    return registry_->objects.Resolve(id_);
  } else {
    return static_cast<T*>(registry_->components.Resolve(id_));
  }
}

}  // namespace mud
