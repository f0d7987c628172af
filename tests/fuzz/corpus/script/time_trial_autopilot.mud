# A time-trial race on level 1 driven by the autopilot: the allowance alone is too short for the lap, so
# only the checkpoints' time bonuses let it reach the finish; the time row of the result panel shows
# what was left on the clock.
# Level 1's scene values used here (assets/levels/level01.json): start delay 4 s, allowance 35 s,
# three checkpoints adding 8, 7 and 7 s.
wait-until scene Home timeout 20
set pref int UnlockedTimeTrialMode 1
set pref int UnlockedTimeLevel 1
set pref int UnlockedSingleLevel 1
set pref int TotalEarning 0
set pref int Mode 2
set pref int level 1
set pref int SelectedVehicle 1
load Level 1
wait 0.05
expect text timeRemainingText " 35Sec"
autopilot on
wait-until shown gamePanel timeout 6
expect shown timer

# 35 s after the start the clock would have run out without the bonuses; the panel would be the failed one.
wait-until shown levelCompleteAnimObject timeout 80
expect event "UI_Navigation:Gameplay_Screen:Selected_Mode2:LevelNo_1:Level_Completed"
expect hidden levelFailedPanel
wait-until shown levelCompletePanel timeout 4
expect pref int Earning 800..1298
expect pref int TotalEarning 800..1298
# Time trial raises its own count only and opens no mode.
expect pref int UnlockedTimeLevel 2
expect pref int UnlockedSingleLevel 1
expect pref int UnlockMultiPlayerMode 0
expect timescale 1
# The clock stopped at the finish; the time row types in the same seconds as minutes:seconds.
# (14 s left is this seeded run's figure on the current level 1.)
wait 3
expect text timeRemainingText "0 : 14 "
expect text finalTime " 0:14"
