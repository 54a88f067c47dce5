#pragma once
// One transaction on a connection: beginning it connects the connection and
// switches autocommit off; Commit or Rollback ends it and switches autocommit
// back on. A transaction still open when the object goes is rolled back.
#include <QString>

class THdbc;

class TDbcTransaction {
public:
    // Raises the ODBC layer's exceptions; ownerName names the caller in
    // "Property Hdbc of ... not set." when hdbc is null.
    TDbcTransaction(THdbc* hdbc, const QString& ownerName);
    ~TDbcTransaction();
    TDbcTransaction(const TDbcTransaction&) = delete;
    TDbcTransaction& operator=(const TDbcTransaction&) = delete;

    bool Open() const { return m_open; }
    // Raises when the commit fails; the transaction then stays open.
    void Commit();
    // Never raises, so it can run on the way out of a failure, and leaves the
    // recorded diagnostic of that failure alone. When the driver refuses, the
    // connection is released: dropping it undoes the work all the same.
    // False in that case.
    bool Rollback();

private:
    THdbc* m_hdbc;
    bool m_open = false;
};
