// What the script runner needs from the running game: the app implements this over its scenes,
// store, input, analytics and audio. The runner sees nothing else of the game.
// Must not depend on anything but the standard library (no game, no other engine module).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace mud::automation {

// Object arguments are a name or an "A/B" path, resolved the way the engine finds objects
// across every loaded scene. Calls returning bool + error fill `error` with what went wrong;
// the runner puts that text after "saw" in its failure line.
struct AutomationHost {
  virtual ~AutomationHost() = default;

  // Seconds of unscaled virtual time since start; the runner's only clock.
  virtual double VirtualTime() const = 0;

  // Requests a scene by name or by build index ("3"), as the engine loads it.
  virtual bool LoadScene(const std::string& nameOrIndex, std::string& error) = 0;
  virtual std::string CurrentSceneName() const = 0;
  // True from a LoadScene request (including one queued for the next frame boundary)
  // until the requested scene is the active one.
  virtual bool IsSceneLoading() const = 0;
  // Once loading is over: why the scene the last LoadScene asked for is not the active one (its build
  // failed and the game went elsewhere, another load replaced it), as the text after "saw"; "" when it is.
  virtual std::string SceneLoadFailure() const = 0;

  virtual bool FindObject(const std::string& nameOrPath) const = 0;
  // Active in hierarchy; false for a missing object.
  virtual bool IsShown(const std::string& nameOrPath) const = 0;
  // The text its text widget shows; nullopt when there is no such object or it shows no text.
  virtual std::optional<std::string> TextOf(const std::string& nameOrPath) const = 0;

  // Presses the button on that object, as a click from the player would.
  virtual bool Click(const std::string& nameOrPath, std::string& error) = 0;
  // Calls a public operation bound to buttons, e.g. ("GameManager", "LoadLevel", "3").
  virtual bool Invoke(const std::string& className, const std::string& operation,
                      const std::optional<std::string>& argument, std::string& error) = 0;

  // Key names as the input layer names them ("Up", "Space", "Escape", "W").
  virtual void Key(const std::string& key, bool down) = 0;
  // Whether the input layer has a key of that name, spelt as it spells it: a script's `key` and `hold`
  // lines are checked with it before anything runs, so a misspelt key fails the run instead of doing nothing.
  virtual bool IsKeyName(const std::string& key) const = 0;
  virtual void TypeText(const std::string& text) = 0;
  virtual bool SetAutopilot(bool on, std::string& error) = 0;

  // Persistent store; missing int reads 0, missing string reads "".
  virtual int32_t PrefInt(const std::string& key) const = 0;
  virtual std::string PrefString(const std::string& key) const = 0;
  virtual void SetPrefInt(const std::string& key, int32_t value) = 0;
  virtual void SetPrefString(const std::string& key, const std::string& value) = 0;

  virtual bool LogContains(const std::string& substring) const = 0;
  // Whether the analytics client has sent that design event (e.g. "Level:Complete:1") this run.
  virtual bool EventSent(const std::string& designEventName) const = 0;
  virtual float TimeScale() const = 0;
  virtual float Volume() const = 0;

  // Writes a PNG of the last frame; headless it fails with "screenshot needs a window".
  virtual bool Screenshot(const std::string& path, std::string& error) = 0;
};

}  // namespace mud::automation
