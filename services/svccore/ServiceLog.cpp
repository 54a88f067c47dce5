#include "ServiceLog.h"

#include "InstanceDir.h"

#include <QDateTime>
#include <QFile>

#include <cstdio>
#include <unistd.h>

ServiceLog::ServiceLog(const QString& programName)
    : m_file(InstanceDir::file(programName + QStringLiteral(".log")))
{
}

void ServiceLog::write(const QString& line) const
{
    const QString stamped = QDateTime::currentDateTime().toString(Qt::ISODate) + QStringLiteral(" [")
                            + QString::number(::getpid()) + QStringLiteral("] ") + line;
    if (m_echo) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }
    InstanceDir::ensure();
    QFile f(m_file);
    if (f.open(QIODevice::Append | QIODevice::Text)) f.write(stamped.toUtf8() + '\n');
}
