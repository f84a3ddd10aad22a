#include "engine/core/register.h"
#include "engine/core/remove_after.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace engine;

// An effect goes `delay` seconds of game time after it starts, whatever the time scale, with its children.
TEST(RemoveAfter, RemovesItsEntityAfterItsDelayOfGameTime) {
    for (const float scale : {1.f, 0.5f}) {
        SCOPED_TRACE(scale);
        test::TestWorld t;
        registerCoreComponents(t.registry);
        World& w = t.make();
        w.time().setTimeScale(scale);
        Entity spark = w.createEntity("spark");
        Entity glow = w.createEntity("glow", spark);
        spark.addComponent<RemoveAfter>().delay = 0.5f;
        w.advanceSeconds(0.45);
        EXPECT_TRUE(spark) << "still there before its delay";
        w.advanceSeconds(0.1);
        EXPECT_FALSE(spark);
        EXPECT_FALSE(glow);
    }
}
