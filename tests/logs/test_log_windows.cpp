// The log viewer, the usage plots and the date field as real windows on the
// offscreen platform, on both drivers, with scripted message boxes.
#include "Help.h"
#include "LogDatabase.h"
#include "ScriptedDialogs.h"
#include "TCalForm.h"
#include "TCalendar.h"
#include "TDateEdit.h"
#include "TLogForm.h"
#include "TLogTabs.h"
#include "TOEGrid.h"
#include "TRegIniFile.h"
#include "ConfigValues.h"
#include "TPlotFrm.h"

#include <QApplication>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QScrollBar>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>

#include <gtest/gtest.h>

using RadiusSchema::Log;

namespace {

// Each test gets a fresh database and scripted message boxes; the static showPlot hook is swapped
// so a plot window is recorded as "log|start time" and not run modally.
class LogWindows : public ::testing::TestWithParam<TestDriver> {
protected:
    void SetUp() override
    {
        db = std::make_unique<LogDatabase>(GetParam());
        TLogForm::showPlot = [this](TPlotFrm& w) {
            plots << QString("%1|%2").arg(int(w.LogSelector)).arg(w.StartTime.toString(Qt::ISODateWithMs));
            return int(QDialog::Accepted);
        };
    }
    // The hook is static, so it is set back to exec for the tests that follow.
    void TearDown() override { TLogForm::showPlot = [](TPlotFrm& w) { return w.exec(); }; }

    // Grid column col of every data row.
    static QStringList column(TOEGrid* g, int col)
    {
        QStringList out;
        for (int r = g->FixedRows(); r < g->RowCount(); ++r) out << g->cell(col, r);
        return out;
    }
    QPushButton* orderButton(TLogForm& f, int tab, const QString& caption)
    {
        // Captions include their & mnemonic; a missing button fails the test and gives null.
        for (QPushButton* b : f.OrderButtons(tab))
            if (b->text() == caption) return b;
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }

    std::unique_ptr<LogDatabase> db;
    // Answers message boxes by script and records each one shown.
    ScriptedDialogs dialogs;
    QStringList plots;
};

}  // namespace

TEST_P(LogWindows, OpensTheFourLogsReadOnlyWithTheirTitles)
{
    db->addError(1, "err", "2024-03-15 10:00:00");
    db->addRequest(1, "req", "2024-03-15 10:00:00");
    db->addAccept(1, "acc", "2024-03-15 10:00:00");
    db->addChallenge(1, "chal", "2024-03-15 10:00:00");
    // Constructing the form opens all four grids at once.
    TLogForm f(nullptr, db->Hdbc1);
    EXPECT_EQ(f.windowTitle(), "Authentication Logs");
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);
    const QStringList captions = {"Error Log", "Request Log", "Accept Log", "Challenge Log"};
    const QStringList users = {"err", "req", "acc", "chal"};
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(f.PageControl1->tabText(t), captions[t]);
        TOEGrid* g = f.Grid(t);
        // Each grid runs the schema's own statement for its log.
        EXPECT_EQ(g->SQL(), RadiusSchema::logGrid(TLogTabs::at(t).log));
        // Column 0 has no width and the titled columns start at 1, so column 1 holds the request
        // ID and column 2 the user name.
        EXPECT_EQ(g->Columns().at(0).Width, 0);
        for (int c = 0; c < TLogTabs::at(t).titles.size(); ++c) {
            EXPECT_EQ(g->Columns().at(c + 1).Title, TLogTabs::at(t).titles[c]);
            EXPECT_FALSE(g->Columns().at(c + 1).Editable);
        }
        EXPECT_FALSE(g->EditingAllowed());
        EXPECT_EQ(column(g, 2), QStringList{users[t]});
        // There is one ordering button per titled column.
        EXPECT_EQ(f.OrderButtons(t).size(), TLogTabs::at(t).titles.size());
    }
    // The recording Help is installed only around the click and removed before it goes out of
    // scope.
    struct RecordingHelp : Help {
        QList<int> contexts;
        void showContext(QWidget*, int context) override { contexts << context; }
        void showIndex(QWidget*, const QString&) override {}
    } help;
    Help::setInstance(&help);
    // SpeedButton1 asks for the plot window's help context.
    f.SpeedButton1->click();
    Help::setInstance(nullptr);
    EXPECT_EQ(help.contexts, QList<int>{TPlotFrm::HelpContext});
    // Titles are as each log defines them: IPAddress on the error log, IP Address on the request
    // log.
    EXPECT_EQ(f.ErrorGrid->Columns().at(7).Title, "IPAddress");
    EXPECT_EQ(f.RequestGrid->Columns().at(5).Title, "IP Address");
    // No message box appeared while the four logs opened.
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
}

TEST_P(LogWindows, TheOrderingButtonsAreTheHeaderAndColumnsFitWhatTheyHold)
{
    db->addError(1, "err", "2024-03-15 10:00:00");
    db->addError(2, "err", "2024-03-15 10:00:01.250");
    // Repeated to about 136 characters, so the column has something wide to fit.
    const QString longError = QString("The shared secret of this client does not match the one configured ").repeated(2);
    // The text holds no quote, so it can sit in the statement as it is.
    db->exec("UPDATE ERRUSE2 SET ErrorStr = '" + longError + "' WHERE RequestID = 1");
    TLogForm f(nullptr, db->Hdbc1);
    f.resize(700, 400);
    f.show();
    // The form is shown and exposed so the grid has real column positions to compare.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    TOEGrid* g = f.ErrorGrid;
    // One row of titles: the buttons, over their columns.
    EXPECT_TRUE(g->horizontalHeader()->isHidden());
    const QList<QPushButton*> buttons = f.OrderButtons(0);
    // Each button must sit exactly over its column, inside the frame, and be at least as wide as
    // its caption needs; the check runs before and after scrolling.
    const auto buttonsOverColumns = [&] {
        for (int i = 0; i < buttons.size(); ++i) {
            SCOPED_TRACE(buttons[i]->text().toStdString());
            EXPECT_EQ(buttons[i]->x(), g->frameWidth() + g->columnViewportPosition(i + 1));
            EXPECT_EQ(buttons[i]->width(), g->columnWidth(i + 1));
            EXPECT_GE(buttons[i]->width(), buttons[i]->sizeHint().width()) << "caption not cut off";
        }
    };
    buttonsOverColumns();
    // The Error column widens to its text, up to a limit; wider than the
    // window, the grid scrolls sideways and the buttons go with it.
    const int errorWidth = g->columnWidth(3);
    EXPECT_GT(errorWidth, 110);
    EXPECT_LE(errorWidth, TExtendedGrid::MaxFittedWidth);
    EXPECT_EQ(g->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    ASSERT_GT(g->horizontalScrollBar()->maximum(), 0);
    // Scrolled fully right, the buttons must have moved with their columns.
    g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
    buttonsOverColumns();
    // Whole seconds without ".0"; a fraction stays.
    const QStringList times = column(g, 5);
    ASSERT_EQ(times.size(), 2);
    EXPECT_EQ(times[0], "15/03/2024  10:00:00");
    EXPECT_TRUE(times[1].startsWith("15/03/2024  10:00:01.25")) << times[1].toStdString();
}

TEST_P(LogWindows, OrderingButtonsSortByTheirOwnColumnOfEachLog)
{
    // IDs ascending, ports and addresses descending, so each order shows differently.
    for (int i = 1; i <= 3; ++i) {
        // IDs 1 to 3 get ports 1649 to 1647 and addresses ending 8 to 6, so ordering by port or
        // address shows the IDs as 3, 2, 1, while names e1 to e3 and r1 to r3 keep 1, 2, 3.
        db->addError(i, QString("e%1").arg(i), "2024-03-15 10:00:00", 1650 - i, QString("10.0.0.%1").arg(9 - i));
        db->addRequest(i, QString("r%1").arg(i), "2024-03-15 10:00:00", 1650 - i, QString("10.0.1.%1").arg(9 - i));
    }
    TLogForm f(nullptr, db->Hdbc1);
    struct Case {
        int tab;
        const char* caption;
        const char* sql;
        QStringList ids;
    };
    const Case cases[] = {
        {0, "&Port", "SELECT RequestID, UserName, ErrorStr, ErrorID, RTime, UDPPort, IPAddress FROM ERRUSE2 Order By UDPPort",
         {"3", "2", "1"}},
        {0, "IP &Address",
         "SELECT RequestID, UserName, ErrorStr, ErrorID, RTime, UDPPort, IPAddress FROM ERRUSE2 Order By IPAddress",
         {"3", "2", "1"}},
        {0, "&ID", "SELECT RequestID, UserName, ErrorStr, ErrorID, RTime, UDPPort, IPAddress FROM ERRUSE2 Order By RequestID",
         {"1", "2", "3"}},
        {1, "&Port", "SELECT RequestID, UserName, RTime, Port, IPAddr FROM REQLOG Order By Port", {"3", "2", "1"}},
        {1, "IP &Address", "SELECT RequestID, UserName, RTime, Port, IPAddr FROM REQLOG Order By IPAddr", {"3", "2", "1"}},
        {1, "&Name In Packet", "SELECT RequestID, UserName, RTime, Port, IPAddr FROM REQLOG Order By UserName",
         {"1", "2", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        QPushButton* b = orderButton(f, c.tab, c.caption);
        ASSERT_NE(b, nullptr);
        b->click();
        // A second click does not reverse the order.
        b->click();  // a second click reads in the same order
        EXPECT_EQ(f.Grid(c.tab)->SQL(), c.sql);
        EXPECT_EQ(column(f.Grid(c.tab), 1), c.ids);
    }
    // Every button of every tab names a column its table has.
    for (int t = 0; t < 4; ++t)
        for (QPushButton* b : f.OrderButtons(t)) b->click();
    // A button whose column is missing would show up here as a message box.
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
}

TEST_P(LogWindows, EmptyLogAsksAndEmptiesOnlyTheCurrentLog)
{
    db->addError(1, "err", "2024-03-15 10:00:00");
    db->addRequest(1, "req", "2024-03-15 10:00:00");
    db->addAccept(1, "acc", "2024-03-15 10:00:00");
    db->addChallenge(1, "chal", "2024-03-15 10:00:00");
    db->addChallenge(2, "chal2", "2024-03-15 10:00:01");
    TLogForm f(nullptr, db->Hdbc1);
    // Tab 3 is the challenge log, which holds two rows.
    f.PageControl1->setCurrentIndex(3);

    // Answering No leaves the table and the grid as they were.
    dialogs.answer(Dialogs::No);
    f.RemoveButton->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, "Empty Challenge Log ?");
    EXPECT_EQ(dialogs.shown()[0].caption, "Empty Logs");
    EXPECT_EQ(dialogs.shown()[0].buttons, Dialogs::YesNo);
    EXPECT_EQ(db->rows("CHALLOG2"), 2);
    EXPECT_EQ(column(f.ChallengeGrid, 2), QStringList({"chal", "chal2"}));

    // Answering Yes empties only CHALLOG2; the other three logs keep their one row each.
    dialogs.answer(Dialogs::Yes);
    f.RemoveButton->click();
    EXPECT_EQ(dialogs.lastText(), "Empty Challenge Log ?");
    EXPECT_EQ(db->rows("CHALLOG2"), 0);
    EXPECT_EQ(db->rows("ERRUSE2"), 1);
    EXPECT_EQ(db->rows("REQLOG"), 1);
    EXPECT_EQ(db->rows("ACCLOG"), 1);
    // The reloaded grid shows a single blank row rather than none.
    EXPECT_EQ(column(f.ChallengeGrid, 2), QStringList{""});  // one empty row
    EXPECT_EQ(column(f.ErrorGrid, 2), QStringList{"err"});
    // Each click asked once: two prompts in all.
    EXPECT_EQ(dialogs.shown().size(), 2);
}

TEST_P(LogWindows, PlotButtonOpensThePlotsAtTheSelectedRowsTime)
{
    db->addAccept(1, "a", "2024-03-15 10:15:00");
    db->addAccept(2, "b", "2024-03-16 08:05:30.25");
    TLogForm f(nullptr, db->Hdbc1);
    f.show();
    // An empty log: nothing opens, nothing is said.
    f.PageControl1->setCurrentIndex(1);
    f.PlotButton->click();
    EXPECT_TRUE(plots.isEmpty());
    // No wait cursor is left set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    f.PageControl1->setCurrentIndex(2);
    // Row 2 is the second data row, b's accept at 08:05:30.25; the hook records the log as 2 and
    // that time with its milliseconds.
    f.AcceptGrid->setRow(2);
    f.PlotButton->click();
    EXPECT_EQ(plots, QStringList{"2|2024-03-16T08:05:30.250Z"});
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();

    // A row without a time: the conversion fails, the plots stay closed.
    db->exec("INSERT INTO ERRUSE2 (RequestID, UserName, RTime) VALUES (5, 'x', NULL)");
    f.UpdateButton->click();
    f.PageControl1->setCurrentIndex(0);
    f.PlotButton->click();
    EXPECT_EQ(plots.size(), 1);
    ASSERT_EQ(dialogs.shown().size(), 1);
    // The time text NULL fails conversion and is shown as an error, and no plot opens.
    EXPECT_EQ(dialogs.shown()[0].text, "'NULL' is not a valid date and time");
    EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Error);
}

TEST_P(LogWindows, PlotsDrawEveryBucketAndStepOnTheCalendar)
{
    // February 1 gets 70001 requests in its first minute, one at 00:00:00 and 70000 at 00:00:30;
    // the 29th gets one at noon.
    db->addRequest(1, "a", "2024-02-29 12:00:00");
    db->addRequest(2, "b", "2024-02-01 00:00:00");
    db->addRequests(10, 70000, "2024-02-01 00:00:30");
    TPlotFrm w(nullptr, db->Hdbc1);
    w.StartTime = QDateTime(QDate(2024, 1, 31), QTime(23, 0), Qt::UTC);
    w.LogSelector = Log::Request;
    EXPECT_EQ(w.windowTitle(), "Usage Plots: Select a View from the Main Menu");
    EXPECT_EQ(w.Chart->title(), "Usage Graph");
    // Nothing to scale yet: no ticks of the clock's epoch, no fractions of one.
    EXPECT_FALSE(w.AxisX->isVisible());
    EXPECT_FALSE(w.AxisY->isVisible());

    // Before a view is chosen Next steps an hour and draws the hour plot.
    w.NextButtonClick();
    EXPECT_EQ(w.StartTime, QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(w.windowTitle(), "Number of request for the Hour of 12:00:00 AM, for February 01, 2024");
    ASSERT_EQ(w.Series1->count(), 60);
    // Minute 0 of the hour holds all 70001 requests.
    EXPECT_EQ(w.Series1->at(0).y(), 70001);
    EXPECT_GE(w.AxisY->max(), 70001);
    EXPECT_EQ(w.AxisX->format(), "h:mm:ss ap");
    EXPECT_TRUE(w.AxisX->isVisible() && w.AxisY->isVisible());
    // The axis minimum has the start's clock fields, held as local time.
    EXPECT_EQ(w.AxisX->min(), QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::LocalTime));
    // Count ticks on whole numbers from 0.
    EXPECT_EQ(w.AxisY->tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(w.AxisY->tickAnchor(), 0);
    // With 70001 at the top, ticks come every 10000 and the axis rounds up to 80000.
    EXPECT_EQ(w.AxisY->tickInterval(), 10000);
    EXPECT_EQ(w.AxisY->max(), 80000);

    // Left and Right step the hour plot one hour back and forth.
    QTest::keyClick(&w, Qt::Key_Left);
    EXPECT_EQ(w.StartTime, QDateTime(QDate(2024, 1, 31), QTime(23, 0), Qt::UTC));
    QTest::keyClick(&w, Qt::Key_Right);
    EXPECT_EQ(w.StartTime, QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC));

    w.MonthPlot1Click();
    EXPECT_EQ(w.windowTitle(), "Number of request for February, 2024");
    // February 2024 has 29 day buckets: day 1 holds 70001 and day 29 the noon request.
    ASSERT_EQ(w.Series1->count(), 29);
    EXPECT_EQ(w.Series1->at(0).y(), 70001);
    EXPECT_EQ(w.Series1->at(28).y(), 1);
    // Day labels stand at 270 degrees, with one tick per day.
    EXPECT_EQ(w.AxisX->labelsAngle(), 270);
    EXPECT_EQ(w.AxisX->tickCount(), 29);

    w.DayPlot1Click();
    ASSERT_EQ(w.Series1->count(), 24);
    // From the day plot of February 1, Previous steps a day back to January 31.
    w.PreviousButtonClick();
    EXPECT_EQ(w.windowTitle(), "Number of request for January 31, 2024");
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
}

TEST_P(LogWindows, PlotKeyboardAfterTheViewMenuAndButtonsAtANarrowWidth)
{
    db->addRequest(1, "a", "2024-02-01 10:20:30");
    TPlotFrm w(nullptr, db->Hdbc1);
    w.StartTime = QDateTime(QDate(2024, 2, 1), QTime(10, 0), Qt::UTC);
    w.LogSelector = Log::Request;
    w.setWindowState(Qt::WindowNoState);
    w.resize(1280, 720);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Each button can take focus by Tab, lies wholly inside the window and is not narrower than
    // its minimum hint.
    for (QPushButton* b : {w.OkButton, w.HelpButton, w.NextButton, w.PreviousButton}) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_TRUE(b->focusPolicy() & Qt::TabFocus);
        EXPECT_TRUE(w.rect().contains(b->geometry())) << "not cut off";
        EXPECT_GE(b->width(), b->minimumSizeHint().width());
    }
    // The first action of the first menu opens the hour plot.
    w.MainMenu1->actions().at(0)->menu()->actions().at(0)->trigger();  // View, Hour Plot
    ASSERT_EQ(w.Series1->count(), 60);
    // One request: ticks 0 and 1, not "0 0 1 1 1".
    EXPECT_EQ(w.AxisY->max(), 1);
    EXPECT_EQ(w.AxisY->tickInterval(), 1);
    // The key goes to whatever widget has focus after the menu, which must belong to the plot
    // window.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->window(), &w);
    QTest::keyClick(focus, Qt::Key_Right);
    EXPECT_EQ(w.StartTime, QDateTime(QDate(2024, 2, 1), QTime(11, 0), Qt::UTC));
    // Escape closes the plot, and it reports Rejected.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_P(LogWindows, APlotFailureIsShownAndTheWindowStaysUsable)
{
    TPlotFrm w(nullptr, db->Hdbc1);
    w.StartTime = QDateTime(QDate(2024, 2, 1), QTime(10, 0), Qt::UTC);
    w.LogSelector = Log::Challenge;
    // The table is dropped after the window is made, so the failure comes from the plot's own
    // query.
    db->exec("DROP TABLE CHALLOG2");
    w.HourPlot1Click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Error);
    EXPECT_EQ(w.Series1->count(), 0);
    // The error path restores the cursor as well.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The hour plot lets the window's events through while it counts: a step
// asked for meanwhile (Next clicked, an arrow key) is not taken in the middle
// of the count, and the plot drawn is the one chosen, whole.
TEST_P(LogWindows, AStepAskedForWhileAPlotCountsIsNotTaken)
{
    db->addRequest(1, "a", "2024-02-01 10:20:30");
    TPlotFrm w(nullptr, db->Hdbc1);
    w.StartTime = QDateTime(QDate(2024, 2, 1), QTime(10, 0), Qt::UTC);
    w.LogSelector = Log::Request;
    // The click, the key and the day plot are all queued, so they can run only once the event loop
    // turns, which here happens inside the hour plot's count.
    QMetaObject::invokeMethod(w.NextButton, &QPushButton::click, Qt::QueuedConnection);
    QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier));
    QMetaObject::invokeMethod(&w, &TPlotFrm::DayPlot1Click, Qt::QueuedConnection);
    w.HourPlot1Click();
    // Neither Next nor Left has moved the start, and the title shows the hour plot, not the queued
    // day plot.
    EXPECT_EQ(w.StartTime, QDateTime(QDate(2024, 2, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(w.windowTitle(), "Number of request for the Hour of 10:00:00 AM, for February 01, 2024");
    ASSERT_EQ(w.Series1->count(), 60);
    // 10:20:30 lands in minute 20; minute 21 stays empty.
    EXPECT_EQ(w.Series1->at(20).y(), 1);
    EXPECT_EQ(w.Series1->at(21).y(), 0);
    // Drawn, the steps are there again.
    EXPECT_TRUE(w.NextButton->isEnabled() && w.PreviousButton->isEnabled());
    // Once drawn, Next steps the hour again.
    w.NextButtonClick();
    EXPECT_EQ(w.StartTime, QDateTime(QDate(2024, 2, 1), QTime(11, 0), Qt::UTC));
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
}

TEST_P(LogWindows, AFailingLogIsReportedAndTheOthersStillShow)
{
    db->addError(1, "err", "2024-03-15 10:00:00");
    // ACCLOG is dropped before the form opens, so opening the accept log fails.
    db->exec("DROP TABLE ACCLOG");
    TLogForm f(nullptr, db->Hdbc1);
    // The logs open in tab order, and opening stops at the failure: error and request are open,
    // accept and challenge are not, and one error box is shown.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Error);
    EXPECT_TRUE(f.ErrorGrid->Opened());
    EXPECT_TRUE(f.RequestGrid->Opened());
    EXPECT_FALSE(f.AcceptGrid->Opened());
    EXPECT_FALSE(f.ChallengeGrid->Opened());  // not opened after the failing one

    // Update Database Views: the failure reaches the error display, the cursor is normal.
    f.UpdateButton->click();
    // Update meets the same failure and shows a second box, leaves no wait cursor and keeps the
    // error grid's rows.
    EXPECT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(column(f.ErrorGrid, 2), QStringList{"err"});
}

TEST_P(LogWindows, ClosingAlwaysSucceedsAndKeepsThePosition)
{
    {
        TLogForm f(nullptr, db->Hdbc1);
        f.show();
        // Events are processed so the move has taken place before the position is read.
        f.move(123, 77);
        QApplication::processEvents();
        const QPoint at = f.pos();
        // close returns true and writes the position under the console key, section LogForm; -1
        // marks a missing value.
        EXPECT_TRUE(f.close());
        const TRegIniFile reg(QString::fromLatin1(ConfigValues::kConsoleKey));
        EXPECT_EQ(reg.ReadInteger("LogForm", "Top", -1), at.y());
        EXPECT_EQ(reg.ReadInteger("LogForm", "Left", -1), at.x());
    }
    // A new form opens at the stored position.
    TLogForm again(nullptr, db->Hdbc1);
    EXPECT_EQ(again.pos(), QPoint(123, 77));
}

QRS_BOTH_DRIVERS(LogWindows);

// ---- The date field and its pop-up ------------------------------------------

TEST(DateEdit, TypingRules)
{
    // The scripted dialogs catch the date field's message boxes.
    ScriptedDialogs dialogs;
    TDateEdit e;
    e.show();
    e.setText("12/31/98");
    // + steps a day across the year end and selects the whole new text; - steps back.
    QTest::keyClick(&e, '+');
    EXPECT_EQ(e.text(), "01/01/99");
    EXPECT_EQ(e.selectedText(), "01/01/99");
    QTest::keyClick(&e, '-');
    EXPECT_EQ(e.text(), "12/31/98");

    e.clear();
    // Letters, the dot and the blank are dropped; only digits and slashes enter.
    QTest::keyClicks(&e, "1a/b2x/.9 8");
    EXPECT_EQ(e.text(), "1/2/98");
    // Return validates and writes the date back padded to mm/dd/yy.
    QTest::keyClick(&e, Qt::Key_Return);
    EXPECT_EQ(e.text(), "01/02/98");
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // February 30 is refused with an OK-only message, and the text is left as typed.
    e.setText("02/30/98");
    QTest::keyClick(&e, Qt::Key_Return);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, "Please enter a valid date.");
    EXPECT_EQ(dialogs.shown()[0].buttons, Dialogs::OkOnly);
    EXPECT_EQ(e.text(), "02/30/98");

    e.setText("12/31/98");
    // A read-only field takes neither + nor digits.
    e.setReadOnly(true);
    QTest::keyClicks(&e, "+1");
    EXPECT_EQ(e.text(), "12/31/98");
    e.setReadOnly(false);

    e.clear();
    // Empty is valid until RequiredField is set; then Validate fails and shows a second message.
    EXPECT_TRUE(e.Validate());
    e.RequiredField = true;
    EXPECT_FALSE(e.Validate());
    EXPECT_EQ(dialogs.shown().size(), 2);
}

TEST(DateEdit, PopupStaysOnTheScreenAndWritesThePickedDate)
{
    ScriptedDialogs dialogs;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    TDateEdit e;
    e.Placement = cpBelow;
    e.resize(80, 22);
    // The field ends about 10 pixels from the screen's right edge, so the pop-up has to move left
    // to fit.
    e.move(screen.right() - 90, screen.top() + 100);
    e.show();
    e.setText("01/31/24");
    QRect popupAt;
    QString monthShown;
    // OpenPopup blocks in the pop-up's modal loop, so the zero timer fires inside it while the
    // calendar is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* cal = qobject_cast<TCalForm*>(QApplication::activeModalWidget());
        if (!cal) return;
        popupAt = cal->geometry();
        monthShown = cal->MonthYear->text();
        // Tab from January 31 gives February 29, keypad + then March 1, and Return writes
        // 03/01/24.
        cal->FormKeyUp(Qt::Key_Tab, Qt::NoModifier);  // a month on, kept within February
        cal->FormKeyUp(Qt::Key_Plus, Qt::KeypadModifier);
        cal->FormKeyUp(Qt::Key_Return, Qt::NoModifier);
    });
    e.OpenPopup();
    EXPECT_EQ(monthShown, "January 2024");
    ASSERT_TRUE(popupAt.isValid());
    EXPECT_LE(popupAt.x() + popupAt.width(), screen.x() + screen.width());
    EXPECT_LT(popupAt.x(), e.mapToGlobal(QPoint(0, 0)).x());  // moved left to stay whole
    // The pop-up's top sits on the field's last pixel row, one pixel above its bottom edge.
    EXPECT_EQ(popupAt.y(), e.mapToGlobal(QPoint(0, 0)).y() + e.height() - 1);
    EXPECT_EQ(e.text(), "03/01/24");

    // A double click opens the pop-up too; Escape keeps the text.
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (auto* cal = qobject_cast<TCalForm*>(QApplication::activeModalWidget())) {
            opened = true;
            cal->FormKeyUp(Qt::Key_Escape, Qt::NoModifier);
        }
    });
    QTest::mouseDClick(&e, Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_EQ(e.text(), "03/01/24");

    QTimer::singleShot(0, [&] {
        if (auto* cal = qobject_cast<TCalForm*>(QApplication::activeModalWidget())) {
            // Backtab moves a month back, but Escape drops it, so the text stays.
            cal->FormKeyUp(Qt::Key_Backtab, Qt::NoModifier);
            cal->FormKeyUp(Qt::Key_Escape, Qt::NoModifier);
        }
    });
    e.OpenPopup();
    EXPECT_EQ(e.text(), "03/01/24");
}

TEST(CalForm, KeysAndMonthSteps)
{
    TCalForm f(QDate(2024, 1, 31));
    EXPECT_EQ(f.MonthYear->text(), "January 2024");
    f.show();
    // Tab moves a month on, holding the day within February: the 29th.
    QTest::keyRelease(f.CalGrid, Qt::Key_Tab);
    EXPECT_EQ(f.CalGrid->CalendarDate(), QDate(2024, 2, 29));
    EXPECT_EQ(f.MonthYear->text(), "February 2024");
    // Back-tab from February 29 goes to January 29, and keypad minus then steps back to the 28th.
    QTest::keyRelease(f.CalGrid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(f.CalGrid->CalendarDate(), QDate(2024, 1, 29));
    QTest::keyRelease(f.CalGrid, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(f.CalGrid->CalendarDate(), QDate(2024, 1, 28));
    // The month buttons keep the day: January 28 goes to February 28, and two steps back reach
    // December.
    f.NextMonthBtn->click();
    EXPECT_EQ(f.CalGrid->CalendarDate(), QDate(2024, 2, 28));
    f.PrevMonthBtn->click();
    f.PrevMonthBtn->click();
    EXPECT_EQ(f.MonthYear->text(), "December 2023");
    // A double click on a day picks it.
    const auto [row, col] = f.CalGrid->cellOf(QDate(2023, 12, 25));
    const QRect cell = f.CalGrid->visualRect(f.CalGrid->model()->index(row, col));
    QTest::mouseDClick(f.CalGrid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.ChosenDate(), QDate(2023, 12, 25));
}
