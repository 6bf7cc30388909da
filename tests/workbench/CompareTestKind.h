/*
 * Runs the comparison and merge code of a real TWorkbench on trees typed as string lists.
 * TWorkbenchFixture sets up the settings, the workbench and the kind; Load then builds the new and
 * the installed tree, and Compare sets their states. The workbench's operations come back into
 * TCompareTestKind, which logs them, changes values and children of the installed tree, and on a
 * save refreshes both the dump and the value snapshot that RevertObject restores. Load must come
 * before any save or revert, because it records the installed tree whose address picks out the
 * installed values.
 */
#pragma once
#include "QtPrinters.h"
#include <optional>
// A small master kind for the workbench tests: trees are written as
// indented text ("NAME" or "NAME=value", one blank of indent per level),
// values live beside the nodes, and the installed "store" is the dump of the
// installed tree taken whenever the kind is told to save.
#include "workbench/CfgUpgrade.h"
#include "workbench/CompareServices.h"
#include "TestKinds.h"
#include "workbench/MasterDispatch.h"
#include "workbench/NodeFlags.h"
#include "workbench/Workbench.h"
#include "common/MessageBox.h"
#include "platform/Exception.h"

#include <QHash>
#include <QTemporaryDir>

#include <memory>
#include <ostream>


class TCompareTestKind : public TMasterOperations, public TCompareServices {
public:
    // Values by tree and path of texts, so that a node rebuilt with the
    // same texts finds its value again.
    QHash<QString, QString> Values;
    // The installed tree's share of Values, under the same keys, as of the last Build or Save.
    QHash<QString, QString> SavedValues;
    // Not owned. Set by Build for the installed tree; its address is the prefix that tells
    // installed values from those of the new tree.
    const TUpgradeTree* Installed = nullptr;

    // Climbs the parents and puts the tree's address in front: node B under A in a tree at address
    // 4096 gives "4096:A/B". Siblings with equal texts share one key and so one value, and a node
    // whose text or parent changes no longer finds its old value.
    static QString Key(const TUpgradeNode* n)
    {
        QString k = n->Text();
        for (const TUpgradeNode* a = n->Parent(); a; a = a->Parent())
            k = a->Text() + QLatin1Char('/') + k;
        return QString::number(reinterpret_cast<quintptr>(n->Tree())) + QLatin1Char(':') + k;
    }
    bool HasValue(const TUpgradeNode* n) const { return Values.contains(Key(n)); }
    // An absent value and an empty one both come back as an empty string; HasValue tells them
    // apart.
    QString Value(const TUpgradeNode* n) const { return Values.value(Key(n)); }
    void SetValue(const TUpgradeNode* n, const QString& v) { Values[Key(n)] = v; }
    void KeepInstalledValues()
    {
        SavedValues.clear();
        // The colon closes the address, so the tag "12:" cannot match a key of a tree at 123.
        const QString tag = QString::number(reinterpret_cast<quintptr>(Installed)) + QLatin1Char(':');
        for (auto it = Values.cbegin(); it != Values.cend(); ++it) {
            if (it.key().startsWith(tag))
                SavedValues.insert(it.key(), it.value());
        }
    }
    // The installed version as last saved.
    QStringList Store;
    int Saves = 0;
    // Each line is written before the fault switches are tested, so a call that fails or throws is
    // logged too.
    QStringList Calls;
    // Fault switches: the n-th call (1-based) of an operation fails or throws.
    int FailAddAt = 0, ThrowAddAt = 0, FailReplaceAt = 0, ThrowReplaceAt = 0;
    // Raised before they are compared with the switches, so the first call is number 1 and a
    // switch left at 0 never fires.
    int Adds = 0, Replaces = 0;
    bool Reverted = false;
    bool UseKeys = true;
    // Keyed by node address, so an entry means something only while its node lives; a second stamp
    // on the same node replaces the first.
    QHash<const TUpgradeNode*, QPair<QString, QString>> Stamps;
    // Objects' author and date in the new version.
    QString NewAuthor = QStringLiteral("dev"), NewDate = QStringLiteral("01.02.2003 04:05:06");

    static int* ObjectData()
    {
        static int object = 0;
        return &object;
    }

    // Builds a tree from indented lines; installed object nodes are marked
    // new, as a kind's loader does.
    void Build(TUpgradeTree& tree, const QStringList& lines, bool installed)
    {
        // Holds the path to the last node added, with the node of level i at index i.
        std::vector<TUpgradeNode*> stack;
        for (const QString& raw : lines) {
            int level = 0;
            while (level < raw.size() && raw.at(level) == QLatin1Char(' '))
                ++level;
            QString text = raw.mid(level);
            QString value;
            bool leaf = false;
            // Only the first '=' splits, so a value may hold more of them. A backslash followed by
            // n in the value becomes CRLF, and a '#' is a mark only right before that '=':
            // "BODY#=x" gives the node BODY with the value x.
            const int eq = text.indexOf(QLatin1Char('='));
            std::uintptr_t flags = 0;
            if (eq >= 0) {
                value = text.mid(eq + 1).replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
                text = text.left(eq);
                leaf = true;
                if (text.endsWith(QLatin1Char('#'))) {  // a text body leaf
                    text.chop(1);
                    flags = nfTextBody | nfCompared;
                }
            }
            // Cutting the path to the line's level leaves the parent last. After "A", " B", "  C",
            // the line " D" cuts [A, B, C] to [A], so D goes under A. A line may be at most one
            // level deeper than the one before it; a bigger jump would pad the path with null
            // parents.
            stack.resize(static_cast<std::size_t>(level));
            TUpgradeNode* parent = level ? stack.back() : nullptr;
            TUpgradeNode* n = tree.AddChild(parent, text, level == 0 ? ObjectData() : nullptr);
            if (leaf)
                n->SetDataWord(flags);
            // "NAME=" stores an empty value while "NAME" stores none, and Dump writes the two back
            // differently.
            if (!value.isEmpty() || leaf)
                SetValue(n, value);
            if (installed && level == 0)
                n->SetState(nsNew);
            stack.push_back(n);
        }
        if (installed) {
            // Must be set before the snapshot, which builds its key prefix from this pointer.
            Installed = &tree;
            KeepInstalledValues();
        }
    }

    // Gives lines in the form Build reads, but not a full round trip: the '#' mark is lost and
    // line breaks stay CRLF. The skip node is left out together with its subtree.
    QStringList Dump(const TUpgradeTree& tree, const TUpgradeNode* skip = nullptr) const
    {
        QStringList out;
        for (TUpgradeNode* n = tree.First(); n;) {
            if (n == skip) {
                // Next goes through the tree in depth-first order, so the subtree is the run of
                // deeper nodes that follows; the first node at this level or above ends it.
                const int l = n->Level();
                n = n->Next();
                while (n && n->Level() > l)
                    n = n->Next();
                continue;
            }
            QString line = QString(n->Level(), QLatin1Char(' ')) + n->Text();
            if (HasValue(n))
                line += QLatin1Char('=') + Value(n);
            out << line;
            n = n->Next();
        }
        return out;
    }

    // Marks a node '+' when new, '*' when different and '.' in any other state, after its indent:
    // a changed A with a new child B reads "*A" and then " +B".
    static QString States(const TUpgradeTree& tree)
    {
        QStringList out;
        for (TUpgradeNode* n = tree.First(); n; n = n->Next()) {
            const QChar mark = n->State() == nsNew ? QLatin1Char('+') : n->State() == nsDiff ? QLatin1Char('*')
                                                                                               : QLatin1Char('.');
            out << QString(n->Level(), QLatin1Char(' ')) + mark + n->Text();
        }
        return out.join(QLatin1Char('\n'));
    }

    // Only appends and does not look for children already there, so a target that has the same
    // children would get them twice. The value is set after AddChild because its key needs the new
    // node's parent and tree.
    void CopyChildren(TUpgradeTree& tree, TUpgradeNode* to, const TUpgradeNode* from)
    {
        for (int i = 0; i < from->Count(); ++i) {
            const TUpgradeNode* c = from->Child(i);
            TUpgradeNode* n = tree.AddChild(to, c->Text(), c->Data());
            if (HasValue(c))
                SetValue(n, Value(c));
            CopyChildren(tree, n, c);
        }
    }

    // The caption rules of a kind the test borrows (a master's own rules,
    // or a small set of the test's); none: the frame's plain way.
    TCompareServices* Rules = nullptr;
    bool MatchedByOccurrence(const TUpgradeNode* parent) override
    {
        return Rules && Rules->MatchedByOccurrence(parent);
    }
    std::optional<bool> ValuesEqual(IMasterContext& wb, TUpgradeNode* n, TUpgradeNode* c) override
    {
        return Rules ? Rules->ValuesEqual(wb, n, c) : std::nullopt;
    }
    std::optional<TNodeCommandStates> NodeCommands(IMasterContext& wb, const TUpgradeNode* n) override
    {
        return Rules ? Rules->NodeCommands(wb, n) : std::nullopt;
    }
    bool BlocksAddMerge(const TUpgradeNode* n) override { return Rules && Rules->BlocksAddMerge(n); }
    bool IsGrowthNode(const TUpgradeNode* n) override { return Rules && Rules->IsGrowthNode(n); }
    // Without Rules growth is allowed, whereas the other plain yes-or-no rules here answer false.
    bool AllowsGrowth(const TUpgradeNode* n, const TUpgradeNode* c) override
    {
        return !Rules || Rules->AllowsGrowth(n, c);
    }
    std::optional<bool> DeleteAllowed(const TUpgradeNode* n) override
    {
        return Rules ? Rules->DeleteAllowed(n) : std::nullopt;
    }
    bool KeepsChildrenOnReplace(const TUpgradeNode* n) override { return Rules && Rules->KeepsChildrenOnReplace(n); }
    bool ReportsOwnText(const TUpgradeNode* n) override { return Rules && Rules->ReportsOwnText(n); }
    bool InSkippableSection(const TUpgradeNode* n) override { return Rules && Rules->InSkippableSection(n); }
    bool StartsSkip(const TUpgradeNode* n, const QString& cur, const QString& fresh) override
    {
        return Rules && Rules->StartsSkip(n, cur, fresh);
    }
    QString ReportObjectSuffix(IMasterContext& wb, TUpgradeNode* object) override
    {
        return Rules ? Rules->ReportObjectSuffix(wb, object) : QString();
    }

    // ---- operations ----
    std::optional<QString> GetPrimaryValue(IMasterContext&, TUpgradeNode* n) override
    {
        return n ? QStringLiteral("obj ") + n->Text() : QStringLiteral("Элемент отсутствует");
    }
    std::optional<QString> GetSecondaryValue(IMasterContext&, TUpgradeNode* n) override
    {
        return n ? Value(n) : QString();
    }
    std::optional<bool> SyncNode(IMasterContext&, TUpgradeNode* a, TUpgradeNode* b) override
    {
        return a->Text().compare(b->Text(), Qt::CaseInsensitive) == 0;
    }
    // Folds case to agree with SyncNode: "Name" and "NAME" are one node there and get one key
    // here.
    std::optional<QString> MatchKey(IMasterContext&, TUpgradeNode* n) override
    {
        if (!UseKeys)
            return std::nullopt;
        return n->Text().toCaseFolded();
    }
    // Fills c from its counterpart in the new tree. Both faults strike before anything is copied,
    // so c stays as it was passed in; without a counterpart nothing is copied, yet the call still
    // saves on request and succeeds.
    std::optional<bool> AddNodeData(IMasterContext& wb, TUpgradeNode* c, bool saveNow) override
    {
        ++Adds;
        Calls << QStringLiteral("add %1 %2").arg(c->Text()).arg(saveNow);
        if (Adds == ThrowAddAt)
            throw Exception(QStringLiteral("сбой добавления"));
        if (Adds == FailAddAt)
            return false;
        const TUpgradeNode* n = wb.Counterpart(wb.TreeOf(false), c);
        if (n) {
            if (HasValue(n))
                SetValue(c, Value(n));
            CopyChildren(*c->Tree(), c, n);
        }
        if (saveNow)
            Save(wb);
        return true;
    }
    std::optional<bool> ReplaceNodeData(IMasterContext& wb, TUpgradeNode* n, TUpgradeNode* c, bool saveNow,
                                        bool whole) override
    {
        ++Replaces;
        Calls << QStringLiteral("replace %1 %2 %3").arg(n->Text()).arg(saveNow).arg(whole);
        // The check for children prevents doubles, since CopyChildren only appends. A fault below
        // leaves these children in place while the value of c itself is still the old one.
        if (whole && !c->HasChildren())
            CopyChildren(*c->Tree(), c, n);  // half the work before a fault
        if (Replaces == ThrowReplaceAt)
            throw Exception(QStringLiteral("сбой замены"));
        if (Replaces == FailReplaceAt)
            return false;
        if (HasValue(n))
            SetValue(c, Value(n));
        if (saveNow)
            Save(wb);
        return true;
    }
    std::optional<bool> DeleteNodeData(IMasterContext& wb, TUpgradeNode* d) override
    {
        Calls << QStringLiteral("delete %1").arg(d->Text());
        // d is still in the tree during this call and is not removed here, so the dump has to
        // leave it out to show the state after the deletion.
        Store = Dump(*d->Tree(), d);
        ++Saves;
        (void)wb;
        return true;
    }
    bool GetLoginData(IMasterContext&, TUpgradeNode*, QString& author, QString& changed) override
    {
        author = NewAuthor;
        changed = NewDate;
        return true;
    }
    bool SetLoginData(IMasterContext&, TUpgradeNode* n, const QString& author, const QString& changed) override
    {
        Stamps[n] = {author, changed};
        return true;
    }
    bool DeleteObj(IMasterContext&) override { return true; }
    // Reads the installed values back as they were last saved.
    void RevertObject(IMasterContext&, TUpgradeNode*) override
    {
        Reverted = true;
        const QString tag = QString::number(reinterpret_cast<quintptr>(Installed)) + QLatin1Char(':');
        // Erasing first drops values added since the last save, which the snapshot could not
        // overwrite. If A=1 was saved, then A became 2 and B=3 was added, A is 1 again and B has
        // no value. Values of the new tree stay, and the nodes themselves are not touched.
        for (auto it = Values.begin(); it != Values.end();) {
            if (it.key().startsWith(tag))
                it = Values.erase(it);
            else
                ++it;
        }
        for (auto it = SavedValues.cbegin(); it != SavedValues.cend(); ++it)
            Values.insert(it.key(), it.value());
    }

    // The dump and the snapshot are taken together, so a revert returns to the values that Store
    // shows.
    void Save(IMasterContext& wb)
    {
        Store = Dump(*wb.TreeOf(true));
        KeepInstalledValues();
        ++Saves;
    }
};

// A workbench of one kind over two trees written as text, with the test
// kind registered and the settings the comparison reads.
class TWorkbenchFixture {
public:
    explicit TWorkbenchFixture(MasterKind kind, bool masterProt = true)
    {
        m_upgrade.File.SettingsFilePath = m_dir.filePath(QStringLiteral("upgr_cfg.ini"));
        TCfgUpgrade& settings = m_upgrade.MakeSettings();
        settings.MasterProt = masterProt;
        settings.IsSupervisor = false;
        Wb = std::make_unique<TWorkbench>(kind);
        // One object is passed twice because it serves as both the operations and the comparison
        // services.
        m_kind.emplace(kind, &Kind, &Kind);
    }
    ~TWorkbenchFixture()
    {
        // Left to the reverse order of the members, the settings and the folder would go before
        // the workbench; these resets end the kind's registration and then the workbench while
        // both still exist.
        m_kind.reset();
        Wb.reset();
    }

    // Build does not empty a tree first, so a second call would add to the lines of the first.
    void Load(const QStringList& newTree, const QStringList& curTree)
    {
        Kind.Build(*Wb->TreeOf(false), newTree, false);
        Kind.Build(*Wb->TreeOf(true), curTree, true);
    }
    // The set-up's first comparison.
    void Compare()
    {
        Wb->CompareNodes(Wb->TreeOf(false), nullptr, false, KindTraits(Wb->RunKind()).ObjectLevel, false, nullptr,
                         Wb->TreeOf(true));
        Wb->ClearNewSubtrees(Wb->TreeOf(true), nullptr);
        Wb->UpdateCounters();
    }
    // Follows a path such as "A/B" from the top level, where n is null. Texts must match exactly,
    // case included; the first of equal siblings wins, and a missing part gives null. A node with
    // '/' in its text cannot be reached.
    TUpgradeNode* Find(TUpgradeTree* tree, const QString& path)
    {
        TUpgradeNode* n = nullptr;
        for (const QString& part : path.split(QLatin1Char('/'))) {
            TUpgradeNode* found = nullptr;
            for (int i = 0; i < tree->ChildCount(n); ++i) {
                if (tree->ChildAt(n, i)->Text() == part) {
                    found = tree->ChildAt(n, i);
                    break;
                }
            }
            if (!found)
                return nullptr;
            n = found;
        }
        return n;
    }
    TUpgradeNode* New(const QString& path) { return Find(Wb->TreeOf(false), path); }
    TUpgradeNode* Cur(const QString& path) { return Find(Wb->TreeOf(true), path); }

    TCfgUpgrade& Settings() { return *UpgradeSettings(); }
    TCompareTestKind Kind;
    std::unique_ptr<TWorkbench> Wb;

private:
    QTemporaryDir m_dir;
    TUpgradeSettingsLender m_upgrade;
    std::optional<TTestKind> m_kind;
};

// Answers every message box with a fixed button and remembers the texts.
class TAnswerBoxes {
public:
    explicit TAnswerBoxes(int answer)
        : m_scope([this, answer](const TMessageBoxRequest& r) {
              Texts << r.text;
              return answer;
          })
    {
    }
    QStringList Texts;

private:
    // Declared after Texts, so the list exists before a box can be answered and outlives the
    // presenter. The lambda holds this, so the object must stay where it was made.
    TMessageBoxPresenterScope m_scope;
};
