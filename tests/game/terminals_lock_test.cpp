// The lock terminal: which answers open it, what the accepted visit plays and gives, and that a
// movie that cannot play changes nothing but the pictures during the wait.
#include <unistd.h>

#include "game/items_fixture.h"
#include "platform/mci/Mci.h"

namespace {

// Visits the lock terminal on a simulated host and checks what each visit leaves behind. The two
// input box answers are queued, LockTerminal runs, and then the messages, the inventory, the
// recorded movie commands and the captured frames are read back. The answers have to be queued
// first, because the boxes are asked and answered inside that one call. Messages, boxes, log lines
// and frames pile up within a test, so a check on one visit among several starts from a count or a
// time noted before it.
class LockTest : public ItemsTest {
  protected:
    struct Answer {
        bool ok;
        std::string text;
    };
    // Queues the answers in the order the boxes ask for them, ID first. The text of a cancelled
    // answer is never handed to the host.
    void Answer2(const Answer& id, const Answer& password) {
        for (const Answer& a : {id, password}) {
            if (a.ok)
                sim_->AnswerInputBox(a.text);
            else
                sim_->CancelInputBox();
        }
    }
    // BackgroundSurface holds imgBack's picture, the room's, again.
    bool BackgroundIsTheRoom() {
        // The picture is turned into a fresh surface so that both sides can be compared as raw
        // pixel values, which needs the two surfaces to share one format.
        const DirectDrawSurface7 room = CreateSurfaceFromBitmap(frmMain.imgBack.Picture().Handle(), 0);
        const plat::PixelView want = room.View(), got = BackgroundSurface.View();
        // Looks at 67 rows of 100 pixels, 6700 out of 60000: enough to tell one picture from
        // another, not a proof that they are identical.
        for (int y = 0; y < 200; y += 3)
            for (int x = 0; x < 300; x += 3)
                if (got.Raw(x, y) != want.Raw(x, y)) return false;
        return true;
    }
    const std::vector<std::string> kAccepted{
        "ここでロックが外せそうだ", "IDを入力せよ", "パスワードを入力せよ",
        "ID認識、ロックを外します", "胚サンプルだ", "胚サンプルを手に入れた"};
    // The first three messages are those of an accepted visit: a wrong ID is not given away before
    // the password has been asked for too.
    const std::vector<std::string> kRefused{"ここでロックが外せそうだ", "IDを入力せよ",
                                            "パスワードを入力せよ", "アクセスは拒否されました"};
};

TEST_F(LockTest, WhichAnswersOpenTheLock) {
    const struct {
        Answer id, password;
        bool accepted;
    } cases[] = {
        {{true, "qorva"}, {true, "5281"}, true},
        {{true, "QORVA"}, {true, "5281"}, true},  // the ID is lower-cased first
        {{true, "QorVa"}, {true, "5281"}, true},
        {{true, " qorva"}, {true, "5281"}, false},  // nothing is trimmed
        {{true, "qorva "}, {true, "5281"}, false},
        {{true, "qorva"}, {true, "5281 "}, false},
        {{true, "qorva"}, {true, "5282"}, false},
        {{true, "qorvb"}, {true, "5281"}, false},
        {{false, ""}, {true, "5281"}, false},  // Cancel gives the empty text
        {{true, "qorva"}, {false, ""}, false},
        {{true, ""}, {true, ""}, false},
    };
    HoldX();
    for (const auto& t : cases) {
        // One item is already held, so a refused visit must leave it alone and an accepted one
        // must add the sample behind it.
        SetInventory({"救急パック"});
        const std::size_t before = Messages().size();
        const std::size_t boxes = sim_->Boxes().size();
        Answer2(t.id, t.password);
        LockTerminal();
        const std::vector<std::string> all = Messages();
        // Messages() still holds those of the earlier cases; skipping the first `before` leaves
        // this visit's own.
        const std::vector<std::string> shown(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        EXPECT_EQ(shown, t.accepted ? kAccepted : kRefused) << t.id.text << "/" << t.password.text;
        EXPECT_EQ(Inventory(), t.accepted ? (std::vector<std::string>{"救急パック", "胚サンプル"})
                                          : std::vector<std::string>{"救急パック"});
        // Two input boxes with their prompts and the box's own title.
        ASSERT_EQ(sim_->Boxes().size(), boxes + 2);
        EXPECT_EQ(sim_->Boxes()[boxes].kind, "inputbox");
        EXPECT_EQ(sim_->Boxes()[boxes].text, "IDを入力せよ");
        EXPECT_EQ(sim_->Boxes()[boxes].title, "ZorvekQR");
        EXPECT_EQ(sim_->Boxes()[boxes].defaultText, "");
        EXPECT_EQ(sim_->Boxes()[boxes + 1].text, "パスワードを入力せよ");
        // Checked after both outcomes: the pictures an accepted visit shows must have given way to
        // the room again.
        EXPECT_TRUE(BackgroundIsTheRoom());
        EXPECT_EQ(plat::OpenMovieDevices(), 0);
    }
}

TEST_F(LockTest, TheAcceptedVisitPlaysTheMovieOverThePlayArea) {
    HoldX();
    // The process id keeps test processes running side by side out of each other's frames. An id
    // can come round again, so leftovers are removed before the directory is made.
    const auto frames = std::filesystem::temp_directory_path() / ("zq-lock-" + std::to_string(::getpid()));
    std::filesystem::remove_all(frames);
    std::filesystem::create_directories(frames);
    sim_->SetFrameDir(frames.string());
    const std::uint64_t start = sim_->Elapsed();
    Answer2({true, "qorva"}, {true, "5281"});
    LockTerminal();
    sim_->SetFrameDir("");

    // The commands as the platform saw them: the path quoted, the movie in picMain.
    const std::string path = DataPath("zrvm01.avi");
    const std::vector<std::string> mci = sim_->Records("mci");
    ASSERT_EQ(mci.size(), 5u);
    // The number after the arrow is the command's result. The play command is the one without
    // "wait": it returns at once, and the movie runs during the sleep that follows.
    EXPECT_EQ(mci[0], "open \"" + path + "\" alias avi01 parent " + std::to_string(frmMain.picMain.hWnd()) +
                          " style child wait -> 0");
    EXPECT_EQ(mci[1], "put avi01 window at 0 0 300 200 wait -> 0");
    EXPECT_EQ(mci[2], "play avi01 -> 0");
    EXPECT_EQ(mci[3], "stop avi01 wait -> 0");
    EXPECT_EQ(mci[4], "close avi01 wait -> 0");

    // The sleep lasts 3500 ms from the play to the stop.
    const std::int64_t play = LogTime("mci", "play avi01");
    const std::int64_t stop = LogTime("mci", "stop avi01");
    EXPECT_EQ(stop - play, 3500);
    // Sleeps of 500, 3500 and 500 ms, and at least a pump for every message.
    EXPECT_GE(sim_->Elapsed() - start, 4500u);
    EXPECT_GE(LogTime("message", "IDを入力せよ") - LogTime("message", "ここでロックが外せそうだ"), 500);
    EXPECT_GE(LogTime("message", "胚サンプルを手に入れた") - LogTime("message", "胚サンプルだ"), 500);

    // Every picture of the movie appeared in the play area during the sleep, at its time.
    const plat::POINT o = plat::ClientOriginOnCanvas(frmMain.picMain.hWnd());
    int seen = 0;
    for (const plat::SimFrame& f : sim_->Frames()) {
        // Keeps the frames from the play up to, but not including, the stop; what was drawn before
        // or after is not the movie's.
        if (static_cast<std::int64_t>(f.time) < play || static_cast<std::int64_t>(f.time) >= stop) continue;
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(f.index));
        const plat::Picture shot = plat::LoadPicture((frames / name).string());
        // Each picture lasts 100 ms and the last one stays: a frame at 250 ms must show picture 2,
        // and one at 2000 ms or later still picture 19.
        const int picture =
            static_cast<int>(std::min<std::int64_t>((static_cast<std::int64_t>(f.time) - play) / 100, 19));
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{150, 100}, std::pair{299, 199}})
            EXPECT_EQ(shot.GetBitmap()->Row(o.y + y)[o.x + x] & 0x00FFFFFF, MovieColor(picture))
                << "frame at " << f.time - play << " ms, pixel " << x << "," << y;
        ++seen;
    }
    // One frame for each of the 20 pictures. They are through after 2 of the 3.5 seconds, and
    // holding the last one must not produce further frames.
    EXPECT_EQ(seen, 20);

    // After the movie, its last picture under "胚サンプルだ", then the sample's own picture.
    for (const auto& [message, file] :
         {std::pair{"胚サンプルだ", "zrvm01.jpg"}, std::pair{"胚サンプルを手に入れた", "zrvm02.jpg"}}) {
        const std::int64_t at = LogTime("message", message);
        // Finds the first frame shown at or after the message. Index 0 stands for "none found
        // yet", which the assertion below turns into a failure.
        std::uint64_t index = 0;
        for (const plat::SimFrame& f : sim_->Frames())
            if (index == 0 && static_cast<std::int64_t>(f.time) >= at) index = f.index;
        ASSERT_NE(index, 0u) << message;
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(index));
        const plat::Picture shot = plat::LoadPicture((frames / name).string());
        const plat::Picture picture = plat::LoadPicture(DataPath(file));
        for (const auto& [x, y] : {std::pair{10, 10}, std::pair{150, 100}, std::pair{290, 160}})
            EXPECT_EQ(shot.GetBitmap()->Row(o.y + y)[o.x + x] & 0x00FFFFFF,
                      picture.GetBitmap()->Row(y)[x] & 0x00FFFFFF)
                << message << " at " << x << "," << y;
    }
    std::filesystem::remove_all(frames);
}

TEST_F(LockTest, EveryAcceptedVisitGivesAnotherSample) {
    HoldX();
    for (int visit = 0; visit < 2; ++visit) {
        Answer2({true, "qorva"}, {true, "5281"});
        LockTerminal();
    }
    EXPECT_EQ(Inventory(), (std::vector<std::string>{"胚サンプル", "胚サンプル"}));
    std::size_t plays = 0;
    // Adds 1 for a line that matches in full, result included, so a play that failed would not
    // count.
    for (const std::string& line : sim_->Records("mci"))
        plays += line == "play avi01 -> 0";
    EXPECT_EQ(plays, 2u);
}

TEST_F(LockTest, AMovieThatCannotPlayChangesNothingElse) {
    HoldX();
    // What one visit leaves behind, in a form that lets a visit with a broken movie be compared
    // with a good one.
    struct Run {
        std::vector<std::string> messages, inventory;
        std::int64_t sleep;
        std::size_t framesDuringSleep;
        std::uint64_t lastFrame;
    };
    auto visit = [&]() {
        SetInventory({});
        const std::size_t before = Messages().size();
        Answer2({true, "qorva"}, {true, "5281"});
        const std::uint64_t start = sim_->Elapsed();
        LockTerminal();
        Run r;
        const std::vector<std::string> all = Messages();
        r.messages.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        r.inventory = Inventory();
        // From the play command to the close.
        std::int64_t played = -1, closed = -1;
        // Lines begin with their time in ms, so those older than this visit can be passed over. If
        // a command was never logged its time stays -1; with both missing the sleep comes out as 0
        // and fails the check for 3500.
        for (const std::string& line : sim_->Log()) {
            const std::int64_t t = std::stoll(line.substr(0, line.find(' ')));
            if (t < static_cast<std::int64_t>(start)) continue;
            if (line.find(" mci play avi01") != std::string::npos) played = t;
            if (line.find(" mci close avi01") != std::string::npos) closed = t;
        }
        r.sleep = closed - played;
        r.framesDuringSleep = 0;
        for (const plat::SimFrame& f : sim_->Frames())
            if (static_cast<std::int64_t>(f.time) >= played && static_cast<std::int64_t>(f.time) < closed)
                ++r.framesDuringSleep;
        // The hash of the final frame stands for the picture the visit ends on, so two visits can
        // be compared without writing images.
        r.lastFrame = sim_->Frames().back().hash;
        return r;
    };
    // The reference visit has to come first, while the proper movie is still in place.
    const Run good = visit();
    EXPECT_EQ(good.framesDuringSleep, 20u);
    for (const char* movie : {"garbage.avi", "truncated.avi", ""}) {
        if (*movie)
            CopyMovie(movie);
        else
            std::filesystem::remove(dir_ / "data" / "zrvm01.avi");
        const Run bad = visit();
        EXPECT_EQ(bad.messages, good.messages) << movie;
        EXPECT_EQ(bad.inventory, good.inventory) << movie;
        // A lower bound, because this span runs on past the stop to the close. The wait must not
        // be cut short when there is nothing to play.
        EXPECT_GE(bad.sleep, 3500) << movie;
        EXPECT_EQ(bad.lastFrame, good.lastFrame) << movie;
        // Only the truncated movie has pictures to show: its first four.
        EXPECT_EQ(bad.framesDuringSleep, *movie && std::string(movie) == "truncated.avi" ? 4u : 0u) << movie;
        EXPECT_EQ(plat::OpenMovieDevices(), 0);
    }
}

TEST_F(LockTest, AMissingPictureIsAnErrorForTheFrameToReport) {
    // No answers are queued here: the visit is expected to fail before it asks for any.
    std::filesystem::remove(dir_ / "data" / "desk01.jpg");
    try {
        LockTerminal();
        // Reached only if nothing was thrown. It records a failure without throwing, so the
        // handler below cannot swallow it.
        ADD_FAILURE() << "no error";
    } catch (const plat::VbError& e) {
        EXPECT_EQ(e.Number(), 53);
    }
}

}  // namespace
