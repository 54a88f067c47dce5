// "Accounting Summary" on the offscreen platform: the logon names, the
// sessions between the two dates on both drivers, and the Service page
// against a real service manager with the real accounting service.
#include "Clock.h"
#include "ConfigValues.h"
#include "LogDatabase.h"
#include "ManagerTest.h"
#include "ScriptedDialogs.h"
#include "ServiceContract.h"
#include "TDateEdit.h"
#include "THstmt.h"
#include "TNewReg.h"
#include "TOEGrid.h"
#include "TRadOEDM.h"
#include "TSessionQuery.h"
#include "Tsessionfrm.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Collects one column's cell texts from the first non-fixed row to the end, so header rows never
// enter the compared lists.
QStringList column(TOEGrid* g, int col)
{
    QStringList out;
    for (int r = g->FixedRows(); r < g->RowCount(); ++r) out << g->cell(col, r);
    return out;
}

// Runs once per driver. Each test gets a new LogDatabase with two logon names, alice and bob.
// Alice has sessions on the day before January 1998, the first two and last two days of that
// month, and the day after it. Bob has one session mid-month. This lets the tests check that the
// range ends are included.
class Sessions : public ::testing::TestWithParam<TestDriver> {
protected:
    void SetUp() override
    {
        db = std::make_unique<LogDatabase>(GetParam());
        db->exec("INSERT INTO LOGONAME (LOGONNAME, NameDescription) VALUES ('alice', 'Alice A.')");
        db->exec("INSERT INTO LOGONAME (LOGONNAME, NameDescription) VALUES ('bob', 'Bob B.')");
        for (const char* d : {"1997-12-31", "1998-01-01", "1998-01-02", "1998-01-30", "1998-01-31", "1998-02-01"})
            session("alice", QString("s-%1").arg(d), d);
        session("bob", "s-bob", "1998-01-15");
    }
    // Every inserted SSTIME row shares the 08:30:00 start time and a SessionTime of 3600. Only the
    // name, id and date vary.
    void session(const QString& name, const QString& id, const QString& date)
    {
        db->exec(QString("INSERT INTO SSTIME (LogonName, SessionID, SessionDate, SessionStartTime, SessionTime) "
                         "VALUES ('%1', '%2', '%3', '08:30:00', 3600)")
                     .arg(name, id, date));
    }
    std::unique_ptr<LogDatabase> db;
    // Records the message boxes the form shows, which the tests read through shown().
    ScriptedDialogs dialogs;
};

}  // namespace

TEST_P(Sessions, TheSelectedNamesSessionsFromAndToBothDatesIncluded)
{
    // Constructing the form loads the logon names and then the service page. With no service
    // manager, that page gives exactly one dialog.
    Tsessionfrm f(nullptr, *db->dm);
    // No service manager runs for this test: the service page says so.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, "The Service Could not be opened.  Please ensure you have installed it.");
    EXPECT_EQ(dialogs.shown()[0].caption, "Service Error");
    EXPECT_EQ(f.StatusLabel->text(), "Not Installed");
    EXPECT_FALSE(f.StartSrvButton->isEnabled());
    EXPECT_EQ(f.windowTitle(), "Accounting Summary");
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);

    EXPECT_EQ(column(f.LogonNameGrid, 1), QStringList({"alice", "bob"}));
    EXPECT_EQ(column(f.LogonNameGrid, 2), QStringList({"Alice A.", "Bob B."}));

    // Dates are typed as MM/DD/YY text. The query runs when the selected row changes, so choosing
    // row 2 and then row 1 queries alice. Both ends are included, while 1997-12-31 and 1998-02-01
    // fall outside.
    f.FromDateEdit->setText("01/01/98");
    f.ToDateEdit->setText("01/31/98");
    f.LogonNameGrid->setRow(2);
    f.LogonNameGrid->setRow(1);
    // LastRow holds the row last queried. This lets a repeated selection of the same row skip the
    // query.
    EXPECT_EQ(f.LastRow, 1);
    EXPECT_EQ(column(f.SessionGrid, 2),
              QStringList({"s-1998-01-01", "s-1998-01-02", "s-1998-01-30", "s-1998-01-31"}));
    // Session dates are shown as MM/DD/YYYY with a four-digit year.
    EXPECT_EQ(column(f.SessionGrid, 3).first(), "01/01/1998");

    // The same row again does not query; new dates wait for another row.
    f.ToDateEdit->setText("01/01/98");
    f.LogonNameSelected(1);
    EXPECT_EQ(column(f.SessionGrid, 2).size(), 4);
    f.LogonNameSelected(2);
    // Bob has nothing on or before 01/01/98. The grid still keeps one empty row, so the column
    // reads as a single empty string.
    EXPECT_EQ(column(f.SessionGrid, 2), QStringList{""});
    f.LogonNameSelected(1);
    EXPECT_EQ(column(f.SessionGrid, 2), QStringList{"s-1998-01-01"});

    // A date that does not read: nothing is asked, the row is not taken.
    f.ToDateEdit->setText("13/45/98");
    // "13/45/98" does not parse. The selection is dropped, LastRow stays 1, and no dialog is
    // added.
    f.LogonNameSelected(2);
    EXPECT_EQ(f.LastRow, 1);
    EXPECT_EQ(dialogs.shown().size(), 1);
}

TEST_P(Sessions, TheQueryBindsTheNameAndBothDates)
{
    TSessionQuery q;
    // setParams rejects a date that does not exist. It accepts one- or two-digit months and days
    // with two- or four-digit years.
    EXPECT_FALSE(q.setParams("alice", "02/30/98", "01/31/98"));
    ASSERT_TRUE(q.setParams("alice", "1/2/98", "01/30/1998"));
    THstmt stmt(nullptr);
    stmt.SetHdbc(db->Hdbc1);
    stmt.SetSQL(TSessionQuery::statement());
    ASSERT_TRUE(stmt.Prepare());
    // The callback forwards each parameter's number, C type, buffer and SQL type to the prepared
    // statement's BindParamTyped and returns its result.
    ASSERT_TRUE(q.bind([&](SQLUSMALLINT no, SQLSMALLINT c, void* data, SQLSMALLINT sql) {
        return stmt.BindParamTyped(no, c, data, sql);
    }));
    ASSERT_TRUE(stmt.Execute());
    QStringList ids;
    while (stmt.FetchNext()) ids << stmt.ColString(2);
    ids.sort();
    EXPECT_EQ(ids, QStringList({"s-1998-01-02", "s-1998-01-30"}));
}

TEST_P(Sessions, AnUnreachableLogonNameSourceIsReportedAndTheWindowStillOpens)
{
    db->dm->NameDS = QStringLiteral("NoSuchSource");
    // The unknown data source makes the name load fail with an error box. Construction still goes
    // on to the service page, which adds the second dialog.
    Tsessionfrm f(nullptr, *db->dm);
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Error);
    EXPECT_EQ(dialogs.shown()[1].caption, "Service Error");  // the load went on to the service
    EXPECT_FALSE(f.LogonNameGrid->Opened());
    // The settings are still read, so saving keeps them.
    EXPECT_EQ(f.PortEdit->value(), 1646);
    EXPECT_EQ(f.ThreadEdit->value(), 1);
}

TEST_P(Sessions, WithoutADescriptionColumnTheDescriptionsStayEmpty)
{
    db->dm->NameDescCol.clear();
    // With the description column name cleared, the names still load, and the grid keeps its
    // Description title over empty cells.
    Tsessionfrm f(nullptr, *db->dm);
    EXPECT_EQ(column(f.LogonNameGrid, 1), QStringList({"alice", "bob"}));
    EXPECT_EQ(column(f.LogonNameGrid, 2), QStringList({"", ""}));
    EXPECT_EQ(f.LogonNameGrid->Columns().at(2).Title, "Description");
}

// Instantiates each Sessions test once per driver.
QRS_BOTH_DRIVERS(Sessions);

// ---- Service page ---------------------------------------------------------------

namespace {
// Uses a real service manager on a free UDP port and installs the accounting service before each
// test. Its ManualClock counts every sleep but waits at most 200 ms of real time each, so start
// and restart waits stay short yet measurable.
class SessionsService : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        mgr.setUdpPort(false, SvcMgrHarness::freeUdpPort());
        const ProcResult r = mgr.run("acctsvc", {"-install"});
        ASSERT_EQ(r.exitCode, 0) << (r.out + r.err).toStdString();
        Clock::setInstance(&clock);
        clock.onSleep = [](int ms) { QThread::msleep(std::min(ms, 200)); };
        db = std::make_unique<LogDatabase>(TestDriver::SQLite);
    }
    // Clears the clock instance so later code never reaches this fixture's clock after it is
    // destroyed.
    void TearDown() override { Clock::setInstance(nullptr); }

    static const QString Acct;
    ManualClock clock;
    ScriptedDialogs dialogs;
    std::unique_ptr<LogDatabase> db;
};
// The name the manager knows the accounting service by, taken from the service contract.
const QString SessionsService::Acct = QString::fromLatin1(ServiceContract::Accounting.serviceName);
}  // namespace

TEST_F(SessionsService, ApplyWritesTheSettingsAndLeavesAStoppedServiceStopped)
{
    // Opening on ServicePage selects tab 1. With the service installed and stopped, no dialog
    // appears and Start is enabled.
    Tsessionfrm f(nullptr, *db->dm, Tsessionfrm::ServicePage);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(f.PageControl1->currentIndex(), 1);
    EXPECT_EQ(f.StatusLabel->text(), "Stopped");
    EXPECT_TRUE(f.StartSrvButton->isEnabled());
    EXPECT_EQ(f.ThreadEdit->value(), 1);
    const int port = f.PortEdit->value();

    f.ThreadEdit->setValue(7);
    // Apply writes the thread count and the port the form read into the AcctService settings.
    // Because the service was not running, it neither sleeps nor starts it.
    f.ApplyButton->click();
    {
        const TNewReg reg(ConfigFamily::AcctService);
        EXPECT_EQ(reg.ReadInteger(ConfigValues::AcctThreads), 7);
        EXPECT_EQ(reg.ReadInteger(ConfigValues::AcctUDPPort), port);
    }
    EXPECT_EQ(mgr.status(Acct).currentState, 1u);
    EXPECT_EQ(clock.totalSlept(), 0);
    EXPECT_EQ(f.StatusLabel->text(), "Stopped");
}

TEST_F(SessionsService, StartThenApplyRestartsTheRunningService)
{
    Tsessionfrm f(nullptr, *db->dm, Tsessionfrm::ServicePage);
    // Starting waits at least 2000 ms of clock time. Ok then applies the settings, restarts the
    // running service with its own wait and closes the dialog as accepted.
    f.StartSrvButton->click();
    EXPECT_EQ(f.StatusLabel->text(), "Running");
    EXPECT_GE(clock.totalSlept(), 2000);
    const qint64 before = clock.totalSlept();
    f.OkButton->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.StatusLabel->text(), "Running");
    EXPECT_GE(clock.totalSlept() - before, 2000);  // the restart waited
    EXPECT_TRUE(mgr.waitForState(Acct, 4));
    // Stop returns the label to Stopped. No dialog was shown at any step.
    f.StopSrvButton->click();
    EXPECT_EQ(f.StatusLabel->text(), "Stopped");
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
}
