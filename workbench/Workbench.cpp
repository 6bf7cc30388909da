/*
 * Runs the two-tree window of a master run, where differences between a new and an installed
 * version are added, replaced, merged, moved or deleted. Work that depends on the kind goes to the
 * object found by MasterOperations(Kind); when there is none, or it reports the operation as not
 * implemented, a placeholder message appears and a default is returned. The user's commands
 * confirm with a question, change the trees and the data, then rerun the selection handlers so
 * that texts and command states follow. The trees call back on selection and expansion:
 * NodeEventsOn mutes the selection handlers, and Syncing stops one tree from driving the other in
 * return.
 */
#include "workbench/Workbench.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/CompareServices.h"
#include "workbench/MasterDispatch.h"
#include "workbench/WorkbenchUtils.h"
#include "commonwin/Help.h"
#include "common/MessageBox.h"
#include "commonwin/WaitBox.h"
#include "commonwin/Progress.h"
#include "platform/Exception.h"

#include <QCoreApplication>

namespace {
// The placeholder message of an operation a kind does not implement.
void Stub(const char* operation)
{
    ShowMessageBox(QStringLiteral("Заглушка (%1)").arg(QLatin1String(operation)), QString(),
                   MB_OK | MB_ICONINFORMATION);
}

bool Ask(const TWorkbench& wb, const QString& text)
{
    // Only an explicit Yes counts as consent; any other result of the box leaves the data alone.
    return ShowMessageBox(text, wb.Caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

const QChar Quote = QLatin1Char('"');
}  // namespace

TWorkbench::TWorkbench(MasterKind kind, QObject* parent) : QObject(parent), Kind(kind)
{
    // Both start disabled: Delete waits for a suitable node in the installed tree, Protocol for
    // the setting read in WindowShown.
    Commands.SetEnabled(WbCmd::Delete, false);
    Commands.SetEnabled(WbCmd::Protocol, false);
    // The window's controls run their handlers through the trees' events,
    // whether the user or a command moved the selection.
    NewTree().OnChange = [this](TUpgradeNode* n) { NewTreeSelected(n); };
    CurTree().OnChange = [this](TUpgradeNode* n) { CurTreeSelected(n); };
    NewTree().OnExpanded = [this](TUpgradeNode* n) { NewTreeExpanded(n); };
    CurTree().OnExpanded = [this](TUpgradeNode* n) { CurTreeExpanded(n); };
    NewTree().OnCollapsed = [this](TUpgradeNode* n) { NewTreeCollapsed(n); };
    CurTree().OnCollapsed = [this](TUpgradeNode* n) { CurTreeCollapsed(n); };
}

void TWorkbench::SetVersionPaths(const QString& newPath, const QString& installedPath)
{
    NewPath = newPath;
    CurPath = installedPath;
}

void TWorkbench::SetVersionBytes(std::uint8_t newVersion, std::uint8_t installed)
{
    NewVersionByte = newVersion;
    CurVersionByte = installed;
}

TWorkbench::~TWorkbench()
{
    // The callbacks capture this, so they are detached before the object goes; a tree event fired
    // later in the teardown would otherwise call into a destroyed workbench.
    for (TUpgradeTree* t : {&NewTree(), &CurTree()}) {
        t->OnChange = nullptr;
        t->OnExpanded = nullptr;
        t->OnCollapsed = nullptr;
    }
}

// ---- dispatch ---------------------------------------------------------------

bool TWorkbench::LoadTree(TUpgradeTree* tree, TObjectList* objects, bool installed)
{
    // Two levels of fallback, repeated in the methods below: no operations object for the kind, or
    // an empty optional from it, both end at Stub. An optional holding false is a real answer and
    // does not reach the placeholder.
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        if (std::optional<bool> r = ops->LoadTree(*this, *tree, *objects, installed)) {
            // Only some kinds' loaders decide whether the preparation goes on.
            if (KindTraits(Kind).LoaderDecides)
                return *r;
            // For kinds without LoaderDecides the loader's result is dropped, so a false from it
            // does not stop the preparation.
            return true;
        }
    }
    Stub("LoadTree");
    return true;
}

QString TWorkbench::GetAlias(TUpgradeNode* node)
{
    // A missing node yields a displayable text instead of an empty string, and the kind's
    // operations are not asked. GetSecondaryValue differs here: it answers a null node with an
    // empty string.
    if (!node)
        return QStringLiteral("Элемент отсутствует");
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        if (std::optional<QString> r = ops->GetAlias(*this, node))
            return *r;
    }
    Stub("GetAlias");
    return QString();
}

QString TWorkbench::GetPrimaryValue(TUpgradeNode* node)
{
    if (!node)
        return QStringLiteral("Элемент отсутствует");
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        if (std::optional<QString> r = ops->GetPrimaryValue(*this, node))
            return *r;
    }
    Stub("GetPrimaryValue");
    return QString();
}

QString TWorkbench::GetSecondaryValue(TUpgradeNode* node)
{
    if (!node)
        return QString();
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        if (std::optional<QString> r = ops->GetSecondaryValue(*this, node))
            return *r;
    }
    Stub("GetSecondaryValue");
    return QString();
}

bool TWorkbench::SyncNode(TUpgradeNode* node, TUpgradeNode* other)
{
    // Nodes of different depth can't be a pair, so the kind's operations may rely on two non-null
    // nodes of equal level.
    if (!node || !other || node->Level() != other->Level())
        return false;
    // At the top level both nodes must also carry data. DeleteFromNewVersion clears that data, so
    // a node emptied there no longer pairs with anything.
    if (node->Level() == 0 && (!node->Data() || !other->Data()))
        return false;
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        if (std::optional<bool> r = ops->SyncNode(*this, node, other))
            return *r;
    }
    Stub("SyncNode");
    return true;
}

bool TWorkbench::AddNodeData(TUpgradeNode* node, bool saveNow)
{
    if (!node)
        return false;
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        // Only some kinds can defer saving to a later change.
        const bool save = KindTraits(Kind).DefersSave ? saveNow : true;
        if (std::optional<bool> r = ops->AddNodeData(*this, node, save))
            return *r;
    }
    Stub("AddNodeData");
    // An addition nobody implements counts as failed, whereas ReplaceNodeData and SyncNode answer
    // true in the same situation.
    return false;
}

bool TWorkbench::ReplaceNodeData(TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow, bool whole)
{
    // Only the node being replaced is required; newNode is passed on unchecked, so the kind's
    // operations must be ready for a null there.
    if (!curNode)
        return false;
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        const bool save = KindTraits(Kind).DefersSave ? saveNow : true;
        // A kind without TrustsReplace has its own result overridden with true: if its operation
        // returns false, the caller still sees success.
        if (std::optional<bool> r = ops->ReplaceNodeData(*this, newNode, curNode, save, whole))
            return KindTraits(Kind).TrustsReplace ? *r : true;
    }
    Stub("ReplaceNodeData");
    return true;
}

bool TWorkbench::DeleteNodeData(TUpgradeNode* node)
{
    if (!node)
        return false;
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        if (std::optional<bool> r = ops->DeleteNodeData(*this, node))
            return *r;
    }
    Stub("DeleteNodeData");
    return false;
}

int TWorkbench::SyncObj(const TObjectHandle& newObj, const TObjectHandle& curObj, const QString& curName,
                        const QString& newName)
{
    // Kinds with a fixed order get 1 at once, without their operations being asked and without the
    // placeholder message. It is the same value as the fallback at the end.
    if (KindTraits(Kind).FixedOrder)
        return 1;
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        if (std::optional<int> r = ops->SyncObj(*this, newObj, curObj, curName, newName))
            return *r;
    }
    Stub("SyncObj");
    return 1;
}

void TWorkbench::DeleteObj()
{
    // Here the operation returns a plain bool meaning "handled"; false leads to the placeholder
    // message, not to an error.
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        if (ops->DeleteObj(*this))
            return;
    }
    Stub("DeleteObj");
}

bool TWorkbench::ObjIsEqu(const TObjectHandle& newObj, const TObjectHandle& curObj, const QString& curName,
                          const QString& newName)
{
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        if (std::optional<bool> r = ops->ObjIsEqu(*this, newObj, curObj, curName, newName))
            return *r;
    }
    Stub("ObjIsEqu");
    return true;
}

QString TWorkbench::AddText(const TObjectHandle& newObj, const QString& newName)
{
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        if (std::optional<QString> r = ops->AddText(*this, newObj, newName))
            return *r;
    }
    Stub("AddText");
    return QString();
}

void TWorkbench::DeleteDopObj()
{
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        if (ops->DeleteDopObj(*this))
            return;
    }
    Stub("DeleteDopObj");
}

void TWorkbench::GetLoginData(TUpgradeNode* node, QString& author, QString& changed)
{
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        if (ops->GetLoginData(*this, node, author, changed))
            return;
    }
    Stub("GetLoginData");
}

void TWorkbench::SetLoginData(TUpgradeNode* node, const QString& author, const QString& changed)
{
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        if (ops->SetLoginData(*this, node, author, changed))
            return;
    }
    Stub("SetLoginData");
}

QString TWorkbench::GetValueSort(TObjectList* objects, int index, bool isNewVersion)
{
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        if (std::optional<QString> r = ops->GetValueSort(*this, *objects, index, isNewVersion))
            return *r;
    }
    Stub("GetValueSort");
    return QString();
}

QString TWorkbench::NaimComp(const QString& alias, const TObjectHandle& object)
{
    if (TMasterOperations* ops = MasterOperations(Kind)) {
        if (std::optional<QString> r = ops->NaimComp(*this, alias, object))
            return *r;
    }
    Stub("NaimComp");
    return QString();
}

// Exchanges the roles of the two versions. The version bytes are held here and not by the base, so
// they must be swapped along with it, or operations run in between would see one side's data with
// the other side's byte. Calling it twice restores the start.
void TWorkbench::SwapSides()
{
    TComparison::SwapSides();
    std::swap(NewVersionByte, CurVersionByte);
}

std::optional<QString> TWorkbench::ElementKey(TUpgradeNode* node)
{
    return CompareServices(Kind).MatchKey(*this, node);
}

bool TWorkbench::MatchedByOccurrence(const TUpgradeNode* parent)
{
    return CompareServices(Kind).MatchedByOccurrence(parent);
}

bool TWorkbench::ObjectLevel() const
{
    return KindTraits(Kind).ObjectLevel;
}

// ---- window events ----------------------------------------------------------

void TWorkbench::WindowCreated()
{
    // Width of "Добавить ->" with its offsets and the two splitters.
    CommandColumnWidth = 90 + 2 * 2 + 3 + 3;
    CounterPanelHeight = 216;
}

void TWorkbench::WindowShown()
{
    // Settings may be absent, in which case the protocol command stays disabled.
    Commands.SetEnabled(WbCmd::Protocol, UpgradeSettings() && UpgradeSettings()->MasterProt);
    if (KindTraits(Kind).ProtocolOnShow) {
        const QString dashes35(35, QLatin1Char('-'));
        const QStringList lines{QStringLiteral("Новая версия - ") + NewPathShown,
                                QStringLiteral("Обновляемая версия - ") + CurPathShown};
        Protocol << lines << dashes35;
        // The same two version lines open both texts, but the difference header gets a longer
        // rule, 75 dashes instead of 35, and an empty line after it.
        DiffHeader << lines << QString(75, QLatin1Char('-')) << QString();
    }
    // Focus goes to the new version's tree if it has nodes, otherwise to the installed one; with
    // both empty no focus is requested.
    if (!NewTree().IsEmpty())
        emit FocusRequested(&NewTree());
    else if (!CurTree().IsEmpty())
        emit FocusRequested(&CurTree());
    emit Changed();
}

void TWorkbench::ReleaseRun()
{
    DeleteObj();
}

// Gives the part of a question that stands before the node's own text. A top-level or missing node
// has no such part; otherwise a slash is added at the end, so callers can append the text
// directly.
QString TWorkbench::QuestionPath(TUpgradeNode* node)
{
    if (!node || node->Level() == 0)
        return QString();
    return NodePath(node, QStringLiteral("/")) + QLatin1Char('/');
}

void TWorkbench::AddCommand()
{
    TUpgradeNode* node = NewTree().Selected();
    // Only a node marked nsNew can be added. The state is tested before the question, so an
    // unsuitable selection brings up no box.
    if (node && node->State() == nsNew &&
        Ask(*this, QStringLiteral("Добавляем объект ") + Quote + QuestionPath(node) + node->Text() + Quote +
                       QLatin1Char('?'))) {
        TWaitBox box(QStringLiteral("Добавление..."), {}, Owner);
        if (AddNode(node, true, true))
            NewTreeSelected(NewTree().Selected());
        HideWaitWindow();
    }
    emit FocusRequested(&NewTree());
    emit Changed();
}

// Deletes a top-level object from the new version itself by reusing DeleteNodeData with the sides
// exchanged. Deeper nodes, or a run where Move is disabled, are left untouched; the tree node is
// removed by the caller in either case.
void TWorkbench::DeleteFromNewVersion(TUpgradeNode* node)
{
    if (!node || node->Level() != 0 || !Commands.Enabled(WbCmd::Move))
        return;
    SwapSides();
    try {
        DeleteNodeData(node);
    } catch (...) {
        // The sides must be swapped back on an exception too, otherwise the whole comparison would
        // go on with its versions reversed.
        SwapSides();
        throw;
    }
    SwapSides();
    // The object has been deleted, so the node must not go on referring to it.
    node->SetData(nullptr);
}

void TWorkbench::MoveCommand()
{
    TUpgradeNode* node = NewTree().Selected();
    if (node && node->State() == nsNew &&
        Ask(*this, QStringLiteral("Переносим объект ") + Quote + QuestionPath(node) + node->Text() + Quote +
                       QLatin1Char('?'))) {
        TWaitBox box(QStringLiteral("Перенос..."), {}, Owner);
        // The addition comes first: if AddNode returns null, nothing is removed from the new
        // version.
        if (TUpgradeNode* c = AddNode(node, true, true)) {
            // The neighbour is looked up while the node still exists, the next sibling before the
            // previous one. It is null when the node has no siblings.
            TUpgradeNode* s = node->NextSibling() ? node->NextSibling() : node->PrevSibling();
            MarkNodePath(c, nsNew);
            DeleteFromNewVersion(node);
            // Selecting and deleting would fire the selection handlers in the middle of the
            // removal. They are muted meanwhile and must be switched on again on both ways out, or
            // the window would stop reacting to selections.
            NodeEventsOn = false;
            try {
                NewTree().Select(s);
                // The node is gone after this call; the code below works with s and the tree's
                // current selection.
                NewTree().Delete(node);
            } catch (...) {
                NodeEventsOn = true;
                throw;
            }
            NodeEventsOn = true;
            QCoreApplication::processEvents();
            // The selection is read only after pending events have run, since they may have
            // changed it.
            if (NewTree().Selected()) {
                NewTreeSelected(NewTree().Selected());
                ShowNodeTexts(s, NewPane, NewObjectShown);
            } else {
                // The last object went: nothing is left to show or act on.
                NewPane.Clear();
                NewObjectShown.clear();
                UpdateCommandState(nullptr);
            }
        }
        HideWaitWindow();
    }
    emit FocusRequested(&NewTree());
    emit Changed();
}

void TWorkbench::ReplaceCommand()
{
    TUpgradeNode* node = NewTree().Selected();
    if (node && node->State() == nsDiff &&
        Ask(*this, QStringLiteral("Заменяем объект ") + Quote + QuestionPath(node) + node->Text() + Quote +
                       QLatin1Char('?'))) {
        TWaitBox box(QStringLiteral("Замена..."), {}, Owner);
        const TKindTraits& traits = KindTraits(Kind);
        // Decides whether the object needs a full comparison before it is replaced. Only top-level
        // nodes qualify: with LazyContent each time, with ObjectLevel only until the object's text
        // is in FullyCompared. For such a kind the first replacement of "A" compares, and a second
        // one skips it.
        bool fullCompare = false;
        if (node->Level() == 0) {
            if (traits.LazyContent)
                fullCompare = true;
            else if (traits.ObjectLevel)
                fullCompare = !FullyCompared.contains(node->Text());
        }
        bool cancelled = false;
        if (fullCompare) {
            TUpgradeNode* counterpart = FindChildCounterpart(&CurTree(), nullptr, node);
            WaitMessage(QStringLiteral("сравнение ") + node->Text().trimmed(), WAIT_STATUS);
            // The stop flag is cleared first, so that a click left from an earlier wait does not
            // cancel this comparison.
            WaitClick().Stopped = false;
            CompareNodes(&NewTree(), node, false, false, false, counterpart, &CurTree());
            cancelled = WaitClick().Stopped;
            // A comparison that was stopped is not recorded, so the next attempt runs it again.
            // Lazy kinds are not recorded either, as they don't consult the list.
            if (!cancelled && !traits.LazyContent)
                FullyCompared << node->Text();
        }
        if (!cancelled) {
            if (ReplaceNode(node, true, true)) {
                // Both handlers are rerun because both trees' texts and command states depend on
                // the outcome.
                NewTreeSelected(NewTree().Selected());
                CurTreeSelected(CurTree().Selected());
            }
            HideWaitWindow();
        }
    }
    emit FocusRequested(&NewTree());
    emit Changed();
}

void TWorkbench::AddReplaceCommand()
{
    TUpgradeNode* node = NewTree().Selected();
    if (!node)
        return;
    // The node's state picks the command, and each of the two asks its own question. Nodes in any
    // other state are ignored.
    if (node->State() == nsNew)
        AddCommand();
    else if (node->State() == nsDiff)
        ReplaceCommand();
}

void TWorkbench::MergeCommand()
{
    TUpgradeNode* node = NewTree().Selected();
    if (node && node->State() == nsDiff &&
        Ask(*this, QStringLiteral("Обновляем объект ") + Quote + QuestionPath(node) + node->Text() + Quote +
                       QLatin1Char('?'))) {
        TWaitBox box(QStringLiteral("Обновление..."), {}, Owner);
        if (MergeNode(node)) {
            NewTreeSelected(NewTree().Selected());
            CurTreeSelected(CurTree().Selected());
        }
        HideWaitWindow();
    }
    emit FocusRequested(&NewTree());
    emit Changed();
}

// Completes a differing object from the new version: below the selected node, new nodes are added
// and growth nodes replaced where the kind's services allow it. Other differences are left as they
// are.
void TWorkbench::RaiseCommand()
{
    TUpgradeNode* n = NewTree().Selected();
    if (!n || n->State() != nsDiff)
        return;
    if (!Ask(*this, QStringLiteral("Дополняем объект ") + Quote + QuestionPath(n) + n->Text() + Quote +
                        QLatin1Char('?'))) {
        emit FocusRequested(&NewTree());
        return;
    }
    {
        TWaitBox box(QStringLiteral("Дополнение..."), {}, Owner);
        TCompareServices& services = CompareServices(Kind);
        auto grows = [&services](const TUpgradeNode* d) { return d->State() == nsDiff && services.IsGrowthNode(d); };
        auto isCandidate = [&grows](const TUpgradeNode* d) { return d->State() == nsNew || grows(d); };
        // The subtree ends at the first node that is not deeper than n. With n at level 1 and
        // following levels 2, 3, 2, 1, the first three are visited and the last one stops the
        // walk.
        auto inside = [n](const TUpgradeNode* d) { return d && d->Level() > n->Level(); };
        // A first pass finds the last candidate, because the second pass must know, while handling
        // a node, whether another may follow: d == last is true for that one alone.
        TUpgradeNode* last = nullptr;
        for (TUpgradeNode* d = n->Next(); inside(d); d = d->Next()) {
            if (isCandidate(d))
                last = d;
        }
        TUpgradeNode* d = n->Next();
        while (inside(d)) {
            if (d->State() == nsNew) {
                WaitMessage(d->Text(), WAIT_STATUS);
                AddNode(d, d == last, true);
            } else if (grows(d)) {
                TUpgradeNode* e = FindCorrespondingNode(&CurTree(), d);
                // A growth node is replaced only if it has a counterpart in the installed tree and
                // the services accept this very pair; otherwise it is passed over.
                if (e && services.AllowsGrowth(d, e)) {
                    WaitMessage(d->Text(), WAIT_STATUS);
                    ReplaceNode(d, d == last, true);
                }
            }
            // The state of n is read again after each step; once it is nsNone nothing is left to
            // complete and the rest is not visited.
            if (n->State() == nsNone)
                break;
            d = d->Next();
        }
        HideWaitWindow();
        Commands.SetEnabled(WbCmd::Raise, false);
    }
    emit FocusRequested(&NewTree());
    if (!Syncing)
        ShowNodePair(&CurTree(), n);
    emit Changed();
}

// Acts on the installed tree, where nsNew is the mark a node needs to be deletable here.
void TWorkbench::DeleteCommand()
{
    TUpgradeNode* node = CurTree().Selected();
    if (node && node->State() == nsNew) {
        QString name = node->Text();
        // Ancestors are put in front one by one, so node C under B under A is asked about as "A :
        // B : C".
        for (TUpgradeNode* a = node->Parent(); a; a = a->Parent())
            name = a->Text() + QStringLiteral(" : ") + name;
        if (Ask(*this, QStringLiteral("Удалить объект ") + name + QLatin1Char('?'))) {
            TWaitBox box(QStringLiteral("Удаление..."), {}, Owner);
            // Taken before the deletion, as the node can't be asked for its siblings afterwards.
            TUpgradeNode* s = node->NextSibling() ? node->NextSibling() : node->PrevSibling();
            if (DeleteNode(node) && s)
                CurTreeSelected(s);
            HideWaitWindow();
        }
    }
    // Runs even when the user declined. With nodes left the Delete state is worked out anew; with
    // none left the pane and the remembered object are cleared, so no text of a deleted object
    // stays on show.
    if (!CurTree().IsEmpty()) {
        emit FocusRequested(&CurTree());
        UpdateDeleteState();
    } else {
        Commands.SetEnabled(WbCmd::Delete, false);
        CurPane.Clear();
        CurObjectShown.clear();
    }
    emit Changed();
}

void TWorkbench::ExitCommand()
{
    emit CloseRequested();
}

void TWorkbench::HelpCommand()
{
    OpenHtmlHelp(Owner, HelpFileName(), HH_HELP_CONTEXT, 9);
}

// Move needs both the caller's consent and a kind that is Movable; the flag alone does not enable
// it.
void TWorkbench::EnableMove(bool addEnabled)
{
    Commands.SetEnabled(WbCmd::Move, addEnabled && KindTraits(Kind).Movable);
}

namespace {
// The nsNew test comes before the kind's own rule and can't be overridden by it. A kind without a
// rule of its own allows deletion only of nodes with children.
bool DeleteAllowed(const TWorkbench& wb, const TUpgradeNode* node)
{
    if (!node || node->State() != nsNew)
        return false;
    if (std::optional<bool> own = CompareServices(wb.RunKind()).DeleteAllowed(node))
        return *own;
    return node->HasChildren();
}
}  // namespace

void TWorkbench::OfferDelete(const TUpgradeNode* node, bool focused)
{
    // A deletion the installed version could not take is not offered; the
    // grey button tells why.
    const QString refusal = node ? CompareServices(Kind).WriteRefusal(*this, node, true) : QString();
    // The hint is set on every call, so an empty refusal also removes the reason left by the node
    // selected before.
    Commands.SetHint(WbCmd::Delete, refusal);
    // Three conditions must hold: the installed tree has the focus, the node may be deleted, and
    // writing is not refused.
    Commands.SetEnabled(WbCmd::Delete, focused && DeleteAllowed(*this, node) && refusal.isEmpty());
}

void TWorkbench::UpdateDeleteState()
{
    // Passes the focus as given, so it is meant for moments when the installed tree has it or is
    // about to get it.
    OfferDelete(CurTree().Selected(), true);
}

void TWorkbench::NewTreeEntered()
{
    Tag = 1;
    FocusedTree = &NewTree();
    // Deletion works on the installed tree's selection, so it is not offered while the new
    // version's tree has the focus.
    Commands.SetEnabled(WbCmd::Delete, false);
}

void TWorkbench::CurTreeEntered()
{
    Tag = 2;
    FocusedTree = &CurTree();
    UpdateDeleteState();
}

namespace {
void DropFinalLineBreak(TTextPane& pane)
{
    // Removes one line break at most: "a\r\n\r\n" becomes "a\r\n", and a text ending in a bare
    // "\n" stays as it is.
    if (pane.Text.endsWith(QStringLiteral("\r\n")))
        pane.Text.chop(2);
}

bool ObjectIsDiff(TUpgradeNode* node)
{
    // The state that matters is that of the object the node belongs to, not of the node itself;
    // without an object the answer is false.
    TUpgradeNode* o = GetObjectNode(node);
    return o && o->State() == nsDiff;
}
}  // namespace

void TWorkbench::NewTreeSelected(TUpgradeNode* node)
{
    if (!NodeEventsOn)
        return;
    if (!Syncing) {
        ShowNodeTexts(node, NewPane, NewObjectShown);
        DropFinalLineBreak(NewPane);
    }
    UpdateCommandState(node);
    // The other tree is led to the matching node only when this selection was not itself part of
    // such a move. Without the test the two handlers could call each other in turn.
    if (!Syncing)
        ShowNodePair(&CurTree(), node);
    Commands.SetEnabled(WbCmd::DiffObject, ObjectIsDiff(node));
    emit Changed();
}

void TWorkbench::CurTreeSelected(TUpgradeNode* node)
{
    if (!NodeEventsOn)
        return;
    if (!Syncing) {
        ShowNodeTexts(node, CurPane, CurObjectShown);
        DropFinalLineBreak(CurPane);
        ShowNodePair(&NewTree(), node);
    }
    // Runs even while Syncing, when the selection here merely follows the other tree; the focus
    // test then keeps Delete disabled.
    OfferDelete(node, FocusedTree == &CurTree());
    Commands.SetEnabled(WbCmd::DiffObject, ObjectIsDiff(node));
    emit Changed();
}

void TWorkbench::NewTreeExpanded(TUpgradeNode* node)
{
    // Keeps the branches of both trees open alike; the Syncing test stops the counterpart's own
    // event from coming back here. The other three expand and collapse handlers work the same way.
    if (!Syncing)
        ExpandCounterpart(&CurTree(), node);
}

void TWorkbench::CurTreeExpanded(TUpgradeNode* node)
{
    if (!Syncing)
        ExpandCounterpart(&NewTree(), node);
}

void TWorkbench::NewTreeCollapsed(TUpgradeNode* node)
{
    if (!Syncing)
        CollapseCounterpart(&CurTree(), node);
}

void TWorkbench::CurTreeCollapsed(TUpgradeNode* node)
{
    if (!Syncing)
        CollapseCounterpart(&NewTree(), node);
}

// Moves between marked nodes: Shift with an arrow searches visible nodes only, Ctrl searches
// collapsed branches too, and Shift wins if both are held. False leaves the key to the caller, as
// with plain arrows.
bool TWorkbench::TreeKeyDown(TUpgradeTree* tree, int key, Qt::KeyboardModifiers modifiers)
{
    if (!tree || (key != Qt::Key_Up && key != Qt::Key_Down))
        return false;
    bool visibleOnly;
    if (modifiers & Qt::ShiftModifier)
        visibleOnly = true;
    else if (modifiers & Qt::ControlModifier)
        visibleOnly = false;
    else
        return false;
    TUpgradeNode* from = tree->Selected();
    TUpgradeNode* to = nullptr;
    if (from)
        to = key == Qt::Key_Down ? FindNextMarked(from, visibleOnly) : FindPrevMarked(from, visibleOnly);
    if (to) {
        // A marked node inside a collapsed branch is brought into view.
        for (TUpgradeNode* p = to->Parent(); p; p = p->Parent()) {
            if (!p->Expanded())
                tree->Expand(p);
        }
        // Selecting fires OnChange, so the texts and the other tree follow as after a click.
        tree->Select(to);
    }
    // The key counts as handled even when nothing is selected or no marked node lies in that
    // direction; the selection then stays put.
    return true;
}
