#pragma once
// "Accounting Summary": on "Session Summary" the logon names (on a connection
// of the window's own to the logon-name source) and, for the selected name,
// its sessions between the From and To dates (TSessionQuery, on the data
// module's connection); on "Service" the accounting service's state, its
// start and stop buttons and its two settings (TAcctServiceControl).
#include "TAcctServiceControl.h"
#include "TSessionQuery.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TDateEdit;
class THdbc;
class TOEGrid;
class TRadOEDM;

class Tsessionfrm : public QDialog {
    Q_OBJECT
public:
    enum Page { SessionSummaryPage = 0, ServicePage = 1 };

    Tsessionfrm(QWidget* owner, TRadOEDM& dm, Page page = SessionSummaryPage);
    ~Tsessionfrm() override;

    QTabWidget* PageControl1;
    TOEGrid* LogonNameGrid;
    TOEGrid* SessionGrid;
    TDateEdit* FromDateEdit;
    TDateEdit* ToDateEdit;
    QToolButton* SpeedButton1;
    QLabel* StatusLabel;
    QPushButton* StartSrvButton;
    QPushButton* StopSrvButton;
    QPushButton* StartSrvDebugButton;
    QCheckBox* AutoStartCheck;
    QSpinBox* PortEdit;
    QSpinBox* ThreadEdit;
    QPushButton* OkButton;
    QPushButton* BitBtn1;
    QPushButton* ApplyButton;
    THdbc* LogonNameHdbc;

    TSessionQuery Query;
    int LastRow = -1;

    void FormCreate();
    // Row r of LogonNameGrid was selected.
    void LogonNameSelected(int r);
    void StartSrvButtonClick();
    void StopSrvButtonClick();
    void StartSrvDebugButtonClick();
    // Writes the two settings and restarts a running service.
    void Save();
    void ApplyButtonClick() { Save(); }
    void OkButtonClick();

    TAcctServiceControl& Service() { return m_service; }

private:

    TRadOEDM& m_dm;
    TAcctServiceControl m_service;
};

// Shows the window modally on a page.
void ShowAccountingWindow(QWidget* owner, TRadOEDM& dm, Tsessionfrm::Page page);
