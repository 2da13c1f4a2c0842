// Time (Alt-T) and date (Alt-D) stamps at fixed clock values, typed like keys: insert and
// overwrite mode, the Alt table reached by ESC ESC, and word wrap.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/text_session.h"

namespace jex {
namespace {

using test::TextSession;

struct Stamp : TextSession {
    Stamp() { ed().cfg.default_insert = kYes; }
    void press(uint8_t key) {
        run.platform.type_key(key);
        run.resume();
    }
};

TEST(Stamps, TimeInBothForms) {
    struct Case {
        int hour, minute;
        bool ampm;
        std::string stamp;
    };
    const Case cases[] = {
        {0, 7, true, "0:07 AM"},    {9, 5, true, "9:05 AM"},  {12, 0, true, "12:00 AM"},
        {12, 30, true, "12:30 AM"}, {13, 0, true, "1:00 PM"}, {23, 45, true, "11:45 PM"},
        {0, 7, false, "0:07"},      {17, 45, false, "17:45"}, {10, 59, false, "10:59"},
    };
    for (const Case& c : cases) {
        Stamp s;
        s.ed().cfg.time_ampm = c.ampm ? kYes : kNo;
        s.run.platform.clock.hour = c.hour;
        s.run.platform.clock.minute = c.minute;
        s.text("<|>");
        s.press(kAltT);
        EXPECT_EQ(s.marked(), "<" + c.stamp + "|>") << c.stamp;
        EXPECT_EQ(s.row(1).substr(0, c.stamp.size() + 2), "<" + c.stamp + ">") << c.stamp;
    }
}

TEST(Stamps, DateInBothForms) {
    struct Case {
        int year, month, day;
        bool day_month;
        std::string stamp;
    };
    const Case cases[] = {
        {1990, 9, 1, false, "September 1, 1990"}, {1990, 9, 1, true, "1 September 1990"},
        {1988, 1, 5, false, "January 5, 1988"},   {1988, 1, 5, true, "5 January 1988"},
        {2026, 12, 22, true, "22 December 2026"}, {2000, 5, 31, false, "May 31, 2000"},
        {2000, 13, 3, false, "INVALID 3, 2000"},
    };
    for (const Case& c : cases) {
        Stamp s;
        s.ed().cfg.date_day_month = c.day_month ? kYes : kNo;
        s.run.platform.clock.year = c.year;
        s.run.platform.clock.month = c.month;
        s.run.platform.clock.day = c.day;
        s.text("|");
        s.press(kAltD);
        EXPECT_EQ(s.marked(), c.stamp + "|") << c.stamp;
    }
}

TEST(Stamps, TypedAsKeys) {
    Stamp over; // overwrite mode: the stamp takes the place of the characters at the cursor
    over.ed().cfg.default_insert = kNo;
    over.run.platform.clock.hour = 9;
    over.run.platform.clock.minute = 5;
    over.text("|abcdefghij\rnext");
    over.press(kAltT);
    EXPECT_EQ(over.marked(), "9:05 AM|hij\rnext");

    // Through ESC ESC and the Alt table; the stamp is shown in the text, not on the status line
    // where the prefix word was.
    Stamp alt;
    alt.text("x|");
    alt.keys("\x1b\x1b"
             "d");
    EXPECT_EQ(alt.marked(), "xDecember 22, 2026|");
    EXPECT_EQ(alt.row(1).substr(0, 19), "xDecember 22, 2026 ");
    EXPECT_EQ(alt.row(0).find("December"), std::string::npos) << alt.row(0);
    alt.keys("\x1b\x1b"
             "T");
    EXPECT_EQ(alt.marked(), "xDecember 22, 20262:30 PM|");
}

TEST(Stamps, WrapLikeTypedText) {
    Stamp s; // the stamp carries on past the margin as typing would
    s.text(std::string(64, 'a') + " |");
    s.run.platform.clock.month = 9;
    s.press(kAltD);
    EXPECT_EQ(s.marked(), std::string(64, 'a') + " \rSeptember 22, 2026|");

    Stamp twice; // every character is measured at its true column, also after a wrap
    twice.file().right_margin = 5;
    twice.run.platform.clock = {2000, 5, 3, 3, 0, 0, 0, 0};
    twice.text("|");
    twice.press(kAltD);
    EXPECT_EQ(twice.marked(), "May \r3, \r2000|");
    EXPECT_EQ(twice.ed().error, error_none);
}

} // namespace
} // namespace jex
