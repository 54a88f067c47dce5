/*
 * Indexes the folder's .html pages once, at construction. Each page's title, numeric contexts and
 * keywords come from its title and meta tags, and later lookups only scan that list.
 */
#include "HelpCatalog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {
QString metaContent(const QString& html, const QString& name)
{
    // The tag must give name before content, separated only by whitespace; any other layout yields
    // an empty string.
    const QRegularExpression re(
        QStringLiteral("<meta\\s+name=\"%1\"\\s+content=\"([^\"]*)\"").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(html);
    return m.hasMatch() ? m.captured(1) : QString();
}
}  // namespace

HelpCatalog::HelpCatalog(const QString& folder) : m_folder(folder)
{
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString html = QString::fromUtf8(f.readAll());
        Page page;
        page.fileName = name;
        // The dot does not cross line breaks, so a title split over lines falls back to the file
        // name.
        const QRegularExpression title(QStringLiteral("<title>(.*)</title>"),
                                       QRegularExpression::CaseInsensitiveOption);
        const auto t = title.match(html);
        page.title = t.hasMatch() ? t.captured(1).trimmed() : name;
        // For example, content="12 1 x" gives contexts 12 and 1; "x" is dropped.
        for (const QString& c : metaContent(html, QStringLiteral("context")).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int n = c.toInt(&ok);
            if (ok) page.contexts << n;
        }
        for (const QString& k : metaContent(html, QStringLiteral("keywords")).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString kw = k.trimmed();
            if (!kw.isEmpty()) page.keywords << kw;
        }
        m_pages << page;
    }
}

QString HelpCatalog::pageForContext(int context) const
{
    QString contents;
    for (const Page& p : m_pages) {
        // The first page in file-name order that lists the context wins. Otherwise the result is
        // the last page listing context 1, or empty if no page does.
        if (p.contexts.contains(context)) return p.fileName;
        if (p.contexts.contains(1)) contents = p.fileName;
    }
    return contents;
}

QList<QPair<QString, QString>> HelpCatalog::index(const QString& key) const
{
    QMap<QString, QPair<QString, QString>> sorted;  // by folded keyword, then page
    for (const Page& p : m_pages)
        for (const QString& kw : p.keywords)
            if (kw.startsWith(key, Qt::CaseInsensitive))
                sorted.insert(kw.toCaseFolded() + QLatin1Char('\n') + p.fileName, {kw, p.fileName});
    return sorted.values();
}
