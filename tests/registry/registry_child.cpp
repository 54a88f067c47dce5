// A second process for the registry tests: writes values into a hive in a
// loop, as the console and a service would at the same moment.
//   test_registry_child write <dir> <count> <key> <prefix>
// Root is HKEY_LOCAL_MACHINE; value i is named <prefix><i> and holds "<i>".
#include "ERegistryError.h"
#include "Registry.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 6 || std::strcmp(argv[1], "write") != 0) {
        std::fprintf(stderr, "usage: %s write <dir> <count> <key> <prefix>\n", argv[0]);
        return 2;
    }
    Registry reg(QString::fromLocal8Bit(argv[2]));
    const int count = QByteArray(argv[3]).toInt();
    const QString key = QString::fromLocal8Bit(argv[4]);
    const QString prefix = QString::fromLocal8Bit(argv[5]);
    try {
        for (int i = 0; i < count; ++i)
            reg.writeValue(RegRoot::LocalMachine, key, prefix + QString::number(i),
                           RegValue::string(QString::number(i)));
    } catch (const ERegistryError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
