#pragma once
// The "ODBC Configuration" page of the User and NAS Configuration window: the
// logon-name data source with its table and column, the RADIUS data source and
// the database logon used for both, written to the registry with one button.
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class TODBCDataSources;
class TODBCTables;
class TRadOEDM;

class TODBCTab : public QWidget {
    Q_OBJECT
public:
    // Fills both lists and selects the data module's NameDS and RADIUSDS (so
    // the window reloads the settings first). A name the driver manager no
    // longer lists is reported in an error box and leaves its list on the first
    // entry, so the administrator can choose again here; DataSourcesFound()
    // then tells the window to go no further with that data source.
    explicit TODBCTab(TRadOEDM& dm, QWidget* parent = nullptr);
    ~TODBCTab() override;

    bool DataSourcesFound() const { return m_found; }

    // The logon-name data source was picked: the tree is rebuilt with the
    // credentials typed so far.
    void NameSourceChange();
    // Writes the six values once a table and one of its columns are chosen
    // (otherwise writes nothing and says what to choose), reloads the data module's settings (which releases
    // the statements on Hdbc1 and points it at the new RADIUS data source) and
    // emits committed(). Failures show the environment's diagnostic.
    void CommitButtonClick();

    // The message for a logon-name table or column that cannot be used in a statement.
    static QString InvalidNamesText(const QString& table, const QString& column);

    QLabel* Label3 = nullptr;
    TODBCDataSources* NameSource = nullptr;
    QLabel* Label4 = nullptr;
    TODBCTables* ODBCTables1 = nullptr;
    QLabel* Label5 = nullptr;
    TODBCDataSources* ODBCDataSources1 = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* NameDBNameEdit = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* NameDBPasswordEdit = nullptr;
    QLabel* Label7 = nullptr;
    QToolButton* CommitButton = nullptr;

signals:
    // The six values are written and the settings are about to be reloaded:
    // the receiver releases the statement of its attribute grid.
    void beforeReload();
    // After a successful commit: the receiver gives its attribute grid its
    // statement again on Hdbc1, reconnects its logon-name connection to the
    // data module's NameDS with the two edit boxes' texts and re-reads the
    // logon names. It catches and shows its own failures.
    void committed();

private:
    bool SelectionUsable();

    TRadOEDM& m_dm;
    bool m_found = true;
};
