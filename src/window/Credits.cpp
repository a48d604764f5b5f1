// Who made the game, for the credits.
#include "window/frmMain.h"

const char* const kAuthorName = "Zorvek Works";
