/*
 * Builds the log viewer window from the TLogTabs table. makeTab creates one tab per spec, in
 * order, and appends its grid to m_grids and its ordering buttons to m_orderButtons, so one tab
 * index picks the matching spec, grid and buttons everywhere. The tool buttons re-read all the
 * grids, empty the current log through TLogEmptier with a bound read before asking, or open
 * TPlotFrm at the selected row's time. Closing the window saves its position.
 */
#include "TLogForm.h"

#include "Dialogs.h"
#include "Help.h"
#include "TDateText.h"
#include "TFormPosition.h"
#include "THdbc.h"
#include "TLogEmptier.h"
#include "TLogTabs.h"
#include "TODBCError.h"
#include "TOEGrid.h"
#include "TPlotFrm.h"
#include "ToolbarIcons.h"
#include "TWaitCommand.h"
#include "WaitCursor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

// By default the plot is shown modally and its result returned; a replacement gets the prepared
// window instead.
std::function<int(TPlotFrm&)> TLogForm::showPlot = [](TPlotFrm& w) { return w.exec(); };

namespace {
constexpr int kColumnWidth = 110;
constexpr int kTimeColumnWidth = 170;  // "dd/mm/yyyy  hh:mm:ss.f" whole

QToolButton* toolButton(QWidget* parent, const char* name, const QString& hint, const QIcon& icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setAutoRaise(true);
    return b;
}
}  // namespace

TLogForm::TLogForm(QWidget* owner, THdbc* hdbc) : QDialog(owner), m_hdbc(hdbc)
{
    setObjectName(QStringLiteral("LogForm"));
    setWindowTitle(QStringLiteral("Authentication Logs"));
    resize(820, 520);
    auto* layout = new QVBoxLayout(this);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* tools = new QHBoxLayout(Panel1);
    tools->setContentsMargins(0, 0, 0, 0);
    QStyle* look = Panel1->style();
    UpdateButton = toolButton(Panel1, "UpdateButton", QStringLiteral("Update Database Views"),
                              look->standardIcon(QStyle::SP_BrowserReload));
    PlotButton = toolButton(Panel1, "PlotButton", QStringLiteral("View Usage Plots"),
                            look->standardIcon(QStyle::SP_FileDialogContentsView));
    RemoveButton = toolButton(Panel1, "RemoveButton", QStringLiteral("Empty Log"), look->standardIcon(QStyle::SP_TrashIcon));
    // The same help picture as the main window's toolbar.
    SpeedButton1 = toolButton(Panel1, "SpeedButton1", QStringLiteral("Open Help"), ToolbarIcons::icon(ToolbarIcons::Help));
    for (QToolButton* b : {UpdateButton, PlotButton, RemoveButton, SpeedButton1}) tools->addWidget(b);
    tools->addStretch(1);
    layout->addWidget(Panel1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The named tab and grid pointers below assume all() lists error, request, accept and
    // challenge in that order; makeTab appends as it goes, so m_grids[t] is tab t's grid.
    for (int t = 0; t < TLogTabs::all().size(); ++t) PageControl1->addTab(makeTab(t), TLogTabs::at(t).caption);
    ErrorTab = PageControl1->widget(0);
    RequestTab = PageControl1->widget(1);
    AcceptTab = PageControl1->widget(2);
    ChallengeTab = PageControl1->widget(3);
    ErrorGrid = m_grids[0];
    RequestGrid = m_grids[1];
    AcceptGrid = m_grids[2];
    ChallengeGrid = m_grids[3];
    PageControl1->setCurrentIndex(0);
    layout->addWidget(PageControl1, 1);

    connect(UpdateButton, &QToolButton::clicked, this, &TLogForm::UpdateButtonClick);
    connect(PlotButton, &QToolButton::clicked, this, &TLogForm::PlotButtonClick);
    connect(RemoveButton, &QToolButton::clicked, this, &TLogForm::RemoveButtonClick);
    // "Open Help" opens the page the usage plots share with the logs.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Help::instance().showContext(this, TPlotFrm::HelpContext); });

    // The position is restored first, and FormCreate runs last because it needs every grid that
    // makeTab made.
    FormPosition1 = new TFormPosition(this, QStringLiteral("LogForm"));
    FormPosition1->RestorePosition();
    FormCreate();
}

QWidget* TLogForm::makeTab(int t)
{
    const TLogTabSpec& spec = TLogTabs::at(t);
    auto* page = new QWidget;
    page->setObjectName(spec.tabName);
    auto* v = new QVBoxLayout(page);
    v->setSpacing(0);
    // On the Error tab, timeColumn 5 makes grid column 5 (title "Time") 170 wide and every other
    // visible column 110.
    auto width = [&spec](int gridColumn) { return gridColumn == spec.timeColumn ? kTimeColumnWidth : kColumnWidth; };
    // The ordering buttons are the grid's header: they sit over their
    // columns, follow their widths and scroll with them.
    auto* header = new QWidget(page);
    QList<QPushButton*> buttons;
    for (const TOrderButtonSpec& b : spec.buttons) {
        auto* button = new QPushButton(b.caption, header);
        button->setObjectName(b.name);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, t, button] { OrderButtonClick(t, button); });
        buttons << button;
    }
    // The header is as tall as one button; this reads the first button, so each spec needs at
    // least one.
    header->setFixedHeight(buttons.front()->sizeHint().height());
    v->addWidget(header);
    m_orderButtons << buttons;

    auto* grid = new TOEGrid(page);
    grid->setObjectName(spec.gridName);
    grid->setEditingAllowed(false);
    grid->horizontalHeader()->hide();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->FitColumnsToContents = true;
    grid->setHdbc(m_hdbc);
    grid->setFixedCols(1);
    TColumns& cols = grid->Columns();
    // Column 0 is the key marker, fixed and zero wide, so visible title c lands in grid column c +
    // 1.
    cols[0] = TColumn::marker();
    cols[0].Width = 0;
    for (int c = 0; c < spec.titles.size(); ++c) {
        // A column is never narrower than the button above it; a title without a button keeps the
        // plain width.
        const int button = c < buttons.size() ? buttons[c]->sizeHint().width() : 0;
        cols[c + 1] = TColumn::text(spec.titles[c], qMax(width(c + 1), button));
    }
    grid->applyColumns();
    // Button i covers grid column i + 1. Its left edge is the frame width plus the column's
    // position in the scrolled viewport, so scrolling right shifts the buttons left along with the
    // cells.
    const auto placeButtons = [grid, buttons] {
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setGeometry(grid->frameWidth() + grid->columnViewportPosition(i + 1), 0, grid->columnWidth(i + 1),
                                    buttons[i]->parentWidget()->height());
    };
    // The header stays hidden but still signals column resizes; together with the scroll bar, this
    // keeps the buttons aligned whenever a width or the scroll offset changes.
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, placeButtons);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, placeButtons);
    placeButtons();
    grid->setSQL(RadiusSchema::logGrid(spec.log));
    v->addWidget(grid, 1);
    m_grids << grid;
    return page;
}

void TLogForm::FormCreate()
{
    try {
        for (TOEGrid* g : m_grids) g->Execute();
    } catch (const std::exception& e) {
        // The grids after the failing one stay unopened.
        m_hdbc->Henv()->Error()->ShowException(e, this);
    }
}

void TLogForm::UpdateButtonClick()
{
    TWaitCommand::run(this, [this] {
        for (TOEGrid* g : m_grids) g->Execute();
    });
}

void TLogForm::OrderButtonClick(int tab, QPushButton* sender)
{
    const TLogTabSpec& spec = TLogTabs::at(tab);
    // The buttons were appended in the spec's order, so the sender's index i also picks
    // spec.buttons[i] and its ORDER BY column; a button from another tab gives -1 and is ignored.
    const int i = m_orderButtons.at(tab).indexOf(sender);
    if (i < 0) return;
    TOEGrid* grid = m_grids.at(tab);
    grid->setSQL(RadiusSchema::logGridOrderedBy(spec.log, spec.buttons.at(i).column));
    // Only this grid is re-read; the other tabs keep their own order.
    try {
        WaitCursor hourglass;
        grid->Execute();
    } catch (const std::exception& e) {
        m_hdbc->Henv()->Error()->ShowException(e, this);
    }
}

void TLogForm::RemoveButtonClick()
{
    const int tab = PageControl1->currentIndex();
    const TLogTabSpec& spec = TLogTabs::at(tab);
    TLogEmptier emptier(m_hdbc, spec.log);
    try {
        // Rows logged from here on are not part of what the administrator empties.
        const qint64 bound = emptier.takeBound();
        // Declining returns before anything is deleted, and the bound read above is dropped.
        if (Dialogs::instance().messageBox(this, TLogTabs::question(tab), QStringLiteral("Empty Logs"),
                                           Dialogs::Question, Dialogs::YesNo) != Dialogs::Yes)
            return;
        WaitCursor hourglass;
        emptier.empty(bound);
        TOEGrid* grid = m_grids.at(tab);
        // After the delete, the grid's rows are cleared and read again, so rows above the bound
        // that were logged meanwhile show up.
        grid->clearRows(grid->FixedRows(), grid->FixedRows());
        grid->Execute();
    } catch (const std::exception& e) {
        m_hdbc->Henv()->Error()->ShowException(e, this);
    }
}

void TLogForm::PlotButtonClick()
{
    const int tab = PageControl1->currentIndex();
    const TLogTabSpec& spec = TLogTabs::at(tab);
    TOEGrid* grid = m_grids.at(tab);
    // grid->Row() is the selected row, and the text at spec.timeColumn is the grid's timestamp
    // form that readGridTime expects.
    const QString text = grid->cell(spec.timeColumn, grid->Row()).trimmed();
    if (text.isEmpty()) return;  // no rows: nothing to plot
    const QDateTime start = TDateText::readGridTime(text);
    if (!start.isValid()) {
        Dialogs::error(QStringLiteral("'%1' is not a valid date and time").arg(text), this);
        return;
    }
    TPlotFrm plot(this, m_hdbc);
    // The plot window opens with no view drawn; StartTime and LogSelector are used only once a
    // view is chosen from its menu.
    plot.StartTime = start;
    plot.LogSelector = spec.log;
    showPlot(plot);
}

void TLogForm::done(int r)
{
    // Every way of closing (OK, Escape, the title bar) ends here: the
    // position is kept and the close is never refused.
    FormPosition1->SavePosition();
    QDialog::done(r);
}

void ShowLogViewer(QWidget* owner, THdbc* hdbc)
{
    // The wait cursor covers only construction, when FormCreate opens the grids, and is gone
    // before the modal loop starts; the form is destroyed when exec returns.
    std::unique_ptr<TLogForm> form;
    {
        WaitCursor hourglass;  // the grids open while the window is made
        form = std::make_unique<TLogForm>(owner, hdbc);
    }
    form->exec();
}
