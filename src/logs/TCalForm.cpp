/*
 * Builds the pop-up calendar: a title row with the back and on buttons around the month label,
 * over a TCalendar grid. The grid's OnChange keeps the label in step with every date change, and
 * OnDblClick picks the date. Keys on the grid are caught by the event filter and acted on at
 * release in FormKeyUp, which also serves the form's own key releases. The chosen date is set only
 * by a pick, just before the window accepts.
 */
#include "TCalForm.h"

#include "TCalendar.h"
#include "TDateText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TCalForm::TCalForm(const QDate& shown, QWidget* parent) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CalForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    PrevMonthBtn = new QToolButton(this);
    PrevMonthBtn->setObjectName(QStringLiteral("PrevMonthBtn"));
    PrevMonthBtn->setArrowType(Qt::LeftArrow);
    // The buttons take no focus, so the keyboard stays on the grid, where the filter catches it.
    PrevMonthBtn->setFocusPolicy(Qt::NoFocus);
    NextMonthBtn = new QToolButton(this);
    NextMonthBtn->setObjectName(QStringLiteral("NextMonthBtn"));
    NextMonthBtn->setArrowType(Qt::RightArrow);
    NextMonthBtn->setFocusPolicy(Qt::NoFocus);
    MonthYear = new QLabel(this);
    MonthYear->setObjectName(QStringLiteral("MonthYear"));
    MonthYear->setAlignment(Qt::AlignCenter);
    MonthYear->setStyleSheet(QStringLiteral("QLabel { color: blue; font-weight: bold; }"));
    // QLabel has no double-click signal, so the filter turns a double click on the label into a
    // jump to today.
    MonthYear->installEventFilter(this);
    top->addWidget(PrevMonthBtn);
    top->addWidget(MonthYear, 1);
    top->addWidget(NextMonthBtn);
    layout->addLayout(top);
    CalGrid = new TCalendar(this);
    CalGrid->setObjectName(QStringLiteral("CalGrid"));
    CalGrid->setStartOfWeek(0);
    CalGrid->installEventFilter(this);
    layout->addWidget(CalGrid);
    resize(220, 190);

    connect(PrevMonthBtn, &QToolButton::clicked, this, &TCalForm::PrevMonthBtnClick);
    connect(NextMonthBtn, &QToolButton::clicked, this, &TCalForm::NextMonthBtnClick);
    CalGrid->OnDblClick = [this] { CalGridDblClick(); };
    // A click on a day changes the grid's date too, so this keeps the label right for every
    // change.
    CalGrid->OnChange = [this] { ShowMonth(); };

    // FormCreate: the field's date when there is one, else today.
    CalGrid->setCalendarDate(shown.isValid() ? shown : QDate::currentDate());
    ShowMonth();
}

void TCalForm::ShowMonth() { MonthYear->setText(TDateText::format(CalGrid->CalendarDate(), QStringLiteral("mmmm yyyy"))); }

void TCalForm::NextMonthBtnClick() { CalGrid->NextMonth(); ShowMonth(); }
void TCalForm::PrevMonthBtnClick() { CalGrid->PrevMonth(); ShowMonth(); }
void TCalForm::MonthYearDblClick() { CalGrid->setCalendarDate(QDate::currentDate()); ShowMonth(); }

void TCalForm::CalGridDblClick()
{
    // Stored before accept, so ChosenDate is valid only when exec returns Accepted; a cancel
    // leaves it invalid.
    m_chosen = CalGrid->CalendarDate();
    accept();
}

bool TCalForm::FormKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        CalGridDblClick();
        return true;
    case Qt::Key_Escape: reject(); return true;
    case Qt::Key_Tab: CalGrid->NextMonth(); break;
    case Qt::Key_Backtab: CalGrid->PrevMonth(); break;
    case Qt::Key_Plus:
        // A plus or minus that is not on the keypad returns false, so it goes on to the default
        // handling.
        if (!(modifiers & Qt::KeypadModifier)) return false;
        CalGrid->NextDay();
        break;
    case Qt::Key_Minus:
        if (!(modifiers & Qt::KeypadModifier)) return false;
        CalGrid->PrevDay();
        break;
    default: return false;
    }
    ShowMonth();
    return true;
}

bool TCalForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MonthYear && event->type() == QEvent::MouseButtonDblClick) {
        MonthYearDblClick();
        return true;
    }
    // Both press and release of a form key are swallowed, so the grid never moves its cell or tabs
    // on them; this set must match FormKeyUp's cases.
    if (watched == CalGrid && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool ours = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape ||
                          k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab ||
                          ((k->key() == Qt::Key_Plus || k->key() == Qt::Key_Minus) && (k->modifiers() & Qt::KeypadModifier));
        if (!ours) return false;
        // Keys go to the form first; it acts when they are released.
        if (event->type() == QEvent::KeyRelease) FormKeyUp(k->key(), k->modifiers());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TCalForm::keyPressEvent(QKeyEvent* e)
{
    // Enter and Escape act on release (FormKeyUp), not as the dialog's defaults.
    e->accept();
}

void TCalForm::keyReleaseEvent(QKeyEvent* e)
{
    // Keys FormKeyUp does not handle go on to QDialog's release handling.
    if (!FormKeyUp(e->key(), e->modifiers())) QDialog::keyReleaseEvent(e);
}
