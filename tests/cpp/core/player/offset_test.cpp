/*
 * Checks how a status text made of a label, milliseconds and a sign word, parted by colons,
 * becomes a line to show and a marker step. A value at the 60000 limit still parses but reports no
 * change, while a text out of form gives no result at all.
 */
#include "core/player/offset.h"

#include <gtest/gtest.h>

namespace player = kiv::player;

TEST(OffsetStatus, LineAndMarkerStep) {
    struct Case {
        const char* text;
        int step;
        const char* line;
    };
    // Milliseconds turn into seconds without needless zeros: 1400 gives 1.4s. A fraction is cut
    // first, so 12.9 counts as 12 and gives 0.012s.
    const Case cases[] = {
        {"Delayed by: 200:neg", -1, "Delayed by 0.2s"},
        {"Ahead by: 1400:pos", +1, "Ahead by 1.4s"},
        {": 0:neg", -1, " 0.0s"},
        {"Delayed by: 1234:neg", -1, "Delayed by 1.234s"},
        {"Delayed by: 59800:neg", -1, "Delayed by 59.8s"},  // kept one step short of the limit
        {"Verzögert um: 1200 : neg ", -1, "Verzögert um 1.2s"},
        {"Décalage : avance: 600:pos", +1, "Décalage : avance 0.6s"},  // a label with a colon
        {"x: 12.9:pos", +1, "x 0.012s"},
    };
    for (const Case& c : cases) {
        auto s = player::offset_status(c.text);
        // ASSERT leaves the test here, so an empty result is not dereferenced below.
        ASSERT_TRUE(s) << c.text;
        EXPECT_TRUE(s->change);
        EXPECT_EQ(s->marker_step, c.step) << c.text;
        EXPECT_EQ(s->line, c.line);
    }
}

TEST(OffsetStatus, TheLimitChangesNothing) {
    for (const char* t : {"Delayed by: 60000:neg", "Ahead by: 60000:pos"}) {
        auto s = player::offset_status(t);
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->change);
    }
}

TEST(OffsetStatus, TextsThatAreNoStatus) {
    for (const char* t : {"", "Delayed by", "Delayed by: 200", ":200", "a: b:neg", "a: 0x10:neg"})
        EXPECT_FALSE(player::offset_status(t)) << t;
}
