// Every handle across systems follows the one rule: generation 0 is null, whatever the index; a stale id
// resolves to nothing once its slot is freed or reused.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/handle.h"
#include "engine/physics/physics_world.h"
#include "engine/render/handles.h"

namespace mud {
namespace {

template <class H>
class EveryHandle : public ::testing::Test {};
using HandleKinds = ::testing::Types<Id, MeshHandle, TextureHandle, BodyId, audio::ClipId, audio::SourceId>;
TYPED_TEST_SUITE(EveryHandle, HandleKinds);

TYPED_TEST(EveryHandle, IsNullExactlyWhenItsGenerationIsZero) {
  const TypeParam none{};
  EXPECT_TRUE(none.IsNull());
  EXPECT_FALSE(static_cast<bool>(none));
  EXPECT_TRUE((TypeParam{7, 0}).IsNull()) << "an index alone is no handle";
  EXPECT_FALSE((TypeParam{0, 1}).IsNull()) << "slot 0 is a real slot once issued";
  EXPECT_FALSE((TypeParam{3, 2} == TypeParam{3, 1})) << "a reused slot is another handle";
}

TEST(SlotTable, AStaleIdResolvesToNothingOnceItsSlotIsReused) {
  int a = 1, b = 2;
  SlotTable<int> table;
  const Id first = table.Insert(&a);
  table.Remove(first);
  const Id second = table.Insert(&b);
  EXPECT_EQ(second.index, first.index) << "the slot is reused";
  EXPECT_EQ(table.Resolve(first), nullptr);
  EXPECT_EQ(table.Resolve(second), &b);
  EXPECT_EQ(table.Resolve(Id{}), nullptr);
}

}  // namespace
}  // namespace mud
