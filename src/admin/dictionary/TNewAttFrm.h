#pragma once
// "Configure Attributes, Values and Vendors": the attribute dictionary, the
// named values of integer attributes and the vendors, each in a bound grid,
// and the import of dictionary files. The window asks and shows; the work is
// TDictionaryEditor's and TDictionaryImport's.
#include <QDialog>

#include <functional>

#include <sql.h>

class QMenu;
class QPushButton;
class QTabWidget;
class TDictionaryEditor;
class TFormPosition;
class THdbc;
class TOEEdit;
class TOEExtHstmt;
class TOEGrid;

class TNewAttFrm : public QDialog {
    Q_OBJECT
public:
    // Grid columns (0 is the row mark column).
    enum { AttIdCol = 1, EncodingCol = 2, NameCol = 3, TypeCol = 4, VendorCol = 5 };
    enum { ValuesCol = 1, ValueNameCol = 2, ValueEncodingCol = 3, ValueIdCol = 4 };
    enum { VendorIdCol = 1, VendorNameCol = 2 };
    // The attribute whose values show first, until the first step.
    static constexpr SQLUSMALLINT InitialValueAttribute = 5;
    // Added and skipped lines shown after an import; the count of the rest follows.
    static constexpr int ImportLinesShown = 50;

    TNewAttFrm(QWidget* owner, THdbc* hdbc);
    ~TNewAttFrm() override;

    QTabWidget* PageControl1;
    QWidget* AttributesTab;
    QWidget* ValuesTab;
    QWidget* VendorsTab;
    TOEGrid* OEGrid1;
    TOEGrid* ValuesGrid;
    TOEGrid* VendorGrid;
    TOEEdit* OEEdit1;
    QPushButton* NextButton;
    QPushButton* PriorButton;
    QPushButton* CloseButton;
    QMenu* AttributesMenu;
    QMenu* ChangeVendor;
    QMenu* ValuesMenu;
    QMenu* VendorsMenu;
    TOEExtHstmt* ValueHstmt;
    TFormPosition* FormPosition1;

    void FormCreate();
    void AddAttributeClick();
    void DeleteAttributeClick();
    void UpdateAttributesClick();
    void ChangeVendorClick(int vendorId);
    void ImportDictionaryClick();
    void NextButtonClick();
    void PriorButtonClick();
    void AddValueClick();
    void DeleteValueClick();
    void UpdateValuesClick();
    void AddVendorClick();
    void DeleteVendorClick();
    void UpdateVendorsClick();
    // orderColumn: "A.ATTID", "A.ATTEncoding", "A.ATTName", "A.ATTType" or "V.VendorName".
    void SortAttributes(const QString& orderColumn);
    void SortValues(bool byName);
    void SortVendors(bool byName);

    // The values grid's parameter: the attribute whose values it shows.
    SQLUSMALLINT ValueAttribute() const { return m_valueAttId; }

    void done(int r) override;

private:
    // Runs one command's database work; a failure is shown with the driver's
    // diagnostic (or the exception's text) and the window stays open.
    void run(const std::function<void()>& work);
    void buildVendorMenu();
    void valueStepped();
    void bindValuesParam();
    // Yes/No question caption + " \"name\" ?"; true for Yes.
    bool askDelete(const QString& caption, const QString& name);
    // Asks for a name and an integer; false on cancel or a non-integer (shown
    // in an error box with errorCaption and errorText).
    bool askNameAndNumber(const QString& caption, const QString& namePrompt, const QString& numberPrompt,
                          const QString& errorText, const QString& errorCaption, QString* name, int* number);

    THdbc* m_hdbc;
    TDictionaryEditor* m_editor;
    SQLUSMALLINT m_valueAttId = InitialValueAttribute;
};

// Shows the window modally on the RADIUS connection and destroys it.
void RunAttributesWindow(QWidget* owner, THdbc* hdbc);
