#include "commonwin/CommonWindows.h"

#include "common/FieldAccess.h"
#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/ProtocolView.h"
#include "commonwin/FileDialogWindow.h"
#include "commonwin/InputValueDlg.h"
#include "commonwin/MessageBoxWindow.h"
#include "commonwin/ProtocolWindow.h"

#include <QApplication>

void RegisterCommonWindows()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    SetMessageBoxPresenter(ShowWindowMessageBox);
    SetFileDialogPresenter(PresentFileDialog);
    SetProtocolPresenter(ShowProtocolWindow);
    SetValueInputPresenter(ExecuteInputValueDlg);
}

void ReleaseCommonWindows()
{
    SetMessageBoxPresenter({});
    SetFileDialogPresenter({});
    SetProtocolPresenter({});
    SetValueInputPresenter({});
}
