// Weak, generation-checked references to objects and components.
// A reference to something destroyed reads as null; nothing is ever left dangling.
#pragma once
#include "engine/core/handle.h"

namespace mud {

class Object;
class Component;

// Engine-wide tables of live objects and components (one per Engine, not global).
struct Registry {
  SlotTable<Object> objects;
  SlotTable<Component> components;
};

template <class T>
class Ref {
public:
  Ref() = default;
  Ref(T* target);  // NOLINT(google-explicit-constructor): references are taken from live pointers freely
  T* Get() const;
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  Id id() const { return id_; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }

private:
  const Registry* registry_ = nullptr;
  Id id_;
};

using ObjectRef = Ref<Object>;

}  // namespace mud
