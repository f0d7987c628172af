# A race's Next asks for an interstitial, and the next level loads under it. The new level takes no step
# while the ad is up: fifteen seconds under it, its start panel still shows, the countdown has not begun,
# the time-trial clock reads its full allowance and the player's car stands where it was put. The start
# delay runs once the ad is closed.
wait-until scene Home timeout 20
set pref int Mode 2
set pref int level 1
set pref int UnlockedTimeLevel 1
set pref int SelectedVehicle 1
load Level 1
wait-until shown gamePanel timeout 8
click GameManager.LevelCompleted
wait-until shown levelCompletePanel timeout 5
click levelCompletePanel/Panel/NextButton
expect shown InterstitialAd
wait-until scene Level 2 timeout 30
autopilot on
wait 15
expect shown InterstitialAd
expect shown startPanel
expect hidden gamePanel
expect text countdownText ""
expect text timeRemainingText " 44Sec"
expect text carSpeedText "0  KM / H"
click InterstitialAd/CloseButton
wait 0.1
expect hidden InterstitialAd
expect hidden gamePanel
wait 1.0
expect text countdownText "3"
wait-until shown gamePanel timeout 3.2
expect text countdownText "GO!"
# The clock starts with the race, and the car moves off under the autopilot.
wait 3
expect text timeRemainingText "0 : 41 "
