# The three level lists through their names: each list's screen is the prefix of its own notice and
# buttons, each mode keeps its own count, and the operations answer to Class.Operation, on the instance
# that is shown.
# args: --ads none
set pref int NameSet 1
set pref int UnlockMultiPlayerMode 1
set pref int UnlockedTimeTrialMode 2
set pref int UnlockedMultiLevel 2
wait-until scene Home timeout 20
click PlayButton
wait-until shown CarSelectionPanel timeout 5
# The garage's reward handler answers by name too: one paid-out video for the car shown, the second.
click rightArrow
click CarSelectionScript.UnlockCaronRewardedAdComplete
expect pref int car1adsShown 1
expect text unlockCaronAdsText "1 / 3"
click leftArrow
click NextButton
wait-until shown ModeSelectionPanel timeout 5

# Race mode: open (flag 1); its own count 2.
click MultiPlayerModeButton
expect shown MultiPlayerLevelSelectionScript
expect hidden LevelSelection
expect pref int Mode 1
click MultiPlayerLevelSelectionScript/LevelButton3
expect shown MultiPlayerLevelSelectionScript/lockLevelPanel
expect pref int level 3
click MultiPlayerLevelSelectionScript/lockLevelPanel/Panel/OkButton
click MultiPlayerLevelSelectionScript.Unlocklevelbutton
expect pref int UnlockedMultiLevel 3
expect pref int UnlockedSingleLevel 1
# Time trial: a flag of 2 is not 1, so it stays locked and nothing changes.
click TimeTrialModeButton
expect shown modeLockPanel
expect pref int Mode 1
expect shown MultiPlayerLevelSelectionScript
click modeLockPanel/Panel/OkButton
# The raised count opens level 3 at once: it loads, with its design event.
click MultiPlayerLevelSelectionScript/LevelButton3
expect shown loadingPanel
expect event "UI_Navigation:Selected_Mode_1:LevelSelection_Screen:Level_Num_3"
wait-until scene Level 3 timeout 30
expect pref int Mode 1
