#pragma once
// The folder, open and save dialogs on screen (QFileDialog), every other
// window waiting when the request asks for it.
#include "common/FileDialogs.h"

bool PresentFileDialog(TFileDialogRequest& request);

// The dialog itself, inside the waiting of the other windows; window tests
// lend a recorder here. Without one: the QFileDialog.
class IFileDialogWindow : public IHook<bool, TFileDialogRequest&> {
public:
    static QString ServiceName() { return QStringLiteral("Окно выбора файла на экране"); }
};

// The QFileDialog, lent at start-up.
IFileDialogWindow& QFileDialogWindow();
