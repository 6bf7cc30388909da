// The program's own exports: found only in the table start-up fills; the
// wizards this tool lacks say so and answer 0.
#include "common/MessageBox.h"
#include "common/ProgramExports.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

// The wizard is registered as a plain function address and has no object to record into, so its
// arguments go to globals.
quint8 g_mode = 0;
void* g_pointer = nullptr;

int RecordingWizard(quint8 mode, void* pointer)
{
    g_mode = mode;
    g_pointer = pointer;
    return 17;
}

int FailingWizard(quint8, void*)
{
    throw Exception(QStringLiteral("Мастер не запустился"));
}

// Collects the text of each box and answers OK, so nothing waits for a user. The list is declared
// before the presenter, so it is built first and destroyed last, and the lambda never meets a dead
// list.
class ProgramExports : public ::testing::Test {
protected:
    QStringList boxes;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

}  // namespace

TEST_F(ProgramExports, TheWizardsThisToolLacksSaySoAndAnswerZero)
{
    QString empty;
    EXPECT_EQ(CallScreenFormWizard(2, &empty), 0);
    EXPECT_EQ(CallPrintFormWizard(2, &empty), 0);
    EXPECT_EQ(boxes, (QStringList{"В данном модуле вызов мастера экранных форм не предусмотрен.",
                                  "В данном модуле вызов мастера печатных форм не предусмотрен."}));
}

TEST_F(ProgramExports, ARegisteredExportIsCalledWithModeAndPointerAndItsErrorShown)
{
    QString empty;
    {
        // CallScreenFormWizard looks up this name, and CallPrintFormWizard looks up DllCallPW. The
        // registration ends with the block, which is why the lookup after it gives null.
        TProgramExportScope wizard(QStringLiteral("DllCallFW"), &RecordingWizard);
        EXPECT_EQ(CallScreenFormWizard(2, &empty), 17);
        EXPECT_EQ(g_mode, 2);
        // The caller's own pointer arrives, so a wizard can write into the caller's text.
        EXPECT_EQ(g_pointer, &empty);
        EXPECT_TRUE(boxes.isEmpty());
        // A symbol of the program that was not registered is never found.
        EXPECT_EQ(CallProgramExport(QStringLiteral("RecordingWizard"), QStringLiteral("x"), 1, nullptr), 0);
        EXPECT_EQ(boxes.size(), 1);
    }
    EXPECT_EQ(FindProgramExport(QStringLiteral("DllCallFW")), nullptr);
    boxes.clear();
    TProgramExportScope failing(QStringLiteral("DllCallPW"), &FailingWizard);
    // The exception does not reach the caller: it becomes one box and the answer 0.
    EXPECT_EQ(CallPrintFormWizard(2, &empty), 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Мастер не запустился"));
}

TEST_F(ProgramExports, AShownFunctionReportsItsLoadErrorInABox)
{
    TShownDllFunc f;
    // A missing library does not throw here; it shows a box and leaves Function empty.
    f.Load(QStringLiteral("NoSuchLib.dll"), QStringLiteral("F"));
    EXPECT_FALSE(f.Function);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Не найдена библиотека \"NoSuchLib.dll\""));
}
