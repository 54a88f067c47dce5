/*
 * Builds nine tool buttons, each with an enabled and a disabled picture. A click goes to BtnClick,
 * which drives the linked statement and then calls OnClick. Which buttons are enabled follows the
 * statement's state and whether the navigator itself is enabled. Visible buttons share the panel's
 * width, and the left and right arrow keys move focus among them.
 */
#include "TOEDBNavigator.h"

#include "Dialogs.h"
#include "TGridPictures.h"
#include "TOEExtHstmt.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QToolButton>

namespace {
const char* const kGlyphs[9] = {"FIRST", "PRIOR", "NEXT", "LAST", "INSERT",
                                "DELETE", "POST", "CANCEL", "REFRESH"};
const char* const kHints[9] = {"First Record", "Previous Record", "Next Record", "Last Record", "Add",
                               "Delete Record", "Update", "Cancel", "Refresh"};

QIcon glyph(const char* part)
{
    // Each glyph holds two images side by side: enabled, then disabled.
    const QPixmap both = TGridPictures::get(QStringLiteral("oen_") + QLatin1String(part));
    // The source picture is cut into two halves of equal width.
    const int w = both.width() / 2;
    QIcon icon;
    icon.addPixmap(both.copy(0, 0, w, both.height()), QIcon::Normal);
    icon.addPixmap(both.copy(w, 0, w, both.height()), QIcon::Disabled);
    return icon;
}
}  // namespace

TOEDBNavigator::TOEDBNavigator(QWidget* parent) : QWidget(parent)
{
    for (int i = 0; i < 9; ++i) {
        auto* b = new QToolButton(this);
        b->setIcon(glyph(kGlyphs[i]));
        b->setToolTip(QLatin1String(kHints[i]));
        b->setFocusPolicy(Qt::StrongFocus);
        b->installEventFilter(this);
        // Previous and next repeat while held: first after 800 ms, then every 600 ms.
        if (i == nbPrior || i == nbNext) {
            b->setAutoRepeat(true);
            b->setAutoRepeatDelay(800);
            b->setAutoRepeatInterval(600);
        }
        // The index is captured by value, so each button reports its own kind.
        connect(b, &QToolButton::clicked, this, [this, i] { BtnClick(TNavigateBtn(i)); });
        m_buttons[i] = b;
        m_visible.insert(TNavigateBtn(i));
    }
    // A default size of 25 pixels per button.
    resize(9 * 25, 25);
    updateButtons();
}

QString TOEDBNavigator::defaultHint(TNavigateBtn b) { return QLatin1String(kHints[b]); }

void TOEDBNavigator::setVisibleButtons(const TButtonSet& set)
{
    m_visible = set;
    layoutButtons();
}

void TOEDBNavigator::setHints(const QStringList& hints)
{
    m_hints = hints;
    for (int i = 0; i < 9; ++i)
        m_buttons[i]->setToolTip(i < hints.size() && !hints.at(i).isEmpty() ? hints.at(i)
                                                                           : QLatin1String(kHints[i]));
}

void TOEDBNavigator::SetStatement(TOEExtHstmt* stmt)
{
    // Drops every connection from the old statement to this navigator, including the destroyed
    // handler made below.
    if (m_stmt) disconnect(m_stmt, nullptr, this, nullptr);
    m_stmt = stmt;
    if (stmt)
        connect(stmt, &QObject::destroyed, this, [this] {
            m_stmt = nullptr;
            updateButtons();
        });
    updateButtons();
}

void TOEDBNavigator::updateButtons()
{
    // Nothing is enabled unless a statement is linked and active and the navigator itself is
    // enabled.
    const bool linked = m_stmt && isEnabled() && m_stmt->Active();
    const bool writable = linked && m_stmt->ConcurrencyType() != SQL_CONCUR_READ_ONLY;
    for (int i = nbFirst; i <= nbLast; ++i) m_buttons[i]->setEnabled(linked);
    // Insert needs the statement's OnInsert handler as well.
    m_buttons[nbInsert]->setEnabled(linked && bool(m_stmt->OnInsert));
    // A read-only statement disables delete, post, cancel and refresh.
    m_buttons[nbDelete]->setEnabled(writable);
    m_buttons[nbPost]->setEnabled(writable);
    m_buttons[nbCancel]->setEnabled(writable);
    m_buttons[nbRefresh]->setEnabled(writable);
}

void TOEDBNavigator::BtnClick(TNavigateBtn button)
{
    // Without an active statement a click does nothing but still reaches OnClick.
    if (m_stmt && m_stmt->Active()) {
        switch (button) {
        case nbFirst: case nbPrior: case nbNext: case nbLast:
            // Moving to another record ends insert mode and calls OnReturnToBrowse once.
            if (Inserting) {
                Inserting = false;
                if (OnReturnToBrowse) OnReturnToBrowse(this);
            }
            if (button == nbFirst) m_stmt->First();
            else if (button == nbPrior) m_stmt->Prior();
            else if (button == nbNext) m_stmt->Next();
            else m_stmt->Last();
            break;
        // Insert mode lasts only if the statement's Insert succeeded.
        case nbInsert: Inserting = m_stmt->Insert(); break;
        case nbDelete:
            // A declined confirmation returns before OnClick is called.
            if (ConfirmDelete &&
                Dialogs::instance().messageBox(this, QStringLiteral("Delete Current Record?"),
                                               QApplication::applicationDisplayName(), Dialogs::Question,
                                               Dialogs::OkCancel) != Dialogs::Ok)
                return;
            m_stmt->Delete();
            break;
        case nbPost: m_stmt->Post(); break;
        case nbCancel: m_stmt->Cancel(); break;
        case nbRefresh: m_stmt->Refresh(); break;
        }
    }
    if (OnClick) OnClick(this, button);
}

void TOEDBNavigator::layoutButtons()
{
    QList<QToolButton*> shown;
    for (int i = 0; i < 9; ++i) {
        if (m_visible.contains(TNavigateBtn(i))) {
            shown << m_buttons[i];
            m_buttons[i]->show();
        } else {
            // Hidden buttons are also placed outside the panel.
            m_buttons[i]->setGeometry(-100, -100, 20, 18);  // outside the panel
            m_buttons[i]->hide();
        }
    }
    if (shown.isEmpty()) return;
    const int n = int(shown.size());
    // Buttons are at least 20 by 18 pixels, so a panel that is too narrow lets them run past its
    // edge.
    const int w = qMax(20, width() / n);
    const int h = qMax(18, height());
    // What is left after equal division goes one pixel at a time to buttons
    // spread evenly along the row.
    const int extra = qMax(0, width() - w * n);
    int x = 0;
    for (int i = 0; i < n; ++i) {
        // With width 230 and nine buttons, w is 25 and extra 5; buttons 1, 3, 5, 7 and 8 get 26
        // pixels, which adds up to 230.
        const bool more = extra > 0 && (i * extra) / n != ((i + 1) * extra) / n;
        const int bw = w + (more ? 1 : 0);
        shown[i]->setGeometry(x, 0, bw, h);
        x += bw;
    }
}

void TOEDBNavigator::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Each resize divides the panel again.
    layoutButtons();
}

void TOEDBNavigator::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // Enabling or disabling the navigator checks every button again.
    if (e->type() == QEvent::EnabledChange) updateButtons();
}

void TOEDBNavigator::moveFocus(int step)
{
    int cur = -1;
    for (int i = 0; i < 9; ++i)
        if (m_buttons[i]->hasFocus()) cur = i;
    for (int k = 1; k <= 9; ++k) {
        // The +18 keeps the modulo positive. The search wraps around, skipping hidden buttons, so
        // with focus on Last and Insert hidden, Right goes to Delete. With no button focused,
        // Right goes to First and Left goes to Cancel.
        const int i = (cur + step * k + 18) % 9;
        if (m_visible.contains(TNavigateBtn(i))) {
            m_buttons[i]->setFocus();
            return;
        }
    }
}

bool TOEDBNavigator::eventFilter(QObject* o, QEvent* e)
{
    // Arrow keys are taken from the buttons before a button handles them, and they are consumed.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right) {
            moveFocus(k->key() == Qt::Key_Left ? -1 : 1);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void TOEDBNavigator::keyPressEvent(QKeyEvent* e)
{
    // The same arrows also move focus when the panel itself has the focus.
    if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
        moveFocus(e->key() == Qt::Key_Left ? -1 : 1);
        return;
    }
    QWidget::keyPressEvent(e);
}
