/*
 * Keeps a list of table descriptions as rows and searches, adds, edits, deletes, imports and
 * compares them. Fill builds the rows from the catalogue Man; later operations change the
 * catalogue first, then insert, move or rebuild rows and call Notify to tell a listener. A row
 * caches its sort key, the text of the sort column, so the key has to be renewed when that text
 * changes. Current is a plain index that insertions and sorts make stale, so longer operations
 * hold the item and look its row up again. Import and the comparisons open a second, temporary
 * catalogue over a chosen file.
 */
#include "tableforms/TblList.h"

#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "configbase/ConfigBase.h"
#include "tableforms/TblCompare.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <exception>
#include <memory>

namespace {

const QString kListsCaption = QStringLiteral("Сравнение списков");

// Case is ignored, so "abc" and "ABC" are equal keys. Sort and InsertRow have to share this
// ordering, because the binary search in InsertRow works only on rows sorted by the same rule.
bool KeyLess(const TTblListRow& a, const TTblListRow& b)
{
    return a.Key.compare(b.Key, Qt::CaseInsensitive) < 0;
}

// Asked for afresh on every call, unlike the system priority, which Fill keeps in m_systemPriority
// until the next Fill.
int WorkingPriority()
{
    return GetTblPriorities().Working;
}

QString ErrorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// The two numbers add up to 310 in every case (220 + 90, 230 + 80, 240 + 70), so changing one
// alone changes the sum. An unknown code is laid out as the table type, matching the default in
// ColumnText.
TThirdColumnLayout ThirdColumnLayout(int thirdColumn)
{
    switch (thirdColumn) {
    case TBL_COL_DATABASE: return {QStringLiteral("База данных"), 220, 90};
    case TBL_COL_DBMS: return {QStringLiteral("СУБД"), 230, 80};
    case TBL_COL_PRIORITY: return {QStringLiteral("Приоритет"), 240, 70};
    default: return {QStringLiteral("Тип"), 240, 70};
    }
}

TTblListModel::TTblListModel(TTblMan& man) : Man(man) {}

void TTblListModel::Notify()
{
    if (Changed)
        Changed();
}

// Null when Current is -1 or past the end, so callers can test the item instead of checking the
// index.
TTblItemPtr TTblListModel::CurrentItem() const
{
    return Current >= 0 && Current < Count() ? m_rows[size_t(Current)].Item : nullptr;
}

// Compares by identity and not by alias, because during an import two entries can carry the same
// alias. The answer is -1 for an entry that is not listed.
int TTblListModel::IndexOf(const TTblItem* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_rows[size_t(i)].Item.get() == item)
            return i;
    return -1;
}

QString TTblListModel::ColumnText(const TTblItem& item, int column) const
{
    const TTblInfo& info = *item.TblInfo;
    if (column == 0)
        return info.Alias;
    if (column == 1)
        return info.Caption;
    switch (ThirdColumn) {
    case TBL_COL_DATABASE: return info.DbAlias;
    case TBL_COL_DBMS: return GetServerTypeName(info.ServerType);
    case TBL_COL_PRIORITY: return QString::number(item.Priority);
    default: return info.TableType;
    }
}

// The key is the text the sort column shows: with SortColumn 2 and ThirdColumn TBL_COL_DBMS, for
// example, it is the server type's name. A change of either setting therefore makes the cached
// keys stale.
QString TTblListModel::KeyOf(const TTblItem& item) const
{
    return ColumnText(item, SortColumn);
}

void TTblListModel::Sort()
{
    // The stable sort keeps entries with equal keys in the order they had. While m_sorted is off,
    // as during CompareLists, the rows stay where they are.
    if (m_sorted)
        std::stable_sort(m_rows.begin(), m_rows.end(), KeyLess);
}

// In a sorted list the row goes behind its equals: "b" put into "A", "B", "B", "C" lands at index
// 3. Otherwise unsortedAt decides, clamped to 0..Count(), so Count() appends. The index is taken
// before the insertion, which invalidates the iterator.
int TTblListModel::InsertRow(const TTblListRow& row, int unsortedAt)
{
    const auto at = m_sorted ? std::upper_bound(m_rows.begin(), m_rows.end(), row, KeyLess)
                             : m_rows.begin() + std::clamp(unsortedAt, 0, Count());
    const int index = int(at - m_rows.begin());
    m_rows.insert(at, row);
    return index;
}

int TTblListModel::Insert(const TTblItemPtr& item)
{
    return InsertRow({item ? KeyOf(*item) : QString(), item, false}, Count());
}

// Takes the entry out and puts it back by its key.
void TTblListModel::Reposition(int index)
{
    // Covers the -1 that IndexOf gives for an entry no longer listed.
    if (index < 0 || index >= Count())
        return;
    TTblListRow row = m_rows[size_t(index)];
    row.Key = KeyOf(*row.Item);
    m_rows.erase(m_rows.begin() + index);
    // The moved entry becomes the current one. With sorting off it returns to its old index, and
    // only its key is new.
    Current = InsertRow(row, index);
}

void TTblListModel::RekeyAll()
{
    // The current entry is remembered by item, since sorting moves the rows under the index.
    const TTblItemPtr current = CurrentItem();
    for (TTblListRow& row : m_rows)
        row.Key = KeyOf(*row.Item);
    Sort();
    Current = current ? IndexOf(current.get()) : -1;
}

// Rebuilds the rows from the catalogue, which drops the selection marks and the search result and
// makes the first row current. A caller that wants another row current has to set it afterwards
// and notify again, as Delete does.
void TTblListModel::Fill()
{
    m_systemPriority = GetTblPriorities().System;
    TTblList list;
    Man.FillList(list, false);
    m_rows.clear();
    m_rows.reserve(list.size());
    // The keys follow the sort column, whatever column the list was sorted by.
    for (const TTblListEntry& entry : list)
        if (entry.Item)
            m_rows.push_back({KeyOf(*entry.Item), entry.Item, false});
    Sort();
    FoundIndex = -1;
    if (m_rows.empty()) {
        Current = -1;
        EnableItemButtons(false);
    } else {
        Current = 0;
        EnableItemButtons(true);
    }
    Notify();
}

QString TTblListModel::CountText() const
{
    QString text = QStringLiteral("%1 шаблон(а,ов)").arg(Count());
    if (MultiSelect)
        text += QStringLiteral("     Выделено: ") + QString::number(SelectedCount());
    return text;
}

QString TTblListModel::CaptionText() const
{
    const TTblItemPtr item = CurrentItem();
    return QStringLiteral("Таблицы баз данных [") + (item ? item->DatFile : QString()) + QLatin1Char(']');
}

// Tells whether the state changed. m_buttonsApplied lets the first call count as a change even
// when it asks for the value the flag already holds.
bool TTblListModel::EnableItemButtons(bool on)
{
    if (m_buttonsApplied && on == m_itemButtonsOn)
        return false;
    m_buttonsApplied = true;
    m_itemButtonsOn = on;
    return true;
}

// Changing an entry stays possible in view-only mode because EditCurrent then opens it read-only.
// New and Import do not depend on there being an entry, so outside that mode they keep their
// defaults.
TTblListButtons TTblListModel::Buttons() const
{
    TTblListButtons b;
    const bool on = m_itemButtonsOn;
    b.Chng = on;
    if (ViewOnly) {
        b.New = b.NewFrom = b.Del = b.Import = b.Comp = b.CompD = b.CompL = false;
        b.AliasPanel = false;
    } else {
        b.NewFrom = b.Del = b.Comp = b.CompD = b.CompL = on;
    }
    return b;
}

bool TTblListModel::OkEnabled() const
{
    return MultiSelect ? SelectedCount() > 0 : Count() > 0;
}

int TTblListModel::SelectedCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const TTblListRow& r) { return r.Selected; }));
}

void TTblListModel::SetSelected(int index, bool selected)
{
    if (index >= 0 && index < Count())
        m_rows[size_t(index)].Selected = selected;
}

// The aliases come in row order, not in the order of selection.
QStringList TTblListModel::SelectedAliases() const
{
    QStringList aliases;
    for (const TTblListRow& row : m_rows)
        if (row.Selected)
            aliases << row.Item->TblInfo->Alias;
    return aliases;
}

void TTblListModel::Choose()
{
    if (const TTblItemPtr item = CurrentItem())
        ChosenAlias = item->TblInfo->Alias;
}

void TTblListModel::SortBy(int column)
{
    if (column == SortColumn || column < 0 || column > 2)
        return;
    SortColumn = column;
    RekeyAll();
    Notify();
}

void TTblListModel::SetThirdColumn(int thirdColumn)
{
    ThirdColumn = thirdColumn;
    // The keys depend on the third column only while the list is sorted by it; otherwise the order
    // still holds.
    if (SortColumn == 2)
        RekeyAll();
    Notify();
}

void TTblListModel::RefreshCurrentItem()
{
    if (Current < 0 || Current >= Count())
        return;
    TTblListRow& row = m_rows[size_t(Current)];
    // Only the key is renewed. The row keeps its place until a later Sort or Reposition.
    row.Key = KeyOf(*row.Item);
    Notify();
}

// ---------------------------------------------------------------------------
// Search

bool TTblListModel::Matches(int index, const QString& upperText) const
{
    // The text has to arrive in upper case, as only the caption and the alias are converted here.
    // An empty text matches nothing, so clearing the search field does not move the current row.
    if (upperText.isEmpty() || index < 0 || index >= Count())
        return false;
    const TTblInfo& info = *m_rows[size_t(index)].Item->TblInfo;
    return info.Caption.toUpper().contains(upperText) || info.Alias.toUpper().contains(upperText);
}

// The sign of step decides which end stops the loop, so it must not be 0. Starting beyond the end
// finds nothing: SearchPrev on row 0 starts at -1, the test -1 >= 0 fails at once and the result
// is -1.
int TTblListModel::Search(const QString& text, int from, int to, int step) const
{
    const QString upper = text.toUpper();
    for (int i = from; step > 0 ? i <= to : i >= to; i += step)
        if (Matches(i, upper))
            return i;
    return -1;
}

int TTblListModel::SearchChanged(const QString& text)
{
    // The current row is kept while it still matches, so typing further letters does not jump back
    // to an earlier match.
    if (Matches(Current, text.toUpper()))
        return Current;
    return Search(text, 0, Count() - 1, 1);
}

int TTblListModel::SearchNext(const QString& text)
{
    return Search(text, Current + 1, Count() - 1, 1);
}

int TTblListModel::SearchPrev(const QString& text)
{
    return Search(text, Current - 1, 0, -1);
}

// A failed search gives -1 and leaves the current row alone.
void TTblListModel::ShowMatch(int index)
{
    if (index < 0)
        return;
    if (MultiSelect)
        FoundIndex = index;
    Current = index;
    Notify();
}

// ---------------------------------------------------------------------------
// New, edit, delete

TTblItemPtr TTblListModel::AddCatalogueItem()
{
    // The entry joins the catalogue at once with an empty alias, but gets no row; the caller has
    // to insert one. The new flag is what the callers test after the editor closes: still set
    // means nothing was saved and the entry has to go.
    TTblItemPtr item = Man.GetItems().AddItem(QString());
    item->Priority = WorkingPriority();
    item->TblInfo->SetNew(true);
    return item;
}

// The item's text fields have to be filled beforehand, because Insert derives the sort key from
// them.
void TTblListModel::AfterNew(const TTblItemPtr& item)
{
    Current = Insert(item);
    EnableItemButtons(true);
    Notify();
}

// Delete works on the current row, so the entry is made current first; it is expected to be in the
// list. No question is asked, and the list is refilled, so indexes held by a caller are stale
// afterwards.
void TTblListModel::RemoveEntry(const TTblItemPtr& item)
{
    const int index = IndexOf(item.get());
    if (index >= 0)
        Current = index;
    Delete(nullptr, false);
}

void TTblListModel::New(QObject* owner)
{
    // An empty key: the entry comes first until it is saved.
    const TTblItemPtr item = AddCatalogueItem();
    Current = InsertRow({QString(), item, false}, Count());
    EnableItemButtons(true);
    Notify();
    EditCurrent(owner);
}

void TTblListModel::NewFromCurrent(QObject* owner)
{
    const TTblItemPtr current = CurrentItem();
    if (!current)
        return;
    const QString alias = current->TblInfo->Alias;
    TTblInfo info;
    // The source is read before the new entry exists, so a load that throws leaves no half-made
    // entry behind.
    Man.LoadTblInfo(alias, info, 0);
    const TTblItemPtr item = AddCatalogueItem();
    item->TblInfo->Alias = alias;
    info.SetNew(true);
    info.Item = item;
    Current = InsertRow({QString(), item, false}, Count());
    EnableItemButtons(true);
    Notify();
    Man.EditTblInfo(owner, item, &info, false);
    if (item->TblInfo->IsNew())
        RemoveEntry(item);
    else
        Notify();
}

void TTblListModel::EditCurrent(QObject* owner)
{
    const TTblItemPtr item = CurrentItem();
    if (!item)
        return;
    // View-only mode forces read-only; otherwise the entry's own mark and priority decide,
    // together with whether the catalogue uses priorities.
    const bool readOnly = ViewOnly || TblIsReadOnlyByPriority(Man.UsePriorities(), item->ReadOnly, item->Priority);
    Man.EditTblInfo(owner, item, nullptr, readOnly);
    if (item->TblInfo->IsNew())
        RemoveEntry(item);
    else
        Notify();
}

// The priority has to be above the system one and at least the working one. With system 10 and
// working 20, an entry of 20 may go, while 15 and 10 may not.
bool TTblListModel::CanDelete(const TTblItem& item) const
{
    return item.Priority > m_systemPriority && item.Priority >= WorkingPriority() && !item.ReadOnly;
}

void TTblListModel::Delete(QObject*, bool withSender)
{
    const TTblItemPtr item = CurrentItem();
    if (!item || !CanDelete(*item))
        return;
    if (withSender
        && ShowMessageBox(QStringLiteral("Удалить описание?"), QStringLiteral("Внимание!"),
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const int old = Current;
    Man.DeleteTblInfo(item, true);
    Fill();
    // Fill has put Current on row 0, so the old place is restored, or the last row if that place
    // is gone: deleting index 4 of 5 rows gives min(4, 3) = 3.
    if (!m_rows.empty())
        Current = std::min(old, Count() - 1);
    Notify();
}

// ---------------------------------------------------------------------------
// Files of other catalogues

bool TTblListModel::OwnFile(const QString& path) const
{
    // Canonical paths make relative forms and symbolic links of one file compare equal. Qt returns
    // an empty string for a file that does not exist, so the path has to name an existing one;
    // ChooseDatFile asks the dialog for that.
    const QString chosen = QFileInfo(path).canonicalFilePath();
    for (const TTblDatFile& file : Man.DatFiles())
        if (QFileInfo(file.Path).canonicalFilePath() == chosen)
            return true;
    return QFileInfo(Man.CurrentFile()).canonicalFilePath() == chosen;
}

// An empty result means either that the dialog was cancelled or, with refused set, that the file
// already belongs to this catalogue.
QString TTblListModel::ChooseDatFile(QObject*, bool& refused)
{
    refused = false;
    if (Man.LastImportFolder.isEmpty())
        Man.LastImportFolder = LastFileFolder();
    QString fileName = QStringLiteral("Tblman");
    if (!ShowOpenFileDialog(fileName, QStringLiteral("Выбор файла с описаниями таблиц"),
                            OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, Man.LastImportFolder,
                            QStringLiteral("(*.dat)|*.dat"), 1, QStringLiteral("DAT")))
        return QString();
    // Remembered before the ownership check, so the next dialog opens in this folder even after a
    // refusal.
    Man.LastImportFolder = QFileInfo(fileName).absolutePath();
    if (OwnFile(fileName)) {
        ShowErrorBox(QStringLiteral("Файл '%1' уже используется").arg(fileName), QStringLiteral("Сообщение"));
        refused = true;
        return QString();
    }
    return fileName;
}

namespace {

// A catalogue over one other file; the load's error is shown, naming the file.
std::unique_ptr<TTblMan> OpenOtherCatalogue(const QString& path, int priority, bool usePriorities)
{
    auto other = std::make_unique<TTblMan>();
    other->SetUsePriorities(usePriorities);
    other->SetCurrentFile(path);
    other->AddDatFile(path, priority);
    // The caller gets null for a failed load and only has to return, since the message has already
    // been shown.
    try {
        other->LoadCatalog();
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return nullptr;
    }
    return other;
}

// Reads the descriptions of one pass over a catalogue with each of its
// files opened once, as LoadTblInfo reads them one by one.
class TPassReader {
public:
    // Only a reference is kept, so the catalogue has to live for as long as Read is called.
    explicit TPassReader(TTblMan& man) : m_man(man) {}
    void Read(const QString& alias, TTblInfo& info)
    {
        const TTblItemPtr item = alias.isEmpty() ? nullptr : m_man.FindItem(alias);
        if (!item) {
            m_man.LoadTblInfo(alias, info, 0);  // raises the catalogue's own error
            return;
        }
        if (!info.ReadParts(Base(item->DatFile), -1, item->TblInfo->Alias, 0, false))
            throw EConfigBase(QStringLiteral("Нет описания таблицы '%1'").arg(alias));
        info.Item = item;
    }

private:
    TConfigBase& Base(const QString& path)
    {
        std::unique_ptr<TConfigBase>& base = m_bases[path];
        // The file enters the map only once it is open. After a failure the slot stays null, so
        // the next description from that file tries to open it again.
        if (!base) {
            auto opened = std::make_unique<TConfigBase>();
            if (!opened->OpenReadOnly(true, path, false, QString(), 0))
                throw EConfigBase(QStringLiteral("Не удалось открыть файл описаний таблиц:\n") + path);
            base = std::move(opened);
        }
        return *base;
    }
    TTblMan& m_man;
    std::map<QString, std::unique_ptr<TConfigBase>> m_bases;
};

} // namespace

// False means the error has been shown and the row is gone, so the caller must not look for it any
// more.
bool TTblListModel::SaveNewEntry(TTblInfo& info, const TTblItemPtr& item)
{
    try {
        Man.SaveTblInfo(info, true);
        return true;
    } catch (const std::exception& e) {
        // Nothing reached the file: the entry goes again.
        RemoveEntry(item);
        ShowExceptionMessage(&e);
        return false;
    }
}

void TTblListModel::Import(QObject* owner)
{
    bool refused = false;
    const QString path = ChooseDatFile(owner, refused);
    if (path.isEmpty())
        return;
    std::unique_ptr<TTblMan> other = OpenOtherCatalogue(path, WorkingPriority(), true);
    if (!other)
        return;
    QStringList chosen;
    QString alias;
    if (!other->ExecuteMaster(owner, &alias, true, &chosen) || chosen.isEmpty())
        return;
    for (const QString& name : chosen) {
        auto info = std::make_shared<TTblInfo>();
        try {
            other->LoadTblInfo(name, *info, 0);
        } catch (const std::exception& e) {
            // One unreadable description does not end the import; the remaining ones are still
            // tried.
            ShowExceptionMessage(&e);
            continue;
        }
        // Has to be asked before the new entry takes the alias, or the lookup could find that
        // entry itself.
        const bool present = Man.FindItem(info->Alias) != nullptr;
        const TTblItemPtr item = AddCatalogueItem();
        TTblInfo& own = *item->TblInfo;
        // These are the texts ColumnText can show besides the priority, so the row gets its proper
        // key before anything is saved.
        own.Alias = info->Alias;
        own.Caption = info->Caption;
        own.TableType = info->TableType;
        own.DbAlias = info->DbAlias;
        own.ServerType = info->ServerType;
        info->SetNew(true);
        info->Item = item;
        AfterNew(item);
        if (present) {
            ShowInfoBox(QStringLiteral("Псевдоним '%1' уже используется.\nВведите другое имя!").arg(info->Alias),
                        QStringLiteral("Сообщение"));
            // The editor receives the imported description so that the user can give it a free
            // alias. Closing it without saving leaves the entry new, and the entry is removed
            // again.
            Man.EditTblInfo(owner, item, info.get(), false);
            if (item->TblInfo->IsNew())
                RemoveEntry(item);
            else
                Reposition(IndexOf(item.get()));
        } else if (SaveNewEntry(*info, item)) {
            // Saving may have changed the text behind the key, so the row is placed anew.
            Reposition(IndexOf(item.get()));
        }
        Notify();
    }
}

void TTblListModel::CompareDescriptions(QObject* owner, bool different)
{
    const TTblItemPtr current = CurrentItem();
    if (!current)
        return;
    const QString alias = current->TblInfo->Alias;
    bool refused = false;
    const QString path = ChooseDatFile(owner, refused);
    QCoreApplication::processEvents();
    // "Сравнить разные" without a file compares inside this catalogue.
    if (path.isEmpty() && !different)
        return;
    std::unique_ptr<TTblMan> other;
    if (!path.isEmpty()) {
        other = OpenOtherCatalogue(path, 0, false);
        if (!other)
            return;
    }
    // Refers either to the opened catalogue or to this one, and is valid only until other is reset
    // below. The file names are copied before that point for the same reason.
    TTblMan& right = other ? *other : Man;
    QString rightAlias = alias;
    if (different) {
        const TTblItemPtr chosen = right.SelectTable(owner, QString(), alias);
        if (!chosen)
            return;
        rightAlias = chosen->TblInfo->Alias;
    }
    auto mine = std::make_unique<TTblInfo>();
    auto theirs = std::make_unique<TTblInfo>();
    // Passing in 0 makes the protocol appear even when the descriptions are equal, so a single
    // comparison gives a visible result.
    int code = CMP_STOP;
    const QString leftFile = Man.CurrentFile();
    const QString rightFile = right.CurrentFile();
    try {
        Man.LoadTblInfo(alias, *mine, 0);
        right.LoadTblInfo(rightAlias, *theirs, 0);
        // Both descriptions are in memory by now, so the other catalogue is released before the
        // protocol window opens. From here on right must not be used if it referred to that
        // catalogue.
        other.reset();
        CompareTblInfo(*mine, *theirs, leftFile, rightFile, code);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return;
    }
    if (code != CMP_IMPORT)
        return;
    // The loaded description is redirected to this catalogue's alias and entry, so that the save
    // replaces the left one even if the right one had another name.
    theirs->Alias = alias;
    theirs->Item = current;
    try {
        // The entry takes the other caption with the save, not before.
        Man.SaveTblInfo(*theirs, true);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return;
    }
    // The import may have brought another caption, which is the key here. An alias key cannot
    // change, since the alias was kept.
    if (SortColumn == 1)
        Reposition(IndexOf(current.get()));
    Notify();
}

void TTblListModel::CompareLists(QObject* owner)
{
    const TTblItemPtr remembered = CurrentItem();
    bool refused = false;
    const QString path = ChooseDatFile(owner, refused);
    QCoreApplication::processEvents();
    if (path.isEmpty())
        return;
    std::unique_ptr<TTblMan> other = OpenOtherCatalogue(path, 0, false);
    if (!other)
        return;
    const QString leftFile = Man.CurrentFile();
    const QString rightFile = other->CurrentFile();
    // 0 means stopped, 1 nothing found so far, 2 something was reported. Pairs answering 1, 2, 1
    // end in 2, and only a run that stays at 1 reports no differences.
    int state = 1;
    bool sortingOff = false;
    // True when the user answers the error with Cancel, which ends the whole run; OK goes on with
    // the next entry.
    auto failed = [&](const QString& message) {
        return ShowMessageBox(message, kListsCaption, MB_OKCANCEL | MB_ICONINFORMATION) == IDCANCEL;
    };
    TPassReader mineReader(Man);
    TPassReader theirReader(*other);
    // The list may grow while it is walked: entries are taken by item.
    std::vector<TTblItemPtr> items;
    items.reserve(m_rows.size());
    for (const TTblListRow& row : m_rows)
        items.push_back(row.Item);
    for (const TTblItemPtr& item : items) {
        const QString alias = item->TblInfo->Alias;
        TTblInfo mine;
        TTblInfo theirs;
        // Passing in CMP_MORE keeps equal pairs silent: no window opens and the code comes back as
        // 1, leaving state as it is.
        int code = CMP_MORE;
        QString message;
        try {
            mineReader.Read(alias, mine);
            theirReader.Read(alias, theirs);
            CompareTblInfo(mine, theirs, leftFile, rightFile, code);
        } catch (const std::exception& e) {
            // Lies outside the CMP_ codes, so a failed pair cannot be taken for an answer of the
            // window.
            code = -1;
            message = ErrorText(e);
        }
        if (code == CMP_STOP) {
            state = 0;
            break;
        }
        if (code == -1) {
            if (failed(message)) {
                state = 0;
                break;
            }
        } else if (code == CMP_IMPORT) {
            theirs.Alias = alias;
            theirs.Item = item;
            try {
                Man.SaveTblInfo(theirs, true);
                if (SortColumn == 1) {
                    // The caption is the key, so an import could move the row. Sorting stays off
                    // until the walk is over: rows keep their places and only the key is renewed.
                    m_sorted = false;
                    sortingOff = true;
                    const int index = IndexOf(item.get());
                    if (index >= 0)
                        m_rows[size_t(index)].Key = KeyOf(*item);
                    QCoreApplication::processEvents();
                }
            } catch (const std::exception& e) {
                if (failed(ErrorText(e))) {
                    state = 0;
                    break;
                }
            }
        }
        // Next, import and failure all count as something reported; CMP_MORE does not.
        if (code > 1 || code < 0)
            state = 2;
    }
    // Reached after a stop too, so sorting comes back on in either case. The flag has to be set
    // before Sort, which does nothing without it, and the remembered entry is then found at its
    // new index.
    if (sortingOff) {
        m_sorted = true;
        Sort();
        Current = remembered ? IndexOf(remembered.get()) : -1;
    }
    if (state >= 1) {
        // The second pass offers the entries found only in the other catalogue. It walks a copy
        // that holds the items themselves, not indexes into that catalogue.
        const std::vector<TTblItemPtr> theirs = [&] {
            std::vector<TTblItemPtr> list;
            for (int i = 0; i < other->GetItems().Count(); ++i)
                list.push_back(other->GetItems().GetItem(i));
            return list;
        }();
        for (const TTblItemPtr& candidate : theirs) {
            const QString alias = candidate->TblInfo->Alias;
            if (Man.FindItem(alias))
                continue;
            // Finding a new description counts as a difference even if the user declines it. The
            // default button is No, so Enter alone imports nothing.
            state = 2;
            const int answer = ShowMessageBox(QStringLiteral("Новое описание: ") + alias + QStringLiteral("\n\"")
                                                  + candidate->TblInfo->Caption
                                                  + QStringLiteral("\"\nБудем импортировать?"),
                                              kListsCaption, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
            if (answer == IDCANCEL) {
                state = 0;
                break;
            }
            if (answer != IDYES)
                continue;
            try {
                TTblInfo info;
                other->LoadTblInfo(alias, info, 0);
                const TTblItemPtr item = AddCatalogueItem();
                item->TblInfo->Alias = info.Alias;
                item->TblInfo->Caption = info.Caption;
                info.SetNew(true);
                info.Item = item;
                Current = Insert(item);
                EnableItemButtons(true);
                // The inner handler takes the unsaved entry back out and passes the error on. The
                // outer one also serves a failed load, where there is no entry to remove yet, and
                // asks whether to continue.
                try {
                    Man.SaveTblInfo(info, true);
                } catch (...) {
                    RemoveEntry(item);
                    throw;
                }
                Reposition(IndexOf(item.get()));
            } catch (const std::exception& e) {
                if (failed(ErrorText(e))) {
                    state = 0;
                    break;
                }
            }
            Notify();
        }
    }
    other.reset();
    Notify();
    // A stopped run, state 0, ends without a closing message.
    if (state == 1)
        ShowMessageBox(QStringLiteral("Различий не выявлено"), kListsCaption, MB_OK | MB_ICONINFORMATION);
    else if (state == 2)
        ShowMessageBox(QStringLiteral("Просмотр закончен..."), kListsCaption, MB_OK | MB_ICONINFORMATION);
}
