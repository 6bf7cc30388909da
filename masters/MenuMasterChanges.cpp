// The menu master's commands: adding an item of the new release, replacing
// an item or one of its lines, deleting an item, and carrying an item's
// rights along. Each saves the installed menu at once; a save that fails
// puts the menu in memory back as it was, so memory, tree and file agree.
#include "masters/MenuMaster.h"
#include "masters/MasterBase.h"

#include "workbench/UpgradeTree.h"
#include "workbench/MasterContext.h"
#include "workbench/WorkbenchUtils.h"
#include "common/MessageBox.h"
#include "masters/MenuRights.h"
#include "platform/Exception.h"

#include <functional>

namespace {

// An item with this caption is a separator line: PlaceAfterPrecedingItem passes over it, and
// DeleteNodeData does not count it as a subitem that blocks a deletion.
const QString MenuSeparator = QStringLiteral("-");

// Gives null for a null node, so the result of a counterpart search can be passed in directly and
// tested once.
TCustMenuItem* MenuItemOf(TUpgradeNode* node)
{
    return node ? node->DataAs<TCustMenuItem>() : nullptr;
}

// The path of codes of an item and of everything below it.
void RefreshPaths(TCustMenuItem* item)
{
    // Has to run again after an item's code or parent has changed, since the items below carry
    // paths that depend on it.
    item->Path = TCustMenuItems::MakePath(item);
    if (item->SubItems)
        for (int i = 0; i < item->SubItems->ListCount(); ++i)
            RefreshPaths(item->SubItems->GetListItem(i));
}

} // namespace

// What a command changed in the installed menu, to be put back when its
// save fails: items' properties, the order of levels, and steps of its own.
// Put back in three passes, each last change first: the steps that changed
// which items a level holds, then the items' properties, then the order of
// the levels; the items' paths follow.
class TMenuMaster::TUndo {
public:
    // Call it before the item is changed. Keeping an item twice does no harm: the later snapshot
    // is put back first and the earliest last, so the oldest state wins.
    void KeepItem(TCustMenuItem* item)
    {
        const bool hadSubItems = item->SubItems != nullptr;
        m_items.Snapshot(
            *item, [](TCustMenuItem& copy, const TCustMenuItem& source) { copy.AssignProperties(source); },
            [hadSubItems](TCustMenuItem& target, const TCustMenuItem& saved) {
                target.AssignProperties(saved);
                // A subitem list that the command made itself goes again once it is empty. Left in
                // place it would make the item count as a parent, which ReplaceWhole refuses to
                // replace.
                if (!hadSubItems && target.SubItems && target.SubItems->Count() == 0)
                    target.SubItems.reset();
            });
        m_kept.push_back(item);
    }
    // Keeps the item and its chain of parents. A null start, as for the parent of a top-level
    // item, keeps nothing.
    void KeepOwners(TCustMenuItem* item)
    {
        for (TCustMenuItem* p = item; p; p = p->Parent())
            KeepItem(p);
    }
    // Call it before an item is added to or taken from the level, because the order and the
    // Position texts are recorded as they stand now. The items are held by plain pointer, so a
    // command must retire an item it takes out, not destroy it.
    void KeepLevel(TCustMenuItems* level)
    {
        std::vector<TCustMenuItem*> items;
        QStringList positions;
        for (int i = 0; i < level->Count(); ++i) {
            items.push_back(level->GetItem(i));
            positions << level->GetItem(i)->Position;
        }
        m_levels.Add([level, items, positions] {
            // Going up from 0 settles one place per step. With A, B, C kept and C, A, B found, A
            // moves from 1 to 0, giving A, C, B; then B moves from 2 to 1, giving A, B, C. An item
            // that is no longer in the level is skipped.
            for (int k = 0; k < static_cast<int>(items.size()); ++k) {
                const int from = level->IndexOf(items[static_cast<std::size_t>(k)]);
                if (from >= 0)
                    level->MoveShownItem(from, k);
            }
            // Written after the last move, so that the kept texts win over whatever the moves did
            // to the positions.
            for (int k = 0; k < static_cast<int>(items.size()); ++k)
                items[static_cast<std::size_t>(k)]->Position = positions.at(k);
        });
    }
    // Takes the reversal of one change; it is registered after that change is made or while the
    // old value is still at hand.
    void Then(std::function<void()> step) { m_steps.Add(std::move(step)); }
    void Undo()
    {
        // The steps come first because the levels must hold their old items again before an
        // emptied list can be dropped and an order restored.
        m_steps.Run();
        m_items.Run();
        // The pass before may have destroyed a level that the command created. That level was kept
        // while empty, so its entry here has no items to loop over and does not touch it.
        m_levels.Run();
        for (TCustMenuItem* item : m_kept)
            RefreshPaths(item);
    }

private:
    TCommandUndo m_steps;
    TCommandUndo m_items;
    TCommandUndo m_levels;
    // Items whose paths are rebuilt at the end of Undo, not owned here. An item may be listed more
    // than once, which only repeats the work.
    std::vector<TCustMenuItem*> m_kept;
};

// The exception goes on to the caller after the undo, so that the caller can set right what the
// undo does not know, such as the data of a tree node.
void TMenuMaster::SaveOrUndo(TUndo& undo)
{
    try {
        m_curMenu->Save();
    } catch (...) {
        undo.Undo();
        throw;
    }
}

void TMenuMaster::CarryMenuRights(const TCustMenuItem* source, const TCustMenuItem* destination)
{
    // Without an open rights store there is nothing to carry, and with equal codes the rights
    // already lie where they belong.
    if (!m_rights || !source || !destination || source->Code == destination->Code)
        return;
    // The store writes what a move did when it is closed: it is closed and
    // opened again after every move, so that the file holds it at once.
    auto reopen = [this] {
        m_rights->Close();
        // A store that cannot be opened again is dropped. The check at the top then makes later
        // calls return at once instead of working on a closed store.
        if (!m_rights->Open(m_rightsPath, false, QString(), 0))
            m_rights.reset();
    };
    try {
        MoveMenuItemRights(*m_rights, m_rightsPart, source->Code, destination->Code);
    } catch (...) {
        // Reopened after a failed move as well, so that the next command finds the store open.
        reopen();
        throw;
    }
    reopen();
}

void TMenuMaster::CarryRightsAfterSave(const TCustMenuItem* source, const TCustMenuItem* destination)
{
    // The menu is saved already: a failed move is shown and the change stays,
    // so that the tree keeps showing what the file holds.
    try {
        // An EAbort ends the move silently, while other standard exceptions are shown. Neither
        // reaches the caller, which goes on as after a successful change.
        CarryMenuRights(source, destination);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}

void TMenuMaster::RecompareAll(IMasterContext& wb)
{
    // Throughout, false stands for the tree of the new release and true for the installed one.
    // Both are marked from the root before the new tree is compared with the installed one.
    wb.MarkSubtree(wb.TreeOf(false), nullptr, false);
    wb.MarkSubtree(wb.TreeOf(true), nullptr, true);
    wb.CompareNodes(wb.TreeOf(false), nullptr, false, false, false, nullptr, wb.TreeOf(true));
}

// Looks through the root nodes alone, because an item has a root node of its own whatever its
// depth in the menu. Items are matched by code, and null comes back for a null item or an unknown
// code.
TUpgradeNode* TMenuMaster::FindNewMenuNode(IMasterContext& wb, const TCustMenuItem* item) const
{
    if (!item)
        return nullptr;
    for (int i = 0; i < wb.TreeOf(false)->RootCount(); ++i) {
        TUpgradeNode* n = wb.TreeOf(false)->Root(i);
        if (const TCustMenuItem* x = MenuItemOf(n); x && x->Code == item->Code)
            return n;
    }
    return nullptr;
}

// Finds the installed item after which the given one belongs. It walks back through the new
// release's level: in A, B, C, X with only A installed, C and B are passed over and A is returned
// for X. Null means that no earlier neighbour is installed.
TCustMenuItem* TMenuMaster::FindPrecedingCounterpart(IMasterContext& wb, TUpgradeNode* curItemNode)
{
    TUpgradeNode* newNode = wb.Counterpart(wb.TreeOf(false), curItemNode);
    const TCustMenuItem* n = MenuItemOf(newNode);
    if (!n || !n->Level())
        return nullptr;
    const TCustMenuItems* level = n->Level();
    const QString path = MenuParentPath(n);
    for (int j = level->IndexOf(n) - 1; j >= 0; --j) {
        TUpgradeNode* node = FindNewMenuNode(wb, level->GetItem(j));
        if (!node)
            continue;
        TUpgradeNode* counterpart = wb.Counterpart(wb.TreeOf(true), node);
        // A counterpart under another parent is no use as an anchor, since PlaceAfter looks for it
        // in the item's own level.
        if (TCustMenuItem* c = MenuItemOf(counterpart); c && MenuParentPath(c) == path)
            return c;
    }
    return nullptr;
}

void TMenuMaster::PlaceAfter(TCustMenuItem* item, const TCustMenuItem* prev)
{
    TCustMenuItems* level = item->Level();
    const int from = level->IndexOf(item);
    const int after = prev ? level->IndexOf(prev) : -1;
    // The target index counts after the item has been taken out. In A, B, C, X, placing X (3)
    // after A (0) gives 1; in X, A, B, placing X (0) after B (2) gives 2, because B itself slips
    // to 1. Without an anchor in this level the item goes first.
    const int to = after < 0 ? 0 : (after < from ? after + 1 : after);
    level->MoveShownItem(from, to);
}

// ---- adding -------------------------------------------------------------------

std::optional<bool> TMenuMaster::AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool)
{
    // Only a root node stands for a menu item; the lines below it are built along with the item
    // and need no add of their own.
    if (node->Level() != 0)
        return true;
    auto* source = MenuItemOf(node);
    if (!source || !m_curMenu)
        return false;
    TUndo undo;
    TCustMenuItems* level = m_curMenu->GetItems();
    if (TCustMenuItem* owner = source->Parent()) {
        TUpgradeNode* parentNode = FindNewMenuNode(wb, owner);
        if (!parentNode)
            return false;
        if (parentNode->State() == nsNew) {
            // The parent first, as if the user had added it; the trees are
            // compared once, at the end of this add.
            m_nested = false;
            try {
                // The flag is false during this call, so that the inner add leaves out its own
                // comparison of the trees.
                wb.AddNode(parentNode, true, true);
            } catch (...) {
                // The flag must be set back on failure too, or later adds would leave the trees
                // uncompared.
                m_nested = true;
                throw;
            }
            m_nested = true;
        }
        // Looked up only after the parent's add, which may have just given the installed node its
        // item.
        TCustMenuItem* destination = MenuItemOf(wb.Counterpart(wb.TreeOf(true), parentNode));
        if (!destination)
            return false;
        // Kept before the subitem list is made, so that the undo knows the list was not there.
        undo.KeepItem(destination);
        if (!destination->SubItems)
            destination->SubItems = std::make_unique<TCustMenuItems>(destination);
        level = destination->SubItems.get();
    }
    const QString target = TargetFile();
    // Kept before AddItem, so the recorded order does not contain the new item.
    undo.KeepLevel(level);
    TCustMenuItem* q = level->AddItem(target, PriorityMode());
    // The item is retired, not destroyed, because the tree node still points at it until the
    // handler below gives the node its old data back.
    undo.Then([this, level, q] { m_retired.push_back(level->TakeItem(q)); });
    q->Assign(*source);
    // Assign brought the source's code along; the installed item gets a fresh one, to which the
    // rights are carried after the save.
    q->Code = TMenuAdmin::NewItemCode();
    // Subitems come with commands of their own.
    if (q->SubItems)
        q->SubItems->Clear();
    q->FileName = target;
    if (PriorityMode()) {
        // The owners are kept before SetFileAndPriority, so that anything it sets on them can be
        // put back.
        undo.KeepOwners(q->Parent());
        TCustMenuItem::SetFileAndPriority(q, target);
    }
    RefreshPaths(q);
    node->SetData(q);
    PlaceAfter(q, FindPrecedingCounterpart(wb, node));
    try {
        SaveOrUndo(undo);
    } catch (...) {
        // The undo covers the menu but not this node, which has to show the new release's item
        // again.
        node->SetData(source);
        throw;
    }
    // Waits for the save, since an add that was undone must not have moved the rights.
    CarryRightsAfterSave(source, q);
    AddMenuItemLines(node);
    if (m_nested)
        RecompareAll(wb);
    return true;
}

// ---- replacing -------------------------------------------------------------------

void TMenuMaster::PlaceAfterPrecedingItem(IMasterContext& wb, TUpgradeNode* newLine, TUpgradeNode* curLine)
{
    // The two nodes passed in are property lines, so the items are found at their parents. Unlike
    // FindPrecedingCounterpart, this tries just the nearest preceding item that is not a
    // separator.
    const TCustMenuItem* n = MenuItemOf(newLine->Parent());
    TCustMenuItem* i = MenuItemOf(curLine->Parent());
    if (!n || !i || !n->Level() || !i->Level())
        return;
    const TCustMenuItems* nl = n->Level();
    TCustMenuItems* il = i->Level();
    const int iIndex = il->IndexOf(i);
    const int nIndex = nl->IndexOf(n);
    if (nIndex == 0) {
        if (iIndex != 0)
            il->MoveShownItem(iIndex, 0);
        return;
    }
    const TCustMenuItem* p = nullptr;
    for (int j = nIndex - 1; j >= 0 && !p; --j)
        if (nl->GetItem(j)->Caption != MenuSeparator)
            p = nl->GetItem(j);
    // Stays -1 when only separators precede the item or the predecessor has no counterpart in this
    // level; the item then goes first.
    int target = -1;
    if (p) {
        TUpgradeNode* pNode = nullptr;
        for (int r = 0; r < wb.TreeOf(false)->RootCount() && !pNode; ++r)
            if (wb.TreeOf(false)->Root(r)->Data() == p)
                pNode = wb.TreeOf(false)->Root(r);
        if (!pNode)
            return;
        if (TCustMenuItem* c = MenuItemOf(wb.Counterpart(wb.TreeOf(true), pNode)))
            if (il->FindByCode(c->Code.trimmed()))
                target = il->IndexOf(c);
    }
    // Nothing to do when the item already follows its predecessor. An item at 4 with its
    // predecessor at 1 moves to 2; an item at 0 with its predecessor at 2 moves to 2, as taking it
    // out shifts the predecessor to 1.
    if (iIndex != target + 1) {
        if (target < iIndex)
            ++target;
        il->MoveShownItem(iIndex, target);
    }
}

bool TMenuMaster::MoveMenuItemToParent(IMasterContext& wb, TUpgradeNode* curNode, TUpgradeNode* newNode, bool keep,
                                       TUndo& undo)
{
    // Moves the installed item under the counterpart of its new parent without saving; the caller
    // saves or undoes. It returns false before anything has changed. With keep the item retains
    // its properties and code, otherwise it takes the new item's properties and a fresh code.
    const TCustMenuItem* n = MenuItemOf(newNode);
    TCustMenuItem* i = MenuItemOf(curNode);
    if (!n || !i || !i->Level())
        return false;
    TCustMenuItems* destination = m_curMenu->GetItems();
    if (TCustMenuItem* owner = n->Parent()) {
        TUpgradeNode* ownerNode = FindNewMenuNode(wb, owner);
        TCustMenuItem* counterpart = ownerNode ? MenuItemOf(wb.Counterpart(wb.TreeOf(true), ownerNode)) : nullptr;
        // Unlike an add, a move does not bring in a missing parent: the user is told which item to
        // add first.
        if (!counterpart) {
            ShowMessageBox(QStringLiteral("Корректировка не может быть выполнена.\nНеобходимо предварительно "
                                          "добавить пункт\nменю \"") +
                               (ownerNode ? ownerNode->Text() : owner->Caption) + QLatin1Char('"'),
                           QString(), MB_OK);
            return false;
        }
        undo.KeepItem(counterpart);
        if (!counterpart->SubItems)
            counterpart->SubItems = std::make_unique<TCustMenuItems>(counterpart);
        destination = counterpart->SubItems.get();
    }
    TCustMenuItems* from = i->Level();
    // The old index is read before the item is taken out, because the undo step puts it back
    // there.
    const int fromIndex = from->IndexOf(i);
    undo.KeepLevel(from);
    if (destination != from)
        undo.KeepLevel(destination);
    undo.KeepItem(i);
    // The item itself moves, subitems and all: the nodes that show it and
    // them keep pointing at live items.
    destination->InsertItem(from->TakeItem(i), destination->Count());
    undo.Then([from, destination, i, fromIndex] { from->InsertItem(destination->TakeItem(i), fromIndex); });
    if (!keep) {
        i->AssignProperties(*n);
        i->Code = TMenuAdmin::NewItemCode();
    }
    i->FileName = TargetFile();
    if (PriorityMode()) {
        undo.KeepOwners(i->Parent());
        TCustMenuItem::SetFileAndPriority(i, i->FileName);
    }
    RefreshPaths(i);
    curNode->SetData(i);
    // The item was appended at the end of the level; this brings it to its place among its new
    // neighbours.
    PlaceAfter(i, FindPrecedingCounterpart(wb, curNode));
    return true;
}

void TMenuMaster::ReplaceWhole(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool& recompare)
{
    TCustMenuItem* n = MenuItemOf(newNode);
    TCustMenuItem* i = MenuItemOf(curNode);
    // Even an empty subitem list counts as a parent here. The node still gets its property lines
    // if it has none.
    if (i->SubItems) {
        ShowMessageBox(QStringLiteral("Родительский пункт меню не может быть заменен.\nВозможна только построчная "
                                      "замена свойств родительского пункта меню."),
                       QString(), MB_OK);
        if (curNode->Count() == 0)
            AddMenuItemLines(curNode);
        return;
    }
    // Both paths are read before the item changes; a difference decides further down whether it
    // must also move.
    const QString newPath = MenuParentPath(n);
    const QString instPath = MenuParentPath(i);
    TUndo undo;
    undo.KeepItem(i);
    undo.KeepLevel(i->Level());
    const QString oldText = curNode->Text();
    undo.Then([curNode, oldText] { curNode->SetText(oldText); });
    curNode->SetText(newNode->Text());

    // AssignProperties would overwrite code and position, so both are carried across it and the
    // item keeps its identity and place.
    const QString code = i->Code;
    const QString position = i->Position;
    i->AssignProperties(*n);
    i->Code = code;
    i->Position = position;
    // The new item's subitems come with commands of their own.
    if (n->SubItems)
        i->SubItems = std::make_unique<TCustMenuItems>(i);
    i->FileName = TargetFile();
    if (PriorityMode()) {
        undo.KeepOwners(i->Parent());
        TCustMenuItem::SetFileAndPriority(i, i->FileName);
    }
    RefreshPaths(i);
    if (curNode->Count() == 0)
        AddMenuItemLines(curNode);

    TUpgradeNode* newPrevious = newNode->Child(mlPrevious);
    TUpgradeNode* curPrevious = nullptr;
    // A differing line for the previous item means that the order differs as well. The caller is
    // told to compare both trees anew, and the item is placed after a possible move.
    if (newPrevious && newPrevious->State() == nsDiff) {
        curPrevious = curNode->Child(mlPrevious);
        recompare = true;
    }
    if (newPath != instPath && !MoveMenuItemToParent(wb, curNode, newNode, false, undo)) {
        // Nothing is saved, so nothing stays changed.
        undo.Undo();
        return;
    }
    if (recompare && curPrevious)
        PlaceAfterPrecedingItem(wb, newPrevious, curPrevious);
    SaveOrUndo(undo);
    // The item is read from the node again because a move has given it a new code, and the rights
    // must go to that one.
    CarryRightsAfterSave(n, MenuItemOf(curNode));
}

void TMenuMaster::ReplaceMenuItemLine(IMasterContext& wb, TUpgradeNode* newLine, TUpgradeNode* curLine)
{
    const TCustMenuItem* n = MenuItemOf(newLine->Parent());
    TCustMenuItem* i = MenuItemOf(curLine->Parent());
    if (!n || !i)
        return;
    // Kept before the switch, whatever the line. The branches that return without a save have
    // changed nothing in the menu, so they need no undo.
    TUndo undo;
    undo.KeepItem(i);
    if (i->Level())
        undo.KeepLevel(i->Level());
    switch (curLine->Index()) {
    case 0: {
        TUpgradeNode* itemNode = curLine->Parent();
        const QString oldText = itemNode->Text();
        undo.Then([itemNode, oldText] { itemNode->SetText(oldText); });
        i->Caption = n->Caption;
        itemNode->SetText(n->Caption);
        break;
    }
    case 1:
        if (!MoveMenuItemToParent(wb, curLine->Parent(), newLine->Parent(), true, undo))
            return;
        break;
    case 2: i->ShortCut = n->ShortCut; break;
    case 3: i->NoDelete = n->NoDelete; break;
    case 4: i->WindowMenu = n->WindowMenu; break;
    case 5:
        ShowMessageBox(QStringLiteral("Свойство не подлежит прямому изменению"), QString(), MB_OK);
        return;
    case 6:
        // The action's kind is copied together with the fields that describe its target, so that
        // no new kind is left with an old target.
        i->ActionKind = n->ActionKind;
        i->TableFormAlias = n->TableFormAlias;
        i->ReportAlias = n->ReportAlias;
        i->QueryText = n->QueryText;
        i->ProcedureText = n->ProcedureText;
        i->ActivatorName = n->ActivatorName;
        i->ActivatorParam = n->ActivatorParam;
        i->AddInModule = n->AddInModule;
        i->AddInFunction = n->AddInFunction;
        i->SystemProcedure = n->SystemProcedure;
        break;
    case 7: i->ToolPanel = n->ToolPanel; break;
    case 8: i->ToolPosition = n->ToolPosition; break;
    case 9: i->NumGlyphs = n->NumGlyphs; break;
    case 10: {
        // Through a whole copy, so that the item drops its cached picture.
        TCustMenuItem copy;
        copy.AssignProperties(*i);
        copy.GlyphData = n->GlyphData;
        i->AssignProperties(copy);
        break;
    }
    case 11: PlaceAfterPrecedingItem(wb, newLine, curLine); break;
    case 12:
        // The menu itself is unchanged and needs no save, so a failed move of the rights goes to
        // the caller as an exception.
        CarryMenuRights(n, i);
        return;
    default:
        ShowMessageBox(QStringLiteral("Нет свойства пункта меню"), QString(), MB_OK);
        return;
    }
    SaveOrUndo(undo);
}

std::optional<bool> TMenuMaster::ReplaceNodeData(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                                 bool whole)
{
    if (!newNode || !curNode || !m_curMenu)
        return true;
    TUpgradeNode* newObject = GetObjectNode(newNode);
    TUpgradeNode* curObject = GetObjectNode(curNode);
    if (!MenuItemOf(newObject) || !MenuItemOf(curObject))
        return true;
    const QString newPath = MenuParentPath(MenuItemOf(newObject));
    const QString instPath = MenuParentPath(MenuItemOf(curObject));
    bool recompare = false;
    if (whole && curNode->Level() == 0) {
        ReplaceWhole(wb, newNode, curNode, recompare);
    } else if (curNode->Level() == 1) {
        ReplaceMenuItemLine(wb, newNode, curNode);
        recompare = curNode->Index() == mlPrevious;
    }
    // Read again after the command: it equals the new path only if the move took place, not if it
    // was refused.
    const QString afterPath = MenuParentPath(MenuItemOf(curObject));
    if (recompare) {
        RecompareAll(wb);
    } else if (newPath != instPath && newPath == afterPath) {
        // The item has moved to its new parent: the parent's nodes are
        // compared afresh.
        for (int r = 0; r < wb.TreeOf(false)->RootCount(); ++r) {
            TUpgradeNode* x = wb.TreeOf(false)->Root(r);
            if (x->Text() != newPath)
                continue;
            x->SetState(nsNone);
            wb.MarkSubtree(wb.TreeOf(false), x, false);
            if (TUpgradeNode* c = wb.FindChildCounterpart(wb.TreeOf(true), nullptr, x)) {
                c->SetState(nsNone);
                wb.MarkSubtree(wb.TreeOf(true), c, false);
                // Compared from both sides, since each call starts from the nodes of one tree.
                wb.CompareNodes(wb.TreeOf(false), x, false, false, false, c, wb.TreeOf(true));
                wb.CompareNodes(wb.TreeOf(true), c, false, false, false, x, wb.TreeOf(false));
            }
        }
    }
    return true;
}

// ---- deleting -------------------------------------------------------------------

std::optional<bool> TMenuMaster::DeleteNodeData(IMasterContext&, TUpgradeNode* node)
{
    if (node->Level() != 0)
        return true;
    TCustMenuItem* i = MenuItemOf(node);
    if (!i || !i->Level() || !m_curMenu)
        return true;
    if (i->SubItems) {
        for (int k = 0; k < i->SubItems->Count(); ++k) {
            if (i->SubItems->GetItem(k)->Caption != MenuSeparator) {
                ShowMessageBox(QStringLiteral("Удаление данного пункта меню невозможно,\nт.к. данный пункт меню "
                                              "является родительским.\nДля удаления выбранного пункта меню "
                                              "необходимо\nудалить все вызываемые из него пункты меню."),
                               QString(), MB_OK);
                return false;
            }
        }
    }
    // Separators below it go with the item.
    TUndo undo;
    TCustMenuItems* level = i->Level();
    // Index and order are recorded before the item leaves the level, for the undo.
    const int index = level->IndexOf(i);
    undo.KeepLevel(level);
    std::unique_ptr<TCustMenuItem> taken = level->TakeItem(i);
    TCustMenuItem* raw = taken.get();
    // The tree node still points at the item, so it is retired and not destroyed. The undo finds
    // it again by its address; the entry it leaves behind is null and matches no later search.
    m_retired.push_back(std::move(taken));
    undo.Then([this, level, raw, index] {
        for (auto& kept : m_retired)
            if (kept.get() == raw) {
                level->InsertItem(std::move(kept), index);
                break;
            }
    });
    SaveOrUndo(undo);
    return true;
}
