/*
 * Builds the import dialog: a tab for system accounts (server, groups, members), one for users
 * files and one for comma-delimited files, sharing a progress bar, line label and Cancel, Close
 * and Help buttons. Choosing a server fills the groups, and checking groups fills the users. Each
 * Import button gathers its lines or checked accounts for runImport, which reads the encryption
 * password, opens TImportDatabase, runs TUserImport with progress and cancel hooks tied to this
 * window, and hands the error list to commonEnding. While an import runs, setRunning disables
 * every control that could start another one, and reject only asks to cancel.
 */
#include "TConvertFrm.h"

#include "ConfigValues.h"
#include "Dialogs.h"
#include "FileDialogs.h"
#include "Help.h"
#include "TCheckListBox.h"
#include "TConversionLog.h"
#include "TFormPosition.h"
#include "THdbc.h"
#include "TImportDatabase.h"
#include "TNewReg.h"
#include "TODBCError.h"
#include "TRadOEDM.h"
#include "TUserImport.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QPushButton* importButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(QStringLiteral("Import Now"), parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(QStringLiteral("Import Now"));
    return b;
}

// The memo, the file field with its button and the import button of a file tab.
QWidget* fileTab(QWidget* parent, QPlainTextEdit*& memo, QLineEdit*& edit, QToolButton*& fileButton,
                 QPushButton*& import, const char* prefix, const QString& fileHint)
{
    auto* tab = new QWidget(parent);
    auto* layout = new QVBoxLayout(tab);
    memo = new QPlainTextEdit(tab);
    // Names carry the prefix: "Livingston" gives LivingstonMemo, LivingstonFileEdit,
    // LivingstonFileButton and LivingstonImportButton.
    memo->setObjectName(QLatin1String(prefix) + QStringLiteral("Memo"));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memo, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Convert File"), tab));
    edit = new QLineEdit(tab);
    edit->setObjectName(QLatin1String(prefix) + QStringLiteral("FileEdit"));
    row->addWidget(edit, 1);
    fileButton = new QToolButton(tab);
    fileButton->setObjectName(QLatin1String(prefix) + QStringLiteral("FileButton"));
    fileButton->setToolTip(fileHint);
    fileButton->setIcon(tab->style()->standardIcon(QStyle::SP_DirOpenIcon));
    row->addWidget(fileButton);
    import = importButton(tab, (QByteArray(prefix) + "ImportButton").constData());
    row->addWidget(import);
    layout->addLayout(row);
    return tab;
}
}  // namespace

TConvertFrm::TConvertFrm(TRadOEDM& dm, QWidget* owner) : QDialog(owner), m_dm(dm)
{
    setObjectName(QStringLiteral("ConvertFrm"));
    setWindowTitle(QStringLiteral("Import Users Setup"));
    // Only a title hint is kept, so on platforms that honour the hints the title bar has no window
    // buttons; Close and Escape both go through reject.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(620, 460);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    NTTab = new QWidget(PageControl1);
    auto* nt = new QGridLayout(NTTab);
    nt->addWidget(new QLabel(QStringLiteral("Server"), NTTab), 0, 0);
    ServerList = new QComboBox(NTTab);
    ServerList->setObjectName(QStringLiteral("ServerList"));
    nt->addWidget(ServerList, 1, 0, 1, 2);
    nt->addWidget(new QLabel(QStringLiteral("Groups"), NTTab), 2, 0);
    nt->addWidget(new QLabel(QStringLiteral("Users"), NTTab), 2, 1);
    GroupList = new TCheckListBox(NTTab);
    GroupList->setObjectName(QStringLiteral("GroupList"));
    UserList = new TCheckListBox(NTTab);
    UserList->setObjectName(QStringLiteral("UserList"));
    nt->addWidget(GroupList, 3, 0);
    nt->addWidget(UserList, 3, 1);
    PasswordCheck = new QCheckBox(QStringLiteral("Import Passwords"), NTTab);
    PasswordCheck->setObjectName(QStringLiteral("PasswordCheck"));
    PasswordCheck->setToolTip(QStringLiteral("Import Passwords Stored in NT database"));
    nt->addWidget(PasswordCheck, 4, 0);
    NTImportButton = importButton(NTTab, "NTImportButton");
    nt->addWidget(NTImportButton, 4, 1, Qt::AlignRight);

    LivingstonTab = fileTab(PageControl1, LivingstonMemo, LivingstonFileEdit, LivingstonFileButton,
                            LivingstonImportButton, "Livingston", QStringLiteral("Select Unix File"));
    LivingstonMemo->setPlainText(LivingstonExplanation());
    // The memo's own rendering is kept, so the check in LivingstonImportClick compares like with
    // like.
    m_explanationShown = LivingstonMemo->toPlainText();
    CommaTab = fileTab(PageControl1, CommaMemo, CommaFileEdit, CommaFileButton, CommaImportButton, "Comma",
                       QStringLiteral("Select Comma Delimited File"));
    CommaMemo->setPlainText(CommaFormatDescription());

    PageControl1->addTab(NTTab, QStringLiteral("NT User Database"));
    PageControl1->addTab(LivingstonTab, QStringLiteral("Livingston Style"));
    PageControl1->addTab(CommaTab, QStringLiteral("Simple Text Comma Delimited"));
    layout->addWidget(PageControl1, 1);

    LineLabel = new QLabel(this);
    LineLabel->setObjectName(QStringLiteral("LineLabel"));
    layout->addWidget(LineLabel);
    auto* bottom = new QHBoxLayout;
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    bottom->addWidget(ProgressBar1, 1);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setEnabled(false);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true);
    HelpButton = new QPushButton(QStringLiteral("Help"), this);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    for (QPushButton* b : {CancelButton, CloseButton, HelpButton}) bottom->addWidget(b);
    layout->addLayout(bottom);

    // Connected before the servers are listed: adding the first server to the empty box fires this
    // and fills the group list during construction.
    connect(ServerList, &QComboBox::currentIndexChanged, this, [this](int) { ServerListChange(); });
    // Any item change in GroupList, including a check click, rebuilds the user list from all
    // checked groups.
    connect(GroupList, &TCheckListBox::CheckChanged, this, [this] { GroupListClick(); });
    connect(NTImportButton, &QPushButton::clicked, this, [this] { NTImportClick(); });
    connect(LivingstonImportButton, &QPushButton::clicked, this, [this] { LivingstonImportClick(); });
    connect(CommaImportButton, &QPushButton::clicked, this, [this] { CommaImportClick(); });
    connect(LivingstonFileButton, &QToolButton::clicked, this,
            [this] { FileButtonClick(LivingstonMemo, LivingstonFileEdit); });
    connect(CommaFileButton, &QToolButton::clicked, this, [this] { FileButtonClick(CommaMemo, CommaFileEdit); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
    // Close goes through reject, so a running import is cancelled instead of the dialog closing.
    connect(CloseButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(HelpButton, &QPushButton::clicked, this, [this] { Help::instance().showContext(this, HelpContext); });

    FormPosition1 = new TFormPosition(this, QStringLiteral("ConvertFrm"));
    FormPosition1->RestorePosition();

    WaitCursor hourglass;
    try {
        // Under the hourglass, since listing the first server also lists its groups.
        m_lanManager.EnumServers([this](const QString& server) {
            ServerList->addItem(server);
            return true;
        });
    } catch (const std::exception& e) {
        report(e);
    }
}

TConvertFrm::~TConvertFrm() = default;

QString TConvertFrm::LivingstonExplanation()
{
    return QStringLiteral("Import a users file which conforms to the format used in the \n"
                          "Livingston UNIX RADIUS Server version 1.16 and above.");
}

QString TConvertFrm::CommaFormatDescription()
{
    return QStringLiteral(
        "# One user a line, in one of two forms:\n"
        "#   username,password\n"
        "#   username,,token-type,token-key (16 hex digits or 'RANDOM')\n"
        "# Token types, with the form of the token's response:\n"
        "#   0 FullHex         full challenge, 8 hexadecimal characters\n"
        "#   1 FullHexTele     full challenge, hexadecimal, \"-\" as the 4th character\n"
        "#   2 FullDec         full challenge, 8 decimal digits\n"
        "#   3 FullDecTele     full challenge, decimal, \"-\" as the 4th character\n"
        "#   4 ReducedHex      reduced challenge, 8 hexadecimal characters\n"
        "#   5 ReducedHexTele  reduced challenge, hexadecimal, \"-\" as the 4th character\n"
        "#   6 ReducedDec      reduced challenge, 8 decimal digits\n"
        "#   7 ReducedDecTele  reduced challenge, decimal, \"-\" as the 4th character\n"
        "# Examples:\n"
        "#   user1,Example-Pass1\n"
        "#   user2,,0,RANDOM\n"
        "# A \"#\" at the start of a line marks a comment.");
}

void TConvertFrm::report(const std::exception& e)
{
    // Errors go through the ODBC environment's error object when there is one, otherwise into a
    // plain error dialog.
    if (TODBCError* err = m_dm.Henv1 ? m_dm.Henv1->Error() : nullptr)
        err->ShowException(e, this);
    else
        Dialogs::error(QString::fromStdString(e.what()), this);
}

void TConvertFrm::reject()
{
    // Closing mid-import would pull the statements from under it: cancel first.
    if (m_running) {
        // The running import sees this through StopRequested between lines; the dialog stays open
        // and can be closed once the import has ended.
        m_cancelRequested = true;
        return;
    }
    QDialog::reject();
}

void TConvertFrm::ServerListChange()
{
    WaitCursor hourglass;
    // The users belong to groups of the old server, so they go too.
    UserList->Clear();
    GroupList->Clear();
    const QString server = ServerList->currentText();
    try {
        m_lanManager.EnumGroups(server, [this](const QString& group, bool local) {
            // Each group starts unchecked with its local flag; adding emits no CheckChanged, so no
            // users are listed yet.
            GroupList->AddItem(group, std::make_unique<TGroupObject>(local), false);
            return true;
        });
    } catch (const std::exception& e) {
        report(e);
    }
}

void TConvertFrm::GroupListClick()
{
    WaitCursor hourglass;
    // Rebuilt from scratch on each change: every member of a checked group comes back checked, and
    // unchecks made earlier are lost.
    UserList->Clear();
    const QString server = ServerList->currentText();
    try {
        for (int i = 0; i < GroupList->Count(); ++i) {
            if (!GroupList->Checked(i)) continue;
            const auto* group = static_cast<const TGroupObject*>(GroupList->Object(i));
            // Each member is tagged with the server it was listed from, which NTImportClick passes
            // on as the account's server.
            m_lanManager.EnumGroupMembers(server, GroupList->Text(i), group && group->Local,
                                          [this](const QString& member, const QString& from) {
                                              // A member of two checked groups is listed once.
                                              if (!UserList->Contains(member))
                                                  UserList->AddItem(member, std::make_unique<TUserObject>(from), true);
                                              return true;
                                          });
        }
    } catch (const std::exception& e) {
        report(e);
    }
}

void TConvertFrm::FileButtonClick(QPlainTextEdit* memo, QLineEdit* edit)
{
    const QString path = FileDialogs::instance().openFileName(this, QStringLiteral("Select Unix User File to Convert"),
                                                              QStringLiteral("Text Files (*.txt);;All Files (*)"));
    if (path.isEmpty()) return;
    QStringList lines;
    QString error;
    WaitCursor hourglass;
    // Decoding and line ends follow TUserImport's rules; the memo then shows one line per text
    // block.
    if (!TUserImport::ReadLines(path, &lines, &error)) {
        Dialogs::error(QStringLiteral("Cannot read %1: %2").arg(path, error), this);
        return;
    }
    // The field changes only after a successful read, so it always names the file shown.
    edit->setText(path);
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

void TConvertFrm::setRunning(bool on)
{
    m_running = on;
    // Every start and end of an import clears a pending cancel, so a Cancel meant for one import
    // cannot stop the next.
    m_cancelRequested = false;
    for (QWidget* w : std::initializer_list<QWidget*>{NTImportButton, LivingstonImportButton, CommaImportButton,
                                                      CloseButton, ServerList, GroupList, UserList,
                                                      LivingstonFileButton, CommaFileButton})
        w->setEnabled(!on);
    // The memo text cannot be edited while running, yet showProgress can still select lines in it.
    LivingstonMemo->setReadOnly(on);
    CommaMemo->setReadOnly(on);
    CancelButton->setEnabled(on);
}

void TConvertFrm::showProgress(QPlainTextEdit* memo, int index, int count)
{
    // The floor of 1 keeps the range valid for an empty import: count 0 gives maximum 1, and the
    // closing call sets value 0.
    ProgressBar1->setMaximum(std::max(count, 1));
    ProgressBar1->setValue(index);
    // Block number equals line index because the import split this text at "\n"; the selection
    // spans the line about to be handled.
    if (memo && index < count) {
        const QTextBlock block = memo->document()->findBlockByNumber(index);
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
        memo->ensureCursorVisible();
        LineLabel->setText(QStringLiteral("Line %1 of %2").arg(index + 1).arg(count));
    } else if (index < count) {
        LineLabel->setText(QStringLiteral("%1 of %2").arg(index + 1).arg(count));
    } else {
        LineLabel->clear();
    }
    // Keeps the window painting and Cancel clickable; every control that
    // could start another command is disabled while this runs.
    QApplication::processEvents();
}

void TConvertFrm::runImport(const std::function<void(TUserImport&)>& import, QPlainTextEdit* memo,
                            const QString& doneText, const QString& doneCaption)
{
    // A second start while one runs is ignored; processEvents in showProgress can deliver events
    // mid-import.
    if (m_running) return;
    TImportDatabase::Settings settings;
    try {
        TNewReg reg(ConfigFamily::AuthService);
        settings.encryptionPassword = reg.ReadString(ConfigValues::EncryptionPassword);
    } catch (const std::exception& e) {
        // Passwords stored under another key could never be read back.
        Dialogs::error(QStringLiteral("Cannot read the database encryption password; nothing was imported: %1")
                           .arg(QString::fromStdString(e.what())),
                       this);
        return;
    }
    settings.nameTable = m_dm.NameTable;
    settings.nameCol = m_dm.NameCol;
    // One connection when both tables are in the same source: one transaction covers them.
    THdbc* names = m_dm.Hdbc1;
    if (m_dm.NameDS != m_dm.RADIUSDS) {
        // Made once and kept as a child of the dialog; environment, source and credentials are set
        // again for every import, so later changes in m_dm are picked up.
        if (!m_nameHdbc) m_nameHdbc = new THdbc(this);
        m_nameHdbc->SetHenv(m_dm.Henv1);
        m_nameHdbc->SetDataSource(m_dm.NameDS);
        m_nameHdbc->SetUserName(m_dm.DSUserName);
        m_nameHdbc->SetPassword(m_dm.DSPassword);
        names = m_nameHdbc;
    }
    QStringList errors;
    {
        WaitCursor hourglass;
        setRunning(true);
        try {
            // db lives only in this block, so its connections close before the log is written and
            // the message boxes appear.
            TImportDatabase db(m_dm.Hdbc1, names, settings);
            db.Connect();
            TUserImport run(db);
            // Each report repaints and handles clicks, and Cancel sets the flag that StopRequested
            // returns.
            run.Progress = [this, memo](int index, int count) { showProgress(memo, index, count); };
            run.StopRequested = [this] { return m_cancelRequested; };
            import(run);
            // Copied out before run and db go out of scope.
            errors = run.Errors();
        } catch (const std::exception& e) {
            // An exception escaping the import, such as from Connect, skips the log and the
            // completion message.
            setRunning(false);
            report(e);
            return;
        }
        setRunning(false);
    }
    // Reached for every import that ended without an exception, a cancelled one included; the
    // cancel notice is in errors.
    commonEnding(errors);
    Dialogs::instance().messageBox(this, doneText, doneCaption, Dialogs::NoIcon, Dialogs::OkOnly);
}

void TConvertFrm::commonEnding(const QStringList& errors)
{
    // Set even when lines failed; RunImportWindow returns it.
    Converted = true;
    QString error;
    // Write gets the full list whether it is empty or not; a failure is shown but does not stop
    // the rest.
    if (!TConversionLog::Write(errors, &error))
        Dialogs::error(QStringLiteral("Cannot write the conversion log %1: %2").arg(TConversionLog::Path(), error), this);
    ErrorFlag = !errors.isEmpty();
    if (ErrorFlag)
        Dialogs::instance().messageBox(this,
                                       QStringLiteral("There were errors during conversion, see file \"cvtlog.txt\" "
                                                      "for details"),
                                       QStringLiteral("Conversion Errors"), Dialogs::NoIcon, Dialogs::OkOnly);
}

void TConvertFrm::LivingstonImportClick()
{
    // Read as a users file, the explanation would make users named after its first words.
    if (LivingstonMemo->toPlainText() == m_explanationShown) {
        Dialogs::instance().messageBox(this, QStringLiteral("Select a users file to import first."),
                                       QStringLiteral("Import Users"), Dialogs::NoIcon, Dialogs::OkOnly);
        return;
    }
    // Split at "\n" only, matching the blocks showProgress selects by line index.
    const QStringList lines = LivingstonMemo->toPlainText().split(QLatin1Char('\n'));
    runImport([&](TUserImport& run) { run.ImportUsersFile(lines); }, LivingstonMemo,
              QStringLiteral("Convertsion Complete"), QStringLiteral("Import Users"));
}

void TConvertFrm::CommaImportClick()
{
    const QStringList lines = CommaMemo->toPlainText().split(QLatin1Char('\n'));
    runImport([&](TUserImport& run) { run.ImportCommaFile(lines); }, CommaMemo, QStringLiteral("Conversion Complete"),
              QStringLiteral("Import Comma File"));
}

void TConvertFrm::NTImportClick()
{
    QList<TAccountEntry> entries;
    for (int i = 0; i < UserList->Count(); ++i) {
        if (!UserList->Checked(i)) continue;
        const auto* user = static_cast<const TUserObject*>(UserList->Object(i));
        // An entry without a TUserObject falls back to the selected server.
        entries.append({UserList->Text(i), user ? user->Server : ServerList->currentText()});
    }
    const bool passwords = PasswordCheck->isChecked();
    runImport([&](TUserImport& run) { run.ImportAccounts(entries, passwords, m_lanManager); }, nullptr,
              QStringLiteral("Conversion Complete"), QStringLiteral("Import NT Users"));
}

bool RunImportWindow(QWidget* owner)
{
    TRadOEDM* dm = TRadOEDM::instance();
    // Without the data module no window is shown and nothing counts as converted.
    if (!dm) return false;
    std::unique_ptr<TConvertFrm> form;
    {
        WaitCursor hourglass;
        // Built under the hourglass, since construction lists the servers and the first server's
        // groups.
        form = std::make_unique<TConvertFrm>(*dm, owner);
    }
    form->exec();
    // True once any import has finished without an exception, even with errors or after a cancel.
    return form->Converted;
}
