// The test driver checks both texts' buffers at every key poll, so that every command test also
// checks the buffer: a broken one fails the test with the invariant it breaks.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/editor_harness.h"

namespace jex {
namespace {

using test::EditorRun;

TEST(BufferCheck, ABufferBrokenBetweenKeysFailsTheTestWithTheInvariant) {
    struct Case {
        const char* name;
        void (*breaks)(FileState& f);
        const char* reported;
    } const cases[] = {
        {"boundary byte", [](FileState& f) { f.text()[2] = 'x'; },
         "the active text's buffer breaks an invariant after key 2: the lower boundary byte is "
         "a CR"},
        {"stored byte", [](FileState& f) { f.text()[3] = 0x89; },
         "after key 2: a stored byte is 7-bit or a packed 20h-7Fh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorRun run;
        run.start();
        run.platform.type("ab");
        bool broken = false;
        run.platform.when_waiting = [&] {
            if (broken) return;
            broken = true;
            c.breaks(run.ed().active);
            run.platform.type("c");
        };
        testing::TestPartResultArray failures;
        {
            testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &failures);
            run.resume();
        }
        ASSERT_EQ(failures.size(), 1);
        EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find(c.reported),
                  std::string::npos)
            << failures.GetTestPartResult(0).message();
        EXPECT_EQ(run.platform.script.size(), 1u) << "the run ends at the broken buffer";
    }
}

} // namespace
} // namespace jex
