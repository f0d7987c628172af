# A fresh start goes boot → splash → Home, writing the first-start defaults on the way.
wait-until scene Home timeout 20
wait 0.1
expect pref int FirstPlay 1
expect pref str Quality "High"
expect pref str Controls "TouchScreen"
expect shown QuickRaceMenu
expect text coinsText "0 coins"
expect pref int car0 1
expect pref int UnlockedSingleLevel 1
# Locked modes and levels refuse politely.
click QuickRaceMenu.SelectMode(1)
expect text statusText "Complete free ride level 5 to open Race"
click QuickRaceMenu.SelectLevel(3)
expect text statusText "Level 3 is locked"
expect pref int level 0
