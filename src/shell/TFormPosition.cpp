/*
 * Keeps a form's top-left corner in the console's configuration key, under a section named by
 * FormName, as FormTop and FormLeft integers. RestorePosition moves the form only when at least
 * one value is stored. It then pulls the window onto the screen it overlaps most, using the
 * available screen areas. Beside places a window of a given size next to an owner, choosing the
 * side with room. Both paths end in OnScreen, so a placed window stays within one screen.
 */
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

bool TFormPosition::RestorePosition()
{
    try {
        const TRegIniFile reg(RegistryKey);
        const auto stored = [&reg, this](const ConfigValue& v) {
            return TRegIniFile::parseInteger(reg.ReadString(FormName, v.identName(), QString()));
        };
        const std::optional<int> top = stored(ConfigValues::FormTop);
        const std::optional<int> left = stored(ConfigValues::FormLeft);
        // One stored coordinate is enough; the missing one keeps the form's current x or y.
        if (!top && !left) return false;
        const QPoint at(left.value_or(m_form->x()), top.value_or(m_form->y()));
        // frameGeometry's size includes the window frame, so the whole decorated window is kept on
        // screen, not just its client area.
        m_form->move(OnScreen(QRect(at, m_form->frameGeometry().size()), Screens()));
        return true;
    } catch (...) {
        // A position is a convenience; any failure leaves the design position.
        return false;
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

QList<QRect> TFormPosition::Screens()
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
    return screens;
}

namespace {
// The screen a window overlaps most, else the one nearest to its centre.
QRect screenOf(const QRect& window, const QList<QRect>& screens)
{
    const auto overlap = [&window](const QRect& r) {
        const QRect common = window.intersected(r);
        return qint64(common.width()) * common.height();
    };
    const auto distance = [&window](const QRect& r) {
        const QPoint c = window.center();
        const int dx = c.x() < r.left() ? r.left() - c.x() : qMax(0, c.x() - r.right());
        const int dy = c.y() < r.top() ? r.top() - c.y() : qMax(0, c.y() - r.bottom());
        // The distance is zero when the centre lies inside the screen, and is measured to the
        // nearest edge otherwise.
        return qint64(dx) * dx + qint64(dy) * dy;
    };
    // screens must not be empty, because first() needs an entry; both callers return early when it
    // is. The strict comparisons keep the earlier screen on a full tie.
    QRect best = screens.first();
    for (const QRect& r : screens) {
        if (overlap(r) > overlap(best) || (overlap(r) == overlap(best) && distance(r) < distance(best))) best = r;
    }
    return best;
}
}  // namespace

QPoint TFormPosition::OnScreen(const QRect& window, const QList<QRect>& screens)
{
    if (screens.isEmpty()) return window.topLeft();
    const QRect screen = screenOf(window, screens);
    // Right and bottom edges first, so that a window too large for the screen
    // keeps its caption and left edge in reach.
    QPoint at = window.topLeft();
    // QRect's right() is left+width-1, hence the +1. On a screen spanning x 0 to 1919, a 400-wide
    // window at x 1800 moves to 1520. A 2000-wide window gets min(x, -80) and is then raised to 0,
    // keeping its left edge in reach.
    at.setX(qMax(screen.left(), qMin(at.x(), screen.right() + 1 - window.width())));
    at.setY(qMax(screen.top(), qMin(at.y(), screen.bottom() + 1 - window.height())));
    return at;
}

QPoint TFormPosition::Beside(const QRect& owner, const QSize& size, const QList<QRect>& screens)
{
    const QPoint right(owner.right() + 1, owner.top());
    const QPoint left(owner.left() - size.width(), owner.top());
    if (screens.isEmpty()) return right;
    const QRect screen = screenOf(owner, screens);
    const int roomRight = screen.right() - owner.right();
    const int roomLeft = owner.left() - screen.left();
    QPoint at = right;
    // Example: owner right edge 1700 on a screen ending at 1919 leaves 219 pixels. A 300-wide
    // window does not fit there, so it goes left when the owner starts at 1200. The result is then
    // clamped onto the owner's screen.
    if (roomRight < size.width() && (roomLeft >= size.width() || roomLeft > roomRight)) at = left;
    return OnScreen(QRect(at, size), {screen});
}
