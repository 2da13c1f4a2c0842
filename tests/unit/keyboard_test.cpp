// Keyboard input: extended keys, the type-ahead buffer, the idle refresh and resizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/keyboard.h"
#include "editor/core/prompts.h"
#include "editor/core/startup.h"
#include "tests/support/editor_harness.h"

namespace jex {
namespace {

using test::EditorRun;

TEST(PollDos, ExtendedKeysArriveAsOneKeyCode) {
    EditorRun run;
    run.platform.script = {0x00, 0x3B, 'a', 0x00, 0x53};
    Editor& ed = run.ed();
    EXPECT_EQ(poll_dos(ed), 0xBB); // F1
    EXPECT_EQ(poll_dos(ed), 'a');
    EXPECT_EQ(poll_dos(ed), 0xD3); // Del
    EXPECT_EQ(poll_dos(ed), std::nullopt);
}

TEST(TypeAhead, HoldsThirtyKeysAndLeavesTheRestUntilItIsEmpty) {
    EditorRun run;
    Editor& ed = run.ed();
    std::string typed;
    for (int i = 0; i < 35; ++i) typed += char('A' + i);
    run.platform.type(typed);

    for (int i = 0; i < 40; ++i) poll_keyboard(ed);
    EXPECT_EQ(ed.keyboard.type_ahead_count, 30);
    EXPECT_TRUE(ed.keyboard.type_ahead_full);
    EXPECT_EQ(run.platform.script.size(), 5u);

    // Taking keys does not poll again until all thirty are used up.
    std::string taken;
    for (int i = 0; i < 30; ++i) taken += char(*take_key(ed));
    EXPECT_EQ(run.platform.script.size(), 5u);
    EXPECT_EQ(take_key(ed), std::nullopt); // the buffer is found empty: polling resumes
    while (const auto k = take_key(ed)) taken += char(*k);
    EXPECT_EQ(taken, typed);
    EXPECT_FALSE(keys_waiting(ed));
    EXPECT_FALSE(ed.keyboard.type_ahead_full);
}

TEST(TypeAhead, KeysTypedWhileBusyAreAllHandledInOrder) {
    EditorRun run;
    std::string typed;
    for (int i = 0; i < 35; ++i) typed += char('a' + i % 26);
    run.platform.type(typed);
    run.start();
    EXPECT_EQ(run.text(), typed);
}

// Waits for a key with the horizontal shift left unsettled.
struct IdleRefresh : ::testing::Test {
    EditorRun run;
    void SetUp() override { run.start(); }
    bool refreshed_after(int empty_polls, uint8_t delay, uint8_t (*fetch)(Editor&)) {
        Editor& ed = run.ed();
        ed.cfg.hscroll_delay = delay;
        ed.redraw.shift_settled = false;
        for (int i = 0; i < empty_polls; ++i) run.platform.type_empty_poll();
        run.platform.type("a");
        EXPECT_EQ(fetch(ed), 'a');
        return ed.redraw.shift_settled;
    }
};

TEST_F(IdleRefresh, RunsAfterDelayTimesSixteenEmptyPolls) {
    struct Case {
        uint8_t delay;
        int polls;
        bool refreshed;
    };
    const Case cases[] = {{1, 15, false}, {1, 16, true},     {2, 31, false},
                          {2, 32, true},  {0, 65535, false}, {0, 65536, true}};
    for (const Case& c : cases)
        EXPECT_EQ(refreshed_after(c.polls, c.delay, get_key_idle), c.refreshed)
            << int(c.delay) << " " << c.polls;
}

TEST_F(IdleRefresh, NeverRunsOutsideTheCommandLoopsFetch) {
    EXPECT_FALSE(refreshed_after(40, 1, get_key));
    Editor& ed = run.ed();
    ed.redraw.shift_settled = false;
    for (int i = 0; i < 40; ++i) run.platform.type_empty_poll();
    run.platform.type("x\r");
    read_line(ed);
    EXPECT_FALSE(ed.redraw.shift_settled);
}

// A platform that records how long each wait for input may last.
struct TimedPlatform : test::TestPlatform {
    std::vector<int> timeouts;
    bool wait_for_input(int timeout_ms) override {
        timeouts.push_back(timeout_ms);
        return TestPlatform::wait_for_input(timeout_ms);
    }
};

TEST(WaitKey, BlocksWithATimeoutOnlyWhileTheRefreshCouldRun) {
    for (const bool idle : {true, false}) {
        TimedPlatform platform;
        SettingsImage settings = shipped_settings();
        settings.config.hscroll_delay = 1;
        Editor ed(platform, settings);
        try {
            start(ed, {});
        } catch (const test::ScriptFinished&) {
        }
        ed.redraw.shift_settled = false;
        platform.timeouts.clear();
        platform.idle_waits = 0;
        platform.idle_waits_allowed = 1; // one wait runs out, the next ends the script
        try {
            idle ? get_key_idle(ed) : get_key(ed);
        } catch (const test::ScriptFinished&) {
        }
        if (idle) {
            // 15 polls of 10 ms left after the first; once that wait has run out the refresh
            // runs and the wait after it has no limit.
            EXPECT_EQ(platform.timeouts, (std::vector<int>{150, -1}));
            EXPECT_TRUE(ed.redraw.shift_settled);
        } else {
            EXPECT_EQ(platform.timeouts, (std::vector<int>{-1, -1}));
            EXPECT_FALSE(ed.redraw.shift_settled);
        }
    }
}

TEST(WaitKey, TakesANewTerminalSizeWhileWaiting) {
    EditorRun run;
    run.start();
    run.platform.mode = {3, 100, 30};
    run.platform.resized = true;
    run.platform.type_empty_poll();
    run.platform.type("a");
    EXPECT_EQ(get_key(run.ed()), 'a');
    EXPECT_EQ(run.ed().cfg.screen_columns, 100);
    EXPECT_EQ(run.ed().display.bottom_row, 29);
}

} // namespace
} // namespace jex
