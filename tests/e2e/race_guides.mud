# The race's guides and records as a script sees them, on a time trial of level 1 driven twice by the
# autopilot: the HUD's map, gate count and race time; back to the track from the pause panel; the completion
# panel's own time, best time and new-best badge; and on the second run the ghost of the first.
wait-until scene Home timeout 20
set pref int UnlockedTimeTrialMode 1
set pref int UnlockedTimeLevel 1
set pref int Mode 2
set pref int level 1
set pref int SelectedVehicle 1
load Level 1
wait 0.05
expect hidden ghostCar
expect text raceTimeText "0:00.00"
autopilot on
wait-until shown gamePanel timeout 6
expect shown minimap
expect shown raceTimeText
expect text gateCountText "GATE 0 / 4"
expect shown nextGateMarker
expect hidden offTrackSign

# Back to the track from the pause panel resumes the race from the track.
wait 6
click PauseButton
# The pause's interstitial holds the race under it; the player closes it.
wait-until shown InterstitialAd/CloseButton timeout 5
click InterstitialAd/CloseButton
wait 0.1
expect shown BackToTrackButton
click BackToTrackButton
expect hidden pausePanel
expect timescale 1

wait-until shown levelCompletePanel timeout 120
expect shown yourTimeText
expect shown bestTimeText
expect shown newBestBadge
expect hidden ghostCar

# Again: the first run drives as the ghost from the start.
click levelCompletePanel/Panel/RestartButton
wait-until scene Level 1 timeout 30
autopilot on
wait-until shown ghostCar timeout 10
expect text gateCountText "GATE 0 / 4"
wait-until shown levelCompletePanel timeout 120
expect shown bestTimeText
quit
