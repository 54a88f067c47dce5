#pragma once
// Fresh databases for the schema tests. Data source names carry the driver:
// the driver manager may serve a data source it has read before from its
// cache, so one name is never reused for another driver in a run.
#include "SchemaInstaller.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

inline QString freshDsn(TestDriver d, const QString& base)
{
    return TestEnv::makeDsn(d, base + "_" + QString::fromStdString(testDriverName(d)));
}

// A fresh data source with the RADIUS tables installed and seeded.
inline QString installedDsn(TestDriver d, const QString& base)
{
    const QString dsn = freshDsn(d, base);
    SchemaInstaller installer;
    EXPECT_TRUE(installer.installOnDataSource(dsn, QString(), QString())) << installer.errorText().toStdString();
    return dsn;
}
