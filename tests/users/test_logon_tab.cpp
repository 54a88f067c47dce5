// The Logon Parameters tab on both drivers through its real widgets: users
// added, found, filtered and deleted; attribute rows with their order numbers,
// named values and stored passwords; the password overlay editor; the token
// key store; and the page after the data sources were changed.
#include "UsersFixture.h"

#include "Dialogs.h"
#include "RadiusSchema.h"
#include "StoredForm.h"
#include "TAttributeRows.h"
#include "TForm6.h"
#include "TLogonTab.h"
#include "TNasTab.h"
#include "TODBCDataSources.h"
#include "TODBCTab.h"
#include "TODBCTables.h"
#include "TOEDBNavigator.h"
#include "TOEEdit.h"
#include "TOEExtHstmt.h"
#include "TOEGrid.h"
#include "TNewReg.h"
#include "TRadOEDM.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTimer>

namespace {

// Fixture for the Logon Parameters tests; GetParam() gives the database driver, and the helpers
// reach the tab through the form that openForm() builds.
class LogonTab : public UsersFixture {
protected:
    // Dereferences form, so it can only be used after openForm() has run.
    TLogonTab* tab() const { return form->LogonTab; }
    // Tests call this after openForm() and before they work with the tab's widgets, so the Logon
    // page is the one on screen.
    void showLogonPage() { form->ShowPage(ConsoleWindows::UsersPage::Logon); }
    // Grid row of the attribute row with that name and order, or -1.
    int gridRow(const QString& attName, int order = 0) const
    {
        // Rows above FixedRows() are headers, so the scan starts below them. A match therefore
        // returns a value that is at least FixedRows(), which is why callers check for a result
        // greater than 0.
        TOEGrid* g = tab()->OEGrid1;
        // The order is compared as text: order 0 matches a cell holding "0".
        for (int r = g->FixedRows(); r < g->RowCount(); ++r)
            if (g->cell(TLogonTab::AttributeCol, r) == attName &&
                g->cell(TLogonTab::OrderCol, r) == QString::number(order))
                return r;
        return -1;
    }
    // Goes to the first user, then steps Next and records each name until a step leaves the shown
    // name unchanged. With alice and bob: alice is recorded, Next shows bob, bob is recorded, and
    // Next still shows bob, so the loop stops with {alice, bob}.
    QStringList browsedNames()
    {
        QStringList names;
        tab()->OEDBNavigator1->BtnClick(nbFirst);
        // The cap of 20 steps ends the walk even if the navigator never settles on one name.
        for (int i = 0; i < 20; ++i) {
            if (names.isEmpty() || names.back() != tab()->OEEdit1->text()) names << tab()->OEEdit1->text();
            tab()->OEDBNavigator1->BtnClick(nbNext);
            if (names.back() == tab()->OEEdit1->text()) break;
        }
        return names;
    }
    // On failure this prints every message that was shown, one per line.
    void expectNoMessages() { EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString(); }
};

}  // namespace

TEST_P(LogonTab, AddsAUserWithPasswordsInOrderAndReusesAFreedOrder)
{
    // The encryption password is set before the form opens, so new passwords are stored encrypted
    // with it.
    setEncryptionPassword("Secret99");
    openForm();
    showLogonPage();
    // The queued answer fills the New User prompt. The apostrophe checks quoting: the check on the
    // next lines has to double it in SQL.
    dialogs.input("O'Brien");
    tab()->AddUserClick();
    EXPECT_EQ(dialogs.shown().at(0).caption, "New User");
    EXPECT_EQ(dialogs.shown().at(0).text, "Enter the Name for the New User");
    EXPECT_EQ(scalar("SELECT NameDescription FROM LOGONAME WHERE LOGONNAME = 'O''Brien'"), "O'Brien");
    EXPECT_EQ(tab()->OEEdit1->text(), "O'Brien");
    EXPECT_EQ(tab()->LogonName(), "O'Brien");
    // After an insert, the navigator is bound to the insert statement rather than the browsing
    // one.
    EXPECT_EQ(tab()->OEDBNavigator1->Statement(), tab()->InsertExtHstmt);

    // One queued value for each AddAttributeRow call that passes -1. ATTID 2 shows in the grid as
    // USER-PASSWORD.
    answerValues({"first pw", "second pw"});
    form->AddAttributeRow(2, -1);
    form->AddAttributeRow(2, -1);
    // Both queued values were used, so each call asked exactly once.
    EXPECT_EQ(valueDialogsLeft(), 0);
    // Rows of the same attribute get orders 0, 1, … in the order they were added.
    EXPECT_EQ(userOrders("O'Brien", 2), (QStringList{"0", "1"}));
    EXPECT_EQ(userValue("O'Brien", 2, 0), EncryptAttributeValue("first pw", "Secret99"));
    EXPECT_EQ(userValue("O'Brien", 2, 1), EncryptAttributeValue("second pw", "Secret99"));
    // A USER-PASSWORD row is stored with ATTRequired 1.
    EXPECT_EQ(scalar("SELECT ATTRequired FROM ATTUSEDB WHERE ATTID = 2 AND AttOrder = 1"), "1");
    const int row0 = gridRow("USER-PASSWORD", 0);
    // Rows must be visible in the grid, not just in the database, before the deletion below can
    // pick one.
    ASSERT_GT(row0, 0) << "the grid shows the new rows";
    EXPECT_GT(gridRow("USER-PASSWORD", 1), 0);

    // The row with order 0 goes; the next one takes 0 again.
    tab()->OEGrid1->setRow(row0);
    // Queues Yes for the delete confirmation.
    dialogs.answer(Dialogs::Yes);
    tab()->DeleteAttributeClick();
    EXPECT_EQ(dialogs.lastText(), "Delete Attribute \"USER-PASSWORD\"  From User O'Brien?");
    EXPECT_EQ(userOrders("O'Brien", 2), (QStringList{"1"}));
    answerValues({"third pw"});
    form->AddAttributeRow(2, -1);
    // The lowest free order, 0, is reused rather than 2 being appended.
    EXPECT_EQ(userOrders("O'Brien", 2), (QStringList{"0", "1"}));
    EXPECT_EQ(userValue("O'Brien", 2, 0), EncryptAttributeValue("third pw", "Secret99"));
}

TEST_P(LogonTab, ANamedValueIsStoredAsItsNumberAndOtherValuesAsGivenWithTheirFlag)
{
    addUser("alice");
    openForm();
    showLogonPage();
    dialogs.clear();
    // A second argument other than -1 is stored directly as the value's number, without asking for
    // a value.
    form->AddAttributeRow(6, 2);  // SERVICE-TYPE, a named value
    EXPECT_EQ(userValue("alice", 6), "2");
    EXPECT_EQ(scalar("SELECT ATTRequired FROM ATTUSEDB WHERE ATTID = 6"), "0");
    // Vendor 1609 rows are required; a quote in a value is stored as typed.
    answerValues({"x'); DELETE FROM ATTUSEDB;--"});
    // ATTID 94 is the vendor 1609 attribute. With -1, its value comes from the queued answer.
    form->AddAttributeRow(94, -1);
    EXPECT_EQ(userValue("alice", 94), "x'); DELETE FROM ATTUSEDB;--");
    EXPECT_EQ(scalar("SELECT ATTRequired FROM ATTUSEDB WHERE ATTID = 94"), "1");
    EXPECT_EQ(count("ATTUSEDB"), "2");
    // An attribute missing from the dictionary adds nothing.
    form->AddAttributeRow(31999, 1);
    EXPECT_EQ(count("ATTUSEDB"), "2");
    expectNoMessages();
}

TEST_P(LogonTab, TheValueEntryAsksAgainUntilAValidValueOrNo)
{
    addUser("alice");
    openForm();
    showLogonPage();
    // No to the "try again?" question ends the entry after the first refusal, so nothing is
    // stored.
    dialogs.answer(Dialogs::No);
    answerValues({""});
    form->AddAttributeRow(1, -1);  // USER-NAME, a string: empty is refused
    EXPECT_EQ(dialogs.lastText(), "You entered an invalid Attribute value, try again?");
    EXPECT_EQ(dialogs.shown().back().icon, Dialogs::Information);
    EXPECT_EQ(count("ATTUSEDB"), "0");

    dialogs.answer(Dialogs::Yes);
    // Yes keeps asking: "12x" is refused as an integer, and "42" is accepted and stored.
    answerValues({"12x", "42"});
    form->AddAttributeRow(27, -1);  // SESSION-TIMEOUT, an integer
    EXPECT_EQ(valueDialogsLeft(), 0);
    EXPECT_EQ(userValue("alice", 27), "42");
}

TEST_P(LogonTab, TooLongNamesAndPasswordsAreRefusedWithAMessage)
{
    setEncryptionPassword("Secret99");
    addUser("alice");
    openForm();
    showLogonPage();
    // 256 characters is one past the 255 that a logon name may hold. The only row of LOGONAME
    // stays alice's.
    dialogs.input(QString(256, 'n'));
    tab()->AddUserClick();
    EXPECT_EQ(dialogs.lastText(), "The logon name is too long: at most 255 characters can be stored.");
    EXPECT_EQ(count("LOGONAME"), "1");

    // 121 characters is one past the 120-character limit for passwords, so nothing is stored.
    // Exactly 120 is accepted below.
    answerValues({QString(121, 'p')});
    form->AddAttributeRow(2, -1);
    EXPECT_EQ(dialogs.lastText(), "The password is too long: at most 120 characters can be stored.");
    EXPECT_EQ(count("ATTUSEDB"), "0");
    answerValues({QString(120, 'p')});
    form->AddAttributeRow(2, -1);
    EXPECT_EQ(userValue("alice", 2), EncryptAttributeValue(QString(120, 'p'), "Secret99"));
}

TEST_P(LogonTab, ThePasswordEditorShowsThePlainValueAndStoresItsStoredForm)
{
    // Runs once without and once with an encryption password. The tables are emptied each pass so
    // rows do not carry over.
    for (const char* password : {"", "Secret99"}) {
        SCOPED_TRACE(password);
        exec("DELETE FROM ATTUSEDB");
        exec("DELETE FROM LOGONAME");
        setEncryptionPassword(password);
        addUser("bob");
        addUserRow("bob", 2, EncryptAttributeValue("old pw", password));
        addUserRow("bob", 1, "bob");
        addUser("eve");
        addUserRow("eve", 2, EncryptAttributeValue("eve pw", password));
        addUserRow("eve", 1, "eve");
        openForm();
        showLogonPage();
        const int row = gridRow("USER-PASSWORD");
        ASSERT_GT(row, 0);
        TOEGrid* g = tab()->OEGrid1;
        // Model rows leave out the fixed rows, so the grid row is converted by subtracting
        // FixedRows().
        g->setCurrentIndex(g->model()->index(row - g->FixedRows(), TLogonTab::ValueCol));
        ASSERT_TRUE(tab()->PasswordEdit->isVisible());
        EXPECT_EQ(tab()->PasswordEdit->text(), "old pw");
        // The editor lets up to 124 characters be typed. Text over 120 is refused only when the
        // edit is committed (see the next test).
        EXPECT_EQ(tab()->PasswordEdit->maxLength(), 124);
        // The grid cell keeps the stored form, while the overlay shows the decrypted text.
        EXPECT_EQ(g->cell(TLogonTab::ValueCol, row), EncryptAttributeValue("old pw", password));
        tab()->PasswordEdit->setText("new pw");
        // Return commits the edit, hides the overlay and writes the stored form of the new value.
        QTest::keyClick(tab()->PasswordEdit, Qt::Key_Return);
        EXPECT_FALSE(tab()->PasswordEdit->isVisible());
        EXPECT_EQ(userValue("bob", 2), EncryptAttributeValue("new pw", password));

        // The next user has as many rows: choosing the same cell shows that user's password.
        tab()->OEDBNavigator1->BtnClick(nbNext);
        ASSERT_EQ(tab()->LogonName(), "eve");
        EXPECT_FALSE(tab()->PasswordEdit->isVisible());
        g->setCurrentIndex(g->model()->index(row - g->FixedRows(), TLogonTab::ValueCol));
        ASSERT_TRUE(tab()->PasswordEdit->isVisible());
        EXPECT_EQ(tab()->PasswordEdit->text(), "eve pw");

        // Another column, or another attribute, gets no overlay.
        g->setCurrentIndex(g->model()->index(gridRow("USER-NAME") - g->FixedRows(), TLogonTab::ValueCol));
        EXPECT_FALSE(tab()->PasswordEdit->isVisible());
        expectNoMessages();
    }
}

TEST_P(LogonTab, AStoredPasswordThatIsNotHexIsShownUnchangedAndTooLongEditsStayOpen)
{
    setEncryptionPassword("Secret99");
    addUser("bob");
    // A value that is not hex is shown in the editor as it is stored.
    addUserRow("bob", 2, "plain text");
    openForm();
    showLogonPage();
    TOEGrid* g = tab()->OEGrid1;
    g->setCurrentIndex(g->model()->index(gridRow("USER-PASSWORD") - g->FixedRows(), TLogonTab::ValueCol));
    EXPECT_EQ(tab()->PasswordEdit->text(), "plain text");
    tab()->PasswordEdit->setText(QString(121, 'x'));
    // Tab tries to commit. The over-long text is refused, the overlay stays open, and the stored
    // value is unchanged.
    QTest::keyClick(tab()->PasswordEdit, Qt::Key_Tab);
    EXPECT_EQ(dialogs.lastText(), "The password is too long: at most 120 characters can be stored.");
    EXPECT_TRUE(tab()->PasswordEdit->isVisible());
    EXPECT_EQ(userValue("bob", 2), "plain text");
}

TEST_P(LogonTab, FindOfAMissingUserSaysSoAndReturnsToAllUsers)
{
    addUser("alice");
    addUser("bob");
    openForm();
    showLogonPage();
    dialogs.input("ghost");
    tab()->FindClick();
    // Two dialogs: the name prompt, then the search result.
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown().at(0).caption, "Find User");
    EXPECT_EQ(dialogs.shown().at(0).text, "Enter User Name to search database for");
    EXPECT_EQ(dialogs.shown().at(1).text, "User \"ghost\" not in database.");
    EXPECT_EQ(dialogs.shown().at(1).caption, "Search Results");
    // A failed search rebinds the navigator to Hstmt1 and leaves search mode, so all users can be
    // browsed again.
    EXPECT_EQ(tab()->OEDBNavigator1->Statement(), tab()->Hstmt1);
    EXPECT_FALSE(tab()->SearchMode);
    EXPECT_EQ(browsedNames(), (QStringList{"alice", "bob"}));

    dialogs.input("bob");
    tab()->FindClick();
    // A found user is shown alone, in search mode.
    EXPECT_TRUE(tab()->SearchMode);
    EXPECT_EQ(tab()->OEEdit1->text(), "bob");
    // A move leaves the single user for all of them.
    tab()->OEDBNavigator1->BtnClick(nbFirst);
    EXPECT_FALSE(tab()->SearchMode);
    EXPECT_EQ(tab()->OEEdit1->text(), "alice");
}

TEST_P(LogonTab, AFilterLetterBrowsesOnlyItsNamesAndShowAllRestoresNone)
{
    for (const char* n : {"anna", "Bert", "bob", "carl"}) addUser(n);
    openForm();
    showLogonPage();
    // The label shows the chosen letter in quotes.
    tab()->FilterClick('B');
    EXPECT_EQ(tab()->FilterLabel->text(), "'B'");
    // As the database's LIKE matches: SQLite ignores the letter case, PostgreSQL does not.
    const QStringList expected = GetParam() == TestDriver::SQLite ? QStringList{"Bert", "bob"} : QStringList{"Bert"};
    EXPECT_EQ(browsedNames(), expected);
    // When no name matches, the name field and LogonName() are empty.
    tab()->FilterClick('Z');
    EXPECT_EQ(tab()->OEEdit1->text(), "");
    EXPECT_EQ(tab()->LogonName(), "");
    // Letter 0 clears the filter: the label reads None and all four users can be browsed again.
    tab()->FilterClick(0);
    EXPECT_EQ(tab()->FilterLabel->text(), "None");
    EXPECT_EQ(browsedNames().size(), 4);
    expectNoMessages();
}

TEST_P(LogonTab, DeletingAUserTakesItsRowsAndMembershipsOnly)
{
    addUser("alice");
    addUser("bob");
    addUserRow("bob", 1, "bob");
    // ATTID 700 rows are group memberships, and deleting the user removes them too.
    addUserRow("bob", 700, "1");  // a group membership
    addUserRow("alice", 1, "alice");
    openForm();
    showLogonPage();
    // Last moves to bob, the second of the two users.
    tab()->OEDBNavigator1->BtnClick(nbLast);
    ASSERT_EQ(tab()->LogonName(), "bob");
    // No to the confirmation keeps the user.
    dialogs.answer(Dialogs::No);
    tab()->DeleteUserClick();
    EXPECT_EQ(dialogs.lastText(), "Delete User \"bob\"?");
    EXPECT_EQ(dialogs.shown().back().caption, "Delete User");
    EXPECT_EQ(count("LOGONAME"), "2");
    dialogs.answer(Dialogs::Yes);
    tab()->DeleteUserClick();
    EXPECT_EQ(count("LOGONAME"), "1");
    EXPECT_EQ(count("ATTUSEDB", "LOGONNAME = 'bob'"), "0");
    // alice's rows survive bob's deletion.
    EXPECT_EQ(count("ATTUSEDB", "LOGONNAME = 'alice'"), "1");
    // The last user went: the previous one is shown with its rows.
    EXPECT_EQ(tab()->LogonName(), "alice");
    // Grid row 1 is the first data row, holding alice's USER-NAME value.
    EXPECT_EQ(tab()->OEGrid1->cell(TLogonTab::ValueCol, 1), "alice");
}

TEST_P(LogonTab, TheSortButtonsReorderTheAttributeRows)
{
    addUser("alice");
    addUserRow("alice", 1, "zz");
    addUserRow("alice", 6, "aa");
    openForm();
    showLogonPage();
    // alice's rows are SERVICE-TYPE (ATTID 6, value "aa") and USER-NAME (ATTID 1, value "zz").
    // SERVICE-TYPE is listed first.
    EXPECT_EQ(tab()->OEGrid1->cell(TLogonTab::AttributeCol, 1), "SERVICE-TYPE");
    tab()->ValueSortButton->click();
    // Sorting by value puts "aa" before "zz".
    EXPECT_EQ(tab()->OEGrid1->cell(TLogonTab::ValueCol, 1), "aa");
    tab()->AttributeSortButton->click();
    // Sorting by attribute puts SERVICE-TYPE before USER-NAME.
    EXPECT_EQ(tab()->OEGrid1->cell(TLogonTab::AttributeCol, 1), "SERVICE-TYPE");
    expectNoMessages();
}

TEST_P(LogonTab, AUserWhoseRowsCannotBeDeletedKeepsItsName)
{
    addUser("bob");
    addUserRow("bob", 1, "bob");
    // Deletes from ATTUSEDB now fail with a message containing "kept by the test".
    refuseDeletes("ATTUSEDB");
    openForm();
    showLogonPage();
    dialogs.answer(Dialogs::Yes);
    tab()->DeleteUserClick();
    EXPECT_TRUE(dialogs.lastText().contains("kept by the test")) << dialogs.lastText().toStdString();
    // No later user of that name could inherit the rows: the name stays with them.
    EXPECT_EQ(count("LOGONAME"), "1");
    EXPECT_EQ(count("ATTUSEDB"), "1");
    EXPECT_EQ(tab()->LogonName(), "bob");
}

TEST_P(LogonTab, TheDescriptionIsWrittenByUpdate)
{
    addUser("alice");
    openForm();
    showLogonPage();
    // The apostrophe checks that the description is quoted correctly when it is written.
    tab()->OEEdit2->setText("Alice's laptop");
    tab()->UpdateUserClick();
    EXPECT_EQ(scalar("SELECT NameDescription FROM LOGONAME WHERE LOGONNAME = 'alice'"), "Alice's laptop");
    expectNoMessages();
}

TEST_P(LogonTab, StoreTokenKeyInsertsThenUpdatesTheEncryptedKeyAndOptions)
{
    setEncryptionPassword("Secret99");
    addUser("alice");
    openForm();
    // Rows are used directly here, on the data module's connection and with the same encryption
    // password.
    TAttributeRows rows(dm->Hdbc1, "Secret99");
    rows.StoreTokenKey("alice", "0123456789ABCDEF", 5);
    // ATTID 76 holds the key in encrypted form, and ATTID 49 holds the options as a plain number.
    // Both are stored with ATTRequired 1.
    EXPECT_EQ(userValue("alice", 76), EncryptAttributeValue("0123456789ABCDEF", "Secret99"));
    EXPECT_EQ(userValue("alice", 49), "5");
    EXPECT_EQ(scalar("SELECT ATTRequired FROM ATTUSEDB WHERE ATTID = 76"), "1");
    // Through the form, the key goes to the current user, alice.
    form->StoreTokenKey("FEDCBA9876543210", 3);  // the rows exist: updated
    EXPECT_EQ(userValue("alice", 76), EncryptAttributeValue("FEDCBA9876543210", "Secret99"));
    EXPECT_EQ(userValue("alice", 49), "3");
    // Still two rows: the existing rows were updated, not duplicated.
    EXPECT_EQ(count("ATTUSEDB"), "2");
    // Reading back decrypts the key and returns the stored options.
    const TTokenSettings t = rows.TokenSettings("alice");
    EXPECT_EQ(t.key, "FEDCBA9876543210");
    EXPECT_EQ(t.options, 3);

    // A key row without an options row: the options are still stored.
    exec("DELETE FROM ATTUSEDB WHERE ATTID = 49");
    rows.StoreTokenKey("alice", "0123456789ABCDEF", 6);
    EXPECT_EQ(userValue("alice", 76), EncryptAttributeValue("0123456789ABCDEF", "Secret99"));
    EXPECT_EQ(userValue("alice", 49), "6");
    expectNoMessages();
}

TEST_P(LogonTab, InitTokenHandsTheStoredKeyAndOptionsToTheInitializer)
{
    setEncryptionPassword("Secret99");
    addUser("alice");
    addUserRow("alice", 76, EncryptAttributeValue("0011223344556677", "Secret99"));
    // 261 is 256 + 5, so its low byte is 5, which the initializer receives.
    addUserRow("alice", 49, "261");  // only the low byte counts
    QString key;
    int options = -1;
    // Replaces the form's static initializer with a lambda that records its arguments.
    TForm6::TokenInitializer = [&](TForm6&, const QString& k, int o) {
        key = k;
        options = o;
    };
    openForm();
    showLogonPage();
    EXPECT_TRUE(form->LogonTab->InitTokenButton->isEnabled());
    form->LogonTab->InitTokenButton->click();
    // Cleared before any check, so no later test calls a lambda that refers to this test's locals.
    TForm6::TokenInitializer = nullptr;
    EXPECT_EQ(key, "0011223344556677");
    EXPECT_EQ(options, 5);
}

TEST_P(LogonTab, CommittedSourcesRepointTheUsersAndTheirGrid)
{
    addUser("alice");
    // A second data source whose LOGONAME and ATTUSEDB hold only zed.
    const QString other = makeRadiusDsn(QStringLiteral("OTHER"));
    TestEnv::exec(other, "INSERT INTO LOGONAME (LOGONNAME, NameDescription) VALUES ('zed', 'z')");
    TestEnv::exec(other,
                  "INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) VALUES ('zed', 1, 'zz', 0, 0)");
    openForm();
    showLogonPage();
    // Opens the attribute picker while the old source is still in use, so the commit must repoint
    // the picker as well.
    form->AddAttributeClick();  // the picker is open on the old source too
    EXPECT_EQ(tab()->LogonName(), "alice");
    auto* odbc = qobject_cast<TODBCTab*>(form->ODBCTab);
    ASSERT_NE(odbc, nullptr);
    form->PageControl1->setCurrentWidget(odbc);
    // The administrator's picks: the logon-name source by a key press, its table and column in the tree.
    TODBCDataSources* names = odbc->NameSource;
    const int i = names->findText(other);
    ASSERT_GE(i, 0);
    // Starts on a neighbouring entry so that a single arrow key lands on the wanted one: from i-1
    // with Down, or from 1 with Up when it is entry 0.
    names->setCurrentIndex(i > 0 ? i - 1 : 1);
    QTest::keyClick(names, i > 0 ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(names->DataSource(), other);
    QTreeWidgetItem* column = nullptr;
    for (int t = 0; t < odbc->ODBCTables1->topLevelItemCount(); ++t) {
        QTreeWidgetItem* table = odbc->ODBCTables1->topLevelItem(t);
        // Tables whose names differ only in case also match. The first child holds the table's
        // columns.
        if (table->text(0).compare("LOGONAME", Qt::CaseInsensitive) != 0 || !table->child(0)) continue;
        for (int c = 0; c < table->child(0)->childCount(); ++c)
            if (table->child(0)->child(c)->text(0).compare("LOGONNAME", Qt::CaseInsensitive) == 0)
                column = table->child(0)->child(c);
    }
    ASSERT_NE(column, nullptr);
    // Parents are expanded so the column has an on-screen rectangle to click.
    for (QTreeWidgetItem* p = column->parent(); p; p = p->parent()) p->setExpanded(true);
    odbc->ODBCTables1->scrollToItem(column);
    QTest::mouseClick(odbc->ODBCTables1->viewport(), Qt::LeftButton, {},
                      odbc->ODBCTables1->visualItemRect(column).center());
    odbc->ODBCDataSources1->SetDataSource(other);
    // Committing applies the name source, its column and the main data source together.
    QTest::mouseClick(odbc->CommitButton, Qt::LeftButton);
    expectNoMessages();
    EXPECT_EQ(dm->RADIUSDS, other);
    showLogonPage();
    EXPECT_EQ(tab()->LogonName(), "zed");
    EXPECT_EQ(tab()->OEGrid1->cell(TLogonTab::ValueCol, 1), "zz");
    // More than two picker rows show it reads the new source's dictionary.
    EXPECT_GT(form->AttForm()->OEGrid1->RowCount(), 2) << "the picker reads the new source";
}

TEST_P(LogonTab, ATableOrColumnNameThatIsNoPlainNameIsRefusedAndTheOtherTabsStillOpen)
{
    exec("INSERT INTO NAS (NASIPAddress, NASName, Secret, NASVendorID, VendorName) VALUES ('10.0.0.1', 'edge', 's', 0, "
         "'Standard RADIUS')");
    // Stores a table name holding a second statement in the AuthService settings, which the form
    // reads on open.
    TNewReg(ConfigFamily::AuthService).WriteString("ODBC", "NameTable", "LOGONAME; DELETE FROM NAS");
    openForm();
    EXPECT_TRUE(dialogs.texts().contains(
        "The logon-name table \"LOGONAME; DELETE FROM NAS\" or column \"LOGONNAME\" of the ODBC settings is not a valid "
        "name: only letters, digits, '_' and '$' are accepted, with '.' between the parts of a qualified name."))
        << dialogs.texts().join('\n').toStdString();
    // The NAS row survives, and the NAS tab still loads after the refusal.
    EXPECT_EQ(count("NAS"), "1");
    EXPECT_EQ(form->NasTab->NASGrid->cell(TNasTab::NameCol, 1), "edge");
}

TEST_P(LogonTab, TheWindowOpensOnTheAskedPageWithItsCaption)
{
    openForm();
    EXPECT_EQ(form->windowTitle(), "User and NAS Configuration");
    QStringList tabs;
    for (int i = 0; i < form->PageControl1->count(); ++i) tabs << form->PageControl1->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"ODBC Configuration", "Logon Parameters", "Group Attributes", "NAS Configuration"}));
    form->ShowPage(ConsoleWindows::UsersPage::Nas);
    EXPECT_EQ(form->PageControl1->currentWidget(), static_cast<QWidget*>(form->NasTab));
    form->ShowPage(ConsoleWindows::UsersPage::Logon);
    EXPECT_EQ(form->PageControl1->currentWidget(), static_cast<QWidget*>(form->LogonTab));
    // Moving between pages does not mark the NAS list as changed.
    EXPECT_FALSE(form->NASChanged);
}

TEST_P(LogonTab, TheMainWindowsHookRunsTheWindowModallyAndReportsANasChange)
{
    // Only the data module is made here. RunUserAndNasWindow builds and shows the window itself.
    dm = std::make_unique<TRadOEDM>();
    const auto addNasAndClose = [this] {
        auto* f = qobject_cast<TForm6*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->PageControl1->currentWidget(), static_cast<QWidget*>(f->NasTab));
        f->move(123, 77);
        dialogs.input("10.1.1.1");
        dialogs.input("edge");
        f->NasTab->AddClick();
        f->close();
    };
    // Runs once the modal window's event loop is running, while RunUserAndNasWindow is still
    // waiting for the window to close.
    QTimer::singleShot(0, addNasAndClose);
    // Returns true because a NAS was added while the window was open.
    EXPECT_TRUE(RunUserAndNasWindow(nullptr, ConsoleWindows::UsersPage::Nas));
    EXPECT_EQ(count("NAS"), "1");
    // Closing saves the window's left position under Form6 in the Console settings.
    EXPECT_EQ(TNewReg(ConfigFamily::Console).ReadString("Form6", "Left", ""), "123");

    // Escape closes it too, and keeps the position.
    QTimer::singleShot(0, [] {
        QWidget* f = QApplication::activeModalWidget();
        f->move(140, 90);
        QTest::keyClick(f, Qt::Key_Escape);
    });
    // No NAS was added this time, so the result is false.
    EXPECT_FALSE(RunUserAndNasWindow(nullptr, ConsoleWindows::UsersPage::Logon));
    EXPECT_EQ(TNewReg(ConfigFamily::Console).ReadString("Form6", "Left", ""), "140");
}

// Runs every test above once for each database driver.
QRS_BOTH_DRIVERS(LogonTab);
