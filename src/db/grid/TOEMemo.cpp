#include "TOEMemo.h"

#include "TValueMatch.h"

#include <QTextDocument>

TOEMemo::TOEMemo(QWidget* parent) : QPlainTextEdit(parent) { setReadOnly(true); }

void TOEMemo::setEditable(bool on)
{
    TOEDataControl::setEditable(on);
    setReadOnly(!on);
}

QString TOEMemo::text() const
{
    // The plain text form would turn non-breaking spaces into spaces.
    QString t = document()->toRawText();
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return t;
}

void TOEMemo::setLongValue(const std::optional<QByteArray>& bytes)
{
    m_shown = bytes;
    setPlainText(bytes ? QString::fromUtf8(*bytes) : QStringLiteral("NULL"));
    m_shownText = text();
}

std::optional<QByteArray> TOEMemo::longValue() const
{
    // Unchanged, it is the stored value byte for byte, whatever showing it did.
    if (!longChanged()) return m_shown;
    const QString t = text();
    if (TValueMatch::trimRight(t).compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return std::nullopt;
    return t.toUtf8();
}
