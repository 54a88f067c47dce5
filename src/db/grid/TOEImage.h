#pragma once
// A picture bound to a long binary column: the column's bytes are read as a
// bitmap, then an icon, then any other picture format the platform knows; bytes
// that are none of them raise ODBCOther "Invalid picture format.".
#include "TOEDataControl.h"

#include <QLabel>

class TOEImage : public QLabel, public TOEDataControl {
    Q_OBJECT
public:
    explicit TOEImage(QWidget* parent = nullptr);

    QString columnValue() const override { return {}; }
    void setColumnValue(const QString&) override {}
    bool LongData() const override { return true; }
    QByteArray longValue() const override { return m_bytes; }
    void setLongValue(const QByteArray& bytes) override;
    // A new picture, written back with the row.
    void setPicture(const QByteArray& bytes) { setLongValue(bytes); }

private:
    QByteArray m_bytes;
};
