#pragma once
// A statement whose character columns are bound with buffers as large as the
// column (the layer's own hold 254 bytes), and whose values are read and
// written exactly: no trailing blanks removed from variable-length text, no
// "NULL" text taken for SQL NULL. For rewriting stored values that must come
// back byte for byte.
#include "THstmt.h"

class TWholeTextStmt : public THstmt {
    Q_OBJECT
public:
    explicit TWholeTextStmt(QObject* owner = nullptr);

    // Characters the column holds as the driver describes it; 0 when unknown.
    SQLULEN ColumnSize(int n);
    // The value of column n in the first row of the rowset; a null QString for
    // SQL NULL. False in *whole when the driver had more than the buffer holds.
    QString ColWholeText(int n, bool* whole = nullptr);
    // Writes text into column n of the first row for a positioned update. False,
    // with the column left out of the update, when it does not fit the buffer
    // or the column is not character data bound to a buffer.
    bool PutWholeText(int n, const QString& text);

protected:
    void BindCols() override;

private:
    std::vector<SQLULEN> m_columnSizes;
};
