#include "TDictionaryImportReport.h"

#include <algorithm>

namespace {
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

QString TDictionaryImportReport::Text(int maxAdded) const
{
    QStringList lines{Summary()};
    const int shown = maxAdded < 0 ? int(Added.size()) : std::min(maxAdded, int(Added.size()));
    lines += Added.mid(0, shown);
    if (shown < Added.size()) lines << QStringLiteral("... and %1 more added").arg(Added.size() - shown);
    for (const TDictProblem& p : Skipped)
        lines << QStringLiteral("Skipped %1 line %2: %3\n    %4").arg(p.at.file).arg(p.at.line).arg(p.at.text, p.reason);
    return lines.join(QLatin1Char('\n'));
}
