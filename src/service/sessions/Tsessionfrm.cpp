/*
 * Builds the Accounting Summary dialog. The summary tab runs the session query for the logon name
 * picked in the left grid. The service tab holds the start, stop and debug buttons and the port
 * and thread settings. The constructor lays out both tabs, wires the buttons and the connections,
 * and then calls FormCreate, which connects, loads the names, binds the query and enables the
 * service controls. Save writes the settings and restarts the service. ShowAccountingWindow builds
 * the dialog under the hourglass and runs it modally.
 */
#include "Tsessionfrm.h"

#include "Dialogs.h"
#include "TServiceButtons.h"
#include "RadiusSchema.h"
#include "TDateEdit.h"
#include "TODBCError.h"
#include "TOEGrid.h"
#include "TRadOEDM.h"
#include "TServiceManager.h"
#include "TWaitCommand.h"
#include "WaitCursor.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {
// Shared setup for both date fields: a two-digit-year format and the tooltip. Callers set
// read-only and the date.
TDateEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* e = new TDateEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->DateFormat = QStringLiteral("mm/dd/yy");
    e->setToolTip(QStringLiteral("Double Click to Select Date"));
    return e;
}

// With autoDefault off, a focused button does not become the dialog's default button for Enter.
QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
}  // namespace

Tsessionfrm::Tsessionfrm(QWidget* owner, TRadOEDM& dm, Page page) : QDialog(owner), m_dm(dm)
{
    setObjectName(QStringLiteral("sessionfrm"));
    setWindowTitle(QStringLiteral("Accounting Summary"));
    resize(560, 420);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    layout->addWidget(PageControl1, 1);

    // Session Summary.
    auto* summary = new QWidget;
    auto* sv = new QGridLayout(summary);
    LogonNameGrid = new TOEGrid(summary);
    LogonNameGrid->setObjectName(QStringLiteral("LogonNameGrid"));
    LogonNameGrid->setEditingAllowed(false);
    LogonNameGrid->setRowSetSize(32);
    LogonNameGrid->setMaxGridItems(128);
    // Column 0 is the marker, with width 0 in this grid. Column 1 holds the logon name that
    // LogonNameSelected reads with cell(1, r).
    LogonNameGrid->Columns()[0] = TColumn::marker();
    LogonNameGrid->Columns()[0].Width = 0;
    LogonNameGrid->Columns()[1] = TColumn::text(QStringLiteral("Logon Name"), 98);
    LogonNameGrid->Columns()[2] = TColumn::text(QStringLiteral("Description"), 87);
    LogonNameGrid->applyColumns();
    SessionGrid = new TOEGrid(summary);
    SessionGrid->setObjectName(QStringLiteral("SessionGrid"));
    SessionGrid->setEditingAllowed(false);
    SessionGrid->Columns()[0] = TColumn::marker();
    SessionGrid->Columns()[0].Width = 25;
    // The query's first result column, LogonName, gets width 0, because the name is already chosen
    // on the left.
    SessionGrid->Columns()[1] = TColumn::text(QStringLiteral("LogonName"), 0);
    SessionGrid->Columns()[2] = TColumn::text(QStringLiteral("Session"), 90);
    SessionGrid->Columns()[3] = TColumn::text(QStringLiteral("Date"), 80);
    SessionGrid->Columns()[4] = TColumn::text(QStringLiteral("Time"), 70);
    SessionGrid->Columns()[5] = TColumn::text(QStringLiteral("Logon Time"), 80);
    SessionGrid->applyColumns();
    SessionGrid->FitColumnsToContents = true;
    FromDateEdit = dateEdit(summary, "FromDateEdit");
    FromDateEdit->setReadOnly(true);
    ToDateEdit = dateEdit(summary, "ToDateEdit");
    // The list starts on the current month up to today; the fields change it.
    const QDate today = QDate::currentDate();
    // From starts on the first of the current month. On March 15 the fields read March 1 to March
    // 15.
    FromDateEdit->setDate(QDate(today.year(), today.month(), 1));
    ToDateEdit->setDate(today);
    SpeedButton1 = new QToolButton(summary);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(QStringLiteral("Refresh"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("From"), summary));
    dates->addWidget(FromDateEdit);
    dates->addWidget(new QLabel(QStringLiteral("To"), summary));
    dates->addWidget(ToDateEdit);
    dates->addWidget(SpeedButton1);
    dates->addStretch(1);
    sv->addLayout(dates, 0, 1);
    // The logon-name grid spans both rows of column 0. The date bar sits above the session grid in
    // column 1, and only column 1 stretches.
    sv->addWidget(LogonNameGrid, 0, 0, 2, 1);
    sv->addWidget(SessionGrid, 1, 1);
    sv->setColumnStretch(1, 1);
    PageControl1->addTab(summary, QStringLiteral("Session Summary"));

    // Service.
    auto* service = new QWidget;
    auto* v = new QVBoxLayout(service);
    auto* state = new QHBoxLayout;
    state->addWidget(new QLabel(QStringLiteral("Radius Authentication Service State:"), service));
    StatusLabel = new QLabel(service);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    state->addWidget(StatusLabel, 1);
    v->addLayout(state);
    auto* buttons = new QHBoxLayout;
    StartSrvButton = button(service, "StartSrvButton", QStringLiteral("Start"));
    StopSrvButton = button(service, "StopSrvButton", QStringLiteral("Stop"));
    StartSrvDebugButton = button(service, "StartSrvDebugButton", QStringLiteral("Start Debug"));
    AutoStartCheck = new QCheckBox(QStringLiteral("Auto Start"), service);
    AutoStartCheck->setObjectName(QStringLiteral("AutoStartCheck"));
    AutoStartCheck->setVisible(false);
    // The service controls start disabled. FormCreate enables them only after the service opens.
    for (QWidget* w : {static_cast<QWidget*>(StartSrvButton), static_cast<QWidget*>(StopSrvButton),
                       static_cast<QWidget*>(StartSrvDebugButton), static_cast<QWidget*>(AutoStartCheck)}) {
        w->setEnabled(false);
        buttons->addWidget(w);
    }
    buttons->addStretch(1);
    v->addLayout(buttons);
    auto* params = new QGroupBox(QStringLiteral("Radius Parameters"), service);
    auto* form = new QFormLayout(params);
    PortEdit = new QSpinBox(params);
    PortEdit->setObjectName(QStringLiteral("PortEdit"));
    PortEdit->setRange(0, 32768);
    ThreadEdit = new QSpinBox(params);
    ThreadEdit->setObjectName(QStringLiteral("ThreadEdit"));
    ThreadEdit->setRange(0, 100);
    form->addRow(QStringLiteral("Receive Packets on UDP Port:"), PortEdit);
    form->addRow(QStringLiteral("Number of RADIUS Threads"), ThreadEdit);
    v->addWidget(params);
    v->addStretch(1);
    PageControl1->addTab(service, QStringLiteral("Service"));

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    OkButton = button(this, "OkButton", QStringLiteral("&OK"));
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("Cancel"));
    ApplyButton = button(this, "ApplyButton", QStringLiteral("&Apply"));
    for (QPushButton* b : {OkButton, BitBtn1, ApplyButton}) bottom->addWidget(b);
    layout->addLayout(bottom);

    connect(StartSrvButton, &QPushButton::clicked, this, &Tsessionfrm::StartSrvButtonClick);
    connect(StopSrvButton, &QPushButton::clicked, this, &Tsessionfrm::StopSrvButtonClick);
    connect(StartSrvDebugButton, &QPushButton::clicked, this, &Tsessionfrm::StartSrvDebugButtonClick);
    connect(OkButton, &QPushButton::clicked, this, &Tsessionfrm::OkButtonClick);
    // Cancel rejects without saving; only OK and Apply call Save.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(ApplyButton, &QPushButton::clicked, this, &Tsessionfrm::ApplyButtonClick);

    // The logon-name grid gets its own connection, owned by the dialog, on the data module's
    // environment. The session grid runs on the module's Hdbc1.
    LogonNameHdbc = new THdbc(this);
    LogonNameHdbc->setObjectName(QStringLiteral("LogonNameHdbc"));
    LogonNameHdbc->SetHenv(m_dm.Henv1);
    LogonNameGrid->setHdbc(LogonNameHdbc);
    SessionGrid->setHdbc(m_dm.Hdbc1);
    // The Page values are the tab indexes: 0 for the summary and 1 for the service tab.
    PageControl1->setCurrentIndex(page);
    FormCreate();
}

Tsessionfrm::~Tsessionfrm()
{
    // The grids' statements go before the connection they run on.
    LogonNameGrid->ReleaseStatement();
    SessionGrid->ReleaseStatement();
    // Only the dialog's own connection is released here; Hdbc1 is left to the data module.
    LogonNameHdbc->Release();
}

void Tsessionfrm::FormCreate()
{
    // A failure while connecting, loading names or binding is shown once and skips the rest of
    // this block, including the row-change hook. Picking a name then runs nothing.
    try {
        LogonNameHdbc->SetDataSource(m_dm.NameDS);
        LogonNameHdbc->SetUserName(m_dm.DSUserName);
        LogonNameHdbc->SetPassword(m_dm.DSPassword);
        LogonNameHdbc->Connect();
        LogonNameGrid->setSQL(RadiusSchema::logonNameSelectAll(m_dm.NameCol, m_dm.NameDescCol, m_dm.NameTable));
        LogonNameGrid->Execute();
        SessionGrid->setSQL(TSessionQuery::statement());
        // Query's buffers are bound to the session grid only here. LogonNameSelected just refills
        // them, so the member Query must stay at its address for the dialog's life.
        Query.bind([this](SQLUSMALLINT no, SQLSMALLINT ctype, void* data, SQLSMALLINT sqlType) {
            return SessionGrid->BindParam(no, ctype, data, sqlType);
        });
        connect(LogonNameGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) {
                    // The model row is shifted by the grid's fixed rows to give the grid row that
                    // cell and LastRow use. For example, with one fixed row, model row 0 becomes
                    // grid row 1.
                    if (current.isValid()) LogonNameSelected(current.row() + LogonNameGrid->FixedRows());
                });
    } catch (const std::exception& e) {
        m_dm.Henv1->Error()->ShowException(e, this);
    }
    // The settings are read whatever the database did: "&Apply" after a failed
    // load must not write a port and thread count of 0.
    TWaitCommand::run(this, [this] {
        const TAcctServiceControl::Settings s = TAcctServiceControl::ReadSettings();
        ThreadEdit->setValue(s.threads);
        PortEdit->setValue(s.port);
    });

    // A failed open shows its message and returns with the controls still disabled. A missing
    // service also sets the label.
    const TAcctServiceControl::Opened opened = m_service.Open();
    if (!opened.ok) {
        Dialogs::instance().messageBox(this, opened.text, opened.caption, Dialogs::Error, Dialogs::OkOnly);
        if (opened.notInstalled) StatusLabel->setText(QStringLiteral("Not Installed"));
        return;
    }
    TServiceManager* m = m_service.AcctManager();
    StatusLabel->setText(m->StateName());
    AutoStartCheck->setChecked(m->StartType == 2);
    for (QWidget* w : {static_cast<QWidget*>(StartSrvButton), static_cast<QWidget*>(StopSrvButton),
                       static_cast<QWidget*>(AutoStartCheck), static_cast<QWidget*>(StartSrvDebugButton)})
        w->setEnabled(true);
}

void Tsessionfrm::LogonNameSelected(int r)
{
    // A reselect of the last run's row is skipped. LastRow is set only after Execute was tried,
    // including a run that threw.
    if (r == LastRow) return;
    // The rows below the fixed ones are cleared first, so a failed read or query leaves an empty
    // list rather than the previous name's sessions.
    SessionGrid->clearRows(SessionGrid->FixedRows(), SessionGrid->RowCount() - 1);
    // A date that does not read stops here without a word; another row must be chosen.
    if (!Query.setParams(LogonNameGrid->cell(1, r), FromDateEdit->text(), ToDateEdit->text())) return;
    try {
        // The hourglass covers Execute only and is gone before any error dialog appears.
        WaitCursor hourglass;
        SessionGrid->Execute();
    } catch (const std::exception& e) {
        m_dm.Henv1->Error()->ShowException(e, this);
    }
    LastRow = r;
}

// Start and Stop differ only in the TSettingsService member they pass to TServiceButtons::Run.
void Tsessionfrm::StartSrvButtonClick() { TServiceButtons::Run(this, StatusLabel, m_service, &TSettingsService::Start); }
void Tsessionfrm::StopSrvButtonClick() { TServiceButtons::Run(this, StatusLabel, m_service, &TSettingsService::Stop); }
void Tsessionfrm::StartSrvDebugButtonClick() { TServiceButtons::StartDebug(this, StatusLabel, m_service); }

void Tsessionfrm::Save()
{
    // The settings are written before RestartIfRunning, so a restarted service gets the new
    // values. A null state leaves the label as it was.
    TWaitCommand::run(this, [this] {
        TAcctServiceControl::WriteSettings({PortEdit->value(), ThreadEdit->value()});
        const QString state = m_service.RestartIfRunning();
        if (!state.isNull()) StatusLabel->setText(state);
    });
}

void Tsessionfrm::OkButtonClick()
{
    // OK is Apply followed by accept.
    Save();
    accept();
}

void ShowAccountingWindow(QWidget* owner, TRadOEDM& dm, Tsessionfrm::Page page)
{
    // The hourglass ends before exec, so the modal loop runs with the normal cursor. The
    // unique_ptr destroys the dialog once exec returns.
    std::unique_ptr<Tsessionfrm> form;
    {
        WaitCursor hourglass;
        form = std::make_unique<Tsessionfrm>(owner, dm, page);
    }
    form->exec();
}
