/*
 * Draws the start-up picture once, when the window is constructed, and centres the frameless
 * splash window on the primary screen's available area. paintEvent only copies that stored
 * picture, so a repaint never redraws the gradient or the text.
 */
#include "TStartupForm.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace {
constexpr int Width = 491;
constexpr int Height = 69;
}

TStartupForm::TStartupForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_picture(picture())
{
    setObjectName(QStringLiteral("StartupForm"));
    setFixedSize(Width, Height);
    // Without a primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // For an available area of 1920 by 1040 at the origin, the centre is (959, 519);
        // subtracting (245, 34) puts the top-left corner at (714, 485).
        move(area.center() - QPoint(Width / 2, Height / 2));
    }
}

QPixmap TStartupForm::picture()
{
    // No transparent fill is needed: the gradient below covers every pixel.
    QPixmap pix(Width, Height);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, Width, 0);
    bg.setColorAt(0, QColor(0, 0, 128));
    bg.setColorAt(1, QColor(40, 110, 200));
    p.fillRect(pix.rect(), bg);
    p.setPen(QColor(255, 255, 255, 60));
    // Six faint rings with radii 12 to 82 in steps of 14, centred near the right edge. The
    // pixmap's edges cut off the larger ones.
    for (int r = 12; r < 90; r += 14) p.drawEllipse(QPoint(440, 34), r, r);
    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(26);
    title.setBold(true);
    title.setItalic(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(16, 6, Width - 32, 36), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Quillmarsh RADIUS Server"));
    QFont sub(QStringLiteral("Arial"));
    sub.setPixelSize(12);
    p.setFont(sub);
    p.setPen(QColor(220, 230, 255));
    p.drawText(QRect(18, 42, Width - 36, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Starting the administration console..."));
    p.end();
    return pix;
}

void TStartupForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}
