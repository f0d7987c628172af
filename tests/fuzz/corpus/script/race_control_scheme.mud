# The stored control scheme reaches the race: when a race starts, the scheme's on-screen control set is the
# one in play (the wheel for "Steering", the buttons for "TouchScreen"); a foreign string changes nothing.
wait-until scene Home timeout 20
set pref int Mode 0
set pref int level 1
set pref int SelectedVehicle 1
set pref str Controls "Steering"
load Level 1
wait-until shown gamePanel timeout 6
expect shown steeringConttols
expect hidden touchScreenControls
click ControlSettingsScript.SetTouchScreenControls
expect pref str Controls "TouchScreen"
expect shown touchScreenControls
expect hidden steeringConttols

# "steering" is not "Steering": the race keeps the sets as the scene built them.
set pref str Controls "steering"
load Level 1
wait 0.05
wait-until shown gamePanel timeout 6
expect shown touchScreenControls
expect hidden steeringConttols
expect pref str Controls "steering"
