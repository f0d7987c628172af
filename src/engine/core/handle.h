// Generation-checked handles and the slot table that resolves object and component ids.
// Every handle across systems (objects, components, bodies, meshes, textures, sounds) is a Handle: an index
// and a generation by value, null when its generation is 0 (never issued), and read invalid where it is
// resolved once its slot was freed or reused, so references across systems never dangle.
// Standard library only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mud {

// {index, generation}; the Tag keeps the kinds apart, so a mesh handle never passes for a body.
template <class Tag>
struct Handle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 is never issued: a default handle is null
  bool IsNull() const { return generation == 0; }
  explicit operator bool() const { return generation != 0; }
  friend bool operator==(Handle, Handle) = default;
};

// Objects and components in the engine's registry.
using Id = Handle<struct RegistryTag>;

template <class T>
class SlotTable {
public:
  Id Insert(T* item) {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<uint32_t>(slots_.size());
      slots_.push_back({});
    }
    Slot& slot = slots_[index];
    slot.item = item;
    if (++slot.generation == 0) slot.generation = 1;
    return Id{index, slot.generation};
  }
  void Remove(Id id) {
    if (!Resolve(id)) return;
    slots_[id.index].item = nullptr;
    free_.push_back(id.index);
  }
  T* Resolve(Id id) const {
    if (!id || id.index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[id.index];
    return slot.generation == id.generation ? slot.item : nullptr;
  }
  size_t LiveCount() const { return slots_.size() - free_.size(); }

private:
  struct Slot {
    T* item = nullptr;
    uint32_t generation = 0;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};

}  // namespace mud
