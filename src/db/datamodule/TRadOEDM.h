#pragma once
// The console's data module: the one ODBC environment, the shared connection
// to the RADIUS database, and the data source settings of the authentication
// service key. Created at start-up before the main window.
#include "THdbc.h"
#include "THenv.h"

#include <QObject>
#include <QString>

class QWidget;

class TRadOEDM : public QObject {
    Q_OBJECT
public:
    explicit TRadOEDM(QObject* owner = nullptr, bool loadSettings = true);
    ~TRadOEDM() override;

    THenv* Henv1 = nullptr;
    THdbc* Hdbc1 = nullptr;

    QString DSUserName;
    QString DSPassword;
    QString NameDS;
    QString NameTable;
    QString NameCol;
    QString RADIUSDS;
    // Empty, or ", " followed by the logon-name table's description column,
    // ready to be appended to a select list.
    QString NameDescCol;

    // Loads the settings and finds the description column. A failure ends the
    // loading at that step and is shown in a message box; the fields keep what
    // was filled so far. Returns false after a failure.
    bool DataModule3Create();

    // Each writes the value of the same name into the ODBC section of the
    // authentication service key, then keeps it.
    void SetNameDS(const QString& v);
    void SetNameTable(const QString& v);
    void SetNameCol(const QString& v);
    void SetRADIUSDS(const QString& v);
    void SetRADIUSDSUserName(const QString& v);
    void SetRADIUSDSPassword(const QString& v);

    // The program's data module (set by the first one created, cleared when it goes).
    static TRadOEDM* instance();

private:
    void loadSteps();
    // Writes the value into the ODBC section first, then keeps it in field.
    void setOdbcValue(const char* ident, QString TRadOEDM::*field, const QString& value);
};
