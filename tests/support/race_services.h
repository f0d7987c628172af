// The services a race scene reaches, as the headless game provides them: a store in memory, a silent sound
// device with the sound bank, vibration and analytics. A race test fixture keeps one and hands it to its
// engine; the members keep the names the tests read them by.
#pragma once
#include <memory>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/vibration.h"
#include "engine/store/store.h"
#include "game/keys/store_keys.h"
#include "packages/analytics/analytics_client.h"

namespace mud::test {

struct RaceServices {
  RaceServices() {
    Log::SetQuiet(true);
    audio::AudioDevice::Options options;
    options.forceSilent = true;
    audio = std::make_unique<audio::AudioDevice>(options);
    bank = audio::LoadSoundBank(*audio);
    analytics.Initialise("");
  }
  void ProvideTo(Engine& engine) {
    engine.SetService<Store>(store.get());
    engine.SetService<audio::AudioDevice>(audio.get());
    engine.SetService<audio::SoundBank>(&bank);
    engine.SetService<Vibration>(&vibration);
    engine.SetService<analytics::AnalyticsClient>(&analytics);
  }

  // The choice the menus hand over to a race: its mode and level, and the first car.
  void ChooseRace(int level, int mode) {
    store->SetInt(game::keys::kMode, mode);
    store->SetInt(game::keys::kLevel, level);
    store->SetInt(game::keys::kSelectedVehicle, 1);
  }

  std::unique_ptr<Store> store = Store::InMemory();
  std::unique_ptr<audio::AudioDevice> audio;
  audio::SoundBank bank;
  Vibration vibration;
  analytics::AnalyticsClient analytics;
};

}  // namespace mud::test
