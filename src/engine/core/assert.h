// The assert tier: wiring invariants that only a programming mistake can break (a scene builder that forgot
// a part, a helper given the wrong object), as opposed to faults of data, devices or the player, which log a
// line and carry on with a safe value. Debug builds stop at the broken invariant with its place; release
// builds compile the check away. Standard library and the log only.
#pragma once

namespace mud {
[[noreturn]] void AssertFailed(const char* condition, const char* what, const char* file, int line);
}  // namespace mud

#ifndef NDEBUG
#define MUD_ASSERT(condition, what) \
  ((condition) ? static_cast<void>(0) : ::mud::AssertFailed(#condition, what, __FILE__, __LINE__))
#else
#define MUD_ASSERT(condition, what) static_cast<void>(0)
#endif
