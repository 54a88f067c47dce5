#pragma once
// The welcome message editor: one line of text, at most 254 bytes of UTF-8.
#include <QDialog>

class QLabel;
class QLineEdit;

class TMessageEditor : public QDialog {
    Q_OBJECT
public:
    explicit TMessageEditor(QWidget* parent = nullptr);

    void setMessage(const QString& text);
    QString message() const;

private:
    void MessageEditChange();

    QLineEdit* MessageEdit;
    QLabel* CountLabel;
};
