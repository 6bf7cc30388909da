// Counters of both versions, the enabled state of the commands for the
// selected new node, and hiding identical object pairs.
#include "workbench/CfgUpgrade.h"
#include "workbench/CompareServices.h"
#include "workbench/NodeFlags.h"
#include "workbench/ObjectList.h"
#include "workbench/Workbench.h"
#include "commonwin/WaitBox.h"

#include <QHash>

#include <cstddef>
#include <vector>

namespace {

// First in, first out: most keys name one object, for which a deque makes
// two blocks and a vector one.
template <class T>
struct TKeyQueue {
    std::vector<T> Items;
    // Popping only moves Head; the items stay in place until the queue itself goes, and front
    // needs a queue that is not empty.
    std::size_t Head = 0;
    bool empty() const { return Head == Items.size(); }
    T& front() { return Items[Head]; }
    void pop_front() { ++Head; }
    void push_back(const T& item) { Items.push_back(item); }
};

bool UpgradeSettingsUseExternal()
{
    return UpgradeSettings() && UpgradeSettings()->UseExternalComparer &&
           !UpgradeSettings()->ExternalComparerPath.trimmed().isEmpty();
}

QString ExternalComparerHint()
{
    return UpgradeSettings() ? UpgradeSettings()->ExternalComparerPath : QString();
}

}  // namespace

void TWorkbench::UpdateCounters()
{
    const TCounts counts = Counts();
    const int all = counts.NewAll, fresh = counts.NewNew, diff = counts.Diff;
    const int curAll = counts.CurAll, curNew = counts.CurNew;
    NewTotal.Text = QString::number(all);
    NewFresh.Text = QString::number(fresh);
    CurTotal.Text = QString::number(curAll);
    CurFresh.Text = QString::number(curNew);
    DiffCount.Text = QString::number(diff);

    // This block only switches off; switching on is up to UpdateCommandState, which knows the
    // selected node.
    if (fresh == 0 && diff == 0) {
        Commands.SetEnabled(WbCmd::Add, false);
        Commands.SetEnabled(WbCmd::Replace, false);
        Commands.SetEnabled(WbCmd::Merge, false);
        Commands.SetEnabled(WbCmd::Raise, false);
        Commands.SetEnabled(WbCmd::AddReplace, false);
    }
    // With 12 objects, 4 new and 8 different, no identical pair is left to hide; an empty tree
    // gives 0 == 0 and ends here too.
    if (fresh + diff == all)
        Commands.SetEnabled(WbCmd::HideIdentical, false);
    else
        Commands.SetEnabled(WbCmd::HideIdentical, !KindTraits(Kind).FixedOrder);

    NewFreshCaption.Color = fresh != 0 ? QColor(Qt::blue) : QColor(Qt::black);
    CurFreshCaption.Color = curNew != 0 ? QColor(Qt::blue) : QColor(Qt::black);
    DiffCaption.Color = diff != 0 ? QColor(Qt::red) : QColor(Qt::black);
    DiffCaption.Bold = diff == 0;

    if (tvNew->IsEmpty() && tvCur->IsEmpty())
        Commands.SetEnabled(WbCmd::DiffObject, false);
    emit Changed();
}

void TWorkbench::UpdateCommandState(TUpgradeNode* n)
{
    // Also the starting point for the kind's own states below, so Raise and Delete stay off there.
    auto disableChanges = [this] {
        Commands.SetEnabled(WbCmd::Add, false);
        EnableMove(false);
        Commands.SetEnabled(WbCmd::Replace, false);
        Commands.SetEnabled(WbCmd::Merge, false);
        Commands.SetEnabled(WbCmd::Delete, false);
        Commands.SetEnabled(WbCmd::Raise, false);
        Commands.SetEnabled(WbCmd::AddReplace, false);
    };
    if (!n) {
        disableChanges();
        Commands.SetVisible(WbCmd::External, false);
        emit Changed();
        return;
    }

    const bool showExternal = KindTraits(Kind).ComparerExtension && UpgradeSettingsUseExternal();
    if (showExternal) {
        Commands.SetVisible(WbCmd::External, true);
        Commands.SetHint(WbCmd::External, ExternalComparerHint());
        // Comparing needs a text on both sides: a new node or a child of a new one has no
        // counterpart, and an object at the root has no parent and is left out.
        Commands.SetEnabled(WbCmd::External, n->State() != nsNew && n->Parent() && n->Parent()->State() != nsNew &&
                                                 !n->HasChildren() && IsExternalTextNode(n));
    } else {
        Commands.SetVisible(WbCmd::External, false);
    }

    const bool isNew = n->State() == nsNew;
    const bool isDiff = n->State() == nsDiff;
    const int level = n->Level();

    TCompareServices& services = CompareServices(Kind);
    // A change the installed version could not take is not offered; the
    // grey buttons tell why.
    const QString refusal = services.WriteRefusal(*this, n, false);
    // Set even when empty, so a refusal shown for the node selected before does not linger.
    for (const QString& id : {WbCmd::Add, WbCmd::Move, WbCmd::Replace, WbCmd::Merge, WbCmd::Raise, WbCmd::AddReplace})
        Commands.SetHint(id, refusal);
    if (!refusal.isEmpty()) {
        // The refusal was asked with deleting false and says nothing about Delete, so that state
        // is put back after everything is switched off.
        const bool deleting = Commands.Enabled(WbCmd::Delete);
        disableChanges();
        Commands.SetEnabled(WbCmd::Delete, deleting);
        emit Changed();
        return;
    }
    if (std::optional<TNodeCommandStates> own = services.NodeCommands(*this, n)) {
        disableChanges();
        Commands.SetEnabled(WbCmd::Add, own->Add);
        EnableMove(own->Add);
        Commands.SetEnabled(WbCmd::Replace, own->Replace);
        Commands.SetEnabled(WbCmd::Merge, own->Merge);
        // Reads back the states just set, so Add and Replace must be set first.
        Commands.SetEnabled(WbCmd::AddReplace, Commands.Enabled(WbCmd::Add) || Commands.Enabled(WbCmd::Replace));
        emit Changed();
        return;
    }

    bool add = false, merge = false;
    const bool blocked = services.BlocksAddMerge(n);
    // On even levels, the objects among them, an unblocked node can be added when new and merged
    // when different. On odd levels merging also needs children: a different leaf at level 1 gets
    // Replace only.
    if (level % 2 == 0) {
        if (!blocked) {
            add = isNew;
            merge = isDiff;
        }
    } else {
        add = isNew && !KindTraits(Kind).TableKept;
        merge = !blocked && n->HasChildren() && isDiff;
    }
    Commands.SetEnabled(WbCmd::Add, add);
    EnableMove(add);
    Commands.SetEnabled(WbCmd::Replace, isDiff);
    Commands.SetEnabled(WbCmd::Merge, merge);
    Commands.SetEnabled(WbCmd::AddReplace, Commands.Enabled(WbCmd::Add) || Commands.Enabled(WbCmd::Replace));
    Commands.SetEnabled(WbCmd::Raise, false);

    // Raise needs something inside to carry: a new part or a different growth leaf. If the only
    // change is an ordinary leaf's value, it stays off. One hit is enough, so the scan stops
    // there.
    if (isDiff && n->HasChildren()) {
        for (TUpgradeNode* d = n->Next(); d && d->Level() > level; d = d->Next()) {
            if (d->State() == nsNew || (d->State() == nsDiff && services.IsGrowthNode(d))) {
                Commands.SetEnabled(WbCmd::Raise, true);
                break;
            }
        }
    }
    emit Changed();
}

void TWorkbench::HideIdentical()
{
    // Thousands of objects go: the views take the trees once at the end
    // instead of a removal notice per object, each of which walks the view.
    struct TOneUpdate {
        TUpgradeTree* a;
        TUpgradeTree* b;
        TOneUpdate(TUpgradeTree* x, TUpgradeTree* y) : a(x), b(y)
        {
            a->BeginUpdate();
            b->BeginUpdate();
        }
        // Runs on every way out, the early return of the step-by-step way included, so the updates
        // begun are ended on both trees.
        ~TOneUpdate()
        {
            a->EndUpdate();
            b->EndUpdate();
        }
    } update(tvNew, tvCur);
    struct TEventsOff {
        bool& flag;
        // Node events are not acted on while nodes go; they come back on at every way out.
        explicit TEventsOff(bool& f) : flag(f) { flag = false; }
        ~TEventsOff() { flag = true; }
    } off(NodeEventsOn);
    TCompareServices& services = CompareServices(Kind);
    const bool listsKept = KindTraits(Kind).KeepsObjectLists;
    const bool releases = KindTraits(Kind).ReleasesHidden;

    // With the kind's match keys the counterparts are found up front: pairs
    // go together, so the occurrence numbers of later pairs do not change.
    // Childless objects match by position, which deletions do change; they
    // take the step-by-step way.
    bool keyed = true;
    QHash<QString, TKeyQueue<TUpgradeNode*>> byKey;
    for (int i = 0; i < tvNew->RootCount() && keyed; ++i)
        keyed = tvNew->Root(i)->HasChildren();
    for (int i = 0; i < tvCur->RootCount() && keyed; ++i) {
        TUpgradeNode* x = tvCur->Root(i);
        if (!x->Data())
            continue;
        if (std::optional<QString> k = services.MatchKey(*this, x))
            byKey[*k].push_back(x);
        else
            keyed = false;
    }
    std::vector<std::pair<TUpgradeNode*, TUpgradeNode*>> pairs;
    if (keyed) {
        for (int i = 0; i < tvNew->RootCount() && keyed; ++i) {
            TUpgradeNode* r = tvNew->Root(i);
            TUpgradeNode* c = nullptr;
            if (r->Data()) {
                std::optional<QString> key = services.MatchKey(*this, r);
                if (!key) {
                    keyed = false;
                    break;
                }
                // Each new-side object with data takes its counterpart from the queue, those that
                // stay included. With objects A (different) and A (identical) against installed A1
                // and A2, the first takes A1, so the second rightly goes with A2.
                auto& queue = byKey[*key];
                if (!queue.empty()) {
                    c = queue.front();
                    queue.pop_front();
                }
            }
            // c may be null here; the new-side object then goes alone.
            if (r->State() != nsNew && r->State() != nsDiff)
                pairs.emplace_back(r, c);
        }
    }
    if (!keyed) {
        // Keys failed, perhaps part of the way through; nothing has been deleted yet, so the
        // collected pairs can simply be dropped.
        pairs.clear();
        TUpgradeNode* r = tvNew->First();
        while (r) {
            TUpgradeNode* next = r->NextSibling();
            if (r->State() != nsNew && r->State() != nsDiff) {
                // The counterpart is sought while both trees still hold the pair; deleting both
                // together keeps the occurrence numbers of later objects in step.
                TUpgradeNode* c = FindChildCounterpart(tvCur, nullptr, r);
                if (listsKept) {
                    // The text of c and the index of r are read before the nodes go. The bound
                    // check allows for a list shorter than the tree.
                    const int i = c ? CurObjects->IndexOf(c->Text()) : -1;
                    if (r->Index() < NewObjects->Count())
                        NewObjects->Delete(r->Index());
                    if (i >= 0)
                        CurObjects->Delete(i);
                }
                if (releases) {
                    // Release comes before the delete because it works on the node.
                    services.ReleaseObject(*this, r);
                    if (c)
                        services.ReleaseObject(*this, c);
                }
                if (c)
                    tvCur->Delete(c);
                tvNew->Delete(r);
            }
            r = next;
        }
        return;
    }

    if (listsKept) {
        // Lines go by position (new) and by first equal text (installed),
        // as deleting them one by one would.
        QHash<QString, TKeyQueue<int>> curLines;
        for (int i = 0; i < CurObjects->Count(); ++i)
            curLines[CurObjects->Text(i).toCaseFolded()].push_back(i);
        std::vector<char> dropNew(static_cast<std::size_t>(NewObjects->Count()), 0);
        std::vector<char> dropCur(static_cast<std::size_t>(CurObjects->Count()), 0);
        // Nothing is deleted in this loop, so the index of each object still matches its line
        // number.
        for (auto& [r, c] : pairs) {
            if (r->Index() < NewObjects->Count())
                dropNew[static_cast<std::size_t>(r->Index())] = 1;
            if (c) {
                auto& lines = curLines[c->Text().toCaseFolded()];
                if (!lines.empty()) {
                    dropCur[static_cast<std::size_t>(lines.front())] = 1;
                    lines.pop_front();
                }
            }
        }
        NewObjects->DeleteMarked(dropNew);
        CurObjects->DeleteMarked(dropCur);
    }
    // From the last pair back, so deleting a new-side object does not shift the ones still to go.
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
        auto [r, c] = *it;
        if (releases) {
            services.ReleaseObject(*this, r);
            if (c)
                services.ReleaseObject(*this, c);
        }
        if (c)
            tvCur->Delete(c);
        tvNew->Delete(r);
    }
}

void TWorkbench::HideIdenticalCommand()
{
    {
        // The inner block ends the wait box before the counters and panes are refreshed.
        TWaitBox box(QStringLiteral("Удаление одинаковых..."), {}, Owner);
        HideIdentical();
    }
    UpdateCounters();
    Commands.SetEnabled(WbCmd::HideIdentical, false);
    ClearEmptySidePanes();
    TUpgradeTree* chosen = nullptr;
    // The new side is preferred; the installed side gets the focus only when no new-side object is
    // left.
    if (!tvNew->IsEmpty()) {
        chosen = tvNew;
        emit FocusRequested(tvNew);
        ShowNodeTexts(tvCur->Selected(), CurPane, CurObjectShown);
        NewTreeSelected(tvNew->Selected());
        UpdateCommandState(tvNew->Selected());
    } else if (!tvCur->IsEmpty()) {
        chosen = tvCur;
        emit FocusRequested(tvCur);
        CurTreeSelected(tvCur->Selected());
    } else {
        emit Changed();
        return;
    }
    TUpgradeNode* sel = chosen->Selected();
    // Deletions may have changed the selection, so DiffObject is decided again; without a
    // selection it is off.
    Commands.SetEnabled(WbCmd::DiffObject, sel && sel->State() == nsDiff);
    emit Changed();
}

void TWorkbench::ClearEmptySidePanes()
{
    if (tvCur->IsEmpty()) {
        CurPane.Clear();
        // The record of the shown object goes with the text, so it does not outlive it.
        CurObjectShown.clear();
    }
    if (tvNew->IsEmpty()) {
        NewPane.Clear();
        NewObjectShown.clear();
    }
}
