# The rivals' difficulty as a player sets it: Settings, GAME, Rivals to Hard; the race list's heading says
# so; and on level 1 the Hard rivals beat the autopilot that wins there at Normal. Losing costs what any
# lost race costs: no coins, nothing opened.
set pref int NameSet 1
set pref int UnlockMultiPlayerMode 1
wait-until scene Home timeout 20
wait 0.05
click SettingsButton
wait-until shown settingsCard timeout 5
expect text DifficultyValue "Normal"
click DifficultyNext
expect text DifficultyValue "Hard"
expect pref int Difficulty 2
click SettingsCloseButton
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click MultiPlayerModeButton
wait 1
expect text MultiPlayerLevelSelectionScript/LevelsCard/Heading "RACE  ·  RIVALS: HARD"
click MultiPlayerLevelSelectionScript/LevelButton1
wait-until scene Level 1 timeout 30
autopilot on
wait-until shown gamePanel timeout 8
expect hidden assistMark
wait-until shown levelFailedPanel timeout 150
expect pref int Earning 0
expect pref int UnlockedMultiLevel 1
