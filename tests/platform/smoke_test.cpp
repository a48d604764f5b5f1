/*
 * Checks that the asset lookup links and finds nothing for an unknown name.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Assets.h"

TEST(Build, AssetTableLinks) { EXPECT_TRUE(plat::FindAsset("no-such-asset").empty()); }
