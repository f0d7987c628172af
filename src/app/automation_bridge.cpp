#include "app/automation_bridge.h"

#include <charconv>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/work_queue.h"
#include "engine/input/input_state.h"
#include "engine/input/sdl_input_backend.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace mud::app {

AutomationBridge::AutomationBridge(AutomationServices services) : s_(std::move(services)) {}

double AutomationBridge::VirtualTime() const { return s_.engine->time().unscaledTime(); }

bool AutomationBridge::LoadScene(const std::string& nameOrIndex, std::string& error) {
  int index = -1;
  const auto* end = nameOrIndex.data() + nameOrIndex.size();
  if (auto [p, ec] = std::from_chars(nameOrIndex.data(), end, index); ec != std::errc() || p != end) index = -1;
  if (index < 0) index = s_.engine->FindOrResolveScene(nameOrIndex);
  if (index < 0 || index >= s_.engine->SceneCount()) {
    error = "no scene '" + nameOrIndex + "' in the build";
    return false;
  }
  if (s_.beforeSceneLoad) s_.beforeSceneLoad();
  // The script's scene wins over a hand-over the game had already asked for (the boot's load of the splash).
  s_.engine->CancelPendingLoads();
  // The way the game's own buttons load scenes: built a chunk per frame behind whatever is on screen (and
  // warmed in a window), so a script sees and times the loads a player sees. The runner waits for it.
  scriptLoad_ = s_.engine->LoadSceneAsync(index);
  return true;
}

std::string AutomationBridge::SceneLoadFailure() const {
  if (!scriptLoad_) return {};
  const Scene* active = s_.engine->activeScene();
  const std::string shown = active ? active->name() : std::string("(none)");
  if (scriptLoad_->failed()) {
    const std::string& why = scriptLoad_->error();
    const bool dropped = why.rfind("dropped", 0) == 0;
    return std::string(dropped ? "it " : "it fail to build (") + (why.empty() ? "unknown" : why) + (dropped ? "" : ")") +
           " and \"" + shown + "\" shown instead";
  }
  if (scriptLoad_->isDone() && shown != scriptLoad_->sceneName()) return "\"" + shown + "\" shown instead";
  return {};
}

std::string AutomationBridge::CurrentSceneName() const {
  const Scene* scene = s_.engine->activeScene();
  return scene ? scene->name() : std::string("(none)");
}

bool AutomationBridge::IsSceneLoading() const { return s_.engine->IsLoading(); }

bool AutomationBridge::FindObject(const std::string& path) const { return s_.engine->Find(path) != nullptr; }

// A missing object and a hidden one both give false; FindObject tells them apart.
bool AutomationBridge::IsShown(const std::string& path) const {
  const Object* o = s_.engine->Find(path);
  return o && o->activeInHierarchy();
}

std::optional<std::string> AutomationBridge::TextOf(const std::string& path) const {
  const Object* o = s_.engine->Find(path);
  if (!o) return std::nullopt;
  // The order matters: an InputField on the object is read only when the child search finds no
  // Text. A path to a labelled button therefore yields its label.
  if (auto* text = o->GetComponentInChildren<ui::Text>()) return text->text;
  if (auto* field = o->GetComponent<ui::InputField>()) return field->text;
  return std::nullopt;
}

bool AutomationBridge::Click(const std::string& path, std::string& error) {
  Object* o = s_.engine->Find(path);
  if (!o) {
    error = "no object '" + path + "'";
    return false;
  }
  auto* button = o->GetComponent<ui::Button>();
  if (!button) {
    // Toggles and input fields answer a click the way the player's would.
    if (auto* system = ui::UiSystem::Of(*s_.engine)) {
      std::string reason;
      if (system->Activate(*o, &reason)) return true;
      error = "'" + path + "' cannot be clicked: " + reason;
      return false;
    }
    error = "'" + path + "' has no button";
    return false;
  }
  if (!o->activeInHierarchy()) {
    error = "button '" + path + "' is hidden";
    return false;
  }
  if (!button->interactable) {
    error = "button '" + path + "' is not interactable";
    return false;
  }
  // A script clicks only what the player's pointer could: never a button under a dialog or an ad.
  if (auto* system = ui::UiSystem::Of(*s_.engine); system)
    if (std::string cover; !system->CanReach(*o, &cover)) {
      error = "button '" + path + "' is covered by '" + cover + "'";
      return false;
    }
  button->Click();
  return true;
}

bool AutomationBridge::Invoke(const std::string& className, const std::string& operation,
                              const std::optional<std::string>& argument, std::string& error) {
  Component* target = s_.engine->FindComponentByTypeName(className);
  if (!target) {
    error = "no " + className + " in the loaded scenes";
    return false;
  }
  OperationList ops;
  target->ListOperations(ops);
  for (const auto& entry : ops.entries()) {
    if (entry.name != operation) continue;
    if (argument && !entry.takesArgument) {
      error = className + "." + operation + " takes no argument";
      return false;
    }
    if (entry.check) {
      if (const std::string wanted = entry.check(argument.value_or("")); !wanted.empty()) {
        error = className + "." + operation + " takes " + wanted + ", not '" + argument.value_or("") + "'";
        return false;
      }
    }
    s_.engine->operationCalled.Invoke(className + "." + operation, argument);
    entry.call(argument);
    return true;
  }
  error = className + " has no operation " + operation;
  return false;
}

bool AutomationBridge::IsKeyName(const std::string& key) const { return input::IsKeyName(key); }

void AutomationBridge::Key(const std::string& key, bool down) {
  if (s_.input) s_.input->InjectKey(key, down);
}

void AutomationBridge::TypeText(const std::string& text) {
  if (s_.input) s_.input->InjectText(text);
}

bool AutomationBridge::SetAutopilot(bool on, std::string& error) {
  if (!s_.setAutopilot) {
    error = "no car to drive in this scene";
    return false;
  }
  // The callback decides the result. The app's own one reports success for "on" even before the
  // race has a car, and applies the autopilot later.
  return s_.setAutopilot(on, error);
}

int32_t AutomationBridge::PrefInt(const std::string& key) const { return s_.store->GetInt(key); }
std::string AutomationBridge::PrefString(const std::string& key) const { return s_.store->GetString(key); }
void AutomationBridge::SetPrefInt(const std::string& key, int32_t value) { s_.store->SetInt(key, value); }
void AutomationBridge::SetPrefString(const std::string& key, const std::string& value) {
  s_.store->SetString(key, value);
}

bool AutomationBridge::LogContains(const std::string& substring) const {
  // Some lines come from the game's worker (a replay kept, a best re-run): a check of the log first lets
  // the work handed over so far finish, so a script sees the same log however busy the machine is.
  if (auto* work = s_.engine ? s_.engine->service<WorkQueue>() : nullptr) work->Drain();
  return Log::Contains(substring);
}

bool AutomationBridge::EventSent(const std::string& name) const { return s_.eventSent && s_.eventSent(name); }

float AutomationBridge::TimeScale() const { return s_.engine->time().timeScale(); }

// Without an audio device the answer is full volume, not an error.
float AutomationBridge::Volume() const { return s_.audio ? s_.audio->Volume() : 1.0f; }

bool AutomationBridge::Screenshot(const std::string& path, std::string& error) {
  if (!s_.screenshot) {
    error = "screenshot needs a window";
    return false;
  }
  return s_.screenshot(path, error);
}

}  // namespace mud::app
