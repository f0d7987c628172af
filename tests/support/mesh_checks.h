// The checks every generated mesh must pass, shared by the engine's and the game's generator tests.
#pragma once
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <string>

#include "engine/render/meshgen.h"

namespace mud::test {

// Checks every mesh must pass: consistent arrays, indices in range, unit normals, a known
// material code, and triangles wound so their face agrees with their vertex normals (the
// renderer culls back faces, so a flipped triangle would be a hole in the picture).
inline void ExpectWellFormed(const MeshData& m, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_FALSE(m.Empty());
  ASSERT_EQ(m.normals.size(), m.positions.size());
  ASSERT_EQ(m.colors.size(), m.positions.size());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  for (uint32_t i : m.indices) ASSERT_LT(i, m.positions.size());
  int badNormals = 0, badCodes = 0, flipped = 0;
  for (size_t i = 0; i < m.positions.size(); ++i) {
    if (std::abs(glm::length(m.normals[i]) - 1.0f) > 1e-3f) ++badNormals;
    const float a = m.colors[i].a;
    if (a != kMaterialMatte && a != kMaterialGloss && a != kMaterialGlow) ++badCodes;
    for (int c = 0; c < 3; ++c) ASSERT_TRUE(m.colors[i][c] >= 0.0f && m.colors[i][c] <= 1.0f);
  }
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    const glm::vec3 face = glm::cross(b - a, c - a);
    if (glm::length(face) < 1e-9f) continue;
    for (int k = 0; k < 3; ++k) {
      if (glm::dot(face, m.normals[m.indices[t + k]]) <= 0.0f) ++flipped;
    }
  }
  EXPECT_EQ(badNormals, 0);
  EXPECT_EQ(badCodes, 0);
  EXPECT_EQ(flipped, 0);
}

}  // namespace mud::test
