/*
 * Compares and upgrades table types, with their toolbar buttons, between a new version and the
 * installed one. LoadVersion fills the object lists from the data files, and LoadTree builds a
 * tree of types (level 0), type properties (1), buttons (2) and button properties (3). The
 * workbench then pairs nodes and asks for their texts. Add, replace and delete change the
 * installed type in memory, save it through SaveType and register undo steps beforehand. Nodes
 * hold plain pointers, so the master owns the types, catalogue items and removed buttons until
 * DeleteObj ends the run.
 */
#include "masters/TtMaster.h"
#include "masters/MasterTexts.h"

#include "masters/ObjectNodes.h"
#include "masters/DisplayTexts.h"
#include "workbench/NodeFlags.h"
#include "workbench/ObjectList.h"
#include "workbench/ToolServices.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/MasterContext.h"
#include "workbench/WorkbenchUtils.h"
#include "workbench/MasterRun.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "masters/CfgItemsAccess.h"
#include "masters/ChangeStamp.h"
#include "masters/MasterRegistration.h"
#include "platform/ShortCut.h"

namespace {

// These values are node indexes. They must follow the order of TtTypeCaptions, since
// AddTypeChildren creates one node per caption and the text and copy functions switch on the
// index. ttButtons = 4, for instance, is the fifth caption.
enum : int { ttName = 0, ttDescription = 1, ttModule = 2, ttFunction = 3, ttButtons = 4 };
// The same agreement with TtButtonCaptions: inserting a caption without renumbering here would
// make a node show and copy another property than its caption says.
enum : int {
    btId = 0,
    btHint = 1,
    btProcedure = 2,
    btHidden = 3,
    btGlyphCount = 4,
    btMenuItem = 5,
    btOrigin = 6,
    btGlyph = 7,
};

TTTypeItem* TtItemOf(const TObjectHandle& object)
{
    return object.As<TTTypeItem>();
}

// Works from any level, because the type is stored on the object node at the top of the branch.
// Gives null when there is no such node.
TTTypeInfo* TypeOfNode(TUpgradeNode* node)
{
    TUpgradeNode* o = GetObjectNode(node);
    return o ? o->DataAs<TTTypeInfo>() : nullptr;
}

// The button node of a node on level 2 or 3.
TUpgradeNode* ButtonNode(TUpgradeNode* node)
{
    if (!node)
        return nullptr;
    // A property node leads to its parent button. Levels 0 and 1 belong to no button and give
    // null.
    if (node->Level() == 3)
        return node->Parent();
    return node->Level() == 2 ? node : nullptr;
}

TTfToolItem* ButtonOfNode(TUpgradeNode* node)
{
    TUpgradeNode* b = ButtonNode(node);
    return b ? b->DataAs<TTfToolItem>() : nullptr;
}

QString TypeText(const TTTypeInfo& info)
{
    return info.Name + QLatin1Char(':') + info.Description;
}

QString TtButtonText(const TTfToolItem& button)
{
    return button.ButtonId + QLatin1Char(':') + button.Hint;
}

// The nodes carry no data of their own: a property is found later through the parent button and
// the node's index, so this order is binding.
void AddButtonProperties(TUpgradeNode* buttonNode)
{
    const QStringList& captions = TtButtonCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        if (i == btProcedure)
            AddFlaggedNode(buttonNode, captions[i], true, true, true, false);
        else
            AddChildNode(buttonNode, captions[i]);
    }
}

void AddButtonNodes(TUpgradeNode* buttonsNode, TTTypeInfo& info, bool markNew)
{
    TUpgradeTree* tree = buttonsNode->Tree();
    for (const auto& button : info.ToolBar) {
        // The node points at the live button inside the toolbar. Whoever takes that button out
        // must keep it alive as long as the node can be used.
        TUpgradeNode* b = tree->AddChild(buttonsNode, TtButtonText(*button), button.get());
        if (markNew)
            b->SetState(nsNew);
        AddButtonProperties(b);
    }
}

void AddTypeChildren(TUpgradeNode* typeNode, TTTypeInfo& info, bool markNew)
{
    const QStringList& captions = TtTypeCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        TUpgradeNode* p = AddChildNode(typeNode, captions[i]);
        // The last caption is the only one with children; the buttons hang below it on level 2.
        if (i == ttButtons)
            AddButtonNodes(p, info, markNew);
    }
}

QString ButtonPropertyText(const TTfToolItem& b, int position)
{
    switch (position) {
    case btId: return b.ButtonId;
    case btHint: return b.Hint;
    case btProcedure: return TrimTrailingBlanks(BpBindingText(b.Action, -1));
    case btHidden: return YesNo(b.Hidden);
    case btGlyphCount: return QString::number(b.GlyphCount);
    // The shortcut appears only for a button that is in the menu. With LocalMenu off the text is
    // the same whatever HotKey holds, so a change of HotKey alone is not visible.
    case btMenuItem: return b.LocalMenu ? QStringLiteral("Да\n") + ShortCutToText(b.HotKey) : QStringLiteral("Нет");
    case btOrigin: return InheritanceText(b.Origin);
    // A picture cannot be shown as text, so its checksum stands for it: two glyphs with different
    // checksums give different texts.
    case btGlyph: return QStringLiteral("CRC = ") + QString::number(ComputeStreamCrc(b.Glyph));
    default: return QString();
    }
}

// Copies one property of a button; false for a position it does not have.
bool CopyButtonProperty(TTfToolItem& to, const TTfToolItem& from, int position)
{
    switch (position) {
    case btId: to.ButtonId = from.ButtonId; break;
    case btHint: to.Hint = from.Hint; break;
    case btProcedure: to.Action = from.Action; break;
    case btHidden: to.Hidden = from.Hidden; break;
    case btGlyphCount: to.GlyphCount = from.GlyphCount; break;
    // One node covers both fields, so they are copied together; otherwise the installed button
    // could end up in the menu with the old shortcut.
    case btMenuItem:
        to.LocalMenu = from.LocalMenu;
        to.HotKey = from.HotKey;
        break;
    case btOrigin: to.Origin = from.Origin; break;
    case btGlyph: to.Glyph = from.Glyph; break;
    default: return false;
    }
    return true;
}

// Returns false for ttButtons as well: the toolbar is not a single value and is carried over only
// by a whole replace of its node.
bool CopyTypeProperty(TTTypeInfo& to, const TTTypeInfo& from, int position)
{
    switch (position) {
    case ttName: to.Name = from.Name; break;
    case ttDescription: to.Description = from.Description; break;
    case ttModule: to.TmplModule = from.TmplModule; break;
    case ttFunction: to.TmplFunc = from.TmplFunc; break;
    default: return false;
    }
    return true;
}

// The toolbar as a collection whose items the workbench may move.
struct TToolBarPositions : TTypedPositions<TTfToolItem> {
    TTfToolBar* Bar = nullptr;
    TTfToolItem* ItemAt(int position) override { return Bar->GetItem(position); }
    void SetItemPosition(TTfToolItem* item, int position) override
    {
        MoveCfgItem(*Bar, Bar->IndexOf(item), position);
    }
};

} // namespace

const QStringList& TtTypeCaptions()
{
    static const QStringList captions{QStringLiteral("Название типа"), QStringLiteral("Описание типа"),
                                      QStringLiteral("Модуль шаблона документа"),
                                      QStringLiteral("Функция шаблона документа"), QStringLiteral("Кнопки")};
    return captions;
}

const QStringList& TtButtonCaptions()
{
    static const QStringList captions{
        QStringLiteral("Идентификатор"),          QStringLiteral("Подсказка для кнопки"),
        QStringLiteral("Имя бизнес-процедуры"),   QStringLiteral("Не показывать кнопку"),
        QStringLiteral("Количество изображений"), QStringLiteral("Пункт меню"),
        QStringLiteral("Тип наследования"),       QStringLiteral("Изображение на кнопке")};
    return captions;
}

TTtMaster::TTtMaster() = default;
TTtMaster::~TTtMaster() = default;

// One instance lives until the program ends and serves every run, which is why DeleteObj has to
// empty its containers.
TTtMaster& TableTypeMaster()
{
    static TTtMaster master;
    return master;
}

// ---- the run ----------------------------------------------------------------

std::optional<bool> TTtMaster::LoadVersion(IMasterContext& wb, bool installed, const QString& path, bool)
{
    TTTypeMan* man = &OpenSide(installed);
    man->UsePriorities = false;
    TObjectList& list = installed ? *wb.ObjectsOf(true) : *wb.ObjectsOf(false);
    list.Clear();
    man->AddDatFile(path, 0);
    TTTypeCollect& items = man->GetItems();
    for (int i = 0; i < items.Count(); ++i) {
        TTTypeItemPtr item = items.GetItem(i);
        // The object list receives a plain pointer, so the shared pointer is kept here to hold the
        // item for the whole run.
        m_keep.push_back(item);
        list.Add(item->Info.Name, item.get());
    }
    list.SetSorted(true);
    return true;
}

// Reads a type in full by its name. The master keeps ownership, and the returned pointer stays
// valid while m_infos grows, because the vector moves only the owning pointers and not the types.
TTTypeInfo* TTtMaster::ReadInfo(TTTypeMan& man, const QString& name)
{
    auto info = std::make_unique<TTTypeInfo>();
    man.LoadTTypeInfo(name, *info);
    m_infos.push_back(std::move(info));
    return m_infos.back().get();
}

std::optional<bool> TTtMaster::LoadTree(IMasterContext& wb, TUpgradeTree& tree, TObjectList& objects, bool installed)
{
    TTTypeMan* man = Side(wb, installed);
    AddObjectNodes(tree, objects, [&](int i) {
        TTTypeInfo* info = ReadInfo(*man, TtItemOf(objects.Object(i))->Info.Name);
        TUpgradeNode* node = tree.AddChild(nullptr, TypeText(*info), info);
        // Only the installed side gets the nsNew state at loading, here for the type and through
        // the markNew argument for its buttons. Property nodes are left as created.
        if (installed)
            node->SetState(nsNew);
        AddTypeChildren(node, *info, installed);
    });
    return true;
}

// ---- texts and matching -------------------------------------------------------

std::optional<QString> TTtMaster::GetPrimaryValue(IMasterContext& wb, TUpgradeNode* node)
{
    TTTypeInfo* info = TypeOfNode(node);
    if (!info)
        return QString();
    switch (node->Level()) {
    case 0:
    case 1:
        return QStringLiteral("Тип таблицы - ") + info->Name +
               ChangeStampText(&wb, info, potTableType, node, info->ChangedBy, info->ChangedAt);
    case 2:
    case 3: {
        const TTfToolItem* b = ButtonOfNode(node);
        return QStringLiteral("Таблица - ") + info->Name + QStringLiteral(". Кнопка - ") +
               (b ? b->ButtonId : QString());
    }
    default: return QString();
    }
}

std::optional<QString> TTtMaster::GetSecondaryValue(IMasterContext&, TUpgradeNode* node)
{
    TTTypeInfo* info = TypeOfNode(node);
    if (!node || !info)
        return QString();
    switch (node->Level()) {
    case 0:
        return QStringLiteral("Описание - ") + info->Description + QStringLiteral("\nКнопок - ") +
               QString::number(info->ToolBar.Count());
    case 1:
        switch (node->Index()) {
        case ttName: return info->Name;
        case ttDescription: return info->Description;
        case ttModule: return info->TmplModule;
        case ttFunction: return info->TmplFunc;
        case ttButtons: return QString::number(info->ToolBar.Count());
        default: return QString();
        }
    case 2: {
        const TTfToolItem* b = ButtonOfNode(node);
        return b ? QStringLiteral("Подсказка - ") + b->Hint + QStringLiteral("\nИмя бизнес-процедуры") + b->Action
                 : QString();
    }
    case 3: {
        const TTfToolItem* b = ButtonOfNode(node);
        return b ? ButtonPropertyText(*b, node->Index()) : QString();
    }
    default: return QString();
    }
}

// Decides whether two nodes stand for the same thing, not whether they are equal. Type names match
// without regard to case, properties by caption and buttons by exact ButtonId. A button with a
// changed hint therefore still pairs with its counterpart and shows up as a difference.
std::optional<bool> TTtMaster::SyncNode(IMasterContext&, TUpgradeNode* a, TUpgradeNode* b)
{
    switch (a->Level()) {
    case 0: {
        auto* x = a->DataAs<TTTypeInfo>();
        auto* y = b->DataAs<TTTypeInfo>();
        return x && y && CompareTextNoCase(x->Name, y->Name) == 0;
    }
    case 1:
    case 3: return a->Text() == b->Text();
    case 2: {
        auto* x = a->DataAs<TTfToolItem>();
        auto* y = b->DataAs<TTfToolItem>();
        return x && y && a->Parent()->Text() == b->Parent()->Text() && x->ButtonId == y->ButtonId;
    }
    default: return false;
    }
}

// Must agree with SyncNode: nodes that match there need equal keys here. Hence the lower-case type
// name, and for buttons the parent caption joined to ButtonId by a control character that keeps
// the two parts apart.
std::optional<QString> TTtMaster::MatchKey(IMasterContext&, TUpgradeNode* node)
{
    switch (node->Level()) {
    case 0: {
        auto* x = node->DataAs<TTTypeInfo>();
        return x ? x->Name.toLower() : QString();
    }
    case 2: {
        auto* x = node->DataAs<TTfToolItem>();
        return node->Parent()->Text() + QChar(1) + (x ? x->ButtonId : QString());
    }
    default: return node->Text();
    }
}

std::optional<int> TTtMaster::SyncObj(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                      const QString&, const QString&)
{
    // Compares names in the same way as SyncNode does on level 0, so the order of objects and the
    // pairing of nodes follow one rule.
    const int c = CompareTextNoCase(TtItemOf(newObj)->Info.Name, TtItemOf(curObj)->Info.Name);
    return ObjectOrder(c);
}

std::optional<QString> TTtMaster::NaimComp(IMasterContext&, const QString&, const TObjectHandle& object)
{
    return object ? TtItemOf(object)->Info.Description : QString();
}

// ---- changes ------------------------------------------------------------------

// A type as it was before a change: its texts, and its buttons as objects
// (nodes point at them) with their contents.
namespace {

// Nodes refer to buttons by address, so restoring equal copies would not be enough. The backup
// remembers the original addresses in order and a copy of each button's contents; Restore finds
// the original objects again and refills them. It refers to the type, which must outlive it.
class TTypeBackup {
public:
    explicit TTypeBackup(TTTypeInfo& info) : m_info(info)
    {
        m_texts.Assign(info, true);
        for (const auto& b : info.ToolBar) {
            m_order.push_back(b.get());
            auto copy = std::make_unique<TTfToolItem>();
            copy->Assign(*b);
            m_contents.push_back(std::move(copy));
        }
    }
    void Restore(std::vector<std::unique_ptr<TTfToolItem>>& retired)
    {
        // IsNew describes how the type is to be saved, not its contents, so the current value
        // survives the restore.
        const bool isNew = m_info.IsNew;
        m_info.Assign(m_texts, true);
        m_info.IsNew = isNew;
        // First everything now in the toolbar joins the retired buttons. After that each original
        // is in one list, whether the change had left it in place or retired it. A button added by
        // the failed change stays there, still alive for its node.
        for (std::unique_ptr<TTfToolItem>& b : TakeCfgItems(m_info.ToolBar))
            retired.push_back(std::move(b));
        std::vector<std::unique_ptr<TTfToolItem>> buttons;
        for (std::size_t k = 0; k < m_order.size(); ++k) {
            for (std::unique_ptr<TTfToolItem>& kept : retired) {
                // Moved-out entries remain in the list as null pointers and cannot match, since
                // the remembered addresses come from existing buttons. With originals A and B and
                // an added C, A and B return in that order and C remains retired.
                if (kept.get() == m_order[k]) {
                    kept->Assign(*m_contents[k]);
                    buttons.push_back(std::move(kept));
                    break;
                }
            }
        }
        PutCfgItems(m_info.ToolBar, std::move(buttons));
    }

private:
    TTTypeInfo& m_info;
    TTTypeInfo m_texts;
    std::vector<TTfToolItem*> m_order;
    std::vector<std::unique_ptr<TTfToolItem>> m_contents;
};

} // namespace

// Call this before the first change to the type, as the state is copied at once. The undo step
// shares ownership of the backup and returns buttons through m_retired, so it needs the master to
// be alive.
void TTtMaster::SnapshotType(TCommandUndo& undo, TTTypeInfo& info)
{
    auto backup = std::make_shared<TTypeBackup>(info);
    undo.Add([this, backup] { backup->Restore(m_retired); });
}

void TTtMaster::SaveOrRestore(IMasterContext& wb, TUpgradeNode* node, TCommandUndo& undo)
{
    undo.SaveOrUndo([&] { SaveType(wb, node); });
}

void TTtMaster::SaveType(IMasterContext& wb, TUpgradeNode* node)
{
    TTTypeInfo* info = TypeOfNode(node);
    TTTypeMan* man = Side(wb, true);
    if (!info || !man)
        return;
    // A type that is already stored is looked up again before saving. The name in its catalogue
    // item is preferred to info->Name, because a replace may just have changed the latter, and the
    // old name is the one the entry is filed under.
    if (!info->IsNew)
        if (TTTypeItemPtr item = man->FindItem(info->Item ? info->Item->Info.Name : info->Name))
            info->Item = item;
    man->SaveTTypeInfo(*info);
}

bool TTtMaster::AddType(IMasterContext& wb, TUpgradeNode* node)
{
    TTTypeMan* man = Side(wb, true);
    auto* source = node->DataAs<TTTypeInfo>();
    if (!man || !source)
        return false;
    // The entry is created with an empty name and must exist before the save, since the copied
    // type refers to it through Item.
    TTTypeItemPtr item = man->GetItems().AddItem(QString());
    auto copy = std::make_unique<TTTypeInfo>();
    copy->Assign(*source, false);
    copy->IsNew = true;
    copy->Item = item;
    TTTypeInfo* info = copy.get();
    try {
        man->SaveTTypeInfo(*info);
    } catch (...) {
        // Nothing was written: the catalogue forgets the entry again.
        man->GetItems().DeleteItem(item);
        throw;
    }
    // Ownership, node data and the object list are touched only after the save has succeeded, so a
    // failed save leaves nothing pointing at the discarded copy.
    m_infos.push_back(std::move(copy));
    m_keep.push_back(item);
    node->SetData(info);
    wb.ObjectsOf(true)->Add(node->Text(), item.get());
    AddTypeChildren(node, *info, false);
    return true;
}

bool TTtMaster::AddButton(IMasterContext& wb, TUpgradeNode* node)
{
    TTTypeInfo* info = TypeOfNode(node);
    auto* source = node->DataAs<TTfToolItem>();
    if (!info || !source)
        return false;
    TCommandUndo backup;
    SnapshotType(backup, *info);
    TTfToolItem* button = info->ToolBar.Add();
    button->Assign(*source);
    // From here on the node refers to the installed copy, not to the source button. If the change
    // is rolled back, the copy is retired rather than destroyed and the pointer stays valid.
    node->SetData(button);

    // Right after the installed counterpart of the nearest earlier button
    // that both versions have, or first.
    int position = -1;
    // Walks back through the new version's siblings, passing over those marked new, as they have
    // no installed button to stand behind.
    if (TUpgradeNode* counterpart = wb.Counterpart(wb.TreeOf(false), node)) {
        TUpgradeNode* s = counterpart;
        while (s && s->State() == nsNew)
            s = s->PrevSibling();
        if (s)
            if (TUpgradeNode* installed = wb.Counterpart(wb.TreeOf(true), s))
                position = info->ToolBar.IndexOf(installed->DataAs<TTfToolItem>());
    }
    TToolBarPositions positions;
    positions.Bar = &info->ToolBar;
    // The added button is last and moves to position + 1. With three installed buttons and the
    // neighbour at index 1, it goes from index 3 to 2; with no neighbour, position stays -1 and it
    // goes to 0.
    ShiftCollectionItem(&positions, info->ToolBar.Count() - 1, position + 1);
    SaveOrRestore(wb, node, backup);
    AddButtonProperties(node);
    return true;
}

// Levels 1 and 3 need no work: their nodes describe fields that exist as soon as the type or
// button does.
std::optional<bool> TTtMaster::AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool)
{
    if (node->Level() == 0)
        return AddType(wb, node);
    if (node->Level() == 2)
        return AddButton(wb, node);
    return true;
}

std::optional<bool> TTtMaster::ReplaceNodeData(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                               bool whole)
{
    if (!newNode || !curNode)
        return true;
    TTTypeInfo* from = TypeOfNode(newNode);
    TTTypeInfo* to = TypeOfNode(curNode);
    if (!from || !to)
        return true;
    TCommandUndo backup;
    SnapshotType(backup, *to);
    // A whole replace takes over a type, its button list or one button, and rebuilds the nodes
    // below. Otherwise a single property is copied and the nodes stay.
    if (whole) {
        TUpgradeTree* tree = curNode->Tree();
        switch (curNode->Level()) {
        case 0: {
            // Must precede Assign: the child nodes still point at the old buttons until they are
            // deleted further down, after the save.
            RetireButtons(*to);
            const bool isNew = to->IsNew;
            to->Assign(*from, false);
            // The source's flag says nothing about the installed type, so the installed one's own
            // value is put back before SaveType reads it.
            to->IsNew = isNew;
            SaveOrRestore(wb, curNode, backup);
            curNode->SetText(TypeText(*to));
            tree->DeleteChildren(curNode);
            AddTypeChildren(curNode, *to, false);
            break;
        }
        case 1:
            RetireButtons(*to);
            to->ToolBar.Assign(from->ToolBar);
            SaveOrRestore(wb, curNode, backup);
            tree->DeleteChildren(curNode);
            AddButtonNodes(curNode, *to, false);
            break;
        case 2: {
            auto* nb = newNode->DataAs<TTfToolItem>();
            auto* cb = curNode->DataAs<TTfToolItem>();
            if (!nb || !cb)
                break;
            // The button object stays the same and only its contents change, so the node's pointer
            // needs no update.
            cb->Assign(*nb);
            SaveOrRestore(wb, curNode, backup);
            curNode->SetText(TtButtonText(*cb));
            tree->DeleteChildren(curNode);
            AddButtonProperties(curNode);
            break;
        }
        default: break;
        }
        return true;
    }
    if (curNode->Level() == 1) {
        if (!CopyTypeProperty(*to, *from, curNode->Index())) {
            ShowMessageBox(QStringLiteral("Нет свойства типа таблицы"), QString(), MB_OK);
            return true;
        }
        SaveOrRestore(wb, curNode, backup);
        // The description is part of the type node's caption, which has to be refreshed with it.
        // The hint plays the same role for a button below.
        if (curNode->Index() == ttDescription)
            curNode->Parent()->SetText(TypeText(*to));
    } else if (curNode->Level() == 3) {
        TTfToolItem* nb = ButtonOfNode(newNode);
        TTfToolItem* cb = ButtonOfNode(curNode);
        if (!nb || !cb)
            return true;
        if (!CopyButtonProperty(*cb, *nb, curNode->Index())) {
            ShowMessageBox(QStringLiteral("Нет свойства кнопки"), QString(), MB_OK);
            return true;
        }
        SaveOrRestore(wb, curNode, backup);
        if (curNode->Index() == btHint)
            curNode->Parent()->SetText(TtButtonText(*cb));
    }
    return true;
}

std::optional<bool> TTtMaster::DeleteNodeData(IMasterContext& wb, TUpgradeNode* node)
{
    if (node->Level() == 0) {
        ShowMessageBox(QStringLiteral("В данной версии программы удаление типа таблицы\nне может быть выполнено.\n"),
                       QString(), MB_OK);
        return false;
    }
    if (node->Level() != 2)
        return true;
    TTTypeInfo* info = TypeOfNode(node);
    auto* button = node->DataAs<TTfToolItem>();
    const int index = info ? info->ToolBar.IndexOf(button) : -1;
    if (index < 0)
        return true;
    // The shared holder lets the undo step and this method reach the same owning pointer. The undo
    // puts the button back at its old index; after a successful save it is retired instead,
    // because the deleted node may still refer to it.
    auto taken = std::make_shared<std::unique_ptr<TTfToolItem>>(TakeCfgItem(info->ToolBar, index));
    TCommandUndo undo;
    undo.Add([info, index, taken] { PutCfgItem(info->ToolBar, index, std::move(*taken)); });
    SaveOrRestore(wb, node, undo);
    m_retired.push_back(std::move(*taken));
    return true;
}

bool TTtMaster::GetLoginData(IMasterContext&, TUpgradeNode* node, QString& author, QString& changed)
{
    // Without a type both output texts keep what the caller put in them, and the result is still
    // true.
    if (const TTTypeInfo* info = TypeOfNode(node)) {
        author = info->ChangedBy;
        changed = info->ChangedAt;
    }
    return true;
}

bool TTtMaster::SetLoginData(IMasterContext& wb, TUpgradeNode* node, const QString& author, const QString& changed)
{
    if (TTTypeInfo* info = TypeOfNode(node))
        SetChangeStamp(*info, author, changed, [&] { SaveType(wb, node); });
    return true;
}

std::optional<QString> TTtMaster::GetValueSort(IMasterContext& wb, TObjectList& objects, int index, bool isNewVersion)
{
    // The flag is inverted because Side expects to be told whether the installed side is meant.
    // The type is read anew into a local object, so the result reflects what the manager loads,
    // not changes held in the tree.
    TTTypeMan* man = Side(wb, !isNewVersion);
    TTTypeInfo fresh;
    man->LoadTTypeInfo(TtItemOf(objects.Object(index))->Info.Name, fresh);
    return fresh.Name + QLatin1Char(';') + fresh.ChangedAt;
}

// After this call the data pointers of nodes and object lists from the run are no longer valid,
// since the types, items and retired buttons behind them are released.
bool TTtMaster::DeleteObj(IMasterContext& wb)
{
    ReleaseSides(wb);
    m_infos.clear();
    m_keep.clear();
    m_retired.clear();
    return true;
}

std::optional<int> TTtMaster::StoredPriority(IMasterContext& wb, const TObjectHandle& object, int,
                                             bool installedSelection)
{
    auto* info = object.As<TTTypeInfo>();
    // For the installed selection the priority comes from the installed entry of the same name,
    // even if the given type belongs to the new version. A name that is not found, or a type
    // without an item, counts as 0.
    if (installedSelection) {
        if (TTTypeMan* man = Side(wb, true))
            if (TTTypeItemPtr item = man->FindItem(info->Name))
                return item->Priority;
        return 0;
    }
    return info->Item ? info->Item->Priority : 0;
}

void TTtMaster::RetireButtons(TTTypeInfo& info)
{
    // The old buttons stay alive: nodes may still point at them.
    for (std::unique_ptr<TTfToolItem>& b : TakeCfgItems(info.ToolBar))
        m_retired.push_back(std::move(b));
}

// ---- registration and entry ------------------------------------------------------

void UpgradeTt(const QString& newPath, const QString& installedPath)
{
    RunDatMaster(Tt, newPath, installedPath);
}

TKindList TableTypeMasterKinds()
{
    // The single master object is registered twice, for the operations and for the services, so
    // both work on the same run state.
    return {TKindDescriptor{.Id = Tt, .Caption = QStringLiteral("Менеджер типов таблиц"), .MenuName = QStringLiteral("miTtMan"), .MenuGroup = 1, .MenuOrder = 1, .AutoTypeCode = QStringLiteral("TT"), .Traits = {.Stamped = true, .Movable = true, .ChoosesFileType = false}, .Entry = UpgradeTt, .Operations = &TableTypeMaster(), .Services = &TableTypeMaster()}};
}
