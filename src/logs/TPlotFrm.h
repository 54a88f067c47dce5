#pragma once
// "Usage Plots": how many entries one log received per minute of an hour, per
// hour of a day or per day of a month, around a start time; Next and Previous
// (and the arrow keys) step a unit of the plot shown. The counts come from
// TUsageCounter, the buckets and steps from TPlotBuckets.
#include "RadiusSchema.h"
#include "TPlotBuckets.h"

#include <QDateTime>
#include <QDialog>
#include <memory>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QMenuBar;
class QPushButton;
class QValueAxis;
class QWidget;
class THdbc;
class TUsageCounter;

class TPlotFrm : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 30;

    // The plot's statement runs on hdbc, the data module's shared connection;
    // the window needs no connection of its own.
    TPlotFrm(QWidget* owner, THdbc* hdbc);
    ~TPlotFrm() override;

    // Handed over before the window is shown.
    QDateTime StartTime;
    RadiusSchema::Log LogSelector = RadiusSchema::Log::Error;
    // Hour until a view is chosen, so Next and Previous step hours.
    TPlotKind PlotKind = TPlotKind::Hour;

    QMenuBar* MainMenu1;
    QChartView* Chart1;
    QChart* Chart;
    QLineSeries* Series1;
    QDateTimeAxis* AxisX;
    QValueAxis* AxisY;
    QPushButton* OkButton;
    QPushButton* HelpButton;
    QPushButton* NextButton;
    QPushButton* PreviousButton;

    void HourPlot1Click() { Draw(TPlotKind::Hour); }
    void DayPlot1Click() { Draw(TPlotKind::Day); }
    void MonthPlot1Click() { Draw(TPlotKind::Month); }
    void NextButtonClick();
    void PreviousButtonClick();
    void OkButtonClick() { accept(); }
    void Draw(TPlotKind kind);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // The buttons take the focus; the arrow keys still step the plot.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    THdbc* m_hdbc;
    std::unique_ptr<TUsageCounter> m_counter;
    bool m_drawing = false;  // Draw is counting
};
