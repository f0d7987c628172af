// The system toast: a short message in a pill at the bottom centre of the screen for about 2 s (Short)
// or 3.5 s (Long), drawn above every other canvas and surviving scene changes while it shows. It counts
// real time, so a paused game still clears it. Headless runs read the text back. Depends on the engine
// core and the UI widgets only.
#pragma once
#include <string>

#include "engine/core/engine.h"

namespace mud::toast {

enum class Duration { Short, Long };

class Toast : public Component {
public:
  std::string_view TypeName() const override { return "Toast"; }

  static constexpr float kShortSeconds = 2.0f;
  static constexpr float kLongSeconds = 3.5f;
  static constexpr int kSortOrder = 32000;  // above every game canvas
  static constexpr const char* kObjectName = "SystemToast";

  // Shows the text at once, replacing a toast still showing, and writes it to the log once.
  static void Show(Engine& engine, const std::string& text, Duration duration = Duration::Short);
  // The text showing now, or "" when no toast is up.
  static std::string CurrentText(const Engine& engine);
  static bool IsShowing(const Engine& engine) { return !CurrentText(engine).empty(); }

  float remainingSeconds() const { return remaining_; }

protected:
  void Update() override;

private:
  void Apply(float alpha);
  float remaining_ = 0;
  float shownFor_ = 0;
  float total_ = 0;
};

}  // namespace mud::toast
