// The animation control: frame arithmetic, timer rules, picture and drawing.
#include "TAnimated.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// A strip of `frames` frames of w x h, frame i filled with a distinct grey
// level (i + 1) * 20, with a white square in its middle.
QPixmap strip(int frames, int w, int h)
{
    // One image holds every frame side by side; frame i covers columns i*w up to (i+1)*w-1.
    QImage img(frames * w, h, QImage::Format_RGB32);
    for (int i = 0; i < frames; ++i) {
        // Each painter is destroyed at the end of its iteration, so all drawing is finished before
        // the image is converted.
        QPainter p(&img);
        // For frame 2 the grey is (2+1)*20 = 60, the colour the drawing test reads.
        p.fillRect(i * w, 0, w, h, QColor((i + 1) * 20, (i + 1) * 20, (i + 1) * 20));
        // The white square covers the middle half in each direction: for 40 pixels, columns and
        // rows 10 to 29, so (20,20) is white and (2,2) keeps the frame's grey.
        p.fillRect(i * w + w / 4, h / 4, w / 2, h / 2, Qt::white);
    }
    return QPixmap::fromImage(img);
}

// A frame count, the frame to set, and the frame the control must end on.
struct FrameCase {
    const char* name;
    int frameCount;
    int set;
    int expected;
};

class FrameSetting : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameSetting, NormalisesIntoTheStrip)
{
    const FrameCase& c = GetParam();
    TAnimated a;
    a.setFrameCount(c.frameCount);
    a.setFrame(c.set);
    EXPECT_EQ(a.frame(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameSetting,
    ::testing::Values(FrameCase{"InRange", 9, 4, 4}, FrameCase{"Last", 9, 8, 8},
                      FrameCase{"PastEndWraps", 9, 9, 0}, FrameCase{"FarPastEnd", 9, 20, 2},
                      FrameCase{"MinusOneIsLast", 9, -1, 8}, FrameCase{"AnyNegativeIsLast", 9, -5, 8},
                      FrameCase{"SingleFrame", 1, 3, 0}, FrameCase{"ZeroCountActsAsOne", 0, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The start frame, direction and loop flag, the frame expected after each manual tick, and whether
// the control still plays at the end.
struct TickCase {
    const char* name;
    int start;
    bool reverse;
    bool loop;
    std::vector<int> frames;  // frame after each tick
    bool playingAfter;
};

class Ticking : public ::testing::TestWithParam<TickCase> {};

TEST_P(Ticking, StepsAndStopsAsTheRulesSay)
{
    const TickCase& c = GetParam();
    TAnimated a;
    // Four frames at 100 ms; ticks are driven by hand through timerTick, so no real time passes.
    a.setFrameCount(4);
    a.setInterval(100);
    a.setFrame(c.start);
    a.setReverse(c.reverse);
    a.setLoop(c.loop);
    a.setPlay(true);
    std::vector<int> seen;
    // One tick per expected frame, so the size of the frame list sets how many ticks run.
    for (size_t i = 0; i < c.frames.size(); ++i) {
        a.timerTick();
        seen.push_back(a.frame());
    }
    EXPECT_EQ(seen, c.frames);
    // Playing and the running timer must agree: stopping at the end of a run also stops the timer.
    EXPECT_EQ(a.play(), c.playingAfter);
    EXPECT_EQ(a.timerRunning(), c.playingAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ticking,
    ::testing::Values(TickCase{"ForwardLoopCycles", 2, false, true, {3, 0, 1, 2, 3}, true},
                      TickCase{"ForwardOnceStopsOnLast", 1, false, false, {2, 3}, false},
                      TickCase{"ReverseLoopCycles", 1, true, true, {0, 3, 2}, true},
                      TickCase{"ReverseOnceStopsOnZero", 2, true, false, {1, 0}, false},
                      // From frame 0 backwards the strip wraps to its end first.
                      TickCase{"ReverseOnceFromZeroRunsDown", 0, true, false, {3, 2, 1, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnimatedTimer, PlayNeedsAnIntervalAndStopKeepsTheFrame)
{
    TAnimated a;
    a.setFrameCount(9);
    a.setPlay(true);
    EXPECT_TRUE(a.play());
    // Play can be set without an interval, but the timer waits for one.
    EXPECT_FALSE(a.timerRunning()) << "no timer without an interval";

    a.setInterval(250);
    EXPECT_TRUE(a.timerRunning()) << "setting the interval while playing starts the timer";
    a.timerTick();
    // Two ticks from frame 0 reach frame 2, and stopping keeps that frame.
    a.timerTick();
    a.setPlay(false);
    EXPECT_FALSE(a.timerRunning());
    EXPECT_EQ(a.frame(), 2);

    // An interval of 0 keeps the timer off even when play is set again.
    a.setInterval(0);
    a.setPlay(true);
    EXPECT_FALSE(a.timerRunning());
}

TEST(AnimatedTimer, RealTimerAdvancesFrames)
{
    TAnimated a;
    a.setFrameCount(9);
    a.setInterval(10);
    a.setPlay(true);
    QElapsedTimer t;
    t.start();
    while (a.frame() < 3 && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(a.frame(), 3);
}

TEST(AnimatedPicture, NewControlAndBitmapHeights)
{
    TAnimated a;
    // A new control is 30 by 30.
    EXPECT_EQ(a.size(), QSize(30, 30));
    a.resize(200, 50);
    // Nine frames of 200 pixels make an 1800 by 139 picture; assigning it sets the control to its
    // height.
    a.setBitmap(strip(9, 200, 139));
    EXPECT_EQ(a.height(), 139) << "assigning a picture takes its height";
    a.setBitmap(QPixmap());
    EXPECT_EQ(a.height(), 30) << "an empty picture gives 30";

    const QString file = QDir::temp().filePath(QStringLiteral("qrs_anim_strip.bmp"));
    // The file is 80 high while the control is 60, so the check below can tell a loaded height
    // from a kept one.
    ASSERT_TRUE(strip(9, 200, 80).save(file, "BMP"));
    a.resize(200, 60);
    EXPECT_TRUE(a.loadBitmap(file));
    EXPECT_EQ(a.height(), 60) << "loading a file leaves the height alone";
    // loadBitmap returns false for a file that does not exist.
    EXPECT_FALSE(a.loadBitmap(file + QStringLiteral(".missing")));
    QFile::remove(file);
}

TEST(AnimatedPicture, DrawsTheCurrentFrameWithTransparentColour)
{
    TAnimated a;
    a.resize(40, 40);
    a.setBitmap(strip(3, 40, 40));
    a.setFrameCount(3);
    QPalette pal = a.palette();
    // A green background, so pixels drawn in the background colour cannot be mistaken for white or
    // grey.
    pal.setColor(a.backgroundRole(), QColor(10, 200, 30));
    a.setPalette(pal);

    a.setFrame(2);
    // grab renders the control into a pixmap, so the drawn frame can be read back pixel by pixel.
    QImage shot = a.grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(60, 60, 60)) << "frame 2's own grey";
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::white)) << "no transparent colour: white stays";

    a.setTransparentColor(Qt::white);
    shot = a.grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(60, 60, 60));
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(10, 200, 30)) << "white drawn in the background colour";

    // With the picture cleared, resizing again restores the 40 by 40 size the empty picture would
    // otherwise reset.
    a.setBitmap(QPixmap());
    a.resize(40, 40);
    shot = a.grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::white)) << "without a picture the control is white";
}

}  // namespace
