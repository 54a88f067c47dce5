#pragma once
// About box: the console's version and the licences of the libraries it uses.
#include <QDialog>

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    // The text shown, as HTML.
    static QString aboutHtml();
};
