# args: --ads none
# The back key (Escape here; pad B does the same) on "Home" goes back one step at a time: on the main menu
# itself it asks before quitting, on every frame it is held, so the question just stays up, and pressed
# again it takes the question away; a dialog open on the menu (settings, controls) closes without asking;
# the inner screens go back one screen, and a notice open on them closes first. Only QUIT ends the game.
set pref int NameSet 1
wait-until scene Home timeout 20
wait 0.1
expect hidden exitDialogue
key down Escape
wait 0.1
expect shown exitDialogue
wait 0.5
expect shown exitDialogue
key up Escape
wait 0.05
# Pressed again it takes the question away.
key down Escape
wait 0.05
key up Escape
wait 0.05
expect hidden exitDialogue

# Settings and the controls list close on the key, held or not, and nothing asks to quit.
click SettingsButton
wait-until shown settingsDialogue timeout 2
key down Escape
wait 0.3
key up Escape
wait 0.05
expect hidden settingsDialogue
expect hidden exitDialogue
click ControlsButton
wait-until shown controlsDialogue timeout 2
key down Escape
wait 0.05
key up Escape
wait 0.05
expect hidden controlsDialogue
expect hidden exitDialogue
# The quit question over settings goes first, then settings. No pointer reaches QUIT under the settings
# card, so the question is asked the way the menu asks it.
click SettingsButton
click MainMenuScript.Exitbtn
key down Escape
wait 0.05
key up Escape
wait 0.05
expect hidden exitDialogue
expect shown settingsDialogue
key down Escape
wait 0.05
key up Escape
wait 0.05
expect hidden settingsDialogue
expect hidden exitDialogue

# Garage: a notice first, then the garage itself.
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click rightArrow
click NextButton
expect shown unlockPanel
key down Escape
wait 0.05
key up Escape
expect hidden unlockPanel
expect shown CarSelectionPanel
key down Escape
wait 0.05
key up Escape
wait-until shown MainMenuPanel timeout 5
expect hidden CarSelectionPanel
expect hidden exitDialogue

# Modes: the level lock notice, then back to the garage.
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click LevelSelection/LevelButton2
expect shown LevelSelection/lockLevelPanel
key down Escape
wait 0.05
key up Escape
expect hidden LevelSelection/lockLevelPanel
expect shown ModeSelectionPanel
key down Escape
wait 0.05
key up Escape
wait-until shown CarSelectionPanel timeout 5
expect hidden ModeSelectionPanel
click CarSelectionPanel/Header/BackButton
wait-until shown MainMenuPanel timeout 5

click Exitbtn
expect shown exitDialogue
click exitDialogue/Panel/YesButton
wait 1
expect log "this line is never reached: the game has quit"
