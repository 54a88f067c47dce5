#pragma once
// A multi-line text bound to a long text column; read-only unless Editable.
#include "TOEDataControl.h"

#include <QPlainTextEdit>

class TOEMemo : public QPlainTextEdit, public TOEDataControl {
    Q_OBJECT
public:
    explicit TOEMemo(QWidget* parent = nullptr);

    void setEditable(bool on) override;
    QString columnValue() const override { return toPlainText(); }
    void setColumnValue(const QString& t) override { setPlainText(t); }
    bool LongData() const override { return true; }
    QByteArray longValue() const override { return toPlainText().toUtf8(); }
    void setLongValue(const QByteArray& bytes) override { setPlainText(QString::fromUtf8(bytes)); }
};
