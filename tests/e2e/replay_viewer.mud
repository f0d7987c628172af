# A new player's first look at a replay: a time trial on level 1, WATCH REPLAY on the completion card, the
# scrub bar to the third gate, another camera, another speed, then close, back on the completion card. Then
# from the time-trial list: the level's replay button opens the same run, and closing it goes back there.
# args: --ads none
set pref int NameSet 1
set pref int UnlockedTimeTrialMode 1
set pref int UnlockedTimeLevel 1
wait-until scene Home timeout 20
set pref int Mode 2
set pref int level 1
set pref int SelectedVehicle 1
load Level 1
autopilot on
wait-until shown levelCompletePanel timeout 120
expect shown levelCompletePanel/Panel/WatchReplayButton
click levelCompletePanel/Panel/WatchReplayButton
wait-until shown ReplayViewer/PlayPause timeout 20
expect hidden levelCompletePanel
expect text ReplayViewer/ReadoutCard/Title "REPLAY  -  LEVEL 1  -  TIME TRIAL"
expect text ReplayViewer/PlayPause/Label "PAUSE"
expect timescale 0
click ReplayViewer.SeekToGate(3)
wait 0.05
expect text ReplayViewer/ReadoutCard/Gates "GATE 3 / 4"
click ReplayViewer/Camera
wait 0.05
expect text ReplayViewer/Camera/Label "BUMPER"
click ReplayViewer/Camera
click ReplayViewer/Camera
wait 0.05
expect text ReplayViewer/Camera/Label "ORBIT"
click ReplayViewer/Speed
wait 0.05
expect text ReplayViewer/Speed/Label "2x"
click ReplayViewer/PlayPause
wait 0.05
expect text ReplayViewer/PlayPause/Label "PLAY"
click ReplayViewer/StepFrame
click ReplayViewer/Close
wait 0.1
expect hidden ReplayViewer
expect shown levelCompletePanel
expect timescale 1

click levelCompletePanel/Panel/HomeButton
wait-until scene Home timeout 30
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click TimeTrialModeButton
wait 0.5
expect shown TimeTrialLevelSelectionScript/LevelButton1/replayButton
# The new best is written and re-run on a worker; a headless list waits for it as it shows.
wait-until shown TimeTrialLevelSelectionScript/LevelButton1/verifiedBadge timeout 120
expect hidden TimeTrialLevelSelectionScript/LevelButton2/replayButton
click TimeTrialLevelSelectionScript/LevelButton1/replayButton
wait-until scene Level 1 timeout 30
wait-until shown ReplayViewer/PlayPause timeout 20
wait 6
expect hidden gamePanel
click ReplayViewer/Close
wait-until scene Home timeout 30
wait 0.5
expect shown TimeTrialLevelSelectionScript
