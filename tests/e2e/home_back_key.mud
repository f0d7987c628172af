# The back key on "Home" (Escape here; pad B does the same) asks before quitting, and closes the
# question again; the Quit button asks too, and only QUIT ends the game.
wait-until scene Home timeout 20
wait 0.1
expect hidden exitDialogue
key down Escape
wait 0.1
expect shown exitDialogue
# Held down, it stays a single press: the question stays up.
wait 0.5
expect shown exitDialogue
key up Escape
wait 0.05
key down Escape
wait 0.05
key up Escape
expect hidden exitDialogue
expect scene Home
click Exitbtn
expect shown exitDialogue
click exitDialogue/Panel/NoButton
expect hidden exitDialogue
click Exitbtn
click exitDialogue/Panel/YesButton
wait 1
expect log "this line is never reached: the game has quit"
