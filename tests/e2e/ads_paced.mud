# The default profile paces interstitials: after one has been shown the next fills only after three minutes
# of play, so the race's ad moments in between find none ready and go ahead without one.
wait-until scene Home timeout 20
set pref int Mode 0
set pref int level 1
set pref int SelectedVehicle 1
load Level 1
wait-until shown gamePanel timeout 8
click PauseButton
wait-until shown InterstitialAd/CloseButton timeout 5
click InterstitialAd/CloseButton
wait 0.1
expect log "house ads: interstitial shown at"
click pausePanel/Panel/ResumeButton
# A pause a few seconds later: the pause panel alone.
wait 5
click PauseButton
expect shown pausePanel
expect hidden InterstitialAd
expect log "Interstitial is not ready yet"
# Restart: no ad either, and the new race starts on its own.
click pausePanel/Panel/RestartButton
wait-until scene Level 1 timeout 30
expect hidden InterstitialAd
wait-until shown gamePanel timeout 6
# Three minutes of play after the first one (a paused race is play too): the next pause shows one again.
wait 176
click PauseButton
wait 0.1
expect shown InterstitialAd
