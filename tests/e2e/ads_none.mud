# With --ads none nothing ever fills: every load fails with its message, the video button meets the
# long toast and pays nothing, and the race's buttons go on without an ad.
# args: --ads none
set pref int NameSet 1
wait-until scene Home timeout 20
wait 2
expect log "HandleRewardedAdFailedToLoad event received with message: No fill: ads are switched off (--ads none)"
expect log "HandleInterstitialFailedToLoad event received with message: No fill: ads are switched off (--ads none)"
# The garage asks for its banner as it opens; the second car offers the videos.
click PlayButton
wait-until shown CarSelectionPanel timeout 5
expect log "**************Baner Loaded*************"
click rightArrow
wait 1.5
click WatchVideosButton
expect shown showAdsDialogue
click showAdsDialogue/Panel/WatchButton
expect text SystemToast "Sorry! no Video is available Right Now Try again Later"
expect log "Rewarded ad is not ready yet"
expect hidden RewardedAd
wait 2
expect log "HandleFailedToReceiveAd event received with message: No fill: ads are switched off (--ads none)"
expect hidden BannerAd
set pref int Mode 0
set pref int level 1
set pref int SelectedVehicle 1
load Level 1
# The start delay is 4 s; a pause before the start is refused.
wait 5
click PauseButton
expect log "Interstitial is not ready yet"
expect hidden InterstitialAd
expect shown pausePanel
click pausePanel/Panel/ResumeButton
expect timescale 1
click PauseButton
expect shown pausePanel
click pausePanel/Panel/RestartButton
wait-until shown gamePanel timeout 15
expect timescale 1
