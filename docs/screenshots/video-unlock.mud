# Retakes rewarded-unlocked.png: the third video for a car, its end card, and the garage right after. Run from
# the repository's root on a fresh data dir with the default ads,
#   build/release/src/app/mudlark --window 1280x720 --seed 3 --data-dir /tmp/video --script docs/screenshots/video-unlock.mud
set pref int NameSet 1
set pref int car1adsShown 2
wait-until scene Home timeout 20
wait 1
click PlayButton
wait 0.5
# The first Play of a run may show an interstitial, which holds the garage back: close it when it does.
wait 4
click HouseAdOverlay.CloseFullScreen
wait-until shown CarSelectionPanel timeout 12
wait 1
click rightArrow
wait 1
click WatchVideosButton
wait 0.5
click WatchButton
wait-until shown RewardedAd timeout 5
wait-until shown RewardedAd/EndCard timeout 20
wait 0.5
screenshot docs/screenshots/rewarded-unlocked.png
click RewardedAd/CloseButton
wait 1.5
screenshot docs/screenshots/garage-unlocked.png
quit
