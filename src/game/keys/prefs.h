// The game rules' access to the persistent store service: the store's own reads and writes, and the same
// answers as a fresh install when a test or tool runs without a store (0 and "", writes dropped with a
// log line). Keys come from store_keys.h. Header-only; depends on the engine core and the store.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store.h"

namespace game {

class Prefs {
public:
  Prefs() = delete;

  // The store writes made while it lives reach the file in one transaction (see mud::Store::Batch).
  class Batch {
  public:
    explicit Batch(const mud::Engine& engine) {
      if (mud::Store* store = engine.service<mud::Store>()) batch_.emplace(*store);
    }

  private:
    std::optional<mud::Store::Batch> batch_;
  };

  static int32_t GetInt(const mud::Engine& engine, std::string_view key) {
    const mud::Store* store = engine.service<mud::Store>();
    return store ? store->GetInt(key) : 0;
  }
  static void SetInt(const mud::Engine& engine, std::string_view key, int32_t value) {
    if (mud::Store* store = engine.service<mud::Store>()) return store->SetInt(key, value);
    mud::Log::Line("no store: '" + std::string(key) + "' = " + std::to_string(value) + " is not kept");
  }
  static std::string GetString(const mud::Engine& engine, std::string_view key) {
    const mud::Store* store = engine.service<mud::Store>();
    return store ? store->GetString(key) : std::string();
  }
  static void SetString(const mud::Engine& engine, std::string_view key, std::string_view value) {
    if (mud::Store* store = engine.service<mud::Store>()) return store->SetString(key, value);
    mud::Log::Line("no store: '" + std::string(key) + "' = \"" + std::string(value) + "\" is not kept");
  }
};

}  // namespace game
