// The app's side of the automation contract: answers the script runner's questions from the live
// engine, store, input, audio and analytics, and turns its commands into the same calls a player's
// input would make.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/automation/automation_host.h"

namespace mud {
class AsyncOperation;
class Engine;
class Store;
namespace input { class InputState; }
namespace audio { class AudioDevice; }
}  // namespace mud

namespace mud::app {

struct AutomationServices {
  Engine* engine = nullptr;
  Store* store = nullptr;
  input::InputState* input = nullptr;
  audio::AudioDevice* audio = nullptr;
  std::function<bool(const std::string&)> eventSent;           // analytics: was this design event sent
  std::function<bool(bool, std::string&)> setAutopilot;        // null until vehicles provide it
  std::function<bool(const std::string&, std::string&)> screenshot;  // null when headless
  std::function<void()> beforeSceneLoad;                       // optional: runs before each script load
};

class AutomationBridge : public automation::AutomationHost {
public:
  explicit AutomationBridge(AutomationServices services);

  double VirtualTime() const override;
  bool LoadScene(const std::string& nameOrIndex, std::string& error) override;
  std::string CurrentSceneName() const override;
  bool IsSceneLoading() const override;
  std::string SceneLoadFailure() const override;
  bool FindObject(const std::string& nameOrPath) const override;
  bool IsShown(const std::string& nameOrPath) const override;
  std::optional<std::string> TextOf(const std::string& nameOrPath) const override;
  bool Click(const std::string& nameOrPath, std::string& error) override;
  bool Invoke(const std::string& className, const std::string& operation, const std::optional<std::string>& argument,
              std::string& error) override;
  void Key(const std::string& key, bool down) override;
  bool IsKeyName(const std::string& key) const override;
  void TypeText(const std::string& text) override;
  bool SetAutopilot(bool on, std::string& error) override;
  int32_t PrefInt(const std::string& key) const override;
  std::string PrefString(const std::string& key) const override;
  void SetPrefInt(const std::string& key, int32_t value) override;
  void SetPrefString(const std::string& key, const std::string& value) override;
  bool LogContains(const std::string& substring) const override;
  bool EventSent(const std::string& designEventName) const override;
  float TimeScale() const override;
  float Volume() const override;
  bool Screenshot(const std::string& path, std::string& error) override;

private:
  AutomationServices s_;
  std::shared_ptr<AsyncOperation> scriptLoad_;  // the last load a script asked for
};

}  // namespace mud::app
