#include "TODBCTab.h"

#include "TRadOEDM.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TODBCTab::TODBCTab(TRadOEDM& dm, QWidget* parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("ODBCTab"));
    setWindowTitle(QStringLiteral("ODBC Configuration"));
    NameDBNameEdit = new QLineEdit(this);
    NameDBPasswordEdit = new QLineEdit(this);
    NameDBPasswordEdit->setEchoMode(QLineEdit::Password);
    CommitButton = new QToolButton(this);
}

TODBCTab::~TODBCTab() = default;

void TODBCTab::NameSourceChange() {}

void TODBCTab::CommitButtonClick() { emit committed(); }
