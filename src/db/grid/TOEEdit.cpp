/*
 * Keeps the line edit's read-only state in step with Editable, starting read-only.
 */
#include "TOEEdit.h"

TOEEdit::TOEEdit(QWidget* parent) : QLineEdit(parent) { setReadOnly(true); }

void TOEEdit::setEditable(bool on)
{
    TOEDataControl::setEditable(on);
    setReadOnly(!on);
}
