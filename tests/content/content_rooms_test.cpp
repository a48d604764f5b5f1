// The sixteen rooms as the game loads them (LoadRoom on the data folder beside the program), checked
// for what the game relies on and for a story that can be finished: counts and presence slots, the
// special rooms, doors that lead somewhere sensible, and a walk from the start in room 1 to room 12
// in which every locked door's key and every code the player must type is found before it is needed.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/ZorvekMdl.h"
#include "graphics/Dx7DDrawSupport.h"
#include "platform/fileio/SeqFile.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Region.h"
#include "platform/runtime/Errors.h"
#include "support/paths.h"
#include "support/sim_fixture.h"
#include "window/frmMain.h"

namespace {

constexpr int kW = 300, kH = 200;

// The player's feet box and how far the field clamp lets the sprite go, by scale.
struct Scale {
    int a, b, c, d;  // box: (X + a, Y + b) .. (X + c, Y + d), right and bottom edges outside
    int maxX, maxY;
};
constexpr Scale kFull{10, 20, 30, 40, 258, 160};
constexpr Scale kHalf{5, 10, 15, 20, 279, 180};

struct Pos {
    int x, y;
    bool operator<(const Pos& o) const { return x != o.x ? x < o.x : y < o.y; }
    bool operator==(const Pos& o) const = default;
};

using Mask = std::vector<std::uint8_t>;  // kW x kH

struct Room {
    int num = 0;
    std::string loadError;  // empty when the room loaded cleanly
    std::vector<FloorItem> items;
    std::vector<Fixture> fixtures;
    std::vector<ActorRecord> enemies;
    std::vector<ExamineSpot> spots;
    std::vector<DoorRecord> doors;
    std::vector<Corners> doorCorners;
    Mask walls;                // pixels inside some wall region
    std::vector<Mask> doorAt;  // per door: pixels inside its region
    std::vector<int> sat;      // summed walls, (kW + 1) x (kH + 1)

    const Scale& scale() const { return num == 0 ? kHalf : kFull; }

    bool InWall(int x, int y) const { return x >= 0 && y >= 0 && x < kW && y < kH && walls[y * kW + x]; }
    bool BoxClear(int x0, int y0, int x1, int y1) const {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, kW), y1 = std::min(y1, kH);
        if (x1 <= x0 || y1 <= y0) return true;
        auto s = [&](int x, int y) { return sat[y * (kW + 1) + x]; };
        return s(x1, y1) - s(x0, y1) - s(x1, y0) + s(x0, y0) == 0;
    }
    // A place the player can stand: inside the clamp, the feet box clear of every wall.
    bool Valid(Pos p) const {
        const Scale& s = scale();
        if (p.x < 0 || p.y < 0 || p.x > s.maxX || p.y > s.maxY) return false;
        return BoxClear(p.x + s.a, p.y + s.b, p.x + s.c, p.y + s.d);
    }
    std::array<Pos, 4> FeetCorners(Pos p) const {
        const Scale& s = scale();
        return {
            {{p.x + s.a, p.y + s.b}, {p.x + s.c, p.y + s.b}, {p.x + s.c, p.y + s.d}, {p.x + s.a, p.y + s.d}}};
    }
    bool FeetHold(Pos p, int x, int y) const {
        const Scale& s = scale();
        return x >= p.x + s.a && x < p.x + s.c && y >= p.y + s.b && y < p.y + s.d;
    }
    // UseDoors' touch: a door corner in the player's box, or a box corner in the door's region.
    bool TouchesDoor(std::size_t d, Pos p) const {
        for (const auto& c : doorCorners[d])
            if (FeetHold(p, c.x, c.y)) return true;
        for (const Pos& c : FeetCorners(p))
            if (c.x >= 0 && c.y >= 0 && c.x < kW && c.y < kH && doorAt[d][c.y * kW + c.x]) return true;
        return false;
    }
    // The 40 x 40 square around an item or spot; items test only the player's corners.
    bool TouchesSquare(int sx, int sy, Pos p, bool both) const {
        for (const Pos& c : FeetCorners(p))
            if (c.x >= sx - 10 && c.x < sx + 30 && c.y >= sy - 10 && c.y < sy + 30) return true;
        if (!both) return false;
        for (Pos c :
             {Pos{sx - 10, sy - 10}, Pos{sx + 30, sy - 10}, Pos{sx + 30, sy + 30}, Pos{sx - 10, sy + 30}})
            if (FeetHold(p, c.x, c.y)) return true;
        return false;
    }
};

Pos Step(int facing) {
    switch (facing) {
        case 4:
            return {-1, 0};
        case 5:
            return {1, 0};
        case 6:
            return {0, -1};
        case 7:
            return {0, 1};
        default:
            return {0, 0};
    }
}

// The places the player can reach in a room.
struct Area {
    std::vector<std::uint8_t> in = std::vector<std::uint8_t>((kW + 1) * (kH + 1), 0);
    std::vector<Pos> list;
    bool count(Pos p) const {
        return p.x >= 0 && p.y >= 0 && p.x <= kW && p.y <= kH && in[p.y * (kW + 1) + p.x];
    }
    bool insert(Pos p) {
        if (count(p)) return false;
        in[p.y * (kW + 1) + p.x] = 1;
        list.push_back(p);
        return true;
    }
    auto begin() const { return list.begin(); }
    auto end() const { return list.end(); }
};

Area Flood(const Room& r, const std::set<Pos>& starts) {
    Area seen;
    std::deque<Pos> queue;
    for (Pos p : starts)
        if (r.Valid(p) && seen.insert(p)) queue.push_back(p);
    while (!queue.empty()) {
        Pos p = queue.front();
        queue.pop_front();
        for (Pos d : {Pos{1, 0}, Pos{-1, 0}, Pos{0, 1}, Pos{0, -1}}) {
            Pos n{p.x + d.x, p.y + d.y};
            if (r.Valid(n) && seen.insert(n)) queue.push_back(n);
        }
    }
    return seen;
}

// Something that needs a facing is usable when the player can stand touching it having just walked
// that way (or while pressing against a wall that way).
template <class Touch>
bool Usable(const Room& r, const Area& area, int facing, Touch touch) {
    const Pos d = Step(facing);
    if (d == Pos{0, 0}) return false;
    for (Pos p : area) {
        if (!touch(p)) continue;
        if (area.count({p.x - 2 * d.x, p.y - 2 * d.y}) || !r.Valid({p.x + d.x, p.y + d.y})) return true;
    }
    return false;
}

std::vector<Room> gRooms;
std::vector<std::string> gOpening;

Room Snapshot(int num) {
    Room r;
    r.num = num;
    r.items.assign(FloorItems.begin(), FloorItems.begin() + ItemCount);
    r.fixtures.assign(Fixtures.begin(), Fixtures.begin() + FixtureCount);
    r.enemies.assign(Enemies.begin(), Enemies.begin() + EnemyCount);
    r.spots.assign(Spots.begin(), Spots.begin() + SpotCount);
    r.doors.assign(Doors.begin(), Doors.begin() + DoorCount);
    r.doorCorners.assign(DoorCorners.begin(), DoorCorners.begin() + DoorCount);
    r.walls.assign(kW * kH, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int w = 0; w < WallCount; ++w)
                if (plat::PtInRegion(WallRegions[w], x, y)) {
                    r.walls[y * kW + x] = 1;
                    break;
                }
    for (int d = 0; d < DoorCount; ++d) {
        Mask m(kW * kH, 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                m[y * kW + x] = plat::PtInRegion(DoorRegions[d], x, y) != 0;
        r.doorAt.push_back(std::move(m));
    }
    r.sat.assign((kW + 1) * (kH + 1), 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            r.sat[(y + 1) * (kW + 1) + x + 1] = r.walls[y * kW + x] + r.sat[y * (kW + 1) + x + 1] +
                                                r.sat[(y + 1) * (kW + 1) + x] - r.sat[y * (kW + 1) + x];
    return r;
}

class ContentRooms : public ::testing::Test {
  protected:
    // The rooms are loaded once: each test reads the snapshots.
    static void SetUpTestSuite() {
        gRooms.clear();
        zqtest::ScopedSimHost sim;
        ResetModuleState();
        frmMain.Show();
        ASSERT_NE(InitDirectDraw(frmMain.picMain.hWnd(), 300, 200, 0, 8), 0);
        RoomPresence.Resize(10, 16);
        RoomPresence.Fill(-1);
        FrameWait = 30;
        GameRunning = -1;
        AppAlive = -1;
        for (int n = 0; n < 16; ++n) {
            CurrentRoom = static_cast<std::uint8_t>(n);
            const std::size_t boxes = sim->Boxes().size();
            sim->AnswerMsgBox(true);
            std::string error;
            try {
                LoadRoom();
            } catch (const plat::EndProgram&) {
                error = sim->Boxes().size() > boxes ? sim->Boxes().back().text : "ended";
            }
            Room r = Snapshot(n);
            r.loadError = error;
            gRooms.push_back(std::move(r));
        }
        frmMain.Unload();
        ResetModuleState();
        frmMain.Reset();
        plat::SeqFile opening;
        opening.Open(zqtest::BinaryDir() + "/data/opening.dat");
        while (!opening.Eof())
            gOpening.push_back(opening.ReadString());
    }
    static void TearDownTestSuite() { gRooms.clear(); }
};

TEST_F(ContentRooms, EveryRoomLoadsWithTheGamesOwnLoader) {
    ASSERT_EQ(gRooms.size(), 16u);
    for (const Room& r : gRooms)
        EXPECT_EQ(r.loadError, "") << "room " << r.num;
}

TEST_F(ContentRooms, RoomsKeepTheRulesTheGameRelies) {
    const std::set<std::string> itemNames = {"救急パック", "弾", "古いカードキー", "救急パックと弾"};
    const std::set<std::string> fixtureNames = {"TABLE", "DESK", "DESK2"};
    for (const Room& r : gRooms) {
        SCOPED_TRACE("room " + std::to_string(r.num));
        // The presence table has 10 slots: items and enemies together.
        EXPECT_LE(r.items.size() + r.enemies.size(), 10u);
        for (const auto& item : r.items) {
            EXPECT_TRUE(itemNames.count(item.Name)) << item.Name;
            EXPECT_TRUE(r.BoxClear(item.X, item.Y, item.X + 20, item.Y + 20))
                << item.Name << " lies in a wall";
        }
        for (const auto& f : r.fixtures)
            EXPECT_TRUE(fixtureNames.count(f.Name)) << f.Name;
        for (std::size_t i = 0; i < r.enemies.size(); ++i) {
            const ActorRecord& e = r.enemies[i];
            EXPECT_TRUE(e.Kind >= 1 && e.Kind <= 4) << "enemy " << i;
            EXPECT_TRUE(e.Kind != 3 || (r.num == 12 && i == 0)) << "a still figure outside the final room";
            const int x = static_cast<int>(e.X), y = static_cast<int>(e.Y);
            EXPECT_TRUE(x >= 0 && y >= 0 && x + e.Width <= kW && y + e.Height <= kH) << "enemy " << i;
            EXPECT_TRUE(r.BoxClear(x, y, x + e.Width, y + e.Height)) << "enemy " << i << " starts in a wall";
        }
        for (const auto& s : r.spots)
            EXPECT_TRUE(s.Facing >= 4 && s.Facing <= 7) << s.Text;
        for (const auto& d : r.doors) {
            EXPECT_TRUE(d.Facing >= 4 && d.Facing <= 7);
            EXPECT_LT(d.TargetRoom, 16);
            EXPECT_TRUE(d.KeyName == "NO" || d.KeyName == "カードキー" || d.KeyName == "マスターキー")
                << d.KeyName;
            // The half scale belongs to room 0 alone: only rooms 1 and 8 set the scale back.
            if (r.num == 0) {
                EXPECT_TRUE(d.TargetRoom == 1 || d.TargetRoom == 8);
            }
            if (d.TargetRoom == 0) {
                EXPECT_TRUE(r.num == 1 || r.num == 8);
            }
        }
    }
    const Room& final = gRooms[12];
    EXPECT_TRUE(final.doors.empty());
    EXPECT_TRUE(final.items.empty());
    ASSERT_FALSE(final.enemies.empty());
    EXPECT_EQ(final.enemies[0].Kind, 3) << "the mirror double";
    // The console's secret items take slots 0 to 3 of room 14; its enemies need slots 4 to 9.
    EXPECT_LE(gRooms[14].enemies.size(), 6u);
    EXPECT_FALSE(gRooms[8].spots.empty()) << "the fuel changes room 8's first spot";
}

TEST_F(ContentRooms, DoorsPutThePlayerOnFreeFloor) {
    for (const Room& r : gRooms)
        for (std::size_t i = 0; i < r.doors.size(); ++i) {
            const DoorRecord& d = r.doors[i];
            SCOPED_TRACE("room " + std::to_string(r.num) + " door " + std::to_string(i));
            ASSERT_LT(d.TargetRoom, gRooms.size());
            const Room& t = gRooms[d.TargetRoom];
            const Pos dest{d.DestX, d.DestY};
            EXPECT_TRUE(t.Valid(dest))
                << "destination (" << dest.x << ", " << dest.y << ") in a wall or off the field";
            // Holding F through the passage must not walk straight back or on.
            for (std::size_t j = 0; j < t.doors.size(); ++j)
                EXPECT_FALSE(t.TouchesDoor(j, dest)) << "lands on door " << j << " of room " << t.num;
            // Every door but the one into the final room has a way back.
            if (d.TargetRoom != 12) {
                bool back = false;
                for (const auto& b : t.doors)
                    back |= b.TargetRoom == r.num;
                EXPECT_TRUE(back) << "no door leads back from room " << t.num;
            }
        }
}

TEST_F(ContentRooms, TextsFitTheMessageStrip) {
    plat::Font font;
    font.sizePt = plat::Font::SnapSize(10);
    // The strip's text starts at x 15.
    auto fits = [&](const std::string& s) { return 15 + plat::TextRenderer::Width(s, font) <= kW; };
    EXPECT_TRUE(fits("EXXT: Dprzsmysm"));
    for (const Room& r : gRooms) {
        for (const auto& s : r.spots) {
            if (s.Text != "PC" && s.Text != "PC2") {
                EXPECT_TRUE(fits(s.Text)) << "room " << r.num << ": " << s.Text;
            }
        }
        for (const auto& d : r.doors) {
            if (d.KeyName != "NO") {
                EXPECT_TRUE(fits(d.LockedText)) << "room " << r.num << ": " << d.LockedText;
            }
        }
    }
}

bool Mentions(const std::string& text, const std::string& word) {
    return text.find(word) != std::string::npos;
}

// Plays the route: walks every room the player can reach, picks up what lies there, reads what can be
// read, uses the terminals and the console words the texts have told, until nothing new turns up.
TEST_F(ContentRooms, TheStoryCanBeFinishedBySomeoneWhoReads) {
    ASSERT_EQ(gRooms.size(), 16u);
    std::set<std::string> inventory, told;
    bool knowsConsole = false, sawCode = false;
    for (const auto& line : gOpening)
        knowsConsole |= Mentions(line, "Pキー");
    std::map<int, Area> reach;
    for (int round = 0; round < 20; ++round) {
        std::map<int, std::set<Pos>> arrivals;
        arrivals[1].insert({18, 156});
        std::map<int, std::set<Pos>> flooded;
        reach.clear();
        for (bool changed = true; changed;) {
            changed = false;
            for (auto& [n, starts] : arrivals) {
                if (flooded[n] == starts) continue;
                flooded[n] = starts;
                reach[n] = Flood(gRooms[n], starts);
                changed = true;
                const Room& r = gRooms[n];
                for (std::size_t i = 0; i < r.doors.size(); ++i) {
                    const DoorRecord& d = r.doors[i];
                    if (d.KeyName != "NO" && !inventory.count(d.KeyName)) continue;
                    if (!Usable(r, reach[n], d.Facing, [&](Pos p) { return r.TouchesDoor(i, p); })) continue;
                    arrivals[d.TargetRoom].insert({d.DestX, d.DestY});
                }
            }
        }
        const auto before = std::make_tuple(inventory, told, knowsConsole, sawCode);
        for (const auto& [n, area] : reach) {
            const Room& r = gRooms[n];
            for (const auto& item : r.items)
                for (Pos p : area)
                    if (r.TouchesSquare(item.X, item.Y, p, false)) {
                        inventory.insert(item.Name == "救急パックと弾" ? "救急パック" : item.Name);
                        break;
                    }
            for (std::size_t k = 0; k < r.spots.size(); ++k) {
                const ExamineSpot& s = r.spots[k];
                if (!Usable(r, area, s.Facing, [&](Pos p) { return r.TouchesSquare(s.X, s.Y, p, true); }))
                    continue;
                if (s.Text == "PC") {
                    if (inventory.count("古いカードキー")) inventory.insert("カードキー");
                } else if (s.Text == "PC2") {
                    if (told.count("qorva") && told.count("5281")) inventory.insert("胚サンプル");
                } else {
                    for (const char* code : {"957", "qorva", "5281", "Dprzsmysm", "masterkey"})
                        if (Mentions(s.Text, code)) told.insert(code);
                    knowsConsole |= Mentions(s.Text, "Pキー");
                }
                // The fuel used in room 8 turns its first spot into the master key's code.
                if (n == 8 && k == 0 && inventory.count("Pu燃料")) sawCode = true;
            }
        }
        // Console words: "957" in room 6 gives the fuel; the code's word gives the master key.
        if (reach.count(6) && knowsConsole && told.count("957") && !inventory.count("マスターキー"))
            inventory.insert("Pu燃料");
        if (sawCode && knowsConsole && told.count("Dprzsmysm") && told.count("masterkey"))
            inventory.insert("マスターキー");
        if (std::make_tuple(inventory, told, knowsConsole, sawCode) == before) break;
    }
    EXPECT_TRUE(knowsConsole) << "no text tells that P opens the console";
    EXPECT_TRUE(reach.count(12)) << "the final room cannot be reached";
    for (int n = 0; n < 16; ++n)
        EXPECT_TRUE(reach.count(n)) << "room " << n << " is never reached";
    EXPECT_TRUE(inventory.count("胚サンプル")) << "the lock terminal's ID and password are not both told";
    // Whatever lies or stands somewhere reachable can be taken or read, and every door can be used.
    for (const auto& [n, area] : reach) {
        const Room& r = gRooms[n];
        for (const auto& item : r.items) {
            bool taken = false;
            for (Pos p : area)
                taken = taken || r.TouchesSquare(item.X, item.Y, p, false);
            EXPECT_TRUE(taken) << "room " << n << ": " << item.Name << " cannot be picked up";
        }
        for (const auto& s : r.spots)
            EXPECT_TRUE(Usable(r, area, s.Facing, [&](Pos p) { return r.TouchesSquare(s.X, s.Y, p, true); }))
                << "room " << n << ": spot " << s.Text << " cannot be read";
        for (std::size_t i = 0; i < r.doors.size(); ++i)
            EXPECT_TRUE(Usable(r, area, r.doors[i].Facing, [&](Pos p) { return r.TouchesDoor(i, p); }))
                << "room " << n << ": door " << i << " cannot be used";
    }
}

}  // namespace
