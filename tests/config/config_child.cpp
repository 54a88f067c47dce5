// The settings accessor in a process of its own, optionally as an
// unprivileged user, for the "no rights" cases.
//   test_config_child [--as-nobody] read <section> <ident> <default>
//     prints the value read, then "current" or "none" for the accessor's key
//   test_config_child [--as-nobody] write <section> <ident> <value>
//     prints "ok" or the error message
#include "ConfigValues.h"
#include "ERegistryError.h"
#include "TNewReg.h"

#include <cstdio>
#include <cstring>
#include <grp.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "--as-nobody") == 0) {
        ++i;
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            std::perror("dropping privileges");
            return 3;
        }
    }
    if (argc - i != 4) return 2;
    const QString cmd = QString::fromLocal8Bit(argv[i]);
    const QString section = QString::fromLocal8Bit(argv[i + 1]);
    const QString ident = QString::fromLocal8Bit(argv[i + 2]);
    const QString arg = QString::fromLocal8Bit(argv[i + 3]);
    try {
        TNewReg reg(ConfigFamily::AuthService);
        if (cmd == QLatin1String("read")) {
            std::printf("%s\n%s\n", reg.ReadString(section, ident, arg).toUtf8().constData(),
                        reg.HasCurrentKey() ? "current" : "none");
        } else {
            reg.WriteString(section, ident, arg);
            std::printf("ok\n");
        }
    } catch (const ERegistryError& e) {
        std::printf("%s\n", e.what());
    }
    return 0;
}
