/*
 * Edits the preparatory and final operation lists on working copies and writes them back on save.
 * Controls exchange data with the model through TActionFields: SelectAction fills it from an
 * operation, the change notices set Edited, and StoreCurrentAction puts it back before the
 * selection, page or list order changes. A refused store, caused by an empty name, stops the step
 * that asked for it. Changed flags per page decide what SaveActions writes, and the shared lists
 * take the edits over at that moment.
 */
#include "admin/ActEdit.h"

#include "common/MessageBox.h"
#include "common/PlatformInfo.h"
#include "database/DatFilePath.h"

using namespace Qt::StringLiterals;

namespace {

const QString kEmptyName = u"Наименование операции не может быть пустым"_s;

int WorkingPriority()
{
    return GetDatFilePaths()->GetUserPriority();
}

}  // namespace

TActEditModel::TActEditModel(TVspActItems& preparatory, TVspActItems& closing)
{
    TVspActItems* globals[2] = {&preparatory, &closing};
    for (size_t page = 0; page < 2; ++page) {
        TVspActItems& global = *globals[page];
        // With Loaded cleared, the list is read from the menu files again, so the working copy
        // does not start from an older state held in memory.
        global.Loaded = false;
        LoadVspActions(global);
        auto work = std::make_unique<TVspActItems>(page == 0, global.FileName);
        work->Menu = global.Menu;
        work->Assign(global);
        m_pages[page] = TPage{&global, std::move(work), false};
    }
}

bool TActEditModel::ReadOnlyByLayer(const TVspActItem& action) const
{
    // Both pages take the priority switch from the menu of the preparatory list; without a menu
    // there, the global menu administration decides.
    const TMenuAdmin* menu = m_pages[0].Global->Menu;
    const bool usePriorities = menu ? menu->UsePriorities : GlobalMenuAdmin().UsePriorities;
    return IsReadOnlyByPriority(usePriorities, action.ReadOnly, action.Priority);
}

void TActEditModel::TakeIntoWorkingLayer(TVspActItem& action) const
{
    const int working = WorkingPriority();
    // With working priority 5, an operation of priority 3 moves to 5 and loses its file name,
    // while one of priority 7 that has a file name keeps both. An operation without a file name
    // goes to the working priority whatever its own was.
    if (action.FileName.isEmpty() || action.Priority < working) {
        action.FileName.clear();
        action.Priority = working;
    }
}

void TActEditModel::LoadActionFields(const TVspActItem& action, TActionFields& fields)
{
    fields.Caption = action.Caption;
    fields.Kind = action.ActionKind;
    // A negative procedure number is shown as 0, so an edited operation stores 0 as well.
    fields.SystemProcedure = std::max(0, action.SystemProcedure);
    fields.ChangeUserMode = action.ChangeUserMode;
    fields.RunOnce = action.RunOnce;
    fields.TableFormText = action.TableFormAlias;
    fields.ActivatorName = action.ActivatorName;
    fields.ActivatorParam = action.ActivatorParam;
    fields.ReportAlias = action.ReportAlias;
    fields.QueryText = action.QueryText;
    fields.ProcedureText = action.ProcedureText;
    fields.ModuleText = AddInModuleDisplay(action.AddInModule);
    fields.FunctionText = action.AddInFunction;
}

void TActEditModel::StoreActionParams(TVspActItem& action, const TActionFields& fields)
{
    // As a menu item stores them, but an activator touches no access record
    // and a procedure keeps the whole chosen line.
    if (action.ActionKind == makProcedure)
        action.ProcedureText = fields.ProcedureText;
    else
        TMenuEditModel::StoreItemAction(action, fields, nullptr);
}

bool TActEditModel::SelectAction(int line, TActionFields& fields, bool listFocused)
{
    // The edited operation is stored before Current moves on; if the name is empty the selection
    // stays where it was. Callers that have already stored or dropped the edit leave listFocused
    // false.
    if (listFocused && Current && Edited && !StoreCurrentAction(fields))
        return false;
    // While this is off, MarkActionChanged ignores notices, so filling the controls does not count
    // as an edit.
    Editing = false;
    TVspActItems& list = Bound();
    fields = TActionFields();
    if (line < 0 || line >= list.Count()) {
        Current = nullptr;
        RememberedLine = -1;
        Editing = true;
        Edited = false;
        return true;
    }
    Current = list.GetItem(line);
    LoadActionFields(*Current, fields);
    NameFixed = !Current->Caption.isEmpty();
    RememberedLine = line;
    Editing = !ReadOnlyByLayer(*Current);
    Edited = false;
    return true;
}

bool TActEditModel::BindPage(int page, int line, TActionFields& fields)
{
    if (page == BoundPage)
        return true;
    // The store must come before BoundPage changes, because StoreCurrentAction looks at the bound
    // list to decide whether RunOnce applies.
    if (!StoreCurrentAction(fields))
        return false;
    BoundPage = page;
    Current = nullptr;
    Edited = false;
    return SelectAction(line, fields);
}

void TActEditModel::MarkPageChanged()
{
    Changed = true;
    m_pages[static_cast<size_t>(BoundPage)].Changed = true;
}

void TActEditModel::MarkActionChanged()
{
    if (!Editing)
        return;
    MarkPageChanged();
    Edited = true;
}

bool TActEditModel::StoreCurrentAction(TActionFields& fields)
{
    if (!Current || !Edited)
        return true;
    if (fields.Caption.isEmpty()) {
        ShowMessageBox(kEmptyName, u"Ошибка"_s, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    TVspActItem& action = *Current;
    action.Caption = fields.Caption;
    action.SystemProcedure = fields.SystemProcedure;
    action.ChangeUserMode = fields.ChangeUserMode;
    if (!Bound().Preparatory)
        action.RunOnce = fields.RunOnce;
    // A kind outside the range leaves the old one in place. The kind has to be set before
    // StoreActionParams, which picks the parameters to store by it.
    if (fields.Kind >= makSystemProcedure && fields.Kind <= makAddIn)
        action.ActionKind = fields.Kind;
    StoreActionParams(action, fields);
    TakeIntoWorkingLayer(action);
    GetUserAndTimeStamp(action.EditedBy, action.EditedAt);
    Edited = false;
    return true;
}

void TActEditModel::ChooseKind(int kind, TActionFields& fields)
{
    if (!Current)
        return;
    // What was entered for the old kind is stored while ActionKind still names that kind; after
    // the switch the same fields would be stored under the new one.
    if (Current->ActionKind != kind && Editing)
        StoreActionParams(*Current, fields);
    if (Editing)
        Current->ActionKind = kind;
    fields.Kind = kind;
    MarkActionChanged();
}

bool TActEditModel::LeaveName(TActionFields& fields)
{
    fields.Caption = fields.Caption.trimmed();
    if (NameFixed && fields.Caption.isEmpty()) {
        ShowMessageBox(kEmptyName, u"Ошибка"_s, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

int TActEditModel::AddAction(TActionFields& fields)
{
    if (!StoreCurrentAction(fields))
        return -1;
    TVspActItem* action = Bound().Add();
    action->Priority = WorkingPriority();
    const int line = Bound().Count() - 1;
    SelectAction(line, fields);
    // SelectAction has just cleared the flag. Setting it again makes the next store check the new
    // operation, so it cannot be left without a name.
    Edited = true;
    return line;
}

bool TActEditModel::DeleteAction(TActionFields& fields, int& next)
{
    next = -1;
    if (!Current)
        return false;
    // The save rewrites only the working layer and those above it: an
    // operation of another layer would come back at the next start.
    if (Current->Priority < WorkingPriority() || ReadOnlyByLayer(*Current)) {
        ShowOwnedMessageBox(Owner,
                            u"Операция «"_s + Current->Caption + u"» задана на слое настройки с приоритетом "_s +
                                QString::number(Current->Priority) +
                                u", который отсюда не изменяется. Удалить ее нельзя."_s,
                            u"Сообщение"_s, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (ShowOwnedMessageBox(Owner, u"Удалить операцию?"_s, u"Внимание"_s, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    TVspActItems& list = Bound();
    const int index = list.IndexOf(Current);
    // Current points into the list, so it is dropped before the entry is deleted.
    Current = nullptr;
    Edited = false;
    list.Delete(index);
    if (list.Count() > 0)
        next = std::min(index, list.Count() - 1);
    SelectAction(next, fields);
    MarkPageChanged();
    return true;
}

int TActEditModel::MoveAction(int step, TActionFields& fields)
{
    if (!Current || !StoreCurrentAction(fields))
        return -1;
    TVspActItems& list = Bound();
    const int from = list.IndexOf(Current);
    const int to = from + step;
    if (from < 0 || to < 0 || to >= list.Count())
        return -1;
    // Both change places in the run order the working layer writes.
    TakeIntoWorkingLayer(*list.GetItem(from));
    TakeIntoWorkingLayer(*list.GetItem(to));
    list.Move(from, to);
    RememberedLine = to;
    MarkPageChanged();
    return to;
}

bool TActEditModel::SaveActions(TActionFields& fields)
{
    if (!StoreCurrentAction(fields))
        return false;
    for (TPage& page : m_pages) {
        if (!page.Changed)
            continue;
        // The file is written before the shared list is replaced. If the write throws, the shared
        // list keeps its old contents and the page stays marked as changed.
        SaveVspActions(*page.Work);
        page.Global->Assign(*page.Work);
        page.Changed = false;
    }
    Changed = false;
    return true;
}

bool TActEditModel::AskSaveActions(TActionFields& fields)
{
    if (!Changed)
        return true;
    switch (ShowOwnedMessageBox(Owner, u"Сохранить изменения?"_s, u"Внимание"_s, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return SaveActions(fields);
    case IDNO:
        return true;
    default:
        return false;
    }
}
