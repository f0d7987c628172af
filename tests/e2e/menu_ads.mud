# The menus' ad moments with the offline house ads: the first Play of a run shows the interstitial the
# splash loaded, and the menu waits under it, opening the garage once it is closed; a later Play in the
# same run asks for none. The garage requests its top-right banner and a rewarded video, and each rewarded
# video watched to its end counts towards the car after an owned one, the third unlocking it.
set pref int NameSet 1
wait-until scene Home timeout 20
wait 2
click PlayButton
wait-until shown InterstitialAd timeout 2
wait 3.5
expect shown loadingPanel
expect hidden CarSelectionPanel
click InterstitialAd/CloseButton
expect hidden InterstitialAd
wait-until shown CarSelectionPanel timeout 5
wait-until shown BannerAd timeout 3

# The second car, right after the first (always owned): the video offer.
click rightArrow
expect shown unlockCarOnAds
expect text unlockCaronAdsText "0 / 3"
wait 1.5
click WatchVideosButton
expect shown showAdsDialogue
click showAdsDialogue/Panel/WatchButton
wait-until shown RewardedAd timeout 2
wait 16
expect pref int car1adsShown 1
expect text unlockCaronAdsText "1 / 3"
expect pref int car1 0
click RewardedAd/CloseButton
wait 1.5
click showAdsDialogue/Panel/WatchButton
wait-until shown RewardedAd timeout 2
wait 16
click RewardedAd/CloseButton
expect text unlockCaronAdsText "2 / 3"
wait 1.5
click showAdsDialogue/Panel/WatchButton
wait-until shown RewardedAd timeout 2
wait 16
click RewardedAd/CloseButton
expect pref int car1adsShown 3
expect pref int car1 1
# Unlocked: the offer, the lock and the price go, and the video dialog with them; the car is the
# player's. No coins changed hands.
expect hidden unlockCarOnAds
expect hidden lockedImage
expect hidden buyButton
expect hidden showAdsDialogue
expect pref int TotalEarning 0
# Browsing on shows the offer on the third car, right after the newly owned second one.
click rightArrow
expect shown unlockCarOnAds
expect text unlockCaronAdsText "0 / 3"

# Back to the main menu and Play again, in the same run: no interstitial this time.
click CarSelectionPanel/Header/BackButton
wait-until shown MainMenuPanel timeout 5
click PlayButton
wait 0.5
expect hidden InterstitialAd
wait-until shown CarSelectionPanel timeout 5
