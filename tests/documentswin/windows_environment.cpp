// Every test of this program sees the documents' windows, as the program
// does once started.
#include "documentswin/DocumentsWindows.h"

#include <gtest/gtest.h>

namespace {

class TDocumentsWindowsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RegisterDocumentsWindows(); }
    void TearDown() override { ReleaseDocumentsWindows(); }
};

[[maybe_unused]] const auto* g_environment = ::testing::AddGlobalTestEnvironment(new TDocumentsWindowsEnvironment);

}  // namespace
