# Retakes the replay screenshots in this folder: run from the repository's root on a fresh data dir,
#   SDL_VIDEODRIVER=offscreen build/release/src/app/mudlark --window 1280x720 --seed 7 --ads none \
#     --data-dir /tmp/replay-tour --script docs/screenshots/replay_tour.mud
# A time trial on level 1, WATCH REPLAY, the scrub bar to the third gate, the cameras, 4x, close; the level
# list's replay button and verified check; then a race against rivals on level 1 seen from beside the track.
set pref int NameSet 1
set pref int UnlockedTimeTrialMode 1
set pref int UnlockedTimeLevel 1
set pref int UnlockMultiPlayerMode 1
wait-until scene Home timeout 20
set pref int Mode 2
set pref int level 1
set pref int SelectedVehicle 1
load Level 1
autopilot on
wait-until shown levelCompletePanel timeout 120
wait 3
screenshot docs/screenshots/replay-watch-button.png
click levelCompletePanel/Panel/WatchReplayButton
wait-until shown ReplayViewer/PlayPause timeout 20
click ReplayViewer.SeekToGate(3)
wait 0.6
screenshot docs/screenshots/replay-viewer-gate3-chase.png
click ReplayViewer/Camera
wait 0.6
screenshot docs/screenshots/replay-viewer-bumper.png
click ReplayViewer/Camera
click ReplayViewer.SeekToGate(2)
wait 1.5
screenshot docs/screenshots/replay-viewer-trackside.png
click ReplayViewer/Camera
click ReplayViewer/Speed
click ReplayViewer/Speed
wait 1.2
click ReplayViewer/PlayPause
wait 0.1
screenshot docs/screenshots/replay-viewer-orbit-4x-paused.png
click ReplayViewer/Close
autopilot off
click levelCompletePanel/Panel/HomeButton
wait-until scene Home timeout 30
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click TimeTrialModeButton
wait 1
screenshot docs/screenshots/replay-level-list.png
set pref int Mode 1
load Level 1
autopilot on
wait-until shown levelCompletePanel timeout 120
autopilot off
click levelCompletePanel/Panel/WatchReplayButton
wait-until shown ReplayViewer/PlayPause timeout 20
click ReplayViewer.SeekSeconds(6)
click ReplayViewer/Camera
click ReplayViewer/Camera
wait 1
screenshot docs/screenshots/replay-viewer-race-trackside.png
