#pragma once
// "Attribute Value": asks for one attribute value and checks it against the
// attribute's type. There is no cancel: the administrator gives up by
// answering No to the retry question.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class TValFrm : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 10;  // the page of the users window

    explicit TValFrm(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* ValueEdit;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnHelp;

    // Runs the dialog until a valid value is entered (returned) or the
    // administrator answers No to trying again (empty text).
    static QString GetValue(const QString& type, QWidget* parent = nullptr);
    static bool Validate(const QString& value, const QString& type);
};
