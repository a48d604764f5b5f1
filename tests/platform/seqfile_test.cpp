/*
 * Checks how delimited text in code page 932 is split into fields and turned into strings and
 * numbers. The input goes in either as bytes in memory or through a temporary file, and typed
 * reads then take one field after another from a single forward position, so the reads must follow
 * the order of the data. Strings come back as UTF-8. Failures are caught with ErrorOf and compared
 * as error codes, among them reading past the end, overflow and a wrong type.
 */
#include <gtest/gtest.h>

#include "support/error_of.h"

#include <filesystem>
#include <fstream>
#include <vector>
#include <unistd.h>

#include "platform/fileio/SeqFile.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/Text.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {
using zqtest::ErrorOf;

// The bytes are taken as code page 932, so Japanese text must pass through Utf8ToCp932 first;
// plain ASCII is the same in both.
SeqFile FromBytes(const std::string& bytes) {
    SeqFile f;
    f.OpenBytes(bytes);
    return f;
}

// Reads text fields until the end.
std::vector<std::string> Strings(const std::string& bytes) {
    SeqFile f = FromBytes(bytes);
    std::vector<std::string> out;
    // Eof must be asked before each read, because a read with no field left raises an error
    // instead of returning an empty string.
    while (!f.Eof())
        out.push_back(f.ReadString());
    return out;
}
}  // namespace

TEST(SeqFile, ReadsARoomFileWrittenInShiftJis) {
    // A room file in the shape the game reads: counts, an item, an enemy, a spot, a door whose texts
    // hold commas, and a wall, spread over lines freely.
    const std::string utf8 =
        "1,0,1,1,1,1\r\n"
        "救急パック,100,50\r\n"
        "1, 20.5 ,30\r\n"
        "\"棚の上に、何かがある\",120,80,6\r\n"
        "0,0,20,0,20,10,0,10,4,2,カードキー,\"ロックされている。\r\nカードキーが必要だ、\",270,100\r\n"
        "10,10,50,10\n50,60,10,60";
    SeqFile f = FromBytes(Utf8ToCp932(utf8));
    std::vector<int> counts;
    for (int i = 0; i < 6; ++i)
        counts.push_back(f.ReadByte());
    EXPECT_EQ(counts, (std::vector<int>{1, 0, 1, 1, 1, 1}));
    EXPECT_EQ(f.ReadString(), "救急パック");
    EXPECT_EQ(f.ReadInt32(), 100);
    EXPECT_EQ(f.ReadInt32(), 50);
    EXPECT_EQ(f.ReadByte(), 1);
    EXPECT_FLOAT_EQ(f.ReadSingle(), 20.5f);
    EXPECT_FLOAT_EQ(f.ReadSingle(), 30.0f);
    EXPECT_EQ(f.ReadString(), "棚の上に、何かがある");
    EXPECT_EQ(f.ReadInt16(), 120);
    EXPECT_EQ(f.ReadInt16(), 80);
    EXPECT_EQ(f.ReadByte(), 6);
    // Eight coordinates of the door, which stand before its two byte values on the same line.
    for (int expected : {0, 0, 20, 0, 20, 10, 0, 10})
        EXPECT_EQ(f.ReadInt32(), expected);
    EXPECT_EQ(f.ReadByte(), 4);
    EXPECT_EQ(f.ReadByte(), 2);
    EXPECT_EQ(f.ReadString(), "カードキー");
    EXPECT_EQ(f.ReadString(), "ロックされている。\r\nカードキーが必要だ、");
    EXPECT_EQ(f.ReadInt16(), 270);
    EXPECT_EQ(f.ReadInt16(), 100);
    // The bare line feed after the fourth number separates fields just as a comma does, so one
    // loop reads across both lines.
    for (int expected : {10, 10, 50, 10, 50, 60, 10, 60})
        EXPECT_EQ(f.ReadInt32(), expected);
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(ErrorOf([&] { f.ReadInt32(); }), err::InputPastEnd);
}

TEST(SeqFile, FieldRules) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> fields;
    };
    // A comma or a line end closes a field, and CR LF counts as one line end. In "a,\r\nb" the
    // comma closes "a", the line end closes an empty field, and "b" follows, giving three fields.
    const Case cases[] = {
        {"every kind of line end", "a,b\r\nc\nd\re", {"a", "b", "c", "d", "e"}},
        {"blanks around unquoted text", "  lead, trail  ,\tx\t", {"lead", "trail", "x"}},
        {"inner blanks stay", "a  b,c", {"a  b", "c"}},
        {"quoted comma", "\"has, comma\",next", {"has, comma", "next"}},
        {"quoted blanks stay", "\"  both  \"", {"  both  "}},
        {"text after the closing quote is dropped", "\"q\" junk,next", {"q", "next"}},
        {"empty between commas", "a,,b", {"a", "", "b"}},
        {"empty line", "a\r\n\r\nb", {"a", "", "b"}},
        {"empty quoted", "\"\",x", {"", "x"}},
        {"quoted across lines", "\"one\r\ntwo\",x", {"one\r\ntwo", "x"}},
        {"unterminated quote runs to the end", "\"open, to the end", {"open, to the end"}},
        {"no line end at the end", "x", {"x"}},
        {"a quote inside unquoted text", "say \"hi\",x", {"say \"hi\"", "x"}},
        {"comma right before the line end", "a,\r\nb", {"a", "", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Strings(c.bytes), c.fields) << c.name;
    // An unquoted comma splits the field, and every later field shifts by one; the Japanese comma is
    // text like any other.
    EXPECT_EQ(Strings(Utf8ToCp932("はい,そうです\r\n次\r\n")),
              (std::vector<std::string>{"はい", "そうです", "次"}));
    EXPECT_EQ(Strings(Utf8ToCp932("はい、そうです\r\n次\r\n")),
              (std::vector<std::string>{"はい、そうです", "次"}));
}

TEST(SeqFile, ShiftJisSecondBytesAreNotTakenForDelimitersOrBlanks) {
    // 表 and ソ end in 0x5C, 能 in 0x5C, ー in 0x5B; 　 (full-width blank) is 0x81 0x40.
    const std::string bytes = Utf8ToCp932("表示,ソフト能力\r\n\"ー\"\r\n　全角　\r\n");
    EXPECT_EQ(Strings(bytes), (std::vector<std::string>{"表示", "ソフト能力", "ー", "　全角　"}));
}

// The bad lead byte alone is replaced and the blank after it survives, so a broken character
// cannot swallow a delimiter that follows. The expected bytes EF BF BD are U+FFFD in UTF-8.
TEST(SeqFile, BytesThatAreNoCharacterBecomeReplacementCharacters) {
    // A lead byte followed by a blank, a lone second-range byte, and a lead byte cut off by the end.
    EXPECT_EQ(Strings("\x81 x,\xFD,ok,\x82"),
              (std::vector<std::string>{"\xEF\xBF\xBD x", "\xEF\xBF\xBD", "ok", "\xEF\xBF\xBD"}));
}

TEST(SeqFile, NumberFields) {
    SeqFile f = FromBytes("1,2.5,3.5,-2.5,\"12\", 7 ,,1e2\r\n\r\n255");
    EXPECT_EQ(f.ReadInt16(), 1);
    // With 3.5 giving 4 and -2.5 giving -2 below, this rules out both truncation and rounding
    // halves away from zero.
    EXPECT_EQ(f.ReadInt16(), 2);  // halves to even
    EXPECT_EQ(f.ReadInt16(), 4);
    EXPECT_EQ(f.ReadInt32(), -2);
    EXPECT_EQ(f.ReadByte(), 12);  // a quoted number is still a number
    EXPECT_EQ(f.ReadInt16(), 7);
    EXPECT_EQ(f.ReadInt16(), 0);  // empty field
    EXPECT_DOUBLE_EQ(f.ReadDouble(), 100.0);
    EXPECT_EQ(f.ReadInt32(), 0);  // empty line
    EXPECT_EQ(f.ReadByte(), 255);
    EXPECT_TRUE(f.Eof());

    struct Bad {
        const char* bytes;
        // Selects the read method in the switch below.
        int type;  // 0 byte, 1 16-bit, 2 32-bit, 3 float
        int error;
    };
    // The range is checked after rounding: 255.5 becomes 256, one too many for a byte. Digits
    // followed by letters are refused whole, not read as 12. Input that is empty or only blanks
    // has no field and raises an error, unlike the empty field between commas above, which reads
    // as 0.
    const Bad bad[] = {
        {"256", 0, err::Overflow},     {"-1", 0, err::Overflow},         {"255.5", 0, err::Overflow},
        {"32768", 1, err::Overflow},   {"2147483648", 2, err::Overflow}, {"1e39", 3, err::Overflow},
        {"abc", 1, err::TypeMismatch}, {"12abc", 2, err::TypeMismatch},  {"救急", 2, err::TypeMismatch},
        {"1 2", 1, err::TypeMismatch}, {"", 1, err::InputPastEnd},       {"   ", 2, err::InputPastEnd},
    };
    for (const Bad& b : bad) {
        // Each case gets its own reader, so a failed read cannot affect the next case.
        SeqFile g = FromBytes(Utf8ToCp932(b.bytes));
        int e = ErrorOf([&] {
            switch (b.type) {
                case 0:
                    g.ReadByte();
                    break;
                case 1:
                    g.ReadInt16();
                    break;
                case 2:
                    g.ReadInt32();
                    break;
                default:
                    g.ReadSingle();
                    break;
            }
        });
        EXPECT_EQ(e, b.error) << '"' << b.bytes << '"';
    }
}

TEST(SeqFile, ReadingPastTheEnd) {
    // Eleven fields wanted, ten there: the eleventh read fails.
    SeqFile f = FromBytes("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n");
    // The line end after 10 closes that field without starting an eleventh.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(f.ReadString().empty());
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(ErrorOf([&] { f.ReadString(); }), err::InputPastEnd);
    EXPECT_EQ(ErrorOf([] { FromBytes("").ReadString(); }), err::InputPastEnd);
    // A trailing empty line is one more empty field, then the end.
    SeqFile g = FromBytes("a\r\n\r\n");
    EXPECT_EQ(g.ReadString(), "a");
    EXPECT_FALSE(g.Eof());
    EXPECT_EQ(g.ReadString(), "");
    EXPECT_TRUE(g.Eof());
}

TEST(SeqFile, OpeningFiles) {
    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("zq-seqfile-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Binary mode keeps CR LF as written, and the temporary stream closes at the end of this
    // statement, so the file is complete before it is opened below.
    std::ofstream(dir / "opening.dat", std::ios::binary) << Utf8ToCp932("\"一行目、です\"\r\n二行目\r\n");

    SeqFile f;
    f.Open((dir / "opening.dat").string());
    EXPECT_TRUE(f.IsOpen());
    EXPECT_EQ(f.ReadString(), "一行目、です");
    EXPECT_EQ(f.ReadString(), "二行目");
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    // A closed reader reports a bad file number, not the end of input.
    EXPECT_EQ(ErrorOf([&] { f.ReadString(); }), err::BadFileNumber);

    // A missing file, a missing folder and a file used as a folder all give the same error; only
    // opening an existing folder differs.
    EXPECT_EQ(ErrorOf([&] { f.Open((dir / "map99.std").string()); }), err::FileNotFound);
    EXPECT_EQ(ErrorOf([&] { f.Open((dir / "no-folder" / "map1.std").string()); }), err::FileNotFound);
    EXPECT_EQ(ErrorOf([&] { f.Open((dir / "opening.dat" / "x").string()); }), err::FileNotFound);
    EXPECT_EQ(ErrorOf([&] { f.Open(dir.string()); }), err::PathFileAccess);
    EXPECT_FALSE(f.IsOpen());
    fs::remove_all(dir);
}
