// Test entry of the window tests: a QApplication exists for every test, so
// that they can create widgets; without a display they run on the offscreen
// platform. The wait requests show the shared wait window, as in the program.
#include "commonwin/WaitBox.h"

#include <gtest/gtest.h>

#include "OwnWorkFolder.h"
#include "platform/KeptObjects.h"
#include "platform/ProgramLocale.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace {

// Qt keeps the modifiers of the last key a test pressed; a later test's
// clicks would otherwise read as Ctrl- or Shift-clicks.
class TReleaseModifiers : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (QApplication::keyboardModifiers() == Qt::NoModifier)
            return;
        QWidget any;
        QTest::keyRelease(&any, Qt::Key_Shift);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const TOwnWorkFolder work;
    if (!work.Entered)
        return 2;
    KeepSettingsIn(work);
    QApplication app(argc, argv);
    PinProgramLocale();
    QApplication::setApplicationName(QStringLiteral("Обновление"));
    QApplication::setOrganizationName(QStringLiteral("Talvek"));
    RegisterWaitWindow();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TReleaseModifiers);
    const int result = RUN_ALL_TESTS();
    ReleaseWaitWindow();
    ReleaseKeptObjects();
    return result;
}
