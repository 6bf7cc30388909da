/*
 * Holds an edit session on the menu tree: a working copy, m_work, is edited through the selected
 * main item and sub-item, and reaches the TMenuAdmin when SaveMenu hands it over. SelectMain and
 * SelectSub load an item into TMenuItemFields, and StoreMainItem and StoreSubItem check those
 * fields and write them back to the selected items. Access records are tied to items by code and
 * are changed in the TAdmUser during the edit itself, so each change of code has to carry its
 * record along. Most edits end in MarkItemChanged, which sets Changed and moves the touched items
 * to the working layer. Free functions beside the model parse add-in texts, read bitmap sizes and
 * store the application titles.
 */
#include "admin/MenuEditor.h"

#include "admin/AccessEdit.h"
#include "admin/AdmUser.h"
#include "admin/ToolPositions.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"
#include "platform/Exception.h"
#include "platform/ShortCut.h"

#include <QtEndian>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kError = u"Ошибка"_s;
const QString kMenuFile = u"ADMIN.DAT"_s;

// Only the controls' sides have codes: a separator or a control character
// in a code would break the stored path of the item.
bool UsableCode(const QString& code)
{
    if (code.isEmpty())
        return false;
    return std::none_of(code.begin(), code.end(), [](QChar c) { return c == u'\\' || c.category() == QChar::Other_Control; });
}

// An item counts as within itself, so a test against a deleted item also catches a pointer to that
// very item. A null item or a null ancestor gives false.
bool Within(const TCustMenuItem* item, const TCustMenuItem* ancestor)
{
    for (const TCustMenuItem* p = item; p; p = p->Parent())
        if (p == ancestor)
            return true;
    return false;
}

}  // namespace

QString MenuItemDisplayText(const TCustMenuItem& item)
{
    // A caption of a single dash is a separator, so a fixed text stands in for it. Other captions
    // lose their ampersands, which mark accelerator keys.
    if (item.Caption == u"-"_s)
        return u"<ЛИНИЯ>"_s;
    return QString(item.Caption).remove(u'&');
}

QString AddInModuleDisplay(const QString& module)
{
    // The quotes let AddInModuleFromText read back a name that holds blanks: my lib.dll is shown
    // as "my lib.dll" and parsed to my lib.dll again. Without them the parser would stop at the
    // first blank and return my.
    return module.contains(u' ') ? u'"' + module + u'"' : module;
}

QString AddInModuleFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'"')) {
        const qsizetype open = text.indexOf(u'"');
        const qsizetype close = text.indexOf(u'"', open + 1);
        // With an opening quote but no closing one the text is returned whole, quote included,
        // instead of being cut at a guessed place.
        return close < 0 ? text : text.mid(open + 1, close - open - 1);
    }
    const qsizetype blank = text.indexOf(u' ');
    return blank < 0 ? text : text.left(blank);
}

QString AddInFunctionFromText(const QString& text)
{
    const qsizetype blank = text.indexOf(u' ');
    return blank < 0 ? text : text.left(blank);
}

// Reads the size from the header alone; the pixel data is not checked. A zero height still passes,
// so GlyphVariants and StorePicture test for it themselves before they divide by it or keep the
// picture.
bool BitmapSize(const QByteArray& data, int& width, int& height)
{
    width = height = 0;
    // File header (14 bytes) and at least the size fields of the info header.
    if (data.size() < 26 || !data.startsWith("BM"))
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const quint32 headerSize = qFromLittleEndian<quint32>(bytes + 14);
    // The old 12-byte header stores 16-bit sizes at offsets 18 and 20. Headers of 40 bytes and
    // more store signed 32-bit sizes at 18 and 22, hence the two branches.
    if (headerSize == 12) {
        width = qFromLittleEndian<quint16>(bytes + 18);
        height = qFromLittleEndian<quint16>(bytes + 20);
    } else if (headerSize >= 40 && data.size() >= 26) {
        width = qFromLittleEndian<qint32>(bytes + 18);
        // A negative height is legal in a BMP and means that the rows run from top to bottom, so
        // the sign is dropped.
        height = std::abs(qFromLittleEndian<qint32>(bytes + 22));
    } else {
        return false;
    }
    return width > 0 && height >= 0;
}

int GlyphVariants(const QByteArray& bitmap)
{
    int width = 0;
    int height = 0;
    if (!BitmapSize(bitmap, width, height) || height < 1)
        return 1;
    // Variants are taken as squares side by side: 64 by 16 gives 4. A picture taller than wide,
    // such as 16 by 32, divides to 0 and is raised to 1.
    return std::max(1, width / height);
}

// ---------------------------------------------------------------- the model

TMenuEditModel::TMenuEditModel(const TCustMenuItems& items, TAdmUser* users) : m_users(users ? users : &AdmUser())
{
    // Edits are made on this copy, so dropping the model leaves the passed items as they were. The
    // users object is used through a pointer and must outlive the model; a null one falls back to
    // the global AdmUser().
    m_work.Assign(items);
    m_work.DefaultFile = items.DefaultFile;
}

TMenuEditModel::~TMenuEditModel() = default;

int TMenuEditModel::Box(const QString& text, const QString& caption, quint16 flags) const
{
    return ShowOwnedMessageBox(Owner, text, caption, flags);
}

// Keeps the order of the level but leaves out items that Listed rejects. A position in the result
// can therefore differ from the item's index in the level, so the two must not be mixed.
std::vector<TCustMenuItem*> TMenuEditModel::ListedItems(const TCustMenuItems& level) const
{
    std::vector<TCustMenuItem*> items;
    for (int i = 0; i < level.Count(); ++i)
        if (TCustMenuItem* item = level.GetItem(i); item && Listed(*item))
            items.push_back(item);
    return items;
}

std::vector<TCustMenuItem*> TMenuEditModel::ListedMainItems() const
{
    return ListedItems(m_work);
}

QString TMenuEditModel::LayerText(const TCustMenuItem& item)
{
    return QString::number(item.Priority) + u':' + item.FileName;
}

// Finds the record by the item's current code. After a code is changed the old record is no longer
// found this way, which is why callers fetch it before they change the code.
TAccessMenuIt* TMenuEditModel::AccessRecord(const TCustMenuItem* item) const
{
    if (!item)
        return nullptr;
    const int index = m_users->FindMenuAccessItem(item->Code);
    return index >= 0 ? m_users->MenuAccessItem(index) : nullptr;
}

// Returns the item's record and adds one under its code if there is none. With markMade set,
// adding a record counts as a change to the menu; SelectSub and ApplyAccess pass false.
TAccessMenuIt* TMenuEditModel::LookUpRecord(const TCustMenuItem& item, bool markMade)
{
    if (TAccessMenuIt* record = AccessRecord(&item))
        return record;
    TAccessMenuIt* made = m_users->AddMenuAccessItem(item.Code);
    // The current main item is passed as null, and MarkItemChanged then works from the current
    // selection, which includes CurrentMain.
    if (markMade)
        MarkItemChanged(const_cast<TCustMenuItem*>(&item) == CurrentMain ? nullptr : const_cast<TCustMenuItem*>(&item));
    return made;
}

bool TMenuEditModel::Deletable(const TCustMenuItem* item) const
{
    return item && item->Priority >= GetDatFilePaths()->GetWritablePriority();
}

TMenuItemFields TMenuEditModel::SelectMain(TCustMenuItem* item)
{
    // The selection is set before LookUpRecord runs, because a newly made record is reported
    // through MarkItemChanged, which relies on CurrentMain, and a leftover CurrentSub would be
    // marked too.
    CurrentMain = item;
    CurrentSub = nullptr;
    TMenuItemFields fields;
    if (!item)
        return fields;
    LookUpRecord(*item, true);
    Tracking = false;
    fields.Code = item->Code;
    fields.Caption = item->Caption;
    fields.Prefix = item->MergePrefix;
    fields.NoDelete = item->NoDelete;
    fields.WindowMenu = item->WindowMenu;
    fields.Hidden = item->Hidden;
    // Gives a main item without children an empty level, so that AddSubItem has somewhere to add
    // the first one.
    if (!item->SubItems)
        item->SubItems = std::make_unique<TCustMenuItems>(item);
    Tracking = true;
    return fields;
}

TMenuItemFields TMenuEditModel::SelectSub(TCustMenuItem* item)
{
    // Tracking is switched off while fields are loaded and then put back to its former value, so a
    // call made with tracking already off does not turn it on.
    const bool tracking = Tracking;
    Tracking = false;
    CurrentSub = item;
    TMenuItemFields fields;
    if (item) {
        fields.Code = item->Code;
        fields.Caption = item->Caption;
        fields.Prefix = item->MergePrefix;
        fields.NoDelete = item->NoDelete;
        fields.Hidden = item->Hidden;
        // Items that own a submenu carry no action, so their shortcut, tool button, picture and
        // kind fields keep the defaults of TMenuItemFields.
        if (!item->SubItems) {
            fields.ShortCut = item->ShortCut;
            fields.SystemProcedure = std::max(0, item->SystemProcedure);
            fields.Kind = item->ActionKind;
            fields.ToolButton = item->ToolPanel >= 0;
            fields.Panel = std::max(0, item->ToolPanel);
            fields.Picture = item->GlyphData;
            fields.NumGlyphs = item->GlyphData.isEmpty() ? 0 : item->NumGlyphs;
            LoadKindFields(*item, fields);
            // A caption already present counts as fixed, and PickCaption will not replace it. An
            // item with an empty caption still takes the name of what is picked for it.
            CaptionFixed = !item->Caption.isEmpty();
        }
        LookUpRecord(*item, false);
    }
    Tracking = tracking;
    return fields;
}

void TMenuEditModel::MoveToWorkingLayer(TCustMenuItem& item) const
{
    TDatFilePath* paths = GetDatFilePaths();
    const int working = paths->GetUserPriority();
    item.FileName = paths->GetDatFile(kMenuFile, working);
    // The old priority must be compared before it is overwritten below. With a working priority of
    // 2, an item from layer 0 gets MergeState 2 and priority 2; a second call finds the priorities
    // equal and leaves MergeState alone.
    if (item.Priority < working)
        item.MergeState = 2;
    item.Priority = working;
}

// Null means the current sub-item. Does nothing while Tracking is off, so loading fields does not
// count as an edit.
void TMenuEditModel::MarkItemChanged(TCustMenuItem* item)
{
    if (!Tracking)
        return;
    Changed = true;
    // The item and every item above it up to the main item's children.
    for (TCustMenuItem* p = item ? item : CurrentSub; p && p->Level() != &m_work; p = p->Parent())
        MoveToWorkingLayer(*p);
    if (item && item->Level() == &m_work)
        MoveToWorkingLayer(*item);
    if (CurrentMain)
        MoveToWorkingLayer(*CurrentMain);
}

// Writes code and prefix to the item when the code is usable and unique. The uniqueness search is
// skipped while the code is unchanged, since it would find the item itself.
bool TMenuEditModel::CheckItemCode(TCustMenuItem& item, TMenuItemFields& fields)
{
    const QString code = fields.Code.trimmed();
    QString problem;
    if (!UsableCode(code))
        problem = u"Не задан код пункта меню."_s;
    else if (code != item.Code && m_work.FindByCode(code))
        problem = u"Код пункта меню не уникальный."_s;
    if (problem.isEmpty()) {
        item.Code = code;
        item.MergePrefix = fields.Prefix.trimmed();
        return true;
    }
    if (Box(problem + u"\nСгенерировать новый код?"_s, kError, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
        // The new code goes into the fields, not the item, and the result is still false. The
        // current store stops here and the new code is taken up by the next one.
        fields.Code = TMenuAdmin::NewItemCode();
        MarkItemChanged();
    }
    return false;
}

// On refusal, focus names the control to return to and the result is false. With no sub-item
// selected there is nothing to check and the store succeeds.
bool TMenuEditModel::StoreSubItem(TMenuItemFields& sub, TMenuEditFocus& focus)
{
    TCustMenuItem* item = CurrentSub;
    if (!item)
        return true;
    // Set before the checks and cleared by StoreMainItem once they pass, so after a failed store
    // it tells whether the sub-item or the main item was refused.
    RefusedSub = true;
    item->Hidden = sub.Hidden;
    if (sub.Caption.isEmpty()) {
        Box(u"Наименование пункта не может быть пустым"_s, kError, MB_OK | MB_ICONEXCLAMATION);
        focus = TMenuEditFocus::Caption;
        return false;
    }
    // The record shown with the item follows its code.
    TAccessMenuIt* record = AccessRecord(item);
    if (!CheckItemCode(*item, sub)) {
        focus = TMenuEditFocus::Code;
        return false;
    }
    // The record was fetched under the old code. Looking it up now would miss it after a change of
    // code and leave the access rights behind.
    if (record)
        record->Code = item->Code;
    const QString shortCut = sub.ShortCut.trimmed();
    // TextToShortCut gives 0 for a text it cannot read as a key. An empty text is allowed and
    // means no shortcut.
    if (!shortCut.isEmpty() && TextToShortCut(shortCut) == 0) {
        Box(u"Неверный акселератор"_s, kError, MB_OK | MB_ICONEXCLAMATION);
        focus = TMenuEditFocus::ShortCut;
        return false;
    }
    // The caption has to be stored before StoreToolButton runs, because that method reads
    // item.Caption to refuse a button for a separator.
    item->Caption = sub.Caption;
    item->ShortCut = shortCut;
    item->SystemProcedure = sub.SystemProcedure;
    item->NoDelete = sub.NoDelete;
    StoreToolButton(*item, sub);
    StorePicture(*item, sub);
    // All action texts are emptied first and StoreItemAction then fills those of the chosen kind,
    // so nothing entered for another kind survives the store.
    for (QString* text : {&item->TableFormAlias, &item->ReportAlias, &item->QueryText, &item->ProcedureText,
                          &item->ActivatorName, &item->ActivatorParam, &item->AddInModule, &item->AddInFunction})
        text->clear();
    item->ActionKind = makSystemProcedure;
    // A kind outside the known range leaves makSystemProcedure in place.
    if (sub.Kind >= makSystemProcedure && sub.Kind <= makAddIn)
        item->ActionKind = sub.Kind;
    StoreItemAction(*item, sub, record);
    return true;
}

// Stores the sub-item first and the main item only if that succeeds, since both belong to one
// save. A null CurrentMain counts as success.
bool TMenuEditModel::StoreMainItem(TMenuItemFields& main, TMenuItemFields& sub, TMenuEditFocus& focus)
{
    TCustMenuItem* item = CurrentMain;
    if (!item)
        return true;
    item->Hidden = main.Hidden;
    if (!StoreSubItem(sub, focus))
        return false;
    RefusedSub = false;
    TAccessMenuIt* record = AccessRecord(item);
    if (!CheckItemCode(*item, main)) {
        focus = TMenuEditFocus::Code;
        return false;
    }
    if (record)
        record->Code = item->Code;
    item->Caption = main.Caption;
    item->NoDelete = main.NoDelete;
    item->WindowMenu = main.WindowMenu;
    return true;
}

// Checks the layer, then the flag, then the submenu, and shows the first reason that applies. The
// flag comes from the caller and not from item.NoDelete, so an edit not yet stored already counts.
bool TMenuEditModel::CanDeleteItem(const TCustMenuItem& item, bool noDeleteChecked) const
{
    QString refusal;
    if (item.Priority < GetDatFilePaths()->GetWritablePriority())
        refusal = u"Удаление пункта на данном слое запрещено.\nИспользуйте 'скрытие'"_s;
    else if (noDeleteChecked)
        refusal = u"Удаление пункта запрещено."_s;
    else if (item.SubItems && !item.SubItems->CanDeleteAll())
        refusal = u"В подменю содержатся пункты,\nудаление которых запрещено."_s;
    if (refusal.isEmpty())
        return true;
    Box(refusal, u"Сообщение"_s, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// Drops the clipboard and selection pointers that lead into a subtree about to be deleted. It must
// run before the deletion, because Within follows the Parent links of those items.
void TMenuEditModel::Forget(const TCustMenuItem* gone)
{
    if (Within(ClipItem, gone))
        ClipItem = nullptr;
    if (Within(CurrentSub, gone))
        CurrentSub = nullptr;
    if (Within(CurrentMain, gone)) {
        CurrentMain = nullptr;
        CurrentSub = nullptr;
    }
}

TCustMenuItem* TMenuEditModel::AddMainItem()
{
    TCustMenuItem* item = m_work.AddItem(QString(), true);
    item->SubItems = std::make_unique<TCustMenuItems>(item);
    item->Code = TMenuAdmin::NewItemCode();
    item->MergeState = 1;
    // The record is added along with the code, so a later SelectMain finds it and does not report
    // a change merely for showing the item.
    m_users->AddMenuAccessItem(item->Code);
    return item;
}

bool TMenuEditModel::DeleteMainItem(bool noDeleteChecked, TCustMenuItem*& shown)
{
    shown = nullptr;
    TCustMenuItem* item = CurrentMain;
    if (!item || !CanDeleteItem(*item, noDeleteChecked))
        return false;
    CurrentSub = nullptr;
    if (Box(u"Удалить пункт меню?"_s, u"Внимание"_s, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    std::vector<TCustMenuItem*> listed = ListedMainItems();
    const auto at = std::find(listed.begin(), listed.end(), item);
    // The place is remembered so that the item moving up into it is shown next. Deleting index 2
    // of 3 leaves 2 items, and min(2, 1) shows the new last one.
    const size_t index = static_cast<size_t>(std::distance(listed.begin(), at));
    // Records are removed while the item still exists, as the call takes the item itself.
    m_users->DeleteMenuAccessItems(item);
    Forget(item);
    m_work.DeleteItem(item);
    listed = ListedMainItems();
    if (!listed.empty()) {
        shown = listed[std::min(index, listed.size() - 1)];
        SelectMain(shown);
    }
    MarkItemChanged();
    return true;
}

bool TMenuEditModel::MoveMainItem(int step)
{
    const std::vector<TCustMenuItem*> listed = ListedMainItems();
    const auto at = std::find(listed.begin(), listed.end(), CurrentMain);
    if (at == listed.end())
        return false;
    // The step counts listed items, so a step of 1 swaps with the next visible item and jumps over
    // unlisted ones between them. Going past either end is refused.
    const auto index = std::distance(listed.begin(), at) + step;
    if (index < 0 || index >= static_cast<qsizetype>(listed.size()))
        return false;
    m_work.SwapItems(CurrentMain, listed[static_cast<size_t>(index)]);
    MarkItemChanged();
    return true;
}

// The new item goes into the selected item's submenu if it has one, otherwise beside the selected
// item, and with nothing selected directly under the main item.
TCustMenuItem* TMenuEditModel::AddSubItem(TCustMenuItem* selected)
{
    if (!CurrentMain)
        return nullptr;
    TCustMenuItems* level = nullptr;
    if (!selected)
        level = CurrentMain->SubItems.get();
    else if (selected->SubItems)
        level = selected->SubItems.get();
    else
        level = selected->Level();
    if (!level)
        return nullptr;
    TCustMenuItem* item = level->AddItem(QString(), true);
    item->Code = TMenuAdmin::NewItemCode();
    item->MergeState = 1;
    // Position holds the item's index in its level as text, so index 2 is stored as "2".
    // SwapSubItems rewrites it after a move.
    item->Position = QString::number(level->IndexOf(item));
    m_users->AddMenuAccessItem(item->Code);
    SelectSub(item);
    MarkItemChanged();
    return item;
}

// Turns a leaf into a submenu with one new child. Items that already have a submenu and separators
// are refused, and the action kind is reset because an item with a submenu runs no action.
TCustMenuItem* TMenuEditModel::CreateSubmenu(TCustMenuItem* selected)
{
    if (!selected || selected->SubItems || selected->Caption == u"-"_s)
        return nullptr;
    selected->ActionKind = makSystemProcedure;
    selected->SubItems = std::make_unique<TCustMenuItems>(selected);
    TCustMenuItem* first = selected->SubItems->AddItem(QString(), true);
    first->Code = TMenuAdmin::NewItemCode();
    first->MergeState = 1;
    m_users->AddMenuAccessItem(first->Code);
    // Marked before SelectSub changes the selection, with the converted item named explicitly.
    MarkItemChanged(selected);
    SelectSub(first);
    return first;
}

bool TMenuEditModel::DeleteSubItem(bool noDeleteChecked, TCustMenuItem*& next)
{
    next = nullptr;
    TCustMenuItem* item = CurrentSub;
    if (!item || !CanDeleteItem(*item, noDeleteChecked))
        return false;
    if (Box(u"Удалить пункт меню?"_s, u"Внимание"_s, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    TCustMenuItems* level = item->Level();
    const std::vector<TCustMenuItem*> siblings = ListedItems(*level);
    const auto at = std::find(siblings.begin(), siblings.end(), item);
    // Picks what to show afterwards: the next listed sibling, else the previous one, else the
    // parent, unless the parent is the main item, in which case next stays null.
    if (at != siblings.end() && at + 1 != siblings.end())
        next = *(at + 1);
    else if (at != siblings.begin() && at != siblings.end())
        next = *(at - 1);
    else if (item->Parent() != CurrentMain)
        next = item->Parent();
    CurrentSub = nullptr;
    m_users->DeleteMenuAccessItems(item);
    Forget(item);
    level->DeleteItem(item);
    TCustMenuItem* owner = level->Owner();
    // A submenu that lost its last item is removed and its owner becomes a plain item again; the
    // main item keeps its empty level. The reset destroys level, so it must not be used
    // afterwards. It precedes SelectSub so that an owner shown next is loaded with its leaf
    // fields.
    if (level->Count() == 0 && owner && owner != CurrentMain)
        owner->SubItems.reset();
    SelectSub(next);
    MarkItemChanged();
    return true;
}

void TMenuEditModel::SwapSubItems(TCustMenuItem* neighbour, TCustMenuItem* moving)
{
    // The selection is cleared here, so MoveSubItem has to select the moved item again before
    // MarkItemChanged can find it.
    CurrentSub = nullptr;
    TCustMenuItems* level = moving->Level();
    // The objects change places, so every pointer into their subtrees (the
    // clipboard's too) stays valid; the access records follow the codes.
    level->SwapItems(moving, neighbour);
    for (TCustMenuItem* item : {neighbour, moving})
        item->Position = QString::number(level->IndexOf(item));
}

TCustMenuItem* TMenuEditModel::MoveSubItem(int step)
{
    TCustMenuItem* item = CurrentSub;
    if (!item)
        return nullptr;
    const std::vector<TCustMenuItem*> siblings = ListedItems(*item->Level());
    const auto at = std::find(siblings.begin(), siblings.end(), item);
    const auto index = std::distance(siblings.begin(), at) + step;
    if (at == siblings.end() || index < 0 || index >= static_cast<qsizetype>(siblings.size()))
        return nullptr;
    SwapSubItems(siblings[static_cast<size_t>(index)], item);
    SelectSub(item);
    MarkItemChanged();
    return item;
}

// Merges the source record into each listed item of the level and goes down with the child's own
// merged record as the next source. Items are marked when a record was added or when the merge
// reports a change.
void TMenuEditModel::PropagateAccess(TCustMenuItems* level, const TAccessMenuIt* source)
{
    if (!level || !source)
        return;
    for (TCustMenuItem* item : ListedItems(*level)) {
        TAccessMenuIt* record = AccessRecord(item);
        if (!record) {
            record = m_users->AddMenuAccessItem(item->Code);
            MarkItemChanged(item);
        }
        if (record->MergeFrom(*source, &Events) > 0)
            MarkItemChanged(item);
        if (item->SubItems)
            PropagateAccess(item->SubItems.get(), record);
    }
}

void TMenuEditModel::ApplyAccess(TCustMenuItem* item, const TAccessMenuIt& edited, const TDBCacheEventLog& events,
                                 bool roleModel)
{
    if (!item)
        return;
    TAccessMenuIt* record = LookUpRecord(*item, false);
    CopyAccessRecordWithBans(edited, *record);
    // The code is set again after the copy so that the record stays tied to this item, whatever
    // code the edited record carried.
    record->Code = item->Code;
    MarkItemChanged();
    Events.Append(events);
    // Spreading to the submenu is offered only under the role model, and takes place only if the
    // user agrees.
    if (roleModel && item->SubItems &&
        Box(u"Распространить права доступа на пункты подменю?"_s, u"Внимание"_s, MB_YESNO | MB_ICONQUESTION) == IDYES)
        PropagateAccess(item->SubItems.get(), record);
}

// ---------------------------------------------------------------- actions

QString TMenuEditModel::DisplayText(const QString& alias, const QString* caption)
{
    if (alias.isEmpty())
        return QString();
    return alias + u" - ["_s + (caption ? *caption : u"???"_s) + u']';
}

// Works by item.ActionKind and not by fields.Kind, so the caller decides which kind's texts are
// taken by setting ActionKind before or after the call. For an activator the parameter also goes
// to the access record, if there is one.
void TMenuEditModel::StoreItemAction(TCustMenuItem& item, const TMenuItemFields& fields, TAccessMenuIt* record)
{
    switch (item.ActionKind) {
    case makTableForm:
        item.TableFormAlias = AliasFromDisplayText(fields.TableFormText);
        break;
    case makActivator:
        item.ActivatorName = fields.ActivatorName;
        item.ActivatorParam = fields.ActivatorParam;
        if (record)
            record->DefaultParam = fields.ActivatorParam;
        break;
    case makReport:
        item.ReportAlias = fields.ReportAlias;
        break;
    case makQuery:
        item.QueryText = fields.QueryText;
        break;
    case makProcedure:
        item.ProcedureText = AliasFromDisplayText(fields.ProcedureText);
        break;
    case makAddIn:
        item.AddInModule = AddInModuleFromText(fields.ModuleText);
        item.AddInFunction = AddInFunctionFromText(fields.FunctionText);
        break;
    default:
        break;
    }
}

void TMenuEditModel::LoadKindFields(const TCustMenuItem& item, TMenuItemFields& fields) const
{
    const auto lookUp = [](const std::function<QString(const QString&)>& find, const QString& alias) {
        if (alias.isEmpty())
            return QString();
        // The lookup callbacks may be unset; the caption then stays null and the placeholder is
        // shown instead of a call through an empty function.
        const QString caption = find ? find(alias) : QString();
        return DisplayText(alias, caption.isNull() ? nullptr : &caption);
    };
    fields.TableFormText = lookUp(TableFormCaption, item.TableFormAlias);
    fields.ActivatorName = item.ActivatorName;
    fields.ActivatorParam = item.ActivatorParam;
    fields.ReportAlias = item.ReportAlias;
    fields.QueryText = item.QueryText;
    // The stored text may be a bare alias or a full display text with the caption in brackets, so
    // both forms are reduced to the alias before the lookup.
    const QString procedure = item.ProcedureText.contains(u'[') ? AliasFromDisplayText(item.ProcedureText)
                                                                 : item.ProcedureText.trimmed();
    fields.ProcedureText = lookUp(ProcedureCaption, procedure);
    fields.ModuleText = AddInModuleDisplay(item.AddInModule);
    fields.FunctionText = item.AddInFunction;
}

void TMenuEditModel::ChooseKind(int kind, TMenuItemFields& fields)
{
    TCustMenuItem* item = CurrentSub;
    if (!item)
        return;
    // Texts typed for the old kind are saved to the item while ActionKind still names that kind.
    // Switching back before the item is stored brings them up again through LoadKindFields.
    if (item->ActionKind != kind)
        StoreItemAction(*item, fields, AccessRecord(item));
    item->ActionKind = kind;
    fields.Kind = kind;
    LoadKindFields(*item, fields);
    MarkItemChanged();
}

// Returns whether the name was taken as caption. The item is marked changed either way, since the
// pick itself is an edit.
bool TMenuEditModel::PickCaption(TMenuItemFields& fields, const QString& name)
{
    const bool taken = !CaptionFixed;
    if (taken)
        fields.Caption = name;
    MarkItemChanged();
    return taken;
}

// Puts the picture into the fields only; the item receives it in StorePicture. A file that is not
// a bitmap leaves the former picture in place.
bool TMenuEditModel::LoadPicture(const QByteArray& data, TMenuItemFields& fields)
{
    int width = 0;
    int height = 0;
    if (!BitmapSize(data, width, height)) {
        Box(u"Файл не является точечным рисунком (BMP); прежняя картинка оставлена."_s, kError,
            MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    fields.Picture = data;
    fields.NumGlyphs = GlyphVariants(data);
    MarkItemChanged();
    return true;
}

void TMenuEditModel::StoreToolButton(TCustMenuItem& item, const TMenuItemFields& fields)
{
    const int old = item.ToolPanel;
    if (fields.ToolButton && !item.SubItems && item.Caption != u"-"_s) {
        // An unchanged panel keeps the button's position. On a move from panel 0 to panel 2 the
        // item takes the next position on 2 first, and panel 0 is then closed up without it.
        if (fields.Panel == old)
            return;
        item.ToolPosition = NextToolPosition(m_work, fields.Panel);
        item.ToolPanel = fields.Panel;
        if (old >= 0)
            CompactToolPositions(m_work, old);
        return;
    }
    // The item leaves its panel before the old panel is compacted, so that it is no longer counted
    // there.
    item.ToolPanel = -1;
    if (old >= 0)
        CompactToolPositions(m_work, old);
    item.ToolPosition = 0;
}

void TMenuEditModel::StorePicture(TCustMenuItem& item, const TMenuItemFields& fields) const
{
    int width = 0;
    int height = 0;
    // A missing or unusable picture clears both the data and the variant count, so the count does
    // not outlive its picture.
    if (!BitmapSize(fields.Picture, width, height) || height < 1) {
        item.GlyphData.clear();
        item.NumGlyphs = 0;
        return;
    }
    item.GlyphData = fields.Picture;
    item.NumGlyphs = fields.NumGlyphs;
}

// ---------------------------------------------------------------- clipboard

TCustMenuItem* TMenuEditModel::PasteMenuItem(TCustMenuItem* target, bool fromTree)
{
    // Pastes the clipboard item under target, or into the main menu when fromTree is false; target
    // must own a submenu in both cases. Each refusal shows a message and returns null with the
    // tree unchanged.
    TCustMenuItem* source = ClipMode == cmNone ? nullptr : ClipItem;
    const auto refuse = [this](const QString& text) {
        Box(text, QString(), MB_OK | MB_ICONINFORMATION);
        return nullptr;
    };
    if (!source || !target)
        return refuse(u"Не удалось вставить пункт меню."_s);
    if (target == source)
        return refuse(u"Нельзя вставить пункт меню в самого себя."_s);
    if (source->CodeInAncestors(target))
        return refuse(u"Нельзя вставить пункт меню в своего потомка в дереве."_s);
    if (!target->SubItems)
        return refuse(u"Пункт меню можно вставить только в подменю."_s);
    if (fromTree && source->Level() == target->SubItems.get())
        return refuse(u"Нельзя вставить пункт меню в самого себя."_s);

    TCustMenuItems* into = fromTree ? target->SubItems.get() : &m_work;
    TCustMenuItem* pasted = into->AddItem(QString(), true);
    pasted->Assign(*source);
    // A cut item keeps its codes and so its access records, and the source is deleted only after
    // it has been copied. A copy stays beside its source and needs new codes to keep them unique.
    if (ClipMode == cmCut) {
        Forget(source);
        source->Level()->DeleteItem(source);
    } else {
        RenewItemCodes(*pasted);
    }
    // The clipboard serves one paste. The selection is cleared as well, so the caller has to
    // select an item again.
    ClipMode = cmNone;
    CurrentMain = nullptr;
    CurrentSub = nullptr;
    Changed = true;
    return pasted;
}

void TMenuEditModel::RenewItemCodes(TCustMenuItem& item)
{
    const QString code = TMenuAdmin::NewItemCode();
    TAccessMenuIt* record = m_users->AddMenuAccessItem(code);
    // The item still bears the code of its source here, which is how the source's record is found
    // and its rights copied. item.Code must therefore change only after this step.
    if (const TAccessMenuIt* copied = AccessRecord(&item)) {
        CopyAccessRecordWithBans(*copied, *record);
        record->Code = code;
    }
    item.Code = code;
    item.MergeState = 1;
    if (item.SubItems)
        for (int i = 0; i < item.SubItems->Count(); ++i)
            RenewItemCodes(*item.SubItems->GetItem(i));
}

// ---------------------------------------------------------------- save

bool TMenuEditModel::SaveMenu(TMenuAdmin& menu, TMenuItemFields& main, TMenuItemFields& sub, TMenuEditFocus& focus)
{
    // Nothing is handed to the menu unless both the main item and the sub-item pass their checks;
    // Changed then stays set and the collected events are kept.
    if (!StoreMainItem(main, sub, focus))
        return false;
    menu.SetItems(m_work);
    Changed = false;
    Events.Flush();
    return true;
}

// True means that the caller may go on: nothing was changed, the save succeeded or the user
// declined to save. Cancel and a refused save both give false.
bool TMenuEditModel::AskSaveChanges(TMenuAdmin& menu, TMenuItemFields& main, TMenuItemFields& sub,
                                    TMenuEditFocus& focus)
{
    if (!Changed)
        return true;
    switch (Box(u"Сохранить изменения?"_s, u"Внимание"_s, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return SaveMenu(menu, main, sub, focus);
    case IDNO:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- titles

bool StoreApplicationTitles(const TTitleTexts& taken, const QString& caption, const QString& title, TAdmUser& users)
{
    // Returns false without touching the file when both texts are unchanged, and true once they
    // are written. A file that cannot be opened raises an exception.
    if (caption == taken.Caption && title == taken.Title)
        return false;
    TDatFilePath* paths = GetDatFilePaths();
    const QString file = paths->GetDatFile(kMenuFile, paths->GetUserPriority());
    TConfigBase base;
    if (file.isEmpty() || !base.Open(file, false, u"ME"_s, 0))
        throw Exception(u"Не удалось открыть файл меню "_s + file + u". Заголовки не сохранены."_s);
    const int titles = base.OpenCollection(-1, u"TITLES"_s, true);
    // A text equal to its default is written as an empty string, so the file holds only titles
    // that differ from the defaults.
    base.WriteString(titles, 1, caption != taken.DefaultCaption ? caption : QString());
    base.WriteString(titles, 2, title != taken.DefaultTitle ? title : QString());
    base.CloseCollection(titles);
    base.Close();
    // Applied after the file is closed, so a failed open leaves the titles in use as they were.
    users.ApplyTitles(caption, title);
    return true;
}
