# The race's interstitials: the pause button's opens over the paused race, keeps the race paused behind
# it and after it, and shows its close button only after a few seconds; a leave button's opens after the
# button set the time scale to 1, which it gives back, and the new race waits under it, its start delay
# running only from the close. An interstitial at every ad moment: the profile paces none.
# args: --ads ads_unpaced.json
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
# Well past the start delay under the ad: the new race has not started.
wait 6
expect shown startPanel
expect hidden gamePanel
expect text countdownText ""
click InterstitialAd/CloseButton
wait 0.1
expect hidden InterstitialAd
expect timescale 1
# The 4 s start delay runs from the close: the count is up after one second, the start after four.
wait 1.1
expect text countdownText "3"
expect hidden gamePanel
wait-until shown gamePanel timeout 3.2
