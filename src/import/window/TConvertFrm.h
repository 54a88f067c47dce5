#pragma once
// "Import Users Setup": users from the system's accounts, from a users file or
// from a comma-delimited file. The window shows the lines and the progress;
// the rules are TUserImport's. An import runs on the window's thread and
// keeps it answering: the current line and the progress bar move at most
// every 50 ms, and Cancel stops it between lines.
#include "TLanManager.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class TCheckListBox;
class TFormPosition;
class THdbc;
class TImportDatabase;
class TRadOEDM;
class TUserImport;

class TConvertFrm : public QDialog {
    Q_OBJECT
public:
    TConvertFrm(TRadOEDM& dm, QWidget* owner = nullptr);
    ~TConvertFrm() override;

    static constexpr int HelpContext = 25;

    QTabWidget* PageControl1;
    QWidget* NTTab;
    QComboBox* ServerList;
    TCheckListBox* GroupList;
    TCheckListBox* UserList;
    QCheckBox* PasswordCheck;
    QPushButton* NTImportButton;
    QWidget* LivingstonTab;
    QPlainTextEdit* LivingstonMemo;
    QLineEdit* LivingstonFileEdit;
    QToolButton* LivingstonFileButton;
    QPushButton* LivingstonImportButton;
    QWidget* CommaTab;
    QPlainTextEdit* CommaMemo;
    QLineEdit* CommaFileEdit;
    QToolButton* CommaFileButton;
    QPushButton* CommaImportButton;
    QLabel* LineLabel;
    QProgressBar* ProgressBar1;
    QPushButton* CancelButton;
    QPushButton* CloseButton;
    QPushButton* HelpButton;
    TFormPosition* FormPosition1;

    // Set by the common ending: the last import logged errors.
    bool ErrorFlag = false;
    // An import ran (and wrote the conversion log).
    bool Converted = false;

    void ServerListChange();
    void GroupListClick();
    void NTImportClick();
    void LivingstonImportClick();
    void CommaImportClick();
    void FileButtonClick(QPlainTextEdit* memo, QLineEdit* edit);
    void CancelButtonClick() { m_cancelRequested = true; }

    // The two lines the users file memo starts with.
    static QString LivingstonExplanation();
    // The comma file format preloaded in the memo.
    static QString CommaFormatDescription();

protected:
    void reject() override;

private:
    // Runs one import with the window's progress and the common ending.
    void runImport(const std::function<void(TUserImport&)>& import, QPlainTextEdit* memo, const QString& doneText,
                   const QString& doneCaption);
    void commonEnding(const QStringList& errors);
    void showProgress(QPlainTextEdit* memo, int index, int count);
    void setRunning(bool on);
    void report(const std::exception& e);

    TRadOEDM& m_dm;
    TLanManager m_lanManager;
    THdbc* m_nameHdbc = nullptr;  // own connection when the logon names are in another source
    QString m_explanationShown;  // as the memo gives it back
    bool m_running = false;
    bool m_cancelRequested = false;
};

// The main window's Import command: runs the window modally. True when an
// import ran (the conversion log was written).
bool RunImportWindow(QWidget* owner);
