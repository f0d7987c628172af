# Home by keyboard alone: the name typed straight into the field the dialog opens on (and again after an
# empty name is refused), Enter to confirm, arrows to move, Enter to press, left and right to change the
# car in the garage, Escape to go back, down to a race.
# args: --ads none
wait-until scene Home timeout 20
wait 0.1
key down Return
wait 0.05
key up Return
wait 0.05
expect shown playerNameInputDialogue
expect shown nameRefusedNotice
type Kit
wait 0.05
expect text playerNameInputField "Kit"
key down Return
wait 0.05
key up Return
wait 0.05
expect hidden playerNameInputDialogue
expect pref str PlayerName "Kit"
# The first arrow shows where the focus is (PLAY); Enter presses it.
key down Down
wait 0.05
key up Down
key down Return
wait 0.05
key up Return
wait-until shown CarSelectionPanel timeout 5
wait 0.1
# Right: the second car, the focus still on SELECT; left: the first again.
key down Right
wait 0.05
key up Right
wait 0.05
expect text carName "Haybale"
expect text carNumberText "2 / 6"
key down Left
wait 0.05
key up Left
wait 0.05
expect text carName "Mud Bug"
# Escape: back to the main menu, the focus on PLAY again.
key down Escape
wait 0.05
key up Escape
wait-until shown MainMenuPanel timeout 5
wait 0.1
key down Return
wait 0.05
key up Return
wait-until shown CarSelectionPanel timeout 5
wait 0.1
# Enter on SELECT with the first car: on to the modes, free ride chosen; right to level 1, Enter.
key down Return
wait 0.05
key up Return
wait-until shown ModeSelectionPanel timeout 5
wait 0.1
expect pref int SelectedVehicle 1
key down Right
wait 0.05
key up Right
key down Return
wait 0.05
key up Return
expect shown loadingPanel
wait-until scene Level 1 timeout 30
expect pref int Mode 0
expect pref int level 1
