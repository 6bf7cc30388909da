/*
 * Runs a dialog through the lent presenter, otherwise through Qt's loop.
 */
#include "commonwin/ModalRun.h"

int ExecModal(QDialog& dialog)
{
    if (IModalPresenter* presenter = TService<IModalPresenter>::Find())
        return presenter->Call(dialog);
    return dialog.exec();
}
