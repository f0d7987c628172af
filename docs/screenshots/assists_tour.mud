# Retakes the assists and accessibility screenshots in this folder: run from the repository's root on a fresh
# data dir, build/release/src/app/mudlark --window 1280x720 --seed 3 --ads none --data-dir /tmp/assists-tour --script docs/screenshots/assists_tour.mud
set pref int NameSet 1
set pref str PlayerName "Wren"
set pref int UnlockMultiPlayerMode 1
wait-until scene Home timeout 20
wait 0.5
# The ASSISTS page with a few of them on.
click SettingsButton
wait-until shown settingsCard timeout 5
click ASSISTSTab
click SteeringAssistNext
click SteeringAssistNext
click AutoThrottleToggle
click AutoRecoverToggle
wait 0.6
screenshot docs/screenshots/settings-assists.png
click ResetASSISTSButton
# Hard rivals, so they are ahead on the road; text and controls at 150 %.
click GAMETab
click DifficultyNext
click ACCESSTab
click UiScalePlus
click UiScalePlus
click UiScalePlus
click UiScalePlus
click UiScalePlus
click UiScalePlus
click UiScalePlus
click UiScalePlus
click UiScalePlus
click UiScalePlus
expect pref int UiScale 150
click SettingsCloseButton
set pref int Mode 1
set pref int level 2
set pref int SelectedVehicle 1
load Level 2
wait-until shown gamePanel timeout 8
autopilot on
wait 15
screenshot docs/screenshots/race-ui-150.png
# High-contrast markers at the designed size, from the pause panel's settings, on the same race restarted:
# a few seconds in, looking back at the rivals, whose name tags start with their shapes on the map.
key down Escape
key up Escape
wait 0.3
click pausePanel/Panel/SettingsButton
wait 0.3
click ACCESSTab
click MarkersNext
expect pref int Markers 1
click UiScaleMinus
click UiScaleMinus
click UiScaleMinus
click UiScaleMinus
click UiScaleMinus
click UiScaleMinus
click UiScaleMinus
click UiScaleMinus
click UiScaleMinus
click UiScaleMinus
expect pref int UiScale 100
click SettingsCloseButton
click pausePanel/Panel/RestartButton
wait-until scene Level 2 timeout 30
wait-until shown gamePanel timeout 8
autopilot on
wait 6
key down C
wait 0.6
screenshot docs/screenshots/race-high-contrast.png
key up C
