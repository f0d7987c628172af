# The main menu's settings and controls dialogs report their opening and closing as design events, through
# the panel companion each carries, and the events reach events.jsonl.
# file-has: events.jsonl "event":"UI_Navigation:MainMenu_Screen:Settings_Opened"
# file-has: events.jsonl "event":"UI_Navigation:MainMenu_Screen:Controls_Closed"
set pref int NameSet 1
wait-until scene Home timeout 20
wait 0.1
click SettingsButton
wait 0.2
expect shown settingsDialogue
expect event "UI_Navigation:MainMenu_Screen:Settings_Opened"
click SettingsCloseButton
wait 0.2
expect hidden settingsDialogue
expect event "UI_Navigation:MainMenu_Screen:Settings_Closed"
click ControlsButton
wait 0.2
expect event "UI_Navigation:MainMenu_Screen:Controls_Opened"
click ControlsCloseButton
wait 0.2
expect hidden controlsDialogue
expect event "UI_Navigation:MainMenu_Screen:Controls_Closed"
