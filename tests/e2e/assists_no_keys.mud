# Driving assists as a new player turns them on: the Settings' ASSISTS page, strong steering and auto
# throttle, then free-ride level 1 with no key pressed at all: the car finishes. The second run turns the
# assists back off on the same page and sits through the same race, keys untouched: it never gets there.
set pref int NameSet 1
wait-until scene Home timeout 20
wait 0.05
click SettingsButton
wait-until shown settingsCard timeout 5
click ASSISTSTab
expect shown settingsCard/ASSISTSPage
click SteeringAssistNext
click SteeringAssistNext
click SteeringAssistNext
expect text SteeringAssistValue "Strong"
click AutoThrottleToggle
expect pref int SteeringAssist 3
expect pref int AutoThrottle 1
expect pref int BrakeAssist 0
click SettingsCloseButton
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click LevelSelection/LevelButton1
wait-until scene Level 1 timeout 30
wait-until shown gamePanel timeout 8
expect shown assistMark
expect text assistMark/AssistMarkText "ASSISTED"
wait-until shown levelCompletePanel timeout 120
expect pref int UnlockedSingleLevel 2
expect log "replay: kept"

# restart
wait-until scene Home timeout 20
wait 0.05
click SettingsButton
wait-until shown settingsCard timeout 5
click ASSISTSTab
click ResetASSISTSButton
expect pref int SteeringAssist 0
expect pref int AutoThrottle 0
click SettingsCloseButton
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click LevelSelection/LevelButton1
wait-until scene Level 1 timeout 30
wait-until shown gamePanel timeout 8
expect hidden assistMark
# Twice as long as the assisted car needed to finish: the car has not moved from the grid.
wait 70
expect hidden levelCompletePanel
expect shown gamePanel
