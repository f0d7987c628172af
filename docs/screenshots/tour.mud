# Retakes the menu screenshots in this folder: run from the repository's root on a fresh data dir,
#   build/release/src/app/mudlark --window 1280x720 --seed 3 --data-dir /tmp/tour --script docs/screenshots/tour.mud
wait-until shown TermsOfServiceDialog timeout 10
wait 0.3
screenshot docs/screenshots/terms.png
click TermsOfServiceDialog/AcceptButton
wait-until scene Home timeout 20
wait 1
screenshot docs/screenshots/name.png
click playerNameInputField
type Wren
wait 0.05
click playerNameInputDialogue/Panel/OkButton
wait 0.5
screenshot docs/screenshots/main-menu.png
click SettingsButton
wait 1
screenshot docs/screenshots/settings.png
click SettingsCloseButton
wait 0.5
click ControlsButton
wait 1
screenshot docs/screenshots/controls.png
click ControlsCloseButton
wait 0.5
click PrivacyButton
wait 1
screenshot docs/screenshots/privacy.png
key down Escape
key up Escape
wait 1
click PlayButton
wait-until shown InterstitialAd timeout 3
wait 0.5
screenshot docs/screenshots/interstitial.png
wait-until shown InterstitialAd/CloseButton timeout 8
click InterstitialAd/CloseButton
wait-until shown CarSelectionPanel timeout 5
wait 2
screenshot docs/screenshots/garage.png
click rightArrow
wait 1.5
screenshot docs/screenshots/garage-locked.png
click WatchVideosButton
wait 0.5
click WatchButton
wait-until shown RewardedAd timeout 5
wait 5
screenshot docs/screenshots/rewarded-video.png
wait 16
click RewardedAd/CloseButton
wait 1
click showAdsDialogue/Panel/CloseButton
wait 0.3
click leftArrow
wait 1
click NextButton
wait-until shown ModeSelectionPanel timeout 5
wait 1
screenshot docs/screenshots/modes.png
click LevelSelection/LevelButton1
wait-until scene Level 1 timeout 30
wait 7
screenshot docs/screenshots/race-start.png
quit
