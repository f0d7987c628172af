#include "game/race/notice_prefabs.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/ui_builder.h"
#include "game/race/floating_text.h"
#include "game/race/popping_text_controller.h"

namespace game {

namespace {

struct NoticeLook {
  const char* rootName;
  mud::ui::Placement placement;  // local placement on the canvas; the car notice is moved over the car
  float fontSize;
  glm::vec4 color;
  mud::ui::AnimationPlayer::Effect effect;
  float clipSeconds;
};

mud::Object* BuildNotice(mud::Scene& scene, mud::Object* parent, const NoticeLook& look) {
  // The root carries the placement and the FloatingText; its child carries the words and the animation,
  // so the animation's scale and offset play about the root's place.
  mud::Object* root = scene.CreateObject(look.rootName, parent);
  look.placement.ApplyTo(*root->AddComponent<mud::ui::RectTransform>());
  auto* floating = root->AddComponent<FloatingText>();

  mud::ui::TextOptions options;
  options.bold = true;
  options.color = look.color;
  options.outlineWidth = 3;
  options.shadow = true;
  mud::Object* label = mud::ui::CreateText(root, "PopUptext", "", look.fontSize, mud::ui::Placement::Fill(), options);
  auto* player = label->AddComponent<mud::ui::AnimationPlayer>();
  player->clips.push_back({"PopUp", look.clipSeconds, look.effect});
  player->defaultClip = "PopUp";
  player->playOnEnable = true;
  floating->animator = player;
  return root;
}

}  // namespace

void RegisterNoticePrefabs(mud::Engine& engine) {
  // Over the car, clear of it and its name (the controller places it), drifting up as it fades.
  const NoticeLook point{"PopUptextparent",
                         mud::ui::Placement::At(mud::ui::anchor::Center, {0, 0}, {900, 110}, {0.5f, 1.0f}),
                         64,
                         {1.0f, 0.86f, 0.25f, 1.0f},
                         mud::ui::AnimationPlayer::Effect::FloatUpFade,
                         kPointNoticeSeconds};
  // Time bonus: always the same place, under the clock at the top of the screen, above where notices over
  // the car may go (PoppingTextController::kTopBandRef).
  const NoticeLook time{"PopUptextparentTime",
                        mud::ui::Placement::At(mud::ui::anchor::Top, {0, 200}, {900, 100}, {0.5f, 0.5f}),
                        58,
                        {0.45f, 1.0f, 0.45f, 1.0f},
                        mud::ui::AnimationPlayer::Effect::FloatUpFade,
                        kTimeNoticeSeconds};
  engine.RegisterResource(std::string(PoppingTextController::kPointPrefabPath),
                          [point](mud::Scene& scene, mud::Object* parent) { return BuildNotice(scene, parent, point); });
  engine.RegisterResource(std::string(PoppingTextController::kTimePrefabPath),
                          [time](mud::Scene& scene, mud::Object* parent) { return BuildNotice(scene, parent, time); });
}

}  // namespace game
