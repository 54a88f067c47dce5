/*
 * Formats an import report. It counts the skipped lines that are errors and builds a one-line
 * summary, preceded by the failure when there is one. It also builds a longer text that cuts the
 * added lines and the skipped lines at maxLines each.
 */
#include "TDictionaryImportReport.h"

#include <algorithm>

namespace {
// count(1, "vendor", "vendors") gives "1 vendor"; count(0, ...) gives "0 vendors".
QString count(int n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}
}  // namespace

int TDictionaryImportReport::ErrorCount() const
{
    return int(std::count_if(Skipped.begin(), Skipped.end(), [](const TDictProblem& p) { return p.error; }));
}

bool TDictionaryImportReport::HasErrors() const { return !Failure.isEmpty() || ErrorCount() > 0; }

QString TDictionaryImportReport::Summary() const
{
    QString s = Failure.isEmpty() ? QString() : QStringLiteral("Nothing was added: %1\n").arg(Failure);
    s += QStringLiteral("Added %1, %2 and %3; %4 already present; %5 skipped (%6).")
             .arg(count(VendorsAdded, "vendor", "vendors"), count(AttributesAdded, "attribute", "attributes"),
                  count(ValuesAdded, "value", "values"), QString::number(Present),
                  count(int(Skipped.size()), "line", "lines"), count(ErrorCount(), "error", "errors"));
    return s;
}

QString TDictionaryImportReport::Text(int maxLines) const
{
    // Example: with maxLines 2 and 5 added lines, 2 are shown, followed by "... and 3 more added".
    // A negative maxLines shows all.
    const auto shown = [maxLines](qsizetype n) { return maxLines < 0 ? int(n) : std::min(maxLines, int(n)); };
    QStringList lines{Summary()};
    const int added = shown(Added.size());
    lines += Added.mid(0, added);
    if (added < Added.size()) lines << QStringLiteral("... and %1 more added").arg(Added.size() - added);
    const int skipped = shown(Skipped.size());
    for (int i = 0; i < skipped; ++i) {
        const TDictProblem& p = Skipped.at(i);
        // Each skipped line shows its file, line number and text, and on the next, indented line
        // the reason.
        lines << QStringLiteral("Skipped %1 line %2: %3\n    %4").arg(p.at.file).arg(p.at.line).arg(p.at.text, p.reason);
    }
    if (skipped < Skipped.size()) lines << QStringLiteral("... and %1 more skipped").arg(Skipped.size() - skipped);
    return lines.join(QLatin1Char('\n'));
}
