# Retakes the garage, name and link screenshots in this folder: run from the repository's root on a fresh data
# dir, on a machine with no web browser for the links,
#   build/release/src/app/mudlark --window 1280x720 --seed 3 --data-dir /tmp/garage --ads none \
#       --script docs/screenshots/garage-and-keys.mud
wait-until scene Home timeout 20
wait 1
# An empty name is refused, saying why, and the field still takes typing.
key down Return
wait 0.05
key up Return
wait 0.6
screenshot docs/screenshots/name-refused.png
type Wren
key down Return
wait 0.05
key up Return
wait 0.5
# A link with no browser to take it says so, with its address.
click TermsButton
wait 0.4
screenshot docs/screenshots/link-not-opened.png
wait 4
# The garage opens on the car driven last (Haybale here), where it is in the garage and what it is good at.
set pref int car1 1
set pref int SelectedVehicle 2
set pref int TotalEarning 7000
click PlayButton
wait-until shown CarSelectionPanel timeout 5
wait 2
screenshot docs/screenshots/garage.png
# Right: the next car, for sale.
key down Right
wait 0.05
key up Right
wait 1.5
screenshot docs/screenshots/garage-locked.png
# Bought: the panel shows the car as the player's at once.
click buyButton
wait 1
screenshot docs/screenshots/garage-bought.png
quit
