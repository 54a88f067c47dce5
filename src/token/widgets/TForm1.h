#pragma once
// "Token Initializer ": the token's options, keys, user ID and initial PIN,
// the serial port with its dialog, and a set of default options kept in the
// registry. "Initialize Token" runs the token dialogue for the user the users
// window is editing and hands the first key and the options code back to it.
#include "TTokenRunSettings.h"

#include <QDialog>

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class TDescrypt;
class TFormPosition;
class TOEComboBox;
class TOEHexEdit;
class TOERadioGroup;
class TTokenDialogue;
class T_QCCom32;

class TForm1 : public QDialog {
    Q_OBJECT
public:
    // Runs the window's creation: settings, port (a box when it cannot be opened).
    explicit TForm1(QWidget* owner = nullptr);
    ~TForm1() override;

    QCheckBox* PINEntryFeedBack;
    QCheckBox* ChangablePIN;
    TOEComboBox* PINTriesList;
    TOEComboBox* PINLengthList;
    TOEHexEdit* iPINEdit;
    TOERadioGroup* DisplayFormat;
    QCheckBox* TelephoneFormat;
    TOEComboBox* LanguageList;
    TOEComboBox* KeysList;
    QCheckBox* RandomKeys;
    QCheckBox* WeakKeys;
    TOEHexEdit* KeyEdit[3];
    QLabel* KeyLabel[3];
    QCheckBox* FullChallenge;
    TOERadioGroup* PowerPeriod;
    QCheckBox* IDRequired;
    QLineEdit* UserIDEdit;
    QPushButton* InitButton;
    QPushButton* CancelButton;
    QStatusBar* StatusBar1;
    QAction* mnuCommPort;
    QAction* mnuSaveDefault;
    QAction* mnuUseDefault;

    T_QCCom32* QCCom;
    TDescrypt* Descrypt1;

    // Stores the first key and the options code for the user being edited.
    std::function<void(const QString& key, int optionsCode)> StoreTokenKey;

    // The user's stored key and options code (0 to 7; above 7 only the key).
    void LoadTokenSettings(const QString& key, int optionsCode, int unused = 0);
    // What the controls say now.
    TTokenRunSettings Settings() const;

    void InitButtonClick();
    void CancelButtonClick();
    void mnuCommPortClick();
    void mnuSaveDefaultClick();
    // From the menu item it toggles the check first; then, with the check on,
    // loads the defaults into the controls.
    void mnuUseDefaultClick(QObject* sender);
    void IDRequiredClick();
    void ChangablePINClick();
    void KeysListChange();

    // Every way of closing ends here.
    void done(int result) override;

private:
    void FormCreate();
    void FormDestroy();
    void QCComTimeout();
    void buildControls();
    bool openPort();
    void status(const QString& text);

    TTokenDialogue* m_dialogue;
    TFormPosition* FormPosition1;
    bool m_running = false;
};

// Opens the window for a user: shown, then preloaded with the stored key and
// options code, modal until closed.
void RunTokenInitializer(QWidget* owner, const QString& key, int optionsCode,
                         const std::function<void(const QString& key, int optionsCode)>& store);
