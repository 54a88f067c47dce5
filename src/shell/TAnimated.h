#pragma once
// A picture control that shows one frame of a horizontal strip of frames and
// can step through them on a timer.
#include <QColor>
#include <QPixmap>
#include <QWidget>

class QTimer;

class TAnimated : public QWidget {
    Q_OBJECT
public:
    explicit TAnimated(QWidget* parent = nullptr);

    // Copies the picture and takes its height (30 when it is empty).
    void setBitmap(const QPixmap& picture);
    // Loads a file into the existing picture; the control keeps its height.
    // False when the file cannot be read (the picture is then empty).
    bool loadBitmap(const QString& fileName);
    const QPixmap& bitmap() const { return m_bitmap; }

    int frameCount() const { return m_frameCount; }
    void setFrameCount(int count);
    int frame() const { return m_frame; }
    void setFrame(int value);
    int interval() const { return m_interval; }
    void setInterval(int ms);
    bool play() const { return m_play; }
    void setPlay(bool on);
    bool reverse() const { return m_reverse; }
    void setReverse(bool on) { m_reverse = on; }
    bool loop() const { return m_loop; }
    void setLoop(bool on) { m_loop = on; }
    // An invalid colour means none: every pixel is drawn as it is.
    QColor transparentColor() const { return m_transparent; }
    void setTransparentColor(const QColor& c);

    // One step of the animation, as the timer does it.
    void timerTick();
    // True while a frame timer exists.
    bool timerRunning() const { return m_timer != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startTimer();
    void stopTimer();
    QPixmap frameImage() const;

    QPixmap m_bitmap;
    int m_frameCount = 1;
    int m_frame = 0;
    int m_interval = 0;
    bool m_play = false;
    bool m_reverse = false;
    bool m_loop = true;
    QColor m_transparent;  // invalid = none
    QTimer* m_timer = nullptr;
};
