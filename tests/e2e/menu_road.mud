# A new player's whole road through Home by its real buttons: asked for a name, greeted, into the garage
# (the second car too dear for now), free ride, level 1 on the autopilot, the result, back Home; four wins
# later the coins buy the second car, which then races.
# args: --ads none
wait-until scene Home timeout 20
expect shown playerNameInputDialogue
click playerNameInputDialogue/Panel/OkButton
expect shown playerNameInputDialogue
click playerNameInputField
type Marlow
wait 0.05
click playerNameInputDialogue/Panel/OkButton
expect hidden playerNameInputDialogue
expect text greetingText "HelloMarlow "
expect pref str PlayerName "Marlow"
expect pref int NameSet 1

click PlayButton
wait-until shown CarSelectionPanel timeout 5
expect text Earning "0$"
click rightArrow
expect text carName "Haybale"
click buyButton
expect shown insufficientCashPanel
click insufficientCashPanel/Panel/OkButton
click leftArrow
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click LevelSelection/LevelButton1
wait-until scene Level 1 timeout 30
autopilot on
wait-until shown levelCompletePanel timeout 150
click levelCompletePanel/Panel/HomeButton
wait-until scene Home timeout 30
wait 0.1
# The name is asked no more, and the driver card shows it now.
expect hidden playerNameInputDialogue
expect text nameToShowOnMainMenu "Marlow"
expect pref int TotalEarning 800..1298

# Three more wins (each pays at least 800), through the same road.
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click LevelSelection/LevelButton2
wait-until scene Level 2 timeout 30
autopilot on
wait-until shown levelCompletePanel timeout 150
click levelCompletePanel/Panel/HomeButton
wait-until scene Home timeout 30
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click LevelSelection/LevelButton1
wait-until scene Level 1 timeout 30
autopilot on
wait-until shown levelCompletePanel timeout 150
click levelCompletePanel/Panel/HomeButton
wait-until scene Home timeout 30
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click LevelSelection/LevelButton1
wait-until scene Level 1 timeout 30
autopilot on
wait-until shown levelCompletePanel timeout 150
click levelCompletePanel/Panel/HomeButton
wait-until scene Home timeout 30
wait 0.1
expect pref int TotalEarning 3200..5192

# Now the second car is within reach: bought, the coins less its price, and it races.
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click rightArrow
click NextButton
expect shown unlockPanel
click unlockPanel/Panel/YesButton
expect hidden unlockPanel
expect hidden insufficientCashPanel
expect pref int car1 1
expect pref int TotalEarning 200..2192
click NextButton
expect pref int SelectedVehicle 2
wait-until shown ModeSelectionPanel timeout 5
click LevelSelection/LevelButton3
wait-until scene Level 3 timeout 30
wait 0.05
expect shown Car2
expect hidden Car1
