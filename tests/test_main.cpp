// Test entry: a QApplication exists for every test, so that window tests can
// create widgets; without a display they run on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Обновление"));
    QApplication::setOrganizationName(QStringLiteral("Talvek"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
