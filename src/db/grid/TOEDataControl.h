#pragma once
// What every value-mapped control has: the result column it shows (0: not
// bound) and whether its value is written back by a positioned update; and
// the text it shows or stores for that column.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

class TOEDataControl {
public:
    TOEDataControl();  // makes sure statements show rows in value-mapped controls
    virtual ~TOEDataControl() = default;

    quint16 PopulateCol() const { return m_populateCol; }
    void setPopulateCol(quint16 c) { m_populateCol = c; }
    bool Editable() const { return m_editable; }
    virtual void setEditable(bool on) { m_editable = on; }

    // The value the control stands for (its text, or its mapped value).
    virtual QString columnValue() const = 0;
    // Shows a column's text (mapped for check boxes, combo boxes, radio groups).
    virtual void setColumnValue(const QString& text) = 0;
    // A control whose pairs come from SQL: the query, else empty.
    virtual QString pairsSql() const { return {}; }
    virtual void setPairs(const QStringList& texts) {}
    // A memo or an image shows a long data column as its bytes (none: NULL)
    // and, once changed, has it written back whole with the row, Editable or
    // not; an unchanged one is left as stored.
    virtual bool LongData() const { return false; }
    virtual std::optional<QByteArray> longValue() const { return std::nullopt; }
    virtual void setLongValue(const std::optional<QByteArray>& bytes) {}
    virtual bool longChanged() const { return false; }

private:
    quint16 m_populateCol = 1;
    bool m_editable = false;
};
