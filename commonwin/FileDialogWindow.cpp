#include "commonwin/FileDialogWindow.h"

#include "common/MessageBox.h"
#include "commonwin/TaskWindows.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <utility>

namespace {

bool ShowFileDialogWindow(TFileDialogRequest& r)
{
    QFileDialog dlg(r.Owner ? r.Owner : QApplication::activeWindow(), r.Title, r.InitialDir);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    if (r.Kind == TFileDialogKind::Folder) {
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        r.FileName = dlg.selectedFiles().first();
        return true;
    }
    dlg.setAcceptMode(r.Kind == TFileDialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (r.Kind == TFileDialogKind::Open)
        dlg.setFileMode((r.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    else
        dlg.setOption(QFileDialog::DontConfirmOverwrite, !(r.Flags & OFN_OVERWRITEPROMPT));
    if (!r.Filters.isEmpty()) {
        dlg.setNameFilters(r.Filters);
        if (r.FilterIndex >= 1 && r.FilterIndex <= r.Filters.size())
            dlg.selectNameFilter(r.Filters.at(r.FilterIndex - 1));
    }
    if (!r.DefaultExt.isEmpty())
        dlg.setDefaultSuffix(r.DefaultExt);
    if (!r.FileName.isEmpty())
        dlg.selectFile(r.FileName);
    for (;;) {
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        const QString chosen = dlg.selectedFiles().first();
        const QFileInfo info(chosen);
        if ((r.Flags & OFN_NOREADONLYRETURN) && info.exists() && !info.isWritable()) {
            ShowOwnedMessageBox(&dlg,
                                chosen + QStringLiteral("\nЭтот файл доступен только для чтения.\n"
                                                        "Используйте другое имя."),
                                r.Title, MB_ICONEXCLAMATION);
            continue;
        }
        r.FileName = chosen;
        return true;
    }
}

TFileDialogPresenter& Dialog()
{
    static TFileDialogPresenter d;
    return d;
}

} // namespace

TFileDialogPresenter SetFileDialogWindow(TFileDialogPresenter dialog)
{
    return std::exchange(Dialog(), std::move(dialog));
}

bool PresentFileDialog(TFileDialogRequest& r)
{
    QPointer<QWidget> active = QApplication::activeWindow();
    TTaskWindowList disabled;
    if (r.DisableTasks)
        disabled = DisableTaskWindows();
    bool ok = false;
    try {
        ok = Dialog() ? Dialog()(r) : ShowFileDialogWindow(r);
    } catch (...) {
        EnableTaskWindows(disabled);
        if (active)
            active->activateWindow();
        throw;
    }
    EnableTaskWindows(disabled);
    if (r.DisableTasks && active)
        active->activateWindow();
    return ok;
}
