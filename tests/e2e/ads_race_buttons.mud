# The race's interstitials: the pause button's opens over the paused race, keeps the race paused behind
# it and after it, and shows its close button only after a few seconds; a leave button's opens after the
# button set the time scale to 1, and the new race runs at 1 behind it and after it.
wait-until scene Home timeout 20
set pref int Mode 0
set pref int level 2
set pref int SelectedVehicle 1
load Level 2
# The start delay is 4 s; a pause before the start is refused.
wait 5
click PauseButton
expect shown pausePanel
expect shown InterstitialAd
expect hidden InterstitialAd/CloseButton
expect timescale 0
wait 0.1
expect log "HandleInterstitialOpened event received"
# The close button is held back, and the race stays paused under the ad.
wait 2
expect hidden InterstitialAd/CloseButton
expect timescale 0
wait-until shown InterstitialAd/CloseButton timeout 5
click InterstitialAd/CloseButton
wait 0.1
expect hidden InterstitialAd
expect log "HandleInterstitialClosed event received"
expect shown pausePanel
expect timescale 0
# The next interstitial was asked for as this one closed; it is ready by the next button.
wait 2
expect log "ad request interstitial npa=0"
click pausePanel/Panel/RestartButton
expect timescale 1
expect shown InterstitialAd
wait-until scene Level 2 timeout 10
expect timescale 1
wait-until shown InterstitialAd/CloseButton timeout 5
click InterstitialAd/CloseButton
wait 0.1
expect hidden InterstitialAd
expect timescale 1
