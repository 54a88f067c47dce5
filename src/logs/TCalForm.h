#pragma once
// The pop-up calendar of a date field: a borderless window with the month's
// name, buttons a month back and on, and the day grid. Enter or a double
// click picks the grid's date (OK), Escape cancels; Tab and Shift+Tab move a
// month, the keypad's plus and minus a day.
#include <QDate>
#include <QDialog>

class QLabel;
class QToolButton;
class TCalendar;

class TCalForm : public QDialog {
    Q_OBJECT
public:
    // shown: the date to show at opening; an invalid date shows today.
    explicit TCalForm(const QDate& shown, QWidget* parent = nullptr);

    QToolButton* PrevMonthBtn;
    QToolButton* NextMonthBtn;
    QLabel* MonthYear;
    TCalendar* CalGrid;

    QDate ChosenDate() const { return m_chosen; }

    void ShowMonth();
    void NextMonthBtnClick();
    void PrevMonthBtnClick();
    void MonthYearDblClick();
    void CalGridDblClick();
    // Returns true when the key was one of the form's.
    bool FormKeyUp(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }  // Tab belongs to the calendar

private:
    QDate m_chosen;
};
