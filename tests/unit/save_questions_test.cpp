// What a text knows of its file, driven by keys on the test platform: the notice of bytes a
// load changed, and the questions before a save writes over the text's file (bytes JEX
// changed, the file changed on disk since, a file that could not be read), asked only where
// that file is at stake.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/screen/display.h"
#include "tests/support/editor_harness.h"

namespace jex {
namespace {

using test::ctrl;
using test::EditorRun;

// Plays a user at the keyboard: Session queues keys, lets the editor run until it waits, and
// answers the Y/N questions it finds on the message row. Its save returns the questions that ^KS
// asked, and the tests compare these, the files on disk and the editor's state with what is
// expected. Files are changed behind the editor's back between load and save to provoke the
// questions. Answering N must leave the disk alone and the question open; answering Y writes the
// text and settles it.
const std::string kK = ctrl('K');
const std::string kAltF = "\xA1";
// Compared with the whole trimmed message row, so the wording must match the editor's to the
// character.
constexpr char kJexChanged[] = "File had bytes JEX changed; save anyway? (Y/N):";
constexpr char kChangedOnDisk[] = "File changed on disk; overwrite? (Y/N):";

// Strips blanks at both ends: "  ab " loses its last blank, then starts at index 2 and gives "ab".
// A row of blanks gives an empty string.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first);
}

std::string message(EditorRun& r) {
    return trimmed(r.row(first_text_row(r.ed())));
}

// An editor in insert mode whose Y/N questions are answered from `answers`, one character
// each; the questions asked are collected in `asked`.
struct Session {
    EditorRun r;
    // Used up from the front, one character per question. What is left over stays until the next
    // assignment.
    std::string answers;
    std::vector<std::string> asked;

    // Insert mode makes typed text go in front of what was loaded. The callback holds this, so a
    // Session must stay where it was built.
    Session() {
        r.settings.config.default_insert = kYes;
        r.platform.when_waiting = [this] {
            const std::string row = message(r);
            // A row without a question is left alone, and so is a question when no answer is at
            // hand: it is then neither answered nor recorded.
            if (row.find("(Y/N)") == std::string::npos || answers.empty()) return;
            asked.push_back(row);
            r.platform.type(answers.substr(0, 1));
            answers.erase(0, 1);
        };
    }
    // The keys are queued before the editor starts, so it reads them as soon as the file named in
    // tail is loaded.
    void start(const std::string& tail, const std::string& keys = "") {
        r.platform.type(keys);
        r.start(tail);
    }
    void keys(const std::string& keys) {
        r.platform.type(keys);
        r.resume();
    }
    // ^KS with these answers to its questions; returns the questions it asked.
    std::vector<std::string> save(const std::string& with_answers) {
        // Cleared first, so the result holds only the questions of this one save.
        asked.clear();
        answers = with_answers;
        keys(kK + "s");
        return asked;
    }
    std::string file(const std::string& name) const {
        // The marker keeps a missing file apart from an empty one.
        return r.platform.file_exists(name) ? r.platform.read_file(name) : "(none)";
    }
};

using Questions = std::vector<std::string>;

TEST(BytesJexChanged, TheLoadTellsAndASaveOverTheFileAsksUntilAnsweredYes) {
    Session s;
    // The two bytes of the accented letter each lose their top bit: C3 becomes 43, "C", and A9
    // becomes 29, ")". That makes the count 2 in the notice and "cafC)" in the saved text.
    s.r.platform.write_file("notes.txt", "This is caf\xC3\xA9.\r\n\x1A");
    s.start("notes.txt");
    EXPECT_EQ(message(s.r), "[[[ 8-bit or Control Bytes Changed: 2 ]]]");
    EXPECT_TRUE(s.r.ed().active.changed_by_jex);

    EXPECT_EQ(s.save("n"), Questions{kJexChanged});
    EXPECT_EQ(s.file("notes.txt"), "This is caf\xC3\xA9.\r\n\x1A");
    EXPECT_EQ(s.file("notes.BAK"), "(none)");
    // Escape counts as N. The question comes up again because the N before it did not settle it.
    EXPECT_EQ(s.save("\x1B"), Questions{kJexChanged});
    EXPECT_EQ(s.file("notes.txt"), "This is caf\xC3\xA9.\r\n\x1A");

    EXPECT_EQ(s.save("y"), Questions{kJexChanged});
    EXPECT_EQ(s.file("notes.txt"), "This is cafC).\r\n\x1A");
    // The backup holds the bytes as they were before JEX changed them, so the accented letter can
    // still be recovered.
    EXPECT_EQ(s.file("notes.BAK"), "This is caf\xC3\xA9.\r\n\x1A");
    // The file now holds the text: no question again.
    s.keys("!");
    // A "y" is supplied although no question is expected: without an answer at hand, a question
    // would not be recorded.
    EXPECT_EQ(s.save("y"), Questions{});
    EXPECT_EQ(s.file("notes.txt"), "!This is cafC).\r\n\x1A");
}

TEST(BytesJexChanged, OnlyASaveOverTheFileTheBytesCameFromAsks) {
    struct Case {
        const char* what;
        std::string keys; // typed after the load, before ^KS: they ask nothing
        Questions asked;  // by ^KS then
    };
    // Giving the text another name frees it from the question, and giving it the old name back
    // brings the question back: the guard belongs to the file, not to the save command.
    const std::string to_other = kK + "n" + "other.txt\r";
    const Case cases[] = {
        {"^KS over the file", "", {kJexChanged}},
        {"^KN to another name", to_other, {}},
        {"^KN away and back again", to_other + kK + "n" + "8bit.txt\r", {kJexChanged}},
        {"^KW of the whole text to another file",
         kK + "b" + ctrl('Q') + "c" + kK + "k" + kK + "w" + "block.txt\r",
         {kJexChanged}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.r.platform.write_file("8bit.txt", "\xE9t\xE9\r\n");
        s.start("8bit.txt", " "); // the notice acknowledged
        // An answer lies ready while the keys run, so a question asked too early would show up in
        // asked.
        s.answers = "y";
        s.keys(c.keys);
        EXPECT_EQ(s.asked, Questions{});
        EXPECT_EQ(s.save("y"), c.asked);
        EXPECT_EQ(s.r.ed().error, error_none);
        // E9 without its top bit is 69, "i", which gives "iti". Read under the text's current
        // name, which is other.txt in the second case and 8bit.txt in the others.
        EXPECT_EQ(s.file(s.r.ed().active.file_name), "iti\r\n\x1A");
    }
}

TEST(BytesJexChanged, ReadingAFileInTellsButLeavesTheTextsOwnFileUnguarded) {
    Session s;
    s.r.platform.write_file("a.txt", "plain\r\n");
    s.r.platform.write_file("8bit.txt", "\xE9t\x02\r\n");
    s.start("a.txt", kK + "r" + "8bit.txt\r");
    EXPECT_EQ(message(s.r), "[[[ 8-bit or Control Bytes Changed: 2 ]]]");
    EXPECT_FALSE(s.r.ed().active.changed_by_jex);
    EXPECT_EQ(s.save(""), Questions{});
    // Both bytes count as changed, but in different ways: E9 becomes "i", while the control byte
    // 02 is dropped. The text's own file was loaded unchanged, hence no question.
    EXPECT_EQ(s.file("a.txt"), "it\r\nplain\r\n\x1A");
}

TEST(ChangedOnDisk, ASaveOverAFileChangedSinceAsks) {
    struct Case {
        const char* what;
        const char* name;
        // Runs between the load and the first save, in the place of another program or of the
        // user.
        std::function<void(Session&)> meanwhile;
        bool asks;
        // What the file must hold after the answer N; left empty where no question is expected.
        std::string file_after_n;
    };
    const auto nothing = [](Session&) {};
    const auto rewrite = [](Session& s) { s.r.platform.write_file("f.txt", "another, longer\n"); };
    // Same length and same bytes, so comparing contents or size would miss it. The rename puts a
    // different file under the name.
    const auto replace = [](Session& s) {
        s.r.platform.write_file("g.txt", "old\n"); // the same bytes, another file
        rename("g.txt", "f.txt");
    };
    const auto remove = [](Session&) { unlink("f.txt"); };
    const auto appear = [](Session& s) { s.r.platform.write_file("new.txt", "theirs\n"); };
    // f.txt does change on disk, but the text is now moved.txt, and a save no longer touches the
    // changed file.
    const auto rename_work = [](Session& s) {
        s.r.platform.write_file("f.txt", "another, longer\n");
        s.keys(kK + "n" + "moved.txt\r");
    };
    const Case cases[] = {
        {"unchanged", "f.txt", nothing, false, ""},
        {"rewritten", "f.txt", rewrite, true, "another, longer\n"},
        {"replaced", "f.txt", replace, true, "old\n"},
        {"removed", "f.txt", remove, true, "(none)"},
        {"a new text whose file appeared", "new.txt", appear, true, "theirs\n"},
        {"a new text, still no file", "new.txt", nothing, false, ""},
        {"a text given a new name", "f.txt", rename_work, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.r.platform.write_file("f.txt", "old\n");
        s.start(c.name, "mine ");
        c.meanwhile(s);
        // Read after meanwhile has run, since the last case renames the text.
        const std::string name = s.r.ed().active.file_name;
        if (c.asks) {
            EXPECT_EQ(s.save("n"), Questions{kChangedOnDisk});
            EXPECT_EQ(s.file(name), c.file_after_n);
            // N does not make the text accept the file on disk, so the same question must come
            // again.
            EXPECT_EQ(s.save("y"), Questions{kChangedOnDisk});
        } else {
            EXPECT_EQ(s.save(""), Questions{});
        }
        EXPECT_EQ(s.r.ed().error, error_none);
        // The text in memory wins over whatever happened on disk, even when the file was removed.
        // A new text holds only what was typed.
        EXPECT_EQ(s.file(name), c.name == std::string("new.txt") ? "mine " : "mine old\n");
        // After the save the text knows the new file: no question again.
        s.keys("!");
        EXPECT_EQ(s.save(""), Questions{});
        EXPECT_EQ(s.file(name).substr(0, 6), "mine !");
    }
}

TEST(ChangedOnDisk, SaveAndExitStaysOnNAndEndsOnY) {
    Session s;
    s.r.platform.write_file("f.txt", "old\n");
    s.start("f.txt", "mine ");
    s.r.platform.write_file("f.txt", "theirs, longer\n");
    s.answers = "n";
    s.keys(kK + "x");
    // N calls off the exit as well as the save; otherwise the unsaved text would be lost.
    EXPECT_FALSE(s.r.exited);
    EXPECT_EQ(s.file("f.txt"), "theirs, longer\n");
    s.answers = "y";
    s.keys(kK + "x");
    EXPECT_TRUE(s.r.exited);
    EXPECT_EQ(s.file("f.txt"), "mine old\n");
}

TEST(ChangedOnDisk, EachTextOfAltFKnowsItsOwnFile) {
    Session s;
    s.r.platform.write_file("a.txt", "first\n");
    s.r.platform.write_file("b.txt", "second\n");
    s.start("a.txt", kAltF + "b.txt\r");
    // Changed while b.txt is the active text, so the change must be noticed later, when a.txt is
    // saved.
    s.r.platform.write_file("a.txt", "first, changed\n");
    EXPECT_EQ(s.save(""), Questions{}); // b.txt is as it was
    s.keys(kAltF);
    EXPECT_EQ(s.save("y"), Questions{kChangedOnDisk});
    // The save after Y writes the a.txt held in memory, and the change made on disk is gone.
    EXPECT_EQ(s.file("a.txt"), "first\n");
}

TEST(UnreadableFile, IsAnIoErrorKeepsItsNameAndASaveOverItAsks) {
    struct Case {
        const char* what;
        const char* tail;
        std::string keys;
    };
    const Case cases[] = {
        {"start-up", "locked.txt", ""},
        {"^KL", "", kK + "l" + "locked.txt\r"},
        {"Alt-F", "", kAltF + "locked.txt\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.r.platform.write_file("locked.txt", "not to be lost\n");
        // Set before the start, so the load fails in each of the three ways of opening the file.
        s.r.platform.unreadable_file = "locked.txt";
        s.start(c.tail, c.keys);
        EXPECT_EQ(message(s.r), "[[[ I/O Error ]]]");
        EXPECT_EQ(s.r.ed().active.file_name, "locked.txt");
        s.keys("mine");
        // The text never saw the file's contents, so the file counts as changed. Without the
        // question, four typed letters would replace everything in it.
        EXPECT_EQ(s.save("n"), Questions{kChangedOnDisk});
        EXPECT_EQ(s.file("locked.txt"), "not to be lost\n");
        EXPECT_EQ(s.save("y"), Questions{kChangedOnDisk});
        EXPECT_EQ(s.file("locked.txt"), "mine");
    }
    // A file that is not there is a new text, as ever: no message, no question.
    Session s;
    s.start("missing.txt", "mine");
    EXPECT_EQ(s.r.ed().active.file_name, "missing.txt");
    EXPECT_EQ(s.save(""), Questions{});
    EXPECT_EQ(s.file("missing.txt"), "mine");
}

} // namespace
} // namespace jex
