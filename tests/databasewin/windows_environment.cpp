// Every test of this program sees the database folder's windows, as the
// program does once started.
#include "databasewin/DatabaseWindows.h"

#include <gtest/gtest.h>

namespace {

class TDatabaseWindowsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RegisterDatabaseWindows(); }
    void TearDown() override { ReleaseDatabaseWindows(); }
};

[[maybe_unused]] const auto* g_environment = ::testing::AddGlobalTestEnvironment(new TDatabaseWindowsEnvironment);

}  // namespace
