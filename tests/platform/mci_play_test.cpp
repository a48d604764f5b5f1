// The movie player on the simulated host: pictures in a child window over a picture box while the
// caller sleeps, the sound in the mixer, the commands that stop and close it, and movies that fail.
//
// The fixtures were made with ffmpeg: colors.avi is 2 s of 16 x 12 uncompressed pictures at 10 per
// second, picture i a flat (10 + 12i, 240 - 11i, 37i mod 256), with a 440 Hz tone as 8-bit PCM;
// msvideo1.avi is 1 s of a flat 0x3070C0 in Microsoft Video 1 with MS ADPCM sound; truncated.avi is
// the first 16000 bytes of colors.avi (its first four pictures); garbage.avi is "RIFF" and noise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "platform/dsound/AudioDevice.h"
#include "platform/mci/Mci.h"
#include "platform/runtime/System.h"
#include "platform/win/Window.h"
#include "support/paths.h"
#include "support/sim_fixture.h"

using namespace plat;

namespace {

constexpr std::uint32_t kMarker = 0x00123456;  // the canvas before any movie

std::string Fixture(const std::string& name) {
    return zqtest::SourceDir() + "/tests/platform/fixtures/mci/" + name;
}

std::uint32_t ColorOf(int picture) {
    const std::uint32_t r = 10 + 12 * picture, g = 240 - 11 * picture, b = (37 * picture) % 256;
    return (r << 16) | (g << 8) | b;
}

class MovieTest : public zqtest::SimTest {
  protected:
    void SetUp() override {
        form = CreateWindowHandle(0, 100, 50, 415, 250, kFormFrame);
        pic = CreateWindowHandle(form, 0, 0, 304, 204, Frame{2, 2, 2, 2});
        SetWindowVisible(form, true);
        Canvas& c = CanvasOf(form);
        std::fill(c.pixels.begin(), c.pixels.end(), kMarker);
        c.dirty = true;
        FlushCanvas();
    }

    MCIERROR Send(const std::string& command) { return mciSendString(command, nullptr, 0, 0); }
    std::string Status(const std::string& item) {
        char answer[64];
        EXPECT_EQ(mciSendString("status m " + item, answer, sizeof answer, 0), 0u);
        return answer;
    }
    // Opens a movie as the game does, placed over the whole picture box.
    MCIERROR OpenAndPlace(const std::string& path, const std::string& rect = "0 0 300 200") {
        MCIERROR e =
            Send("open \"" + path + "\" alias m parent " + std::to_string(pic) + " style child wait");
        if (e) return e;
        return Send("put m window at " + rect + " wait");
    }
    // A pixel of the picture box's client area as last shown.
    std::uint32_t PicPixel(int x, int y) { return sim().PixelAt(2 + x, 2 + y) & 0x00FFFFFF; }

    HWND form = 0, pic = 0;
};

TEST_F(MovieTest, PicturesFallDueWhileTheCallerSleeps) {
    ASSERT_EQ(OpenAndPlace(Fixture("colors.avi")), 0u);
    EXPECT_EQ(Status("length"), "2000");
    const std::size_t before = sim().Frames().size();
    const std::uint64_t start = sim().Elapsed();
    ASSERT_EQ(Send("play m"), 0u);
    // The play command does not wait, and nothing moves until the clock does.
    EXPECT_EQ(sim().Elapsed(), start);

    Sleep(3500);
    EXPECT_EQ(sim().Elapsed() - start, 3500u);
    // Every picture once, each at its own time, and nothing after the end.
    const auto& frames = sim().Frames();
    ASSERT_EQ(frames.size() - before, 20u);
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(frames[before + i].time - start, 100 * i) << i;
    // The last picture stays, scaled over the whole area.
    EXPECT_EQ(PicPixel(0, 0), ColorOf(19));
    EXPECT_EQ(PicPixel(299, 199), ColorOf(19));
    EXPECT_EQ(Status("mode"), "stopped");
    EXPECT_EQ(Status("position"), "2000");
}

TEST_F(MovieTest, ThePictureShownIsTheOneDueNow) {
    ASSERT_EQ(OpenAndPlace(Fixture("colors.avi")), 0u);
    ASSERT_EQ(Send("play m"), 0u);
    EXPECT_EQ(Status("mode"), "playing");
    const struct {
        std::uint32_t sleep;
        int picture;
    } steps[] = {{1, 0}, {250, 2}, {99, 3}, {1, 3}, {700, 10}, {5000, 19}};
    for (const auto& s : steps) {
        Sleep(s.sleep);
        EXPECT_EQ(PicPixel(150, 100), ColorOf(s.picture)) << "after " << s.sleep;
    }
}

TEST_F(MovieTest, TheMessagePumpShowsPicturesToo) {
    ASSERT_EQ(OpenAndPlace(Fixture("colors.avi")), 0u);
    ASSERT_EQ(Send("play m"), 0u);
    const std::uint64_t start = sim().Elapsed();
    while (sim().Elapsed() - start < 450)
        DoEvents();
    EXPECT_EQ(PicPixel(10, 10), ColorOf(4));
}

TEST_F(MovieTest, TheWindowSitsAtItsPlaceInsideItsParent) {
    // Partly outside the picture box: only what lies inside the box's client area is drawn.
    ASSERT_EQ(OpenAndPlace(Fixture("colors.avi"), "250 150 100 80"), 0u);
    ASSERT_EQ(Send("play m"), 0u);
    Sleep(50);
    EXPECT_EQ(PicPixel(249, 160), kMarker);
    EXPECT_EQ(PicPixel(250, 150), ColorOf(0));
    EXPECT_EQ(PicPixel(299, 199), ColorOf(0));
    EXPECT_EQ(PicPixel(260, 149), kMarker);
    // The box's border and the form beyond it stay as they were.
    EXPECT_EQ(sim().PixelAt(302, 190) & 0x00FFFFFF, kMarker);
    EXPECT_EQ(sim().PixelAt(320, 190) & 0x00FFFFFF, kMarker);
    EXPECT_EQ(sim().PixelAt(280, 203) & 0x00FFFFFF, kMarker);
}

TEST_F(MovieTest, StopKeepsThePictureAndCloseTakesTheWindowAway) {
    ASSERT_EQ(OpenAndPlace(Fixture("colors.avi")), 0u);
    ASSERT_EQ(Send("play m"), 0u);
    Sleep(350);
    ASSERT_EQ(Send("stop m wait"), 0u);
    EXPECT_EQ(Status("mode"), "stopped");
    EXPECT_EQ(Status("position"), "350");
    const std::size_t frames = sim().Frames().size();
    Sleep(1000);
    EXPECT_EQ(sim().Frames().size(), frames);
    EXPECT_EQ(PicPixel(150, 100), ColorOf(3));

    // Playing again goes on from where it stopped.
    ASSERT_EQ(Send("play m"), 0u);
    Sleep(160);
    EXPECT_EQ(PicPixel(150, 100), ColorOf(5));

    // The movie's window is the one made after the picture box.
    const HWND movie = pic + 1;
    EXPECT_EQ(GetParent(movie), pic);
    ASSERT_EQ(Send("close m wait"), 0u);
    EXPECT_EQ(OpenMovieDevices(), 0);
    EXPECT_EQ(Send("play m"), mcierr::NoSuchDevice);
    EXPECT_FALSE(IsWindow(movie));
    EXPECT_TRUE(IsWindow(pic));
}

TEST_F(MovieTest, PlayFromToAndWait) {
    ASSERT_EQ(OpenAndPlace(Fixture("colors.avi")), 0u);
    const std::uint64_t start = sim().Elapsed();
    ASSERT_EQ(Send("play m from 500 to 1200 wait"), 0u);
    EXPECT_EQ(sim().Elapsed() - start, 700u);
    EXPECT_EQ(PicPixel(1, 1), ColorOf(12));
    EXPECT_EQ(Status("position"), "1200");
    EXPECT_EQ(Send("play m from 2500"), mcierr::OutOfRange);
    EXPECT_EQ(Send("play m from 900 to 800"), mcierr::OutOfRange);
}

TEST_F(MovieTest, AQuotedPathMayHoldBlanksAndAnUnquotedOneMayNot) {
    const auto dir = std::filesystem::temp_directory_path() / ("zq mci " + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "my movie.avi").string();
    std::filesystem::copy_file(Fixture("colors.avi"), path,
                               std::filesystem::copy_options::overwrite_existing);

    EXPECT_EQ(Send("open " + path + " alias m parent " + std::to_string(pic) + " style child wait"),
              mcierr::UnrecognizedKeyword);
    EXPECT_EQ(OpenMovieDevices(), 0);
    ASSERT_EQ(OpenAndPlace(path), 0u);
    ASSERT_EQ(Send("play m"), 0u);
    Sleep(120);
    EXPECT_EQ(PicPixel(5, 5), ColorOf(1));
    Send("close m wait");
    std::filesystem::remove_all(dir);
}

TEST_F(MovieTest, OtherKindsOfAviPlay) {
    ASSERT_EQ(OpenAndPlace(Fixture("msvideo1.avi")), 0u);
    ASSERT_EQ(Send("play m"), 0u);
    Sleep(200);
    // Video 1 keeps 5 bits a channel: near enough to 0x3070C0.
    const std::uint32_t p = PicPixel(150, 100);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x30, 8);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 0x70, 8);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 0xC0, 8);
}

TEST_F(MovieTest, MoviesThatFailChangeNothing) {
    const struct {
        std::string path;
        MCIERROR open;
    } cases[] = {
        {Fixture("nothing-here.avi"), mcierr::FileNotFound},
        {Fixture("garbage.avi"), mcierr::CannotPlayFile},
        {Fixture(""), mcierr::FileNotFound},  // a folder
    };
    for (const auto& t : cases) {
        const std::size_t frames = sim().Frames().size();
        EXPECT_EQ(OpenAndPlace(t.path), t.open) << t.path;
        EXPECT_EQ(Send("play m"), mcierr::NoSuchDevice);
        Sleep(3500);
        EXPECT_EQ(Send("stop m wait"), mcierr::NoSuchDevice);
        EXPECT_EQ(Send("close m wait"), mcierr::NoSuchDevice);
        EXPECT_EQ(sim().Frames().size(), frames) << t.path;
        EXPECT_EQ(PicPixel(150, 100), kMarker);
        EXPECT_EQ(OpenMovieDevices(), 0);
    }
}

TEST_F(MovieTest, ATruncatedMoviePlaysWhatItHas) {
    ASSERT_EQ(OpenAndPlace(Fixture("truncated.avi")), 0u);
    ASSERT_EQ(Send("play m"), 0u);
    Sleep(3500);
    EXPECT_EQ(PicPixel(150, 100), ColorOf(3));
    EXPECT_EQ(Send("close m wait"), 0u);
}

TEST_F(MovieTest, DevicesAndParents) {
    EXPECT_EQ(Send("open \"" + Fixture("colors.avi") + "\" alias m parent 99999 style child wait"),
              mcierr::NoWindow);
    ASSERT_EQ(OpenAndPlace(Fixture("colors.avi")), 0u);
    EXPECT_EQ(Send("open \"" + Fixture("colors.avi") + "\" alias M wait"), mcierr::DuplicateAlias);
    // Aliases ignore case; without a parent a movie plays unseen.
    ASSERT_EQ(Send("open \"" + Fixture("colors.avi") + "\" alias other wait"), 0u);
    EXPECT_EQ(Send("play OTHER"), 0u);
    EXPECT_EQ(Send("stop nobody"), mcierr::NoSuchDevice);
    char answer[4];
    ASSERT_EQ(mciSendString("status m mode", answer, sizeof answer, 0), 0u);
    EXPECT_STREQ(answer, "sto");  // cut to the buffer
    EXPECT_EQ(OpenMovieDevices(), 2);
    EXPECT_EQ(Send("close all wait"), 0u);
    EXPECT_EQ(OpenMovieDevices(), 0);
    // Every command is in the log.
    EXPECT_FALSE(sim().Records("mci").empty());
    EXPECT_EQ(sim().Records("mci").back(), "close all wait -> 0");
}

TEST_F(MovieTest, ThePlatformResetClosesEverything) {
    ASSERT_EQ(OpenAndPlace(Fixture("colors.avi")), 0u);
    ASSERT_EQ(Send("play m"), 0u);
    ResetPlatformState();
    EXPECT_EQ(OpenMovieDevices(), 0);
    EXPECT_FALSE(IdlePresenter());
}

TEST_F(MovieTest, TheSoundGoesIntoTheMixer) {
    sim().SetAudioFollowsClock(false);
    std::shared_ptr<AudioDevice> device = AudioDevice::Open();
    ASSERT_TRUE(device);
    ASSERT_EQ(OpenAndPlace(Fixture("colors.avi")), 0u);
    ASSERT_EQ(Send("play m"), 0u);
    Sleep(300);
    const int rate = sim().OpenedAudioSpec().rate;
    const std::vector<std::int16_t> samples = sim().PullAudio(rate / 10);
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(rate / 10) * 2);
    double energy = 0;
    int crossings = 0;
    for (std::size_t i = 0; i + 2 < samples.size(); i += 2) {
        energy += static_cast<double>(samples[i]) * samples[i];
        if ((samples[i] < 0) != (samples[i + 2] < 0)) ++crossings;
        EXPECT_EQ(samples[i], samples[i + 1]);  // the mono tone on both sides
    }
    EXPECT_GT(std::sqrt(energy / (samples.size() / 2)), 1000.0);
    // 440 Hz for a tenth of a second crosses zero about 88 times.
    EXPECT_NEAR(crossings, 88, 6);

    // Stopped, it is silent.
    ASSERT_EQ(Send("stop m wait"), 0u);
    for (std::int16_t s : sim().PullAudio(1000))
        ASSERT_EQ(s, 0);
}

}  // namespace
