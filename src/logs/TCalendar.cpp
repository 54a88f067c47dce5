/*
 * Draws one month in a 6 by 7 table and maps cells to days both ways. dateAt and cellOf use the
 * same lead, which is the number of blank cells before day 1. Every date change goes through
 * setCalendarDate, which refills the grid and fires OnChange.
 */
#include "TCalendar.h"

#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>

TCalendar::TCalendar(QWidget* parent) : QTableWidget(6, 7, parent), m_date(QDate::currentDate())
{
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setStyleSheet(QStringLiteral("QTableWidget { background: white; }"));
    connect(this, &QTableWidget::cellClicked, this, &TCalendar::onCellClicked);
    fill();
}

void TCalendar::setCalendarDate(const QDate& d)
{
    // An invalid date is ignored: there is no refill and no OnChange.
    if (!d.isValid()) return;
    m_date = d;
    fill();
    if (OnChange) OnChange();
}

void TCalendar::setStartOfWeek(int day)
{
    // Brings any int into 0..6: -1 gives 6, 9 gives 2.
    m_startOfWeek = ((day % 7) + 7) % 7;
    fill();
}

void TCalendar::setUseCurrentDate(bool on)
{
    m_useCurrentDate = on;
    if (on) setCalendarDate(QDate::currentDate());
}

QDate TCalendar::dateAt(int row, int column) const
{
    const QDate first(m_date.year(), m_date.month(), 1);
    // dayOfWeek: 1 Monday .. 7 Sunday; columns start at StartOfWeek (0 Sunday).
    const int lead = (first.dayOfWeek() % 7 - m_startOfWeek + 7) % 7;
    // For example, a 1st on a Wednesday (dayOfWeek 3) with StartOfWeek 0 gives a lead of 3, so
    // cell (0,3) is day 1 and cell (0,0) gives -2, which is invalid.
    const int day = row * 7 + column - lead + 1;
    if (day < 1 || day > m_date.daysInMonth()) return QDate();
    return QDate(m_date.year(), m_date.month(), day);
}

QPair<int, int> TCalendar::cellOf(const QDate& d) const
{
    const QDate first(d.year(), d.month(), 1);
    const int lead = (first.dayOfWeek() % 7 - m_startOfWeek + 7) % 7;
    const int index = lead + d.day() - 1;
    return {index / 7, index % 7};
}

void TCalendar::fill()
{
    const QLocale c = QLocale::c();
    for (int col = 0; col < 7; ++col) {
        const int weekday = (m_startOfWeek + col) % 7;  // 0 Sunday
        // dayName counts 1 Monday to 7 Sunday, so weekday 0 maps to 7.
        setHorizontalHeaderItem(col, new QTableWidgetItem(c.dayName(weekday == 0 ? 7 : weekday, QLocale::ShortFormat)));
    }
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 7; ++col) {
            const QDate d = dateAt(row, col);
            auto* item = new QTableWidgetItem(d.isValid() ? QString::number(d.day()) : QString());
            item->setTextAlignment(Qt::AlignCenter);
            if (d == QDate::currentDate()) item->setForeground(Qt::red);
            setItem(row, col, item);
        }
    const auto [row, col] = cellOf(m_date);
    setCurrentCell(row, col);
}

void TCalendar::onCellClicked(int row, int column)
{
    const QDate d = dateAt(row, column);
    // A click on the date already shown does nothing, so OnChange fires only on a real change.
    if (d.isValid() && !m_readOnly && d != m_date) setCalendarDate(d);
}

void TCalendar::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QModelIndex at = indexAt(e->position().toPoint());
    // A blank cell ignores a double click; a double click outside every cell still picks the
    // current date.
    if (at.isValid() && !dateAt(at.row(), at.column()).isValid()) return;
    if (at.isValid()) onCellClicked(at.row(), at.column());
    if (OnDblClick) OnDblClick();
}
