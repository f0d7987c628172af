# The buttons that leave a race: Next, Restart and Home on the result panel, Home on the pause panel,
# and Next on level 9 and on the last level (back to the menu). Each race is completed by calling the outcome
# directly (the finish line itself is driven to in free_race_autopilot.mud), so only the leaving is timed.
# Every level here has a 4 s start delay and shows its result panel 3 s after the finish.
wait-until scene Home timeout 20
# What the free-mode level list writes the first time it is shown.
set pref int UnlockedSingleLevel 1
set pref int Mode 0
set pref int level 1
set pref int SelectedVehicle 1
load Level 1
wait 0.05
wait-until shown gamePanel timeout 6
click GameManager.LevelCompleted
wait-until shown levelCompletePanel timeout 4
expect pref int UnlockedSingleLevel 2

# --- Next on level 1: the loading screen comes up at once over the old race, then "Level 2" takes over.
click levelCompletePanel/Panel/NextButton
expect scene Level 1
expect shown loadingPanel
# The load routine's first step runs in the frame of the press: bar at 0.
expect text loadingPercentageText " 0%"
expect timescale 1
expect event "UI_Navigation:Gameplay_Screen:Next_Button_Pressed:LevelNo_1"
expect pref int level 2
wait-until scene Level 2 timeout 30
wait 0.05
expect event "UI_Navigation:Gameplay_Screen:Selected_Mode0:LevelNo_2"
expect hidden loadingPanel
expect hidden levelCompletePanel
expect shown startPanel
# The Next's interstitial (the one the splash loaded) covers the new level, which waits under it.
expect shown InterstitialAd
wait-until shown InterstitialAd/CloseButton timeout 5
click InterstitialAd/CloseButton

# --- Restart after completing level 2: the same level again, from its start.
wait-until shown gamePanel timeout 6
click GameManager.LevelCompleted
wait-until shown levelCompletePanel timeout 4
expect pref int UnlockedSingleLevel 3
click levelCompletePanel/Panel/RestartButton
expect shown loadingPanel
expect text loadingPercentageText " 0%"
expect event "UI_Navigation:Gameplay_Screen:Restart_Button_Pressed:LevelNo_2"
wait-until scene Level 2 timeout 30
wait 0.05
expect hidden loadingPanel
expect hidden levelCompletePanel
expect shown startPanel
expect hidden gamePanel
expect pref int level 2

# --- Home from the pause panel: the frozen game is set back to normal speed and sound for the load.
wait-until shown gamePanel timeout 6
click PauseButton
expect timescale 0
expect volume 0
click pausePanel/Panel/HomeButton
expect shown loadingPanel
expect hidden pausePanel
expect timescale 1
expect volume 1
expect event "UI_Navigation:Gameplay_Screen:Home_Button_Pressed:LevelNo_2"
wait-until scene Home timeout 30
wait 0.05
expect shown MainMenuPanel
# Replaying level 2 with level 3 open raised nothing.
expect pref int UnlockedSingleLevel 3

# --- Home from the result panel of level 3, the first multiple of 3: the rating prompt shows once.
set pref int level 3
load Level 3
wait 0.05
wait-until shown gamePanel timeout 6
click GameManager.LevelCompleted
wait-until shown levelCompletePanel timeout 4
expect shown rateUsPanel
expect pref int RateUs 1
expect pref int UnlockedSingleLevel 4
click rateUsPanel/Panel/LaterButton
expect hidden rateUsPanel
click levelCompletePanel/Panel/HomeButton
expect shown loadingPanel
expect event "UI_Navigation:Gameplay_Screen:Home_Button_Pressed:LevelNo_3"
wait-until scene Home timeout 30

# --- Next on level 9 loads "Level 10"; Next on level 10 goes back to the menu and leaves "level" alone.
set pref int level 9
load Level 9
wait 0.05
wait-until shown gamePanel timeout 6
click GameManager.LevelCompleted
wait-until shown levelCompletePanel timeout 4
click levelCompletePanel/Panel/NextButton
expect event "UI_Navigation:Gameplay_Screen:Next_Button_Pressed:LevelNo_9"
expect pref int level 10
wait-until scene Level 10 timeout 30
wait 0.05
expect event "UI_Navigation:Gameplay_Screen:Selected_Mode0:LevelNo_10"
wait-until shown gamePanel timeout 6
click GameManager.LevelCompleted
wait-until shown levelCompletePanel timeout 4
# Levels 9 and 10 are not the highest open level (4), so no count rises, but 10 as a multiple of 5 opens
# multiplayer all the same: the rule looks at "level" alone.
expect pref int UnlockedSingleLevel 4
expect pref int UnlockMultiPlayerMode 1
click levelCompletePanel/Panel/NextButton
expect shown loadingPanel
expect event "UI_Navigation:Gameplay_Screen:Next_Button_Pressed:LevelNo_10"
wait-until scene Home timeout 30
wait 0.05
expect pref int level 10
expect shown MainMenuPanel
