#pragma once
// Where a port name ("COM1" to "COM4", any "COMn") points on this machine:
// the value of that name under HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM
// when present (a USB adapter, a pseudo-terminal, any device path), otherwise
// /dev/ttyS(n-1). Only the administrator can write that key.
#include <QString>

class SerialPortMap {
public:
    static constexpr const char* KeyPath = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

    // Empty when the name is not "COM" followed by a number from 1. A hive
    // that cannot be read raises ERegistryError.
    static QString devicePath(const QString& portName);
    static QString defaultPath(const QString& portName);
};
