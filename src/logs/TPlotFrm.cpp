#include "TPlotFrm.h"

#include "Help.h"
#include "TODBCError.h"
#include "THdbc.h"
#include "TUsageCounter.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineSeries>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

TPlotFrm::TPlotFrm(QWidget* owner, THdbc* hdbc) : QDialog(owner), m_hdbc(hdbc)
{
    setObjectName(QStringLiteral("PlotFrm"));
    setWindowTitle(QStringLiteral("Usage Plots: Select a View from the Main Menu"));
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    MainMenu1 = new QMenuBar(this);
    QMenu* view = MainMenu1->addMenu(QStringLiteral("&View"));
    view->addAction(QStringLiteral("&Hour Plot"), this, &TPlotFrm::HourPlot1Click);
    view->addAction(QStringLiteral("&Day Plot"), this, &TPlotFrm::DayPlot1Click);
    view->addAction(QStringLiteral("&Month Plot"), this, &TPlotFrm::MonthPlot1Click);
    layout->setMenuBar(MainMenu1);

    Chart = new QChart;
    Chart->setBackgroundBrush(Qt::black);
    Chart->setTitle(QStringLiteral("Usage Graph"));
    QFont title(QStringLiteral("Arial"));
    title.setBold(true);
    title.setPointSize(12);
    Chart->setTitleFont(title);
    Chart->setTitleBrush(Qt::white);
    Chart->legend()->hide();
    // Counts shown "#,##0": the English locale groups thousands.
    Chart->setLocalizeNumbers(true);
    Chart->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    Series1 = new QLineSeries;
    Series1->setPen(QPen(Qt::red, 2));
    Series1->setPointsVisible(false);
    Chart->addSeries(Series1);
    AxisX = new QDateTimeAxis;
    AxisY = new QValueAxis;
    AxisY->setLabelFormat(QStringLiteral("%.0f"));
    AxisY->setTickType(QValueAxis::TicksDynamic);
    AxisY->setTickAnchor(0);
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(AxisX), static_cast<QAbstractAxis*>(AxisY)}) {
        axis->setGridLinePen(QPen(Qt::gray, 1, Qt::DotLine));
        axis->setLabelsBrush(Qt::white);
    }
    Chart->addAxis(AxisX, Qt::AlignBottom);
    Chart->addAxis(AxisY, Qt::AlignLeft);
    Series1->attachAxis(AxisX);
    Series1->attachAxis(AxisY);
    Chart1 = new QChartView(Chart, this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setRenderHint(QPainter::Antialiasing);
    Chart1->setRubberBand(QChartView::HorizontalRubberBand);  // horizontal panning and zoom
    Chart1->setFocusPolicy(Qt::NoFocus);
    // Until a view is chosen there is nothing to scale: no ticks at all
    // rather than the clock's epoch and fractions of one.
    AxisX->setVisible(false);
    AxisY->setVisible(false);
    layout->addWidget(Chart1, 1);

    auto* panel = new QHBoxLayout;
    panel->addStretch(1);  // the buttons keep to the right edge
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->installEventFilter(this);  // the arrow keys are the window's
        panel->addWidget(b);
        return b;
    };
    OkButton = button("OkButton", QStringLiteral("OK"));
    HelpButton = button("HelpButton", QStringLiteral("Help"));
    NextButton = button("NextButton", QStringLiteral("Next"));
    PreviousButton = button("PreviousButton", QStringLiteral("Previous"));
    layout->addLayout(panel);
    connect(OkButton, &QPushButton::clicked, this, &TPlotFrm::OkButtonClick);
    connect(HelpButton, &QPushButton::clicked, this, [this] { Help::instance().showContext(this, HelpContext); });
    connect(NextButton, &QPushButton::clicked, this, &TPlotFrm::NextButtonClick);
    connect(PreviousButton, &QPushButton::clicked, this, &TPlotFrm::PreviousButtonClick);
    // The chart gives way first, so the buttons never leave a narrow window.
    Chart1->setMinimumSize(0, 0);
    setWindowState(Qt::WindowMaximized);
}

TPlotFrm::~TPlotFrm() = default;

void TPlotFrm::Draw(TPlotKind kind)
{
    // The hour plot lets the window's events through while it counts: a view
    // or a step asked for meanwhile is not taken, so nothing re-enters the
    // count or drops the counter it is using.
    if (m_drawing) return;
    m_drawing = true;
    const QPointer<QWidget> focused = focusWidget();
    NextButton->setEnabled(false);
    PreviousButton->setEnabled(false);
    struct StepsBack {
        TPlotFrm& w;
        const QPointer<QWidget>& focused;
        ~StepsBack()
        {
            w.NextButton->setEnabled(true);
            w.PreviousButton->setEnabled(true);
            // A step button keeps the keyboard it had before it was disabled;
            // a view chosen from the menu leaves it with the window, so
            // Escape and the arrow keys work at once.
            if (focused && focused->window() == &w) focused->setFocus();
            if (!w.focusWidget() || w.focusWidget() == w.MainMenu1) w.NextButton->setFocus();
            w.m_drawing = false;
        }
    } stepsBack{*this, focused};
    WaitCursor hourglass;
    if (!m_counter) m_counter = std::make_unique<TUsageCounter>(m_hdbc, LogSelector);
    Series1->clear();
    setWindowTitle(TPlotBuckets::caption(kind, StartTime));
    PlotKind = kind;
    const QList<TPlotBucket> buckets = TPlotBuckets::buckets(kind, StartTime);
    // The axis shows the logged times as they are, on the local clock of the window.
    auto shown = [](const QDateTime& t) { return QDateTime(t.date(), t.time(), Qt::LocalTime); };
    AxisX->setFormat(TPlotBuckets::axisFormat(kind));
    AxisX->setLabelsAngle(TPlotBuckets::axisLabelAngle(kind));
    const QDateTime first = shown(buckets.front().lower);
    const QDateTime last = kind == TPlotKind::Month ? shown(buckets.back().lower) : shown(buckets.back().upper);
    AxisX->setRange(first, last);
    AxisX->setTickCount(int(first.secsTo(last) / TPlotBuckets::axisStepSeconds(kind)) + 1);
    qint64 top = 0;
    try {
        m_counter->count(buckets, [&](int i, qint64 n) {
            Series1->append(double(shown(buckets[i].lower).toMSecsSinceEpoch()), double(n));
            top = std::max(top, n);
            if (kind == TPlotKind::Hour) QApplication::processEvents();
        });
    } catch (const std::exception& e) {
        m_counter.reset();  // prepared again at the next plot
        m_hdbc->Henv()->Error()->ShowException(e, this);
    }
    const TCountScale scale = TPlotBuckets::countScale(top);
    AxisY->setRange(0, double(scale.max));
    AxisY->setTickInterval(double(scale.step));
    AxisX->setVisible(true);
    AxisY->setVisible(true);
}

void TPlotFrm::NextButtonClick()
{
    if (m_drawing) return;
    StartTime = TPlotBuckets::next(PlotKind, StartTime);
    Draw(PlotKind);
}

void TPlotFrm::PreviousButtonClick()
{
    if (m_drawing) return;
    StartTime = TPlotBuckets::previous(PlotKind, StartTime);
    Draw(PlotKind);
}

bool TPlotFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPlotFrm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Right) {
        NextButtonClick();
    } else if (e->key() == Qt::Key_Left) {
        PreviousButtonClick();
    } else {
        QDialog::keyPressEvent(e);
        return;
    }
    e->accept();
}
