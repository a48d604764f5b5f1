// Who made the game, for the credits (and, with the web address, for the ending).
#include "window/frmMain.h"

const char* const kAuthorName = "ZorvekQR Linux Team";
