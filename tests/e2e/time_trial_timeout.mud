# A time-trial race on level 4 where nobody drives: the clock runs down in its two formats, the time-out
# fails the level, nothing is paid, and the game goes on in slow motion until Restart.
# Level 4's scene values used here (assets/levels/level04.json): start delay 4 s, allowance 64 s (it must
# stay above 60 s for the minutes format), failed panel 2.5 s after the failure.
wait-until scene Home timeout 20
# Time trial open with four levels, coins and a previous race's earning in the store.
set pref int UnlockedTimeTrialMode 1
set pref int UnlockedTimeLevel 4
set pref int TotalEarning 777
set pref int Earning 950
set pref int Mode 2
set pref int level 4
set pref int SelectedVehicle 1
load Level 4
wait 0.05
expect event "UI_Navigation:Gameplay_Screen:Selected_Mode2:LevelNo_4"
# Before the start the clock text is the whole allowance in seconds.
expect text timeRemainingText " 64Sec"
expect hidden multiPlayerModeObjects

# The start delay is 4 s; the clock widget comes up with the HUD in time trial only.
wait-until shown gamePanel timeout 6
expect shown timer
# From 60 s up the clock reads minutes:seconds (64 - 1.5 = 62.5 s left).
wait 1.5
expect text timeRemainingText "1:02"
# Below 60 s it reads "0 : " + seconds + a blank, with no leading zero (62.5 - 15 = 47.5 s left).
wait 15
expect text timeRemainingText "0 : 47 "
# 47.5 - 39 = 8.5 s left.
wait 39
expect text timeRemainingText "0 : 8 "

# The clock runs out 64 s after the start; 1 s later the level has failed but the panel waits its 2.5 real seconds.
wait 9.5
expect event "UI_Navigation:Gameplay_Screen:Selected_Mode2:LevelNo_4:Level_Failed"
expect hidden gamePanel
expect hidden levelFailedPanel
expect timescale 0.3
# The clock never shows a minus sign.
expect text timeRemainingText "0 : 0 "
wait-until shown levelFailedPanel timeout 3
expect hidden levelCompletePanel
expect timescale 0.3

# A failed race pays nothing and opens nothing.
expect pref int Earning 0
expect pref int TotalEarning 777
expect pref int UnlockedTimeLevel 4
# A pause after the failure does nothing: the HUD's button is gone and the pause key is refused.
expect hidden PauseButton
key down Escape
wait 0.05
key up Escape
wait 0.05
expect hidden pausePanel
expect timescale 0.3
# Restart from the slow motion loads at normal speed and starts the clock again from the full allowance.
click levelFailedPanel/Panel/RestartButton
expect shown loadingPanel
expect timescale 1
expect event "UI_Navigation:Gameplay_Screen:Restart_Button_Pressed:LevelNo_4"
wait-until scene Level 4 timeout 30
wait 0.05
expect hidden levelFailedPanel
expect shown startPanel
expect text timeRemainingText " 64Sec"
expect timescale 1
