// Date texts, the typing rules of a date field and where its pop-up opens.
#include "TDateEntry.h"
#include "TDateText.h"
#include "TPopupPlacement.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

// Short dates read month, day, year with slashes: surrounding blanks are ignored, a two-digit year
// 98 means 1998 and 49 means 2049, and an impossible date, a dash, a missing year or a three-digit
// year all give a null date.
TEST(DateText, ShortDatesReadMonthDayYear)
{
    struct Case {
        const char* text;
        QDate date;
    };
    const Case cases[] = {
        {"12/31/98", QDate(1998, 12, 31)}, {"1/2/2024", QDate(2024, 1, 2)},  {"01/01/49", QDate(2049, 1, 1)},
        {" 02/29/24 ", QDate(2024, 2, 29)}, {"02/29/23", QDate()},         {"13/01/98", QDate()},
        {"31/12/98", QDate()},              {"12-31-98", QDate()},         {"", QDate()},
        {"12/31", QDate()},                 {"abc", QDate()},              {"12/31/198", QDate()},
    };
    for (const Case& c : cases) EXPECT_EQ(TDateText::readShortDate(c.text), c.date) << c.text;
}

// Grid times come day first with two blanks before the time; nine fraction digits are cut to
// milliseconds, a lone date means midnight, and NULL or a 32nd day give an invalid time.
TEST(DateText, GridTimesReadAsTheOdbcLayerWritesThem)
{
    EXPECT_EQ(TDateText::readGridTime("15/03/2024  10:15:59.900000000"),
              QDateTime(QDate(2024, 3, 15), QTime(10, 15, 59, 900), Qt::UTC));
    EXPECT_EQ(TDateText::readGridTime("15/03/2024  10:15:00.0"), QDateTime(QDate(2024, 3, 15), QTime(10, 15), Qt::UTC));
    EXPECT_EQ(TDateText::readGridTime("01/02/2024"), QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(TDateText::readGridTime("NULL").isValid());
    EXPECT_FALSE(TDateText::readGridTime("32/01/2024  10:00:00").isValid());
}

TEST(DateEntry, OnlyBackspaceSlashAndDigitsEnterTheText)
{
    for (QChar c : QString("/0123456789\b")) EXPECT_TRUE(TDateEntry::entersText(c)) << c.unicode();
    for (QChar c : QString("aZ+-.: x")) EXPECT_FALSE(TDateEntry::entersText(c)) << c.unicode();
}

// A step moves one day either way across a year end or a leap day and writes the result in the
// given pattern, zero-padded; text that is no date gives a null string.
TEST(DateEntry, PlusAndMinusMoveADay)
{
    EXPECT_EQ(TDateEntry::step("12/31/98", 1, "mm/dd/yy"), "01/01/99");
    EXPECT_EQ(TDateEntry::step("01/01/99", -1, "mm/dd/yy"), "12/31/98");
    EXPECT_EQ(TDateEntry::step("2/28/24", 1, "mm/dd/yy"), "02/29/24");
    EXPECT_EQ(TDateEntry::step("3/1/2024", -1, "mmmm dd, yyyy"), "February 29, 2024");
    EXPECT_TRUE(TDateEntry::step("not a date", 1, "mm/dd/yy").isNull());
}

TEST(DateEntry, Validation)
{
    struct Case {
        const char* text;
        bool validate, required;
        bool valid, error;
        const char* after;
    };
    // The rows cover: empty and optional, empty and required, a good date written back padded, a
    // bad date with checking on, and the same bad date with checking off.
    const Case cases[] = {
        {"", true, false, true, false, ""},
        {"", true, true, false, true, ""},
        {"1/2/98", true, false, true, false, "01/02/98"},
        {"1/32/98", true, false, false, true, "1/32/98"},
        {"1/32/98", false, false, true, false, "1/32/98"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TDateEntry::Validation v = TDateEntry::validate(c.text, "mm/dd/yy", c.validate, c.required);
        EXPECT_EQ(v.valid, c.valid);
        EXPECT_EQ(v.showError, c.error);
        EXPECT_EQ(v.text, QString(c.after));
    }
}

TEST(PopupPlacement, EachPlacementAndTheScreenEdges)
{
    // With the field at 300,300, 100 by 20, and the pop-up 220 by 190: above gives y = 300 - 190 =
    // 110, left gives x = 300 - 220 = 80, on top centres at 300 + 50 - 110 = 240 and 300 + 10 - 95
    // = 215, one pixel less each with the 3D border, and the offsets 7 and -5 give 307,295.
    const QRect screen(0, 0, 1024, 768);
    const QSize popup(220, 190);
    const QRect field(300, 300, 100, 20);
    struct Case {
        TCalPlacement placement;
        QRect field;
        bool border3d;
        QPoint at;
    };
    const Case cases[] = {
        {cpAbove, field, false, {300, 110}},
        {cpBelow, field, false, {300, 320}},
        {cpLeft, field, false, {80, 300}},
        {cpRight, field, false, {400, 300}},
        {cpOnTop, field, false, {240, 215}},
        {cpOnTop, field, true, {239, 214}},
        {cpOffsets, field, true, {307, 295}},
        {cpAuto, field, false, {300, 320}},
        // Near the right edge the pop-up moves left to stay whole on the screen.
        {cpBelow, QRect(950, 300, 70, 20), false, {804, 320}},
        {cpRight, QRect(950, 300, 70, 20), true, {804, 299}},
        // Near the bottom and top-left corners.
        {cpBelow, QRect(300, 740, 100, 20), false, {300, 578}},
        {cpAbove, QRect(0, 10, 100, 20), true, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.placement));
        // Near the right edge x is held at 1024 - 220 = 804, near the bottom y at 768 - 190 = 578,
        // and above a field at the top-left both coordinates clamp to 0.
        EXPECT_EQ(TPopupPlacement::place(c.placement, c.field, popup, screen, 7, -5, c.border3d), c.at);
    }
}
