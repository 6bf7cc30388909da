/*
 * Edits the group trees of a table-form description through a copy, the view V. Show fills V from
 * the selected tree, the change handlers adjust V, and Store writes it back to the tree at
 * Current. Show overwrites V without saving it, so commands that add a tree call Store first.
 * Check judges V rather than the stored tree, and trims its texts in place, so it belongs before
 * Store. MechanismChanged is the exception to the copy: it can write to the tree directly.
 */
#include "tableforms/TfTreePage.h"

#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "tables/TblMan.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {

const QString kFieldGiven = QStringLiteral("Псевдоним поля должен быть указан");
const QString kSameAliases = QStringLiteral("Полей с одинаковыми псевдонимами не должно быть");

// Each placeholder is filled before the texts are joined, so the table name goes only into the
// first and the field only into the second.
QString FieldMessage(const QString& table, const QString& field)
{
    return TfEditMessage(11030).replace(QStringLiteral("%s"), table)
           + TfEditMessage(10022).replace(QStringLiteral("%s"), field);
}

} // namespace

int TfTreeStartValue(const QString& spinText, int sortType)
{
    const int number = TfLeadingNumber(spinText.trimmed());
    // The sign carries the sort order: "5" is stored as 5 by name and as -6 by code. A complement
    // is used rather than a minus so that 0 by code, stored as -1, stays distinct from 0 by name.
    return sortType == 0 ? ~number : number;
}

QStringList TTfTreeEditor::Lines() const
{
    QStringList lines;
    for (int i = 0; i < m_info.Trees.Count(); ++i)
        lines << m_info.Trees.GetItem(i)->TreeName;
    return lines;
}

TTfTreeButtons TTfTreeEditor::Buttons() const
{
    TTfTreeButtons b;
    // The returned value has every button off.
    if (ReadOnly)
        return b;
    const int count = m_info.Trees.Count();
    const bool selected = Current >= 0 && Current < count;
    b.New = b.CopyFrom = true;
    b.Del = b.Duplicate = selected;
    b.DelAll = count > 0;
    b.Up = selected && Current > 0;
    b.Down = Current < count - 1;
    return b;
}

void TTfTreeEditor::Show(int row)
{
    // A row out of range means no selection, so callers may pass the last index of an empty list,
    // which is -1.
    Current = row >= 0 && row < m_info.Trees.Count() ? row : -1;
    TTfTreeView v;
    const TTreeInfoItem* t = Tree();
    if (!t) {
        // Without a tree the spin edit is blank, not the "0" a new view starts with.
        v.StartGroup.clear();
        v.FilterMode = -1;
        V = v;
        return;
    }
    v.CommonEnabled = true;
    // Stored modes 1 and 2 become indexes 0 and 1; any other mode shows as none chosen. Store adds
    // the 1 back.
    v.ModeIndex = t->Mode == 1 || t->Mode == 2 ? t->Mode - 1 : -1;
    v.Off = t->Off;
    v.Name = t->TreeName;
    v.DefaultNormal = t->GetDefaultNormal();
    v.DefaultLookup = t->GetDefaultLookup();
    if (t->Mode == 1) {
        v.CodeSelf = t->CodeField;
        v.GroupCodeSelf = t->GroupRefField;
        v.NameSelf = t->NameField;
        v.TopSelf = t->TopGroupCode;
        v.GroupFlag = t->GroupFlagField;
        v.FullPath = t->FullPathField;
        v.UpdatePath = t->UpdatePath;
        v.DupMessage = t->DupCodeMessage;
        v.GroupMessage = t->GroupMessage;
        // These four values are for display here: Store reads them only in mode 2.
        v.FilterMode = 0;
        v.CanSetupSelection = false;
        v.BanAddEdit = v.BanMove = true;
    } else if (t->Mode == 2) {
        v.CodeSpec = t->CodeField;
        v.GroupCodeSpec = t->GroupCodeFields;
        v.Kind = t->KindField;
        v.NameSpec = t->NameField;
        v.TopSpec = t->TopGroupCode;
        v.GroupTable = t->GroupTable;
        v.GroupRef = t->GroupRefField;
        // FilterMode packs two settings: bit 0 is the filter mode and bit 1 allows selection
        // set-up. A stored 3 shows as mode 1 with set-up allowed.
        v.FilterMode = t->FilterMode & 1;
        v.CanSetupSelection = (t->FilterMode & 2) != 0;
        v.BanAddEdit = !t->AllowAddEdit;
        v.BanMove = !t->AllowMove;
        v.UpdatePath = true;
    }
    v.AllGroups = t->AllGroupsCaption;
    v.ByGroups = t->ByGroupsCaption;
    v.ExtCondition = t->ExtCondition;
    // Undoes TfTreeStartValue: a stored -6 shows as 5 with sort type 0.
    v.StartGroup = QString::number(t->StartGroup < 0 ? ~t->StartGroup : t->StartGroup);
    v.SortType = t->StartGroup < 0 ? 0 : 1;
    v.Mechanism = t->GroupingMode ? 1 : 0;
    v.CodeFilter = !t->GroupingMode && t->CodeFilter;
    // V must be in place before the mechanism is applied, since MechanismChanged edits V itself.
    V = v;
    // Setting the mechanism acts as its click does.
    MechanismChanged(V.Mechanism);
}

void TTfTreeEditor::MechanismChanged(int mechanism)
{
    TTreeInfoItem* t = Tree();
    if (!t)
        return;
    V.Mechanism = mechanism;
    if (mechanism == 0) {
        // The filter settings come from the tree, so changes to them in the view that were not
        // stored are replaced.
        V.FilterControlsEnabled = true;
        V.FilterMode = t->FilterMode & 1;
        V.CanSetupSelection = (t->FilterMode & 2) != 0;
        V.CodeFilter = t->CodeFilter;
    } else {
        V.FilterControlsEnabled = false;
        // Written to the tree at once, without waiting for Store, so going back to the filter
        // mechanism starts from 0. The -1 in the view then tells Store to leave this value alone.
        t->FilterMode = 0;
        V.FilterMode = -1;
        V.CanSetupSelection = false;
        V.CodeFilter = false;
    }
}

void TTfTreeEditor::ModeChanged(int modeIndex)
{
    // The other mode's controls keep what the shown tree gave them.
    V.ModeIndex = modeIndex;
}

void TTfTreeEditor::OffChanged(bool off)
{
    V.Off = off;
    // Switching the tree on again does not bring the default marks back.
    if (off)
        V.DefaultNormal = V.DefaultLookup = false;
}

void TTfTreeEditor::GroupTableChanged(const QString& text)
{
    V.GroupTable = text;
    // These five name things in the group table and mean nothing without it. GroupCodeSpec stays,
    // because its fields belong to the form's own table.
    if (text.isEmpty())
        V.CodeSpec.clear(), V.GroupRef.clear(), V.NameSpec.clear(), V.TopSpec.clear(), V.Kind.clear();
}

void TTfTreeEditor::Store()
{
    TTreeInfoItem* t = Tree();
    if (!t)
        return;
    t->TreeName = V.Name.trimmed();
    t->Off = V.Off;
    t->SetDefaultNormal(V.DefaultNormal);
    t->SetDefaultLookup(V.DefaultLookup);
    // Both modes share the same four tree fields, so only the chosen mode's controls may write
    // them. With no mode chosen they keep their old values.
    if (V.ModeIndex == 0) {
        t->CodeField = V.CodeSelf;
        t->GroupRefField = V.GroupCodeSelf;
        t->NameField = V.NameSelf;
        t->TopGroupCode = V.TopSelf;
    } else if (V.ModeIndex == 1) {
        t->CodeField = V.CodeSpec;
        t->NameField = V.NameSpec;
        t->TopGroupCode = V.TopSpec;
        t->GroupRefField = V.GroupRef;
    }
    // An index of -1 is stored as mode 0, which Show again reads as none.
    t->Mode = static_cast<uint8_t>(V.ModeIndex + 1);
    t->AllGroupsCaption = V.AllGroups;
    t->ByGroupsCaption = V.ByGroups;
    t->ExtCondition = V.ExtCondition;
    t->StartGroup = TfTreeStartValue(V.StartGroup, V.SortType);
    t->GroupingMode = V.Mechanism == 1;
    t->CodeFilter = V.CodeFilter;
    if (t->Mode == 2) {
        t->GroupTable = V.GroupTable;
        t->GroupCodeFields = V.GroupCodeSpec;
        t->KindField = V.Kind;
        // A negative mode means the filter controls are off, and the tree's FilterMode is left as
        // MechanismChanged set it.
        if (V.FilterMode >= 0)
            t->FilterMode = static_cast<uint8_t>((V.FilterMode & 1) | (V.CanSetupSelection ? 2 : 0));
        t->AllowAddEdit = !V.BanAddEdit;
        t->AllowMove = !V.BanMove;
    } else {
        // Settings that only a separate group table uses are reset, so a tree switched to another
        // mode carries no leftovers.
        t->GroupTable.clear();
        t->GroupCodeFields.clear();
        t->KindField.clear();
        t->FilterMode = 0;
        t->AllowAddEdit = false;
        t->AllowMove = true;
    }
    // The reverse for mode 1: its own fields are emptied in any other mode.
    const bool self = t->Mode == 1;
    t->GroupFlagField = self ? V.GroupFlag : QString();
    t->FullPathField = self ? V.FullPath : QString();
    t->DupCodeMessage = self ? V.DupMessage : QString();
    t->GroupMessage = self ? V.GroupMessage : QString();
    t->UpdatePath = self && V.UpdatePath;
}

// ---- List commands -------------------------------------------------------------

int TTfTreeEditor::New()
{
    // Keeps the edits of the tree being left, which Show would overwrite; without a selection it
    // does nothing.
    Store();
    m_info.Trees.Add();
    Show(m_info.Trees.Count() - 1);
    return Current;
}

int TTfTreeEditor::Delete()
{
    if (!Tree())
        return Current;
    // The view is not stored, as its tree is about to go.
    const int at = Current;
    m_info.Trees.Delete(at);
    // The description also points at a current tree; if that was the one deleted, the pointer must
    // not outlive it.
    if (m_info.CurrentTree && m_info.Trees.IndexOf(m_info.CurrentTree) < 0)
        m_info.CurrentTree = nullptr;
    // The next tree moves into the row, or the new last one is taken: deleting row 2 of three
    // selects row 1, and deleting the only row gives -1.
    Show(std::min(at, m_info.Trees.Count() - 1));
    return Current;
}

bool TTfTreeEditor::DeleteAll()
{
    if (AskQuestion(QStringLiteral("Удалить все деревья?"), Caption, QStringLiteral("YN"), 1) != IDYES)
        return false;
    m_info.Trees.Clear();
    // No tree is left for it to point at, so no search is needed as in Delete.
    m_info.CurrentTree = nullptr;
    Show(-1);
    return true;
}

int TTfTreeEditor::Duplicate()
{
    const TTreeInfoItem* source = Tree();
    if (!source)
        return Current;
    // Stored before Assign, so that the copy includes edits still only in the view. The source
    // pointer is used after Add, which must therefore not move existing trees.
    Store();
    TTreeInfoItem* copy = m_info.Trees.Add();
    copy->Assign(*source);
    // Check refuses an empty name, so the user has to give the copy its own.
    copy->TreeName.clear();
    Show(m_info.Trees.Count() - 1);
    return Current;
}

bool TTfTreeEditor::Move(int delta)
{
    const int to = Current + delta;
    if (!Tree() || to < 0 || to >= m_info.Trees.Count())
        return false;
    // Must come before the move, while Current still points at the tree shown in V.
    Store();
    m_info.Trees.Move(Current, to);
    // The selection follows the moved tree, so V stays right and needs no Show.
    Current = to;
    return true;
}

bool TTfTreeEditor::CopyFrom(QObject* owner)
{
    if (m_forms.ImportFolder.isEmpty())
        m_forms.ImportFolder = GetDefaultDatFolder();
    QString fileName = QStringLiteral("Tfman");
    if (!ShowOpenFileDialog(fileName, QStringLiteral("Выбор файла с шаблонами табличных форм"),
                            OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, m_forms.ImportFolder,
                            QStringLiteral("(*.dat)|*.dat"), 1, QStringLiteral("DAT")))
        return false;
    // The folder is remembered for the next import even if the user cancels a later step.
    m_forms.ImportFolder = QFileInfo(fileName).absolutePath();
    // Released on every path, an error too.
    auto other = std::make_unique<TTfMan>();
    other->ShowProtocol = nullptr;
    // The temporary catalogue uses the same tables object as the current one.
    other->Tables = m_forms.Tables;
    other->AddDatFile(fileName, 0);
    other->LoadCatalog();
    QString alias;
    // The user picks a form of the other catalogue; a cancel or an empty alias ends the copy with
    // nothing changed.
    if (!other->ExecuteMaster(owner, &alias, nullptr, false, true) || alias.isEmpty())
        return false;
    auto info = std::make_unique<TTfInfo>();
    other->LoadTfInfo(alias, *info, false, false, false);
    const int count = info->Trees.Count();
    if (count == 0) {
        ShowWarningMessage(QStringLiteral("Данная табличная форма не содержит деревьев."));
        return false;
    }
    int chosen = 0;
    if (count > 1) {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << info->Trees.GetItem(i)->TreeName;
        // With several trees and no chooser set, the result is -1 and nothing is copied.
        chosen = ChooseTree ? ChooseTree(names, QStringLiteral("Выберите дерево для копирования")) : -1;
        if (chosen < 0 || chosen >= count)
            return false;
    }
    // Done only after the last point of cancelling, so an abandoned copy leaves the selected tree
    // as it was.
    Store();
    TTreeInfoItem* copy = m_info.Trees.Add();
    copy->Assign(*info->Trees.GetItem(chosen));
    Show(m_info.Trees.Count() - 1);
    return true;
}

// ---- Check -----------------------------------------------------------------------

TTfEditFault TTfTreeEditor::Fail(TTfTreeFocus focus, const QString& text, bool settings)
{
    // The place of the fault stays on the editor, while the returned value carries only the page
    // and the text.
    Focus = focus;
    SettingsPage = settings;
    TTfEditFault f;
    f.Failed = true;
    f.Page = TTfEditPage::Trees;
    f.Focus = TTfEditFocus::PageOwn;
    f.Caption = QStringLiteral("Ошибка");
    f.Text = text;
    return f;
}

// Goes from general to particular: the name first, then, unless generalOnly is set, the fields of
// the chosen mode. The first fault found ends the check.
TTfEditFault TTfTreeEditor::Check(bool generalOnly)
{
    // Cleared first, so that a passed check leaves no focus or warning from an earlier one.
    Focus = TTfTreeFocus::None;
    SettingsPage = false;
    Warning = false;
    if (ReadOnly)
        return {};
    V.Name = V.Name.trimmed();
    if (!Tree())
        return {};
    QString text;
    if (V.Name.isEmpty()) {
        text = QStringLiteral("Наименование дерева должно быть задано.");
    } else {
        // Names are compared without case and the tree's own row is skipped, so an unchanged name
        // is no duplicate.
        for (int i = 0; i < m_info.Trees.Count(); ++i)
            if (i != Current && m_info.Trees.GetItem(i)->TreeName.compare(V.Name, Qt::CaseInsensitive) == 0)
                text = QStringLiteral("Дерево с таким именем уже существует.");
    }
    if (!text.isEmpty()) {
        TTfEditFault f = Fail(TTfTreeFocus::Name, text, false);
        f.Caption = QStringLiteral("Предупреждение");
        // Name faults are the only ones marked as warnings; they also stay off the settings page.
        Warning = true;
        return f;
    }
    if (generalOnly)
        return {};
    if (V.ModeIndex == 0)
        return CheckSelf();
    if (V.ModeIndex == 1)
        return CheckSpec();
    // A tree with no mode chosen needs only a valid name.
    return {};
}

TTfEditFault TTfTreeEditor::CheckSelf()
{
    for (QString* s : {&V.CodeSelf, &V.GroupCodeSelf, &V.NameSelf, &V.GroupFlag, &V.FullPath})
        *s = s->trimmed();
    // Without a form table the fields are looked up in an empty description instead of through a
    // null pointer.
    const TTblInfo empty;
    const TTblInfo& table = Table ? *Table : empty;
    const std::pair<const QString*, TTfTreeFocus> chain[] = {
        {&V.CodeSelf, TTfTreeFocus::CodeSelf},   {&V.GroupCodeSelf, TTfTreeFocus::GroupCodeSelf},
        {&V.NameSelf, TTfTreeFocus::NameSelf},   {&V.GroupFlag, TTfTreeFocus::GroupFlag},
        {&V.FullPath, TTfTreeFocus::FullPath},
    };
    for (const auto& [text, focus] : chain) {
        // The group flag and the full path may be left blank; a blank in the other three still
        // goes to the alias check.
        const bool optional = focus == TTfTreeFocus::GroupFlag || focus == TTfTreeFocus::FullPath;
        if (optional && text->isEmpty())
            continue;
        // Only the text of the inner fault is kept; Fail adds the focus of the control at fault.
        if (TTfEditFault f = CheckTfFieldAlias(*text, table, TTfEditPage::Trees))
            return Fail(focus, f.Text);
    }
    QStringList five = {V.CodeSelf, V.GroupCodeSelf, V.NameSelf, V.GroupFlag, V.FullPath};
    five.sort();
    for (qsizetype i = 1; i < five.size(); ++i)
        if (five.at(i) == five.at(i - 1) && !V.GroupFlag.isEmpty())
            return Fail(TTfTreeFocus::CodeSelf, QStringLiteral("Полей с одинаковыми псевдонимами быть не должно"));
    return {};
}

// Checks the key list against the form's own table, then the group table itself, and last the
// fields in that table.
TTfEditFault TTfTreeEditor::CheckSpec()
{
    for (QString* s : {&V.GroupCodeSpec, &V.Kind, &V.GroupTable, &V.NameSpec, &V.CodeSpec, &V.GroupRef})
        *s = s->trimmed();
    const TTblInfo empty;
    const TTblInfo& table = Table ? *Table : empty;
    const QStringList pieces = V.GroupCodeSpec.split(QLatin1Char(';'));
    // A blank first piece counts as no field given; a blank later one, as in "A;;B", is reported
    // below as a wrong list.
    if (pieces.isEmpty() || pieces.first().trimmed().isEmpty())
        return Fail(TTfTreeFocus::GroupCodeSpec, kFieldGiven);
    QStringList seen;
    for (QString piece : pieces) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        // Only the part before "=" is checked as a field: "A=1;B" gives "A" and "B".
        if (eq > 0)
            piece = piece.left(eq);
        if (piece.trimmed().isEmpty())
            return Fail(TTfTreeFocus::GroupCodeSpec, QStringLiteral("Неверный список ключевых полей"));
        if (!table.FindField(piece))
            return Fail(TTfTreeFocus::GroupCodeSpec, FieldMessage(table.Alias, piece));
        // Case is ignored, so "A;a" is refused as a repeat.
        if (seen.contains(piece, Qt::CaseInsensitive))
            return Fail(TTfTreeFocus::GroupCodeSpec, kSameAliases);
        seen << piece;
    }
    // An empty name is not looked up; it gives the same fault as an unknown table.
    const TTblItemPtr groupItem = V.GroupTable.isEmpty() ? nullptr : m_tables.FindItem(V.GroupTable);
    if (!groupItem)
        return Fail(TTfTreeFocus::GroupTable, QStringLiteral("Неверно задана таблица."));
    TTblInfo groups;
    // Loaded into a local description, which serves only the field checks below.
    m_tables.LoadTblInfo(V.GroupTable, groups, 0);
    const std::pair<const QString*, TTfTreeFocus> fields[] = {
        {&V.NameSpec, TTfTreeFocus::NameSpec},
        {&V.CodeSpec, TTfTreeFocus::CodeSpec},
        {&V.GroupRef, TTfTreeFocus::GroupRef},
        {&V.Kind, TTfTreeFocus::Kind},
    };
    for (const auto& [text, focus] : fields)
        if (!text->isEmpty() && !groups.FindField(*text))
            return Fail(focus, FieldMessage(groups.Alias, *text));
    // The reference, name and code fields must differ, and two blanks count as equal, so at most
    // one of them may be empty. A blank kind is left out of the comparison.
    const bool clash = V.GroupRef == V.NameSpec || V.GroupRef == V.CodeSpec || V.NameSpec == V.CodeSpec
                       || (!V.Kind.isEmpty() && (V.Kind == V.GroupRef || V.Kind == V.NameSpec || V.Kind == V.CodeSpec));
    if (clash)
        return Fail(TTfTreeFocus::GroupRef, kSameAliases);
    return {};
}
