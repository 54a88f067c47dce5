/*
 * Draws one frame from a strip of frames laid side by side, each as wide as the control. It steps
 * through them with a QTimer that exists only while playing with a positive interval. The frame
 * setters keep the index within 0 to frameCount-1 and repaint. timerTick moves one step and ends
 * play at the end of the strip unless looping is on.
 */
#include "TAnimated.h"

#include <QBitmap>
#include <QPainter>
#include <QTimer>

TAnimated::TAnimated(QWidget* parent) : QWidget(parent)
{
    resize(30, 30);
}

void TAnimated::setBitmap(const QPixmap& picture)
{
    m_bitmap = picture;
    resize(width(), picture.isNull() ? 30 : picture.height());
    update();
}

bool TAnimated::loadBitmap(const QString& fileName)
{
    QPixmap loaded;
    const bool ok = loaded.load(fileName);
    m_bitmap = ok ? loaded : QPixmap();
    update();
    return ok;
}

void TAnimated::setFrameCount(int count)
{
    // A strip has at least one frame; zero would leave the frame arithmetic undefined.
    m_frameCount = qMax(1, count);
    setFrame(m_frame);
}

void TAnimated::setFrame(int value)
{
    // A negative value wraps to the last frame, so stepping back from 0 gives frameCount-1. A
    // larger value wraps by remainder, e.g. 7 with 5 frames gives 2.
    const int v = value < 0 ? m_frameCount - 1 : value % m_frameCount;
    if (v == m_frame) return;
    m_frame = v;
    update();
}

void TAnimated::setInterval(int ms)
{
    m_interval = qMax(0, ms);
    if (m_play) {
        stopTimer();
        startTimer();
    }
}

void TAnimated::setPlay(bool on)
{
    m_play = on;
    if (on) {
        // A second setPlay(true) while a timer runs keeps that timer instead of adding another.
        if (!m_timer) startTimer();
    } else {
        stopTimer();
    }
}

void TAnimated::setTransparentColor(const QColor& c)
{
    m_transparent = c;
    update();
}

void TAnimated::startTimer()
{
    // With a zero interval no timer is made, so play stays set but nothing moves until setInterval
    // gives a positive value.
    if (m_interval <= 0) return;
    m_timer = new QTimer(this);
    m_timer->setInterval(m_interval);
    connect(m_timer, &QTimer::timeout, this, &TAnimated::timerTick);
    m_timer->start();
}

void TAnimated::stopTimer()
{
    delete m_timer;
    m_timer = nullptr;
}

void TAnimated::timerTick()
{
    if (m_reverse) {
        setFrame(m_frame - 1);
        if (m_frame == 0 && !m_loop) setPlay(false);
    } else {
        setFrame(m_frame + 1);
        if (m_frame == m_frameCount - 1 && !m_loop) setPlay(false);
    }
}

QPixmap TAnimated::frameImage() const
{
    // The slice starts at frame times the control's width. With width 30, frame 2 covers columns
    // 60 to 89.
    QPixmap part = m_bitmap.copy(m_frame * width(), 0, width(), height());
    if (m_transparent.isValid() && !part.isNull())
        part.setMask(part.createMaskFromColor(m_transparent, Qt::MaskInColor));
    return part;
}

void TAnimated::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_bitmap.isNull()) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    p.fillRect(rect(), palette().color(backgroundRole()));
    p.drawPixmap(0, 0, frameImage());
}
