# The privacy dialog: switching personalised ads off makes every later request carry "npa" = "1" and tells
# the mediated network; the answer is kept, so the next start asks with "npa" = "1" from its first
# request; switching it on again goes back to "0".
set pref int NameSet 1
wait-until scene Home timeout 20
expect log "ad request rewarded npa=0"
click PrivacyButton
wait-until shown ConsentDialog timeout 2
expect text ConsentDialog/Title "Privacy settings"
expect text ConsentDialog/Ads "Ads Personalization"
expect shown ConsentDialog/PolicyLink4
click ConsentDialog/Ads
click ConsentDialog/CloseButton
wait 0.1
expect hidden ConsentDialog
expect pref str consent.Ads "No"
expect log "mediated network: consent false"
expect log "Privacy settings closed: personalised ads off"
# The garage asks for its banner as it opens.
click PlayButton
wait-until shown CarSelectionPanel timeout 5
expect log "ad request banner npa=1"
# restart
wait-until scene Home timeout 20
expect log "Accepted Terms of Service"
expect log "ad request rewarded npa=1"
expect log "ad request interstitial npa=1"
click PrivacyButton
wait-until shown ConsentDialog timeout 2
click ConsentDialog/Ads
click ConsentDialog/CloseButton
wait 0.1
expect pref str consent.Ads "Yes"
expect log "mediated network: consent true"
# The garage asks for a rewarded video as it opens.
click PlayButton
wait-until shown CarSelectionPanel timeout 5
expect log "ad request rewarded npa=0"
