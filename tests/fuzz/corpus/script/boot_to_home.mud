# A fresh start goes boot → splash → Home, writing the first-start defaults on the way, and Home opens on
# the main menu asking for the player's name. The garage and the level list write their first keys the
# first time they are shown, and locked modes and levels answer with their notices.
wait-until scene Home timeout 20
wait 0.1
expect pref int FirstPlay 1
expect pref str Quality "High"
expect pref str Controls "TouchScreen"
expect shown MainMenuPanel
expect shown playerNameInputDialogue
expect text totalEarningTxt "0 "
expect hidden CarSelectionPanel
expect hidden ModeSelectionPanel
expect hidden loadingPanel
# Nothing of the garage or the lists is written before they are shown.
expect pref int car0 0
expect pref int UnlockedSingleLevel 0
click playerNameInputField
type Rook
wait 0.05
expect text playerNameInputField "Rook"
click playerNameInputDialogue/Panel/OkButton
expect hidden playerNameInputDialogue

click PlayButton
expect shown loadingPanel
wait-until shown CarSelectionPanel timeout 5
expect hidden MainMenuPanel
expect hidden loadingPanel
expect pref int car0 1
expect pref int SelectedVehicle 1
click NextButton
wait-until shown ModeSelectionPanel timeout 5
expect pref int Mode 0
expect shown LevelSelection
expect pref int UnlockedSingleLevel 1
expect pref int UnlockedMultiLevel 0
# Locked modes and levels refuse politely.
click MultiPlayerModeButton
expect shown modeLockPanel
expect pref int Mode 0
click modeLockPanel/Panel/OkButton
expect hidden modeLockPanel
click LevelSelection/LevelButton3
expect shown LevelSelection/lockLevelPanel
# The choice is recorded even though nothing loads.
expect pref int level 3
expect hidden loadingPanel
click LevelSelection/lockLevelPanel/Panel/OkButton
expect hidden LevelSelection/lockLevelPanel
expect scene Home
