#include "TDebugMemo.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>

TDebugMemo::TDebugMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setFrameStyle(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
}

void TDebugMemo::AddDebugLine(const QString& text)
{
    m_lines.append(text);
    if (m_lines.size() == 1) setPlainText(text);
    else appendPlainText(text);
}

void TDebugMemo::SetLines(const QStringList& lines)
{
    m_lines = lines;
    setPlainText(lines.join(QLatin1Char('\n')));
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
        if (y + fm.descent() > height && y > fm.ascent()) {
            printer.newPage();
            y = fm.ascent();
        }
        p.drawText(0, y, line);
        y += fm.lineSpacing();
    }
    p.end();
}
