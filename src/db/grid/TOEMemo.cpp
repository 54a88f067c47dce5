#include "TOEMemo.h"

TOEMemo::TOEMemo(QWidget* parent) : QPlainTextEdit(parent) { setReadOnly(true); }

void TOEMemo::setEditable(bool on)
{
    TOEDataControl::setEditable(on);
    setReadOnly(!on);
}
