#include "TFormPosition.h"

#include "ConfigValues.h"
#include "TRegIniFile.h"

#include <QWidget>

TFormPosition::TFormPosition(QWidget* form, const QString& formName)
    : QObject(form),
      RegistryKey(QString::fromLatin1(ConfigValues::kConsoleKey)),
      FormName(formName),
      m_form(form)
{
}

void TFormPosition::RestorePosition()
{
    try {
        const TRegIniFile reg(RegistryKey);
        const QPoint at = m_form->pos();
        const int top = reg.ReadInteger(FormName, ConfigValues::FormTop.identName(), at.y());
        const int left = reg.ReadInteger(FormName, ConfigValues::FormLeft.identName(), at.x());
        m_form->move(left, top);
    } catch (...) {
        // A position is a convenience; any failure leaves the design position.
    }
}

void TFormPosition::SavePosition()
{
    try {
        TRegIniFile reg(RegistryKey);
        const QPoint at = m_form->pos();
        reg.WriteInteger(FormName, ConfigValues::FormTop.identName(), at.y());
        reg.WriteInteger(FormName, ConfigValues::FormLeft.identName(), at.x());
    } catch (...) {
    }
}
