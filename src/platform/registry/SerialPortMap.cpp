/*
 * Turns a COM port name into a device path, preferring a text value in the machine hive and
 * otherwise falling back to the numbered serial device.
 */
#include "SerialPortMap.h"

#include "Registry.h"

QString SerialPortMap::defaultPath(const QString& portName)
{
    if (!portName.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) return QString();
    bool ok = false;
    const int n = portName.mid(3).toInt(&ok);
    if (!ok || n < 1) return QString();
    // Port numbers start at 1 and device numbers at 0, so COM3 gives /dev/ttyS2.
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

QString SerialPortMap::devicePath(const QString& portName)
{
    const QString fallback = defaultPath(portName);
    if (fallback.isEmpty()) return QString();
    const auto v = Registry().readValue(RegRoot::LocalMachine, QString::fromLatin1(KeyPath), portName.toUpper());
    return v && v->isText() && !v->text.isEmpty() ? v->text : fallback;
}
