# Retakes the screenshots of the player's own levels: the CUSTOM page (with a refused file), the DAILY entry
# and a race on generated levels of three themes. From the repository's root, with Release built:
#   d=/tmp/tourlv; rm -rf $d; mkdir -p $d/levels
#   for s in 3 13 17; do build/release/src/app/mudlark --headless --new-level $s --out $d/levels; done
#   cp tests/e2e/levels/broken_copy.json "$d/levels/my copy.json"
#   MUDLARK_TODAY=2025-03-08 build/release/src/app/mudlark --window 1280x720 --seed 3 --ads none --data-dir $d \
#     --script docs/screenshots/custom_levels_tour.mud
set pref int NameSet 1
set pref int UnlockMultiPlayerMode 1
wait-until scene Home timeout 20
click PlayButton
wait-until shown CarSelectionPanel timeout 5
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click MultiPlayerModeButton
click CustomTab
wait-until shown CustomLevels/Row4/Status timeout 600
wait 8
screenshot docs/screenshots/custom-levels.png
click DailyTab
wait-until shown DailyLevel/NameText timeout 600
wait 1
screenshot docs/screenshots/daily.png
click CustomTab
click CustomLevels/Row4
wait-until scene Custom wild-dunes timeout 60
wait 16
screenshot docs/screenshots/generated-desert.png
load Custom crooked-bog
wait 18
screenshot docs/screenshots/generated-swamp.png
load Custom hidden-glacier
wait 17
screenshot docs/screenshots/generated-snow.png
quit
