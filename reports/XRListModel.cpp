/*
 * Keeps the rows of the template list in step with a report manager's catalogue and carries out
 * what the list's buttons ask for. Each row holds a ready sort text beside its shared entry, so
 * sorting compares texts only, and a row is found again by its entry's pointer because its number
 * can change with a sort or refill. Fill comes first: it also sets the manager's system priority,
 * which the delete and edit rules compare with. Import reads another file through a second manager
 * and stores the chosen templates through the list's own.
 */
#include "reports/XRListModel.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"
#include "reports/XRInfo.h"

#include <algorithm>

// The manager is held by reference, so it must outlive the model.
TXRListModel::TXRListModel(TReportMan& man) : Man(man) {}

QString TXRListModel::ColumnText(const TXRItem& item, int column)
{
    switch (column) {
    case 1: return item.Description;
    case 2: return QString::number(item.Priority);
    default: return item.Alias;
    }
}

// Rows with equal texts keep their previous relative order. Priorities are compared as text too,
// so 10 stands before 9.
void TXRListModel::Sort()
{
    // The sorted list box orders its rows by text without regard to case.
    std::stable_sort(Rows.begin(), Rows.end(), [](const TXRListRow& a, const TXRListRow& b) {
        return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0;
    });
}

void TXRListModel::Fill()
{
    Man.SystemPriority = SystemPriority();
    TXRItemList list;
    Man.ListItems(list, false, true);
    Rows.clear();
    Rows.reserve(list.size());
    for (const TXRListEntry& entry : list)
        Rows.push_back({SortColumn == 0 ? entry.Item->Alias : ColumnText(*entry.Item, SortColumn), entry.Item});
    Sort();
}

bool TXRListModel::SortBy(int column)
{
    if (column == SortColumn)
        return false;
    // The rows keep their entries and only get new keys, so the catalogue is not listed again.
    for (TXRListRow& row : Rows)
        row.Text = ColumnText(*row.Item, column);
    Sort();
    SortColumn = column;
    return true;
}

// An index outside the rows is handed back unchanged, so a "no selection" of -1 passes through.
int TXRListModel::RefreshRow(int row)
{
    if (row < 0 || row >= int(Rows.size()))
        return row;
    // The entry is held before sorting, because afterwards the same index may belong to another
    // row.
    const TXRItemPtr item = Rows[std::size_t(row)].Item;
    Rows[std::size_t(row)].Text = ColumnText(*item, SortColumn);
    Sort();
    return IndexOf(item.get());
}

int TXRListModel::IndexOf(const TXRItem* item) const
{
    for (std::size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].Item.get() == item)
            return int(i);
    return -1;
}

int TXRListModel::AddRow(const TXRItemPtr& item, bool sorted)
{
    // An unsorted row goes to the end with an empty key, which stays until RefreshRow, SortBy or
    // Fill writes one.
    Rows.push_back({sorted ? ColumnText(*item, SortColumn) : QString(), item});
    if (sorted)
        Sort();
    return IndexOf(item.get());
}

// With 12 rows and selected 3 the text is "12 шаблон(а,ов)     Выделено: 3". A selected count of 0
// is still shown; only a negative one leaves that part out.
QString TXRListModel::CountText(int selected) const
{
    QString text = QString::number(Rows.size()) + QStringLiteral(" шаблон(а,ов)");
    if (selected >= 0)
        text += QStringLiteral("     Выделено: ") + QString::number(selected);
    return text;
}

QString TXRListModel::Caption(const TXRItem* selected) const
{
    const QString file = selected ? selected->DatFile : Man.MainFile;
    return (ImportMode ? QStringLiteral("Импорт шаблона отчета  (Файл: %1)") : QStringLiteral("Шаблоны отчетов  (Файл: %1)"))
        .arg(file);
}

int TXRListModel::SystemPriority() const
{
    return GetDatFilePaths()->GetSystemPriority();
}

int TXRListModel::WorkingPriority() const
{
    return GetDatFilePaths()->GetUserPriority();
}

// The entry must lie strictly above the system priority and not below the working one. With system
// 10 and working 20, an entry at 20 can go, while one at 15 or at 10 stays.
bool TXRListModel::CanDelete(const TXRItem& item) const
{
    return item.Priority > Man.SystemPriority && item.Priority >= WorkingPriority() && !item.ReadOnly;
}

// An entry exactly at the system priority counts as a system one: with system 10, priority 10
// gives true and 11 gives false.
bool TXRListModel::EditsCopy(const TXRItem& item) const
{
    return !(Man.SystemPriority < item.Priority);
}

bool TXRListModel::OpensReadOnly(const TXRItem& item) const
{
    return ViewOnly || IsReadOnlyByPriority(Man.UsePriorities, item.ReadOnly, item.Priority);
}

TXRItemPtr TXRListModel::NewEntry(int kind, const TXRItem* current, const TXRInfo* fromForm)
{
    // Refused before AddNew, so that no blank entry is left in the catalogue.
    if (kind == nkFromCurrent && !current)
        return nullptr;
    // The entry joins the manager's items at once but gets no row here; the caller adds one with
    // AddRow.
    TXRItemPtr item = Man.GetItems().AddNew(kind == nkFromCurrent ? current->Kind : 1, QString());
    item->Priority = WorkingPriority();
    switch (kind) {
    case nkFromCurrent:
        // The editor loads the current template under its alias as the new one's content.
        item->Alias = current->Alias;
        item->DatFile = current->DatFile;
        break;
    case nkFromTableForm:
        if (fromForm) {
            item->Alias = fromForm->Alias;
            item->Description = fromForm->Caption;
            item->SourceTable = fromForm->TableAlias;
            item->TableForm = fromForm->TableFormAlias;
        }
        break;
    case nkFreeReport:
        item->Kind = 3;
        item->SourceKind = 2;
        break;
    default: break;
    }
    return item;
}

// The row number is taken before the deletion, because Fill rebuilds the rows and the entry can no
// longer be found by then.
int TXRListModel::Delete(const TXRItemPtr& item)
{
    if (!item || !CanDelete(*item))
        return -2;
    const int row = IndexOf(item.get());
    Man.DeleteReport(item, true);
    Fill();
    if (Rows.empty())
        return -1;
    // The selection stays at the same place, or moves to the new last row: deleting row 4 of 5
    // leaves rows 0 to 3 and gives 3.
    return std::clamp(row, 0, int(Rows.size()) - 1);
}

TXRListModel::TImportCheck TXRListModel::CheckImportFile(const QString& fileName) const
{
    const TReportMan* program = GetReportMan();
    // A file already in use as the program manager's, its item list's or this list's main file is
    // refused, whatever the case of its letters. Empty names are skipped.
    for (const QString& own : {program ? program->MainFile : QString(),
                               program ? const_cast<TReportMan*>(program)->GetItems().MainFile : QString(), Man.MainFile})
        if (!own.isEmpty() && fileName.compare(own, Qt::CaseInsensitive) == 0)
            return icOwnFile;
    TConfigBase base;
    uint8_t version = 0;
    QString type;
    {
        TCfgBaseOpen open(base, fileName, false, QString());
        if (!open)
            return icOtherType;
        base.GetVersion(version, type);
    }
    // A file with a blank type is accepted as well as one marked "RE".
    return type.trimmed().isEmpty() || type == QStringLiteral("RE") ? icOk : icOtherType;
}

QStringList TXRListModel::Import(const QString& fileName, QObject* owner, const std::function<void(int row)>& rowAdded)
{
    QStringList imported;
    // The list is captured by reference, so the message names what had been imported at the moment
    // of the failure.
    const auto failed = [&](const QString& what, const std::exception& e) {
        QString text = QStringLiteral("Импорт шаблонов из файла '") + fileName + QStringLiteral("' прерван.\n") + what +
                       QStringLiteral("\n") + QString::fromUtf8(e.what());
        text += imported.isEmpty() ? QStringLiteral("\nНи один шаблон не импортирован.")
                                   : QStringLiteral("\nИмпортированы: ") + imported.join(QStringLiteral(", "));
        ShowErrorBox(text, QStringLiteral("Менеджер отчетов"), true);
    };

    // A separate manager reads the file, which keeps its catalogue apart from the one the
    // templates are imported into.
    TReportMan source;
    source.UsePriorities = false;
    source.SetMainFile(fileName, 0);
    try {
        source.LoadCatalogue();
    } catch (const std::exception& e) {
        failed(QStringLiteral("Не удалось прочитать список шаблонов."), e);
        return imported;
    }
    QString chosenOne;
    QStringList chosen;
    if (!source.ShowList(owner, &chosenOne, &chosen, true))
        return imported;

    const int working = WorkingPriority();
    QString workingFile;
    try {
        workingFile = GetDatFilePaths()->GetDatFile(QStringLiteral("REPMAN.DAT"), working);
    } catch (const std::exception&) {
        // Without a path for the working priority the new entries go to the manager's main file.
        workingFile = Man.MainFile;
    }
    TXRInfo info;
    for (const QString& alias : chosen) {
        try {
            source.LoadReport(alias, info, false);
        } catch (const std::exception& e) {
            failed(QStringLiteral("Не удалось прочитать шаблон '") + alias + QStringLiteral("'."), e);
            return imported;
        }
        // Asked before the new entry is added, since that entry will carry the same alias and
        // could be found in place of an older one.
        const bool present = Man.FindReport(alias) != nullptr;
        TXRItemPtr item = Man.GetItems().AddNew(1, QString());
        item->Priority = working;
        item->DatFile = workingFile;
        item->Alias = alias;
        item->Description = info.Caption;
        item->SourceTable = info.TableAlias;
        item->TableForm = info.TableFormAlias;
        // The loaded description is turned into a new template here: it is tied to the new entry,
        // and its printer settings point to the target file and alias instead of the source file.
        info.IsNew = true;
        info.Item = item;
        info.PrtInfo.SettingsFile = item->DatFile;
        info.PrtInfo.SettingsPath = alias;
        const int row = AddRow(item);
        if (rowAdded)
            rowAdded(row);
        try {
            if (present) {
                ShowMessageBox(QStringLiteral("Псевдоним '") + alias + QStringLiteral("' уже используется.\nВведите другое имя!"),
                               QStringLiteral("Сообщение"), MB_ICONINFORMATION);
                // Declining in the editor drops this entry and its row, and the import goes on
                // with the next alias. Errors, in contrast, end the whole import.
                if (!Man.EditReport(owner, item, false, &info)) {
                    Delete(item);
                    continue;
                }
            } else {
                Man.SaveReport(info);
            }
        } catch (const std::exception& e) {
            // Only an entry still marked new is taken out again. Templates imported earlier stay
            // and are returned to the caller.
            if (item->IsNew)
                Delete(item);
            failed(QStringLiteral("Не удалось записать шаблон '") + alias + QStringLiteral("'."), e);
            return imported;
        }
        imported << alias;
    }
    return imported;
}
