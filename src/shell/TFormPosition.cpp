#include "TFormPosition.h"

#include "ConfigValues.h"
#include "TRegIniFile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

TFormPosition::TFormPosition(QWidget* form, const QString& formName)
    : QObject(form),
      RegistryKey(QString::fromLatin1(ConfigValues::kConsoleKey)),
      FormName(formName),
      m_form(form)
{
}

void TFormPosition::RestorePosition()
{
    try {
        const TRegIniFile reg(RegistryKey);
        const QPoint at = m_form->pos();
        const int top = reg.ReadInteger(FormName, ConfigValues::FormTop.identName(), at.y());
        const int left = reg.ReadInteger(FormName, ConfigValues::FormLeft.identName(), at.x());
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
        m_form->move(OnScreen(QRect(QPoint(left, top), m_form->frameGeometry().size()), screens));
    } catch (...) {
        // A position is a convenience; any failure leaves the design position.
    }
}

void TFormPosition::SavePosition()
{
    try {
        TRegIniFile reg(RegistryKey);
        const QPoint at = m_form->pos();
        reg.WriteInteger(FormName, ConfigValues::FormTop.identName(), at.y());
        reg.WriteInteger(FormName, ConfigValues::FormLeft.identName(), at.x());
    } catch (...) {
    }
}

QPoint TFormPosition::OnScreen(const QRect& window, const QList<QRect>& screens)
{
    if (screens.isEmpty()) return window.topLeft();
    const auto overlap = [&window](const QRect& r) {
        const QRect common = window.intersected(r);
        return qint64(common.width()) * common.height();
    };
    const auto distance = [&window](const QRect& r) {
        const QPoint c = window.center();
        const int dx = c.x() < r.left() ? r.left() - c.x() : qMax(0, c.x() - r.right());
        const int dy = c.y() < r.top() ? r.top() - c.y() : qMax(0, c.y() - r.bottom());
        return qint64(dx) * dx + qint64(dy) * dy;
    };
    QRect best = screens.first();
    for (const QRect& r : screens) {
        if (overlap(r) > overlap(best) || (overlap(r) == overlap(best) && distance(r) < distance(best))) best = r;
    }
    // Right and bottom edges first, so that a window too large for the screen
    // keeps its caption and left edge in reach.
    QPoint at = window.topLeft();
    at.setX(qMax(best.left(), qMin(at.x(), best.right() + 1 - window.width())));
    at.setY(qMax(best.top(), qMin(at.y(), best.bottom() + 1 - window.height())));
    return at;
}
