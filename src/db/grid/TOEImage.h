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
    std::optional<QByteArray> longValue() const override { return m_bytes; }
    void setLongValue(const std::optional<QByteArray>& bytes) override;
    bool longChanged() const override { return m_bytes != m_shown; }
    // A new picture, written back with the row; empty bytes clear it (NULL).
    // Bytes that are no picture are refused and the picture stays.
    void setPicture(const QByteArray& bytes);

private:
    std::optional<QByteArray> m_bytes;  // the picture's bytes, as written back
    std::optional<QByteArray> m_shown;  // the value shown, as stored
};
