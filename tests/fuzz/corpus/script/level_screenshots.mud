# Takes a screenshot of every level a few seconds into an autopilot race (windowed mode only):
#   SDL_VIDEODRIVER=offscreen build/release/src/app/mudlark --data-dir /tmp/shots --script scripts/level_screenshots.mud
# PNGs land in the current directory as level01.png .. level10.png.
wait-until scene Home timeout 30
set pref int Mode 0
set pref int SelectedVehicle 1
set pref int level 1
load Level 1
autopilot on
wait 9
screenshot level01.png
set pref int level 2
load Level 2
autopilot on
wait 9
screenshot level02.png
set pref int level 3
load Level 3
autopilot on
wait 9
screenshot level03.png
set pref int level 4
load Level 4
autopilot on
wait 9
screenshot level04.png
set pref int level 5
load Level 5
autopilot on
wait 9
screenshot level05.png
set pref int level 6
load Level 6
autopilot on
wait 9
screenshot level06.png
set pref int level 7
load Level 7
autopilot on
wait 9
screenshot level07.png
set pref int level 8
load Level 8
autopilot on
wait 9
screenshot level08.png
set pref int level 9
load Level 9
autopilot on
wait 9
screenshot level09.png
set pref int level 10
load Level 10
autopilot on
wait 9
screenshot level10.png
