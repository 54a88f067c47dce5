#pragma once
// The attribute picker: the dictionary with each attribute's named values.
// It stays open; each double click hands one attribute (and the chosen named
// value, or -1) to the window that opened it through attributeChosen, which
// that window connects directly, so the row is added before the picker goes on.
#include "TAttributeFilter.h"

#include <QDialog>
#include <QStringList>

class QMenu;
class QPushButton;
class TFormPosition;
class THdbc;
class TOEGrid;

class TAttForm : public QDialog {
    Q_OBJECT
public:
    // Builds the window and runs its creation (lists, filter menu, saved
    // filters, nonattr.txt); ODBC failures are shown and the window still opens.
    explicit TAttForm(THdbc* hdbc, QWidget* parent = nullptr);
    // Writes "Filter" and "Items" back (failures ignored).
    ~TAttForm() override;

    TOEGrid* OEGrid1;
    TOEGrid* OEGrid2;
    QPushButton* AttributeButton;
    QPushButton* EncodingButton;
    QPushButton* VendorButton;
    QMenu* PopupMenu1;
    QMenu* FilterOut;
    QAction* Refresh1;

    TAttributeFilter Filter;
    QStringList NonAttributes;
    QString FilterClause() const { return Filter.clause(); }

    // Reloads the list with the current sort order and filter.
    void LoadList();
    void SortBy(const QString& orderColumn);
    void FilterItemClick(int index);
    // Shows the named values of the attribute in OEGrid1's grid row.
    void ShowValues(int row);
    // A double click: refuses a listed non-attribute, else emits the choice.
    void Choose();
    void RefreshClick();
    // After the grids' statements were released (a change of data source).
    void Reopen();

    // nonattr.txt beside the console's other files (its instance directory is
    // where an installation keeps them).
    static QString NonAttributesFile();

    // Every way of closing (the close box, Escape) ends here.
    void done(int result) override;

    // Whether the window opened at a position stored when it last closed;
    // otherwise its opener places it.
    bool PositionRestored() const { return m_positionRestored; }

signals:
    void attributeChosen(int attId, int value);

private:
    void FormCreate();
    void bindValues();
    void buildFilterMenu();
    void loadNonAttributes();
    void report(const std::exception& e);

    THdbc* m_hdbc;
    TFormPosition* FormPosition1;
    quint16 m_attParam = 0;
    int m_lastRow = 0;
    QString m_order;
    bool m_positionRestored = false;
};
