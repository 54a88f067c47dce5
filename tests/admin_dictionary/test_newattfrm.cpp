// The dictionary window through its real widgets on both drivers, with every
// question and message scripted and asserted by its exact text.
#include "DictionaryFixture.h"
#include "RadiusSchema.h"
#include "ScriptedDialogs.h"
#include "ScriptedFileDialogs.h"
#include "TDictionaryImport.h"
#include "TNewAttFrm.h"
#include "TOEEdit.h"
#include "TOEExtHstmt.h"
#include "TOEGrid.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

namespace {
// Opens the real dictionary window on a database holding one value of attribute 5, vendor 9001
// "Acme" and a NAS client of it.
class DictionaryWindow : public DictionaryFixture {
protected:
    void SetUp() override
    {
        DictionaryFixture::SetUp();
        // The window opens on attribute 5, so this row is what its Values tab shows first.
        exec("INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (5, 5, 1, 'First-Port')");
        exec("INSERT INTO VENDOR (VendorID, VendorName) VALUES (9001, 'Acme')");
        exec("INSERT INTO NAS (NASIPAddress, NASName, Secret, NASVendorID, VendorName) "
             "VALUES ('10.0.0.1', 'nas', 's', 9001, 'Acme')");
        // The window is built after seeding so its grids load these rows.
        open();
    }
    void TearDown() override
    {
        // The window is destroyed before the base class tears down, so it never outlives the
        // fixture's teardown.
        form.reset();
        DictionaryFixture::TearDown();
    }
    void open()
    {
        // Any earlier window is destroyed first, so at most one exists at a time.
        form.reset();
        form = std::make_unique<TNewAttFrm>(nullptr, Hdbc1);
        form->show();
    }
    // Searches the data rows below the fixed rows for an exact cell text; -1 when none matches.
    static int rowWith(TOEGrid* g, int col, const QString& text)
    {
        for (int r = g->FixedRows(); r < g->RowCount(); ++r)
            if (g->cell(col, r) == text) return r;
        return -1;
    }
    void select(TOEGrid* g, int col, const QString& text)
    {
        const int r = rowWith(g, col, text);
        // A failed ASSERT here returns only from select; the caller's test goes on.
        ASSERT_GT(r, 0) << text.toStdString();
        g->setRow(r);
    }
    // Captions are matched with their & accelerator, as "&Name"; a missing button fails the test
    // and gives nullptr.
    QPushButton* buttonOn(QWidget* tab, const QString& caption)
    {
        for (QPushButton* b : tab->findChildren<QPushButton*>())
            if (b->text() == caption) return b;
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }
    // The texts of the Change Vendor menu's items, in menu order.
    QStringList vendorItems() const
    {
        QStringList items;
        for (QAction* a : form->ChangeVendor->actions()) items << a->text();
        return items;
    }

    // Questions and messages are answered from queued scripts and recorded for the assertions.
    ScriptedDialogs dialogs;
    ScriptedFileDialogs files;
    std::unique_ptr<TNewAttFrm> form;
};

// Opening must show no message; column 0 of each grid is skipped when titles are read.
TEST_P(DictionaryWindow, OpensOnItsStatementsWithTheTypeChoiceAndTheValuesOfAttributeFive)
{
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(form->windowTitle(), "Configure Attributes, Values and Vendors");
    QStringList tabs;
    for (int i = 0; i < form->PageControl1->count(); ++i) tabs << form->PageControl1->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Attributes", "Values", "Vendors"}));
    EXPECT_EQ(form->OEGrid1->SQL(), RadiusSchema::DictionaryGrid);
    EXPECT_EQ(form->ValuesGrid->SQL(), RadiusSchema::ValuesGrid);
    EXPECT_EQ(form->VendorGrid->SQL(), RadiusSchema::VendorGridById);
    QStringList titles;
    for (TOEGrid* g : {form->OEGrid1, form->ValuesGrid, form->VendorGrid})
        for (int c = 1; c < g->ColCount(); ++c) titles << g->Columns().at(c).Title;
    EXPECT_EQ(titles, (QStringList{"ATTID", "Encoding", "Name", "Type", "Vendor", "Values", "Value Name", "Encoding",
                                   "ID", "Vendor ID", "Vendor Name"}));

    // The type is a choice shown by name and stored by the database's word.
    const int nasPort = rowWith(form->OEGrid1, TNewAttFrm::AttIdCol, "5");
    ASSERT_GT(nasPort, 0);
    const TColumn& type = form->OEGrid1->Columns().at(TNewAttFrm::TypeCol);
    // The type column shows "Number" while the cell holds "integer", the word stored in ATTType.
    EXPECT_EQ(form->OEGrid1->cellState(TNewAttFrm::TypeCol, nasPort).comboText(type), "Number");
    EXPECT_EQ(form->OEGrid1->cellContent(TNewAttFrm::TypeCol, nasPort), "integer");
    const int user = rowWith(form->OEGrid1, TNewAttFrm::AttIdCol, "1");
    EXPECT_EQ(form->OEGrid1->cellState(TNewAttFrm::TypeCol, user).comboText(type), "String");

    EXPECT_EQ(form->ValueAttribute(), 5);
    EXPECT_EQ(form->ValuesGrid->cell(TNewAttFrm::ValueNameCol, 1), "First-Port");
    EXPECT_EQ(form->ValuesGrid->cell(TNewAttFrm::ValueIdCol, 1), "5");
    EXPECT_EQ(form->OEEdit1->text(), scalar("SELECT ATTName FROM ATTDB WHERE ATTID = 5"));
    EXPECT_EQ(form->NextButton->toolTip(), "Next User");
    EXPECT_EQ(form->PriorButton->toolTip(), "Previous User");
    EXPECT_EQ(vendorItems(), (QStringList{"Standard RADIUS", "Quillmarsh", "Acme"}));
}

// Next moves to another integer attribute; if it has no values, row 1 of the Values grid is empty.
TEST_P(DictionaryWindow, StepsThroughTheIntegerAttributesAndSortsEachTab)
{
    form->NextButton->click();
    const int next = form->ValueAttribute();
    EXPECT_NE(next, 5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ATTType FROM ATTDB WHERE ATTID = %1").arg(next)), "integer");
    EXPECT_EQ(form->OEEdit1->text(), scalar(QStringLiteral("SELECT ATTName FROM ATTDB WHERE ATTID = %1").arg(next)));
    const int values = count(QStringLiteral("ATTVALUE WHERE ATTID = %1").arg(next));
    EXPECT_EQ(form->ValuesGrid->cell(TNewAttFrm::ValueIdCol, 1), values ? QString::number(next) : QString());
    form->PriorButton->click();
    EXPECT_EQ(form->ValueAttribute(), 5);

    // Each sort button replaces its grid's statement with the same query ordered another way.
    buttonOn(form->AttributesTab, "&Name")->click();
    EXPECT_EQ(form->OEGrid1->SQL(), RadiusSchema::dictionaryGridOrderedBy("A.ATTName"));
    buttonOn(form->AttributesTab, "&Vendor")->click();
    EXPECT_EQ(form->OEGrid1->SQL(), "SELECT ALL A.ATTID,  A.ATTEncoding, A.ATTName,  A.ATTType,  V.VendorName FROM "
                                    "ATTDB A INNER JOIN VENDOR V ON A.ATTVendor = V.VendorID ORDER BY V.VendorName");
    buttonOn(form->ValuesTab, "&Name")->click();
    EXPECT_EQ(form->ValuesGrid->SQL(), RadiusSchema::ValuesGridByName);
    EXPECT_EQ(form->ValuesGrid->cell(TNewAttFrm::ValueNameCol, 1), "First-Port");  // parameter bound again
    buttonOn(form->VendorsTab, "Vendor &Name")->click();
    EXPECT_EQ(form->VendorGrid->SQL(), RadiusSchema::VendorGridByName);
    EXPECT_EQ(form->VendorGrid->cell(TNewAttFrm::VendorNameCol, 1), "Acme");
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
}

// Each add asks for a name and a number; a cancel at either question or a
// number that is not an integer writes nothing.
struct AddCase {
    // The case label shown by SCOPED_TRACE.
    const char* name;
    // Member function pointer to the form's add command, called on the form below.
    void (TNewAttFrm::*command)();
    const char* caption;
    const char* namePrompt;
    const char* numberPrompt;
    const char* error;
    const char* errorCaption;
};

// "12x" is not an integer, so each add shows three dialogs: the name prompt, the number prompt and
// the error.
TEST_P(DictionaryWindow, AddsAskTheirQuestionsAndRefuseANumberThatIsNotAnInteger)
{
    const AddCase cases[] = {
        {"attribute", &TNewAttFrm::AddAttributeClick, "New Attribute", "Enter the Name for the New Attribute",
         "Enter the Integer Encoding for the New Attribute", "Invalid Encoding, Must be an Integer (1234...)",
         "Error Adding Attribute"},
        {"value", &TNewAttFrm::AddValueClick, "New Value", "Enter the NAME for the New Value",
         "Enter the Integer Encoding for the New Value", "Invalid Encoding, Must be an Integer (1234...)",
         "Error Adding Value"},
        {"vendor", &TNewAttFrm::AddVendorClick, "New Value", "Enter the NAME for the New Vendor", "Enter the Vendor ID",
         "Invalid ID, Must be an Integer (1234...)", "Error Adding Vendor"},
    };
    const QString before = snapshot();
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        dialogs.input("Name");
        dialogs.input("12x");
        (form.get()->*c.command)();
        ASSERT_EQ(dialogs.shown().size(), 3);
        EXPECT_EQ(dialogs.shown()[0].caption, c.caption);
        EXPECT_EQ(dialogs.shown()[0].text, c.namePrompt);
        EXPECT_EQ(dialogs.shown()[1].caption, c.caption);
        EXPECT_EQ(dialogs.shown()[1].text, c.numberPrompt);
        EXPECT_EQ(dialogs.shown()[2].text, c.error);
        EXPECT_EQ(dialogs.shown()[2].caption, c.errorCaption);

        // Cancelling at the name gives one dialog; answering the name and then cancelling gives
        // two; neither writes a row.
        for (int answered = 0; answered < 2; ++answered) {
            dialogs.clear();
            if (answered) dialogs.input("Name");
            dialogs.cancelInput();
            (form.get()->*c.command)();
            EXPECT_EQ(dialogs.shown().size(), answered + 1);
        }
    }
    // One snapshot covers all three kinds and every path above: nothing was written.
    EXPECT_EQ(snapshot(), before);
}

TEST_P(DictionaryWindow, AddsAnAttributeAsVendorZeroIntegerWithItsNameAsTyped)
{
    // The new attribute takes the highest ATTID + 1.
    const int next = highestAttId() + 1;
    dialogs.input("Acme's \"Mode\"");
    dialogs.input("12");
    form->AddAttributeClick();
    // Two dialogs, the prompts only; a third would be an error message.
    EXPECT_EQ(dialogs.shown().size(), 2) << dialogs.lastText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT ATTName FROM ATTDB WHERE ATTID = %1 AND ATTVendor = 0 AND "
                                    "ATTType = 'integer' AND ATTEncoding = 12")
                         .arg(next)),
              "Acme's \"Mode\"");
    const int row = rowWith(form->OEGrid1, TNewAttFrm::AttIdCol, QString::number(next));
    ASSERT_GT(row, 0);
    // The grid shows vendor 0 by its name, "Standard RADIUS".
    EXPECT_EQ(form->OEGrid1->cell(TNewAttFrm::VendorCol, row), "Standard RADIUS");

}

TEST_P(DictionaryWindow, UpdateWritesTheEditedNameEncodingAndTypeOfEachTab)
{
    const int row = rowWith(form->OEGrid1, TNewAttFrm::AttIdCol, "7");
    ASSERT_GT(row, 0);
    // Edits are committed into the grid cells and reach the database only through each tab's
    // Update.
    form->OEGrid1->commitCellText(TNewAttFrm::NameCol, row, "Framed 'Proto'");
    form->OEGrid1->commitCellText(TNewAttFrm::EncodingCol, row, "77");
    form->OEGrid1->chooseComboItem(TNewAttFrm::TypeCol, row, 1);  // "IP Address"
    form->AttributesMenu->actions().at(2)->trigger();  // Update
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(scalar("SELECT ATTName FROM ATTDB WHERE ATTID = 7"), "Framed 'Proto'");
    EXPECT_EQ(scalar("SELECT ATTEncoding FROM ATTDB WHERE ATTID = 7"), "77");
    EXPECT_EQ(scalar("SELECT ATTType FROM ATTDB WHERE ATTID = 7"), "ipaddr");

    const int vendor = rowWith(form->VendorGrid, TNewAttFrm::VendorIdCol, "9001");
    ASSERT_GT(vendor, 0);
    form->VendorGrid->commitCellText(TNewAttFrm::VendorNameCol, vendor, "Acme \"Corp\"");
    // Each tab's menu holds Update at index 2.
    form->VendorsMenu->actions().at(2)->trigger();
    EXPECT_EQ(scalar("SELECT VendorName FROM VENDOR WHERE VendorID = 9001"), "Acme \"Corp\"");

    form->ValuesGrid->commitCellText(TNewAttFrm::ValueNameCol, 1, "Port-One");
    form->ValuesMenu->actions().at(2)->trigger();
    EXPECT_EQ(scalar("SELECT ATTValueName FROM ATTVALUE WHERE ATTID = 5 AND ATTValues = 1"), "Port-One");
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
}

// The position set here must survive the window's destruction and reach the next window.
TEST_P(DictionaryWindow, CloseKeepsThePositionForTheNextOpening)
{
    form->move(140, 90);
    form->CloseButton->click();
    EXPECT_FALSE(form->isVisible());
    open();
    EXPECT_EQ(form->pos(), QPoint(140, 90));
}

// Index 2 of the Change Vendor menu is "Acme", after "Standard RADIUS" and "Quillmarsh".
TEST_P(DictionaryWindow, ChangeVendorMovesTheCurrentAttribute)
{
    select(form->OEGrid1, TNewAttFrm::AttIdCol, "7");
    ASSERT_EQ(form->ChangeVendor->actions().at(2)->text(), "Acme");
    form->ChangeVendor->actions().at(2)->trigger();
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(scalar("SELECT ATTVendor FROM ATTDB WHERE ATTID = 7"), "9001");
    EXPECT_EQ(form->OEGrid1->cell(TNewAttFrm::VendorCol, rowWith(form->OEGrid1, TNewAttFrm::AttIdCol, "7")), "Acme");
}

// Attribute 5 is standard, so a delete asks twice; only Yes to both deletes it, its value and its
// grid row.
TEST_P(DictionaryWindow, AStandardAttributeIsDeletedOnlyAfterASecondYes)
{
    select(form->OEGrid1, TNewAttFrm::AttIdCol, "5");
    const QString name = form->OEGrid1->cell(TNewAttFrm::NameCol, form->OEGrid1->Row());
    const QString before = snapshot();
    dialogs.answer(Dialogs::Yes);  // the second question is left to its default, No
    form->DeleteAttributeClick();
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[0].text, "Delete Attribute \"" + name + "\" ?");
    EXPECT_EQ(dialogs.shown()[0].caption, "Delete Attribute");
    EXPECT_EQ(dialogs.shown()[0].buttons, Dialogs::YesNo);
    EXPECT_EQ(dialogs.shown()[1].text,
              "This attribute is part of the Standard RADIUS Attributes.\r\nYou should NOT Delete it.  Delete attribute?");
    EXPECT_EQ(dialogs.shown()[1].caption, "Delete Attribute");
    EXPECT_EQ(dialogs.shown()[1].icon, Dialogs::Warning);
    EXPECT_EQ(dialogs.shown()[1].buttons, Dialogs::YesNoDefaultNo);
    EXPECT_EQ(snapshot(), before);

    // No at the first question ends the delete before the warning.
    dialogs.clear();
    dialogs.answer(Dialogs::No);
    form->DeleteAttributeClick();
    EXPECT_EQ(dialogs.shown().size(), 1);

    dialogs.clear();
    dialogs.answer(Dialogs::Yes);
    dialogs.answer(Dialogs::Yes);
    form->DeleteAttributeClick();
    EXPECT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(count("ATTDB WHERE ATTID = 5"), 0);
    EXPECT_EQ(count("ATTVALUE WHERE ATTID = 5"), 0);
    EXPECT_EQ(rowWith(form->OEGrid1, TNewAttFrm::AttIdCol, "5"), -1);
}

// The new value belongs to the attribute being stepped, here 5, the one the window opened on.
TEST_P(DictionaryWindow, ValuesAreAddedToTheSteppedAttributeAndDeletedAfterTheQuestion)
{
    dialogs.input("Second 'Port'");
    dialogs.input("2");
    form->AddValueClick();
    EXPECT_EQ(scalar("SELECT ATTValueName FROM ATTVALUE WHERE ATTID = 5 AND ATTValues = 2 AND ATTEncoding = 5"),
              "Second 'Port'");
    select(form->ValuesGrid, TNewAttFrm::ValueNameCol, "Second 'Port'");

    dialogs.clear();
    dialogs.answer(Dialogs::No);
    form->DeleteValueClick();
    EXPECT_EQ(dialogs.lastText(), "Delete Attribute Value \"Second 'Port'\" ?");
    EXPECT_EQ(dialogs.shown()[0].caption, "Delete Attribute Value");
    // No leaves both values: First-Port and the new one.
    EXPECT_EQ(count("ATTVALUE WHERE ATTID = 5"), 2);
    // The script is not cleared, so this Yes answers the next question.
    dialogs.answer(Dialogs::Yes);
    form->DeleteValueClick();
    EXPECT_EQ(count("ATTVALUE WHERE ATTID = 5 AND ATTValues = 2"), 0);
    EXPECT_EQ(count("ATTVALUE WHERE ATTID = 5"), 1);
}

// Adding Bolt rebuilds the vendor menu; vendor 0 is refused with no question; deleting Acme moves
// its NAS client to vendor 0 and drops it from the menu.
TEST_P(DictionaryWindow, VendorsAreAddedAndDeletedWithTheMenuRebuiltAndVendorZeroKept)
{
    dialogs.input("Bolt");
    dialogs.input("9002");
    form->AddVendorClick();
    EXPECT_EQ(scalar("SELECT VendorName FROM VENDOR WHERE VendorID = 9002"), "Bolt");
    EXPECT_EQ(vendorItems(), (QStringList{"Standard RADIUS", "Quillmarsh", "Acme", "Bolt"}));
    EXPECT_GT(rowWith(form->VendorGrid, TNewAttFrm::VendorIdCol, "9002"), 0);

    dialogs.clear();
    select(form->VendorGrid, TNewAttFrm::VendorIdCol, "0");
    form->DeleteVendorClick();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.lastText(), "The vendor \"Standard RADIUS\" (0) cannot be deleted: the standard attributes and "
                                  "the NAS clients depend on it.");
    EXPECT_EQ(dialogs.shown()[0].caption, "Delete Vendor");
    EXPECT_EQ(count("VENDOR WHERE VendorID = 0"), 1);

    dialogs.clear();
    select(form->VendorGrid, TNewAttFrm::VendorIdCol, "9001");
    dialogs.answer(Dialogs::Yes);
    form->DeleteVendorClick();
    EXPECT_EQ(dialogs.texts(), QStringList{"Delete Vendor \"Acme\" ?"});
    EXPECT_EQ(count("VENDOR WHERE VendorID = 9001"), 0);
    EXPECT_EQ(scalar("SELECT NASVendorID FROM NAS WHERE NASIPAddress = '10.0.0.1'"), "0");
    EXPECT_EQ(vendorItems(), (QStringList{"Standard RADIUS", "Quillmarsh", "Bolt"}));
}

// Attribute 5 has a value, so its cascade reaches ATTVALUE, where the trigger refuses; two Yes
// answers, then the driver's message.
TEST_P(DictionaryWindow, ACascadeThatFailsShowsTheDriversDiagnosticAndChangesNothing)
{
    refuseDeletesOn("ATTVALUE");
    select(form->OEGrid1, TNewAttFrm::AttIdCol, "5");
    const QString before = snapshot();
    dialogs.answer(Dialogs::Yes);
    dialogs.answer(Dialogs::Yes);
    form->DeleteAttributeClick();
    ASSERT_EQ(dialogs.shown().size(), 3);
    EXPECT_TRUE(dialogs.lastText().contains("delete refused by the test")) << dialogs.lastText().toStdString();
    EXPECT_EQ(snapshot(), before);
}

// The window's report must equal a second run's skipped lines, and its counts reflect the seed:
// vendor 9001 already exists, so 1 vendor is added and 1 is present.
TEST_P(DictionaryWindow, ImportDictionaryAddsTheFileAndShowsTheReport)
{
    files.answer(dataFile("main.dict"));
    form->AttributesMenu->actions().last()->trigger();
    ASSERT_EQ(files.shown().size(), 1);
    EXPECT_EQ(files.shown()[0].caption, "Import Dictionary");
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].caption, "Import Dictionary");
    EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Information);
    TDictionaryImport again(Hdbc1);
    ASSERT_TRUE(again.Run(dataFile("main.dict")));
    EXPECT_TRUE(dialogs.lastText().startsWith("Added 1 vendor, 4 attributes and 4 values; 1 already present; "
                                              "2 lines skipped (0 errors).\n"))
        << dialogs.lastText().toStdString();
    // section('\n', 1) drops the summary line and keeps the rest of the second run's report.
    EXPECT_TRUE(dialogs.lastText().endsWith(again.Report().Text().section('\n', 1)));
    EXPECT_GT(rowWith(form->OEGrid1, TNewAttFrm::NameCol, "Acme-Mode"), 0);
    EXPECT_GT(rowWith(form->VendorGrid, TNewAttFrm::VendorNameCol, "Bolt"), 0);
    EXPECT_TRUE(vendorItems().contains("Bolt"));

    // Cancelling the file dialog does nothing.
    dialogs.clear();
    form->ImportDictionaryClick();
    EXPECT_TRUE(dialogs.shown().isEmpty());
}
}  // namespace

// Runs the window tests for both drivers, as the tests above do for each database.
QRS_BOTH_DRIVERS(DictionaryWindow);
