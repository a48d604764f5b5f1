// The command console behind P: one word typed into a box, carried out at once. Items and ammunition,
// the weapons, the player's figure, the console in the mini-games, the settings, the end of the game,
// the enemies brought back, the items of two rooms, and a text written on the room's background.
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "game/ItemsAndDoors.h"
#include "game/MissilesAndConsole.h"
#include "game/StoryAction.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/Rnd.h"
#include "platform/runtime/VbString.h"
#include "platform/settings/Settings.h"
#include "platform/toolkit/Dialogs.h"
#include "window/frmMain.h"

using plat::CLng;

namespace {

constexpr const char* kApp = "ZorvekQR";

void AddAmmo(double rounds) {
    Player.Ammo = CLng(static_cast<double>(Player.Ammo) + rounds);
    frmMain.lblGunLimit.SetCaption(plat::CStr(Player.Ammo));
}

// The weapon commands that bring their own shot sound load it anew, always with 10 copies.
void ReloadGunSound(const char* file) {
    ReleaseSoundSet(GunSound);
    GunSound = LoadSoundSet(DataPath(file), 10);
}

void SetWeapon(std::int16_t fireInterval, std::int16_t attack) {
    HomingMode = plat::kFalse;
    Player.FireInterval = fireInterval;
    Player.Attack = attack;
}

void SetCommandEnabled(plat::Flag on) {
    CommandEnabled = on;
    plat::SaveSetting(kApp, "setting", "command", plat::FlagText(on));
}

// Room 14's secret: four fresh items in a row in place of the room's own until it is loaded again.
// The presence slots of room 14 are now counted from 4 for its enemies.
void MakeSupplyItems() {
    for (std::size_t i = 0; i < ItemCount && i < ItemRegions.size(); ++i)
        DeleteRegion(ItemRegions[i]);
    ItemCount = 4;
    FloorItems.assign(4, FloorItem{});
    ItemCorners.assign(4, Corners{});
    ItemRegions.assign(4, 0);
    for (int i = 0; i < 4; ++i) {
        // One chance in three of a first-aid pack.
        const double r = plat::Rnd();
        FloorItems[i].Name = std::floor(1.5 * r) == 1 ? "救急パック" : "弾";
        FloorItems[i].X = 50 + 20 * i;
        FloorItems[i].Y = 100;
        FloorItems[i].Visible = plat::kTrue;
    }
}

// A text of the player's own on the room's picture: it shows from the next frame, under the sprites,
// in whatever colour and font the background surface has.
void DrawOnBackground() {
    const std::string text = plat::InputBox("文字", "", "");
    BackgroundSurface.DrawText(CLng(Player.X), CLng(Player.Y), text, plat::kFalse);
}

}  // namespace

void RunConsoleCommand(const std::string& typed) {
    // Lower-cased, then compared whole: no trimming, so a stray blank makes an unknown word.
    const std::string word = plat::LCase(typed);
    if (word == "card") {
        frmMain.lstItem.AddItem("カードキー");
    } else if (word == "masterkey") {
        if (HasItem("マスターキー") == 0) frmMain.lstItem.AddItem("マスターキー");
    } else if (word == "bullet") {
        AddAmmo(100);
    } else if (word == "herb") {
        frmMain.lstItem.AddItem("救急パック");
    } else if (word == "magnum") {
        SetWeapon(900, 50);
        ReloadGunSound("gun2.wav");
    } else if (word == "gatling") {
        SetWeapon(50, 5);
        ReloadGunSound("gun.wav");
        AddAmmo(1000);
    } else if (word == "airgun") {
        SetWeapon(250, 1);
    } else if (word == "handgun") {
        SetWeapon(700, 10);
        ReloadGunSound("gun.wav");
    } else if (word == "home") {
        // Fresh slots: missiles still in flight vanish.
        Missiles.assign(kMissileSlots, ActorRecord{});
        Player.Attack = 10;
        Player.FireInterval = 100;
        HomingMode = plat::kTrue;
    } else if (word == "fast") {
        Player.FireInterval = 200;  // the weapon itself stays, homing or not
    } else if (word == "pxpg") {
        SetWeapon(5, 50);
        ReloadGunSound("gun2.wav");
        AddAmmo(1000);
    } else if (word == "stickman") {
        StickmanMode = plat::kTrue;
        Player.Width = Player.Height = CurrentRoom == 0 ? 16 : 32;
    } else if (word == "human") {
        StickmanMode = plat::kFalse;
        Player.Width = CurrentRoom == 0 ? 21 : 42;
        Player.Height = CurrentRoom == 0 ? 20 : 40;
    } else if (word == "command-on") {
        SetCommandEnabled(plat::kTrue);
    } else if (word == "command-off") {
        SetCommandEnabled(plat::kFalse);
    } else if (word == "deleteallsettings") {
        // Something is written first so that there is always an application to delete.
        plat::SaveSetting(kApp, "tmp", "tmp", "tmp");
        plat::DeleteAllSettings(kApp);
    } else if (word == "reset") {
        Player.Health = 0;  // the frame's leave test ends the game
    } else if (word == "revive") {
        // The presence table is left alone: a revived enemy is dead again when the room is reloaded.
        for (int i = 0; i < EnemyCount; ++i) {
            ActorRecord& e = Enemies.at(static_cast<std::size_t>(i));
            e.Alive = plat::kTrue;
            e.Health = 500;
        }
    } else if (word == "957") {
        if (CurrentRoom == 6 && HasItem("Pu燃料") == 0 && HasItem("マスターキー") == 0)
            frmMain.lstItem.AddItem("Pu燃料");
    } else if (word == "hovdfqghgu") {
        if (CurrentRoom == 14) MakeSupplyItems();
    } else if (word == "draw") {
        DrawOnBackground();
    }
}

void CommandConsole() {
    try {
        RunConsoleCommand(plat::InputBox("コマンドを入力して下さい。", "コマンド入力", ""));
    } catch (const plat::VbError& e) {
        ReportError(e.Number());
    } catch (const std::out_of_range&) {
        ReportError(plat::err::Subscript);
    }
}
