// The query master's changes: adding, replacing and deleting queries and
// their parameters, macro parameters, fields, columns and buttons in the
// installed catalogue, each written at once. The SQL text and the three
// groups bound to it travel together unless an administrator works.
#include "masters/QryMaster.h"
#include "masters/MasterTexts.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"
#include "workbench/Workbench.h"
#include "common/MessageBox.h"
#include "masters/CfgItemsAccess.h"
#include "masters/QryMasterNodes.h"
#include "masters/MasterCommon.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace {

const QString& OnlyTextTail()
{
    static const QString tail = QStringLiteral("Можно заменить только текст запроса.\n"
                                               "При этом одновременно будут заменены все поля,\n"
                                               "параметры и макропараметры запроса.");
    return tail;
}

bool IsAdministrator()
{
    return UpgradeSettings && UpgradeSettings->IsSupervisor;
}

bool Confirm(TWorkbench& wb, const QString& text)
{
    return ShowMessageBox(text, wb.Caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

QString GroupConfirmation(TQryGroup group)
{
    switch (group) {
    case TQryGroup::Params:
        return QStringLiteral("При замене параметров будут также заменены текст запроса, поля и макропараметры "
                              "запроса.\nВыполнить операцию ?");
    case TQryGroup::MacroParams:
        return QStringLiteral("При замене макропараметров будут также заменены текст запроса, поля и параметры "
                              "запроса.\nВыполнить операцию ?");
    default:
        return QStringLiteral("При замене полей будут также заменены текст запроса, параметры и макропараметры "
                              "запроса.\nВыполнить операцию ?");
    }
}

// Calls f with the query's collection of the group (the same one of two
// queries with f2); the groups hold different item types.
template <class F>
void WithCollection(TQueryInfo& q, TQryGroup group, F&& f)
{
    switch (group) {
    case TQryGroup::Params: f(q.Params); break;
    case TQryGroup::MacroParams: f(q.MacroParams); break;
    case TQryGroup::Fields: f(q.Fields); break;
    case TQryGroup::Columns: f(q.Columns); break;
    case TQryGroup::Buttons: f(q.ToolBar); break;
    case TQryGroup::None: break;
    }
}

template <class F>
void WithCollections(const TQueryInfo& src, TQueryInfo& dst, TQryGroup group, F&& f)
{
    auto& s = const_cast<TQueryInfo&>(src);
    switch (group) {
    case TQryGroup::Params: f(s.Params, dst.Params); break;
    case TQryGroup::MacroParams: f(s.MacroParams, dst.MacroParams); break;
    case TQryGroup::Fields: f(s.Fields, dst.Fields); break;
    case TQryGroup::Columns: f(s.Columns, dst.Columns); break;
    case TQryGroup::Buttons: f(s.ToolBar, dst.ToolBar); break;
    case TQryGroup::None: break;
    }
}

// Macro parameters are named by their position.
void RenumberMacroNodes(TUpgradeNode* group, int skip = -1)
{
    if (!group || QryGroupOfCaption(group->Text()) != TQryGroup::MacroParams)
        return;
    int n = 0;
    for (int i = 0; i < group->Count(); ++i)
        if (i != skip)
            group->Child(i)->SetText(QStringLiteral("Параметр ") + QString::number(++n));
}

void RebuildQryGroup(TUpgradeNode* groupNode, TQueryInfo* info)
{
    groupNode->Tree()->DeleteChildren(groupNode);
    AddGroupNodesQry(groupNode, info, false);
}

QString QryStoredName(const TQueryInfo& info)
{
    return info.StoredGroup() + QLatin1Char('.') + info.Alias;
}

QString ObjectText(const TQueryInfo& info)
{
    return info.Group + QLatin1Char('.') + info.Alias;
}

} // namespace

void TQryMaster::CopyDescription(const TQueryInfoBase& source, TQueryInfoBase& target)
{
    const std::int32_t excel = target.ExcelAccess;
    const std::int32_t dbf = target.DbfAccess;
    const QString excelList = target.ExcelAccessList;
    const QString dbfList = target.DbfAccessList;
    target.Assign(source);
    target.ExcelAccess = excel;
    target.DbfAccess = dbf;
    target.ExcelAccessList = excelList;
    target.DbfAccessList = dbfList;
}

void TQryMaster::Remember(TQueryInfo* info)
{
    m_before = info;
    m_beforeCopy = info ? std::make_unique<TQueryInfoBase>(*info) : nullptr;
    m_changed = false;
}

void TQryMaster::SaveQueryOfNode(TWorkbench& wb, TUpgradeNode* node)
{
    TQueryInfo* info = QueryOfNode(node);
    TQueryMan* man = CurMan(wb);
    if (!info || !man)
        return;
    const bool moved = m_before == info && m_beforeCopy &&
                       (m_beforeCopy->Group != info->Group || m_beforeCopy->Alias != info->Alias);
    if (!moved) {
        man->SaveQuery(*info);
        return;
    }
    // The query moves to its new group and alias: the stored copy under the
    // old names goes, in the same file.
    TQueryInfo old(*info);
    old.Assign(*m_beforeCopy);
    SaveUnderNewName(
        QryStoredName(old), QryStoredName(*info), [&] { man->SaveQuery(*info); }, [&] { man->DeleteQuery(old); },
        [&] { man->SaveQuery(old); });
    if (TQueryItemPtr item = info->Item.lock())
        item->FullName = info->StoredGroup().isEmpty() ? info->Alias : QryStoredName(*info);
    m_beforeCopy->Group = info->Group;
    m_beforeCopy->Alias = info->Alias;
    // The query's node and list entry follow the new names.
    if (TUpgradeNode* object = GetObjectNode(node))
        object->SetText(ObjectText(*info));
    if (wb.CurObjects) {
        const int i = wb.CurObjects->IndexOfObject(info);
        if (i >= 0)
            wb.CurObjects->SetText(i, ObjectText(*info));
    }
}

// ---- adding -----------------------------------------------------------------

std::optional<bool> TQryMaster::AddNodeData(TWorkbench& wb, TUpgradeNode* node, bool)
{
    if (!node)
        return false;
    switch (node->Level()) {
    case 0:
        return AddQuery(wb, node);
    case 2:
        return AddElement(wb, node);
    default:
        return true;
    }
}

bool TQryMaster::AddQuery(TWorkbench& wb, TUpgradeNode* node)
{
    const auto* source = static_cast<const TQueryInfo*>(node->Data());
    TQueryMan* man = CurMan(wb);
    if (!source || !man)
        return false;
    // A new entry over the installed catalogue's main file, priority 0.
    TQueryItemPtr item = man->Items().AddItem(QString());
    TQueryInfo* info = item->Info.get();
    try {
        CopyDescription(*source, *info);
        item->FullName = info->StoredGroup().isEmpty() ? info->Alias : QryStoredName(*info);
        man->SaveQuery(*info);
    } catch (...) {
        man->Items().RemoveItem(item);
        throw;
    }
    m_keep.push_back(item->Info);
    node->SetData(info);
    if (wb.CurObjects)
        wb.CurObjects->Add(node->Text(), info);
    AddPropertyNodesQry(node, info, false);
    return true;
}

bool TQryMaster::AddElement(TWorkbench& wb, TUpgradeNode* node)
{
    const TQryGroup group = QryElementGroup(node);
    if (group == TQryGroup::None)
        return true;
    if (QryGroupBoundToText(group) && !IsAdministrator()) {
        Refuse(QStringLiteral("Добавить параметр, макропараметр или поле нельзя.\n") + OnlyTextTail());
        return false;
    }
    TQueryInfo* info = QueryOfNode(node);
    if (!info || !node->Data())
        return false;
    // After the installed counterpart of the nearest preceding element that
    // the installed version has too; first when there is none.
    int target = 0;
    TUpgradeNode* n = NewCounterpart(wb, node);
    while (n && n->State() == nsNew)
        n = n->PrevSibling();
    if (n) {
        TUpgradeNode* c = wb.FindCorrespondingNode(wb.tvCur, n);
        target = c ? c->Index() + 1 : 0;
    }
    Remember(info);
    Touch();
    void* source = node->Data();
    void* added = nullptr;
    WithCollection(*info, group, [&](auto& items) {
        using T = std::remove_reference_t<decltype(*items.GetItem(0))>;
        T* item = items.Add();
        item->Assign(*static_cast<const T*>(source));
        MoveCfgItem(items, items.Count() - 1, std::min(target, items.Count() - 1));
        added = item;
    });
    node->SetData(added);
    SaveQueryOfNode(wb, node);
    AddElementPropertyNodesQry(node);
    RenumberMacroNodes(node->Parent());
    return true;
}

// ---- replacing --------------------------------------------------------------

std::optional<bool> TQryMaster::ReplaceNodeData(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                                bool whole)
{
    if (!newNode || !curNode)
        return false;
    TQueryInfo* info = QueryOfNode(curNode);
    if (!info || !QueryOfNode(newNode))
        return false;
    Remember(info);
    if (!whole) {
        switch (curNode->Level()) {
        case 1:
            return ReplaceQueryProperty(wb, newNode, curNode);
        case 3: {
            const TQryGroup group = QryElementGroup(curNode);
            if (QryGroupBoundToText(group) && !IsAdministrator()) {
                Refuse(QStringLiteral("Замена не может быть выполнена.\n") + OnlyTextTail());
                return false;
            }
            if (group == TQryGroup::Columns)
                return ReplaceColumnProperty(wb, newNode, curNode);
            return ReplaceElementProperty(wb, newNode, curNode);
        }
        default:
            return true;
        }
    }
    switch (curNode->Level()) {
    case 0:
        return ReplaceWholeQuery(wb, newNode, curNode);
    case 1:
        return ReplaceGroup(wb, newNode, curNode);
    case 2:
        return ReplaceElement(wb, newNode, curNode);
    default:
        return true;
    }
}

bool TQryMaster::ReplaceWholeQuery(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    TQueryInfo* info = QueryOfNode(curNode);
    Touch();
    CopyDescription(*QueryOfNode(newNode), *info);
    SaveQueryOfNode(wb, curNode);
    curNode->Tree()->DeleteChildren(curNode);
    AddPropertyNodesQry(curNode, info, false);
    return true;
}

bool TQryMaster::ReplaceGroup(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    const TQryGroup group = QryGroupOfCaption(curNode->Text());
    if (group == TQryGroup::None)
        return true;
    if (QryGroupBoundToText(group) && !IsAdministrator()) {
        if (!Confirm(wb, GroupConfirmation(group)))
            return false;
        ReplaceQueryText(wb, newNode, curNode);
        return true;
    }
    TQueryInfo* info = QueryOfNode(curNode);
    Touch();
    WithCollections(*QueryOfNode(newNode), *info, group, [](auto& src, auto& dst) { dst.Assign(src); });
    SaveQueryOfNode(wb, curNode);
    RebuildQryGroup(curNode, info);
    return true;
}

void TQryMaster::ReplaceQueryText(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    TUpgradeNode* newQuery = newNode->Parent();
    TUpgradeNode* curQuery = curNode->Parent();
    const TQueryInfo* source = QueryOfNode(newNode);
    TQueryInfo* info = QueryOfNode(curNode);
    // From the SQL text up to the columns: the text and the bound groups
    // that differ, and always the node the command was given on.
    for (int i = qpSql; i < qpColumns; ++i) {
        TUpgradeNode* n = newQuery->Child(i);
        TUpgradeNode* c = curQuery->Child(i);
        if (!n || !c || (n->State() != nsDiff && c != curNode))
            continue;
        if (i == qpSql) {
            Touch();
            info->SQL = source->SQL;
            continue;
        }
        const TQryGroup group = QryGroupOfCaption(c->Text());
        if (!QryGroupBoundToText(group))
            continue;
        Touch();
        WithCollections(*source, *info, group, [](auto& src, auto& dst) { dst.Assign(src); });
        RebuildQryGroup(c, info);
    }
    SaveQueryOfNode(wb, curNode);
}

bool TQryMaster::ReplaceElement(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    const TQryGroup group = QryElementGroup(curNode);
    if (QryGroupBoundToText(group) && !IsAdministrator()) {
        Refuse(QStringLiteral("Замена не может быть выполнена.\n") + OnlyTextTail());
        return false;
    }
    void* source = newNode->Data();
    void* target = curNode->Data();
    if (!source || !target || group == TQryGroup::None)
        return true;
    Touch();
    TQueryInfo* info = QueryOfNode(curNode);
    WithCollection(*info, group, [&](auto& items) {
        using T = std::remove_reference_t<decltype(*items.GetItem(0))>;
        static_cast<T*>(target)->Assign(*static_cast<const T*>(source));
    });
    if (group != TQryGroup::Columns) {
        SaveQueryOfNode(wb, curNode);
        curNode->Tree()->DeleteChildren(curNode);
        AddElementPropertyNodesQry(curNode);
        return true;
    }
    // A column that stands elsewhere in the new version moves there; its
    // nodes are rebuilt in either case.
    TUpgradeNode* object = GetObjectNode(curNode);
    TUpgradeNode* prev = nullptr;
    for (int i = 0; i < curNode->Count(); ++i)
        if (curNode->Child(i)->Text() == QryCaption::PrevColumn)
            prev = curNode->Child(i);
    if (prev && prev->State() == nsDiff) {
        if (TUpgradeNode* newPrev = NewCounterpart(wb, prev))
            wb.PositionAddedItem(newPrev, prev, false);
    } else {
        LoadItemNode(wb, curNode, nullptr);
    }
    try {
        SaveQueryOfNode(wb, object);
    } catch (...) {
        // The column's node may be gone with its rebuilt group.
        RevertObject(wb, object);
        throw;
    }
    return true;
}

bool TQryMaster::ReplaceQueryProperty(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    const TQueryInfo& s = *QueryOfNode(newNode);
    TQueryInfo& d = *QueryOfNode(curNode);
    const int position = curNode->Index();
    if (position == qpSql && !IsAdministrator()) {
        if (!Confirm(wb, QStringLiteral("При замене текста запроса будут также заменены поля, параметры и "
                                        "макропараметры запроса.\nВыполнить операцию ?")))
            return false;
        ReplaceQueryText(wb, newNode, curNode);
        return true;
    }
    if (position < 0 || position >= qpParams) {
        Refuse(QStringLiteral("Нет свойства запроса"));
        return false;
    }
    Touch();
    switch (position) {
    case 0: d.Alias = s.Alias; break;
    case 1: d.Group = s.Group; break;
    case 2: d.DbAlias = s.DbAlias; break;
    case 3: d.Caption = s.Caption; break;
    case 4: d.Kind = s.Kind; break;
    case 5: d.ProcName = s.ProcName; break;
    case 6: d.ReturnsDataSet = s.ReturnsDataSet; break;
    case 7: d.EditForm = s.EditForm; break;
    case 8: d.SQL = s.SQL; break;
    case 9: d.Editable = s.Editable; break;
    case 10: d.CachedUpdates = s.CachedUpdates; break;
    case 11: d.ReferenceBook = s.ReferenceBook; break;
    case 12: d.ModifySQL = s.ModifySQL; break;
    case 13: d.InsertSQL = s.InsertSQL; break;
    case 14: d.DeleteSQL = s.DeleteSQL; break;
    case 15: d.FixedColumns = s.FixedColumns; break;
    case 16: d.DrawTree = s.DrawTree; break;
    case 17: d.KeyField = s.KeyField; break;
    case 18: d.DisplayField = s.DisplayField; break;
    case 19: d.GroupField = s.GroupField; break;
    case 20: d.TopGroupCode = s.TopGroupCode; break;
    case 21: d.DesignationSeparator = s.DesignationSeparator; break;
    case 22: d.Heading1 = s.Heading1; break;
    case 23: d.Heading2 = s.Heading2; break;
    case 24: d.TreeQuery = s.TreeQuery; break;
    default: break;
    }
    SaveQueryOfNode(wb, curNode);
    return true;
}

bool TQryMaster::ReplaceElementProperty(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    const int p = curNode->Index();
    const void* src = newNode->Parent()->Data();
    void* dst = curNode->Parent()->Data();
    if (!src || !dst)
        return false;
    const TQryGroup group = QryElementGroup(curNode);
    bool known = true;
    switch (group) {
    case TQryGroup::Params: {
        const auto& s = *static_cast<const TQueryParam*>(src);
        auto& d = *static_cast<TQueryParam*>(dst);
        switch (p) {
        case 0: d.Name = s.Name; break;
        case 1: d.Type = s.Type; break;
        case 2: d.Length = s.Length; break;
        case 3: d.Direction = s.Direction; break;
        case 4: d.Value = s.Value; break;
        case 5: d.Description = s.Description; break;
        default: Refuse(QStringLiteral("Нет свойства параметра")); known = false;
        }
        break;
    }
    case TQryGroup::MacroParams: {
        const auto& s = *static_cast<const TMacroParam*>(src);
        auto& d = *static_cast<TMacroParam*>(dst);
        switch (p) {
        case 0: d.Value = s.Value; break;
        case 1: d.Description = s.Description; break;
        default: Refuse(QStringLiteral("Нет свойства макропараметра")); known = false;
        }
        break;
    }
    case TQryGroup::Fields: {
        const auto& s = *static_cast<const TFieldDesc*>(src);
        auto& d = *static_cast<TFieldDesc*>(dst);
        switch (p) {
        case 0: d.Name = s.Name; break;
        case 1: d.Type = s.Type; break;
        case 2: d.Precision = s.Precision; break;
        case 3: d.Description = s.Description; break;
        case 4: d.Unique = s.Unique; break;
        case 5: d.Totals = s.Totals; break;
        case 6: d.Required = s.Required; break;
        case 7: d.DefaultValue = s.DefaultValue; break;
        case 8: d.Place = s.Place; break;
        case 9: d.Searchable = s.Searchable; break;
        default: Refuse(QStringLiteral("Нет свойства поля")); known = false;
        }
        break;
    }
    case TQryGroup::Buttons: {
        const auto& s = *static_cast<const TTfToolItem*>(src);
        auto& d = *static_cast<TTfToolItem*>(dst);
        switch (p) {
        case 0: d.ButtonId = s.ButtonId; break;
        case 1:
            d.Hint = s.Hint;
            curNode->Parent()->SetText(d.Hint);
            break;
        case 2: d.Action = s.Action; break;
        case 3: d.Hidden = s.Hidden; break;
        case 4: d.GlyphCount = s.GlyphCount; break;
        case 5:
            d.LocalMenu = s.LocalMenu;
            d.HotKey = s.HotKey;
            break;
        case 6: d.Origin = s.Origin; break;
        // A button without a picture in the new version loses its own.
        case 7: d.Glyph = s.Glyph; break;
        default: Refuse(QStringLiteral("Нет свойства кнопки")); known = false;
        }
        break;
    }
    default:
        return true;
    }
    if (!known)
        return false;
    Touch();
    SaveQueryOfNode(wb, curNode);
    return true;
}

bool TQryMaster::ReplaceColumnProperty(TWorkbench& wb, TUpgradeNode* newNode, TUpgradeNode*& curNode)
{
    const int p = curNode->Index();
    const auto* sp = static_cast<const TTfColumn*>(newNode->Parent()->Data());
    auto* dp = static_cast<TTfColumn*>(curNode->Parent()->Data());
    if (!sp || !dp)
        return false;
    const TTfColumn& s = *sp;
    TTfColumn& d = *dp;
    if (p < 0 || p > qcPrevColumn) {
        Refuse(QStringLiteral("Нет свойства колонки"));
        return false;
    }
    if (p == qcWidth && s.Width < d.Width &&
        !Confirm(wb, QStringLiteral("Ширина колонки \"") + d.Caption + QStringLiteral("\" будет уменьшена.\nВы уверены?")))
        return false;
    TUpgradeNode* object = GetObjectNode(curNode);
    Touch();
    switch (p) {
    case 0: d.Caption = s.Caption; break;
    case 1: d.ColumnKind = s.ColumnKind; break;
    case 2: d.FieldName = s.FieldName; break;
    case 3: d.ReadOnly = s.ReadOnly; break;
    case 4: d.Formula = s.Formula; break;
    case 5: d.ResultLength = s.ResultLength; break;
    case 6: d.ResultType = s.ResultType; break;
    case 7: d.LookupTable = s.LookupTable; break;
    case 8: d.KeyFields = s.KeyFields; break;
    case 9: d.LookupKeyFields = s.LookupKeyFields; break;
    case 10: d.LookupResultField = s.LookupResultField; break;
    case 11: d.Width = s.Width; break;
    case 12: d.Alignment = s.Alignment; break;
    case 13: d.Title = s.Title; break;
    case 14: d.TitleAlignment = s.TitleAlignment; break;
    case 15: d.DisplayFormat = s.DisplayFormat; break;
    case 16: d.NullFormat = s.NullFormat; break;
    case 17: d.NegativeFormat = s.NegativeFormat; break;
    case 18: d.EditFormat = s.EditFormat; break;
    case 19: d.LookupVisible = s.LookupVisible; break;
    case 20: d.HiddenInEdit = s.HiddenInEdit; break;
    case 21:
        d.UniqueCheck = s.UniqueCheck;
        d.UniqueMessage = s.UniqueMessage;
        break;
    case 22:
        d.RangeCheck = s.RangeCheck;
        d.RangeFrom = s.RangeFrom;
        d.RangeTo = s.RangeTo;
        d.RangeMessage = s.RangeMessage;
        break;
    case 23:
        d.VerifyCheck = s.VerifyCheck;
        d.VerifyExpr = s.VerifyExpr;
        d.VerifyMessage = s.VerifyMessage;
        break;
    case 24: d.LookupSource = s.LookupSource; break;
    case 25: d.LookupLink = s.LookupLink; break;
    case 26: d.LookupForm = s.LookupForm; break;
    case 27: d.LookupField = s.LookupField; break;
    case 28: d.LookupGroup = s.LookupGroup; break;
    case 29: d.LookupAutoFill = s.LookupAutoFill; break;
    case 30:
        d.LookupRestrict = s.LookupRestrict;
        d.LookupPrefix = s.LookupPrefix;
        break;
    case 31:
    case 33:
    case 35: d.LookupFilter = s.LookupFilter; break;
    case 32:
    case 34: d.LookupRestrict = s.LookupRestrict; break;
    case 36: d.LookupEvent = s.LookupEvent; break;
    case 37: d.ChangeEvent = s.ChangeEvent; break;
    case 38: d.ValidateEvent = s.ValidateEvent; break;
    case 39: d.CalcEvent = s.CalcEvent; break;
    case 40: d.CalcName = s.CalcName; break;
    case qcPrevColumn:
        // The column moves to the new version's place; curNode follows it.
        wb.PositionAddedItem(newNode, curNode, true);
        break;
    default: break;
    }
    if (p == qcName || p == qcFieldName || p == qcCalcName)
        curNode->Parent()->SetText(TfColumnTitleText(QryColumnTitle(d)));
    try {
        SaveQueryOfNode(wb, object);
    } catch (...) {
        RevertObject(wb, object);
        throw;
    }
    return true;
}

// ---- deleting ---------------------------------------------------------------

std::optional<bool> TQryMaster::DeleteNodeData(TWorkbench& wb, TUpgradeNode* node)
{
    if (!node)
        return false;
    switch (node->Level()) {
    case 0:
        return DeleteQuery(wb, node);
    case 2:
        return DeleteElement(wb, node);
    default:
        return true;
    }
}

bool TQryMaster::DeleteQuery(TWorkbench& wb, TUpgradeNode* node)
{
    TQueryInfo* info = QueryOfNode(node);
    TQueryMan* man = CurMan(wb);
    if (!info || !man)
        return false;
    man->DeleteQueryItem(*info);
    // The entry goes by its query, wherever the tree shows it.
    if (wb.CurObjects) {
        const int i = wb.CurObjects->IndexOfObject(info);
        if (i >= 0)
            wb.CurObjects->Delete(i);
    }
    return true;
}

bool TQryMaster::DeleteElement(TWorkbench& wb, TUpgradeNode* node)
{
    const TQryGroup group = QryElementGroup(node);
    if (group == TQryGroup::None)
        return true;
    if (QryGroupBoundToText(group) && !IsAdministrator()) {
        Refuse(QStringLiteral("Удаление не может быть выполнено.\n") + OnlyTextTail());
        return false;
    }
    TQueryInfo* info = QueryOfNode(node);
    void* element = node->Data();
    if (!info || !element)
        return false;
    Remember(info);
    WithCollection(*info, group, [&](auto& items) {
        using T = std::remove_reference_t<decltype(*items.GetItem(0))>;
        const int index = items.IndexOf(static_cast<T*>(element));
        std::unique_ptr<T> taken = TakeCfgItem(items, index);
        if (!taken)
            return;
        try {
            SaveQueryOfNode(wb, node);
        } catch (...) {
            PutCfgItem(items, index, std::move(taken));
            throw;
        }
        m_retired.push_back(std::shared_ptr<T>(std::move(taken)));
    });
    RenumberMacroNodes(node->Parent(), node->Index());
    return true;
}
