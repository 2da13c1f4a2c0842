// The output suppression switches and how the temporary ones nest inside quiet playback.
#include <gtest/gtest.h>

#include "editor/macro/output_switches.h"
#include "tests/support/editor_harness.h"

namespace jex {
namespace {

TEST(OutputSwitches, QuietOffMakesAFullRedrawPendingOnlyWhenItWasOn) {
    test::EditorRun run;
    Editor& ed = run.ed();
    quiet_off(ed);
    EXPECT_FALSE(ed.redraw.full_redraw_pending);
    quiet_on(ed);
    EXPECT_TRUE(ed.display.output_suppressed);
    quiet_off(ed);
    EXPECT_FALSE(ed.display.output_suppressed);
    EXPECT_TRUE(ed.redraw.full_redraw_pending);
}

TEST(OutputSwitches, TemporarySwitchesRestoreTheStateTheyFound) {
    for (const bool quiet : {false, true}) {
        test::EditorRun run;
        Editor& ed = run.ed();
        ed.display.output_suppressed = quiet;
        hold_output(ed);
        EXPECT_TRUE(ed.display.output_suppressed);
        release_output(ed);
        EXPECT_EQ(ed.display.output_suppressed, quiet);

        force_output(ed);
        EXPECT_FALSE(ed.display.output_suppressed);
        unforce_output(ed);
        EXPECT_EQ(ed.display.output_suppressed, quiet);

        // Forcing inside a hold: the hold's suppression comes back, then the hold ends.
        hold_output(ed);
        force_output(ed);
        unforce_output(ed);
        EXPECT_TRUE(ed.display.output_suppressed);
        release_output(ed);
        EXPECT_EQ(ed.display.output_suppressed, quiet);
        EXPECT_FALSE(ed.redraw.full_redraw_pending);
    }
}

} // namespace
} // namespace jex
