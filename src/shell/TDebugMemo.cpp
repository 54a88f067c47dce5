#include "TDebugMemo.h"

#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextLayout>

TDebugMemo::TDebugMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setFrameStyle(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    // Following changes only when the user scrolls. The editor's own
    // scrolling (appending, showing, resizing) keeps the first visible line, so
    // a following window is moved back to its end once the range has settled,
    // and lines written while it was hidden are in view when it is shown.
    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QAbstractSlider::actionTriggered, this,
            [this, bar](int) { m_following = bar->sliderPosition() >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar] {
        if (m_following) bar->setValue(bar->maximum());
    }, Qt::QueuedConnection);
}

void TDebugMemo::AddDebugLine(const QString& text)
{
    m_lines.append(text);
    write([this, &text] {
        if (m_lines.size() == 1) setPlainText(text);
        else appendPlainText(text);
    });
}

void TDebugMemo::SetLines(const QStringList& lines)
{
    m_lines = lines;
    write([this, &lines] { setPlainText(lines.join(QLatin1Char('\n'))); });
}

void TDebugMemo::keyPressEvent(QKeyEvent* event)
{
    QPlainTextEdit::keyPressEvent(event);
    m_following = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void TDebugMemo::write(const std::function<void()>& change)
{
    QScrollBar* bar = verticalScrollBar();
    // Appending scrolls to the end even while the user reads further up.
    const int reading = bar->value();
    change();
    bar->setValue(m_following ? bar->maximum() : reading);
}

bool TDebugMemo::LoadFromFile(const QString& fileName, QString* error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error) *error = f.errorString();
        return false;
    }
    QString text = QString::fromUtf8(f.readAll());
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    SetLines(text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n')));
    return true;
}

bool TDebugMemo::SaveToFile(const QString& fileName, QString* error) const
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error) *error = f.errorString();
        return false;
    }
    for (const QString& line : m_lines) {
        f.write(line.toUtf8());
        f.write("\n");
    }
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

void TDebugMemo::PrintTo(QPrinter& printer) const
{
    QPainter p;
    if (!p.begin(&printer)) return;
    // The window's font is sized in screen pixels; print it at the same
    // physical size on the printer's resolution.
    QFont f = font();
    if (f.pixelSize() > 0) f.setPointSizeF(f.pixelSize() * 72.0 / logicalDpiY());
    p.setFont(QFont(f, p.device()));
    const QFontMetrics fm(p.font(), p.device());
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const int height = page.height();
    int y = fm.ascent();
    for (const QString& line : m_lines) {
        // A line wider than the paper goes on below instead of being cut off.
        QTextLayout layout(line, p.font(), p.device());
        layout.beginLayout();
        for (QTextLine part = layout.createLine(); part.isValid(); part = layout.createLine()) {
            part.setLineWidth(page.width());
            if (y + fm.descent() > height && y > fm.ascent()) {
                printer.newPage();
                y = fm.ascent();
            }
            p.drawText(0, y, line.mid(part.textStart(), part.textLength()));
            y += fm.lineSpacing();
        }
        layout.endLayout();
    }
    p.end();
}
