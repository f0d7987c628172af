# The race's sound and vibration toggles: "sound" and "vibration" hold 0 for on and anything else for off;
# the sound toggle sets the listener volume at once, also while paused, and resume and the leave buttons
# bring the volume back only when the sound is on.
wait-until scene Home timeout 20
set pref int Mode 0
set pref int level 1
set pref int SelectedVehicle 1
load Level 1
wait 0.05
# A fresh store: sound on.
expect pref int sound 0
expect volume 1
wait-until shown gamePanel timeout 6

# While racing: off, then on again. The HUD has no sound button of its own, so the toggle is reached by its
# operation's name here; the pause panel's button is pressed below.
click GameManager.SoundButton
expect pref int sound 1
expect volume 0
click GameManager.SoundButton
expect pref int sound 0
expect volume 1

# Paused with the sound on: silent, the off-line hidden. Sound off from the pause panel: the line shows.
click PauseButton
expect volume 0
expect hidden soundOffLine
# The first pause's interstitial holds the race under it; the player closes it.
wait-until shown InterstitialAd/CloseButton timeout 5
click InterstitialAd/CloseButton
click pausePanel/Panel/SoundButton
expect pref int sound 1
expect volume 0
expect shown soundOffLine
# Resuming with the sound off keeps the game silent.
click pausePanel/Panel/ResumeButton
expect timescale 1
expect volume 0

# Paused again, sound on: the volume comes back at once although the game is still paused, and stays.
click PauseButton
expect volume 0
click pausePanel/Panel/SoundButton
expect pref int sound 0
expect volume 1
expect hidden soundOffLine
expect timescale 0
click pausePanel/Panel/ResumeButton
expect volume 1

# Vibration from the pause panel: off shows its line, on hides it.
click PauseButton
expect hidden vibrateOffLine
click pausePanel/Panel/VibrateButton
expect pref int vibration 1
expect shown vibrateOffLine
click pausePanel/Panel/VibrateButton
expect pref int vibration 0
expect hidden vibrateOffLine

# Sound off, then Restart from the pause panel: leaving does not turn the sound back on, and the new
# race starts silent with its off-line showing.
click pausePanel/Panel/SoundButton
expect volume 0
click pausePanel/Panel/RestartButton
expect timescale 1
expect volume 0
wait-until scene Level 1 timeout 30
wait 0.05
expect volume 0
wait-until shown gamePanel timeout 6
click PauseButton
expect shown soundOffLine

# Any non-zero value reads as off. Sound on again, so Home leaves at full volume; then 2 in the store
# (written by someone else) starts the next race silent, and the toggle turns it on with 0.
click pausePanel/Panel/SoundButton
expect pref int sound 0
set pref int sound 2
click pausePanel/Panel/HomeButton
expect volume 1
wait-until scene Home timeout 30
load Level 1
wait 0.05
expect volume 0
wait-until shown gamePanel timeout 6
click PauseButton
expect shown soundOffLine
click pausePanel/Panel/SoundButton
expect pref int sound 0
expect volume 1
expect hidden soundOffLine
