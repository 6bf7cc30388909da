/*
 * Runs one callable and reports whatever it throws, taking the wait window down before the message
 * box opens.
 */
#include "app/MenuCommand.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"

void RunMenuCommand(QWidget* owner, const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        HideWaitWindow();
        ShowExceptionMessage(owner, &e);
    } catch (...) {
        // Lands here for thrown values outside std::exception, which carry no text to show.
        HideWaitWindow();
        ShowOwnedMessageBox(owner, QStringLiteral("Команда прервана непредвиденной ошибкой."), QString(),
                            MB_OK | MB_ICONHAND);
    }
}
