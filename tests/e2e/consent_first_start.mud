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
# The splash's preload: an interstitial, then a rewarded video. The menu can be up before a load's longest
# time (1.2 s) is over.
expect log "ad request interstitial npa=0"
expect log "Adapter: HouseAdsAdapter is initialized."
wait 1.2
expect log "HandleInterstitialLoaded event received"
expect pref int FirstPlay 1
# On to a race as a new player goes: a name, Play (the run's first, so the splash's interstitial shows and
# is closed once its button appears), the first car, free ride, level 1.
click playerNameInputField
type Wren
click playerNameInputDialogue/Panel/OkButton
click PlayButton
wait-until shown InterstitialAd timeout 2
wait-until shown InterstitialAd/CloseButton timeout 5
click InterstitialAd/CloseButton
wait-until shown CarSelectionPanel timeout 5
wait-until shown BannerAd timeout 3
click NextButton
wait-until shown ModeSelectionPanel timeout 5
click LevelSelection/LevelButton1
wait-until scene Level 1 timeout 30
wait 0.05
expect event "UI_Navigation:Selected_Mode_0:LevelSelection_Screen:Level_Num_1"
expect event "UI_Navigation:Gameplay_Screen:Selected_Mode0:LevelNo_1"
# The garage's banner stays up over the race.
expect shown BannerAd
expect hidden TermsOfServiceDialog
wait-until shown gamePanel timeout 6
# restart
# The second start: straight to the splash and the menu.
wait 0.1
expect hidden TermsOfServiceDialog
expect log "Accepted Terms of Service"
expect log "ad request rewarded npa=0"
wait-until scene Home timeout 20
expect hidden TermsOfServiceDialog
