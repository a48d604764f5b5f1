// The game window's handlers that serve a running game: the ambient noises, the hit-spark frames and
// using an inventory entry by double-click. The window hooks them to Timer1, Timer2 and lstItem.
#pragma once

// Timer1, every 10 s of story play: one of three ambient noises, or silence.
void Timer1_Timer();
// Timer2, every 100 ms after a hit: the spark's second frame, then hidden again.
void Timer2_Timer();
// A double-click on lstItem: a first-aid pack restores the health (the fuel works in room 8).
void lstItem_DblClick();
