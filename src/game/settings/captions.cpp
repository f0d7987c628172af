/*
 * Turns sound cues into short text lines and keeps the latest few on screen. Show edits the list
 * of entries and Update drops the expired ones; changes from either reach the screen through
 * Refresh, which copies the list onto the line objects, so the entries hold the state and the
 * objects mirror it.
 */
#include "game/settings/captions.h"

#include <algorithm>

#include "engine/ui/widgets.h"
#include "game/settings/desktop_settings.h"
#include "game/settings/settings_keys.h"

namespace game {

std::string CaptionFor(CaptionedCue cue, std::string_view detail) {
  const std::string d(detail);
  switch (cue) {
    case CaptionedCue::CountDown: return "[beep] " + (d.empty() ? std::string("Get ready") : d);
    case CaptionedCue::CheckPoint: return "[chime] Checkpoint";
    case CaptionedCue::WrongWay: return "[buzzer] Wrong way";
    case CaptionedCue::ClockTick: return "[tick] " + (d.empty() ? std::string("Time running out") : d + " s left");
    case CaptionedCue::NitroEmpty: return "[fizzle] Nitro empty";
    case CaptionedCue::LevelComplete: return "[cheering] Finished";
    case CaptionedCue::LevelFailed: return "[sting] Level failed";
  }
  return {};
}

bool CaptionsOn(const mud::Engine& engine) {
  const SettingInfo* setting = FindSetting(keys::kCaptions);
  return setting && ReadSetting(engine, *setting) != 0;
}

void CaptionStrip::Show(std::string text) {
  const double now = engine().time().unscaledTime();
  // Only the newest caption is compared: showing A, B, A lists A twice, while A, A just restarts
  // A's time.
  if (!entries_.empty() && entries_.front().text == text) {
    entries_.front().shownAt = now;
  } else {
    entries_.insert(entries_.begin(), Entry{std::move(text), now});
    // With 3 lines holding C, B, A, a new D leaves D, C, B.
    if (entries_.size() > lines.size()) entries_.resize(lines.size());
  }
  Refresh();
}

std::vector<std::string> CaptionStrip::Shown() const {
  std::vector<std::string> out;
  for (const Entry& e : entries_) out.push_back(e.text);
  return out;
}

void CaptionStrip::Update() {
  const double now = engine().time().unscaledTime();
  const size_t before = entries_.size();
  std::erase_if(entries_, [&](const Entry& e) { return now - e.shownAt >= showSeconds; });
  if (entries_.size() != before) Refresh();
}

void CaptionStrip::Refresh() {
  for (size_t i = 0; i < lines.size(); ++i) {
    mud::Object* line = lines[i].Get();
    // An unset line still uses up its entry, so that caption is not seen.
    if (!line) continue;
    const bool shown = i < entries_.size();
    if (shown) {
      auto* text = line->GetComponent<mud::ui::Text>();
      if (!text) text = line->GetComponentInChildren<mud::ui::Text>();
      if (text) text->text = entries_[i].text;
    }
    // Also hides the lines past the last entry.
    line->SetActive(shown);
  }
}

}  // namespace game
