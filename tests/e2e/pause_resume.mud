# Pause and resume in a time-trial race on level 1 (60 s on the clock): the pause freezes the game
# (time scale 0, silence, no clock, no car movement even with the throttle held) and resume undoes it;
# the reset button stops the car and leaves the clock alone.
# Level 1's scene values used here (assets/levels/level01.json): start delay 4 s, allowance 35 s.
# No ad fills here, so the pause's interstitial stays out of the way (ads_race_buttons.mud has it).
# args: --ads none
wait-until scene Home timeout 20
set pref int UnlockedTimeTrialMode 1
set pref int UnlockedTimeLevel 1
set pref int Mode 2
set pref int level 1
set pref int SelectedVehicle 1
load Level 1
# The controller's start step runs on the scene's first frame.
wait 0.05

# No pause while the race waits for its start: the HUD with its button is not up yet, and the pause key
# is refused.
key down Escape
wait 0.05
key up Escape
wait 0.05
expect hidden pausePanel
expect timescale 1
wait-until shown gamePanel timeout 6

# --- paused with the car at rest: 0.5 s after the start, 34.5 s left.
wait 0.5
expect text timeRemainingText "0 : 34 "
click PauseButton
expect event "UI_Navigation:Gameplay_Screen:Pause_Screen_Opened"
expect shown pausePanel
expect timescale 0
expect volume 0
# Full throttle for 3 s while paused: nothing steps, so the clock stands and the car stays put.
hold W 3
expect text timeRemainingText "0 : 34 "
expect text carSpeedText "0  KM / H"
# Under the pause panel the pause button is out of the pointer's reach; its operation called again
# while paused changes nothing.
click GameManager.PauseButton
expect shown pausePanel
expect timescale 0
expect volume 0

# Resume with the throttle down. One frame later the car is still barely rolling: the 3 s of throttle
# held during the pause built up no speed.
key down W
click pausePanel/Panel/ResumeButton
expect hidden pausePanel
expect timescale 1
expect volume 1
expect event "UI_Navigation:Gameplay_Screen:Resume_Button_Pressed"
wait 0.01
expect text carSpeedText "0  KM / H"

# --- paused while driving: 2 s of throttle, then the clock and the speed shown stand still through 3 s of pause.
wait 2
click PauseButton
expect shown pausePanel
expect timescale 0
expect text timeRemainingText "0 : 32 "
# The speed this seeded run reaches after 2 s of throttle on this level.
expect text carSpeedText "40  KM / H"
wait 3
expect text timeRemainingText "0 : 32 "
expect text carSpeedText "40  KM / H"
key up W
click pausePanel/Panel/ResumeButton
expect timescale 1
expect volume 1
# The race runs on: the clock counts down again (32.5 - 1 = 31.5 s left).
wait 1
expect text timeRemainingText "0 : 31 "
expect hidden levelFailedPanel

# --- reset while driving: the car is righted and stopped where it is; the clock runs on untouched.
key down W
wait 2
key up W
click ResetButton
wait 0.01
expect text carSpeedText "0  KM / H"
expect text timeRemainingText "0 : 29 "
expect hidden pausePanel
