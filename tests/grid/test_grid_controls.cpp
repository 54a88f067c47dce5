// Value matching, cell kinds, sizes, the value-mapped controls and the hex edit.
#include "TCellState.h"
#include "TOECheckBox.h"
#include "TOEComboBox.h"
#include "TOEGrid.h"
#include "TOEHexEdit.h"
#include "TOERadioGroup.h"
#include "TSelectParser.h"
#include "TValueMatch.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

struct MatchCase {
    const char* a;
    const char* b;
    bool match;
};
class ValueMatching : public ::testing::TestWithParam<MatchCase> {};
TEST_P(ValueMatching, FollowsTheNumberOrTextRule)
{
    // The streamed pair names the failing case in the test output.
    EXPECT_EQ(TValueMatch::matches(GetParam().a, GetParam().b), GetParam().match)
        << GetParam().a << " vs " << GetParam().b;
}
// The expected results are numeric texts compared by value ("1" and "01", or an exponent form with
// a leading blank, match "1"), and other texts compared without case and without trailing blanks.
// A leading blank on a non-number counts, and "" matches only "", not "0".
INSTANTIATE_TEST_SUITE_P(Cases, ValueMatching,
                         ::testing::Values(MatchCase{"1", "1.0", true}, MatchCase{"2.0", "2", true},
                                           MatchCase{" 1.00000000000000E+0000", "1", true},
                                           MatchCase{"abc ", "ABC", true}, MatchCase{" abc", "abc", false},
                                           MatchCase{"1", "01", true}, MatchCase{"1x", "1", false},
                                           MatchCase{"", "", true}, MatchCase{"", "0", false},
                                           MatchCase{"1", "0", false}, MatchCase{"0", "00", true}));

// The requested row-set size and window item count, then the values the grid is expected to report
// back.
struct SizeCase {
    int rowSet, maxItems, wantRowSet, wantMax;
};
class GridSizes : public ::testing::TestWithParam<SizeCase> {};
TEST_P(GridSizes, AreRoundedAsTheWindowNeedsThem)
{
    TOEGrid g;
    g.setRowSetSize(quint16(GetParam().rowSet));
    g.setMaxGridItems(GetParam().maxItems);
    EXPECT_EQ(g.RowSetSize(), GetParam().wantRowSet);
    EXPECT_EQ(g.MaxGridItems(), GetParam().wantMax);
}
// Every expected window is a multiple of the row set and at least twice it. For example, 100 with
// 64 gives 128, 600 with 64 gives 576, 10 with 16 gives 32, and a row set of 10 is raised to 16.
INSTANTIATE_TEST_SUITE_P(Cases, GridSizes,
                         ::testing::Values(SizeCase{10, 512, 16, 512}, SizeCase{64, 100, 64, 128},
                                           SizeCase{64, 600, 64, 576}, SizeCase{16, 10, 16, 32},
                                           SizeCase{300, 512, 300, 600}));

TEST(GridSizes, RowSetLargerThanHalfTheWindowGrowsTheWindow)
{
    TOEGrid g;
    // Here the window is set first, so growing it to twice the row set (2 × 100 = 200) must also
    // happen when the row set changes after it.
    g.setMaxGridItems(128);
    g.setRowSetSize(100);
    EXPECT_EQ(g.MaxGridItems(), 200);
}

TEST(CellStates, EachKindMapsValuesByTheMatchingRule)
{
    TColumn check = TColumn::checkBox("R", 20, "1", "0");
    TCellState s;
    // "1.0" matches the checked value "1" by number, and Value is stored as the column's own "1",
    // not the given text.
    s.assign(check, "1.0");
    EXPECT_EQ(s.State, cbChecked);
    EXPECT_EQ(s.Value, "1");
    // A value matching neither box value gives the grayed state and keeps the raw text.
    s.assign(check, "7");
    EXPECT_EQ(s.State, cbGrayed);
    EXPECT_EQ(s.Value, "7");
    EXPECT_FALSE(s.toggle(check));  // a grayed cell does not change

    TColumn combo = TColumn::combo("T", 20, {{"String", "string"}, {"Number", "integer"}});
    // "INTEGER " matches "integer" without case or trailing blank, so the second item (index 1) is
    // chosen and its value stored.
    s.assign(combo, "INTEGER ");
    EXPECT_EQ(s.Index, 1);
    EXPECT_EQ(s.Value, "integer");
    // Without a match, Index is -1 and Value is cleared. With FreeText set, comboText still
    // returns the unmatched text.
    s.assign(combo, "date");
    EXPECT_EQ(s.Index, -1);
    EXPECT_EQ(s.Value, "");
    combo.FreeText = true;
    s.assign(combo, "date");
    EXPECT_EQ(s.comboText(combo), "date");

    TColumn pic = TColumn::marker();
    s.assign(pic, "cross");
    EXPECT_EQ(s.Index, 1);
    s.assign(pic, "");
    EXPECT_EQ(s.Index, -1);
}

namespace {
// A grid that records what the user changed.
class RecordingGrid : public TExtendedGrid {
public:
    // One "col,row" entry per cellChanged call, and a count of Delete keys that reach
    // deleteKeyPressed.
    QStringList changes;
    int deletes = 0;

protected:
    void cellChanged(int col, int row) override { changes << QStringLiteral("%1,%2").arg(col).arg(row); }
    void deleteKeyPressed() override { ++deletes; }
};
}  // namespace

TEST(ExtendedGrid, InPlaceEditingReportsOnlyAChangedText)
{
    RecordingGrid g;
    // The third argument marks column 1 editable and column 2 not.
    g.Columns()[1] = TColumn::text("Name", 80, true);
    g.Columns()[2] = TColumn::text("Fixed", 80, false);
    g.setColCount(3);
    g.setRowCount(4);
    g.setCell(1, 2, "old");
    g.resize(300, 200);
    g.show();
    g.setFocus();
    // Model rows are zero-based and grid rows one-based, while model and grid columns are the same
    // number.
    g.setCurrentIndex(g.model()->index(1, 1));  // grid row 2
    QTest::keyClick(&g, Qt::Key_N);  // typing opens the in-place editor
    // The N that opened the editor is already in it, so typing "ew" makes "new".
    auto* editor = g.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "ew");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the view commits the editor's text when its turn comes
    EXPECT_EQ(g.cell(1, 2), "new");
    // Exactly one change is reported, for column 1, row 2.
    EXPECT_EQ(g.changes, QStringList{"1,2"});
    g.commitCellText(1, 2, "new");  // the same text again changes nothing
    EXPECT_EQ(g.changes.size(), 1);
    g.setCurrentIndex(g.model()->index(1, 2));
    QTest::keyClick(&g, Qt::Key_X);  // not an editable column
    EXPECT_EQ(g.cell(2, 2), "");
    // Delete is reported even on a column that cannot be edited.
    QTest::keyClick(&g, Qt::Key_Delete);
    EXPECT_EQ(g.deletes, 1);
}

TEST(ExtendedGrid, CheckBoxCellsToggleOnSpaceAndClickWhenEditable)
{
    RecordingGrid g;
    g.Columns()[1] = TColumn::checkBox("Required", 60, "1", "0");
    g.setColCount(2);
    g.setRowCount(3);
    g.setCellValue(1, 1, "0");
    g.setCellValue(1, 2, "5");  // matches neither: grayed
    g.resize(300, 200);
    g.show();
    QStringList told;
    // Each report is recorded as col,row,state-as-int,value. The expected two entries show that
    // the grayed toggle and the refused toggle report nothing.
    g.OnCheckBoxChanged = [&](TExtendedGrid*, int col, int row, TCheckBoxState st, const QString& v) {
        told << QStringLiteral("%1,%2,%3,%4").arg(col).arg(row).arg(int(st)).arg(v);
    };
    g.setCurrentIndex(g.model()->index(0, 1));
    QTest::keyClick(&g, Qt::Key_Space);
    EXPECT_EQ(g.cellContent(1, 1), "1");
    // A left click at the centre of the cell's rectangle toggles it back, like Space.
    const QPoint cell = g.visualRect(g.model()->index(0, 1)).center();
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(g.cellContent(1, 1), "0");
    g.setCurrentIndex(g.model()->index(1, 1));
    QTest::keyClick(&g, Qt::Key_Space);  // grayed stays grayed
    EXPECT_EQ(g.cellState(1, 2).State, cbGrayed);
    g.setEditingAllowed(false);
    EXPECT_FALSE(g.toggleCheckBox(1, 1));
    EXPECT_EQ(told, (QStringList{"1,1,1,1", "1,1,0,0"}));
    // Each toggle is also reported once through cellChanged.
    EXPECT_EQ(g.changes, (QStringList{"1,1", "1,1"}));
}

TEST(CheckBoxes, DefaultValuesReadBackAsTheStateOnlyWhenItChanged)
{
    TOECheckBox box;
    QSignalSpy clicks(&box, &TOECheckBox::clickNotified);
    // As the test name says, the default values read back as the state only when it changed. A
    // changing setValue leaves Value() empty, and the spy counts two clickNotified signals.
    box.setValue("1");  // unchecked -> checked
    EXPECT_EQ(box.checkState(), Qt::Checked);
    EXPECT_EQ(box.Value(), "");
    EXPECT_EQ(clicks.count(), 2);
    // An unchanged state emits clickNotified once, and Value() returns the given text.
    box.setValue("1");  // already checked
    EXPECT_EQ(box.Value(), "1");
    EXPECT_EQ(clicks.count(), 3);
    box.setValue("0");
    EXPECT_EQ(box.checkState(), Qt::Unchecked);
    EXPECT_EQ(box.Value(), "0");
}

TEST(CheckBoxes, ClickTogglesOnlyAnEditableBox)
{
    TOECheckBox box;
    box.setValue("0");
    // The box is not editable yet, so the click changes nothing.
    box.click();
    EXPECT_EQ(box.checkState(), Qt::Unchecked);
    box.setEditable(true);
    box.click();
    EXPECT_EQ(box.checkState(), Qt::Checked);
    EXPECT_EQ(box.Value(), "");
    TCheckValues both{"Y", "N"};
    box.setValues(both);
    // "maybe" matches neither "Y" nor "N", so the box shows the partial state.
    box.setValue("maybe");
    EXPECT_EQ(box.checkState(), Qt::PartiallyChecked);
}

TEST(ComboBoxes, NumbersMatchByValueAndOtherTextsStayInTheEdit)
{
    TOEComboBox box;
    box.setValues({true, {{"One Key", "1"}, {"Two Keys", "2"}, {"Three Keys", "3"}}, {}});
    EXPECT_EQ(box.count(), 3);
    // "2.0" selects "Two Keys" by numeric match, and Value gives that item's own "2".
    box.setValue("2.0");
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(box.Value(), "2");
    // An unmatched value clears the selection but stays as the text, unlike the radio group below,
    // whose Value becomes empty.
    box.setValue("9");
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.Value(), "9");
}

TEST(RadioGroups, SelectTheMatchingItemOrNothing)
{
    TOERadioGroup group;
    group.setValues({true, {{"Hexadecimal", "0"}, {"Decimal", "1"}}, {}});
    group.setValue("1");
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_EQ(group.Value(), "1");
    group.setValue("5");
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_EQ(group.Value(), "");
}

TEST(HexEdits, TypingKeepsOnlyDigitsOfTheBaseInUpperCase)
{
    TOEHexEdit edit;
    edit.setEditable(true);
    edit.show();
    // "g" is dropped as no hex digit, and "f" is shown upper-case, so "FF" holds 255.
    QTest::keyClicks(&edit, "fgf");
    EXPECT_EQ(edit.text(), "FF");
    EXPECT_EQ(edit.Value(), 255);
    edit.setValueCheck(true);
    // With ValueCheck on, a change of base shows the same value in the new base: 255 is 11111111
    // in binary and 377 in octal.
    edit.setNumBase(ebBin);
    EXPECT_EQ(edit.text(), "11111111");
    // "2" is no binary digit and is refused.
    QTest::keyClicks(&edit, "2");
    EXPECT_EQ(edit.text(), "11111111");
    edit.setNumBase(ebOct);
    EXPECT_EQ(edit.text(), "377");
}

TEST(HexEdits, ValidationKeepsTypedAndSetValuesInRange)
{
    TOEHexEdit edit;
    edit.setEditable(true);
    edit.setNumBase(ebDec);
    edit.setValidate(true);
    edit.setMinValue(0);
    edit.setMaxValue(99);
    edit.show();
    // The third digit would make 123, above the maximum of 99, so it is refused.
    QTest::keyClicks(&edit, "123");
    EXPECT_EQ(edit.text(), "12");
    QApplication::clipboard()->setText("500");
    edit.selectAll();
    // A paste of "500" over the whole text is out of range and is refused, so "12" stays.
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "12");
    edit.setValue(500);  // without ValueCheck the text stays
    EXPECT_EQ(edit.text(), "12");
    edit.setValueCheck(true);
    // With ValueCheck, values are clamped to the range: 500 becomes 99 and -5 becomes 0.
    edit.setValue(500);
    EXPECT_EQ(edit.text(), "99");
    edit.setValue(-5);
    EXPECT_EQ(edit.text(), "0");
}

TEST(HexEdits, TextConversionsOverflowToZero)
{
    // 7FFFFFFF is the largest 32-bit signed value. 80000000 is one more and reads as 0, as does
    // text with a digit outside the base.
    EXPECT_EQ(TOEHexEdit::textToValue("7FFFFFFF", ebHex), 2147483647);
    EXPECT_EQ(TOEHexEdit::textToValue("80000000", ebHex), 0);
    EXPECT_EQ(TOEHexEdit::textToValue("12", ebBin), 0);
    EXPECT_EQ(TOEHexEdit::valueToText(0, ebHex), "0");
    EXPECT_EQ(TOEHexEdit::valueToText(10, ebHex), "A");
}

struct ParseCase {
    const char* sql;
    bool keyable;
    // Each table is written as its name and alias joined by a blank and trimmed, so a table with
    // no alias is its name alone.
    const char* tables;  // "name alias|name alias"
};
class SelectShapes : public ::testing::TestWithParam<ParseCase> {};
TEST_P(SelectShapes, AreReadOrRefused)
{
    const TSelectParser p(GetParam().sql);
    EXPECT_EQ(p.keyable(), GetParam().keyable) << p.reason().toStdString();
    // Tables are compared only for statements the parser accepts.
    if (!p.keyable()) return;
    QStringList got;
    for (const auto& t : p.tables()) got << (t.name + ' ' + t.alias).trimmed();
    EXPECT_EQ(got.join('|'), GetParam().tables);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectShapes,
    ::testing::Values(
        ParseCase{"SELECT U.LOGONNAME,  A.ATTName, U.ATTValue FROM ATTUSEDB U INNER JOIN ATTDB A ON U.ATTID = A.ATTID "
                  "WHERE U.LOGONNAME = (?) ORDER BY A.ATTName",
                  true, "ATTUSEDB U|ATTDB A"},
        ParseCase{"Select ALL N.NASIPAddress, V.VendorName from NAS N INNER JOIN VENDOR V ON N.NASVendorID = "
                  "V.VendorID ORDER BY N.NASIPAddress",
                  true, "NAS N|VENDOR V"},
        ParseCase{"SELECT a, 'x FROM y' FROM T AS t1, S WHERE a = ';'", true, "T t1|S"},
        ParseCase{"SELECT * FROM T LEFT OUTER JOIN S USING (ID)", true, "T|S"},
        ParseCase{"SELECT DISTINCT a FROM T", false, ""}, ParseCase{"SELECT COUNT(*) FROM T", false, ""},
        ParseCase{"SELECT a FROM T GROUP BY a", false, ""}, ParseCase{"SELECT a FROM (SELECT a FROM T) q", false, ""},
        ParseCase{"SELECT a FROM T UNION SELECT b FROM S", false, ""},
        ParseCase{"SELECT a FROM T LIMIT 5", false, ""}, ParseCase{"SELECT 1", false, ""}));

TEST(SelectShapes, KeyColumnsGoBeforeFromAndOrderByCanBeDropped)
{
    const TSelectParser p("SELECT a, b FROM T t WHERE a = ? ORDER BY b");
    // Extra columns follow the last select item, just before FROM. Passing false drops the ORDER
    // BY clause but keeps the blank before it.
    EXPECT_EQ(p.withExtraColumns({"t.id AS k1"}), "SELECT a, b, t.id AS k1 FROM T t WHERE a = ? ORDER BY b");
    EXPECT_EQ(p.withExtraColumns({"t.id AS k1"}, false), "SELECT a, b, t.id AS k1 FROM T t WHERE a = ? ");
    EXPECT_EQ(p.items().at(1).column, "b");
}
