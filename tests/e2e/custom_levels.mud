# The CUSTOM page as a new player finds it: a hand-edited copy that breaks a field is listed with its reason
# and cannot be started; NEW TRACK twice makes two tracks that appear once the game has driven them; one is
# raced and its best time shows on its row; on the next start every verdict is remembered. (What the new
# tracks are depends on the built-in levels their looks come from: the generator's own tests pin that down;
# this checks the road to them.) The game's
# helper copy does the checking in real time while the virtual clock races on: the long timeouts only
# bound a failure.
# args: --ads none
# level-file: broken-copy.json broken_copy.json
set pref int NameSet 1
set pref int UnlockedSingleLevel 4
set pref int level 4
wait-until scene Home timeout 20
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click CustomTab
expect shown CustomLevels
expect hidden LevelSelection
wait-until shown CustomLevels/Row1 timeout 10
expect hidden CustomLevels/Row2
# The strict reader's verdict comes from the worker: the reason shows in place of theme and length.
wait-until shown CustomLevels/Row1/Reason timeout 200000
expect text CustomLevels/Row1/Reason "broken-copy.json: timing.levelTime: missing"
expect text CustomLevels/Row1/Status "REFUSED"
expect hidden CustomLevels/Row1/Detail
expect text CustomLevels/EmptyText ""
# A refused level cannot be started: its row takes no click, and the page's own rule starts nothing.
click CustomLevelList.ChooseRow(1)
wait 0.5
expect scene Home
expect hidden loadingPanel

# NEW TRACK: a track appears only once it is made and driven in every mode; one at a time.
click CustomLevels/NewTrackButton
expect text CustomLevels/ProgressText "MAKING A NEW TRACK"
click CustomLevelList.NewTrackButton
wait-until shown CustomLevels/Row2 timeout 200000
expect text CustomLevels/Row2/Status "READY"
expect shown CustomLevels/Row2/Detail
expect hidden CustomLevels/Row2/Reason
click CustomLevels/NewTrackButton
wait-until shown CustomLevels/Row3 timeout 200000
expect text CustomLevels/Row3/Status "READY"
expect hidden CustomLevels/Row4
expect hidden CustomLevels/Row2/Best

# The mode screen's other pages come back with their tab; the chosen tab stays over a mode's list.
click LevelsTab
expect shown LevelSelection
expect hidden CustomLevels
click CustomTab
click FreeModeButton
wait 0.05
expect shown CustomLevels
expect hidden LevelSelection

# Race the first one in free ride: it pays, and opens no level (the count stays at 4, though "level" says 4).
click CustomLevels/Row2
wait 0.05
expect shown loadingPanel
wait-until shown levelNameText timeout 60
autopilot on
wait-until shown levelCompletePanel timeout 400
expect pref int UnlockedSingleLevel 4
expect pref int level 4
expect pref int TotalEarning 800..1298
expect hidden levelCompletePanel/Panel/NextButton
click levelCompletePanel/Panel/HomeButton
wait-until scene Home timeout 60
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click CustomTab
wait-until shown CustomLevels/Row3 timeout 10
expect shown CustomLevels/Row2/Best
expect hidden CustomLevels/Row3/Best
# restart
set pref int NameSet 1
wait-until scene Home timeout 20
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click CustomTab
# Every verdict is remembered: nothing waits to be checked again.
expect text CustomLevels/Row1/Status "REFUSED"
expect text CustomLevels/Row2/Status "READY"
expect text CustomLevels/Row3/Status "READY"
expect shown CustomLevels/Row2/Best
