// Generation-checked ids and the slot table that resolves them.
// A stale id (its slot reused or freed) resolves to null, so references across systems never dangle.
// Standard library only.
#pragma once
#include <cstdint>
#include <vector>

namespace mud {

// {index, generation}; generation 0 is never issued, so a default Id is null.
struct Id {
  uint32_t index = 0;
  uint32_t generation = 0;
  explicit operator bool() const { return generation != 0; }
  friend bool operator==(Id a, Id b) { return a.index == b.index && a.generation == b.generation; }
};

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
