# A script that loads a race straight away, past the splash where analytics starts, still has its design
# events written to events.jsonl for the outside world, not only kept in memory.
# file-has: events.jsonl "event":"UI_Navigation:Gameplay_Screen:Selected_Mode0:LevelNo_1"
set pref int NameSet 1
set pref int level 1
load Level 1
wait-until scene Level 1 timeout 30
wait 0.1
expect event "UI_Navigation:Gameplay_Screen:Selected_Mode0:LevelNo_1"
