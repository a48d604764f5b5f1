#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/Rnd.h"
#include "support/sim_fixture.h"

using namespace plat;

namespace {
// Every test starts and ends on the program's initial state.
class RndTest : public ::testing::Test {
  protected:
    void SetUp() override { SetRndState(kRndInitialSeed); }
    void TearDown() override { SetRndState(kRndInitialSeed); }
    static std::vector<float> Draw(int n) {
        std::vector<float> v;
        for (int i = 0; i < n; ++i)
            v.push_back(Rnd());
        return v;
    }
};
}  // namespace

// The sequence every run of the original program started with.
TEST_F(RndTest, StartsWithTheRuntimesSequence) {
    const float expected[] = {0.7055475f, 0.533424f,   0.5795186f, 0.2895625f, 0.301948f,
                              0.7747401f, 0.01401764f, 0.7607236f, 0.81449f,   0.7090379f};
    for (float e : expected)
        EXPECT_NEAR(Rnd(), e, 5e-7f);
}

TEST_F(RndTest, FractionsStayBelowOne) {
    // The largest state gives the largest fraction, which must still be below 1 as a float.
    SetRndState(0xFFFFFF);
    EXPECT_LT(Rnd(0), 1.0f);
    for (float f : Draw(100000)) {
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
}

TEST_F(RndTest, ArgumentForms) {
    float first = Rnd();
    EXPECT_EQ(Rnd(0), first);  // 0 repeats the last fraction
    EXPECT_EQ(Rnd(0), first);
    EXPECT_NE(Rnd(1), first);  // positive draws on

    // A negative argument restarts from the number: the same number, the same sequence.
    EXPECT_NEAR(Rnd(-1), 0.224007f, 5e-7f);
    std::vector<float> a = Draw(5);
    Rnd(-1);
    EXPECT_EQ(Draw(5), a);
}

TEST_F(RndTest, RandomizeMixesTheSeedIntoTheMiddleBits) {
    // Two states that differ only above the low byte become the same state.
    SetRndState(0x123456);
    Randomize(12345.678);
    std::uint32_t s1 = RndState();
    std::vector<float> a = Draw(8);
    SetRndState(0xABCD56);
    Randomize(12345.678);
    EXPECT_EQ(RndState(), s1);
    EXPECT_EQ(Draw(8), a);
    EXPECT_EQ(s1 & 0xFF, 0x56u);

    // Different seeds and different low bytes give different sequences.
    SetRndState(0x123456);
    Randomize(54321.0);
    EXPECT_NE(Draw(8), a);
    SetRndState(0x123457);
    Randomize(12345.678);
    EXPECT_NE(RndState(), s1);
}

TEST_F(RndTest, RandomizeFromTheClockRepeatsOnTheSameClock) {
    zqtest::ScopedSimHost sim;
    EXPECT_EQ(RndState(), kRndInitialSeed);  // the platform reset starts the program's sequence again
    sim->SetClock(45296789);                 // 12:34:56.789 after midnight
    Randomize();
    std::vector<float> a = Draw(8);
    SetRndState(kRndInitialSeed);
    Randomize();
    EXPECT_EQ(Draw(8), a);
    // The same time of day on another day is the same seed.
    SetRndState(kRndInitialSeed);
    sim->SetClock(45296789 + 86400000ull);
    Randomize();
    EXPECT_EQ(Draw(8), a);
    // Ten seconds later (the next ambient tick) is another sequence.
    SetRndState(kRndInitialSeed);
    sim->SetClock(45306789);
    Randomize();
    EXPECT_NE(Draw(8), a);
}
