#pragma once
// The "NAS Configuration" tab: the NAS clients with their names, shared
// secrets (masked) and vendors.
#include <QWidget>

class QMenu;
class QPushButton;
class TForm6;
class TOEGrid;
class TRadOEDM;

class TNasTab : public QWidget {
    Q_OBJECT
public:
    enum { AddressCol = 1, NameCol = 2, SecretCol = 3, VendorCol = 4 };

    TNasTab(TForm6& form, TRadOEDM& dm, QWidget* parent = nullptr);

    TOEGrid* NASGrid;
    QPushButton* AddButton;
    QPushButton* DeleteButton;
    QPushButton* UpdateButton;
    QPushButton* RefreshButton;
    QMenu* PopupMenu1;
    QMenu* ChangeVendor;

    // Creation: the grid and the vendor menu.
    void Open();
    void Reopen();

    void AddClick();
    void DeleteClick();
    // The button also marks the NAS table changed; the menu entry does not.
    void UpdateClick(bool markChanged);
    void RefreshClick();
    void ChangeVendorClick(int vendorId);
    void SortClick(const QString& orderColumn);

private:
    void buildVendorMenu();
    bool post(bool all);

    TForm6& m_form;
    TRadOEDM& m_dm;
};
