/*
 * Compares the new and the installed version of the common-place file and writes the chosen
 * changes into the installed one. For each of the two arrays, LoadVersion reads a version into its
 * side and fills the workbench's object list, LoadTree turns that list into root nodes with one
 * child per property, and the node operations then edit the installed side. A child's index is its
 * property number, so the captions, the line texts and the line copying must keep one order.
 * Places are edited in memory and undone if the save fails; bases are changed as copies that
 * replace the registry's object.
 */
#include "masters/MasObMasters.h"

#include "common/TextUtils.h"
#include "masters/MasterRegistration.h"
#include "masters/ObjectNodes.h"
#include "masters/DisplayTexts.h"
#include "workbench/NodeFlags.h"
#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/MasterContext.h"
#include "workbench/WorkbenchUtils.h"
#include "workbench/MasterRun.h"
#include "common/MessageBox.h"
#include "commonwin/AskChoice.h"
#include "configbase/ConfigBase.h"

namespace {

const QString MasObName = QLatin1String(MasObDatName);

// Points "MASOB.DAT" at a file for a scope and puts the old redirection back.
class TMasObRedirect {
public:
    // The old path is read in the initialiser, before the body registers the new one. Redirections
    // may nest: in AddNodeData an inner one points at the new file and, when it ends, gives the
    // installed path back to the outer one.
    explicit TMasObRedirect(const QString& path) : m_saved(LookupDatFilePath(MasObName))
    {
        RegisterDatFilePath(MasObName, path);
    }
    ~TMasObRedirect() { RegisterDatFilePath(MasObName, m_saved); }
    // A copy would put the old path back a second time, perhaps while another redirection is in
    // force.
    TMasObRedirect(const TMasObRedirect&) = delete;
    TMasObRedirect& operator=(const TMasObRedirect&) = delete;

private:
    QString m_saved;
};

void NoProperty()
{
    ShowMessageBox(QStringLiteral("Нет свойства элемента МОМ"), QString(), MB_OK);
}

int CompareNames(const QString& a, const QString& b)
{
    // The result is the workbench's order code, in which SyncNode takes 1 to mean the same name.
    return ObjectOrder(CompareTextCase(a, b));
}

// ---- places ----

TMesto* PlaceOfNode(TUpgradeNode* node)
{
    // Callers pass property lines as well as the place's own node, and rely on GetObjectNode to
    // lead from either to the node that carries the data.
    TUpgradeNode* o = GetObjectNode(node);
    return o ? o->DataAs<TMesto>() : nullptr;
}

void AddPlaceLines(TUpgradeNode* node)
{
    // The lines are added in caption order and carry no data of their own. Their index is later
    // passed as the position to PlaceLineText and CopyPlaceLine.
    for (const QString& caption : PlaceLineCaptions())
        AddChildNode(node, caption);
}

QString PlaceLineText(const TMesto& p, int position)
{
    const TMName& n = p.Name;
    switch (position) {
    case 0: return n.Name;
    case 1: return n.Group;
    case 2: return n.BaseName;
    case 3: return n.FieldName;
    case 4: return n.AltName;
    case 5: return n.Caption;
    case 6: return n.TableType;
    case 7: return SpecialPropertyText(qint32(p.Flags));
    default: return QString();
    }
}

// Returns false, with the target untouched, for a position that has no property, so that the
// caller can tell the user instead of saving.
bool CopyPlaceLine(TMesto& to, const TMesto& from, int position)
{
    switch (position) {
    // Name and group are stored in upper case, so "abc" arrives as "ABC"; the other texts are
    // copied as they stand.
    case 0: to.Name.Name = from.Name.Name.toUpper(); break;
    case 1: to.Name.Group = from.Name.Group.toUpper(); break;
    case 2: to.Name.BaseName = from.Name.BaseName; break;
    case 3: to.Name.FieldName = from.Name.FieldName; break;
    case 4: to.Name.AltName = from.Name.AltName; break;
    case 5: to.Name.Caption = from.Name.Caption; break;
    case 6: to.Name.TableType = from.Name.TableType; break;
    case 7: to.Flags = from.Flags; break;
    default: return false;
    }
    return true;
}

void CopyPlaceDefinition(TMesto& to, const TMesto& from)
{
    // The bound must equal the number of place captions. A ninth line added only to the captions
    // would be shown but left out of a whole replacement and of the undo snapshot.
    for (int i = 0; i < 8; ++i)
        CopyPlaceLine(to, from, i);
}

// ---- bases ----

TMBase* BaseOfNode(TUpgradeNode* node)
{
    TUpgradeNode* o = GetObjectNode(node);
    return o ? o->DataAs<TMBase>() : nullptr;
}

void AddBaseLines(TUpgradeNode* node)
{
    for (const QString& caption : BaseLineCaptions())
        AddChildNode(node, caption);
}

QString BaseLineText(const TMBase& b, int position)
{
    switch (position) {
    case 0: return b.Name;
    case 1: return b.TableType;
    case 2: return ValueKindText(b.ValueType);
    case 3: return b.Caption;
    case 4: return b.Description;
    case 5: return b.Spr ? b.Spr->Module : QString();
    case 6: return b.Spr ? b.Spr->Function : QString();
    case 7: return b.Spr ? b.Spr->Hint : QString();
    case 8: return b.Valid ? b.Valid->Module : QString();
    case 9: return b.Valid ? b.Valid->Function : QString();
    case 10: return b.Valid ? StandardCheckText(b.Valid->StdCheck ? 1 : 0) : QString();
    case 11: return b.ShiftSpr ? b.ShiftSpr->Module : QString();
    case 12: return b.ShiftSpr ? b.ShiftSpr->Function : QString();
    case 13: return b.ShiftSpr ? b.ShiftSpr->AltHint : QString();
    case 14: return b.ShiftSpr ? b.ShiftSpr->CtrlHint : QString();
    case 15: return b.ShiftSpr ? b.ShiftSpr->ShiftHint : QString();
    case 16: return b.Init ? b.Init->Function : QString();
    case 17: return b.Init ? b.Init->Module : QString();
    default: return QString();
    }
}

// An action of the target made whole so that one of its texts can be set.
template <class T, class... Args>
T& Own(std::shared_ptr<T>& action, Args&&... empty)
{
    // An existing action is cloned before it is changed, because a copied base may share it with
    // the original through the shared pointer; writing in place would then alter both. An absent
    // one is built from the empty values given.
    action = action ? std::make_shared<T>(*action) : std::make_shared<T>(std::forward<Args>(empty)...);
    return *action;
}

bool CopyBaseLine(TMBase& to, const TMBase& from, int position)
{
    const QString e;
    auto spr = [&]() -> TMSpr& { return Own(to.Spr, e, e, e); };
    auto valid = [&]() -> TMValid& { return Own(to.Valid, e, e, false); };
    auto shift = [&]() -> TMShiftSpr& { return Own(to.ShiftSpr, e, e, e, e, e); };
    auto init = [&]() -> TMInit& { return Own(to.Init, e, e); };
    switch (position) {
    case 0: to.Name = from.Name; break;
    case 1: to.TableType = from.TableType; break;
    case 2: to.ValueType = from.ValueType; break;
    case 3: to.Caption = from.Caption; break;
    case 4: to.Description = from.Description; break;
    case 5: spr().Module = from.Spr ? from.Spr->Module : e; break;
    case 6: spr().Function = from.Spr ? from.Spr->Function : e; break;
    case 7: spr().Hint = from.Spr ? from.Spr->Hint : e; break;
    case 8: valid().Module = from.Valid ? from.Valid->Module : e; break;
    case 9: valid().Function = from.Valid ? from.Valid->Function : e; break;
    // A source without a Valid action counts as not asking for the standard check.
    case 10: valid().StdCheck = from.Valid && from.Valid->StdCheck; break;
    case 11: shift().Module = from.ShiftSpr ? from.ShiftSpr->Module : e; break;
    case 12: shift().Function = from.ShiftSpr ? from.ShiftSpr->Function : e; break;
    case 13: shift().AltHint = from.ShiftSpr ? from.ShiftSpr->AltHint : e; break;
    case 14: shift().CtrlHint = from.ShiftSpr ? from.ShiftSpr->CtrlHint : e; break;
    case 15: shift().ShiftHint = from.ShiftSpr ? from.ShiftSpr->ShiftHint : e; break;
    case 16: init().Function = from.Init ? from.Init->Function : e; break;
    case 17: init().Module = from.Init ? from.Init->Module : e; break;
    default: return false;
    }
    return true;
}

} // namespace

const QStringList& PlaceLineCaptions()
{
    // The order is part of the contract: the index in this list is the case number in
    // PlaceLineText and CopyPlaceLine. A new caption needs a case in both and a higher bound in
    // CopyPlaceDefinition.
    static const QStringList captions{
        QStringLiteral("Наименование"),  QStringLiteral("Группа"),       QStringLiteral("Базовый элемент"),
        QStringLiteral("Поле по умолчанию"), QStringLiteral("Имя в формуле"), QStringLiteral("Описание"),
        QStringLiteral("Тип таблицы"),   QStringLiteral("Специальное свойство")};
    return captions;
}

const QStringList& BaseLineCaptions()
{
    // Eighteen captions, indexed 0 to 17 like the cases of BaseLineText and CopyBaseLine.
    // Inserting one in the middle shifts the meaning of every later line.
    static const QStringList captions{QStringLiteral("Код"),
                                      QStringLiteral("Тип таблицы"),
                                      QStringLiteral("Тип"),
                                      QStringLiteral("Заголовок"),
                                      QStringLiteral("Описание"),
                                      QStringLiteral("Справочник: модуль"),
                                      QStringLiteral("Справочник: функция"),
                                      QStringLiteral("Справочник: подсказка"),
                                      QStringLiteral("Валидность: модуль"),
                                      QStringLiteral("Валидность: функция"),
                                      QStringLiteral("Валидность: проводить стандартную проверку"),
                                      QStringLiteral("Справочник F7: модуль"),
                                      QStringLiteral("Справочник F7: функция"),
                                      QStringLiteral("Справочник F7: подсказка Alt"),
                                      QStringLiteral("Справочник F7: подсказка Ctrl"),
                                      QStringLiteral("Справочник F7: подсказка Shift"),
                                      QStringLiteral("Функция инициализации базового места"),
                                      QStringLiteral("Модуль DLL, которому принадлежит функция инициализации")};
    return captions;
}

// ==== the reference array of places ============================================

TEmomMaster& PlaceArrayMaster()
{
    // Built on first use and kept until the program ends, since the kind descriptors store its
    // address.
    static TEmomMaster master;
    return master;
}

std::optional<bool> TEmomMaster::LoadVersion(IMasterContext& wb, bool installed, const QString& path, bool)
{
    TSide& side = OpenSide(installed);
    side.Path = path;
    side.Array = std::make_unique<TMasOb>();
    TObjectList& list = installed ? *wb.ObjectsOf(true) : *wb.ObjectsOf(false);
    // The old entries go before the file is read, so a load that throws leaves at most the places
    // read so far.
    list.Clear();
    // Must stay in force for the whole loop: LoadMestoDef is given only a name and finds the file
    // through the DAT name. It is also undone when the load throws.
    TMasObRedirect redirect(path);
    // Places of unknown bases are the master's business, not an error.
    side.Array->ShowErrors = false;
    side.Array->LoadFromFile();
    // FirstGroup positions the enumeration at the first group, which
    // NextGroup then returns.
    side.Array->FirstGroup();
    while (TMGroup* g = side.Array->NextGroup()) {
        side.Array->SeekGroup(g->Name);
        // The names of a group are gathered first and the definitions loaded afterwards, so that
        // loading does not happen in the middle of the NextMesto enumeration.
        QStringList names;
        for (TMesto* p = side.Array->NextMesto(g->Name); p; p = side.Array->NextMesto(g->Name))
            names << p->FullName();
        for (const QString& name : names) {
            TRef<TMesto> def = LoadMestoDef(name, true);
            // One unreadable definition stops the whole load, and the message names the place.
            if (!def)
                throw EVersionNotLoaded(QStringLiteral("Не прочитано описание элемента МОМ ") + name);
            // The list gets a plain pointer, while the side's Definitions hold the reference that
            // keeps the place alive. Moving the reference there does not move the place, so the
            // pointer stays good.
            list.Add(def->FullName(), def.get());
            side.Definitions.push_back(std::move(def));
        }
    }
    list.SetSorted(true);
    return true;
}

std::optional<bool> TEmomMaster::LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed)
{
    AddObjectNodes(tree, objects, [&](int i) {
        // Each place becomes a root node whose data is the place itself. Nodes of the installed
        // side are put into the nsNew state; those of the new side keep the state AddChild gave
        // them.
        auto* place = objects.Object(i).As<TMesto>();
        TUpgradeNode* node = tree.AddChild(nullptr, place->FullName(), place);
        if (installed)
            node->SetState(nsNew);
        AddPlaceLines(node);
    });
    return true;
}

std::optional<QString> TEmomMaster::GetPrimaryValue(IMasterContext&, TUpgradeNode* node)
{
    const TMesto* p = PlaceOfNode(node);
    // A node without a place yields an empty string, not an empty optional.
    return p ? QStringLiteral("Элемент - ") + p->FullName() : QString();
}

std::optional<QString> TEmomMaster::GetSecondaryValue(IMasterContext&, TUpgradeNode* node)
{
    const TMesto* p = PlaceOfNode(node);
    if (!node || !p)
        return QString();
    // The place's own node shows a summary, and a property line shows only its value. The line at
    // index 5, for example, shows the caption.
    if (node->Level() == 0)
        return p->Name.Caption + QStringLiteral("\nгруппа - ") + p->Name.Group +
               QStringLiteral("\nбазовый элемент - ") + p->Name.BaseName + QStringLiteral("\nимя в формуле - ") +
               p->Name.AltName;
    if (node->Level() == 1)
        return PlaceLineText(*p, node->Index());
    return QString();
}

std::optional<bool> TEmomMaster::SyncNode(IMasterContext&, TUpgradeNode* a, TUpgradeNode* b)
{
    // Places match by full name, and a node without data matches nothing.
    if (a->Level() == 0) {
        auto* x = a->DataAs<TMesto>();
        auto* y = b->DataAs<TMesto>();
        return x && y && CompareNames(x->FullName(), y->FullName()) == 1;
    }
    // The texts compared here are captions, which are the same under every place, so a match means
    // something only between lines of places already paired.
    if (a->Level() == 1)
        return a->Text() == b->Text();
    return false;
}

std::optional<int> TEmomMaster::SyncObj(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                        const QString&, const QString&)
{
    // Both handles must hold a place; neither is checked here.
    return CompareNames(newObj.As<TMesto>()->FullName(), curObj.As<TMesto>()->FullName());
}

std::optional<bool> TEmomMaster::ObjIsEqu(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                          const QString&, const QString&)
{
    const auto* a = newObj.As<TMesto>();
    const auto* b = curObj.As<TMesto>();
    // Equality is judged by the stored raw data, not by the eight lines shown, so two places that
    // read alike on screen can still count as different.
    return a && b && a->RawData == b->RawData;
}

std::optional<QString> TEmomMaster::AddText(IMasterContext&, const TObjectHandle& newObj, const QString&)
{
    return newObj ? newObj.As<TMesto>()->FullName() : QString();
}

bool TEmomMaster::DeleteDopObj(IMasterContext&)
{
    // Either side may not be open, hence the check. The definitions stay in their sides, so the
    // pointers held by lists and nodes remain valid.
    for (TSide* side : {m_newMan.get(), m_curMan.get()})
        if (side)
            for (const TRef<TMesto>& def : side->Definitions)
            def->FreeData();
    return true;
}

std::optional<QString> TEmomMaster::NaimComp(IMasterContext&, const QString&, const TObjectHandle& object)
{
    return object ? object.As<TMesto>()->Name.Caption : QString();
}

void TEmomMaster::SavePlace(TSide& side, const TRef<TMesto>& place)
{
    // SaveMesto receives no path, so the side's own file has to be behind the DAT name while it
    // runs.
    TMasObRedirect redirect(side.Path);
    side.Array->SaveMesto(place);
}

std::optional<bool> TEmomMaster::AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool)
{
    // Only whole places can be added; a property line is accepted without doing anything.
    if (node->Level() != 0)
        return true;
    auto* source = node->DataAs<TMesto>();
    if (!source)
        return false;
    // Both sides must be open by now, as the pointers are dereferenced unchecked.
    TSide& cur = *Side(wb, true);
    TSide& fresh = *Side(wb, false);
    const QString group = source->Name.Group;
    {
        TMasObRedirect redirect(cur.Path);
        // Finds out whether the installed array already has places in this group. The group name
        // is checked too, because the place returned may belong to another group.
        cur.Array->StartEnum(group);
        const TMesto* first = cur.Array->NextMesto(QString());
        if (!first || first->Name.Group != group) {
            TRef<TMGroup> def;
            {
                // The group's definition is read from the new file. This redirection ends with its
                // block, so SaveGroup below writes to the installed file again; without the inner
                // block it would write to the new one.
                TMasObRedirect fromNew(fresh.Path);
                def = LoadGroupDef(group);
            }
            // If the new version has no definition for the group, the place is still saved below.
            if (def)
                cur.Array->SaveGroup(def);
        }
    }
    // The installed array gets a copy of its own.
    TRef<TMesto> copy = MakeRef<TMesto>(*source);
    // Saving comes before the bookkeeping: if it throws, the node and the installed list have not
    // yet been touched.
    SavePlace(cur, copy);
    // The side takes its reference here because the node and the list keep only plain pointers;
    // otherwise the copy would die when this method returns.
    cur.Definitions.push_back(copy);
    node->SetData(copy.get());
    // The property lines are rebuilt under the node, which now stands for the installed copy.
    node->Tree()->DeleteChildren(node);
    AddPlaceLines(node);
    wb.ObjectsOf(true)->Add(node->Text(), copy.get());
    return true;
}

std::optional<bool> TEmomMaster::ReplaceNodeData(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                                 bool whole)
{
    if (!newNode || !curNode)
        return true;
    TMesto* from = PlaceOfNode(newNode);
    TMesto* to = PlaceOfNode(curNode);
    if (!from || !to)
        return true;
    TSide& cur = *Side(wb, true);
    // SavePlace wants a counted reference, while the node gives only a plain pointer to a place
    // the side already owns.
    TRef<TMesto> target = TRef<TMesto>::Share(to);
    // A failed save leaves the installed place as it was.
    TCommandUndo undo;
    // The snapshot must be taken before the first change. It covers all eight lines, even when
    // only one is about to be replaced.
    undo.SnapshotCopy(*to, CopyPlaceDefinition);
    if (whole) {
        CopyPlaceDefinition(*to, *from);
        undo.SaveOrUndo([&] { SavePlace(cur, target); });
        curNode->Tree()->DeleteChildren(curNode);
        AddPlaceLines(curNode);
        return true;
    }
    // Without the whole flag only a property line can be replaced; the place's own node is left
    // alone.
    if (curNode->Level() != 1)
        return true;
    // The line is chosen by the installed node's index alone. With index 5 the caption is copied,
    // whichever node of the new place was passed.
    if (!CopyPlaceLine(*to, *from, curNode->Index())) {
        NoProperty();
        return true;
    }
    undo.SaveOrUndo([&] { SavePlace(cur, target); });
    return true;
}

std::optional<bool> TEmomMaster::DeleteNodeData(IMasterContext& wb, TUpgradeNode* node)
{
    if (node->Level() != 0)
        return true;
    auto* place = node->DataAs<TMesto>();
    if (!place)
        return true;
    TSide& cur = *Side(wb, true);
    {
        TMasObRedirect redirect(cur.Path);
        // The file is changed first, and the list entry follows only if that did not throw.
        cur.Array->DeleteMestoAndDef(place->FullName());
    }
    // The entry is looked up by object, not by name. The side's Definitions still hold the place,
    // so the pointer remains valid, also in the node.
    const int index = wb.ObjectsOf(true)->IndexOfObject(place);
    if (index >= 0)
        wb.ObjectsOf(true)->Delete(index);
    return true;
}

bool TEmomMaster::DeleteObj(IMasterContext& wb)
{
    ReleaseSides(wb);
    return true;
}

// ==== the base array ================================================================

TBmomMaster& BaseArrayMaster()
{
    static TBmomMaster master;
    return master;
}

TMBases* TBmomMaster::Registry(IMasterContext& wb, bool installed)
{
    // Null while that side is not open, so callers have to check.
    TSide* side = Side(wb, installed);
    return side ? side->Registry.get() : nullptr;
}

std::optional<bool> TBmomMaster::LoadVersion(IMasterContext& wb, bool installed, const QString& path, bool)
{
    TSide& side = OpenSide(installed);
    side.Path = path;
    // The registry owns the bases, and the list and tree point straight into it. Whatever replaces
    // or deletes a base must therefore update those pointers, as Refile and DeleteNodeData do.
    side.Registry = std::make_unique<TMBases>();
    TObjectList& list = installed ? *wb.ObjectsOf(true) : *wb.ObjectsOf(false);
    list.Clear();
    TMasObRedirect redirect(path);
    side.Registry->Load();
    // Only rewinds the enumeration; the loop expects the first base from NextBase.
    side.Registry->FirstBase();
    const QString e;
    while (TMBase* b = side.Registry->NextBase()) {
        // Absent actions show as empty lines (the initialisation stays absent).
        if (!b->Spr)
            b->Spr = std::make_shared<TMSpr>(e, e, e);
        if (!b->Valid)
            b->Valid = std::make_shared<TMValid>(e, e, false);
        if (!b->ShiftSpr)
            b->ShiftSpr = std::make_shared<TMShiftSpr>(e, e, e, e, e);
        list.Add(b->Name, b);
    }
    list.SetSorted(true);
    return true;
}

std::optional<bool> TBmomMaster::LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed)
{
    AddObjectNodes(tree, objects, [&](int i) {
        auto* base = objects.Object(i).As<TMBase>();
        TUpgradeNode* node = tree.AddChild(nullptr, base->Name, base);
        if (installed)
            node->SetState(nsNew);
        AddBaseLines(node);
    });
    return true;
}

std::optional<QString> TBmomMaster::GetPrimaryValue(IMasterContext&, TUpgradeNode* node)
{
    const TMBase* b = BaseOfNode(node);
    return b ? QStringLiteral("Элемент - ") + b->Name : QString();
}

std::optional<QString> TBmomMaster::GetSecondaryValue(IMasterContext&, TUpgradeNode* node)
{
    const TMBase* b = BaseOfNode(node);
    if (!node || !b)
        return QString();
    if (node->Level() == 0)
        return QStringLiteral("заголовок - ") + b->Caption + QStringLiteral("\nописание - ") + b->Description +
               QStringLiteral("\nтип - ") + ValueKindText(b->ValueType) + QStringLiteral("\nтип таблицы - ") +
               b->TableType;
    if (node->Level() == 1)
        return BaseLineText(*b, node->Index());
    return QString();
}

std::optional<bool> TBmomMaster::SyncNode(IMasterContext&, TUpgradeNode* a, TUpgradeNode* b)
{
    // The same pairing as for places: roots by code, property lines by caption.
    if (a->Level() == 0) {
        auto* x = a->DataAs<TMBase>();
        auto* y = b->DataAs<TMBase>();
        return x && y && CompareNames(x->Name, y->Name) == 1;
    }
    if (a->Level() == 1)
        return a->Text() == b->Text();
    return false;
}

std::optional<int> TBmomMaster::SyncObj(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                        const QString&, const QString&)
{
    // As with places, both handles must hold an object.
    return CompareNames(newObj.As<TMBase>()->Name, curObj.As<TMBase>()->Name);
}

std::optional<QString> TBmomMaster::NaimComp(IMasterContext&, const QString&, const TObjectHandle& object)
{
    return object ? object.As<TMBase>()->Description : QString();
}

std::optional<bool> TBmomMaster::AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool)
{
    if (node->Level() != 0)
        return true;
    auto* source = node->DataAs<TMBase>();
    // Unlike a missing place, which only returns false, a missing base raises an error.
    if (!source)
        throw Exception(QStringLiteral("Не найден копируемый базовый элемент МОМ"));
    TSide& cur = *Side(wb, true);
    {
        TMasObRedirect redirect(cur.Path);
        // The registry is given a new copy, so the new version's base stays with its own registry.
        // On refusal the node and the list are left as they were.
        if (!cur.Registry->AddBase(new TMBase(*source)))
            return false;
    }
    // The base is fetched again by its code so that the node and the list refer to the object the
    // registry really holds.
    TMBase* copy = cur.Registry->FindBase(source->Name);
    node->SetData(copy);
    node->Tree()->DeleteChildren(node);
    AddBaseLines(node);
    wb.ObjectsOf(true)->Add(node->Text(), copy);
    return true;
}

TMBase* TBmomMaster::ReplaceBase(IMasterContext& wb, const TMBase& base)
{
    TSide& cur = *Side(wb, true);
    TMasObRedirect redirect(cur.Path);
    // The new base is written in the same save that drops the old one, so a
    // failed write leaves the installed base in the file and the registry.
    if (!cur.Registry->ReplaceBase(new TMBase(base)))
        return nullptr;
    // Pointers to the former base must not be used from here on, so the stored one is looked up
    // and handed to the list and tree before returning.
    TMBase* stored = cur.Registry->FindBase(base.Name);
    Refile(wb, base.Name, stored);
    return stored;
}

// Entries are found by text, which is the base's code in both the list and the root nodes. Only
// roots need the new pointer, since property lines carry no data and reach the base through their
// root. The loops do not stop at the first match, so repeated entries are updated too.
void TBmomMaster::Refile(IMasterContext& wb, const QString& code, TMBase* base)
{
    // The installed list and tree point at the registry's base of the code.
    for (int i = 0; i < wb.ObjectsOf(true)->Count(); ++i)
        if (wb.ObjectsOf(true)->Text(i) == code)
            wb.ObjectsOf(true)->SetObject(i, base);
    for (int i = 0; i < wb.ShownTree(true).RootCount(); ++i)
        if (TUpgradeNode* n = wb.ShownTree(true).Root(i); n->Text() == code)
            n->SetData(base);
}

std::optional<bool> TBmomMaster::ReplaceNodeData(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                                 bool whole)
{
    if (!newNode || !curNode)
        return true;
    TMBase* from = BaseOfNode(newNode);
    TMBase* to = BaseOfNode(curNode);
    if (!from || !to)
        return true;
    if (whole) {
        // The lines are rebuilt only when the replacement went through.
        if (ReplaceBase(wb, *from)) {
            curNode->Tree()->DeleteChildren(curNode);
            AddBaseLines(curNode);
        }
        return true;
    }
    if (curNode->Level() != 1)
        return true;
    // The change is made on a copy, so the registry's base stays intact until the save succeeds
    // and no undo is needed. CopyBaseLine clones the action it edits, which keeps a shared one
    // from changing as well.
    TMBase changed(*to);
    if (!CopyBaseLine(changed, *from, curNode->Index())) {
        NoProperty();
        return true;
    }
    // The property lines need no rebuilding: their texts are captions, and the values are read
    // from the base whenever they are asked for.
    ReplaceBase(wb, changed);
    return true;
}

std::optional<bool> TBmomMaster::DeleteNodeData(IMasterContext& wb, TUpgradeNode* node)
{
    if (node->Level() != 0)
        return true;
    auto* base = node->DataAs<TMBase>();
    if (!base)
        return true;
    TSide& cur = *Side(wb, true);
    // Copied out because DeleteBase may destroy the base and, with it, the name it would be
    // reading.
    const QString code = base->Name;
    {
        TMasObRedirect redirect(cur.Path);
        if (!cur.Registry->DeleteBase(code))
            return false;
    }
    // The pointer serves only as a key for finding the entry; the base behind it may already be
    // gone.
    const int index = wb.ObjectsOf(true)->IndexOfObject(base);
    if (index >= 0)
        wb.ObjectsOf(true)->Delete(index);
    // The node must not keep pointing at a deleted base. After this, BaseOfNode gives null for it
    // and its texts come out empty.
    node->SetData(nullptr);
    return true;
}

bool TBmomMaster::DeleteObj(IMasterContext& wb)
{
    ReleaseSides(wb);
    return true;
}

// ---- registration and entry ------------------------------------------------------

void UpgradeEMOM(const QString& newPath, const QString& installedPath)
{
    RunDatMaster(EMOM, newPath, installedPath);
}

void UpgradeBMOM(const QString& newPath, const QString& installedPath)
{
    RunDatMaster(BMOM, newPath, installedPath);
}

namespace {
// Files of type "EM" hold both arrays: the user says which one to update.
void ChooseArray(const QString& newPath, const QString& installedPath)
{
    // The answer is the index of the line picked: 0 is the base array, 1 the reference array. With
    // any other result nothing is run.
    const int choice = AskChoice(QStringLiteral("Массив общих мест"), QString(), QStringLiteral("Базовый\nЭталонный"), 0,
                                 0, QStringLiteral(" Обновлять "), QString(), 0);
    if (choice == 0)
        RunMasterEntry(BMOM, newPath, installedPath);
    else if (choice == 1)
        RunMasterEntry(EMOM, newPath, installedPath);
}
} // namespace

TKindList MasObMasterKinds()
{
    // Both kinds work on the same DAT name, but only the base kind carries the type code "EM" and
    // ChooseArray, so the question is registered once for the two. Operations and Services point
    // at the same static master. The designated initialisers must keep the order in which the
    // descriptor declares its fields.
    return {TKindDescriptor{.Id = EMOM, .Caption = QStringLiteral("Эталонный массив ОМ"), .RunTitle = QStringLiteral("Эталонный массив общих мест"), .MenuName = QStringLiteral("miEMOM"), .MenuGroup = 1, .MenuOrder = 3, .Traits = {.ObjectLevel = true, .Movable = true, .SkipsEqualObjects = true, .EqualObjectsFromNew = true, .ChoosesFileType = false, .SortableList = false, .LoadedDatName = "MASOB.DAT"}, .Entry = UpgradeEMOM, .Operations = &PlaceArrayMaster(), .Services = &PlaceArrayMaster()},
            TKindDescriptor{.Id = BMOM, .Caption = QStringLiteral("Базовый массив ОМ"), .RunTitle = QStringLiteral("Базовый массив общих мест"), .MenuName = QStringLiteral("miBMOM"), .MenuGroup = 1, .MenuOrder = 4, .AutoTypeCode = QStringLiteral("EM"), .AutoEntry = ChooseArray, .Traits = {.Movable = true, .ChoosesFileType = false, .SortableList = false, .LoadedDatName = "MASOB.DAT"}, .Entry = UpgradeBMOM, .Operations = &BaseArrayMaster(), .Services = &BaseArrayMaster()}};
}
