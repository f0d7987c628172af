# Retakes the race screenshots in this folder: run from the repository's root on a fresh data dir,
#   build/release/src/app/mudlark --window 1280x720 --seed 3 --ads none --data-dir /tmp/race-tour --script docs/screenshots/race-tour.mud
wait-until scene Home timeout 20
set pref str PlayerName "Wren"
set pref int NameSet 1
set pref int RateUs 1
set pref int UnlockMultiPlayerMode 1
set pref int UnlockedMultiLevel 1
set pref int UnlockedTimeTrialMode 1
set pref int UnlockedTimeLevel 1
set pref int SelectedVehicle 1

# A race on Clover Meadows: the count under the start card, then the guides, the views and the pause.
set pref int Mode 1
set pref int level 1
load Level 1
wait 2.1
screenshot docs/screenshots/race-countdown.png
wait-until shown gamePanel timeout 8
autopilot on
wait 9
screenshot docs/screenshots/race-guides.png
hold C 0.4
screenshot docs/screenshots/race-look-back.png
wait 0.5
key down V
key up V
wait 1.5
screenshot docs/screenshots/race-camera-chase-far.png
key down V
key up V
wait 1.5
screenshot docs/screenshots/race-camera-bumper.png
key down V
key up V
wait 0.5
key down Escape
key up Escape
wait 0.6
screenshot docs/screenshots/race-pause.png
click pausePanel/Panel/SettingsButton
wait 0.6
screenshot docs/screenshots/race-settings.png
key down Escape
key up Escape
wait 0.3
key down Escape
key up Escape
wait 0.3

# Off into the field and back.
autopilot off
key down W
hold D 1.6
wait-until shown offTrackSign timeout 12
key up W
wait 0.3
screenshot docs/screenshots/race-off-track.png
key down Backspace
key up Backspace
wait 1.5
screenshot docs/screenshots/race-back-to-track.png

# Left on the grid while the rivals race home: the failed card says who won and where everyone stood.
load Level 1
wait-until shown levelFailedPanel timeout 200
wait 1
screenshot docs/screenshots/race-failed.png

# The fifth free-ride level opens the sixth and race mode.
set pref int UnlockMultiPlayerMode 0
set pref int Mode 0
set pref int level 5
set pref int UnlockedSingleLevel 5
load Level 5
autopilot on
wait-until shown levelCompletePanel timeout 300
wait 3
screenshot docs/screenshots/race-result.png

# A time trial, then the same again against its ghost.
set pref int Mode 2
set pref int level 1
load Level 1
autopilot on
wait-until shown levelCompletePanel timeout 300
click levelCompletePanel/Panel/RestartButton
wait-until scene Level 1 timeout 30
autopilot off
wait-until shown gamePanel timeout 8
wait 1.2
autopilot on
wait 3.5
screenshot docs/screenshots/race-ghost.png
quit
