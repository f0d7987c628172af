# A free-ride race on level 1 started from the Home menu, driven to the finish by the autopilot:
# the race start, the coins paid, the next level opened and the result panel.
# Level 1's scene values used here (assets/levels/level01.json): start delay 4 s, allowance 35 s.
# A coin total from earlier races, so the payout is seen to be added to it, not written over it.
set pref int TotalEarning 5000
set pref int NameSet 1
wait-until scene Home timeout 20
wait 0.05
expect text totalEarningTxt "5000 "

# Play, the first car, Free Ride (chosen on arrival), level 1: the menus write the hand-over keys and the
# level loads behind the loading bar.
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click LevelSelection/LevelButton1
expect shown loadingPanel
expect pref int Mode 0
expect pref int level 1
expect pref int SelectedVehicle 1
wait-until scene Level 1 timeout 30
# The controller's start step runs on the scene's first frame.
wait 0.05
expect event "UI_Navigation:Gameplay_Screen:Selected_Mode0:LevelNo_1"
expect timescale 1
expect volume 1
# Waiting for the start: start panel up, HUD down, no opponents in free ride, the allowance on the clock text.
expect shown startPanel
expect hidden gamePanel
expect hidden multiPlayerModeObjects
expect text timeRemainingText " 35Sec"

autopilot on
# The level's start delay is 4 s.
wait-until shown gamePanel timeout 6
expect hidden startPanel
# Free ride runs no clock: the clock widget stays hidden inside the HUD.
expect hidden timer

# The finish: first the completion animation (the HUD goes), then the panel after the level's 3 real seconds.
wait-until shown levelCompleteAnimObject timeout 150
expect hidden gamePanel
expect hidden levelCompletePanel
expect event "UI_Navigation:Gameplay_Screen:Selected_Mode0:LevelNo_1:Level_Completed"
wait-until shown levelCompletePanel timeout 4
expect hidden levelCompleteAnimObject
expect hidden levelFailedPanel

# Paid: earning 300..499 plus bonus 500..799, added to the 5000 already held.
expect pref int Earning 800..1298
expect pref int TotalEarning 5800..6298
# The completed level was the highest open one, so level 2 opens; level 1 is no multiple of 5 or 3,
# so no mode opens and no rating prompt comes up.
expect pref int UnlockedSingleLevel 2
expect pref int UnlockMultiPlayerMode 0
expect pref int RateUs 0
expect hidden rateUsPanel
expect timescale 1
# The race is over: the HUD and its pause button are gone, and the pause key does nothing.
expect hidden PauseButton
key down Escape
wait 0.05
key up Escape
wait 0.05
expect hidden pausePanel
expect timescale 1
expect volume 1
# The figures type themselves in over 2.5 s. Outside time trial the time row shows the allowance (35 s).
wait 3
expect text finalTime " 0:35"
# With --seed 7 the draw is fixed (1215 = earning 489 + bonus 726): the panel's total is exactly what was paid.
# A change in what draws from the game's random stream before the finish moves these figures.
expect text finalScoreText " 1215"
expect text earningText " 489"
expect text bonusText " 726"
expect pref int Earning 1215
expect pref int TotalEarning 6215
