# Multiplayer on level 1 with the player's car left standing at the start: the first opponent over the
# finish line fails the level. Nothing is paid or opened, and a finish reported afterwards changes nothing.
# Then the same race on the autopilot, which beats the opponents: paid, the next level opened, and the
# opponents crossing the line behind the player fail nothing.
# Level 1's scene values used here (assets/levels/level01.json): start delay 4 s, failed panel 2.5 s.
set pref int NameSet 1
wait-until scene Home timeout 20
set pref int UnlockMultiPlayerMode 1
set pref int UnlockedMultiLevel 1
set pref int TotalEarning 300
set pref int Earning 1000
wait 0.05
# Through the menu road: garage, modes, Race mode is open, so its first level can be played.
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click MultiPlayerModeButton
click MultiPlayerLevelSelectionScript/LevelButton1
wait-until scene Level 1 timeout 30
wait 0.05
expect pref int Mode 1
expect event "UI_Navigation:Gameplay_Screen:Selected_Mode1:LevelNo_1"
# The opponents race in multiplayer only; the clock belongs to time trial.
expect shown multiPlayerModeObjects
wait-until shown gamePanel timeout 6
expect hidden timer

# No input: the opponents reach the finish first.
wait-until shown levelFailedPanel timeout 150
expect event "UI_Navigation:Gameplay_Screen:Selected_Mode1:LevelNo_1:Level_Failed"
expect hidden gamePanel
expect hidden levelCompletePanel
expect timescale 0.3
expect pref int Earning 0
expect pref int TotalEarning 300
expect pref int UnlockedMultiLevel 1
expect pref int UnlockedTimeTrialMode 0

# A finish after the failure is ignored: no payout, no unlock, no completed panel.
click GameManager.LevelCompleted
wait 4
expect hidden levelCompletePanel
expect hidden levelCompleteAnimObject
expect shown levelFailedPanel
expect pref int Earning 0
expect pref int TotalEarning 300
expect pref int UnlockedMultiLevel 1
expect timescale 0.3

# Home from the failed panel, at normal speed again.
click levelFailedPanel/Panel/HomeButton
expect timescale 1
expect event "UI_Navigation:Gameplay_Screen:Home_Button_Pressed:LevelNo_1"
wait-until scene Home timeout 30
# The Home button's interstitial covers the menu, which waits under it; the player closes it.
wait-until shown InterstitialAd/CloseButton timeout 5
click InterstitialAd/CloseButton
wait 0.05
expect text totalEarningTxt "300 "

# --- the same race again, driven: the player is first over the line.
# Through the menu road: garage, modes, Race mode is open, so its first level can be played.
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click MultiPlayerModeButton
click MultiPlayerLevelSelectionScript/LevelButton1
wait-until scene Level 1 timeout 30
wait 0.05
autopilot on
wait-until shown gamePanel timeout 6
wait-until shown levelCompletePanel timeout 150
expect event "UI_Navigation:Gameplay_Screen:Selected_Mode1:LevelNo_1:Level_Completed"
expect pref int UnlockedMultiLevel 2
# Level 1 is no multiple of 5: time trial stays closed.
expect pref int UnlockedTimeTrialMode 0
expect pref int TotalEarning 1100..1598
# The opponents finish a few seconds behind; their finish must not turn the win into a loss.
wait 8
expect hidden levelFailedPanel
expect shown levelCompletePanel
expect timescale 1
expect pref int Earning 800..1298
expect pref int TotalEarning 1100..1598
