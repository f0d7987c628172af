# One free-ride race on level 1 from the Home menu, driven to the finish by the autopilot; the coins it
# pays are added to whatever the store held when the race began.
set pref int NameSet 1
wait-until scene Home timeout 20
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click LevelSelection/LevelButton1
wait-until scene Level 1 timeout 30
wait 0.05
autopilot on
wait-until shown levelCompletePanel timeout 160
expect pref int Earning 800..1298
