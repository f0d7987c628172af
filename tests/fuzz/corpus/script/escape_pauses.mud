# Escape pauses a running race and resumes a paused one, exactly as the HUD buttons do.
# No ad fills here, so the pause's interstitial stays out of the way (ads_race_buttons.mud has it).
# args: --ads none
wait-until scene Home timeout 30
set pref int Mode 0
set pref int level 1
set pref int SelectedVehicle 1
load Level 1
# The start delay is 4 s; a pause before the start is refused by the rules.
wait 5
expect hidden pausePanel
key down Escape
wait 0.05
key up Escape
wait 0.05
expect shown pausePanel
expect timescale 0
key down Escape
wait 0.05
key up Escape
wait 0.05
expect hidden pausePanel
expect timescale 1
