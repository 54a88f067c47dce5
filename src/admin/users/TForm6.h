#pragma once
// "User and NAS Configuration": the data sources, the users with their
// attributes, the attribute groups and the NAS clients, one tab each. The
// attribute picker it opens hands its choices to AddAttributeRow.
#include "ConsoleWindows.h"
#include "TAttForm.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QTabWidget;

class TFormPosition;
class TGroupTab;
class TLogonTab;
class TNasTab;
class TRadOEDM;

class TForm6 : public QDialog {
    Q_OBJECT
public:
    // Builds the window and runs its creation; ODBC failures are shown and
    // the window still opens.
    explicit TForm6(TRadOEDM& dm, QWidget* owner = nullptr);
    ~TForm6() override;

    QTabWidget* PageControl1;
    QWidget* ODBCTab;  // the data source page
    TLogonTab* LogonTab;
    TGroupTab* GroupTab;
    TNasTab* NasTab;
    // The picker, once it has been opened.
    TAttForm* AttForm() const { return m_attForm; }

    QString EncryptionPassword;
    // Set by changes of the NAS table; read by the main window after closing.
    bool NASChanged = false;

    void ShowPage(ConsoleWindows::UsersPage page);

    // The picker's choice: one row for the current user or the selected group.
    void AddAttributeRow(int attId, int value);
    // Opens the picker (created on first use) without waiting.
    void AddAttributeClick();
    // The token initializer's result for the current user.
    void StoreTokenKey(const QString& key, int options);
    QString EncryptAttributeValue(const QString& value) const;

    // Shows a failure: the driver's diagnostic for an ODBC error, else its text.
    void Report(const std::exception& e);

    // The token initializer window, installed by its module: shown for the
    // form's current user with the stored key and options code. Without one,
    // Init Token is not offered.
    static std::function<void(TForm6& form, const QString& key, int options)> TokenInitializer;

    // Every way of closing (the close box, Escape) ends here.
    void done(int result) override;

private:
    void FormCreate();
    // Open (again: after the data sources changed) the logon, NAS and group tabs.
    void openTabs(bool again);
    void SourcesReloading();
    void SourcesCommitted();

    TRadOEDM& m_dm;
    TFormPosition* FormPosition1;
    QPointer<TAttForm> m_attForm;
};

// Runs the window modally on a page; true when the NAS table was changed.
bool RunUserAndNasWindow(QWidget* owner, ConsoleWindows::UsersPage page);
