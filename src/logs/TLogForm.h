#pragma once
// "Authentication Logs": the error, request, accept and challenge logs in four
// read-only grids on the shared connection, each re-sortable by any column;
// "Update Database Views" re-reads them, "Empty Log" empties the current one
// (TLogEmptier) and "View Usage Plots" opens the plots (TPlotFrm) at the time
// of the selected row.
#include <QDialog>
#include <QList>
#include <functional>

class QTabWidget;
class QToolButton;
class QPushButton;
class TFormPosition;
class THdbc;
class TOEGrid;

class TLogForm : public QDialog {
    Q_OBJECT
public:
    // hdbc: the data module's shared connection Hdbc1.
    TLogForm(QWidget* owner, THdbc* hdbc);

    QWidget* Panel1;
    QToolButton* UpdateButton;
    QToolButton* PlotButton;
    QToolButton* RemoveButton;
    QToolButton* SpeedButton1;
    QTabWidget* PageControl1;
    QWidget* ErrorTab;
    QWidget* RequestTab;
    QWidget* AcceptTab;
    QWidget* ChallengeTab;
    TOEGrid* ErrorGrid;
    TOEGrid* RequestGrid;
    TOEGrid* AcceptGrid;
    TOEGrid* ChallengeGrid;
    TFormPosition* FormPosition1;

    // The grid of tab 0 to 3.
    TOEGrid* Grid(int tab) const { return m_grids.at(tab); }
    // The ordering buttons of a tab, left to right.
    QList<QPushButton*> OrderButtons(int tab) const { return m_orderButtons.at(tab); }

    void FormCreate();
    void UpdateButtonClick();
    void RemoveButtonClick();
    void PlotButtonClick();
    // One handler per tab; the sender tells the column.
    void OrderButtonClick(int tab, QPushButton* sender);

    // The plot window is shown through this; tests replace it to drive the window.
    static std::function<int(class TPlotFrm&)> showPlot;

protected:
    void done(int r) override;

private:
    QWidget* makeTab(int tab);

    THdbc* m_hdbc;
    QList<TOEGrid*> m_grids;
    QList<QList<QPushButton*>> m_orderButtons;
};

// Shows the log viewer modally on the data module's connection.
void ShowLogViewer(QWidget* owner, THdbc* hdbc);
