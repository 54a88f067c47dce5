#pragma once
// Where a port name "COMn" points: the value of that name under the serial
// ports key of the machine's registry, or /dev/ttyS(n-1) when it has none.
// A value may name any device path (a USB adapter, a pseudo-terminal) or a
// port shared over the network as rfc2217://host:port.
#include "RegValue.h"

#include <QString>

class Registry;

class ComPortMap {
public:
    static constexpr const char* kKey = "\\SOFTWARE\\Quillmarsh\\Serial Ports";
    static constexpr RegRoot kRoot = RegRoot::LocalMachine;

    static QString portName(int port);  // "COM" + decimal
    // n of a name "COMn" (any case), 0 when the name is not of that form.
    static int portNumber(const QString& name);
    static QString defaultDevice(int port);
    // The device of a port; the default when the key or value is missing or empty.
    static QString device(const Registry& registry, int port);
    static void setDevice(Registry& registry, int port, const QString& device);
};
