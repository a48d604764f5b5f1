// The close box at any moment. Whole runs with the game's own content are played once to learn their
// course (every pause, box and message strip, and when the run ends), and then again, cut by a click on
// the window's close box: in the middle of every run of pauses, while every message strip waits, at
// moments spread over the run, inside every box, and together with X and Z. However it is cut, the
// program must end as the runner's "ended" (exit 0, no error report), with nothing drawn, played into
// a strip or saved after the close.
//
// The runs: the story from the title to the ending and back (story_driver.h); a game of each mini-game
// through a level change, the console, the game over and its ranking to the results table and the
// restart; and the title's other screens (the content warning, the idle credits, the wait and ranking
// screens, the mini-game and results menus with a deletion).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "content/story_driver.h"
#include "game/ZorvekMdl.h"
#include "platform/host/SimHost.h"
#include "support/paths.h"
#include "window/Program.h"

namespace {

using zqtest::story::Driver;
using zqtest::story::StoryHost;

enum class Scenario { Story, Survival, Absurd, Screens };

const char* NameOf(Scenario r) {
    switch (r) {
        case Scenario::Story:
            return "Story";
        case Scenario::Survival:
            return "Survival";
        case Scenario::Absurd:
            return "Absurd";
        case Scenario::Screens:
            return "Screens";
    }
    return "";
}

// Where a run is cut.
struct Cut {
    enum class Kind { At, InBox, WithKeys } kind = Kind::At;
    std::uint64_t at = 0;  // At, WithKeys: when the close box is clicked
    std::string box;       // InBox: "msgbox" or "inputbox" ...
    int ordinal = 0;       // ... the n-th of its kind (from 1) is met by the close
    std::string why;       // what the moment is, for the failure message

    std::string Describe() const {
        std::ostringstream o;
        if (kind == Kind::InBox)
            o << "close in " << box << " " << ordinal;
        else
            o << "close at " << at << (kind == Kind::WithKeys ? " with X and Z" : "");
        o << " (" << why << ")";
        return o.str();
    }
};

// What a run met on its way: the moments worth cutting.
struct Course {
    std::uint64_t end = 0;
    struct Pause {
        std::uint64_t start;
        std::uint32_t ms;
    };
    std::vector<Pause> pauses;
    std::vector<std::string> boxes;  // kinds, in the order they opened
    std::vector<std::uint64_t> strips;
    int levelAtFall = 0;  // mini-games
};

struct Outcome {
    int status = 0;
    std::optional<plat::SimStop> stop;
    bool errorReport = false;
    std::vector<std::string> log;
    std::string driverFailure;
};

constexpr std::uint64_t kLimit = 10u * 60u * 1000u;

// The mini-game runs: the warning skipped, M on the title, the game chosen on its menu, the
// introduction in full; then a level change (the first wave taken away), the console, a fall by the
// console's "reset", the name box, the table and, after the restart's title, Esc.
struct MiniGamePlay {
    StoryHost& host;
    bool absurd;
    bool started = false, sawZ = false;
    std::uint8_t animAtStart = 0;
    int gameFrames = 0, inputBoxes = 0, levelAtFall = 0;

    void Schedule() {
        constexpr std::uint64_t menu = 2500;
        host.Schedule(Step(plat::SimStep::Kind::KeyDown, 0, 'X'));
        host.Schedule(Step(plat::SimStep::Kind::KeyUp, 1500, 'X'));
        host.Schedule(Step(plat::SimStep::Kind::KeyTap, menu, 'M'));
        if (absurd) host.Schedule(Step(plat::SimStep::Kind::KeyTap, menu + 500, plat::vk::Down));
        host.Schedule(Step(plat::SimStep::Kind::KeyTap, menu + 1000, 'Z'));
        sawZ = false;
        host.onFrame = [this] { OnFrame(menu + 1000); };
        host.onBox = [this](const std::string& kind) {
            if (kind != "inputbox" || ++inputBoxes != 3) return;
            // The name box: the table follows; X leaves it, and Esc the restart's title.
            host.Schedule(Step(plat::SimStep::Kind::KeyTap, host.Elapsed() + 3000, 'X'));
            host.Schedule(Step(plat::SimStep::Kind::KeyTap, host.Elapsed() + 9000, plat::vk::Escape));
        };
    }
    void OnFrame(std::uint64_t zAt) {
        if (host.Elapsed() <= zAt || GameRunning == 0) return;
        if (!started) {
            if (!sawZ) {
                sawZ = true;
                animAtStart = AnimFrame;
                return;
            }
            // The loop's first frame: only the loop moves the animation on.
            if (AnimFrame == animAtStart) return;
            started = true;
        }
        ++gameFrames;
        if (gameFrames == 20) {
            for (int i = 0; i < EnemyCount; ++i)
                Enemies[static_cast<std::size_t>(i)].Alive = 0;
        } else if (gameFrames == 60) {
            host.AnswerInputBox("nothing");
            host.TapKey('P');
        } else if (gameFrames == 99) {
            levelAtFall = MiniGameLevel;
        } else if (gameFrames == 100) {
            host.AnswerInputBox("reset");
            host.AnswerInputBox("ZQ");
            host.TapKey('P');
        }
    }
    static plat::SimStep Step(plat::SimStep::Kind kind, std::uint64_t at, int key) {
        plat::SimStep s;
        s.kind = kind;
        s.at = at;
        s.key = key;
        return s;
    }
};

// The title's screens, as a runner script.
constexpr const char* kScreensScript = R"(
setting setting clearQR True
# The content warning in full, then the title; ten idle seconds bring the credits, X ends them.
wait 16000
tap X
# The wait screen: one step right, Z stores it.
wait 1000
tap W
wait 600
tap Right
wait 600
tap Z
# The ranking screen.
wait 1500
tap Down
wait 400
tap Z
wait 3000
tap X
# The mini-game menu, Results, the Survival table, deleted with both boxes answered OK.
wait 1000
tap M
wait 600
tap Down
wait 300
tap Down
wait 300
tap Z
wait 800
tap Z
wait 1500
msgbox ok
msgbox ok
tap Del
# The results menu again: Exit leads back to the mini-game menu, its Exit to the title, Esc ends.
wait 1500
tap Up
wait 300
tap Z
wait 1500
tap Up
wait 300
tap Z
wait 1500
tap Esc
run
)";

class Sweep {
  public:
    // Plays `run`, cut as `cut` says (none: to its end), and learns its course.
    static Outcome Play(Scenario run, const Cut* cut, Course* course) {
        StoryHost host;
        host.SetProgramDir(zqtest::BinaryDir());
        if (course) {
            host.onSleep = [&](std::uint32_t ms) { course->pauses.push_back({host.Elapsed(), ms}); };
        }
        std::map<std::string, int> opened;
        auto onBox = [&, cut](const std::string& kind) {
            ++opened[kind];
            if (course) course->boxes.push_back(kind);
            if (cut && cut->kind == Cut::Kind::InBox && cut->box == kind && opened[kind] == cut->ordinal)
                host.CloseBoxInstead(kind);
        };
        if (cut && cut->kind != Cut::Kind::InBox) {
            if (cut->kind == Cut::Kind::WithKeys) {
                host.Schedule(MiniGamePlay::Step(plat::SimStep::Kind::KeyTap, cut->at, 'X'));
                host.Schedule(MiniGamePlay::Step(plat::SimStep::Kind::KeyTap, cut->at, 'Z'));
            }
            plat::SimStep close;
            close.kind = plat::SimStep::Kind::Event;
            close.at = cut->at;
            close.event.type = plat::HostEvent::Type::Close;
            host.Schedule(close);
        }
        plat::SimErrorReportWatch watch;
        host.onLine = [&watch](const std::string& line) { watch.See(line); };

        Outcome out;
        std::optional<MiniGamePlay> play;
        if (run == Scenario::Story) {
            host.SetTimeLimit(kLimit);
            Driver driver(host);
            // The story's own box hook is the sweep's.
            host.onBox = onBox;
            // The console in the final room too, once the fight is on.
            int finalFrames = 0;
            auto finalConsole = [&] {
                if (CurrentRoom != 12 || GameRunning == 0 || ++finalFrames != 30) return;
                host.AnswerInputBox("nothing");
                host.TapKey('P');
            };
            out.status = zqtest::story::PlayStory(host, driver, out.stop, finalConsole);
            out.driverFailure = driver.failure;
        } else {
            if (run == Scenario::Screens) {
                host.Load(plat::ParseSimScript(kScreensScript));
            } else {
                plat::SimScript s =
                    plat::ParseSimScript("setting setting clearQR True\nsetting setting command True\nrun\n");
                host.Load(s);
                play.emplace(MiniGamePlay{host, run == Scenario::Absurd});
                play->Schedule();
            }
            host.SetTimeLimit(kLimit);
            auto playBox = host.onBox;
            host.onBox = [&, playBox](const std::string& kind) {
                onBox(kind);
                if (playBox) playBox(kind);
            };
            plat::ResetPlatformState();
            ResetModuleState();
            plat::SetHost(&host);
            try {
                out.status = RunProgramGuarded();
            } catch (const plat::SimStop& s) {
                out.stop = s;
            }
            plat::ResetPlatformState();
            ResetModuleState();
            plat::SetHost(nullptr);
        }
        if (!out.stop && host.LastStop()) out.stop = host.LastStop();
        if (course && play) course->levelAtFall = play->levelAtFall;
        out.errorReport = watch.EndedOnErrorReport();
        out.log = host.Log();
        if (course) {
            course->end = host.Elapsed();
            for (const std::string& l : host.Log())
                if (l.find(" message ") != std::string::npos) course->strips.push_back(std::stoull(l));
        }
        return out;
    }

    // The cuts of a run from its course.
    static std::vector<Cut> CutsOf(const Course& c) {
        std::vector<Cut> cuts;
        auto inPause = [&](std::size_t i) { return c.pauses[i].start + c.pauses[i].ms / 2; };
        // Runs of like pauses (a loop's pauses are one run): one cut in the first pause of each. In
        // the first seconds (the start-up and the content warning, where X decides what comes
        // next) X and Z come with the close, in the first, the middle and the last pause of each.
        for (std::size_t i = 0; i < c.pauses.size();) {
            std::size_t j = i + 1;
            while (j < c.pauses.size() && c.pauses[j].ms == c.pauses[i].ms &&
                   c.pauses[j].start - (c.pauses[j - 1].start + c.pauses[j - 1].ms) < 200)
                ++j;
            const std::string what = "pauses of " + std::to_string(c.pauses[i].ms) + " ms";
            if (c.pauses[i].ms > 0) {
                cuts.push_back({Cut::Kind::At, inPause(i), {}, 0, what});
                if (c.pauses[i].start < 6000)
                    for (std::size_t k : {i, (i + j - 1) / 2, j - 1})
                        cuts.push_back({Cut::Kind::WithKeys, inPause(k), {}, 0, what});
            }
            i = j;
        }
        // The message strips while they wait for X, a few seconds apart.
        std::uint64_t lastStrip = 0;
        for (std::uint64_t t : c.strips) {
            if (lastStrip != 0 && t - lastStrip < 2000) continue;
            cuts.push_back({Cut::Kind::At, t + 10, {}, 0, "a message strip"});
            lastStrip = t;
        }
        // Every box.
        std::map<std::string, int> n;
        for (const std::string& kind : c.boxes)
            cuts.push_back({Cut::Kind::InBox, 0, kind, ++n[kind], "a box"});
        // Moments spread over the run, alone and with X and Z in the same moment.
        constexpr int kSpread = 8;
        for (int i = 1; i <= kSpread; ++i) {
            const std::uint64_t t = c.end * i / (kSpread + 1) + 7 * i;
            cuts.push_back({Cut::Kind::At, t, {}, 0, "spread"});
            cuts.push_back({Cut::Kind::WithKeys, t, {}, 0, "spread"});
        }
        return cuts;
    }

    // The reference course of each run, made once per process.
    static const Course& CourseOf(Scenario run) {
        static std::map<Scenario, Course> courses;
        auto it = courses.find(run);
        if (it != courses.end()) return it->second;
        Course c;
        const Outcome o = Play(run, nullptr, &c);
        EXPECT_FALSE(o.stop) << NameOf(run) << ": " << (o.stop ? o.stop->message : "");
        EXPECT_EQ(o.driverFailure, "");
        EXPECT_FALSE(o.errorReport);
        return courses.emplace(run, std::move(c)).first->second;
    }
};

// The rule every cut run must keep. Returns what went wrong, or nothing.
std::string Check(const Outcome& o) {
    std::ostringstream why;
    if (o.stop) why << "stopped: " << o.stop->message << "; ";
    if (o.status != 0) why << "exit " << o.status << "; ";
    if (o.errorReport) why << "ended on an error report; ";
    // The close handler has run when the window goes (it releases the sound first).
    const auto input = std::find_if(o.log.begin(), o.log.end(), [](const std::string& l) {
        return l.find(" input close") != std::string::npos;
    });
    const auto closed = std::find_if(input, o.log.end(), [](const std::string& l) {
        return l.find(" window hidden") != std::string::npos;
    });
    if (closed == o.log.end()) {
        why << "the close never came; ";
    } else {
        for (auto it = closed + 1; it != o.log.end(); ++it) {
            std::istringstream in(*it);
            std::string time, kind;
            in >> time >> kind;
            if (kind == "frame" || kind == "settings" || kind == "message" || kind == "msgbox" ||
                kind == "inputbox")
                why << "after the close: " << *it << "; ";
        }
    }
    if (o.log.empty() || o.log.back().find(" end window closed") == std::string::npos)
        why << "last line: " << (o.log.empty() ? "" : o.log.back()) << "; ";
    for (const std::string& l : o.log)
        if (l.find(" msgbox ") != std::string::npos && l.find("予期せぬエラー") != std::string::npos)
            why << l << "; ";
    return why.str();
}

// Each run's cuts are shared out among a few test cases, so that CTest runs them side by side; the
// story's cuts replay the longest run, so it has the most shares.
int SharesOf(Scenario run) {
    return run == Scenario::Story ? 10 : 3;
}

class CloseSweep : public ::testing::TestWithParam<std::tuple<Scenario, int>> {};

TEST_P(CloseSweep, EveryCutEndsCleanly) {
    const auto [run, share] = GetParam();
    const Course& course = Sweep::CourseOf(run);
    ASSERT_GT(course.end, 0u);
    const std::vector<Cut> cuts = Sweep::CutsOf(course);
    const auto shares = static_cast<std::size_t>(SharesOf(run));
    for (std::size_t i = static_cast<std::size_t>(share); i < cuts.size(); i += shares) {
        const Cut& cut = cuts[i];
        const std::string wrong = Check(Sweep::Play(run, &cut, nullptr));
        EXPECT_EQ(wrong, "") << NameOf(run) << ": " << cut.Describe();
    }
}

std::vector<std::tuple<Scenario, int>> AllShares() {
    std::vector<std::tuple<Scenario, int>> all;
    for (Scenario r : {Scenario::Story, Scenario::Survival, Scenario::Absurd, Scenario::Screens})
        for (int i = 0; i < SharesOf(r); ++i)
            all.emplace_back(r, i);
    return all;
}

INSTANTIATE_TEST_SUITE_P(Runs, CloseSweep, ::testing::ValuesIn(AllShares()), [](const auto& info) {
    return std::string(NameOf(std::get<0>(info.param))) + "_" + std::to_string(std::get<1>(info.param));
});

// What the runs meet, so that a change of content that drops a box or a screen does not thin the
// sweep unnoticed.
TEST(CloseSweepCourse, TheRunsMeetEveryBoxAndScreen) {
    const Course& story = Sweep::CourseOf(Scenario::Story);
    // The console in rooms 6, 10 and 12, the lock's ID and password, the name.
    EXPECT_EQ(std::count(story.boxes.begin(), story.boxes.end(), "inputbox"), 6);
    EXPECT_GT(story.strips.size(), 20u);
    for (Scenario r : {Scenario::Survival, Scenario::Absurd}) {
        const Course& c = Sweep::CourseOf(r);
        EXPECT_EQ(std::count(c.boxes.begin(), c.boxes.end(), "inputbox"), 3) << NameOf(r);
        EXPECT_EQ(c.levelAtFall, 2) << NameOf(r);
    }
    const Course& screens = Sweep::CourseOf(Scenario::Screens);
    EXPECT_EQ(std::count(screens.boxes.begin(), screens.boxes.end(), "msgbox"), 2);
}

}  // namespace
