#pragma once
// The splash shown while the console starts: a borderless 491 by 69 picture
// centred on the screen.
#include <QWidget>

class TStartupForm : public QWidget {
    Q_OBJECT
public:
    explicit TStartupForm(QWidget* parent = nullptr);
    // The picture shown (drawn by the console, no file needed).
    static QPixmap picture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};
