#pragma once
// Technical support information of the companion library.
#include <QDialog>

class TSupportBox : public QDialog {
    Q_OBJECT
public:
    explicit TSupportBox(QWidget* parent = nullptr);
};
