// The player: walking by the keyboard, the walk and idle poses, the feet box and what pushes it out,
// drawing, contact damage and the health gauge on the window.
#include <string>

#include "game/StoryAction.h"
#include "platform/gdi/Region.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "window/frmMain.h"

using plat::CLng;
using plat::GetAsyncKeyState;
using plat::GetTickCount;
using plat::PtInRegion;

namespace {

// Milliseconds since a tick count stored in the player record. Differences of the 32-bit count, so
// the wrap after 49 days changes nothing.
std::uint32_t Since(std::int32_t tick) {
    return GetTickCount() - static_cast<std::uint32_t>(tick);
}
std::int32_t Now() {
    return static_cast<std::int32_t>(GetTickCount());
}

// A direction counts when its arrow key or its keypad key reads non-zero. Both are polled every time,
// so a press of the one is not left latched behind the other.
bool Direction(int arrowKey, int keypadKey) {
    const bool arrow = GetAsyncKeyState(arrowKey) != 0;
    const bool keypad = GetAsyncKeyState(keypadKey) != 0;
    return arrow || keypad;
}

bool Holds(plat::HRGN region, const plat::POINT& p) {
    return PtInRegion(region, p.x, p.y) != 0;
}

// Steps the player one pixel toward the inside of its box from corner i, and remakes the box.
void StepInward(int i) {
    Player.X += static_cast<float>(kInwardStepX[i]);
    Player.Y += static_cast<float>(kInwardStepY[i]);
    BuildPlayerRegion();
}

}  // namespace

void BuildPlayerRegion() {
    // The box is a square at the feet, whatever the sprite's size; half as large in room 0.
    const float near = CurrentRoom == 0 ? 5.0f : 10.0f;
    const float far = CurrentRoom == 0 ? 15.0f : 30.0f;
    const float top = CurrentRoom == 0 ? 10.0f : 20.0f;
    const float bottom = CurrentRoom == 0 ? 20.0f : 40.0f;
    const float x = Player.X, y = Player.Y;
    PlayerCorners[0] = {CLng(x + near), CLng(y + top)};
    PlayerCorners[1] = {CLng(x + far), CLng(y + top)};
    PlayerCorners[2] = {CLng(x + far), CLng(y + bottom)};
    PlayerCorners[3] = {CLng(x + near), CLng(y + bottom)};
    DeleteRegion(PlayerRegion);
    PlayerRegion = plat::CreatePolygonRgn(PlayerCorners.data(), 4, plat::WINDING);
}

void MovePlayer() {
    // Keys: every direction that counts applies; the last one handled decides where the player looks.
    if (Direction(plat::vk::Left, plat::vk::Numpad4)) {
        Player.SpriteCol = 0;
        Player.SpriteRow = AnimFrame;
        Player.X -= Player.SpeedX;
        Player.Facing = 4;
        Player.LastActionTime = Now();
    }
    if (Direction(plat::vk::Right, plat::vk::Numpad6)) {
        Player.SpriteCol = 2;
        Player.SpriteRow = AnimFrame;
        Player.X += Player.SpeedX;
        Player.Facing = 5;
        Player.LastActionTime = Now();
    }
    if (Direction(plat::vk::Up, plat::vk::Numpad8)) {
        Player.SpriteCol = 1;
        Player.SpriteRow = AnimFrame;
        Player.Y -= Player.SpeedY;
        Player.Facing = 6;
        Player.LastActionTime = Now();
    }
    if (Direction(plat::vk::Down, plat::vk::Numpad2)) {
        Player.SpriteCol = 3;
        Player.SpriteRow = AnimFrame;
        Player.Y += Player.SpeedY;
        Player.Facing = 7;
        Player.LastActionTime = Now();
    }

    // Idle: a player left alone looks around, left, up, right, down, two seconds apart, then stands
    // facing down and the clock starts again. The looks turn the facing too, and with it the gun.
    if (Since(Player.LastActionTime) > 10000) {
        Player.SpriteRow = 4;
        Player.SpriteCol = 0;
        Player.Facing = 4;
    }
    if (Since(Player.LastActionTime) > 12000) {
        Player.SpriteCol = 1;
        Player.Facing = 6;
    }
    if (Since(Player.LastActionTime) > 14000) {
        Player.SpriteCol = 2;
        Player.Facing = 5;
    }
    if (Since(Player.LastActionTime) > 16000) {
        Player.SpriteCol = 3;
        Player.Facing = 7;
    }
    if (Since(Player.LastActionTime) > 18000) {
        Player.SpriteRow = 1;
        Player.LastActionTime = Now();
    }

    BuildPlayerRegion();

    // Enemies: for each corner only the first live enemy that holds it pushes.
    if (EnemyCount > 0) {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < EnemyCount; ++j) {
                if (Holds(EnemyRegions[j], PlayerCorners[i]) && Enemies[j].Alive != 0) {
                    while (Holds(EnemyRegions[j], PlayerCorners[i]))
                        StepInward(i);
                    break;
                }
            }
        }
    }

    // Walls, whole edges first: a player walking along a wall slides instead of being pushed off
    // diagonally.
    struct EdgePass {
        int a, b;
        float dx, dy;
    };
    static constexpr EdgePass kEdges[4] = {{0, 1, 0, +1}, {1, 2, -1, 0}, {2, 3, 0, -1}, {3, 0, +1, 0}};
    for (const EdgePass& edge : kEdges) {
        for (int w = 0; w < WallCount; ++w) {
            while (Holds(WallRegions[w], PlayerCorners[edge.a]) &&
                   Holds(WallRegions[w], PlayerCorners[edge.b])) {
                Player.X += edge.dx;
                Player.Y += edge.dy;
                BuildPlayerRegion();
            }
        }
    }
    // Then single corners, against every wall.
    for (int i = 0; i < 4; ++i)
        for (int w = 0; w < WallCount; ++w)
            while (Holds(WallRegions[w], PlayerCorners[i]))
                StepInward(i);

    // Keep the sprite inside the play area. The box stays where the walls left it until the next move.
    if (Player.X < 0) Player.X = 0;
    if (Player.X + Player.Width > 300) Player.X = static_cast<float>(300 - Player.Width);
    if (Player.Y < 0) Player.Y = 0;
    if (Player.Y + Player.Height > 200) Player.Y = static_cast<float>(200 - Player.Height);
}

void StepPlayer(std::uint8_t code) {
    std::int16_t col;
    switch (code) {
        case 4:
            col = 0;
            break;
        case 5:
            col = 2;
            break;
        case 6:
            col = 1;
            break;
        case 7:
            col = 3;
            break;
        default:
            return;
    }
    Player.SpriteCol = col;
    Player.SpriteRow = static_cast<std::int16_t>(Player.SpriteRow + 1);
    if (Player.SpriteRow >= 4) Player.SpriteRow = 0;
    switch (code) {
        case 4:
            Player.X -= Player.SpeedX;
            break;
        case 5:
            Player.X += Player.SpeedX;
            break;
        case 6:
            Player.Y -= Player.SpeedY;
            break;
        default:
            Player.Y += Player.SpeedY;
            break;
    }
    Player.Facing = code;
}

void DrawPlayer() {
    // The same cells give the full-size and the half-size player: the copy is stretched to the size.
    const std::int32_t x = CLng(Player.X), y = CLng(Player.Y);
    if (StickmanMode != 0) {
        BltStretch(BackBuffer, x, y, Player.Width, Player.Height, EnemySheetSurface,
                   80 + 32 * Player.SpriteCol, 32 * Player.SpriteRow, 32, 32, plat::kTrue);
    } else {
        BltStretch(BackBuffer, x, y, Player.Width, Player.Height, PlayerSheetSurface, 42 * Player.SpriteCol,
                   40 * Player.SpriteRow, 42, 40, plat::kTrue);
    }
}

void HurtPlayer(std::uint8_t enemyIndex) {
    if (Since(Player.LastHurtTime) <= 1000) return;
    Player.LastHurtTime = Now();
    Player.Health = plat::CInt(static_cast<double>(Player.Health) - Enemies[enemyIndex].Damage);
    Player.LastActionTime = Now();
    PlaySoundSetEx(DamageSound, -500, 0, 0);
    DrawHealthBar();
}

void DrawHealthBar() {
    // Out of range the window keeps the gauge drawn last.
    if (Player.Health > 100 || Player.Health <= 0) return;
    const plat::Picture& sheet = frmMain.imgItem.Picture();
    // The empty gauge first; it also wipes the old number, which lies inside it.
    frmMain.PaintPicture(sheet, 304, 5, 100, 30, 152, 0, 100, 30);
    frmMain.PaintPicture(sheet, 304, 5, Player.Health, 30, 152, 30, Player.Health, 30);
    frmMain.SetCurrentX(320);
    frmMain.SetCurrentY(15);
    frmMain.Print(plat::Str(Player.Health));
}
