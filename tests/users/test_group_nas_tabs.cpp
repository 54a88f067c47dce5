// The Group Attributes and NAS Configuration tabs on both drivers through
// their real widgets: group identifiers and their limit, the cascade of a
// group delete, a group's own attribute, NAS clients added, refused, deleted
// and re-vendored, and the masked secrets.
#include "UsersFixture.h"

#include "Dialogs.h"
#include "TForm6.h"
#include "TGroupTab.h"
#include "TNasClients.h"
#include "TNasTab.h"
#include "TOEGrid.h"
#include "TRadOEDM.h"
#include "TNewReg.h"
#include "TSecretDelegate.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStyleOptionViewItem>
#include <QTabWidget>

namespace {

// groupRow scans the grid rows below the fixed rows for the id text in the group id column and
// returns -1 when the group is not listed.
class GroupTab : public UsersFixture {
protected:
    TGroupTab* tab() const { return form->GroupTab; }
    void showGroupPage() { form->PageControl1->setCurrentWidget(form->GroupTab); }
    int groupRow(int id) const
    {
        TOEGrid* g = tab()->GroupList;
        for (int r = g->FixedRows(); r < g->RowCount(); ++r)
            if (g->cell(TGroupTab::GroupIdCol, r) == QString::number(id)) return r;
        return -1;
    }
    void select(int id)
    {
        TOEGrid* g = tab()->GroupList;
        const int r = groupRow(id);
        ASSERT_GT(r, 0);
        // The grid row is turned into a model row by subtracting the fixed rows, because the model
        // does not include them.
        g->setCurrentIndex(g->model()->index(r - g->FixedRows(), TGroupTab::GroupNameCol));
    }
};

class NasTab : public UsersFixture {
protected:
    TNasTab* tab() const { return form->NasTab; }
    // Finds the grid row of a NAS by its address text, or -1 if it is not listed.
    int nasRow(const QString& address) const
    {
        TOEGrid* g = tab()->NASGrid;
        for (int r = g->FixedRows(); r < g->RowCount(); ++r)
            if (g->cell(TNasTab::AddressCol, r) == address) return r;
        return -1;
    }
};

}  // namespace

struct GroupIdCase {
    const char* name;
    int highestAttId;  // 0: empty dictionary
    int expectedId;
};

// A new group takes the highest ATTID in ATTDB plus one, or 1 when ATTDB is empty, e.g. 200 gives
// 201. Its dictionary row gets encoding id + 1000 (201 gives 1201), vendor 1609, type integer and
// the group's name. The apostrophe checks quoting.
TEST_P(GroupTab, ANewGroupTakesTheNextIdentifierWithItsDictionaryAttribute)
{
    const GroupIdCase cases[] = {{"empty dictionary", 0, 1}, {"after 200", 200, 201}};
    for (const GroupIdCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied for each case so that the highest ATTID is exactly the one
        // inserted below.
        exec("DELETE FROM ATTGRP");
        exec("DELETE FROM ATTDB");
        if (c.highestAttId)
            exec(QStringLiteral("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (%1, %1, "
                                "'HIGH', 'string', 0)")
                     .arg(c.highestAttId));
        // openForm replaces the window from the previous case, so it reads this case's rows.
        openForm();
        showGroupPage();
        dialogs.input("Dial-in O'Neil");
        tab()->AddGroupClick();
        EXPECT_EQ(dialogs.shown().back().caption, "New Attribute Group");
        EXPECT_EQ(dialogs.shown().back().text, "Enter the Name for the New Attribute Group");
        const QString id = QString::number(c.expectedId);
        EXPECT_EQ(scalar("SELECT GroupName FROM ATTGRP WHERE GroupID = " + id), "Dial-in O'Neil");
        EXPECT_EQ(scalar("SELECT ATTEncoding FROM ATTDB WHERE ATTID = " + id), QString::number(c.expectedId + 1000));
        EXPECT_EQ(scalar("SELECT ATTVendor FROM ATTDB WHERE ATTID = " + id), "1609");
        EXPECT_EQ(scalar("SELECT ATTType FROM ATTDB WHERE ATTID = " + id), "integer");
        EXPECT_EQ(scalar("SELECT ATTName FROM ATTDB WHERE ATTID = " + id), "Dial-in O'Neil");
        EXPECT_GT(groupRow(c.expectedId), 0) << "the list shows the new group";
        // Cleared so that back() in the next case refers to that case's own dialogs.
        dialogs.clear();
    }
}

TEST_P(GroupTab, AnIdentifierBeyondTheGroupParameterIsRefused)
{
    // With ATTID 32767 present, the next identifier would be 32768, one above the highest group
    // identifier, so the group is refused and nothing is inserted.
    exec("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (32767, 1, 'TOP', 'string', 0)");
    openForm();
    showGroupPage();
    dialogs.input("Too far");
    tab()->AddGroupClick();
    EXPECT_EQ(dialogs.lastText(),
              "No group can be created: its identifier 32768 would be above 32767, the highest group identifier.");
    EXPECT_EQ(count("ATTGRP"), "0");
}

// Group 700 is the selected group when the page opens. Two rows for attribute 6 go to it, the
// second with AttOrder 1. A row for attribute 700, the group's own attribute, adds nothing and
// shows no dialog, so two rows remain.
TEST_P(GroupTab, RowsGoToTheSelectedGroupAndItsOwnAttributeIsRefusedSilently)
{
    exec("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (700, 1700, 'STAFF', 'integer', 1609)");
    exec("INSERT INTO ATTGRP (GroupID, GroupName) VALUES (700, 'STAFF')");
    openForm();
    showGroupPage();
    EXPECT_TRUE(tab()->HasGroup);
    EXPECT_EQ(tab()->GroupParam, 700);
    form->AddAttributeRow(6, 2);
    form->AddAttributeRow(6, 3);
    form->AddAttributeRow(700, 1);
    EXPECT_EQ(scalar("SELECT ATTValue FROM ATTGRPDT WHERE GroupID = 700 AND ATTID = 6 AND AttOrder = 1"), "3");
    EXPECT_EQ(count("ATTGRPDT"), "2");
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
    // Both rows show; rows of one attribute come in the database's order.
    QStringList shown{tab()->GroupDTGrid->cell(TGroupTab::ValueCol, 1), tab()->GroupDTGrid->cell(TGroupTab::ValueCol, 2)};
    // Sorted before comparing because the grid shows rows of one attribute in whatever order the
    // database returns.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"2", "3"}));
    // The "Required" title is not cut off.
    TOEGrid* g = tab()->GroupDTGrid;
    // The Required column is at least as wide as its header's size hint.
    EXPECT_GE(g->columnWidth(TGroupTab::RequiredCol), g->horizontalHeader()->sectionSizeHint(TGroupTab::RequiredCol));
}

// Answering No keeps all groups. Answering Yes removes group 700, its ATTGRPDT rows, the rows of
// other groups that use ATTID 700, users' rows for ATTID 700 and the dictionary row 700. Group
// 701's row for attribute 6 and alice's row for attribute 1 stay, and the selection moves to 701.
TEST_P(GroupTab, DeletingAGroupTakesItsRowsMembershipsAndAttributeInOneGo)
{
    exec("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (700, 1700, 'STAFF', 'integer', 1609)");
    exec("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (701, 1701, 'GUESTS', 'integer', 1609)");
    exec("INSERT INTO ATTGRP (GroupID, GroupName) VALUES (700, 'STAFF')");
    exec("INSERT INTO ATTGRP (GroupID, GroupName) VALUES (701, 'GUESTS')");
    exec("INSERT INTO ATTGRPDT (GroupID, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (700, 6, '2', 0, 0)");
    exec("INSERT INTO ATTGRPDT (GroupID, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (701, 700, '1', 0, 1)");
    exec("INSERT INTO ATTGRPDT (GroupID, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (701, 6, '1', 0, 0)");
    addUserRow("alice", 700, "1");
    addUserRow("alice", 1, "alice");
    openForm();
    showGroupPage();
    select(700);
    dialogs.answer(Dialogs::No);
    tab()->DeleteGroupClick();
    EXPECT_EQ(dialogs.lastText(), "Delete Attribute Group \"STAFF\" ?");
    EXPECT_EQ(dialogs.shown().back().caption, "Delete Attribute");
    EXPECT_EQ(count("ATTGRP"), "2");

    dialogs.answer(Dialogs::Yes);
    tab()->DeleteGroupClick();
    EXPECT_EQ(count("ATTGRP"), "1");
    EXPECT_EQ(count("ATTGRPDT", "GroupID = 700 OR ATTID = 700"), "0");
    EXPECT_EQ(count("ATTGRPDT", "GroupID = 701"), "1");
    EXPECT_EQ(count("ATTUSEDB", "ATTID = 700"), "0");
    EXPECT_EQ(count("ATTUSEDB"), "1");
    EXPECT_EQ(count("ATTDB", "ATTID = 700"), "0");
    EXPECT_EQ(tab()->GroupParam, 701);
}

// The dictionary delete is refused by the trigger. The error text comes through in the dialog, and
// the deletes from ATTGRP, ATTGRPDT and ATTUSEDB are undone as well, so every count is as before.
TEST_P(GroupTab, AFailingStepOfAGroupDeleteLeavesEverythingAsItWas)
{
    exec("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (700, 1700, 'STAFF', 'integer', 1609)");
    exec("INSERT INTO ATTGRP (GroupID, GroupName) VALUES (700, 'STAFF')");
    exec("INSERT INTO ATTGRPDT (GroupID, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (700, 6, '2', 0, 0)");
    addUserRow("alice", 700, "1");
    // The dictionary refuses to lose the attribute: the last step fails.
    refuseDeletes("ATTDB");
    openForm();
    showGroupPage();
    select(700);
    dialogs.answer(Dialogs::Yes);
    tab()->DeleteGroupClick();
    EXPECT_TRUE(dialogs.lastText().contains("kept by the test")) << dialogs.lastText().toStdString();
    EXPECT_EQ(count("ATTGRP"), "1");
    EXPECT_EQ(count("ATTGRPDT"), "1");
    EXPECT_EQ(count("ATTUSEDB"), "1");
    EXPECT_EQ(count("ATTDB", "ATTID = 700"), "1");
}

// SortGroupsClick takes a complete query and SortRowsClick an ordering column. ADMINS then lists
// before STAFF, and STAFF's rows come ordered by value, "a" before "b". A cell edit is written by
// UpdateGroupClick, and the apostrophe in the new name checks quoting.
TEST_P(GroupTab, RenamesAreWrittenByUpdateAndSortsReorderBothGrids)
{
    exec("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (700, 1700, 'STAFF', 'integer', 1609)");
    exec("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) VALUES (701, 1701, 'ADMINS', 'integer', 1609)");
    exec("INSERT INTO ATTGRP (GroupID, GroupName) VALUES (700, 'STAFF')");
    exec("INSERT INTO ATTGRP (GroupID, GroupName) VALUES (701, 'ADMINS')");
    exec("INSERT INTO ATTGRPDT (GroupID, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (700, 1, 'b', 0, 0)");
    exec("INSERT INTO ATTGRPDT (GroupID, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (700, 6, 'a', 0, 0)");
    openForm();
    showGroupPage();
    tab()->SortGroupsClick("SELECT GroupID, GroupName FROM ATTGRP ORDER BY GroupName");
    EXPECT_EQ(tab()->GroupList->cell(TGroupTab::GroupNameCol, 1), "ADMINS");
    select(700);
    tab()->SortRowsClick("G.AttValue");
    EXPECT_EQ(tab()->GroupDTGrid->cell(TGroupTab::ValueCol, 1), "a");
    EXPECT_EQ(tab()->GroupDTGrid->cell(TGroupTab::ValueCol, 2), "b");
    tab()->GroupList->commitCellText(TGroupTab::GroupNameCol, groupRow(700), "Staff O'Hara");
    tab()->UpdateGroupClick();
    EXPECT_EQ(scalar("SELECT GroupName FROM ATTGRP WHERE GroupID = 700"), "Staff O'Hara");
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
}

// Adding a NAS asks first for the address, then for the name. The name is stored exactly as typed,
// SQL text included, and vendor 0 is shown as "Standard RADIUS". The secret comes from the console
// setting NAS / New NAS Secret.
TEST_P(NasTab, AddingTheDefaultAddressStoresTheStartingSecretAndMarksTheChange)
{
    openForm();
    form->ShowPage(ConsoleWindows::UsersPage::Nas);
    dialogs.input("0.0.0.0");
    dialogs.input("x'); DROP TABLE NAS;--");
    tab()->AddClick();
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown().at(0).caption, "New NAS");
    EXPECT_EQ(dialogs.shown().at(0).text, "Enter the IP Address in dot notation");
    EXPECT_EQ(dialogs.shown().at(1).text, "Enter the Name for the New NAS");
    EXPECT_EQ(scalar("SELECT NASName FROM NAS WHERE NASIPAddress = '0.0.0.0'"), "x'); DROP TABLE NAS;--");
    EXPECT_EQ(scalar("SELECT Secret FROM NAS WHERE NASIPAddress = '0.0.0.0'"), "ReplaceNow");
    EXPECT_EQ(scalar("SELECT NASVendorID FROM NAS WHERE NASIPAddress = '0.0.0.0'"), "0");
    EXPECT_TRUE(form->NASChanged);
    const int row = nasRow("0.0.0.0");
    ASSERT_GT(row, 0);
    EXPECT_EQ(tab()->NASGrid->cell(TNasTab::VendorCol, row), "Standard RADIUS");

    // The starting secret is a setting of the console.
    TNewReg(ConfigFamily::Console).WriteString("NAS", "New NAS Secret", "Chosen-1");
    dialogs.input("10.0.0.2");
    dialogs.input("second");
    tab()->AddClick();
    // The setting is put back to "ReplaceNow" so that later tests see the same starting secret.
    TNewReg(ConfigFamily::Console).WriteString("NAS", "New NAS Secret", "ReplaceNow");
    EXPECT_EQ(scalar("SELECT Secret FROM NAS WHERE NASIPAddress = '10.0.0.2'"), "Chosen-1");
}

TEST_P(NasTab, ABadAddressOrACancelledNameAddsNothing)
{
    openForm();
    dialogs.input("10.0.0.300");
    tab()->AddClick();
    EXPECT_EQ(dialogs.lastText(), "The address 10.0.0.300 is not a valid IP Address, Try again");
    EXPECT_EQ(dialogs.shown().back().caption, "Error");
    dialogs.input("10.0.0.1");
    // A valid address followed by a cancelled name adds no row and leaves NASChanged false.
    dialogs.cancelInput();
    tab()->AddClick();
    EXPECT_EQ(count("NAS"), "0");
    EXPECT_FALSE(form->NASChanged);
}

// Picking a vendor from the ChangeVendor menu rewrites NASVendorID and the grid cell without
// setting NASChanged. A confirmed delete does set it. The delete prompt has two spaces before the
// question mark.
TEST_P(NasTab, ChangingTheVendorDoesNotAskForARestartButDeletingDoes)
{
    exec("INSERT INTO VENDOR (VendorID, VendorName) VALUES (9, 'Vendor Nine')");
    exec("INSERT INTO NAS (NASIPAddress, NASName, Secret, NASVendorID, VendorName) VALUES ('10.0.0.1', 'edge', 's3cret', "
         "0, 'Standard RADIUS')");
    openForm();
    // The menu and the delete act on the grid's current row, so the NAS row is selected before
    // each.
    tab()->NASGrid->setRow(nasRow("10.0.0.1"));
    QAction* nine = nullptr;
    for (QAction* a : tab()->ChangeVendor->actions())
        if (a->text() == "Vendor Nine") nine = a;
    ASSERT_NE(nine, nullptr);
    nine->trigger();
    EXPECT_EQ(scalar("SELECT NASVendorID FROM NAS"), "9");
    EXPECT_EQ(tab()->NASGrid->cell(TNasTab::VendorCol, nasRow("10.0.0.1")), "Vendor Nine");
    EXPECT_FALSE(form->NASChanged);

    tab()->NASGrid->setRow(nasRow("10.0.0.1"));
    dialogs.answer(Dialogs::Yes);
    tab()->DeleteClick();
    EXPECT_EQ(dialogs.lastText(), "Delete NAS \"edge\"  ?");
    EXPECT_EQ(dialogs.shown().back().caption, "Delete Attribute");
    EXPECT_EQ(count("NAS"), "0");
    EXPECT_TRUE(form->NASChanged);
}

// The secret column is at least as wide as the text shown for the default secret, yet narrower
// than a 120-character secret. Longer text is reached by scrolling, which is not switched off.
TEST_P(NasTab, ColumnsFitTheDefaultSecretMarkerButNotASecretsLength)
{
    exec("INSERT INTO NAS (NASIPAddress, NASName, Secret, NASVendorID, VendorName) VALUES ('10.0.0.1', 'edge', '" +
         QString(120, 'x') + "', 0, 'Standard RADIUS')");
    exec("INSERT INTO NAS (NASIPAddress, NASName, Secret, NASVendorID, VendorName) VALUES ('10.0.0.2', 'new', "
         "'ReplaceNow', 0, 'Standard RADIUS')");
    openForm();
    TOEGrid* g = tab()->NASGrid;
    const QFontMetrics fm(g->font());
    // The width is measured on the displayed marker text, not on the stored secret.
    const int marker = fm.horizontalAdvance(TSecretDelegate::Shown("ReplaceNow", TNasClients::DefaultSecret()));
    EXPECT_GE(g->columnWidth(TNasTab::SecretCol), marker);
    EXPECT_LT(g->columnWidth(TNasTab::SecretCol), fm.horizontalAdvance(QString(120, 'x')));
    EXPECT_NE(g->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_P(NasTab, SecretsAreMaskedAndRevealedOnlyInTheCellEditor)
{
    exec("INSERT INTO NAS (NASIPAddress, NASName, Secret, NASVendorID, VendorName) VALUES ('10.0.0.1', 'edge', 's3cret', "
         "0, 'Standard RADIUS')");
    exec("INSERT INTO NAS (NASIPAddress, NASName, Secret, NASVendorID, VendorName) VALUES ('10.0.0.2', 'new', "
         "'ReplaceNow', 0, 'Standard RADIUS')");
    openForm();
    // Eight bullet characters, the mask drawn for any secret.
    const QString mask(8, QChar(0x2022));
    // Any secret other than the default is shown as the same mask, the default gets a note added,
    // and an empty secret shows nothing.
    EXPECT_EQ(TSecretDelegate::Shown("s3cret", TNasClients::DefaultSecret()), mask);
    EXPECT_EQ(TSecretDelegate::Shown("ReplaceNow", TNasClients::DefaultSecret()),
              mask + " (default secret: replace it)");
    EXPECT_EQ(TSecretDelegate::Shown("", "ReplaceNow"), "");

    TOEGrid* g = tab()->NASGrid;
    const int row = nasRow("10.0.0.1");
    ASSERT_GT(row, 0);
    const QModelIndex idx = g->model()->index(row - g->FixedRows(), TNasTab::SecretCol);
    // What is drawn does not depend on the secret, except for the starting one.
    const QImage drawn = renderCell(g, idx);
    g->setCell(TNasTab::SecretCol, row, "another-one");
    // Changing to another non-default secret leaves the drawn pixels identical, so the length or
    // content of a secret cannot be read from the grid.
    EXPECT_EQ(renderCell(g, idx), drawn);
    g->setCell(TNasTab::SecretCol, row, "ReplaceNow");
    EXPECT_NE(renderCell(g, idx), drawn);
    g->setCell(TNasTab::SecretCol, row, "s3cret");
    QAbstractItemDelegate* d = g->itemDelegate();
    // The editor is a plain line edit in normal echo mode holding the real secret. setModelData
    // followed by UpdateClick(true) writes the new secret to NAS and sets NASChanged.
    QWidget* editor = d->createEditor(g->viewport(), QStyleOptionViewItem(), idx);
    d->setEditorData(editor, idx);
    auto* line = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "s3cret");
    EXPECT_EQ(line->echoMode(), QLineEdit::Normal);
    line->setText("n3w s3cret");
    d->setModelData(editor, g->model(), idx);
    delete editor;
    tab()->UpdateClick(true);
    EXPECT_EQ(scalar("SELECT Secret FROM NAS WHERE NASIPAddress = '10.0.0.1'"), "n3w s3cret");
    EXPECT_TRUE(form->NASChanged);
}

// Runs every GroupTab and NasTab test once for each driver.
QRS_BOTH_DRIVERS(GroupTab);
QRS_BOTH_DRIVERS(NasTab);
