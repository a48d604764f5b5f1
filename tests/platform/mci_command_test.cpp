// The movie command strings: words and quotes, the commands the game sends, and what is refused.
#include <gtest/gtest.h>

#include "platform/mci/MciCommand.h"

using namespace plat;
using namespace plat::mci;

namespace {

// Tests the two layers that read a movie command. SplitWords cuts the string into words, and
// ParseCommand turns them into a Command with a verb, a device and whatever options were given.
// Both return an error code, zero for success, and nothing is played. The helper here checks that
// code on each call and hands back the words, so a test can compare them directly.
std::vector<std::string> Split(std::string_view text, MCIERROR expected = mcierr::None) {
    std::vector<std::string> words;
    EXPECT_EQ(SplitWords(text, words), expected) << text;
    return words;
}

TEST(MciWords, BlanksSeparateAndQuotesHoldBlanks) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Split("play avi01"), (V{"play", "avi01"}));
    // A tab separates like a space, and a run of blanks counts as one. Blanks at either end make
    // no empty words.
    EXPECT_EQ(Split("  put\tavi01   window "), (V{"put", "avi01", "window"}));
    EXPECT_EQ(Split("open \"/home/my games/data/zrvm01.avi\" alias a"),
              (V{"open", "/home/my games/data/zrvm01.avi", "alias", "a"}));
    // A quote ends a word and starts the next; an empty pair is an empty word.
    EXPECT_EQ(Split("open a\"b c\"d"), (V{"open", "a", "b c", "d"}));
    EXPECT_EQ(Split("open \"\""), (V{"open", ""}));
    EXPECT_EQ(Split(""), V{});
    // Only the error is checked. What words were gathered before it is left open.
    Split("open \"/no/end alias a", mcierr::UnterminatedQuote);
}

TEST(MciCommand, TheGamesCommands) {
    Command c;
    ASSERT_EQ(ParseCommand("open \"/games/zq/data/zrvm01.avi\" alias avi01 parent 258 style child wait", c),
              0u);
    EXPECT_EQ(c.verb, Verb::Open);
    // The quotes are gone, and device holds the word after the verb: a file for open, an alias for
    // the commands that follow.
    EXPECT_EQ(c.device, "/games/zq/data/zrvm01.avi");
    EXPECT_EQ(c.alias, "avi01");
    // The parent window is given as a decimal number in the text.
    EXPECT_EQ(c.parent, 258);
    EXPECT_EQ(c.style, "child");
    EXPECT_TRUE(c.wait);

    ASSERT_EQ(ParseCommand("put avi01 window at 0 0 300 200 wait", c), 0u);
    EXPECT_EQ(c.verb, Verb::Put);
    // The rectangle is optional in a Command, so it is asserted before its members are read. The
    // four numbers are left, top, width and height, so 300 and 200 are a size and not a far
    // corner.
    ASSERT_TRUE(c.window);
    EXPECT_EQ(c.window->left, 0);
    EXPECT_EQ(c.window->width, 300);
    EXPECT_EQ(c.window->height, 200);

    ASSERT_EQ(ParseCommand("play avi01", c), 0u);
    EXPECT_EQ(c.verb, Verb::Play);
    // The same Command was filled by a put with "wait" just before, so false here also shows that
    // a parse clears what the last one left.
    EXPECT_FALSE(c.wait);
    EXPECT_FALSE(c.from);

    ASSERT_EQ(ParseCommand("stop avi01 wait", c), 0u);
    EXPECT_EQ(c.verb, Verb::Stop);
    ASSERT_EQ(ParseCommand("close avi01 wait", c), 0u);
    EXPECT_EQ(c.verb, Verb::Close);
    EXPECT_EQ(c.device, "avi01");
}

TEST(MciCommand, KeywordsIgnoreCaseAndValuesKeepIt) {
    Command c;
    // Words from a fixed vocabulary are lowered, so AVIVideo becomes "avivideo" and CHILD becomes
    // "child". File names and aliases keep the case they were written in.
    ASSERT_EQ(ParseCommand("OPEN C:/Data/Movie.AVI Type AVIVideo ALIAS Clip Style CHILD Notify", c), 0u);
    EXPECT_EQ(c.device, "C:/Data/Movie.AVI");
    EXPECT_EQ(c.alias, "Clip");
    EXPECT_EQ(c.type, "avivideo");
    EXPECT_EQ(c.style, "child");
    EXPECT_TRUE(c.notify);
    ASSERT_EQ(ParseCommand("Play clip FROM 500 To 1500 WAIT", c), 0u);
    // Both positions are optional. Their absence is not the same as 0, as the plain play above
    // shows.
    EXPECT_EQ(c.from, 500);
    EXPECT_EQ(c.to, 1500);
    EXPECT_TRUE(c.wait);
    // Without an alias the file is the device's name.
    ASSERT_EQ(ParseCommand("open movie.avi", c), 0u);
    EXPECT_EQ(c.alias, "movie.avi");
    ASSERT_EQ(ParseCommand("status clip Mode", c), 0u);
    EXPECT_EQ(c.statusItem, "mode");
}

TEST(MciCommand, WhatIsRefused) {
    // A keyword with its value cut off is a missing parameter, and one given twice is a conflict.
    // Numbers must be digits throughout and fit the integer: "2OO" has letters in it, and
    // 99999999999 is too large. UnsupportedFunction is for words the parser knows but does not
    // carry out, such as "repeat", while a word it does not know gives UnrecognizedKeyword.
    const struct {
        const char* command;
        MCIERROR error;
    } cases[] = {
        {"", mcierr::UnrecognizedCommand},
        {"rewind avi01", mcierr::UnrecognizedCommand},
        {"open", mcierr::MissingParameter},
        {"play", mcierr::MissingParameter},
        {"open \"\" alias a", mcierr::MissingParameter},
        {"open a.avi alias", mcierr::MissingParameter},
        {"open a.avi alias a alias b", mcierr::ConflictingFlags},
        {"open a.avi parent window", mcierr::BadInteger},
        {"open a.avi parent 12x", mcierr::BadInteger},
        {"open a.avi style sideways", mcierr::UnrecognizedKeyword},
        {"open a.avi alias a loudly", mcierr::UnrecognizedKeyword},
        // What an unquoted path with a blank turns into: its second half is no keyword.
        {"open /home/my games/data/zrvm01.avi alias avi01 wait", mcierr::UnrecognizedKeyword},
        {"put avi01 window 0 0 300 200", mcierr::MissingParameter},
        {"put avi01 window at 0 0 300", mcierr::MissingParameter},
        {"put avi01 window at 0 0 300 2OO", mcierr::BadInteger},
        {"put avi01 window at 0 0 99999999999 200", mcierr::BadInteger},
        {"put avi01 wait", mcierr::MissingParameter},
        {"put avi01 destination at 0 0 10 10", mcierr::UnsupportedFunction},
        {"play avi01 from", mcierr::MissingParameter},
        {"play avi01 from 1 from 2", mcierr::ConflictingFlags},
        {"play avi01 repeat", mcierr::UnsupportedFunction},
        {"stop avi01 now", mcierr::UnrecognizedKeyword},
        {"status avi01", mcierr::MissingParameter},
        {"status avi01 volume", mcierr::UnrecognizedKeyword},
        {"close \"avi01", mcierr::UnterminatedQuote},
    };
    for (const auto& t : cases) {
        // A new Command for each case, so nothing from a half-read command carries over to the
        // next.
        Command c;
        EXPECT_EQ(ParseCommand(t.command, c), t.error) << t.command;
    }
}

}  // namespace
