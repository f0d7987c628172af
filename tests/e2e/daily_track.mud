# The DAILY entry: on a given day the game makes that day's track (the same for every player, from the date),
# offers it once it has been driven in every mode, races it, shows its best time, and on the next start the
# same day's track is ready at once. (What the track is depends on the built-in levels its look comes from:
# the generator's own tests pin that down; this checks the road to it.)
# args: --ads none
# env: MUDLARK_TODAY=2025-03-08
set pref int NameSet 1
wait-until scene Home timeout 20
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click DailyTab
expect shown DailyLevel
expect hidden LevelSelection
expect text DailyLevel/DateText "SATURDAY 8 MARCH 2025"
expect hidden DailyLevel/NameText
click DailyLevelEntry.StartButton
wait 0.5
expect scene Home
# Made and driven by the game's helper copy in real time: the long timeout only bounds a failure.
wait-until shown DailyLevel/NameText timeout 200000
expect shown DailyLevel/DetailText
expect hidden DailyLevel/BestText
click DailyLevel/StartButton
wait-until scene Daily timeout 60
autopilot on
wait-until shown levelCompletePanel timeout 400
expect hidden levelCompletePanel/Panel/NextButton
click levelCompletePanel/Panel/HomeButton
wait-until scene Home timeout 60
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click DailyTab
wait 0.05
expect shown DailyLevel/BestText
# restart
set pref int NameSet 1
wait-until scene Home timeout 20
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click DailyTab
wait 0.05
expect shown DailyLevel/NameText
expect shown DailyLevel/BestText
