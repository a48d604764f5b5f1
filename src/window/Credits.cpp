// Who made the game, for the credits (and, with the web address, for the ending).
#include "window/frmMain.h"

const char* const kAuthorName = "ZorvekQR Linux Team";
// Shown on the secret screen after a clear. A reserved name: there is no such site.
const char* const kAuthorUrl = "https://zorvekqr.example/";
