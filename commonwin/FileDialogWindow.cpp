/*
 * Shows file and folder dialogs built on Qt's own, non-native one, with the size, type and date
 * columns worded for the program. PresentFileDialog takes a request, disables the task windows if
 * asked and calls the installed dialog or, with none installed, ShowFileDialogWindow;
 * ChooseSaveFileName and ChooseOpenFileName just return a name. These routes use TFileNameDialog,
 * whose accept decides how a typed name is read. It may settle a name with quotes itself and keep
 * it in m_whole, so results are read through ChosenFiles and not through selectedFiles.
 */
#include "commonwin/FileDialogWindow.h"

#include "common/MessageBox.h"
#include "commonwin/CommonWindows.h"
#include "commonwin/TaskWindows.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QDateTime>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QLineEdit>
#include <QPointer>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace {

// FileName and FilterIndex change on success alone, while EndFolder is written each time a file
// dialog closes, cancelled or not. A folder request leaves EndFolder as it was.
bool ShowFileDialogWindow(TFileDialogRequest& r)
{
    TFileNameDialog dlg(r.Owner ? r.Owner : QApplication::activeWindow(), r.Title, r.InitialDir);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    if (r.Kind == TFileDialogKind::Folder) {
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
        if (dlg.exec() != QDialog::Accepted || dlg.ChosenFiles().isEmpty())
            return false;
        r.FileName = dlg.ChosenFiles().first();
        return true;
    }
    dlg.setAcceptMode(r.Kind == TFileDialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A file that must exist is looked up here, whatever the letter case of
    // the typed name; the dialog itself would only take the exact spelling.
    const bool mustExist = r.Kind == TFileDialogKind::Open && (r.Flags & OFN_FILEMUSTEXIST);
    // AnyFile lets a missing or differently spelled name through to the lookup below; without
    // OFN_FILEMUSTEXIST such a name goes back to the caller.
    if (r.Kind == TFileDialogKind::Open)
        dlg.setFileMode(QFileDialog::AnyFile);
    else
        dlg.setOption(QFileDialog::DontConfirmOverwrite, !(r.Flags & OFN_OVERWRITEPROMPT));
    if (!r.Filters.isEmpty()) {
        dlg.setNameFilters(r.Filters);
        // FilterIndex counts from 1, so 2 selects Filters.at(1). A value outside the list leaves
        // the dialog's selection alone.
        if (r.FilterIndex >= 1 && r.FilterIndex <= r.Filters.size())
            dlg.selectNameFilter(r.Filters.at(r.FilterIndex - 1));
    }
    if (!r.DefaultExt.isEmpty())
        dlg.setDefaultSuffix(r.DefaultExt);
    if (!r.FileName.isEmpty())
        dlg.selectFile(r.FileName);
    // A refused name reopens the same dialog object, so folder and filter stay as the user left
    // them.
    for (;;) {
        const bool accepted = dlg.exec() == QDialog::Accepted;
        r.EndFolder = dlg.directory().absolutePath();
        if (!accepted || dlg.ChosenFiles().isEmpty())
            return false;
        QString chosen = dlg.ChosenFiles().first();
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
        // Position 2 in the list becomes FilterIndex 3; a filter not in the list gives -1 and
        // leaves the index alone.
        const qsizetype entry = r.Filters.indexOf(dlg.selectedNameFilter());
        if (entry >= 0)
            r.FilterIndex = int(entry) + 1;
        return true;
    }
}

QString ChooseFileName(QFileDialog::AcceptMode mode, QWidget* parent, const QString& caption, const QString& dir,
                       const QString& filter, QString* selectedFilter, QFileDialog::Options options)
{
    TFileNameDialog dlg(parent, caption, dir, filter);
    // setOptions replaces the whole set, so the flag given in the constructor has to be added
    // again; without it the system's dialog could appear, and the work done on Qt's child widgets
    // would not show.
    dlg.setOptions(options | QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(mode);
    dlg.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // selectedFilter works both ways: it names the filter to start with and gets the one in use at
    // the end. After a cancel it is untouched and the returned name is empty.
    if (selectedFilter && !selectedFilter->isEmpty())
        dlg.selectNameFilter(*selectedFilter);
    if (dlg.exec() != QDialog::Accepted || dlg.ChosenFiles().isEmpty())
        return {};
    if (selectedFilter)
        *selectedFilter = dlg.selectedNameFilter();
    return dlg.ChosenFiles().first();
}

// Qt's file list gives sizes, types and dates in English or the machine's
// locale ("2.93 KiB", "txt File", "17 Dec 2026"): the program's own is
// Russian whatever the machine's.
class TLocaleFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        // Columns 1 to 3 of Qt's file model are size, type and date. The name column and the roles
        // other than display, such as icons and alignment, come unchanged.
        if (!files || role != Qt::DisplayRole || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == 1)
            return files->isDir(source) ? QString() : SizeText(files->size(source));
        if (index.column() == 2)
            return TypeText(files->fileInfo(source));
        return WindowsLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    }

private:
    static QString TypeText(const QFileInfo& info)
    {
        if (info.isDir())
            return QStringLiteral("Папка");
        // Only the part after the last dot counts: "data.tar.gz" gives "Файл GZ".
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл ") + suffix.toUpper();
    }

    // Qt knows no Russian names of the units.
    static QString SizeText(qint64 bytes)
    {
        if (bytes < 1024)
            return QString::number(bytes) + QStringLiteral(" байт");
        static const char16_t* const units[] = {u"КБ", u"МБ", u"ГБ", u"ТБ"};
        double value = double(bytes) / 1024;
        int unit = 0;
        // 1536 bytes give 1,50 КБ, and 1048576 pass through 1024 to 1,00 МБ. The units end at ТБ,
        // so beyond it only the number grows.
        for (; value >= 1024 && unit < 3; ++unit)
            value /= 1024;
        return WindowsLocale().toString(value, 'f', 2) + QLatin1Char(' ') + QString::fromUtf16(units[unit]);
    }
};

} // namespace

TFileNameDialog::TFileNameDialog(QWidget* parent, const QString& caption, const QString& directory,
                                 const QString& filter)
    : QFileDialog(parent, caption, directory, filter)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setProxyModel(new TLocaleFileColumns(this));
    // The size, type and date open as wide as their usual texts, the name
    // taking the rest; measured once from the font, not from every row, so a
    // folder of thousands of files opens at once, and the user may still drag.
    if (auto* list = findChild<QTreeView*>(QStringLiteral("treeView"))) {
        // The child names looked up in this class belong to Qt's dialog, so each lookup allows for
        // finding nothing and then skips its refinement.
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        const QFontMetrics metrics(list->font());
        const QString widest[] = {
            QStringLiteral("1023,99 КБ"), QStringLiteral("Файл XLSX"),
            WindowsLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat)};
        const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1) + 8;
        for (int column = 1; column <= 3 && column < header->count(); ++column) {
            header->setSectionResizeMode(column, QHeaderView::Interactive);
            header->resizeSection(column, std::max(header->sectionSizeHint(column),
                                                   metrics.horizontalAdvance(widest[column - 1]) + margin));
        }
    }
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            // Keeps the last two texts: after "отчет.txt" is replaced with "отчет.*",
            // m_namePrevious still holds "отчет.txt" for the handler below.
            m_namePrevious = std::exchange(m_nameNow, text);
        });
    // Qt applies a filter the user picks first; this comes after it.
    if (auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        connect(types, &QComboBox::activated, this, [this] {
            MatchEveryFile();
            // Qt gave the typed name the filter's suffix, "отчет.*" for
            // "отчет.txt": every file keeps the name as typed.
            auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            const qsizetype dot = m_namePrevious.lastIndexOf(QLatin1Char('.'));
            // dot > 0 passes over names with no dot or with only a leading one, and a text other
            // than the one Qt would have made is left as it is.
            if (edit && dot > 0 && edit->text() == m_namePrevious.left(dot) + QStringLiteral(".*"))
                edit->setText(m_namePrevious);
        });
}

void TFileNameDialog::showEvent(QShowEvent* event)
{
    // The filters were given before the dialog showed.
    MatchEveryFile();
    QFileDialog::showEvent(event);
}

void TFileNameDialog::MatchEveryFile()
{
    auto* files = findChild<QFileSystemModel*>();
    // The pattern *.* needs a dot, so a file named README would be missing from the list, while *
    // matches it. The whole filter list is replaced, as other patterns add nothing to that one.
    if (files && files->nameFilters().contains(QStringLiteral("*.*")))
        files->setNameFilters({QStringLiteral("*")});
}

QStringList TFileNameDialog::ChosenFiles() const
{
    return m_whole.isEmpty() ? selectedFiles() : QStringList{m_whole};
}

void TFileNameDialog::accept()
{
    // The dialog may be accepted again after a refusal or a reopening, and a name left from before
    // would win in ChosenFiles.
    m_whole.clear();
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QString typed = edit ? edit->text() : QString();
    const QString title = windowTitle();
    // Asked in the program's box, which widens to the dialog's title; Qt's
    // own would cut it.
    const auto replaceRefused = [this, &title](const QString& path) {
        // True means the dialog must stay open. The question is the last condition, so it is put
        // only when saving over an existing file with confirmation on.
        const QFileInfo info(path);
        return acceptMode() == AcceptSave && !testOption(DontConfirmOverwrite) && info.exists() && !info.isDir() &&
               ShowOwnedMessageBox(this, path + QStringLiteral(" уже существует.\nЗаменить его?"), title,
                                   MB_YESNO | MB_ICONEXCLAMATION) != IDYES;
    };
    if (!typed.contains(QLatin1Char('"'))) {
        // The name Qt takes, asked about here, Qt told not to ask again.
        if (replaceRefused(selectedFiles().value(0)))
            return;
        // QFileDialog::accept may still refuse and leave the dialog open, so the option is put
        // back for the next try.
        const bool confirm = !testOption(DontConfirmOverwrite);
        setOption(DontConfirmOverwrite, true);
        QFileDialog::accept();
        setOption(DontConfirmOverwrite, !confirm);
        return;
    }
    const bool wholly = typed.size() > 2 && typed.startsWith(QLatin1Char('"')) && typed.endsWith(QLatin1Char('"')) &&
                        typed.count(QLatin1Char('"')) == 2;
    const auto folderMissing = [this, &title](const QString& folder) {
        ShowOwnedMessageBox(this, folder + QStringLiteral("\nПапка не найдена.\nПроверьте правильность пути."), title,
                            MB_ICONEXCLAMATION);
    };
    if (fileMode() == Directory) {
        // The folder typed is the one chosen, or none.
        const QString folder = QDir::cleanPath(directory().absoluteFilePath(wholly ? typed.mid(1, typed.size() - 2) : typed));
        if (!QFileInfo(folder).isDir()) {
            folderMissing(folder);
            return;
        }
        m_whole = folder;
        // Qt would split the text at its quotes, so its accept is passed over and m_whole carries
        // the path.
        QDialog::accept();
        return;
    }
    if (wholly) {
        // edit cannot be null here: typed holds quotes, and without the field it would be empty.
        edit->setText(typed.mid(1, typed.size() - 2));
        QFileDialog::accept();
        return;
    }
    QString path = QDir::cleanPath(directory().absoluteFilePath(typed));
    const QFileInfo typedInfo(path);
    if (typedInfo.isDir()) {
        setDirectory(path);
        edit->clear();
        return;
    }
    // Added before the checks below, so that they look at the final name: with the default suffix
    // txt, a name without a suffix is tested as a .txt file.
    if (!defaultSuffix().isEmpty() && typedInfo.suffix().isEmpty())
        path += QLatin1Char('.') + defaultSuffix();
    const QFileInfo info(path);
    if (!QFileInfo(info.absolutePath()).isDir()) {
        folderMissing(info.absolutePath());
        return;
    }
    if (acceptMode() == AcceptOpen) {
        // In AnyFile mode a missing name passes; ShowFileDialogWindow opens files in that mode and
        // does its own lookup when the file must exist.
        if ((fileMode() == ExistingFile || fileMode() == ExistingFiles) && !info.exists()) {
            ShowOwnedMessageBox(this, path + QStringLiteral("\nФайл не найден.\nПроверьте правильность имени файла."),
                                title, MB_ICONEXCLAMATION);
            return;
        }
    } else if (replaceRefused(path)) {
        return;
    }
    m_whole = path;
    QDialog::accept();
}

QString ChooseSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                           QString* selectedFilter, QFileDialog::Options options)
{
    return ChooseFileName(QFileDialog::AcceptSave, parent, caption, dir, filter, selectedFilter, options);
}

QString ChooseOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                           QString* selectedFilter, QFileDialog::Options options)
{
    return ChooseFileName(QFileDialog::AcceptOpen, parent, caption, dir, filter, selectedFilter, options);
}

IFileDialogWindow& QFileDialogWindow()
{
    static TFunctionHook<IFileDialogWindow> dialog(ShowFileDialogWindow);
    return dialog;
}

bool PresentFileDialog(TFileDialogRequest& r)
{
    // The window may be destroyed while the dialog runs; the pointer then turns null and no
    // activation is tried.
    QPointer<QWidget> active = QApplication::activeWindow();
    TTaskWindowList disabled;
    if (r.DisableTasks)
        disabled = DisableTaskWindows();
    bool ok = false;
    try {
        IFileDialogWindow* dialog = TService<IFileDialogWindow>::Find();
        ok = dialog ? dialog->Call(r) : ShowFileDialogWindow(r);
    } catch (...) {
        // Without this an exception would leave the task windows disabled. They are enabled before
        // the activation, since a disabled window takes no input.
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
