/*
 * Builds the paths and command lines the console uses to install or debug a service from the
 * console's own directory, and lists the registry sections each service reads.
 */
#include "ServiceContract.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace ServiceContract {

QString programDir()
{
    // Without an application object the directory comes from the /proc/self/exe link minus its
    // last part; for example, "/opt/radius/console" gives "/opt/radius".
    QString dir = QCoreApplication::instance()
                      ? QCoreApplication::applicationDirPath()
                      : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

QString executablePath(const RadiusService& s) { return programDir() + QLatin1String(s.executable); }

QString installCommandLine(const RadiusService& s)
{
    return executablePath(s) + QLatin1Char(' ') + installArguments().join(QLatin1Char(' '));
}

QStringList installArguments() { return {QStringLiteral("-install")}; }

QString debugCommandLine(const QString& binaryPath)
{
    return binaryPath + QLatin1Char(' ') + debugArguments().join(QLatin1Char(' '));
}

QStringList debugArguments() { return {QStringLiteral("-debug")}; }

QStringList registrySections(const RadiusService& s)
{
    // The accounting service reads only MISC and UDP, and every other service gets the six
    // authentication sections.
    if (s.family == ConfigFamily::AcctService) return {QStringLiteral("MISC"), QStringLiteral("UDP")};
    return {QStringLiteral("ODBC"), QStringLiteral("MISC"), QStringLiteral("UDP"),
            QStringLiteral("SMTP"), QStringLiteral("Pager"), QStringLiteral("Security")};
}

}  // namespace ServiceContract
