# The chosen car reaches the race: the garage browses to an owned car, "SelectedVehicle" holds the car's
# number (index + 1) and the race shows that car only. A number the race has no car for races the first
# car and leaves the store alone.
set pref int NameSet 1
wait-until scene Home timeout 20
# Owned: the first car (always) and the third.
set pref int car2 1
click PlayButton
wait-until shown CarSelectionPanel timeout 5
expect text carName "Mud Bug"
expect hidden leftArrow
expect shown rightArrow
# The second car is not owned: its Next asks to buy it and writes nothing.
click rightArrow
expect text carName "Haybale"
expect shown lockedImage
click NextButton
expect shown unlockPanel
expect pref int SelectedVehicle 1
click unlockPanel/Panel/NoButton
expect hidden unlockPanel
click rightArrow
expect text carName "Gravel Hopper"
expect hidden lockedImage
click NextButton
expect pref int SelectedVehicle 3
expect event "UI_Navigation:CarSelection_Screen:Selected_Car_2"
wait-until shown ModeSelectionPanel timeout 5
click LevelSelection/LevelButton1
wait-until scene Level 1 timeout 30
wait 0.05
expect shown Car3
expect hidden Car1
expect hidden Car2
expect event "UI_Navigation:Gameplay_Screen:Selected_Mode0:LevelNo_1"
wait-until shown gamePanel timeout 6

# A broken store: car number 99 does not exist in any level. Car 1 races and the store keeps its 99.
set pref int SelectedVehicle 99
click PauseButton
# The pause's interstitial holds the race under it; the player closes it.
wait-until shown InterstitialAd/CloseButton timeout 5
click InterstitialAd/CloseButton
click pausePanel/Panel/RestartButton
wait-until scene Level 1 timeout 30
wait 0.05
expect shown Car1
expect hidden Car3
expect pref int SelectedVehicle 99
expect log "SelectedVehicle 99 is not one of the"
# And 0, what a store that never saw the garage holds.
set pref int SelectedVehicle 0
load Level 1
wait 0.05
expect shown Car1
expect pref int SelectedVehicle 0
# The race runs with it: the start comes and the HUD is up.
wait-until shown gamePanel timeout 6
expect hidden startPanel
