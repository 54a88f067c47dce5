#pragma once
// The one directory of a console/services installation: registry hives, the
// embedded SQLite database, the service manager's database and the files the
// console keeps beside the program (blocked address list, cvtlog.txt,
// nonattr.txt, nas.bmp).
//
// QRS_INSTANCE_DIR overrides it; otherwise root uses /var/lib/quillmarsh-radius
// and any other user $XDG_DATA_HOME/quillmarsh-radius (~/.local/share/...).
#include <QString>

class InstanceDir {
public:
    static QString path();                       // no trailing slash
    static QString file(const QString& name);    // path() + "/" + name
    // Creates the directory (mode 0700 when it has to be made). False on failure.
    static bool ensure(QString* error = nullptr);
    // Root only: gives the instance folder, the registry folder and the
    // machine hive to root and the services' account's group (1770, 750,
    // 640). False with a reason (no such account, a file not root's).
    static bool shareWithServices(QString* error);
    static QString defaultDatabaseFile() { return file(QStringLiteral("radius.db")); }
};
