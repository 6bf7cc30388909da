// Every test of this program sees the users part's windows, as the program
// does once started.
#include "adminwin/AdminWindows.h"

#include <gtest/gtest.h>

namespace {

class TAdminWindowsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RegisterAdminWindows(); }
    void TearDown() override { ReleaseAdminWindows(); }
};

[[maybe_unused]] const auto* g_environment = ::testing::AddGlobalTestEnvironment(new TAdminWindowsEnvironment);

}  // namespace
