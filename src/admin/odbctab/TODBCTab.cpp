/*
 * Builds the ODBC configuration page and writes its choices through the data module. The
 * constructor lays the widgets out in two columns, links the logon-name source list to the table
 * tree and preselects the names the data module holds, clearing m_found when either cannot be
 * selected. A commit first checks the chosen table and column. It then sets the six values, emits
 * beforeReload, reloads the data module and only then emits committed. Receivers therefore drop
 * their statements on Hdbc1 before it is repointed and take new ones after.
 */
#include "TODBCTab.h"

#include "Dialogs.h"
#include "SqlText.h"
#include "TODBCDataSources.h"
#include "TODBCTables.h"
#include "TRadOEDM.h"
#include "WaitCursor.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include <utility>

TODBCTab::TODBCTab(TRadOEDM& dm, QWidget* parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("ODBCTab"));
    setWindowTitle(QStringLiteral("ODBC Configuration"));

    auto label = [this](const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromLatin1(caption), this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    Label3 = label("Label3", "ODBC DataSource for Logon Names");
    NameSource = new TODBCDataSources(this);
    NameSource->setObjectName(QStringLiteral("NameSource"));
    Label4 = label("Label4", "Table and Column for Logon Names");
    ODBCTables1 = new TODBCTables(this);
    ODBCTables1->setObjectName(QStringLiteral("ODBCTables1"));
    // The tree uses the same ODBC environment as both data-source lists.
    ODBCTables1->SetHenv(dm.Henv1);
    // Columns must be listed, because SelectionUsable refuses a commit until a column is chosen.
    ODBCTables1->ShowColumns = true;
    ODBCTables1->ShowIndexes = false;
    Label5 = label("Label5", "ODBC DataSource for RADIUS Paramters");
    ODBCDataSources1 = new TODBCDataSources(this);
    ODBCDataSources1->setObjectName(QStringLiteral("ODBCDataSources1"));
    Label8 = label("Label8", "Database Logon Name");
    NameDBNameEdit = new QLineEdit(this);
    NameDBNameEdit->setObjectName(QStringLiteral("NameDBNameEdit"));
    Label9 = label("Label9", "Database Password");
    NameDBPasswordEdit = new QLineEdit(this);
    NameDBPasswordEdit->setObjectName(QStringLiteral("NameDBPasswordEdit"));
    // Masked: the password is not for whoever looks over the administrator's shoulder.
    NameDBPasswordEdit->setEchoMode(QLineEdit::Password);
    Label7 = label("Label7", "Commit to Registry");
    CommitButton = new QToolButton(this);
    CommitButton->setObjectName(QStringLiteral("CommitButton"));
    CommitButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    CommitButton->setToolTip(QStringLiteral("Write Selection to Registry"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label3, 0, 0);
    grid->addWidget(NameSource, 1, 0);
    grid->addWidget(Label4, 2, 0);
    grid->addWidget(ODBCTables1, 3, 0, 5, 1);
    grid->addWidget(Label5, 0, 1);
    grid->addWidget(ODBCDataSources1, 1, 1);
    grid->addWidget(Label8, 2, 1);
    grid->addWidget(NameDBNameEdit, 3, 1);
    grid->addWidget(Label9, 4, 1);
    grid->addWidget(NameDBPasswordEdit, 5, 1);
    grid->addWidget(Label7, 6, 1);
    grid->addWidget(CommitButton, 7, 1, Qt::AlignLeft | Qt::AlignTop);

    NameSource->SetTableList(ODBCTables1);
    // Each change of logon-name source hands the tree the user name and password typed so far.
    NameSource->OnChange = [this] { NameSourceChange(); };
    connect(CommitButton, &QToolButton::clicked, this, &TODBCTab::CommitButtonClick);

    // Picking the registry's data sources is not the administrator's pick: the
    // tree stays empty until one is made.
    NameSource->AutoUpdate = false;
    // Each list on its own: a logon-name source that is gone still shows the
    // RADIUS source the registry names.
    const std::pair<TODBCDataSources*, QString> choices[] = {{NameSource, dm.NameDS},
                                                             {ODBCDataSources1, dm.RADIUSDS}};
    // Both lists are tried even if the first one throws. A failure in either clears m_found, and
    // nothing on the page sets it back to true.
    for (const auto& [list, name] : choices) {
        try {
            list->SetHenv(dm.Henv1);
            list->SetDataSource(name);
        } catch (const std::exception& e) {
            m_found = false;
            dm.Henv1->Error()->ShowException(e, this);
        }
    }
    // From here on, a pick in NameSource updates the tree.
    NameSource->AutoUpdate = true;
}

TODBCTab::~TODBCTab() = default;

void TODBCTab::NameSourceChange()
{
    ODBCTables1->SetPassword(NameDBPasswordEdit->text());
    ODBCTables1->SetUserName(NameDBNameEdit->text());
}

// Static, so callers outside the page can build the same text; %1 and %2 take the names exactly as
// given.
QString TODBCTab::InvalidNamesText(const QString& table, const QString& column)
{
    return QStringLiteral("The logon-name table \"%1\" or column \"%2\" of the ODBC settings is not a valid name: only "
                          "letters, digits, '_' and '$' are accepted, with '.' between the parts of a qualified name.")
        .arg(table, column);
}

bool TODBCTab::SelectionUsable()
{
    // Checked before anything is written: a half-written choice would leave
    // the logon page and the accounting window without their names.
    const QString table = ODBCTables1->Table();
    const QString column = ODBCTables1->Column();
    // Nothing is written unless both a table and a column come back from the tree.
    if (table.isEmpty() || column.isEmpty()) {
        Dialogs::showMessage(QStringLiteral("Nothing was written. Choose the logon-name data source, then in the tree "
                                            "the column that holds the logon names (under its table's \"Columns\")."),
                             this);
        return false;
    }
    // Both names must pass the identifier check. One bad name refuses the whole commit, before any
    // value is set.
    if (!SqlText::isPlainIdentifier(table) || !SqlText::isPlainIdentifier(column)) {
        Dialogs::warning(QStringLiteral("Nothing was written. ") + InvalidNamesText(table, column), this);
        return false;
    }
    return true;
}

void TODBCTab::CommitButtonClick()
{
    // The check runs before the wait cursor is created, so a refusal's message box is shown
    // without it.
    if (!SelectionUsable()) return;
    WaitCursor hourglass;
    try {
        // A throw from any setter skips the later setters, the reload and both signals, and leaves
        // the values already set as they are.
        m_dm.SetNameTable(ODBCTables1->Table());
        m_dm.SetNameCol(ODBCTables1->Column());
        m_dm.SetNameDS(NameSource->DataSource());
        m_dm.SetRADIUSDS(ODBCDataSources1->DataSource());
        m_dm.SetRADIUSDSUserName(NameDBNameEdit->text());
        // Kept in the service key as plain text: the services read it from there.
        m_dm.SetRADIUSDSPassword(NameDBPasswordEdit->text());
        // Emitted after the writes and before the reload, so receivers release their statements
        // while Hdbc1 still points at the old data source.
        emit beforeReload();
        // Shows its own failure and leaves Hdbc1 on the new RADIUS data source.
        m_dm.DataModule3Create();
        // Reached only when the reload did not throw.
        emit committed();
    } catch (const std::exception& e) {
        // The page keeps its selections and typed values, so the administrator can correct them
        // and commit again.
        m_dm.Henv1->Error()->ShowException(e, this);
    }
}
