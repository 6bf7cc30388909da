// Test entry of the window tests: a QApplication exists for every test, so
// that they can create widgets; without a display they run on the offscreen
// platform. The wait requests show the shared wait window, as in the program.
#include "commonwin/WaitBox.h"

#include <gtest/gtest.h>

#include "OwnWorkFolder.h"
#include "platform/KeptObjects.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const TOwnWorkFolder work;
    if (!work.Entered)
        return 2;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Обновление"));
    QApplication::setOrganizationName(QStringLiteral("Talvek"));
    RegisterWaitWindow();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ReleaseWaitWindow();
    ReleaseKeptObjects();
    return result;
}
