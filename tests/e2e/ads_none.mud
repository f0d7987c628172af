# With --ads none nothing ever fills: every load fails with its message, the video button meets the
# long toast and pays nothing, and the race's buttons go on without an ad.
# args: --ads none
wait-until scene Home timeout 20
wait 2
expect log "HandleRewardedAdFailedToLoad event received with message: No fill: ads are switched off (--ads none)"
expect log "HandleInterstitialFailedToLoad event received with message: No fill: ads are switched off (--ads none)"
click AdsPluginScript.ShowRewardedAd
expect text SystemToast "Sorry! no Video is available Right Now Try again Later"
expect log "Rewarded ad is not ready yet"
expect hidden RewardedAd
click AdsPluginScript.RequestBannerTopRight
expect log "**************Baner Loaded*************"
wait 2
expect log "HandleFailedToReceiveAd event received with message: No fill: ads are switched off (--ads none)"
expect hidden BannerAd
set pref int Mode 0
set pref int level 1
set pref int SelectedVehicle 1
load Level 1
# The start delay is 4 s; a pause before the start is refused.
wait 5
click GameManager.PauseButton
expect log "Interstitial is not ready yet"
expect hidden InterstitialAd
expect shown pausePanel
click GameManager.ResumeButton
expect timescale 1
click GameManager.RestartButton
wait-until shown gamePanel timeout 15
expect timescale 1
