#pragma once
// The "Logon Parameters" tab: one user at a time from the logon-name table,
// its description, and its attribute rows in an editable grid, with the
// password overlay editor that shows and takes passwords in plain text.
#include <QWidget>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TForm6;
class THdbc;
class TOEDBNavigator;
class TOEEdit;
class TOEExtHstmt;
class TOEGrid;
class TRadOEDM;

class TLogonTab : public QWidget {
    Q_OBJECT
public:
    // Grid columns of the attribute grid.
    enum { LogonNameCol = 1, AttributeCol = 2, ValueCol = 3, OrderCol = 4, RequiredCol = 5 };

    TLogonTab(TForm6& form, TRadOEDM& dm, QWidget* parent = nullptr);

    QLabel* FilterLabel;
    TOEEdit* OEEdit1;
    TOEEdit* OEEdit2;
    TOEGrid* OEGrid1;
    QLineEdit* PasswordEdit;
    QPushButton* AddAttributeButton;
    QPushButton* DeleteAttributeButton;
    QPushButton* InitTokenButton;
    TOEDBNavigator* OEDBNavigator1;
    QPushButton* AttributeSortButton;
    QPushButton* ValueSortButton;
    QPushButton* OrderSortButton;
    QPushButton* RequiredSortButton;
    QMenu* PopupMenu1;
    QMenu* FilterMenu;
    THdbc* LogonNameHdbc;
    TOEExtHstmt* Hstmt1;
    TOEExtHstmt* InsertExtHstmt;

    // The current user's logon name, bound to the grid's statement.
    char LogonNameParam[256] = {0};
    // The name the single-user statement (after Add or Find) looks for.
    char SingleUserParam[256] = {0};
    bool SearchMode = false;
    int PasswordRow = 0;

    // Creation: the connection, the grid's parameter and the list of users.
    void Open();
    // After the data sources were changed: everything again on the new ones.
    void Reopen();
    QString LogonName() const { return QString::fromUtf8(LogonNameParam); }

    void ShowUser();
    void AddUserClick();
    void FindClick();
    void ReturnToBrowse();
    // 65 to 90: the names starting with that letter; 0: all of them.
    void FilterClick(int value);
    void UpdateUserClick();
    void DeleteUserClick();
    void DeleteAttributeClick();
    void UpdateAttributeClick();
    void RefreshAttributeClick();
    void SortClick(const QString& orderColumn);
    void InitTokenClick();
    // Refreshes the attribute grid (after a row was added elsewhere).
    void RefreshGrid();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wireStatement(TOEExtHstmt* stmt);
    // The connection set from the data module, the grid's statement, then the users.
    void openOn(const QString& gridSql);
    void openUsers(const QString& sql);
    void switchToSingle();
    // Raises ERadiusError when the settings' table or column is no plain name.
    void checkNames() const;
    void prepareSingleUser();
    void closeSingleUser();
    // Puts the name into the single-user statement's parameter.
    void setSingleUser(const QString& name);
    void showPasswordEditor(int col, int row);
    void PasswordEditKeyPress();
    void BeforeDelete(TOEExtHstmt* stmt, bool& bUpdate);
    void Insert(bool& iContinue);

    TForm6& m_form;
    TRadOEDM& m_dm;
    bool m_onRow = false;
    bool m_singlePrepared = false;
    QString m_deleting;  // the user whose delete is under way
};
