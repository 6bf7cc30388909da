#pragma once
// The workbench's commands stand registered for the whole test program, as
// start-up leaves them; a program that runs the start-up itself must not
// include this.
#include "workbench/WorkbenchCommands.h"

#include <gtest/gtest.h>

class TStandingWorkbenchCommands : public ::testing::Environment {
public:
    void SetUp() override { m_tokens = WorkbenchCommands(); }
    void TearDown() override { m_tokens.clear(); }

private:
    TRegistrations m_tokens;
};

inline ::testing::Environment* const StandingWorkbenchCommands =
    ::testing::AddGlobalTestEnvironment(new TStandingWorkbenchCommands);
