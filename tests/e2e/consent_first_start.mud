# A first start as a new player meets it: the terms dialog over the boot screen, the game waiting on it,
# "GDPRShown" written the moment it went up; accepting it starts the ads and the splash, then the menu and a
# race. The second start goes straight through: no dialog, the same log line, personalised ads allowed.
wait-until shown TermsOfServiceDialog timeout 10
expect pref int GDPRShown 1
expect scene Boot
expect shown TermsOfServiceDialog/TermsLink
expect shown TermsOfServiceDialog/PrivacyLink
# Nothing moves on until the player answers.
wait 3
expect scene Boot
expect shown TermsOfServiceDialog
click TermsOfServiceDialog/AcceptButton
expect log "Accepted Terms of Service"
expect hidden TermsOfServiceDialog
expect log "ad request rewarded npa=0"
expect pref int consent.termsAccepted 1
wait-until scene Splash timeout 5
wait-until scene Home timeout 20
# The splash's preload: an interstitial, then a rewarded video.
expect log "ad request interstitial npa=0"
expect log "Adapter: HouseAdsAdapter is initialized."
expect log "HandleInterstitialLoaded event received"
expect pref int FirstPlay 1
set pref int Mode 0
set pref int level 1
set pref int SelectedVehicle 1
load Level 1
wait-until scene Level 1 timeout 10
wait 0.05
expect event "UI_Navigation:Gameplay_Screen:Selected_Mode0:LevelNo_1"
expect hidden TermsOfServiceDialog
# restart
# The second start: straight to the splash and the menu.
wait 0.1
expect hidden TermsOfServiceDialog
expect log "Accepted Terms of Service"
expect log "ad request rewarded npa=0"
wait-until scene Home timeout 20
expect hidden TermsOfServiceDialog
