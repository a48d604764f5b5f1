// A player who reads, for whole-story runs with the game's own rooms, texts and pictures on the
// simulated host: from the title through the rooms, the card key and its renewal, the fuel, the master
// key, the embryo sample, the mirror double and the ending, back to the title.
//
// A small driver sits between the frames. It reads where the player stands, finds the way to the next
// door, item or examine spot over the room's own walls, and holds the keys that walk there; it shoots
// what stands in the line of fire, answers the boxes and dismisses the messages with X. Nothing in the
// game's state is changed from outside: everything happens through the keys, the boxes and the list.
// Given the same start it presses the same keys at the same times, so a run can be replayed up to any
// moment.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/ActionGeometry.h"
#include "game/StoryAction.h"
#include "game/ZorvekMdl.h"
#include "platform/gdi/Region.h"
#include "platform/host/SimHost.h"
#include "platform/runtime/KeyState.h"
#include "platform/runtime/System.h"
#include "platform/toolkit/Controls.h"
#include "window/Program.h"
#include "window/frmMain.h"

namespace zqtest::story {

namespace vk = plat::vk;

constexpr int kW = 300, kH = 200;

// The host: hands every frame and every pump to the driver, and answers each message strip with X.
class StoryHost : public plat::SimHost {
  public:
    std::function<void()> onFrame, onPump;
    // Told of every pause (its start is Elapsed()) and of every box as it opens, before its answer.
    std::function<void(std::uint32_t ms)> onSleep;
    std::function<void(const std::string& kind)> onBox;

    void Sleep(std::uint32_t ms) override {
        if (onSleep) onSleep(ms);
        SimHost::Sleep(ms);
    }
    std::optional<plat::BoxAnswer> ScriptedBoxAnswer(const std::string& kind,
                                                     const std::string& description) override {
        if (onBox) onBox(kind);
        return SimHost::ScriptedBoxAnswer(kind, description);
    }
    std::vector<std::string> messages;
    std::uint64_t busyUntil = 0;

    void Present(const std::uint32_t* pixels, int w, int h, int pitch) override {
        SimHost::Present(pixels, w, h, pitch);
        if (onFrame) onFrame();
    }
    void PumpInput(int waitMs) override {
        SimHost::PumpInput(waitMs);
        if (onPump) onPump();
    }
    void Record(const std::string& kind, const std::string& detail) override {
        SimHost::Record(kind, detail);
        if (kind != "message") return;
        messages.push_back(detail);
        // After the strip has forgotten the press that opened it.
        Schedule(Tap(Elapsed() + 30, 'X'));
        // The renewal question comes up right after its message: Z takes the "yes" it starts on.
        if (detail == "カードキーを更新できる") Schedule(Tap(Elapsed() + 600, 'Z'));
        // Nothing more is pressed until the texts are through (the movie plays between two of them).
        busyUntil = Elapsed() + (detail == "ID認識、ロックを外します" ? 6000
                                 : detail == "カードキーを更新できる" ? 1500
                                                                      : 300);
    }
    static plat::SimStep Tap(std::uint64_t at, int key) {
        plat::SimStep s;
        s.kind = plat::SimStep::Kind::KeyTap;
        s.at = at;
        s.key = key;
        return s;
    }
};

inline bool HoldsItem(const std::string& name) {
    const int n = frmMain.lstItem.ListCount();
    for (int i = 0; i < n; ++i)
        if (frmMain.lstItem.List(i) == name) return true;
    return false;
}

inline int ItemIndex(const std::string& name) {
    const int n = frmMain.lstItem.ListCount();
    for (int i = 0; i < n; ++i)
        if (frmMain.lstItem.List(i) == name) return i;
    return -1;
}

// Where the player may stand in the current room, as the feet box meets the walls.
struct RoomGrid {
    int a = 10, b = 20, c = 30, d = 40, maxX = 258, maxY = 160;
    std::vector<int> sat;  // summed wall pixels, (kW + 1) x (kH + 1)

    void Build() {
        const bool half = CurrentRoom == 0;
        a = half ? 5 : 10;
        b = half ? 10 : 20;
        c = half ? 15 : 30;
        d = half ? 20 : 40;
        maxX = half ? 279 : 258;
        maxY = half ? 180 : 160;
        sat.assign(static_cast<std::size_t>((kW + 1) * (kH + 1)), 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                int wall = 0;
                for (int w = 0; w < WallCount && w < static_cast<int>(WallRegions.size()); ++w)
                    if (plat::PtInRegion(WallRegions[w], x, y)) {
                        wall = 1;
                        break;
                    }
                sat[(y + 1) * (kW + 1) + x + 1] =
                    wall + sat[y * (kW + 1) + x + 1] + sat[(y + 1) * (kW + 1) + x] - sat[y * (kW + 1) + x];
            }
    }
    bool Clear(int x0, int y0, int x1, int y1) const {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, kW), y1 = std::min(y1, kH);
        if (x1 <= x0 || y1 <= y0) return true;
        auto s = [&](int x, int y) { return sat[y * (kW + 1) + x]; };
        return s(x1, y1) - s(x0, y1) - s(x1, y0) + s(x0, y0) == 0;
    }
    bool Valid(int x, int y) const {
        return x >= 0 && y >= 0 && x <= maxX && y <= maxY && Clear(x + a, y + b, x + c, y + d);
    }
    bool BoxHolds(int x, int y, int px, int py) const {
        return x + a <= px && px < x + c && y + b <= py && py < y + d;
    }
    // Where a step of (dx, dy) from a free place ends: kept inside the play area, and short of a wall.
    void Land(int x, int y, int dx, int dy, int& qx, int& qy) const {
        qx = std::clamp(x + dx, 0, maxX);
        qy = std::clamp(y + dy, 0, maxY);
        while (!Valid(qx, qy) && (qx != x || qy != y)) {
            qx += qx < x ? 1 : qx > x ? -1 : 0;
            qy += qy < y ? 1 : qy > y ? -1 : 0;
        }
    }
    std::array<plat::POINT, 4> Feet(int x, int y) const {
        return {{{x + a, y + b}, {x + c, y + b}, {x + c, y + d}, {x + a, y + d}}};
    }
};

// The 40 x 40 square the game tests for items and examine spots.
inline bool InSquare(int sx, int sy, int px, int py) {
    return sx - 10 <= px && px < sx + 30 && sy - 10 <= py && py < sy + 30;
}

enum class Kind { Door, Item, Spot, Console, Use };

struct Task {
    Kind kind;
    int room;          // where it is done
    std::string what;  // door: unused; item name; spot text part; console word; list entry
    int target = -1;   // door: the room it leads to
    bool optional = false;
    std::string gives;  // console / spot: the list entry it must bring
};

inline Task Door(int room, int target) {
    return {Kind::Door, room, "", target, false, ""};
}
inline Task Item(int room, const std::string& name, bool optional = false) {
    return {Kind::Item, room, name, -1, optional, ""};
}
inline Task Spot(int room, const std::string& part, const std::string& gives = "") {
    return {Kind::Spot, room, part, -1, false, gives};
}
inline Task Console(int room, const std::string& word, const std::string& gives) {
    return {Kind::Console, room, word, -1, false, gives};
}
inline Task Use(int room, const std::string& entry) {
    return {Kind::Use, room, entry, -1, false, ""};
}

// The route a reader of the rooms' texts follows.
inline std::vector<Task> Route() {
    return {
        Spot(1, "Pキー"),
        Spot(1, "ダブルクリック"),
        Item(1, "弾", true),
        Door(1, 2),
        Door(2, 3),
        Item(3, "古いカードキー"),
        Spot(3, "保安室の端末"),
        Item(3, "救急パック", true),
        Door(3, 2),
        Door(2, 4),
        Spot(4, "957"),
        Item(4, "弾", true),
        Spot(4, "PC", "カードキー"),
        Door(4, 2),
        Door(2, 1),
        Door(1, 0),
        Door(0, 8),
        Door(8, 6),
        Spot(6, "燃料ロッカー"),
        Console(6, "957", "Pu燃料"),
        Item(6, "救急パック", true),
        Door(6, 8),
        Item(8, "弾", true),
        Spot(8, "発電機"),
        Use(8, "Pu燃料"),
        Spot(8, "EXXT: Dprzsmysm"),
        Door(8, 0),
        Door(0, 1),
        Door(1, 2),
        Door(2, 7),
        Door(7, 10),
        Spot(10, "暗号帳"),
        Spot(10, "IDカード"),
        Item(10, "弾", true),
        Console(10, "masterkey", "マスターキー"),
        Door(10, 7),
        Door(7, 13),
        Spot(13, "看護日誌"),
        Door(13, 7),
        Door(7, 11),
        Item(11, "救急パックと弾", true),
        Item(11, "弾", true),
        Spot(11, "背を向けた時"),
        Door(11, 9),
        Spot(9, "PC2", "胚サンプル"),
        Door(9, 11),
        Door(11, 12),
    };
}

class Driver {
  public:
    explicit Driver(StoryHost& host) : host_(host), route_(Route()) {}

    // Checkpoints, for the test to assert.
    std::vector<int> roomsEntered;
    std::string failure;
    bool finalRoomReached = false, doubleBeaten = false, backAtTitle = false;
    std::uint64_t endingAt = 0, titleAgainAt = 0;
    std::size_t taskIndex = 0;

    void OnPump() {
        const std::uint64_t now = host_.Elapsed();
        switch (phase_) {
            case Phase::Start:
                // The warning is skipped by the X held from the start; the title is up well before 3 s.
                if (now >= 3000 && !host_.Frames().empty()) {
                    titlePixels_ = host_.WindowPixels();
                    host_.TapKey('Z');
                    phase_ = Phase::Opening;
                    lastTap_ = now;
                }
                break;
            case Phase::Opening:
                if (GameRunning != 0 && CurrentRoom == 1 && Player.Health == 100) {
                    phase_ = Phase::Story;
                } else if (now - lastTap_ > 400) {
                    host_.TapKey('X');  // skips the opening text
                    lastTap_ = now;
                }
                break;
            case Phase::Ending:
                if (host_.Frames().size() != framesSeen_ && LooksLikeTitle()) {
                    backAtTitle = true;
                    titleAgainAt = now;
                    phase_ = Phase::Done;
                    host_.Close();
                } else if (now - lastTap_ > 500) {
                    host_.TapKey('X');
                    lastTap_ = now;
                }
                break;
            default:
                break;
        }
    }

    // The title as it was at the start, but for the labels a cleared story adds.
    bool LooksLikeTitle() {
        framesSeen_ = host_.Frames().size();
        const auto& now = host_.WindowPixels();
        if (now.size() != titlePixels_.size() || now.empty()) return false;
        std::size_t same = 0;
        for (std::size_t i = 0; i < now.size(); ++i)
            same += (now[i] & 0xFFFFFF) == (titlePixels_[i] & 0xFFFFFF);
        return same * 10 >= now.size() * 9;
    }

    void OnFrame() {
        if (phase_ != Phase::Story && phase_ != Phase::Final) return;
        if (!failure.empty()) return;
        const std::uint64_t now = host_.Elapsed();
        // A key left held would act in the message or the terminal (the renewal's choice flips).
        if (now < host_.busyUntil || GameRunning == 0) {
            ReleaseAll();
            return;
        }
        if (roomsEntered.empty() || roomsEntered.back() != CurrentRoom) {
            roomsEntered.push_back(CurrentRoom);
            grid_.Build();
            distRoom_ = -1;
        }
        if (CurrentRoom == 12) {
            finalRoomReached = true;
            phase_ = Phase::Final;
            FinalRoomFrame();
            return;
        }
        ReleaseAll();
        if (Player.Health <= 50 && ItemIndex("救急パック") >= 0 && now - lastHeal_ > 1500) {
            host_.DoubleClickList(ItemIndex("救急パック"));
            lastHeal_ = now;
            return;
        }
        if (TryShot(now)) return;
        Step(now);
    }

  private:
    enum class Phase { Start, Opening, Story, Final, Ending, Done };

    void ReleaseAll() {
        for (int k : {vk::Left, vk::Right, vk::Up, vk::Down, vk::Numpad2, vk::Numpad4, vk::Numpad6,
                      vk::Numpad8, static_cast<int>('Z')})
            if (held_[k]) {
                host_.KeyUp(k);
                held_[k] = false;
            }
    }
    void Hold(int key) {
        host_.KeyDown(key);
        held_[key] = true;
    }

    static int KeyOf(int facing) {
        switch (facing) {
            case 4:
                return vk::Left;
            case 5:
                return vk::Right;
            case 6:
                return vk::Up;
            case 7:
                return vk::Down;
            default:
                return 0;
        }
    }
    static void DirOf(int facing, int& dx, int& dy) {
        dx = facing == 4 ? -1 : facing == 5 ? 1 : 0;
        dy = facing == 6 ? -1 : facing == 7 ? 1 : 0;
    }

    int Target(int facing) const {
        if (EnemyCount == 0 || EnemyCorners.size() < EnemyCount) return -1;
        std::vector<ShotCandidate> c(EnemyCount);
        for (int i = 0; i < EnemyCount; ++i) {
            const Corners& e = EnemyCorners[i];
            c[i].candidate =
                Enemies[i].Alive != 0 && InLineOfFire(facing, Player.X, Player.Y, e[0].x, e[0].y, e[1].x,
                                                      e[2].y, PlayerCorners[1].x, PlayerCorners[2].y);
            c[i].e0x = e[0].x;
            c[i].e0y = e[0].y;
        }
        return NearestCandidate(Player.X, Player.Y, c.data(), EnemyCount);
    }
    double Distance(int i) const { return std::hypot(Enemies[i].X - Player.X, Enemies[i].Y - Player.Y); }

    // A shot when one is due and an enemy close by stands in the line of fire; a few rounds are kept
    // back for the double. When the way is blocked for long, the player turns to the nearest enemy.
    bool TryShot(std::uint64_t now) {
        const bool due = plat::GetTickCount() - static_cast<std::uint32_t>(Player.LastShotTime) >
                         static_cast<std::uint32_t>(Player.FireInterval) + 20;
        if (!due || Player.Ammo <= 20) return false;
        const bool stuck = stuckFrames_ > 40;
        const int t = Target(Player.Facing);
        if (t >= 0 && (Distance(t) < 90 || stuck)) {
            Hold('Z');
            return true;
        }
        if (stuck && now - lastTurn_ > 300) {
            for (int f : {4, 5, 6, 7}) {
                const int u = Target(f);
                if (u >= 0 && Distance(u) < 120) {
                    Hold(KeyOf(f));
                    lastTurn_ = now;
                    return true;
                }
            }
        }
        return false;
    }

    bool Touches(const Task& task, int x, int y, int& facing) const {
        facing = 0;
        const auto feet = grid_.Feet(x, y);
        if (task.kind == Kind::Door) {
            for (int d = 0; d < DoorCount; ++d) {
                if (Doors[d].TargetRoom != task.target) continue;
                bool t = false;
                for (int k = 0; k < 4; ++k)
                    t = t || plat::PtInRegion(DoorRegions[d], feet[k].x, feet[k].y) ||
                        grid_.BoxHolds(x, y, DoorCorners[d][k].x, DoorCorners[d][k].y);
                if (t) {
                    facing = Doors[d].Facing;
                    return true;
                }
            }
        } else if (task.kind == Kind::Item) {
            for (int i = 0; i < ItemCount; ++i) {
                if (FloorItems[i].Name != task.what || FloorItems[i].Visible == 0) continue;
                for (int k = 0; k < 4; ++k)
                    if (InSquare(FloorItems[i].X, FloorItems[i].Y, feet[k].x, feet[k].y)) return true;
            }
        } else if (task.kind == Kind::Spot) {
            const int s = SpotOf(task);
            if (s < 0) return false;
            // The first spot touched with the right facing is the one read: none before it may be.
            for (int o = 0; o < s; ++o)
                if (Spots[o].Facing == Spots[s].Facing && TouchesSpot(o, x, y)) return false;
            if (TouchesSpot(s, x, y)) {
                facing = Spots[s].Facing;
                return true;
            }
        }
        return false;
    }
    bool TouchesSpot(int s, int x, int y) const {
        const auto feet = grid_.Feet(x, y);
        const int sx = Spots[s].X, sy = Spots[s].Y;
        bool t = false;
        for (int k = 0; k < 4; ++k)
            t = t || InSquare(sx, sy, feet[k].x, feet[k].y);
        const int qx[4] = {sx - 10, sx + 30, sx + 30, sx - 10}, qy[4] = {sy - 10, sy - 10, sy + 30, sy + 30};
        for (int k = 0; k < 4; ++k)
            t = t || grid_.BoxHolds(x, y, qx[k], qy[k]);
        return t;
    }
    int SpotOf(const Task& task) const {
        for (int s = 0; s < SpotCount && s < static_cast<int>(Spots.size()); ++s) {
            const std::string& text = Spots[s].Text;
            if (task.what == "PC" || task.what == "PC2" ? text == task.what
                                                        : text.find(task.what) != std::string::npos)
                return s;
        }
        return -1;
    }

    // A place to press F from: touching, and still touching after the step the facing key makes (or
    // that step runs into a wall).
    bool Goal(const Task& task, int x, int y, int step) const {
        int facing = 0;
        if (!grid_.Valid(x, y) || !Touches(task, x, y, facing)) return false;
        if (facing == 0) return true;
        int dx, dy;
        DirOf(facing, dx, dy);
        int qx, qy;
        grid_.Land(x, y, dx * step, dy * step, qx, qy);
        int f2 = 0;
        return Touches(task, qx, qy, f2);
    }

    void BuildDistances(const Task& task, int step) {
        dist_.assign(static_cast<std::size_t>(kW * kH), -1);
        std::deque<int> queue;
        for (int y = 0; y <= grid_.maxY; ++y)
            for (int x = 0; x <= grid_.maxX; ++x)
                if (Goal(task, x, y, step)) {
                    dist_[y * kW + x] = 0;
                    queue.push_back(y * kW + x);
                }
        while (!queue.empty()) {
            const int p = queue.front();
            queue.pop_front();
            const int x = p % kW, y = p / kW;
            const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                const int nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= kW || ny >= kH || dist_[ny * kW + nx] >= 0) continue;
                if (!grid_.Valid(nx, ny)) continue;
                dist_[ny * kW + nx] = dist_[p] + 1;
                queue.push_back(ny * kW + nx);
            }
        }
        distRoom_ = CurrentRoom;
        distTask_ = taskIndex;
    }
    int DistAt(int x, int y) const {
        if (x < 0 || y < 0 || x >= kW || y >= kH) return -1;
        return dist_[y * kW + x];
    }

    bool Done(const Task& task) {
        switch (task.kind) {
            case Kind::Door:
                return CurrentRoom == task.target;
            case Kind::Item: {
                if (CurrentRoom != task.room) return false;
                for (int i = 0; i < ItemCount; ++i)
                    if (FloorItems[i].Name == task.what && FloorItems[i].Visible != 0) return false;
                return true;
            }
            case Kind::Spot:
                if (!task.gives.empty()) return HoldsItem(task.gives);
                return std::any_of(
                    host_.messages.begin() + static_cast<long>(messagesAtStart_), host_.messages.end(),
                    [&](const std::string& m) { return m.find(task.what) != std::string::npos; });
            case Kind::Console:
                return HoldsItem(task.gives);
            case Kind::Use:
                return CurrentRoom == 8 && !Spots.empty() && Spots[0].Text == "EXXT: Dprzsmysm";
        }
        return false;
    }

    void Fail(const std::string& why) {
        std::ostringstream o;
        o << why << " (task " << taskIndex << ", room " << int(CurrentRoom) << ", at " << Player.X << ","
          << Player.Y << " facing " << int(Player.Facing) << ", health " << Player.Health << ", ammo "
          << Player.Ammo << ", t=" << host_.Elapsed() << ")";
        failure = o.str();
        host_.Close();
    }

    void Step(std::uint64_t now) {
        if (taskIndex >= route_.size()) return;
        Task& task = route_[taskIndex];
        if (Done(task)) {
            NextTask();
            return;
        }
        if (CurrentRoom != task.room) {
            Fail("in the wrong room");
            return;
        }
        if (now - taskStart_ > 90000) {
            if (task.optional) {
                NextTask();
                return;
            }
            Fail("task takes too long");
            return;
        }
        if (task.kind == Kind::Item) {
            bool there = false;
            for (int i = 0; i < ItemCount; ++i)
                there = there || (FloorItems[i].Name == task.what && FloorItems[i].Visible != 0);
            if (!there) {
                NextTask();
                return;
            }
        }
        if (task.kind == Kind::Console) {
            if (now - lastAct_ > 1500 && host_.PendingInputBoxAnswers() == 0) {
                host_.AnswerInputBox(task.what);
                host_.TapKey('P');
                lastAct_ = now;
                ++tries_;
                if (tries_ > 3) Fail("the console gave nothing");
            }
            return;
        }
        if (task.kind == Kind::Use) {
            if (now - lastAct_ > 1500) {
                const int i = ItemIndex(task.what);
                if (i < 0) {
                    Fail("nothing to use");
                    return;
                }
                host_.DoubleClickList(i);
                lastAct_ = now;
                if (++tries_ > 3) Fail("using it did nothing");
            }
            return;
        }

        const int step = std::max(1, static_cast<int>(std::lround(Player.SpeedX)));
        if (distRoom_ != CurrentRoom || distTask_ != taskIndex) BuildDistances(task, step);
        const int px = static_cast<int>(std::lround(Player.X)), py = static_cast<int>(std::lround(Player.Y));
        int here = DistAt(px, py);
        if (here == 0) {
            if (now - lastAct_ < 1000) return;  // the last press is still being answered
            int facing = 0;
            Touches(task, px, py, facing);
            if (task.kind == Kind::Spot && task.what == "PC2" && host_.PendingInputBoxAnswers() == 0) {
                host_.AnswerInputBox("qorva");
                host_.AnswerInputBox("5281");
            }
            if (facing != 0) Hold(KeyOf(facing));
            host_.TapKey('F');
            lastAct_ = now;
            if (++tries_ > 8) Fail("pressing F here does nothing");
            return;
        }
        // The best of the eight steps the keys can make.
        int best = -1, bestKey1 = 0, bestKey2 = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) continue;
                if (DistAt(px, py) < 0) continue;
                int qx, qy;
                grid_.Land(px, py, dx * step, dy * step, qx, qy);
                if (qx == px && qy == py) continue;
                // Into a wall at a slant the game slides along it; only clean diagonal steps are taken.
                if (dx != 0 && dy != 0 && (qx != px + dx * step || qy != py + dy * step)) continue;
                const int d = DistAt(qx, qy);
                if (d < 0) continue;
                if (best < 0 || d < best || (d == best && (dx == 0 || dy == 0))) {
                    best = d;
                    bestKey1 = dx < 0 ? vk::Left : dx > 0 ? vk::Right : 0;
                    bestKey2 = dy < 0 ? vk::Up : dy > 0 ? vk::Down : 0;
                }
            }
        if (best < 0) {
            // Off the grid (pushed by an enemy): a step toward the nearest place with a distance.
            for (int r = 1; r < 12 && best < 0; ++r)
                for (int k = 0; k < 4 && best < 0; ++k) {
                    const int dx[4] = {r, -r, 0, 0}, dy[4] = {0, 0, r, -r};
                    if (DistAt(px + dx[k], py + dy[k]) >= 0) {
                        best = 0;
                        bestKey1 = dx[k] < 0 ? vk::Left : dx[k] > 0 ? vk::Right : 0;
                        bestKey2 = dy[k] < 0 ? vk::Up : dy[k] > 0 ? vk::Down : 0;
                    }
                }
        }
        if (best < 0) {
            Fail("no way from here");
            return;
        }
        if (here < 0 || best < here) {
            if (here >= 0 && (bestDist_ < 0 || here < bestDist_)) {
                bestDist_ = here;
                stuckFrames_ = 0;
            } else {
                ++stuckFrames_;
            }
        } else {
            ++stuckFrames_;
        }
        if (stuckFrames_ > 1500) {
            std::ostringstream o;
            o << "stuck: distance " << here << ", best step " << best << ", keys " << bestKey1 << "/"
              << bestKey2;
            for (int i = 0; i < EnemyCount; ++i)
                if (Enemies[i].Alive) o << "; enemy " << i << " at " << Enemies[i].X << "," << Enemies[i].Y;
            Fail(o.str());
            return;
        }
        if (bestKey1) Hold(bestKey1);
        if (bestKey2) Hold(bestKey2);
    }

    void NextTask() {
        ++taskIndex;
        tries_ = 0;
        stuckFrames_ = 0;
        bestDist_ = -1;
        taskStart_ = host_.Elapsed();
        lastAct_ = 0;
        messagesAtStart_ = host_.messages.size();
        distTask_ = static_cast<std::size_t>(-1);
    }

    // The double moves against the arrow keys and not at all with the keypad. Bring it into the
    // marked band with the arrows, stand out of its line with the keypad, face down and shoot its back.
    void FinalRoomFrame() {
        ReleaseAll();
        if (EnemyCount == 0) return;
        const ActorRecord& d = Enemies[0];
        if (d.Health <= 0 || Player.Health <= 0) return;
        static constexpr float kBand[5][2] = {{40, 70}, {80, 110}, {120, 190}, {160, 230}, {200, 270}};
        if (TargetZone < 1 || TargetZone > 5) return;
        const float mid = (kBand[TargetZone - 1][0] + kBand[TargetZone - 1][1]) / 2;
        if (Player.Health <= 40 && ItemIndex("救急パック") >= 0) {
            host_.DoubleClickList(ItemIndex("救急パック"));
            return;
        }
        if (MirrorZone != TargetZone) {
            // Left sends it right.
            Hold(d.X < mid ? vk::Left : vk::Right);
            return;
        }
        if (InLineOfFire(7, Player.X, Player.Y, EnemyCorners[0][0].x, EnemyCorners[0][0].y,
                         EnemyCorners[0][1].x, EnemyCorners[0][2].y, PlayerCorners[1].x,
                         PlayerCorners[2].y) ||
            std::fabs(Player.X - d.X) < 40) {
            Hold(Player.X + 21 < d.X + d.Width / 2.0f ? (Player.X > 10 ? vk::Numpad4 : vk::Numpad6)
                                                      : (Player.X < 250 ? vk::Numpad6 : vk::Numpad4));
            return;
        }
        if (Player.SpriteCol != 3 || d.SpriteCol != 1) {
            Hold(vk::Numpad2);
            return;
        }
        const bool due = plat::GetTickCount() - static_cast<std::uint32_t>(Player.LastShotTime) >
                         static_cast<std::uint32_t>(Player.FireInterval) + 20;
        if (due && Player.Ammo > 0) Hold('Z');
    }

  public:
    void OnEndingStarted() {
        if (phase_ == Phase::Final && !host_.Records("settings").empty()) {
            for (const std::string& s : host_.Records("settings"))
                if (s.find("setting/clearQR=True") != std::string::npos) {
                    doubleBeaten = true;
                    endingAt = host_.Elapsed();
                    ReleaseAll();
                    host_.AnswerInputBox("HD");
                    phase_ = Phase::Ending;
                    lastTap_ = host_.Elapsed();
                }
        }
    }

  private:
    StoryHost& host_;
    std::vector<Task> route_;
    Phase phase_ = Phase::Start;
    RoomGrid grid_;
    std::vector<int> dist_;
    int distRoom_ = -1;
    std::size_t distTask_ = static_cast<std::size_t>(-1);
    std::uint64_t lastTap_ = 0, lastHeal_ = 0, lastTurn_ = 0, lastAct_ = 0, taskStart_ = 0;
    std::size_t messagesAtStart_ = 0, framesSeen_ = 0;
    std::vector<std::uint32_t> titlePixels_;
    int tries_ = 0, stuckFrames_ = 0, bestDist_ = -1;
    bool held_[256] = {};
};

// Plays the story from the program's start with the driver on `host`: X held from the start skips
// the content warning; `alsoEachFrame` runs after the driver at every frame. Returns the program's
// exit status; a stop from outside is put in `stop`.
inline int PlayStory(StoryHost& host, Driver& driver, std::optional<plat::SimStop>& stop,
                     std::function<void()> alsoEachFrame = {}) {
    host.onPump = [&] {
        driver.OnEndingStarted();
        driver.OnPump();
    };
    host.onFrame = [&] {
        driver.OnFrame();
        if (alsoEachFrame) alsoEachFrame();
    };
    host.KeyDown('X');
    plat::SimStep up;
    up.kind = plat::SimStep::Kind::KeyUp;
    up.at = 1500;
    up.key = 'X';
    host.Schedule(up);

    plat::ResetPlatformState();
    ResetModuleState();
    plat::SetHost(&host);
    int status = 0;
    try {
        status = RunProgramGuarded();
    } catch (const plat::SimStop& s) {
        stop = s;
    }
    plat::ResetPlatformState();
    ResetModuleState();
    plat::SetHost(nullptr);
    return status;
}

}  // namespace zqtest::story
