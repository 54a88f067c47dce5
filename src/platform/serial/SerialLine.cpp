#include "SerialLine.h"

#include "TtyLine.h"

std::unique_ptr<SerialLine> SerialLine::create(const QString& device)
{
    return std::make_unique<TtyLine>(device);
}
