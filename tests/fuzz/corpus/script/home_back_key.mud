# args: --ads none
# The back key (Escape here; pad B does the same) on "Home": on the main menu it asks before quitting, on
# every frame it is held, so the question just stays up; the inner screens go back one screen, and a notice
# open on them closes first. Only QUIT ends the game.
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
# Pressed again it asks again: the question stays; STAY closes it.
key down Escape
wait 0.05
key up Escape
expect shown exitDialogue
click exitDialogue/Panel/NoButton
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
