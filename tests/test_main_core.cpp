// Test entry of the logic tests: a QCoreApplication only. Nothing here can
// show a window, so every request for an answer takes its default.
#include <gtest/gtest.h>

#include "OwnWorkFolder.h"
#include "platform/KeptObjects.h"
#include "platform/ProgramLocale.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    const TOwnWorkFolder work;
    if (!work.Entered)
        return 2;
    KeepSettingsIn(work);
    QCoreApplication app(argc, argv);
    PinProgramLocale();
    QCoreApplication::setApplicationName(QStringLiteral("Обновление"));
    QCoreApplication::setOrganizationName(QStringLiteral("Talvek"));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ReleaseKeptObjects();
    return result;
}
