# The chosen car reaches the race: the menu skips cars not owned, "SelectedVehicle" holds the car's number
# (index + 1) and the race shows that car only. A number the race has no car for races the first car and
# leaves the store alone.
wait-until scene Home timeout 20
# Owned: the first car (always) and the third.
set pref int car2 1
wait 0.05
# One step on skips the second car, which is not owned.
click QuickRaceMenu.NextCar
click QuickRaceMenu.Play
expect pref int SelectedVehicle 3
wait-until scene Level 1 timeout 30
wait 0.05
expect shown Car3
expect hidden Car1
expect hidden Car2
expect event "UI_Navigation:Gameplay_Screen:Selected_Mode0:LevelNo_1"
wait-until shown gamePanel timeout 6

# A broken store: car number 99 does not exist in any level. Car 1 races and the store keeps its 99.
set pref int SelectedVehicle 99
click GameManager.PauseButton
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
