/*
 * Holds the rows behind the table-form template list: Fill reads them from a TTfMan catalogue,
 * they are kept ordered by a per-row key, and views are told of changes through Notify. Commands
 * such as New, Delete and Import work on the row at Current, change the catalogue first and then
 * bring the rows into line with it. An item marked New has not been stored yet, and several
 * commands create such an item, let the editor or a save run, and take it out again if nothing was
 * stored. The import and comparison commands open a second catalogue over a file the user picks
 * and copy descriptions from it. TTfMan::ExecuteMaster, at the end, runs the list window and hands
 * back what was chosen.
 */
#include "tableforms/TfList.h"

#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/PlatformInfo.h"
#include "common/Service.h"
#include "common/WaitBox.h"
#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"
#include "tableforms/TblCompare.h"
#include "tableforms/TfCompare.h"
#include "tableforms/TfOpen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace {

const QString kTfListsCaption = QStringLiteral("Сравнение списков");
const QString kCaptionPrefix = QStringLiteral("Шаблоны табличных форм  (Файл: ");

// Compares keys without regard to letter case, so "abc" and "ABC" are equal. Sort and InsertRow
// must share this one ordering, because the binary search in InsertRow relies on the order that
// Sort produced.
bool TfKeyLess(const TTfListRow& a, const TTfListRow& b)
{
    return a.Key.compare(b.Key, Qt::CaseInsensitive) < 0;
}

int TfWorkingPriority()
{
    return GetTblPriorities().Working;
}

// The bytes of what() are read as UTF-8, so exception texts must be in that encoding to show
// properly.
QString TfErrorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// A catalogue over one other file; the error of its loading is shown when asked.
std::unique_ptr<TTfMan> OpenOtherTfCatalogue(const QString& path, int priority, bool usePriorities, bool showError)
{
    // Returns null when loading fails, whether or not the error was shown, so callers only have to
    // test the pointer. The file is both the single one added here and the current file, which
    // makes CurrentFile() usable as its name in the comparisons.
    auto other = std::make_unique<TTfMan>();
    other->SetUsePriorities(usePriorities);
    other->ShowProtocol = nullptr;
    other->AddDatFile(path, priority);
    other->SetCurrentFile(path);
    try {
        other->LoadCatalog();
    } catch (const std::exception& e) {
        if (showError)
            ShowExceptionMessage(&e);
        return nullptr;
    }
    return other;
}

// The first catalogue item of each alias, letter case ignored, for the
// passes over whole catalogues (a search per alias would go over all).
class TAliasIndex {
public:
    // The index is a snapshot: items added to the catalogue later are found only after an explicit
    // Add, as CompareLists does for each new form it imports.
    explicit TAliasIndex(TTfMan& man)
    {
        TTfCollect& items = man.GetItems();
        for (int i = 0; i < items.Count(); ++i)
            Add(items.GetItem(i));
    }
    void Add(const TTfItemPtr& item)
    {
        const QString key = item->Alias.toLower();
        // Insert would replace an existing value, so this test is what keeps the first item of an
        // alias. With "Doc" followed by "DOC", both lookups give the item of "Doc".
        if (!m_items.contains(key))
            m_items.insert(key, item);
    }
    TTfItemPtr Find(const QString& alias) const { return m_items.value(alias.toLower()); }

private:
    QHash<QString, TTfItemPtr> m_items;
};

} // namespace

// Some of these texts hold a %1 that the caller must fill with arg(). An unknown id gives an empty
// string.
QString TfListString(int id)
{
    switch (id) {
    case TFL_MasterCaption: return QStringLiteral("Шаблоны табличных форм  (Файл: %1)");
    case TFL_ChooserCaption: return QStringLiteral("Выбор шаблона табл. формы  (Файл: %1)");
    case TFL_ImportCaption: return QStringLiteral("Импорт шаблона табл. формы  (Файл: %1)");
    case TFL_AliasInUse: return QStringLiteral("Псевдоним '%1' уже используется.\nВведите другое имя!");
    case TFL_FileInUse: return QStringLiteral("Файл '%1' уже используется");
    case TFL_Count: return QStringLiteral("%1 шаблон(а,ов)");
    default: return QString();
    }
}

QString TfThirdColumnTitle(int thirdColumn)
{
    switch (thirdColumn) {
    case TF_COL_SCREEN_FORM: return QStringLiteral("Экр.форма");
    case TF_COL_PRIORITY: return QStringLiteral("Приоритет");
    default: return QStringLiteral("Таблица");
    }
}

TTfListModel::TTfListModel(TTfMan& man) : Man(man) {}

void TTfListModel::Notify()
{
    if (Changed)
        Changed();
}

// Gives null for an empty list or an index out of range, so the commands test this result instead
// of checking Current themselves.
TTfItemPtr TTfListModel::CurrentItem() const
{
    return Current >= 0 && Current < Count() ? m_rows[size_t(Current)].Item : nullptr;
}

// Compares by object identity and not by alias, since two rows may carry the same alias, for
// instance after NewFromCurrent. Gives -1 when no row holds the item.
int TTfListModel::IndexOf(const TTfItem* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_rows[size_t(i)].Item.get() == item)
            return i;
    return -1;
}

QString TTfListModel::ColumnText(const TTfItem& item, int column) const
{
    if (column == 0)
        return item.Alias;
    if (column == 1)
        return item.Caption;
    switch (ThirdColumn) {
    case TF_COL_SCREEN_FORM: return item.ScreenForm;
    case TF_COL_PRIORITY: return QString::number(item.Priority);
    default: return item.TblAlias;
    }
}

// The sort key is exactly the text shown in the sorted column. Priorities therefore sort as text:
// "10" comes before "9".
QString TTfListModel::KeyOf(const TTfItem& item) const
{
    return ColumnText(item, SortColumn);
}

void TTfListModel::Sort()
{
    // A stable sort leaves rows with equal keys in their previous order, so sorting again does not
    // shuffle them.
    std::stable_sort(m_rows.begin(), m_rows.end(), TfKeyLess);
}

// Expects rows already in key order. The new row goes after those with an equal key: inserting "b"
// into "a", "B", "c" gives index 2. Current is not adjusted here; callers set it from the returned
// index.
int TTfListModel::InsertRow(const TTfListRow& row)
{
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), row, TfKeyLess);
    const int index = int(at - m_rows.begin());
    m_rows.insert(at, row);
    return index;
}

void TTfListModel::RekeyAll()
{
    // The current row is remembered by its item, because sorting moves rows and the old index
    // would then point at another one.
    const TTfItemPtr current = CurrentItem();
    for (TTfListRow& row : m_rows)
        row.Key = KeyOf(*row.Item);
    Sort();
    Current = current ? IndexOf(current.get()) : -1;
}

void TTfListModel::Fill()
{
    // Remembered here for CanDelete, which compares against this value, so the model has to be
    // filled before deletion rights are asked for.
    m_systemPriority = GetTblPriorities().System;
    TTfList list;
    Man.ListAliases(list);
    // The rows are built anew, which drops every selection mark and puts Current on the first row.
    // A caller that wants another position sets it afterwards, as Delete does.
    m_rows.clear();
    m_rows.reserve(list.size());
    for (const TTfListEntry& entry : list)
        if (entry.Item)
            m_rows.push_back({KeyOf(*entry.Item), entry.Item, false});
    Sort();
    Current = m_rows.empty() ? -1 : 0;
    SetSelectionState(!m_rows.empty());
    Notify();
}

QString TTfListModel::CountText() const
{
    QString text = TfListString(TFL_Count).arg(Count());
    if (MultiSelect)
        text += QStringLiteral("     Выделено: ") + QString::number(SelectedCount());
    return text;
}

QString TTfListModel::CaptionText() const
{
    const TTfItemPtr item = CurrentItem();
    return item ? kCaptionPrefix + item->DatFile + QLatin1Char(')') : kCaptionPrefix;
}

// Tells the caller whether the state has to be applied. m_stateApplied makes the first application
// count even when hasSelection equals the stored value.
bool TTfListModel::SetSelectionState(bool hasSelection)
{
    if (m_stateApplied && hasSelection == m_hasSelection)
        return false;
    m_stateApplied = true;
    m_hasSelection = hasSelection;
    return true;
}

TTfListButtons TTfListModel::Buttons() const
{
    TTfListButtons b;
    const bool on = m_hasSelection;
    b.Chng = on;
    if (ReadOnlyMode) {
        b.New = b.NewFrom = b.Del = b.Import = b.Open = b.TblMan = b.Comp = b.CompD = b.CompL = false;
    } else {
        // New, Import and TblMan are not touched in this branch and keep the defaults of
        // TTfListButtons, since they do not depend on a selected row.
        b.NewFrom = b.Del = b.Open = b.Comp = b.CompD = b.CompL = on;
    }
    return b;
}

QString TTfListModel::ChngCaption() const
{
    return ReadOnlyMode ? QStringLiteral("Просмотр...") : QStringLiteral("&Редактировать...");
}

bool TTfListModel::OkEnabled() const
{
    // With multiple selection only marked rows count, so a current row alone is not enough.
    // Otherwise any non-empty list will do.
    return MultiSelect ? SelectedCount() > 0 : Count() > 0;
}

int TTfListModel::SelectedCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const TTfListRow& r) { return r.Selected; }));
}

void TTfListModel::SetSelected(int index, bool selected)
{
    if (index >= 0 && index < Count())
        m_rows[size_t(index)].Selected = selected;
}

QStringList TTfListModel::SelectedAliases() const
{
    QStringList aliases;
    for (const TTfListRow& row : m_rows)
        if (row.Selected)
            aliases << row.Item->Alias;
    return aliases;
}

void TTfListModel::Choose()
{
    if (const TTfItemPtr item = CurrentItem())
        ChosenAlias = item->Alias;
}

void TTfListModel::SortBy(int column)
{
    // Choosing the column already sorted by does nothing; the direction is never reversed. Valid
    // columns are 0 to 2.
    if (column == SortColumn || column < 0 || column > 2)
        return;
    SortColumn = column;
    RekeyAll();
    Notify();
}

void TTfListModel::SetThirdColumn(int thirdColumn)
{
    ThirdColumn = thirdColumn;
    // Only column 2 changes its text with the third column's kind, so keys built from the alias or
    // the caption stay valid.
    if (SortColumn == 2)
        RekeyAll();
    Notify();
}

void TTfListModel::RefreshSelectedRow()
{
    if (Current < 0 || Current >= Count())
        return;
    // Only the key is renewed. The row keeps its place until the next Sort, so it does not jump
    // away under the user.
    TTfListRow& row = m_rows[size_t(Current)];
    row.Key = KeyOf(*row.Item);
    Notify();
}

// ---------------------------------------------------------------------------
// New, edit, delete, open

TTfItemPtr TTfListModel::AddCatalogueItem()
{
    // The item joins the catalogue at once with an empty alias. New marks it as not yet stored;
    // Delete and the checks after the editor depend on that mark.
    TTfItemPtr item = Man.GetItems().AddItem(QString());
    item->Priority = TfWorkingPriority();
    item->New = true;
    return item;
}

// Delete works on the current row, so the item's row is made current first. Passing false skips
// the question to the user, and because the item is still New the deletion rights are not asked
// either.
void TTfListModel::RemoveEntry(const TTfItemPtr& item)
{
    const int index = IndexOf(item.get());
    if (index >= 0)
        Current = index;
    Delete(nullptr, false);
}

void TTfListModel::New(QObject* owner)
{
    // An empty key: the row comes first until it is saved.
    const TTfItemPtr item = AddCatalogueItem();
    Current = InsertRow({QString(), item, false});
    SetSelectionState(true);
    Notify();
    EditSelected(owner);
}

void TTfListModel::NewFromCurrent(QObject* owner)
{
    const TTfItemPtr source = CurrentItem();
    if (!source)
        return;
    TTfInfo info;
    try {
        // Loaded before anything is added, so a description that cannot be read leaves the
        // catalogue and the list as they were.
        Man.LoadTfInfo(source->Alias, info, false, true, true);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return;
    }
    const TTfItemPtr item = AddCatalogueItem();
    // The copy starts with the source's alias, and the description is bound to the new item before
    // the editor opens, so that it no longer refers to the source's item.
    item->Alias = source->Alias;
    info.SetNew(true);
    info.Item = item;
    Current = InsertRow({QString(), item, false});
    SetSelectionState(true);
    Notify();
    Man.EditTfInfo(owner, item, false, &info);
    // The editor's outcome is read from the item: still New means that nothing was stored, and the
    // row and the catalogue item are taken out again.
    if (item->New)
        RemoveEntry(item);
    else
        Notify();
}

void TTfListModel::EditSelected(QObject* owner)
{
    const TTfItemPtr item = CurrentItem();
    if (!item)
        return;
    SetArrowCursor();
    // Either the list's own mode or the item's file and priority can turn the editor into a
    // viewer.
    const bool readOnly = ReadOnlyMode || TblIsReadOnlyByPriority(Man.UsePriorities(), item->ReadOnlyFile, item->Priority);
    Man.EditTfInfo(owner, item, readOnly);
    if (item->New)
        RemoveEntry(item);
    else
        Notify();
}

bool TTfListModel::CanDelete(const TTfItem& item) const
{
    // The priority must lie above the system one and not below the working one. With System 1 and
    // Working 3, an item of priority 2 is refused and one of priority 3 is accepted, unless its
    // file is read-only.
    return item.Priority > m_systemPriority && item.Priority >= TfWorkingPriority() && !item.ReadOnlyFile;
}

void TTfListModel::Delete(QObject*, bool withSender)
{
    const TTfItemPtr item = CurrentItem();
    if (!item)
        return;
    // A row never saved always goes; a stored one only when it may be changed.
    if (!item->New && (ReadOnlyMode || !CanDelete(*item)))
        return;
    if (withSender
        && ShowMessageBox(QStringLiteral("Удалить шаблон?"), QStringLiteral("Внимание"), MB_YESNO | MB_ICONQUESTION)
               != IDYES)
        return;
    // Fill puts Current back to 0, so the old position is kept and then limited to the last row.
    // Deleting index 4 of five rows leaves four, and min(4, 3) selects index 3.
    const int old = Current;
    try {
        Man.DeleteTfInfo(item, true);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return;
    }
    Fill();
    if (!m_rows.empty())
        Current = std::min(old, Count() - 1);
    Notify();
}

bool TTfListModel::Open(QObject* owner)
{
    const TTfItemPtr item = CurrentItem();
    if (!item || ReadOnlyMode)
        return false;
    Q_UNUSED(owner);
    // Owned by the application, not by the list that closes after it.
    return Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any);
}

// ---------------------------------------------------------------------------
// Files of other catalogues

bool TTfListModel::OwnFile(const QString& path) const
{
    // Canonical paths make different spellings of, or links to, one file compare equal. Qt returns
    // an empty path for a file that does not exist, so the argument has to name an existing file;
    // ChooseDatFile asks the dialog for one.
    const QString chosen = QFileInfo(path).canonicalFilePath();
    for (const TTblDatFile& file : Man.DatFiles())
        if (QFileInfo(file.Path).canonicalFilePath().compare(chosen, Qt::CaseInsensitive) == 0)
            return true;
    return QFileInfo(Man.CurrentFile()).canonicalFilePath().compare(chosen, Qt::CaseInsensitive) == 0;
}

// An empty result means either that the user cancelled or that the file belongs to this catalogue
// already. Only the second case sets refused, after its message has been shown.
QString TTfListModel::ChooseDatFile(QObject*, bool& refused)
{
    refused = false;
    if (Man.ImportFolder.isEmpty())
        Man.ImportFolder = GetDefaultDatFolder();
    QString fileName = QStringLiteral("Tfman");
    const bool chosen = ShowOpenFileDialog(fileName, QStringLiteral("Выбор файла с шаблонами табличных форм"),
                                           OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                                           Man.ImportFolder, QStringLiteral("(*.dat)|*.dat"), 1, QStringLiteral("DAT"));
    // The folder the user ended in, whatever the dialog's outcome.
    Man.ImportFolder = LastDialogFolder();
    if (!chosen)
        return QString();
    if (OwnFile(fileName)) {
        ShowErrorBox(TfListString(TFL_FileInUse).arg(fileName), QStringLiteral("Сообщение"));
        refused = true;
        return QString();
    }
    return fileName;
}

bool TTfListModel::SaveNewEntry(TTfInfo& info, const TTfItemPtr& item)
{
    try {
        Man.SaveTfInfo(info, true);
        return true;
    } catch (const std::exception& e) {
        // Nothing reached the file: the row and the item go again.
        RemoveEntry(item);
        ShowExceptionMessage(&e);
        return false;
    }
}

// Adds the catalogue item and its row but neither saves nor notifies; both are left to the caller.
// The caller must also remove the entry if the save fails.
TTfItemPtr TTfListModel::AddImported(TTfInfo& info)
{
    const TTfItemPtr item = AddCatalogueItem();
    item->Alias = info.Alias;
    item->Caption = info.Caption;
    item->TblAlias = info.TblAlias;
    item->ScreenForm = info.ScreenForms;
    info.SetNew(true);
    info.Item = item;
    // Unlike New, the row gets its real key, because alias and caption are already known, and so
    // it appears in its sorted place.
    Current = InsertRow({KeyOf(*item), item, false});
    SetSelectionState(true);
    return item;
}

void TTfListModel::Import(QObject* owner)
{
    if (ReadOnlyMode)
        return;
    bool refused = false;
    const QString path = ChooseDatFile(owner, refused);
    if (path.isEmpty())
        return;
    std::unique_ptr<TTfMan> other = OpenOtherTfCatalogue(path, TfWorkingPriority(), true, true);
    if (!other)
        return;
    QStringList chosen;
    QString alias;
    // Passing the list makes the other catalogue's window a multiple choice. In that case only the
    // list is filled; alias merely marks the call as a chooser and stays empty.
    if (!other->ExecuteMaster(owner, &alias, &chosen, true, true))
        return;
    TTfInfo info;
    for (const QString& name : chosen) {
        info.Clear();
        try {
            other->LoadTfInfo(name, info, false, false, false);
        } catch (const std::exception& e) {
            // Named, not silent: what was imported before stays.
            ShowExceptionMessage(&e);
            break;
        }
        // Must be asked before AddImported, which puts an item with this very alias into the
        // catalogue and would make the answer true for each form.
        const bool present = Man.FindItem(info.Alias) != nullptr;
        const TTfItemPtr item = AddImported(info);
        Notify();
        // An alias already in use is not saved directly. The user gets the editor with the
        // imported description to give another name, and the entry goes if the editor stored
        // nothing.
        if (present) {
            ShowInfoBox(TfListString(TFL_AliasInUse).arg(info.Alias), QString());
            // A description the editor stored stays, whatever closed the editor.
            Man.EditTfInfo(owner, item, false, &info);
            if (item->New)
                RemoveEntry(item);
        } else {
            SaveNewEntry(info, item);
        }
        Notify();
    }
}

void TTfListModel::CompareDescriptions(QObject* owner, bool different)
{
    const TTfItemPtr current = CurrentItem();
    if (!current || ReadOnlyMode)
        return;
    const QString alias = current->Alias;
    bool refused = false;
    const QString path = ChooseDatFile(owner, refused);
    QCoreApplication::processEvents();
    // "Сравнить разные" without a file compares inside this catalogue.
    if (path.isEmpty() && !different)
        return;
    std::unique_ptr<TTfMan> other;
    if (!path.isEmpty()) {
        other = OpenOtherTfCatalogue(path, 0, false, true);
        if (!other)
            return;
    }
    // One reference serves both cases: the other file's catalogue, or this one when two of its own
    // forms are compared.
    TTfMan& right = other ? *other : Man;
    QString rightAlias = alias;
    if (different) {
        const TTfItemPtr chosen = right.SelectTableForm(owner, QString(), false, alias);
        if (!chosen)
            return;
        rightAlias = chosen->Alias;
    }
    TTfInfo mine;
    TTfInfo theirs;
    // Copied while the catalogue is alive: other.reset() runs before the comparison, and after it
    // the reference right may no longer be used.
    const QString rightFile = right.CurrentFile();
    try {
        Man.LoadTfInfo(alias, mine, false, false, false);
        right.LoadTfInfo(rightAlias, theirs, false, false, false);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return;
    }
    other.reset();
    // Starts as "stop", so nothing is imported unless the comparison explicitly sets CMP_IMPORT.
    int code = CMP_STOP;
    CompareTfInfo(mine, theirs, Man.CurrentFile(), rightFile, code);
    if (code != CMP_IMPORT)
        return;
    // The right-hand content replaces the current form under the current alias. Comparing A with B
    // and importing stores B's content as A; B itself is not changed.
    theirs.Alias = alias;
    theirs.SetNew(false);
    theirs.Item = current;
    try {
        // The item takes the other caption with the save, not before.
        Man.SaveTfInfo(theirs, true);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return;
    }
    if (SortColumn == 1) {
        const int index = IndexOf(current.get());
        if (index >= 0)
            m_rows[size_t(index)].Key = KeyOf(*current);
        Current = index;
    }
    Notify();
}

// Works in three steps: read the descriptions of both sides, compare them pair by pair, then offer
// the forms that only the other file has. Cancelling any question ends the whole run, but what was
// imported before stays.
void TTfListModel::CompareLists(QObject* owner)
{
    if (ReadOnlyMode)
        return;
    const TTfItemPtr remembered = CurrentItem();
    bool refused = false;
    const QString path = ChooseDatFile(owner, refused);
    QCoreApplication::processEvents();
    if (path.isEmpty())
        return;
    std::unique_ptr<TTfMan> other = OpenOtherTfCatalogue(path, 0, false, true);
    if (!other)
        return;
    const QString leftFile = Man.CurrentFile();
    const QString rightFile = other->CurrentFile();
    // Decides the closing message: "no differences" only if nothing ever raised the state,
    // "finished" after differences, and no message at all once stopped.
    enum { Stopped, NoDifferences, DifferencesSeen } state = NoDifferences;
    // Shows the message and returns true when the user pressed Cancel. The result means "stop the
    // run"; after OK the walk goes on with the next entry.
    auto failed = [&](const QString& message) {
        return ShowMessageBox(message, kTfListsCaption, MB_OKCANCEL | MB_ICONINFORMATION) == IDCANCEL;
    };
    // The rows may be re-keyed while they are walked: they are taken by item.
    std::vector<TTfItemPtr> items;
    items.reserve(m_rows.size());
    for (const TTfListRow& row : m_rows)
        items.push_back(row.Item);
    // Every description of both sides read with each file opened once.
    std::vector<std::unique_ptr<TTfInfo>> mine(items.size());
    std::vector<std::unique_ptr<TTfInfo>> theirs(items.size());
    // A pair that failed keeps its own error (an abort's may be empty).
    std::vector<std::optional<QString>> errors(items.size());
    TAliasIndex ownIndex(Man);
    const TAliasIndex otherIndex(*other);
    {
        // Maps positions in the shorter loading lists back to items. If the second of three items
        // has no partner, paired is {0, 2}, and k = 1 stands for i = 2.
        std::vector<size_t> paired;
        std::vector<TTfItemPtr> leftItems, rightItems;
        std::vector<TTfInfo*> leftInfos, rightInfos;
        for (size_t i = 0; i < items.size(); ++i) {
            mine[i] = std::make_unique<TTfInfo>();
            theirs[i] = std::make_unique<TTfInfo>();
            const TTfItemPtr partner = otherIndex.Find(items[i]->Alias);
            if (!partner) {
                // A form missing from the other file is recorded as an error, so it is reported in
                // its turn during the comparison and counts as a difference.
                errors[i] = ETfError::ResFmt(TFS_NoTfInfo, items[i]->Alias).Message();
                continue;
            }
            paired.push_back(i);
            leftItems.push_back(items[i]);
            leftInfos.push_back(mine[i].get());
            rightItems.push_back(partner);
            rightInfos.push_back(theirs[i].get());
        }
        try {
            Man.LoadTfInfos(leftItems, leftInfos, false);
            other->LoadTfInfos(rightItems, rightInfos, false);
        } catch (const std::exception&) {
            // One unreadable description must not fail the others: the
            // pairs are read again one by one.
            for (size_t k = 0; k < paired.size(); ++k) {
                const size_t i = paired[k];
                // Fresh objects, because the failed joint load may have left some descriptions
                // partly filled.
                mine[i] = std::make_unique<TTfInfo>();
                theirs[i] = std::make_unique<TTfInfo>();
                try {
                    Man.LoadTfInfoFromItem(leftItems[k], *mine[i], false, false, false);
                    other->LoadTfInfoFromItem(rightItems[k], *theirs[i], false, false, false);
                } catch (const std::exception& e) {
                    errors[i] = TfErrorText(e);
                }
            }
        }
    }
    for (size_t i = 0; i < items.size() && state != Stopped; ++i) {
        const TTfItemPtr& item = items[i];
        int code = CMP_MORE;
        // The error is tested by its presence, not by its text: an exception with an empty message
        // must still count as a failure.
        std::optional<QString> error = errors[i];
        if (!error) {
            try {
                CompareTfInfo(*mine[i], *theirs[i], leftFile, rightFile, code);
            } catch (const std::exception& e) {
                error = TfErrorText(e);
            }
        }
        const QString message = error.value_or(QString());
        // A failed pair takes the code -1, so it shares the question below with a comparison that
        // itself returned -1.
        if (error)
            code = -1;
        if (code == CMP_STOP) {
            state = Stopped;
            break;
        }
        if (code == -1 && failed(message)) {
            state = Stopped;
            break;
        }
        if (code == CMP_IMPORT) {
            TTfInfo& info = *theirs[i];
            info.Alias = item->Alias;
            info.SetNew(false);
            info.Item = item;
            try {
                Man.SaveTfInfo(info, true);
                const int index = IndexOf(item.get());
                // Aliases stay the same in an import, so for these two columns only a sort by
                // caption needs a new key. The rows are put in order once, after the loop.
                if (SortColumn == 1 && index >= 0) {
                    m_rows[size_t(index)].Key = KeyOf(*item);
                    QCoreApplication::processEvents();
                }
            } catch (const std::exception& e) {
                if (failed(TfErrorText(e))) {
                    state = Stopped;
                    break;
                }
            }
        }
        // Codes 0 and 1 leave the state alone. Anything above, or a negative code such as the -1
        // of a failed pair, means the lists differ.
        if (code > 1 || code < 0)
            state = DifferencesSeen;
    }
    Sort();
    // Sorting may have moved the row that was current at the start, so it is found again by its
    // item.
    Current = remembered ? IndexOf(remembered.get()) : (Count() ? 0 : -1);
    if (state != Stopped) {
        // A copy of the item pointers, so that the walk with its message boxes does not depend on
        // the live collection.
        std::vector<TTfItemPtr> candidates;
        for (int i = 0; i < other->GetItems().Count(); ++i)
            candidates.push_back(other->GetItems().GetItem(i));
        for (const TTfItemPtr& candidate : candidates) {
            // The index covers the whole own catalogue and not just the rows. It also holds forms
            // imported by this loop, so "DOC" is not offered after "Doc" has been taken.
            if (ownIndex.Find(candidate->Alias))
                continue;
            // A form that exists only in the other file is a difference, whatever the user
            // answers.
            state = DifferencesSeen;
            const int answer = ShowMessageBox(QStringLiteral("Новая форма: ") + candidate->Alias + QStringLiteral("\n\"")
                                                  + candidate->Caption + QStringLiteral("\"\nБудем импортировать?"),
                                              kTfListsCaption, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
            if (answer == IDCANCEL) {
                state = Stopped;
                break;
            }
            if (answer != IDYES)
                continue;
            try {
                TTfInfo info;
                other->LoadTfInfo(candidate->Alias, info, false, false, false);
                const TTfItemPtr item = AddImported(info);
                // The inner handler only undoes the entry and passes the error on; the outer one
                // asks whether to continue. A description that fails to load goes straight to the
                // outer one, as no entry exists yet.
                try {
                    Man.SaveTfInfo(info, true);
                } catch (...) {
                    RemoveEntry(item); // nothing reached the file
                    throw;
                }
                ownIndex.Add(item);
                Current = IndexOf(item.get());
            } catch (const std::exception& e) {
                if (failed(TfErrorText(e))) {
                    state = Stopped;
                    break;
                }
            }
            Notify();
        }
    }
    other.reset();
    Notify();
    if (state == NoDifferences)
        ShowMessageBox(QStringLiteral("Различий не выявлено"), kTfListsCaption, MB_OK | MB_ICONINFORMATION);
    else if (state == DifferencesSeen)
        ShowMessageBox(QStringLiteral("Просмотр закончен..."), kTfListsCaption, MB_OK | MB_ICONINFORMATION);
}

// ---------------------------------------------------------------------------
// The catalogue's list window

bool TTfMan::ExecuteMaster(QObject* owner, QString* outAlias, QStringList* resultList, bool importing, bool choosing)
{
    // The hook is put back after the window has closed, on the error path too, so a handler set
    // while the window ran does not outlive it.
    const std::function<void()> savedHook = OnSaved;
    TTfMasterRun run;
    // outAlias alone decides whether this is a chooser; without it, importing and resultList have
    // no effect.
    run.Chooser = outAlias != nullptr;
    run.Importing = run.Chooser && importing;
    run.MultiSelect = run.Chooser && resultList != nullptr;
    // Importing goes before choosing: a call with both set, as Import makes, gets the import
    // caption.
    const int caption = run.Importing ? TFL_ImportCaption : run.Chooser && choosing ? TFL_ChooserCaption
                                                                                     : TFL_MasterCaption;
    run.Caption = TfListString(caption).arg(CurrentFile());
    // A chooser for an import or a choice only views; descriptions change
    // only in the administrator mode.
    run.ReadOnly = (run.Chooser && (importing || choosing)) || !IsSupervisorMode();
    bool confirmed = false;
    try {
        confirmed = TService<ITableFormMasterWindow>::Get().Run(*this, owner, run);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        confirmed = false;
    }
    OnSaved = savedHook;
    // Without a chooser there is nothing to confirm, so the result is true even when the window
    // failed and its error was shown.
    if (!run.Chooser)
        return true;
    if (!confirmed)
        return false;
    // Only one output is filled: with a list, the aliases are appended to it and outAlias is left
    // as it was.
    if (resultList)
        *resultList << run.ChosenAliases;
    else
        *outAlias = run.ChosenAlias;
    return true;
}
