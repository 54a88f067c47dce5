#include "SerialLine.h"

#include "Rfc2217Line.h"
#include "TtyLine.h"

#include <QUrl>

std::unique_ptr<SerialLine> SerialLine::create(const QString& device)
{
    if (device.startsWith(QLatin1String("rfc2217://"), Qt::CaseInsensitive))
        return std::make_unique<Rfc2217Line>(QUrl(device));
    return std::make_unique<TtyLine>(device);
}
