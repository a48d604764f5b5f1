// The game's files as the program reads them: every picture at its size, the sprite sheets' key
// colours where the drawing code relies on them, every sound decodable, every text file with its
// number of fields, and the movie playable at the play area's size.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/dsound/Wav.h"
#include "platform/fileio/SeqFile.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Font.h"
#include "platform/runtime/Assets.h"
#include "support/paths.h"

namespace {

std::string DataFile(const std::string& name) {
    return (std::filesystem::path(zqtest::BinaryDir()) / "data" / name).string();
}

plat::Picture BuiltIn(const std::string& name) {
    const auto bytes = plat::FindAsset(name);
    EXPECT_FALSE(bytes.empty()) << name << " is not built into the program";
    return bytes.empty() ? plat::Picture{} : plat::LoadPictureFromMemory(bytes);
}

std::uint32_t Pixel(const plat::Picture& p, int x, int y) {
    return p.GetBitmap()->Row(y)[x] & 0xFFFFFFu;
}

struct Rect {
    int x, y, w, h;
};

// Transparent pixels of a cell that cannot be reached from the cell's edge through other transparent
// pixels: see-through places inside the figure. Returns the sizes of those enclosed areas.
std::vector<int> EnclosedGaps(const plat::Picture& p, Rect r, std::uint32_t key) {
    std::vector<int> label(static_cast<std::size_t>(r.w * r.h), 0);
    auto isKey = [&](int x, int y) { return Pixel(p, r.x + x, r.y + y) == key; };
    std::vector<int> gaps;
    int next = 0;
    for (int sy = 0; sy < r.h; ++sy)
        for (int sx = 0; sx < r.w; ++sx) {
            if (!isKey(sx, sy) || label[sy * r.w + sx]) continue;
            ++next;
            std::deque<std::pair<int, int>> queue{{sx, sy}};
            label[sy * r.w + sx] = next;
            int size = 0;
            bool edge = false;
            while (!queue.empty()) {
                auto [x, y] = queue.front();
                queue.pop_front();
                ++size;
                edge |= x == 0 || y == 0 || x == r.w - 1 || y == r.h - 1;
                const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
                for (int k = 0; k < 4; ++k) {
                    int nx = x + dx[k], ny = y + dy[k];
                    if (nx < 0 || ny < 0 || nx >= r.w || ny >= r.h) continue;
                    if (!isKey(nx, ny) || label[ny * r.w + nx]) continue;
                    label[ny * r.w + nx] = next;
                    queue.emplace_back(nx, ny);
                }
            }
            if (!edge) gaps.push_back(size);
        }
    return gaps;
}

int OpaquePixels(const plat::Picture& p, Rect r, std::uint32_t key) {
    int n = 0;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            n += Pixel(p, r.x + x, r.y + y) != key;
    return n;
}

TEST(ContentPictures, EveryPictureLoadsAtItsSize) {
    struct Want {
        std::string name;
        bool builtIn;
        int w, h;
    };
    std::vector<Want> wants = {
        {"imgItem.png", true, 320, 137},  {"imgChr.png", true, 168, 200},   {"imgEnemy.png", true, 208, 200},
        {"Picture3.png", true, 300, 200}, {"Picture2.png", true, 300, 200}, {"menu2.jpg", false, 300, 200},
        {"desk01.jpg", false, 300, 200},  {"zrvm01.jpg", false, 300, 200},  {"zrvm02.jpg", false, 300, 200},
    };
    // Room 0's background is built in; every other room has map0<n>.jpg (Survival shows 1 to 12 too).
    for (int room = 1; room <= 15; ++room)
        wants.push_back({"map0" + std::to_string(room) + ".jpg", false, 300, 200});
    for (const auto& want : wants) {
        SCOPED_TRACE(want.name);
        plat::Picture p = want.builtIn ? BuiltIn(want.name) : plat::LoadPicture(DataFile(want.name));
        ASSERT_TRUE(p);
        EXPECT_EQ(p.Width(), want.w);
        EXPECT_EQ(p.Height(), want.h);
    }
    plat::Picture icon = BuiltIn("icon.png");
    ASSERT_TRUE(icon);
    EXPECT_TRUE((icon.Width() == 32 && icon.Height() == 32) || (icon.Width() == 48 && icon.Height() == 48));
}

// The sheets become surfaces whose key is their top-left pixel; the cells the drawing code copies with
// the key must hold a figure, and a figure must not be see-through inside where it is meant to be solid.
TEST(ContentSheets, KeyColoursAndCells) {
    struct Sheet {
        std::string name;
        std::uint32_t key;
    };
    const Sheet chr{"imgChr.png", 0x0000FF}, enemy{"imgEnemy.png", 0x0000FF}, item{"imgItem.png", 0x000000};
    struct CellWant {
        const Sheet* sheet;
        std::string what;
        Rect r;
        bool solid;  // no see-through place inside; otherwise only gaps wider than a slip of the pen
    };
    std::vector<CellWant> cells;
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 4; ++col) {
            const std::string at = " col " + std::to_string(col) + " row " + std::to_string(row);
            // Walking legs leave a gap between them: not solid.
            cells.push_back({&chr, "player" + at, {42 * col, 40 * row, 42, 40}, false});
            cells.push_back({&enemy, "stick-man" + at, {80 + 32 * col, 32 * row, 32, 32}, false});
        }
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col) {
            const std::string at = " col " + std::to_string(col) + " row " + std::to_string(row);
            cells.push_back({&enemy, "chaser" + at, {20 * col, 20 * row, 20, 20}, true});
            cells.push_back({&enemy, "accelerating chaser" + at, {20 * col, 40 + 30 * row, 20, 30}, true});
            cells.push_back({&enemy, "dodger" + at, {20 * col, 100 + 20 * row, 20, 20}, false});
            cells.push_back({&enemy, "missile frame 0" + at, {20 * col, 140 + 20 * row, 20, 20}, true});
            cells.push_back({&enemy, "missile frame 1" + at, {80 + 20 * col, 160 + 20 * row, 20, 20}, true});
        }
    cells.push_back({&enemy, "shadow", {0, 180, 14, 7}, true});
    cells.push_back({&item, "spark frame 0", {152, 60, 32, 32}, true});
    cells.push_back({&item, "spark frame 1 (a ring)", {184, 60, 32, 32}, false});
    cells.push_back({&item, "first-aid pack", {248, 59, 20, 20}, true});
    cells.push_back({&item, "ammunition", {268, 59, 20, 20}, true});
    cells.push_back({&item, "old card key", {288, 59, 20, 20}, true});
    cells.push_back({&item, "table (open between its legs)", {252, 0, 68, 60}, false});
    cells.push_back({&item, "zone marker", {300, 100, 14, 36}, true});

    std::vector<std::pair<const Sheet*, plat::Picture>> loaded;
    for (const Sheet* s : {&chr, &enemy, &item}) {
        plat::Picture p = BuiltIn(s->name);
        ASSERT_TRUE(p);
        EXPECT_EQ(Pixel(p, 0, 0), s->key) << s->name << ": the top-left pixel is the key colour";
        loaded.emplace_back(s, std::move(p));
    }
    auto pictureOf = [&](const Sheet* s) -> const plat::Picture& {
        for (const auto& [sheet, p] : loaded)
            if (sheet == s) return p;
        return loaded.front().second;
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.sheet->name + ": " + c.what);
        const plat::Picture& p = pictureOf(c.sheet);
        EXPECT_GT(OpaquePixels(p, c.r, c.sheet->key), c.r.w * c.r.h / 12) << "the cell is (nearly) empty";
        for (int gap : EnclosedGaps(p, c.r, c.sheet->key)) {
            if (c.solid)
                ADD_FAILURE() << "a see-through place of " << gap << " pixels inside the figure";
            else
                EXPECT_GT(gap, 2) << "a stray see-through pixel inside the figure";
        }
    }

    const plat::Picture& items = pictureOf(&item);
    // The old card key is also the menus' cursor: its first row and last four rows are clear, so the
    // stretched icon stays inside the column the menus erase.
    for (int x = 288; x < 308; ++x) {
        EXPECT_EQ(Pixel(items, x, 59), 0u) << "card key row 0, x " << x;
        for (int y = 75; y < 79; ++y)
            EXPECT_EQ(Pixel(items, x, y), 0u) << "card key x " << x << " y " << y;
    }
    // The wait screen stretches the chaser looking down over the whole screen: an eyeball, not a blot.
    const plat::Picture& enemies = pictureOf(&enemy);
    EXPECT_GT(OpaquePixels(enemies, {60, 0, 20, 20}, 0x0000FF), 150);
}

// Cells copied without the key: the menu labels, the gauges and the message strip are whole pictures.
TEST(ContentSheets, UnkeyedCellsMatchWhereTheyAreCopied) {
    plat::Picture items = BuiltIn("imgItem.png");
    plat::Picture title = plat::LoadPicture(DataFile("menu2.jpg"));
    ASSERT_TRUE(items);
    ASSERT_TRUE(title);
    // A lit label replaces its place on the title: the title is dark there, so no box shows around it.
    struct Label {
        Rect cell;
        int dx, dy;
    };
    for (const Label& l : {Label{{0, 0, 151, 30}, 74, 92}, Label{{0, 30, 151, 37}, 74, 122},
                           Label{{0, 70, 151, 30}, 74, 162}}) {
        int lit = 0;
        for (int y = 0; y < l.cell.h; ++y)
            for (int x = 0; x < l.cell.w; ++x) {
                const std::uint32_t c = Pixel(items, l.cell.x + x, l.cell.y + y);
                lit += ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200;
            }
        EXPECT_GT(lit, 60) << "label at y " << l.dy << " has its white lettering";
        for (int x = 0; x < l.cell.w; ++x)
            for (int y : {l.dy, l.dy + l.cell.h - 1}) {
                const std::uint32_t c = Pixel(title, l.dx + x, y);
                const int sum = static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF));
                EXPECT_LT(sum, 60) << "title under the label's edge at (" << l.dx + x << ", " << y << ")";
            }
    }
    // The gauge's number is printed at (16, 10) of it: the gauge is dark there in both pictures.
    for (int gy : {0, 30})
        for (int y = 10; y < 23; ++y)
            for (int x = 16; x < 40; ++x) {
                const std::uint32_t c = Pixel(items, 152 + x, gy + y);
                EXPECT_LT((c >> 16) & 0xFF, 120u) << "gauge " << gy << " at (" << x << ", " << y << ")";
            }
}

TEST(ContentSounds, EverySoundDecodesAndIsShort) {
    for (const char* name :
         {"menu.wav", "ban.wav", "gun.wav", "gun2.wav", "dm.wav", "crash1.wav", "crash2.wav"}) {
        SCOPED_TRACE(name);
        plat::WavSound sound;
        std::string why;
        ASSERT_EQ(plat::LoadWavFile(DataFile(name), sound, why), 0) << why;
        EXPECT_EQ(sound.fileFormatTag, 1) << "plain PCM";
        ASSERT_GT(sound.Frames(), 0u);
        const double seconds = static_cast<double>(sound.Frames()) / sound.rate;
        EXPECT_GT(seconds, 0.05);
        EXPECT_LT(seconds, 3.0);
        int peak = 0;
        for (std::int16_t s : sound.samples)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 3000) << "audible";
        EXPECT_LT(peak, 32767) << "not clipped";
    }
}

// Reads every field of a text file; the count must be exact: an unquoted comma in a line would split
// it and push the last line out of the screen.
std::vector<std::string> ReadAllFields(const std::string& path) {
    plat::SeqFile file;
    file.Open(path);
    std::vector<std::string> fields;
    while (!file.Eof())
        fields.push_back(file.ReadString());
    return fields;
}

TEST(ContentTexts, FieldCountsAndWidths) {
    plat::Font font;
    font.sizePt = plat::Font::SnapSize(10);
    struct Want {
        std::string name;
        std::size_t fields, shown;
    };
    for (const Want& w :
         {Want{"opening.dat", 11, 10}, Want{"survival.dat", 7, 7}, Want{"absurd.dat", 7, 7}}) {
        SCOPED_TRACE(w.name);
        const auto fields = ReadAllFields(DataFile(w.name));
        ASSERT_EQ(fields.size(), w.fields);
        // Drawn from x 0 on the 300-pixel screen.
        for (std::size_t i = 0; i < w.shown; ++i)
            EXPECT_LE(plat::TextRenderer::Width(fields[i], font), 300) << fields[i];
    }
}

TEST(ContentMovie, PlaysInThePlayAreaForAboutThreeAndAHalfSeconds) {
    const std::string path = DataFile("zrvm01.avi");
    AVFormatContext* ctx = nullptr;
    ASSERT_EQ(avformat_open_input(&ctx, path.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(ctx, nullptr), 0);
    EXPECT_STREQ(ctx->iformat->name, "avi");
    const int v = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(v, 0);
    const AVCodecParameters* par = ctx->streams[v]->codecpar;
    EXPECT_EQ(par->width, 300);
    EXPECT_EQ(par->height, 200);
    EXPECT_TRUE(par->codec_id == AV_CODEC_ID_MPEG4 || par->codec_id == AV_CODEC_ID_MJPEG);
    const double seconds = static_cast<double>(ctx->duration) / AV_TIME_BASE;
    EXPECT_GT(seconds, 3.0);
    EXPECT_LT(seconds, 4.0);
    avformat_close_input(&ctx);
}

}  // namespace
