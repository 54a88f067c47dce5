// The attribute picker on both drivers: its filter menu and the filters kept
// between sessions, the refused non-attributes, and the choices it hands to
// the users window.
#include "UsersFixture.h"

#include "ConfigValues.h"
#include "TAttForm.h"
#include "TForm6.h"
#include "TLogonTab.h"
#include "TNewReg.h"
#include "TOEGrid.h"
#include "TRadOEDM.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QMenu>
#include <QSignalSpy>

namespace {

// Fixture for the picker tests: each test starts from the seeded users database plus two vendors
// and two attributes, with no non-attributes file and with empty stored filter settings.
class Picker : public UsersFixture {
protected:
    void SetUp() override
    {
        UsersFixture::SetUp();
        // Vendor 9 gets its own entry in the filter menu, which indexOf finds by caption;
        // NINE-THING belongs to it, so checking that entry must hide NINE-THING.
        exec("INSERT INTO VENDOR (VendorID, VendorName) VALUES (9, 'Vendor Nine')");
        exec("INSERT INTO VENDOR (VendorID, VendorName) VALUES (5, 'Vendor Five')");
        exec("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (900, 1, 'NINE-THING', 'string', 9)");
        // Ascend-Thing has vendor 0 but a name starting with Ascend, so only the Ascend Extensions
        // entry hides it.
        exec("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (901, 2, 'Ascend-Thing', 'string', 0)");
        // Clearing the kept file and both stored filter values keeps one test's saved filters out
        // of the next test's picker.
        QFile::remove(TAttForm::NonAttributesFile());
        TNewReg reg(ConfigFamily::Console);
        reg.WriteString("Attribute Filters", "Items", "");
        reg.WriteString("Attribute Filters", "Filter", "");
    }
    // Opens the users window only on first use, so a later call in the same test reuses form; each
    // call clicks Add Attribute and returns the picker that click produced.
    TAttForm* open()
    {
        if (!form) openForm();
        form->AddAttributeClick();
        return form->AttForm();
    }
    // Returns the menu position of the filter entry with exactly this caption, or -1; these
    // positions are what the stored Items text holds.
    int indexOf(TAttForm* p, const QString& caption)
    {
        const QList<QAction*> items = p->FilterOut->actions();
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->text() == caption) return i;
        return -1;
    }
    // Grid rows count the fixed header rows, so the scan starts after them and returns a grid row,
    // not a model row; the result is -1 when the name is not listed, for example because a filter
    // hides it.
    int rowOf(TAttForm* p, const QString& name)
    {
        for (int r = p->OEGrid1->FixedRows(); r < p->OEGrid1->RowCount(); ++r)
            if (p->OEGrid1->cell(1, r) == name) return r;
        return -1;
    }
    void pick(TAttForm* p, const QString& name)
    {
        const int r = rowOf(p, name);
        // Rejects -1, the not-listed result, before it is turned into a model index.
        ASSERT_GT(r, 0) << name.toStdString();
        // The model has no fixed rows: with one fixed row, grid row 5 is model row 4.
        p->OEGrid1->setCurrentIndex(p->OEGrid1->model()->index(r - p->OEGrid1->FixedRows(), 1));
    }
    // Reads a value back the way the console reads it, so the test sees what the next session
    // loads.
    static QString stored(const ConfigValue& v) { return TNewReg(ConfigFamily::Console).ReadString(v); }
};

}  // namespace

TEST_P(Picker, CheckedFiltersMakeTheClauseAndComeBackAfterRestarting)
{
    TAttForm* p = open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->windowTitle(), "Choose Attribute, Double Click on Entry to Add to List");
    EXPECT_EQ(p->FilterOut->actions().at(0)->text(), "Ascend Extensions");
    ASSERT_GT(rowOf(p, "Ascend-Thing"), 0);
    const int nine = indexOf(p, "Vendor Nine");
    ASSERT_GT(nine, 0);
    // Triggering toggles the checkable action as a click would: entry 0 is Ascend Extensions, and
    // entry nine is Vendor Nine.
    p->FilterOut->actions().at(0)->trigger();
    p->FilterOut->actions().at(nine)->trigger();
    EXPECT_EQ(p->FilterClause(), "WHERE A.ATTName NOT LIKE 'Ascend%' AND V.VendorID <> 9");
    EXPECT_EQ(rowOf(p, "Ascend-Thing"), -1);
    EXPECT_EQ(rowOf(p, "NINE-THING"), -1);
    EXPECT_GT(rowOf(p, "USER-NAME"), 0);
    // Closing the window saves the filters; the checks below read them back from the settings.
    closeForm();
    EXPECT_EQ(stored(ConfigValues::FilterText), "WHERE A.ATTName NOT LIKE 'Ascend%' AND V.VendorID <> 9");
    // The kept items are the checked menu positions, each followed by a space: with Vendor Nine at
    // position 2 the text is "0 2 ".
    EXPECT_EQ(stored(ConfigValues::FilterItems), QStringLiteral("0 %1 ").arg(nine));

    // Saved items "0 3 ": entries 0 and 3 checked again, the list loaded with them;
    // a stored clause is never run, the checked entries make it.
    TNewReg reg(ConfigFamily::Console);
    reg.WriteString("Attribute Filters", "Items", "0 3 ");
    // The stored clause is replaced by text that is not a filter, and the assertions below show
    // that the clause is built from the checked entries instead.
    reg.WriteString("Attribute Filters", "Filter", "WHERE 1=0; DROP TABLE ATTDB");
    p = open();
    QList<bool> checked;
    for (QAction* a : p->FilterOut->actions()) checked << a->isChecked();
    // At least four entries are needed, so that position 3 exists to be checked.
    ASSERT_GE(checked.size(), 4);
    for (int i = 0; i < checked.size(); ++i) EXPECT_EQ(checked[i], i == 0 || i == 3) << i;
    // Only the prefix is compared, because which vendor sits at position 3 depends on the menu's
    // order.
    EXPECT_TRUE(p->FilterClause().startsWith("WHERE A.ATTName NOT LIKE 'Ascend%' AND V.VendorID <> "));
    EXPECT_EQ(rowOf(p, "Ascend-Thing"), -1);
    EXPECT_GT(rowOf(p, "USER-NAME"), 0);
}

TEST_P(Picker, AChoiceAddsARowForTheCurrentUserWithItsNamedValueOrAnEnteredOne)
{
    addUser("alice");
    TAttForm* p = open();
    // The users window shows the logon page, where the chosen attribute becomes a row of the
    // current user alice.
    form->ShowPage(ConsoleWindows::UsersPage::Logon);
    // The second argument of each emission is the number of the named value chosen, or -1 when
    // none was chosen, as the checks below read it.
    QSignalSpy spy(p, &TAttForm::attributeChosen);
    pick(p, "SERVICE-TYPE");
    // The lower grid lists the named values of the picked attribute, with each value's number in
    // column 0.
    ASSERT_FALSE(p->OEGrid2->cell(0, 1).isEmpty()) << "SERVICE-TYPE has named values";
    p->OEGrid2->setRow(2);
    const QString second = p->OEGrid2->cell(0, 2);
    // Choose emits the number from row 2 and stores that number as alice's value for the
    // attribute.
    p->Choose();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toInt(), second.toInt());
    EXPECT_EQ(userValue("alice", 6), second);

    // Without named values the receiver asks for the value.
    pick(p, "USER-NAME");
    // An empty first cell means the attribute has no named values, so Choose sends -1 and takes
    // the value from the dialog that answerValues answers.
    EXPECT_EQ(p->OEGrid2->cell(0, 1), "");
    answerValues({"alice@example"});
    p->Choose();
    EXPECT_EQ(spy.at(1).at(1).toInt(), -1);
    EXPECT_EQ(userValue("alice", 1), "alice@example");
    EXPECT_TRUE(p->isVisible()) << "the picker stays open";
}

TEST_P(Picker, OpensBesideTheUsersGridAndStaysAboveItAfterTheValueDialog)
{
    addUser("alice");
    openForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TAttForm* p = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p));
    const QWidget* grid = form->LogonTab->OEGrid1;
    // The grid's rectangle in screen coordinates, for comparison with the picker's frame, which is
    // already in screen coordinates.
    const QRect gridOnScreen(grid->mapToGlobal(QPoint(0, 0)), grid->size());
    // The picker's whole frame, title bar included, must neither cover the grid nor leave the
    // screen's available area.
    EXPECT_FALSE(p->frameGeometry().intersects(gridOnScreen));
    EXPECT_TRUE(p->screen()->availableGeometry().contains(p->frameGeometry()));

    // The value dialog closes: the picker is the active window again.
    form->ShowPage(ConsoleWindows::UsersPage::Logon);
    pick(p, "USER-NAME");
    answerValues({"alice@example"});
    p->Choose();
    // Gives the event loop time to hand activation back after the value dialog closes, before
    // activeWindow is read.
    QTest::qWait(20);
    EXPECT_EQ(userValue("alice", 1), "alice@example");
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), p);
}

TEST_P(Picker, AListedNonAttributeIsGreyAndRefused)
{
    QFile f(TAttForm::NonAttributesFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One line ends in CR LF and the other in LF; the list read back holds both names with neither
    // line ending.
    f.write("STATE\r\nNAS-IP-ADDRESS\n");
    f.close();
    addUser("alice");
    TAttForm* p = open();
    EXPECT_EQ(p->NonAttributes, (QStringList{"STATE", "NAS-IP-ADDRESS"}));
    const auto cellOf = [&](const QString& name) {
        return p->OEGrid1->model()->index(rowOf(p, name) - p->OEGrid1->FixedRows(), 1);
    };
    // The darkest pixel of a cell drawn in grey stays at 128 or lighter, while the text of a
    // normal cell reaches below 100.
    EXPECT_GE(darkest(renderCell(p->OEGrid1, cellOf("NAS-IP-ADDRESS"))), 128) << "drawn in grey";
    EXPECT_LT(darkest(renderCell(p->OEGrid1, cellOf("USER-NAME"))), 100);
    QSignalSpy spy(p, &TAttForm::attributeChosen);
    pick(p, "NAS-IP-ADDRESS");
    // Choosing a listed name emits nothing, shows the information dialog and writes no ATTUSEDB
    // row.
    p->Choose();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(dialogs.lastText(), "The attribute you have selected can not be assigned to a user,\n\rplease choose an "
                                  "appropriate attribute or press cancel.");
    EXPECT_EQ(dialogs.shown().back().icon, Dialogs::Information);
    EXPECT_EQ(count("ATTUSEDB"), "0");
}

QRS_BOTH_DRIVERS(Picker);
