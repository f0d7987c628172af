// A component that records every lifecycle call it receives, for order tests.
#pragma once
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace mud::test {

class Probe : public Component {
public:
  Probe(std::vector<std::string>* journal, std::string label) : journal_(journal), label_(std::move(label)) {}
  std::string_view TypeName() const override { return "Probe"; }
  int updates = 0, fixedUpdates = 0, lateUpdates = 0;
  std::string wiredField;  // set by builders before Awake
  std::string seenInAwake;
  static Probe* instance;

protected:
  void Awake() override {
    seenInAwake = wiredField;
    if (!instance) instance = this;
    Record("Awake");
  }
  void OnEnable() override { Record("OnEnable"); }
  void OnDisable() override { Record("OnDisable"); }
  void Start() override { Record("Start"); }
  void Update() override {
    if (updates++ == 0) Record("Update");
  }
  void FixedUpdate() override {
    if (fixedUpdates++ == 0) Record("FixedUpdate");
  }
  void LateUpdate() override { ++lateUpdates; }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
    Record("OnDestroy");
  }

private:
  void Record(const char* what) {
    if (journal_) journal_->push_back(label_ + "." + what);
  }
  std::vector<std::string>* journal_;
  std::string label_;
};

inline constexpr double kFrame = 1.0 / 60.0;

// Runs frames until the active scene is `name` or the limit is hit.
inline bool RunUntilScene(Engine& engine, const std::string& name, int maxFrames = 200) {
  for (int i = 0; i < maxFrames; ++i) {
    if (engine.activeScene() && engine.activeScene()->name() == name) return true;
    engine.Frame(kFrame);
  }
  return engine.activeScene() && engine.activeScene()->name() == name;
}

}  // namespace mud::test
