// File names with their mode letter, the settings of each mode, backup names, and the
// directory listing's patterns and entries.
#include <gtest/gtest.h>

#include <string>

#include "editor/files/backup_name.h"
#include "editor/files/directory_entries.h"
#include "editor/files/file_names.h"
#include "tests/support/test_platform.h"

namespace jex {
namespace {

// Checks how a typed answer becomes a file name and mode, what each mode does to the margins and
// display flags, and how backup names and directory listings are formed. The name and mode tests
// share this fixture, built afresh for each test, and look at results through ed.active, where
// parse_file_name and apply_file_mode leave them. Backup names, patterns and listing entries come
// from plain functions and need no editor. Most tests walk a table and print the failing input.
struct NamedEditor : ::testing::Test {
    test::TestPlatform platform;
    SettingsImage settings = shipped_settings();
    // Declared last: members are built in declaration order, so the platform and settings exist
    // before the editor takes them, and they outlive it.
    Editor ed{platform, settings};
};

using ParseFileName = NamedEditor;

// A mode letter counts after a slash or a blank, in either case, and is stored in upper case. A
// letter that is no mode stays in the name after a slash ("notes.txt/x") but fails the answer
// after a blank ("notes.txt x").
TEST_F(ParseFileName, NamesAndModeLetters) {
    struct Case {
        const char* answer;
        bool ok;
        const char* name; // the name afterwards
        char mode;        // the mode afterwards
    };
    const Case cases[] = {
        {"notes.txt/w", true, "notes.txt", 'W'},
        {"notes.txt w", true, "notes.txt", 'W'},
        {"notes.txt/N", true, "notes.txt", 'N'},
        {"Notes.TXT", true, "Notes.TXT", 'A'}, // case kept
        {"  notes.txt  ", true, "notes.txt", 'A'},
        {"notes.txt wide", true, "notes.txt", 'W'}, // after the letter: ignored
        {"/w", true, "old.txt", 'W'},               // only the mode
        {"/n  ", true, "old.txt", 'N'},
        {"/home/ann/notes.txt", true, "/home/ann/notes.txt", 'A'},
        {"/home/ann/notes.txt/n", true, "/home/ann/notes.txt", 'N'},
        {"/w/notes.txt", true, "/w/notes.txt", 'A'}, // a directory named w
        {"docs/a/x", true, "docs/a/x", 'A'},         // "/a" not at the end: a directory
        {"notes.txt/x", true, "notes.txt/x", 'A'},
        // Blanks before: still only the mode (the command tail of "jex /w" is " /w", and the
        // text stays unnamed as it starts); the name is never emptied.
        {" /w", true, "old.txt", 'W'},
        {"notes.txt /w", false, "old.txt", 'A'},
        {"notes.txt x", false, "old.txt", 'A'},
        {"my file.txt", false, "old.txt", 'A'},
        {"", false, "old.txt", 'A'},
        {"    ", false, "old.txt", 'A'},
        // A name in double quotes holds blanks and slashes.
        {"\"my notes.txt\"/w", true, "my notes.txt", 'W'},
        {"\"my notes.txt\" n", true, "my notes.txt", 'N'},
        {"  \"my notes.txt\"  ", true, "my notes.txt", 'A'},
        {"\"docs/w\"", true, "docs/w", 'A'},
        {"\"my notes.txt", false, "old.txt", 'A'},
        {"\"\"", false, "old.txt", 'A'},
        {"\"a b\"c", false, "old.txt", 'A'},
        {"\"a b\" x", false, "old.txt", 'A'},
    };
    for (const Case& c : cases) {
        // Reset for each row, since an accepted answer overwrites both. "/w" expects "old.txt" and
        // would otherwise see the previous row's name.
        ed.active.file_name = "old.txt";
        ed.active.file_mode = 'A';
        EXPECT_EQ(parse_file_name(ed, c.answer), c.ok) << c.answer;
        // Checked for refused answers too: they must leave the name and mode as they were.
        EXPECT_EQ(ed.active.file_name, c.name) << c.answer;
        EXPECT_EQ(ed.active.file_mode, uint8_t(c.mode)) << c.answer;
    }
}

TEST_F(ParseFileName, LongNamesAreKeptWhole) {
    // 209 characters: 5 for the directory, 200 and 4 for the extension.
    const std::string name = "/tmp/" + std::string(200, 'n') + ".txt";
    ASSERT_TRUE(parse_file_name(ed, name + "/w"));
    EXPECT_EQ(ed.active.file_name, name);
}

using ApplyFileMode = NamedEditor;

TEST_F(ApplyFileMode, ModeNClearsDocumentSettingsAndDocumentModesRestoreThem) {
    ed.cfg.left_margin = 5;
    ed.cfg.right_margin = 70;
    ed.cfg.default_hcr_display = kYes;
    FileState& f = ed.active;
    // Mode N sets these to 1 as well, so the 5 and 70 expected later in mode W match the
    // configuration, not a held value.
    f.held_left_margin = 5;
    f.held_right_margin = 70;

    ed.active.file_mode = 'N';
    apply_file_mode(ed);
    EXPECT_EQ(f.left_margin, 1);
    EXPECT_EQ(f.right_margin, 1);
    EXPECT_EQ(f.held_left_margin, 1);
    EXPECT_EQ(f.held_right_margin, 1);
    EXPECT_EQ(f.variable_tabs_on, kNo);
    EXPECT_EQ(f.hard_cr_display, kNo);

    // Continues from the state mode N left; the order of the three steps matters.
    ed.active.file_mode = 'W';
    apply_file_mode(ed);
    EXPECT_EQ(f.left_margin, 5);
    EXPECT_EQ(f.right_margin, 70);
    EXPECT_EQ(f.variable_tabs_on, kYes);
    EXPECT_EQ(f.hard_cr_display, kYes);

    // Margins set by the user in a document mode stay.
    f.left_margin = 10;
    // 10 and 40 differ from the configured 5 and 70 and from mode N's 1, so reloading either pair
    // would show.
    f.right_margin = 40;
    ed.active.file_mode = 'A';
    apply_file_mode(ed);
    EXPECT_EQ(f.left_margin, 10);
    EXPECT_EQ(f.right_margin, 40);
}

// The extension starts at the first dot after the element's first character: "archive.tar.gz"
// loses ".tar.gz", while the leading dot of ".bashrc" and dots in directories don't count.
TEST(BackupName, ReplacesTheExtensionOfTheLastElement) {
    const char* cases[][2] = {
        {"notes.txt", "notes.BAK"},        {"dir/notes.txt", "dir/notes.BAK"},
        {"archive.tar.gz", "archive.BAK"}, {"README", "README.BAK"},
        {".bashrc", ".bashrc.BAK"},        {"my.dir/README", "my.dir/README.BAK"},
        {"/a/b.c/.x.y", "/a/b.c/.x.BAK"},
    };
    for (const auto& c : cases) EXPECT_EQ(backup_name(c[0]), c[1]) << c[0];
}

TEST(DirectoryEntries, DosPatterns) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "README", true},      {"*.*", "notes.txt", true}, {"*.*", "a.tar.gz", true},
        {"*.*", ".profile", false},   {".*", ".profile", true},   {"*.TXT", "notes.txt", true},
        {"*.txt", "notes.md", false}, {"*", "README", true},      {"*", "notes.txt", false},
        {"?.c", "a.c", true},         {"??.c", "a.c", true},      {"?.c", "ab.c", false},
        {"a*b.*", "axxb.q", true},    {"a*b.*", "axxc.q", false}, {"NOTES.*", "notes", true},
        {"*.?", "x.ab", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos_pattern_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// Eight columns of name, a dot, three of extension and three blanks. A part too long ends in "~":
// "verylongname" keeps seven letters. The last dot splits "a.tar.gz".
TEST(DirectoryEntries, FifteenColumnLayout) {
    const char* cases[][2] = {
        {"README", "README  .      "},
        {"notes.txt", "notes   .txt   "},
        {"verylongname.text", "verylon~.te~   "},
        {".bashrc", ".bashrc .      "},
        {"a.tar.gz", "a.tar   .gz    "},
    };
    for (const auto& c : cases) {
        const auto entry = directory_entry(c[0]);
        EXPECT_EQ(std::string(entry.begin(), entry.end()), c[1]) << c[0];
    }
}

} // namespace
} // namespace jex
