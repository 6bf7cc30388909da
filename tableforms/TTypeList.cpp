/*
 * Runs the list of table types: choosing one, keeping the rows sorted, and creating, editing,
 * deleting and importing types. TTTypeListModel holds its rows beside the catalogue's items, so a
 * command that adds or removes a type changes both Man and m_rows and then calls Notify for the
 * window to redraw. Fill loads the rows. Import opens the chosen file as a second TTTypeMan, lets
 * the user pick through ExecuteMaster and copies the picked types into Man. ExecuteMaster and
 * EditTTypeInfo reach the windows through services and keep them read-only outside supervisor
 * mode.
 */
#include "tableforms/TTypeList.h"

#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/PlatformInfo.h"
#include "common/TextUtils.h"
#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"
#include "filters/CondGroup.h"
#include "tableforms/ValList.h"
#include "tables/TblMan.h"

#include <QFileInfo>

#include <algorithm>

namespace {

QString NameInUseText(const QString& name)
{
    return QStringLiteral("Имя '%1' уже используется.\nВведите другое имя!").arg(name);
}

bool SameFile(const QString& a, const QString& b)
{
    // Both paths are made absolute, so a relative and a full spelling of one file compare equal.
    return QFileInfo(a).absoluteFilePath().compare(QFileInfo(b).absoluteFilePath(), Qt::CaseInsensitive) == 0;
}

} // namespace

bool SelectTableTypeFromList(TTTypeMan& man, QString& typeName)
{
    const QString none = QStringLiteral("<нет>");
    QStringList lines{none + QStringLiteral("\tТип не задан")};
    TTTypeList types;
    man.GetNames(&types, false);
    for (const TTTypeListEntry& entry : types)
        if (entry.Item)
            lines << entry.Item->Info.Name + QLatin1Char('\t') + entry.Item->Info.Description;
    TSelVals holder;
    // An empty type is passed as "<нет>" to preselect that line, and the same text coming back is
    // turned into an empty name below.
    holder.Text = typeName.trimmed().isEmpty() ? none : typeName;
    // A negative result means nothing was chosen, and typeName stays as it was.
    if (SelectFromValueList(lines, nullptr, &holder, QStringLiteral("Выбор типа таблицы"), 0) < 0)
        return false;
    typeName = holder.Text == none ? QString() : holder.Text;
    return true;
}

QString TTypeListCaption(const TTTypeMan& man, bool importing)
{
    return (importing ? QStringLiteral("Импорт описания типа таблицы  (Файл: %1)")
                      : QStringLiteral("Типы таблиц  (Файл: %1)"))
        .arg(man.DatFileName);
}

TTTypeListModel::TTTypeListModel(TTTypeMan& man) : Man(man) {}

TTTypeItemPtr TTTypeListModel::CurrentItem() const
{
    // An index outside the rows gives null, on which the commands below do nothing.
    return Current >= 0 && Current < Count() ? m_rows[size_t(Current)].Item : nullptr;
}

int TTTypeListModel::IndexOf(const TTTypeItem* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_rows[size_t(i)].Item.get() == item)
            return i;
    return -1;
}

QString TTTypeListModel::ColumnText(const TTTypeItem& item, int column)
{
    // The text doubles as the row's sort key, so priorities are compared as text too.
    switch (column) {
    case 1: return item.Info.Description;
    case 2: return QString::number(item.Priority);
    default: return item.Info.Name;
    }
}

void TTTypeListModel::Notify()
{
    if (Changed)
        Changed();
}

void TTTypeListModel::Sort()
{
    // Equal keys keep their earlier order: sorting by name and then by priority leaves the names
    // in order within one priority.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const TTTypeListRow& a, const TTTypeListRow& b) {
        return CompareTextNoCase(a.Key, b.Key) < 0;
    });
}

void TTTypeListModel::Fill()
{
    m_rows.clear();
    TTTypeList names;
    Man.GetNames(&names, false);
    for (const TTTypeListEntry& entry : names)
        if (entry.Item)
            m_rows.push_back({ColumnText(*entry.Item, SortColumn), entry.Item, false});
    Sort();
    Current = m_rows.empty() ? -1 : 0;
    m_itemButtons = !m_rows.empty();
    Notify();
}

QString TTTypeListModel::CountText() const
{
    QString text = QStringLiteral("%1 шаблон(а,ов)").arg(Count());
    if (MultiSelect)
        text += QStringLiteral("     Выделено: ") + QString::number(SelectedCount());
    return text;
}

TTTypeListButtons TTTypeListModel::Buttons() const
{
    TTTypeListButtons b;
    // A read-only list still opens the editor, but under a viewing caption; the commands that
    // change the catalogue are closed.
    if (ReadOnly) {
        b.New = b.NewFrom = b.Del = b.Import = false;
        b.ChngCaption = QStringLiteral("Просмотр...");
    } else {
        b.NewFrom = b.Del = m_itemButtons;
    }
    b.Chng = m_itemButtons;
    // Multiple selection needs at least one marked row, single choice only a row to be current.
    b.Ok = MultiSelect ? SelectedCount() > 0 : Count() > 0;
    return b;
}

int TTTypeListModel::SelectedCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const TTTypeListRow& r) { return r.Selected; }));
}

void TTTypeListModel::SetSelected(int index, bool selected)
{
    if (index >= 0 && index < Count())
        m_rows[size_t(index)].Selected = selected;
}

QStringList TTTypeListModel::SelectedNames() const
{
    QStringList names;
    for (const TTTypeListRow& row : m_rows)
        if (row.Selected)
            names << row.Item->Info.Name;
    return names;
}

void TTTypeListModel::Choose()
{
    if (const TTTypeItemPtr item = CurrentItem())
        ChosenName = item->Info.Name;
}

void TTTypeListModel::SortBy(int column)
{
    if (column == SortColumn || column < 0 || column > 2)
        return;
    // Sorting moves the rows, so the current one is remembered by its item and looked up again
    // afterwards. The selection marks travel inside the rows.
    const TTTypeItemPtr current = CurrentItem();
    SortColumn = column;
    for (TTTypeListRow& row : m_rows)
        row.Key = ColumnText(*row.Item, column);
    Sort();
    Current = current ? IndexOf(current.get()) : -1;
    Notify();
}

void TTTypeListModel::RefreshCurrent()
{
    if (Current < 0 || Current >= Count())
        return;
    TTTypeListRow& row = m_rows[size_t(Current)];
    row.Key = row.Item->Info.Name;
    Notify();
}

int TTTypeListModel::AddRow(const TTTypeItemPtr& item, const QString& key)
{
    // Into its sorted place; the line becomes current.
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), key, [](const QString& k, const TTTypeListRow& r) {
        // The search needs the rows already sorted by this same comparison. A key equal to
        // existing ones goes after them.
        return CompareTextNoCase(k, r.Key) < 0;
    });
    // The index is taken before the insert, which invalidates the iterator.
    const int index = int(at - m_rows.begin());
    m_rows.insert(at, {key, item, false});
    Current = index;
    m_itemButtons = true;
    return index;
}

void TTTypeListModel::RemoveRow(const TTTypeItemPtr& item)
{
    const int index = IndexOf(item.get());
    // An item without a row is ignored.
    if (index < 0)
        return;
    m_rows.erase(m_rows.begin() + index);
    // The following row becomes current; after the last one is removed, the row before it does,
    // and an emptied list gives -1.
    Current = m_rows.empty() ? -1 : std::min(index, Count() - 1);
    m_itemButtons = !m_rows.empty();
}

TTTypeItemPtr TTTypeListModel::AddCatalogueItem()
{
    // The item is in the catalogue before anything is saved, so each caller has to delete it again
    // when the save does not happen.
    TTTypeItemPtr item = Man.GetItems().AddItem(QString());
    item->Priority = GetTblPriorities().Working;
    return item;
}

void TTTypeListModel::EditItem(QObject* owner, const TTTypeItemPtr& item)
{
    // The editor opens for viewing when the list, the item itself or its priority forbids changes.
    const bool readOnly = ReadOnly || IsReadOnlyByPriority(Man.UsePriorities, item->ReadOnly, item->Priority);
    Man.EditTTypeInfo(owner, item, readOnly);
    // IsNew still set after the window closes means there was no save, so the window's result is
    // not needed here.
    if (item->Info.IsNew) {
        // Never saved: nothing of it stays.
        Man.DeleteItem(item);
        // Callers hold their own pointer to the item, so erasing the row does not take away the
        // one used here.
        RemoveRow(item);
    } else if (const int index = IndexOf(item.get()); index >= 0) {
        // Editing may have changed the sorted column, so the row gets a new key and place and
        // Current follows the item.
        m_rows[size_t(index)].Key = ColumnText(*item, SortColumn);
        Sort();
        Current = IndexOf(item.get());
    }
    Notify();
}

void TTTypeListModel::NewItem(QObject* owner, const QString& fromName)
{
    const TTTypeItemPtr item = AddCatalogueItem();
    item->Info.Name = fromName;
    // The empty key puts the line ahead of all non-empty ones while it is edited; EditItem gives
    // it its real key after a save.
    AddRow(item, QString());
    Notify();
    EditItem(owner, item);
}

void TTTypeListModel::New(QObject* owner)
{
    NewItem(owner, QString());
}

void TTTypeListModel::NewFromCurrent(QObject* owner)
{
    if (const TTTypeItemPtr current = CurrentItem())
        NewItem(owner, current->Info.Name);
}

void TTTypeListModel::EditCurrent(QObject* owner)
{
    if (const TTTypeItemPtr item = CurrentItem())
        EditItem(owner, item);
}

void TTTypeListModel::Delete(QObject*, bool withAsking)
{
    // This copy keeps the item alive after the catalogue and the row let go of it.
    const TTTypeItemPtr item = CurrentItem();
    if (!item || ReadOnly || item->ReadOnly)
        return;
    // Any answer but yes leaves the type in place.
    if (withAsking && ShowMessageBox(QStringLiteral("Удалить таблицу?"), QStringLiteral("Внимание"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    Man.DeleteItem(item);
    RemoveRow(item);
    Notify();
}

void TTTypeListModel::Import(QObject* owner)
{
    if (ReadOnly)
        return;
    // The default folder serves only until a file is chosen; after that the dialog starts in the
    // last folder used.
    if (Man.ImportFolder.isEmpty())
        Man.ImportFolder = GetDefaultDatFolder();
    QString fileName = QStringLiteral("Tbltypes");
    if (!ShowOpenFileDialog(fileName, QStringLiteral("Выбор файла с описаниями типов таблиц"),
                            OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, Man.ImportFolder,
                            QStringLiteral("(*.dat)|*.dat"), 1, QStringLiteral("DAT")))
        return;
    Man.ImportFolder = QFileInfo(fileName).absolutePath();
    ImportFile(owner, fileName);
}

void TTTypeListModel::ImportFile(QObject* owner, const QString& path)
{
    if (ReadOnly)
        return;
    // Neither this catalogue's own file nor the global one can be imported from.
    if (SameFile(path, Man.DatFileName) || SameFile(path, GlobalTTypeMan().DatFileName)) {
        ShowErrorBox(QStringLiteral("Файл '%1' уже используется").arg(path), QStringLiteral("Сообщение"));
        return;
    }
    TTTypeMan other;
    other.UsePriorities = false;
    other.DatFileName = path;
    try {
        other.AddDatFile(path, 0);
    } catch (const std::exception& e) {
        // Not a type store: said with the file's name, nothing taken.
        ShowExceptionMessage(&e);
        return;
    }
    QString chosen;
    QStringList names;
    // Passing a list makes the chooser multiple, so the picked names arrive in names and chosen
    // stays empty. A cancelled chooser imports nothing.
    if (!other.ExecuteMaster(owner, &chosen, &names, true))
        return;
    for (const QString& name : names) {
        TTTypeInfo info;
        try {
            other.LoadTTypeInfo(name, info);
        } catch (const std::exception& e) {
            ShowExceptionMessage(&e);
            // One type that cannot be read is reported and skipped; the rest are still imported.
            continue;
        }
        // Looked up before the new item gets its name, otherwise the search could find the item
        // just added.
        const bool present = Man.FindItem(name) != nullptr;
        const TTTypeItemPtr item = AddCatalogueItem();
        item->Info.Name = info.Name;
        item->Info.Description = info.Description;
        info.IsNew = true;
        // The loaded description belonged to the other catalogue; from here on it is tied to the
        // new item in Man.
        info.Item = item;
        AddRow(item, ColumnText(*item, SortColumn));
        Notify();
        if (present) {
            ShowInfoBox(NameInUseText(name));
            // With the name taken, the editor opens on the imported data so that the user can
            // enter another name. If it closes without a save, the item and its row go again.
            if (!Man.EditTTypeInfo(owner, item, false, &info) || item->Info.IsNew) {
                Man.DeleteItem(item);
                RemoveRow(item);
            }
        } else {
            try {
                Man.SaveTTypeInfo(info);
            } catch (const std::exception& e) {
                ShowExceptionMessage(&e);
                // A failed save takes back both the item and the row added above.
                Man.DeleteItem(item);
                RemoveRow(item);
            }
        }
        // A row removed above is no longer found, so only imported types are re-keyed; the editor
        // may have renamed them.
        if (const int index = IndexOf(item.get()); index >= 0) {
            m_rows[size_t(index)].Key = ColumnText(*item, SortColumn);
            Sort();
            Current = IndexOf(item.get());
        }
        Notify();
    }
}

// ---------------------------------------------------------------------------
// The catalogue's windows

bool TTTypeMan::ExecuteMaster(QObject* owner, QString* resultName, QStringList* resultList, bool importing)
{
    TTTypeListRun run;
    run.Caption = TTypeListCaption(*this, importing);
    // Asking for either result makes the window a chooser; without one it is the master list, and
    // asking for a list allows several types.
    run.Chooser = resultName != nullptr || resultList != nullptr;
    run.MultiSelect = run.Chooser && resultList != nullptr;
    // Types change only in the administrator mode.
    run.ReadOnly = (run.Chooser && importing) || !IsSupervisorMode();
    // An exception from the window is shown and then counts as a cancel.
    bool confirmed = false;
    try {
        confirmed = TService<ITTypeListWindow>::Get().Run(*this, owner, run);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
    // The master list has no choice to confirm, so closing it in any way is a success.
    if (!run.Chooser)
        return true;
    if (!confirmed)
        return false;
    if (resultList)
        *resultList << run.ChosenNames;
    else if (resultName)
        *resultName = run.ChosenName;
    return true;
}

bool TTTypeMan::EditTTypeInfo(QObject* owner, const TTTypeItemPtr& item, bool readOnly, const TTTypeInfo* info)
{
    // The editor works on this separate copy, loaded from the item or taken from the caller's
    // info, as ImportFile does with a type not yet saved.
    TTTypeInfo work;
    if (info) {
        work.Assign(*info, false);
        // Set after Assign, so that the copy belongs to the given item whatever info was tied to.
        work.Item = item;
    } else {
        LoadTTypeInfoFromItem(item, work);
    }
    // Supervisor mode is tested here as well, so a caller that passes false still gets a read-only
    // editor outside it.
    return TService<ITTypeEditWindow>::Get().Edit(*this, owner, work, readOnly || !IsSupervisorMode());
}
