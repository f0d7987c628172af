/*
 * Runs a mesh recipe once, dropping its function before the call.
 */
#include "engine/view/mesh_renderer.h"

namespace mud::view {

MeshData MeshRecipe::Make() {
  if (!make_) return {};
  std::function<MeshData()> make = std::move(make_);
  // A moved-from std::function has an unspecified state; the null makes Made() true.
  make_ = nullptr;
  return make();
}

}  // namespace mud::view
