# A script's first `load` wins over the boot's own hand-over to the splash, and a race seen right after its
# load shows what a player would see then: the start panel, no race HUD until the start signal.
load Level 1
expect scene Level 1
expect shown startPanel
expect hidden gamePanel
wait-until shown gamePanel timeout 8
expect hidden startPanel
wait 3
expect scene Level 1
# The splash never ran: it is what writes the first-start defaults.
expect pref int FirstPlay 0
