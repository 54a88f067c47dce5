/*
 * Maps COMn numbers to device paths kept as string values under one machine registry key, falling
 * back to the serial device numbered one lower.
 */
#include "ComPortMap.h"

#include "Registry.h"

QString ComPortMap::portName(int port) { return QStringLiteral("COM%1").arg(port); }

int ComPortMap::portNumber(const QString& name)
{
    if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) return 0;
    bool ok = false;
    // "com3" gives 3; "COM0", "COM-2" and "COMx" give 0.
    const int n = name.mid(3).toInt(&ok);
    return ok && n >= 1 ? n : 0;
}

// COM1 maps to /dev/ttyS0.
QString ComPortMap::defaultDevice(int port) { return QStringLiteral("/dev/ttyS%1").arg(port - 1); }

QString ComPortMap::device(const Registry& registry, int port)
{
    const auto v = registry.readValue(kRoot, QString::fromLatin1(kKey), portName(port));
    if (v && v->isText() && !v->text.trimmed().isEmpty()) return v->text.trimmed();
    return defaultDevice(port);
}

void ComPortMap::setDevice(Registry& registry, int port, const QString& device)
{
    // The key is created first because writeValue throws NotFound on a missing key.
    registry.createKey(kRoot, QString::fromLatin1(kKey));
    registry.writeValue(kRoot, QString::fromLatin1(kKey), portName(port), RegValue::string(device));
}
