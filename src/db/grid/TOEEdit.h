#pragma once
// An edit box bound to a result column; read-only unless Editable.
#include "TOEDataControl.h"

#include <QLineEdit>

class TOEEdit : public QLineEdit, public TOEDataControl {
    Q_OBJECT
public:
    explicit TOEEdit(QWidget* parent = nullptr);

    void setEditable(bool on) override;
    QString columnValue() const override { return text(); }
    void setColumnValue(const QString& t) override { setText(t); }
};
