#pragma once
// A multi-line text bound to a long text column; read-only unless Editable.
// NULL shows as the text NULL, and that text written back stores NULL.
#include "TOEDataControl.h"

#include <QPlainTextEdit>

class TOEMemo : public QPlainTextEdit, public TOEDataControl {
    Q_OBJECT
public:
    explicit TOEMemo(QWidget* parent = nullptr);

    void setEditable(bool on) override;
    QString columnValue() const override { return text(); }
    void setColumnValue(const QString& t) override { setPlainText(t); }
    bool LongData() const override { return true; }
    std::optional<QByteArray> longValue() const override;
    void setLongValue(const std::optional<QByteArray>& bytes) override;
    bool longChanged() const override { return text() != m_shownText; }

private:
    // The text as typed: no line or space characters are changed for showing.
    QString text() const;

    std::optional<QByteArray> m_shown;  // the value shown, as stored
    QString m_shownText;                // the text it showed as
};
