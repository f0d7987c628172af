# A rewarded video in the garage: the clip runs with its countdown and a close button from its first
# frame; played to its end it pays one video towards the car, closed early it pays nothing, and either way
# the next video is asked for as it closes.
set pref int NameSet 1
wait-until scene Home timeout 20
wait 2
click PlayButton
wait-until shown InterstitialAd timeout 2
wait-until shown InterstitialAd/CloseButton timeout 5
click InterstitialAd/CloseButton
wait-until shown CarSelectionPanel timeout 5
click rightArrow
expect text unlockCaronAdsText "0 / 3"
wait 1.5
click WatchVideosButton
click showAdsDialogue/Panel/WatchButton
expect shown RewardedAd
expect shown RewardedAd/CloseButton
wait 0.1
expect log "HandleRewardedAdOpening event received"
expect text RewardedAd/CountdownPill/Countdown "Reward in 15 s"
expect hidden RewardedAd/EndCard
# Played to its end: the reward is paid as the clip ends, before the player closes it.
wait 15.2
expect shown RewardedAd/EndCard
expect text RewardedAd/CountdownPill/Countdown "Reward earned"
expect log "HandleRewardedAdRewarded event received for 1 coins"
expect pref int car1adsShown 1
expect text unlockCaronAdsText "1 / 3"
click RewardedAd/CloseButton
wait 0.1
expect hidden RewardedAd
expect log "HandleRewardedAdClosed event received"
# Closed 5 s in: nothing paid, and no end card ever showed.
wait 1.5
click showAdsDialogue/Panel/WatchButton
expect shown RewardedAd
wait 5
expect hidden RewardedAd/EndCard
click RewardedAd/CloseButton
wait 0.1
expect hidden RewardedAd
wait 12
expect pref int car1adsShown 1
expect text unlockCaronAdsText "1 / 3"
expect pref int car1 0
# The next video was asked for as the early one closed, and plays as well as the first.
click showAdsDialogue/Panel/WatchButton
wait-until shown RewardedAd/EndCard timeout 16
wait 0.1
expect pref int car1adsShown 2
