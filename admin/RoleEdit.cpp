/*
 * Holds the logic of the role editor and the role list without any widgets; the windows behind
 * IRoleWindows show the models and forward clicks. In the editor a description goes from Info into
 * Entries, back into Info when it is saved, and then through TRoleMan::SaveRole into the file; the
 * event log is written only after that call has returned. In the list, Current and SelectedLines
 * are indexes into Lines and mean something only for its present order. The TRoleMan methods at
 * the end build a model, hand it to the window and take the outcome from the model.
 */
#include "admin/RoleEdit.h"

#include "admin/AdmUser.h"
#include "admin/EventLog.h"
#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "platform/Exception.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
QString NameInUse(const QString& name)
{
    return u"Имя '"_s + name + u"' уже используется.\nВведите другое имя!"_s;
}
} // namespace

// ---------------------------------------------------------------- editor

QString TRoleEditModel::Caption() const
{
    return u"Роль:  "_s + (Entries.Desc.trimmed().isEmpty() ? u"???"_s : Entries.Desc);
}

// Changed ignores calls while Ready is false, so notifications raised during filling do not count
// as edits. A new role may be saved at once; a stored one waits for the first change.
void TRoleEditModel::FillControls()
{
    Ready = false;
    // The values follow the declaration order of TRoleEntries; the first three are all strings, so
    // a swap would compile unnoticed.
    Entries = {Info.RoleName, Info.RoleDesc, Info.ADGroup, Info.Enabled};
    Ready = true;
    SaveEnabled = Info.IsNew && !ReadOnly;
}

void TRoleEditModel::Changed()
{
    if (Ready && !SaveEnabled && !ReadOnly)
        SaveEnabled = true;
}

void TRoleEditModel::TakeControls()
{
    const QString name = Entries.Name.trimmed();
    const QString group = Entries.ADGroup.trimmed();
    // Both flags are worked out before Info is overwritten below, because Save picks the log
    // record by them. Name and group are compared trimmed, the description as typed, so a blank
    // added at its end counts as a change.
    EnabledChanged = Entries.Enabled != Info.Enabled;
    TextChanged = name != Info.RoleName || Entries.Desc != Info.RoleDesc || group != Info.ADGroup;
    Info.RoleName = name;
    Info.RoleDesc = Entries.Desc;
    Info.Enabled = Entries.Enabled;
    Info.ADGroup = group;
    QString user = qEnvironmentVariable("USER").left(80);
    Info.ChangedBy = user.isEmpty() ? u"?"_s : user;
    Info.ChangedAt = QDateTime::currentDateTime().toString(u"dd.MM.yyyy hh:mm:ss"_s);
}

// The checks come first, and a refusal leaves Info and the file untouched. An exception from
// SaveRole passes through with SaveEnabled still on.
bool TRoleEditModel::Save()
{
    const QString name = Entries.Name.trimmed();
    if (name.isEmpty()) {
        ShowMessageBox(u"Не задано имя роли"_s, u"Ошибка"_s, MB_OK | MB_ICONHAND);
        return false;
    }
    TRoleCollect& items = RoleMan.GetItems();
    for (int i = 0; i < items.Count(); ++i) {
        const TRoleItemPtr item = items.GetItem(i);
        // The edited entry is skipped by pointer, so it never collides with itself. Letter case is
        // ignored: an existing "Clerk" refuses "CLERK".
        if (item != Info.Item && item->Info.RoleName.compare(name, Qt::CaseInsensitive) == 0) {
            ShowMessageBox(NameInUse(name), QString(), MB_OK | MB_ICONINFORMATION);
            return false;
        }
    }
    // Only a warning: with a limit of 30, a name of 31 characters asks and is saved on Yes, one of
    // 30 passes silently.
    if (name.size() > NameLimit &&
        ShowMessageBox(u"Длина имени роли превышает "_s + QString::number(NameLimit) +
                           u" символов. Вы не сможете назначить эту роль пользователю.\nВсе равно сохранить описание "
                           u"роли?"_s,
                       QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    TakeControls();
    // Noted beforehand because SaveRole clears Info.IsNew when it writes the description.
    const bool wasNew = Info.IsNew;
    RoleMan.SaveRole(Info);
    // One save gives at most one log record; the record of changed texts carries a switched
    // Enabled along with it.
    if (wasNew)
        WriteRoleAdded(Info.RoleName, Info.Enabled);
    else if (TextChanged)
        WriteRoleChanged(Info.RoleName, Info.ADGroup, Info.RoleDesc, EnabledChanged, Info.Enabled);
    else if (EnabledChanged)
        WriteRoleEnabled(Info.RoleName, Info.Enabled);
    SaveEnabled = false;
    Saved = true;
    return true;
}

// A stored role without pending changes closes unwritten. A new one has to pass Save, so an empty
// name keeps the editor open.
bool TRoleEditModel::Ok()
{
    return (!SaveEnabled && !Info.IsNew) || Save();
}

// No discards the changes and lets the editor close, Cancel keeps it open, and Yes closes it only
// if Save succeeds.
bool TRoleEditModel::AskSave()
{
    if (!SaveEnabled)
        return true;
    const int answer = ShowMessageBox(Info.IsNew ? u"Сохранить описание роли?"_s : u"Сохранить изменения роли?"_s,
                                      QString(), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDYES)
        return Save();
    return answer == IDNO;
}

// ---------------------------------------------------------------- list

QString TRoleListModel::CountText() const
{
    QString text = QString::number(Lines.size()) + u" шаблон(а,ов)"_s;
    if (MultiSelect)
        text += u"     Выделено: "_s + QString::number(SelectedLines.size());
    return text;
}

void TRoleListModel::Select(const std::vector<int>& lines)
{
    if (!MultiSelect)
        return;
    SelectedLines = lines;
    OkEnabled = !SelectedLines.empty();
}

void TRoleListModel::Show()
{
    TRoleList list;
    RoleMan.FillRoleList(&list, true);
    Lines.clear();
    for (const TRoleListEntry& entry : list)
        if (entry.Item)
            Lines.push_back(entry.Item);
    // Sort returns early for the column already in force, so -1 makes it order the freshly filled
    // lines.
    const int column = SortColumn;
    SortColumn = -1;
    Sort(column);
    if (Lines.empty()) {
        Current = -1;
        SetButtons(false);
    } else {
        // Set after the sort, which would otherwise move an index left from the earlier list.
        Current = 0;
        SetButtons(true);
    }
    // Several lines to pick: OK waits for the first one picked.
    if (MultiSelect)
        SelectedLines.clear();
    OkEnabled = !Lines.empty() && !MultiSelect;
}

// The argument tells whether there is a line to act on. ChngEnabled follows it even in a view-only
// list, where EditCurrent opens the editor read-only.
void TRoleListModel::SetButtons(bool on)
{
    if (ViewOnly) {
        NewEnabled = NewFromEnabled = DelEnabled = ImportEnabled = false;
    } else {
        NewFromEnabled = DelEnabled = on;
        NewEnabled = ImportEnabled = true;
    }
    ChngEnabled = on;
}

void TRoleListModel::Sort(int column)
{
    ScrollOneLine = false;
    if (column == SortColumn)
        return;
    // The current and picked entries are remembered by pointer, since their indexes change: with
    // lines B, A and Current 0, sorting by name gives A, B and Current 1.
    const TRoleItemPtr current = CurrentItem();
    std::vector<TRoleItemPtr> picked;
    for (int line : SelectedLines)
        if (line >= 0 && line < static_cast<int>(Lines.size()))
            picked.push_back(Lines[line]);
    auto key = [column](const TRoleItemPtr& item) { return column == 0 ? item->Info.RoleName : item->Info.RoleDesc; };
    // The stable sort keeps the previous order among equal keys, so sorting by name and then by
    // description leaves roles of the same description in name order.
    std::stable_sort(Lines.begin(), Lines.end(), [&](const TRoleItemPtr& a, const TRoleItemPtr& b) {
        return key(a).compare(key(b), Qt::CaseInsensitive) < 0;
    });
    SortColumn = column;
    ScrollOneLine = MultiSelect && !picked.empty() && column == 1;
    if (current)
        Current = static_cast<int>(std::find(Lines.begin(), Lines.end(), current) - Lines.begin());
    // The picked roles stay picked on their new lines.
    SelectedLines.clear();
    for (const TRoleItemPtr& item : picked)
        SelectedLines.push_back(static_cast<int>(std::find(Lines.begin(), Lines.end(), item) - Lines.begin()));
}

TRoleItemPtr TRoleListModel::CurrentItem() const
{
    return Current >= 0 && Current < static_cast<int>(Lines.size()) ? Lines[Current] : nullptr;
}

void TRoleListModel::EditCurrent()
{
    const TRoleItemPtr item = CurrentItem();
    if (!item)
        return;
    RoleMan.EditRole(item, ViewOnly || RoleMan.ReadOnly);
    // A successful save clears IsNew in the entry, so a flag still set means the editor was left
    // without saving.
    if (item->Info.IsNew)
        Delete(false);
}

void TRoleListModel::New(bool fromCurrent)
{
    const TRoleItemPtr source = CurrentItem();
    const TRoleItemPtr item = RoleMan.GetItems().Add();
    // Only the name is copied. LoadRoleInfo uses it to read the source's stored description into
    // the editor, and Save refuses the name until it is changed.
    if (fromCurrent && source)
        item->Info.RoleName = source->Info.RoleName;
    Lines.push_back(item);
    Current = static_cast<int>(Lines.size()) - 1;
    SetButtons(true);
    EditCurrent();
}

bool TRoleListModel::Delete(bool ask)
{
    const TRoleItemPtr item = CurrentItem();
    if (!item || RoleMan.ReadOnly)
        return false;
    if (ask && ShowMessageBox(u"Удалить роль?"_s, u"Внимание"_s, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // The name is copied before the deletion and stays empty for an entry never saved, which
    // therefore leaves no log record.
    const QString stored = item->Info.IsNew ? QString() : item->Info.RoleName;
    RoleMan.DeleteRole(item);
    if (!stored.isEmpty())
        WriteRoleDeleted(stored);
    Lines.erase(Lines.begin() + Current);
    if (Lines.empty()) {
        Current = -1;
        SetButtons(false);
    } else if (Current >= static_cast<int>(Lines.size())) {
        // Current normally stays and so points at the following line; only past the end does it
        // step back, from 2 to 1 when the last of three lines goes.
        Current = static_cast<int>(Lines.size()) - 1;
    }
    return true;
}

void TRoleListModel::Ok()
{
    if (const TRoleItemPtr item = CurrentItem())
        SelectedName = item->Info.RoleName;
    if (!MultiSelect)
        return;
    std::vector<int> lines = SelectedLines;
    std::sort(lines.begin(), lines.end());
    SelectedNames.clear();
    for (int line : lines)
        if (line >= 0 && line < static_cast<int>(Lines.size()))
            SelectedNames << Lines[line]->Info.RoleName;
}

void TRoleListModel::Import(const QString& fileName)
{
    if (QFileInfo(fileName).absoluteFilePath().compare(QFileInfo(GlobalRoleMan().FileName).absoluteFilePath(),
                                                       Qt::CaseInsensitive) == 0) {
        ShowMessageBox(u"Файл '%1' уже используется"_s.arg(fileName), u"Сообщение"_s, MB_OK | MB_ICONHAND);
        return;
    }
    // A catalogue of its own reads the other file. Loading converts a file of the earlier layout
    // if it can be written, so an import may change its source.
    TRoleMan source;
    source.FileName = fileName;
    source.Load();
    QString chosen;
    QStringList names;
    if (!source.ExecuteMaster(&chosen, &names, true))
        return;
    for (const QString& name : names) {
        TRoleInfo info;
        source.ReadRole(name, info);
        // Asked before the entry is added, since afterwards the search would find the new entry
        // itself.
        const bool exists = RoleMan.FindRole(name) != nullptr;
        const TRoleItemPtr item = RoleMan.GetItems().Add();
        item->Info.RoleName = name;
        item->Info.RoleDesc = info.RoleDesc;
        RoleMan.GetItems().NamesChanged();
        // ReadRole left the description marked as stored and tied to the source's entry; both are
        // redirected so that the save goes into this catalogue.
        info.IsNew = true;
        info.Item = item;
        Lines.push_back(item);
        Current = static_cast<int>(Lines.size()) - 1;
        SetButtons(true);
        if (exists) {
            ShowMessageBox(NameInUse(name), QString(), MB_OK | MB_ICONINFORMATION);
            // The description is passed along because the editor would otherwise read the role
            // already stored here under that name.
            if (!RoleMan.EditRole(item, false, &info))
                Delete(false);
        } else {
            RoleMan.SaveRole(info);
            WriteRoleAdded(name, info.Enabled);
        }
    }
}

// ---------------------------------------------------------------- entries

bool TRoleMan::EditRole(const TRoleItemPtr& item, bool readOnly, TRoleInfo* info)
{
    TRoleEditModel editor(*this);
    if (info) {
        editor.Info.Assign(*info);
        editor.Info.IsNew = info->IsNew;
    } else {
        LoadRoleInfo(item, editor.Info);
        // A copy of another role stays new until it is saved.
        editor.Info.IsNew = item->Info.IsNew;
    }
    editor.Info.Item = item;
    editor.ReadOnly = readOnly;
    // The longest designation the users' role column takes; without a
    // description of that column the editor keeps its own limit.
    try {
        // A limit of zero or less leaves the editor's 255 in force.
        if (const int limit = AdmUser().GetRoleNameLimit(); limit > 0)
            editor.NameLimit = limit;
    } catch (const Exception&) {
    }
    IRoleWindows* windows = TService<IRoleWindows>::Find();
    if (!windows)
        return false;
    windows->EditRole(editor);
    // The model's flag decides, not the window's result, so a role saved before the editor was
    // cancelled still counts as saved.
    return editor.Saved;
}

bool TRoleMan::ExecuteMaster(QString* selected, QStringList* selectedList, bool import)
{
    IRoleWindows* windows = TService<IRoleWindows>::Find();
    if (!windows)
        return false;
    TRoleListModel list(*this);
    list.ViewOnly = selected != nullptr || import;
    // Several lines may be picked only when the caller gives both places; the names are then
    // appended to the list and the single place stays untouched.
    list.MultiSelect = selected && selectedList;
    if (import)
        list.Caption = u"Импорт описания роли  (Файл: %1)"_s.arg(FileName);
    const bool ok = windows->ShowRoleList(list);
    if (ok && selected) {
        if (selectedList)
            *selectedList += list.SelectedNames;
        else
            *selected = list.SelectedName;
    }
    return ok;
}
