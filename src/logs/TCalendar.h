#pragma once
// A month in a day grid: one column per weekday from StartOfWeek (0 Sunday),
// a title row of day names, up to six weeks. Clicking a day of the month
// selects it; a double click picks it (OnDblClick).
#include <QDate>
#include <QTableWidget>
#include <functional>

class TCalendar : public QTableWidget {
    Q_OBJECT
public:
    explicit TCalendar(QWidget* parent = nullptr);

    QDate CalendarDate() const { return m_date; }
    void setCalendarDate(const QDate& d);
    int Day() const { return m_date.day(); }
    int Month() const { return m_date.month(); }
    int Year() const { return m_date.year(); }
    int StartOfWeek() const { return m_startOfWeek; }
    void setStartOfWeek(int day);  // 0 Sunday to 6 Saturday
    bool UseCurrentDate() const { return m_useCurrentDate; }
    void setUseCurrentDate(bool on);
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

    // A month on or back keeps the day, but not beyond the new month's last day.
    void NextMonth() { setCalendarDate(m_date.addMonths(1)); }
    void PrevMonth() { setCalendarDate(m_date.addMonths(-1)); }
    void NextDay() { setCalendarDate(m_date.addDays(1)); }
    void PrevDay() { setCalendarDate(m_date.addDays(-1)); }

    // The day shown in a cell, or an invalid date for a cell outside the month.
    QDate dateAt(int row, int column) const;
    // The cell of a day of the shown month.
    QPair<int, int> cellOf(const QDate& d) const;

    std::function<void()> OnDblClick;
    std::function<void()> OnChange;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void fill();
    void onCellClicked(int row, int column);

    QDate m_date;
    int m_startOfWeek = 0;
    bool m_useCurrentDate = true;
    bool m_readOnly = false;
};
