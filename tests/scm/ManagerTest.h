#pragma once
// Fixture: every test gets its own running service manager.
#include "SvcMgrHarness.h"

#include <gtest/gtest.h>

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(mgr.start(&error)) << error.toStdString();
    }
    SvcMgrHarness mgr;
};
