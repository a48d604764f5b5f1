/*
 * Handles timer ticks and inventory double-clicks while a story game runs. Each handler works on
 * shared game state or frmMain's controls, and passes a VbError to ReportError instead of letting
 * it out into the caller.
 */
#include "window/frmMain_GameEvents.h"

#include <cstdint>

#include "game/ItemsAndDoors.h"
#include "game/StoryAction.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/Rnd.h"
#include "window/frmMain.h"

void Timer1_Timer() {
    try {
        // The only reseeding in the game: the story's noises are not the same on every run.
        plat::Randomize();
        // Rnd stays below 1, so n is 0 to 5: 0.4 gives 2.4, cut to 2, the second crash.
        const auto n = static_cast<std::uint8_t>(plat::Int(plat::Rnd() * 6));
        switch (n) {
            case 0:
                PlaySoundSetEx(AmbientBangSound, -500, 0, 0);
                break;
            case 1:
                PlaySoundSetEx(AmbientCrash1Sound, -500, 0, 0);
                break;
            case 2:
                PlaySoundSetEx(AmbientCrash2Sound, -500, 0, 0);
                break;
            default:
                break;  // half of the ticks are silent
        }
    } catch (const plat::VbError& e) {
        ReportError(e.Number());
    }
}

void Timer2_Timer() {
    try {
        SparkFrame = static_cast<std::uint8_t>(SparkFrame + 1);
        // From frame 0, the first tick shows frame 1 and the second ends the spark. Resetting the
        // frame here lets the next hit start from 0 again.
        if (SparkFrame == 2) {
            frmMain.Timer2.SetEnabled(false);
            SparkFrame = 0;
            SparkVisible = plat::kFalse;
        }
    } catch (const plat::VbError& e) {
        ReportError(e.Number());
    }
}

void lstItem_DblClick() {
    try {
        const int index = frmMain.lstItem.ListIndex();
        // The index is negative when no entry is selected.
        if (index < 0) return;
        const std::string entry = frmMain.lstItem.List(index);
        if (entry == "救急パック") {
            // At full health the pack is kept.
            if (Player.Health == 100) return;
            Player.Health = 100;
            frmMain.lstItem.RemoveItem(index);
            DrawHealthBar();
        } else if (entry == "Pu燃料" && CurrentRoom == 8) {
            // In other rooms the fuel matches no branch and stays in the list.
            RevealMasterkeyCode();
            frmMain.lstItem.RemoveItem(index);
        }
    } catch (const plat::VbError& e) {
        ReportError(e.Number());
    }
}
