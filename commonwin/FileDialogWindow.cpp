#include "commonwin/FileDialogWindow.h"

#include "common/MessageBox.h"
#include "commonwin/TaskWindows.h"
#include "platform/Paths.h"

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
    // A file that must exist is looked up here, whatever the letter case of
    // the typed name; the dialog itself would only take the exact spelling.
    const bool mustExist = r.Kind == TFileDialogKind::Open && (r.Flags & OFN_FILEMUSTEXIST);
    if (r.Kind == TFileDialogKind::Open)
        dlg.setFileMode(QFileDialog::AnyFile);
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
        const bool accepted = dlg.exec() == QDialog::Accepted;
        r.EndFolder = dlg.directory().absolutePath();
        if (!accepted || dlg.selectedFiles().isEmpty())
            return false;
        QString chosen = dlg.selectedFiles().first();
        if (mustExist) {
            const QString found = FindExistingPath(chosen, dlg.directory().absolutePath());
            if (found.isEmpty() || QFileInfo(found).isDir()) {
                ShowOwnedMessageBox(&dlg, chosen + QStringLiteral("\nФайл не найден.\nПроверьте правильность имени файла."),
                                    r.Title, MB_ICONEXCLAMATION);
                continue;
            }
            chosen = found;
        }
        const QFileInfo info(chosen);
        if ((r.Flags & OFN_NOREADONLYRETURN) && info.exists() && !info.isWritable()) {
            ShowOwnedMessageBox(&dlg,
                                chosen + QStringLiteral("\nЭтот файл доступен только для чтения.\n"
                                                        "Используйте другое имя."),
                                r.Title, MB_ICONEXCLAMATION);
            continue;
        }
        r.FileName = chosen;
        const qsizetype entry = r.Filters.indexOf(dlg.selectedNameFilter());
        if (entry >= 0)
            r.FilterIndex = int(entry) + 1;
        return true;
    }
}

} // namespace

IFileDialogWindow& QFileDialogWindow()
{
    static TFunctionHook<IFileDialogWindow> dialog(ShowFileDialogWindow);
    return dialog;
}

bool PresentFileDialog(TFileDialogRequest& r)
{
    QPointer<QWidget> active = QApplication::activeWindow();
    TTaskWindowList disabled;
    if (r.DisableTasks)
        disabled = DisableTaskWindows();
    bool ok = false;
    try {
        IFileDialogWindow* dialog = TService<IFileDialogWindow>::Find();
        ok = dialog ? dialog->Call(r) : ShowFileDialogWindow(r);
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
