/*
 * Loads, pairs, describes and changes data that consists of objects with one list of elements
 * each. A load turns joined rows into objects and elements owned by the master and hangs raw
 * pointers to them on tree nodes, objects at level 0 and elements at level 2. Nodes at levels 1
 * and 3 carry no data, so their index picks a field of the object or element above them. Changes
 * take their SQL from the kind's virtual methods, commit, and only then touch the installed side's
 * memory and nodes. DeleteObj frees the data, so nodes must not be asked for it afterwards.
 */
#include "masters/LockMaster.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/TextUtils.h"
#include "commonwin/Progress.h"
#include "platform/Exception.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/MasterContext.h"
#include "masters/MasterRegistration.h"
#include "workbench/MasterRun.h"

#include <QCoreApplication>

namespace {

TUpgradeNode* Up(TUpgradeNode* node, int levels)
{
    // Stops at null, so a null node or too many levels gives null instead of a crash.
    for (int i = 0; i < levels && node; ++i)
        node = node->Parent();
    return node;
}

}  // namespace

TLockObject* LockObjectOf(TUpgradeNode* node)
{
    // A node's level is its distance from the top: a leaf at level 3 climbs three parents to reach
    // its object, and an object node climbs none.
    TUpgradeNode* top = Up(node, node ? node->Level() : 0);
    return top ? top->DataAs<TLockObject>() : nullptr;
}

TLockMaster::TLockMaster(MasterKind kind, QString caption, TLabels labels)
    : m_kind(kind), m_caption(std::move(caption)), m_labels(std::move(labels))
{
}

TLockMaster::~TLockMaster() = default;

bool TLockMaster::Prepare(IMasterRun& wb)
{
    QString newText, curText;
    // A false result ends the run before anything is read; the texts filled in here are not used
    // further.
    if (!wb.SelectVersions(m_caption, QString(), newText, curText))
        return false;
    return wb.PrepareComparison();
}

void TLockMaster::Upgrade()
{
    RunUpgradeMaster(m_kind, [this](IMasterRun& wb) { return Prepare(wb); });
}

TKindDescriptor TLockMaster::Describe(const QString& menuCaption, const QString& menuName, int menuOrder,
                                      bool releasesHidden)
{
    // The entry and Operations both keep a pointer to this master, so it must outlive the
    // registered kind.
    return {.Id = m_kind,
            .Caption = menuCaption,
            .MenuName = menuName,
            .MenuGroup = 3,
            .MenuOrder = menuOrder,
            .Traits = {.ObjectLevel = true,
                       .TableKept = true,
                       .TrustsReplace = true,
                       .LoaderDecides = true,
                       .ReleasesHidden = releasesHidden,
                       .KeepsObjectLists = false},
            .Entry = [this](const QString&, const QString&) { Upgrade(); },
            .Operations = this};
}

// ---- reading ------------------------------------------------------------------

std::optional<bool> TLockMaster::LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList&, bool installed)
{
    // Declared outside the try block so that the handler can release the query before the error
    // box opens.
    std::unique_ptr<TKQuery> q;
    try {
        const TVersionTables t = VersionTables(m_kind, installed);
        q = AliasQuery(t.Alias);
        q->SetSQL(LoadSql(t));
        q->Open();
        // Pending events are handled first, so that a stop clicked during the query shows up in
        // the flag tested next.
        QCoreApplication::processEvents();
        if (WaitClick().Stopped)
            return false;
        if (!ReadVersion(tree, *q, installed))
            return false;
        q.reset();
        QCoreApplication::processEvents();
        return !WaitClick().Stopped;
    } catch (const std::exception& e) {
        q.reset();
        ShowErrorBox(ErrorText(e), m_caption, true);
        return false;
    }
}

// Element columns follow the object's: with three object columns the element starts at column 3.
// An object without elements still gives one joined row with nulls there, recognised by the first
// two element fields both being empty. A kind therefore needs at least two element columns.
std::optional<QStringList> TLockMaster::ReadElement(const TKQuery& q) const
{
    QStringList fields;
    for (int i = 0; i < m_labels.ElementColumns; ++i)
        fields << q.Fields(m_labels.ObjectColumns + i)->AsString();
    if (IsEmptyValue(fields.at(0)) && IsEmptyValue(fields.at(1)))
        return std::nullopt;
    return fields;
}

// Groups consecutive rows by object code, which relies on LoadSql ordering by that code. Rows
// A/p1, A/p2, B/null give object A with two elements and B with none; if A's rows were split up, A
// would appear as two objects.
bool TLockMaster::ReadVersion(TUpgradeTree& tree, TKQuery& q, bool installed)
{
    tree.BeginUpdate();
    try {
        while (!q.Eof()) {
            QStringList fields;
            for (int i = 0; i < m_labels.ObjectColumns; ++i)
                fields << q.Fields(i)->AsString();
            m_objects.push_back(std::make_unique<TLockObject>(fields));
            TLockObject* o = m_objects.back().get();
            // The first pass compares the row with the object just made from it, so at least one
            // row is consumed and the outer loop advances.
            while (!q.Eof() && q.Fields(0)->AsString() == o->Code()) {
                if (std::optional<QStringList> e = ReadElement(q)) {
                    m_elements.push_back(std::make_unique<TLockElement>(*e));
                    o->Elements.push_back(m_elements.back().get());
                }
                q.Next();
            }
            TUpgradeNode* node = tree.AddChild(nullptr, o->Code() + QLatin1Char(':') + o->Fields.at(1), o);
            // Only nodes loaded from the installed version start as nsNew; nodes rebuilt after a
            // command pass false and stay without this mark.
            if (installed)
                node->SetState(nsNew);
            BuildObjectChildren(tree, node, o, installed);
        }
    } catch (...) {
        // Closes the BeginUpdate before the exception goes on to LoadTree, which reports it.
        tree.EndUpdate();
        throw;
    }
    tree.EndUpdate();
    return true;
}

void TLockMaster::BuildObjectChildren(TUpgradeTree& tree, TUpgradeNode* node, TLockObject* o, bool installed)
{
    // Captions are added in the order of the object's fields, so a node's index is also its field
    // index. The group comes last: with three properties it has index 3, which is what
    // GroupPosition returns.
    for (const QString& caption : m_labels.ObjectProperties)
        tree.AddChild(node, caption);
    BuildElements(tree, tree.AddChild(node, m_labels.Group), o, installed);
}

void TLockMaster::BuildElements(TUpgradeTree& tree, TUpgradeNode* group, TLockObject* o, bool installed)
{
    for (TLockElement* e : o->Elements) {
        TUpgradeNode* n = tree.AddChild(group, ElementCaption(*e), e);
        if (installed)
            n->SetState(nsNew);
        BuildLeaves(tree, n);
    }
}

void TLockMaster::BuildLeaves(TUpgradeTree& tree, TUpgradeNode* node)
{
    // As with the properties, the leaf order must match the order of the element's fields, because
    // the leaf index is used to look them up.
    for (const QString& caption : m_labels.ElementLeaves)
        tree.AddChild(node, caption);
}

// ---- texts and pairing ----------------------------------------------------------

std::optional<QString> TLockMaster::GetPrimaryValue(IMasterContext&, TUpgradeNode* node)
{
    if (!node)
        return QString();
    const int level = node->Level();
    if (level > 3)
        return QString();
    TUpgradeNode* objectNode = Up(node, level);
    // The object and its properties share one heading with the element count. The closing quote
    // after the object's text is part of CountInfix.
    if (level <= 1)
        return m_labels.ObjectPrefix + objectNode->Text() + m_labels.CountInfix +
               QString::number(LockObjectOf(node)->Elements.size());
    // A leaf is described by the element above it, so all leaves of one element give the same
    // heading.
    TUpgradeNode* elementNode = level == 2 ? node : node->Parent();
    return m_labels.ObjectPrefix + objectNode->Text() + m_labels.ElementInfix + elementNode->Text() +
           QLatin1Char('\'');
}

QString TLockMaster::LeafValue(const TLockElement& e, int position) const
{
    return e.Fields.value(position);
}

std::optional<QString> TLockMaster::GetSecondaryValue(IMasterContext&, TUpgradeNode* node)
{
    if (!node)
        return QString();
    const int position = node->Index();
    if (node->Level() == 1) {
        const TLockObject* o = LockObjectOf(node);
        if (position == GroupPosition())
            return m_labels.CountPrefix + QString::number(o->Elements.size());
        // value() gives an empty text for a position beyond the fields, where at() would assert.
        return o->Fields.value(position);
    }
    if (node->Level() == 3)
        return LeafValue(*node->Parent()->DataAs<TLockElement>(), position);
    return QString();
}

// Objects and elements pair by code alone, so a renamed one still meets its counterpart and shows
// up as a difference. Properties and leaves pair by caption. Both nodes must be of the same level,
// since the other node's data is read by this node's level.
std::optional<bool> TLockMaster::SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other)
{
    switch (node->Level()) {
    case 0: return node->DataAs<TLockObject>()->Code() == other->DataAs<TLockObject>()->Code();
    case 1:
    case 3: return node->Text() == other->Text();
    case 2:
        return node->DataAs<TLockElement>()->Code() == other->DataAs<TLockElement>()->Code();
    default: return true;
    }
}

// ---- changes ------------------------------------------------------------------

bool TLockMaster::ElementsDiffer(const TLockObject& a, const TLockObject& b)
{
    if (a.Elements.size() != b.Elements.size())
        return true;
    // Compares position by position, so order counts: the same elements in another order are
    // reported as different and lead to a rewrite.
    for (std::size_t i = 0; i < a.Elements.size(); ++i) {
        if (a.Elements[i]->Fields != b.Elements[i]->Fields)
            return true;
    }
    return false;
}

TLockObject* TLockMaster::NewObject(const TLockObject& from)
{
    m_objects.push_back(std::make_unique<TLockObject>(from.Fields));
    TLockObject* o = m_objects.back().get();
    // The copy gets elements of its own, so the two objects never share an element pointer.
    AssignElements(*o, from);
    return o;
}

TLockElement* TLockMaster::NewElement(const TLockElement& from)
{
    m_elements.push_back(std::make_unique<TLockElement>(from.Fields));
    return m_elements.back().get();
}

void TLockMaster::AssignElements(TLockObject& target, const TLockObject& source)
{
    if (&target == &source)
        return;
    // The copies are complete before the target's list is replaced. The old elements stay in
    // m_elements, so nodes that still point at them remain valid.
    std::vector<TLockElement*> copies;
    for (const TLockElement* e : source.Elements)
        copies.push_back(NewElement(*e));
    target.Elements = std::move(copies);
}

void TLockMaster::InsertElement(TInstalledWork& w, const TVersionTables& t, const QString& objectCode,
                                const TLockElement& e) const
{
    // The hook gets the same work object and runs first, so rows the element depends on exist
    // before it and belong to the same commit.
    BeforeElementInsert(w, t, e);
    w.Exec(InsertElementSql(t, objectCode, e));
}

void TLockMaster::RewriteElements(TInstalledWork& w, const TVersionTables& t, const TLockObject& o) const
{
    // Deleting first lets one pass cover removed, changed and new elements alike. The caller
    // commits, so the delete and the inserts take effect together.
    w.Exec(DeleteElementsSql(t, o.Code()));
    for (const TLockElement* e : o.Elements)
        InsertElement(w, t, o.Code(), *e);
}

std::optional<bool> TLockMaster::AddNodeData(IMasterContext&, TUpgradeNode* node, bool)
{
    // Only whole objects and whole elements can be added; a property, the group or a leaf has no
    // row of its own.
    const int level = node->Level();
    if (level != 0 && level != 2)
        return false;
    return WriteInstalled(m_kind, [&](TInstalledWork& w, const TVersionTables& t) {
        TUpgradeTree& tree = *node->Tree();
        if (level == 0) {
            const auto* source = node->DataAs<const TLockObject>();
            w.Exec(InsertObjectSql(t, *source));
            for (const TLockElement* e : source->Elements)
                InsertElement(w, t, source->Code(), *e);
            w.Commit();
            // The installed side keeps copies of its own: a later change
            // there must not reach the new version's objects.
            TLockObject* copy = NewObject(*source);
            node->SetData(copy);
            // The children are built anew so that their data points at the copied elements instead
            // of the source's.
            tree.DeleteChildren(node);
            BuildObjectChildren(tree, node, copy, false);
            return true;
        }
        // The node already stands under the installed object, while its own data is still the new
        // version's element; the two lookups therefore reach different sides.
        TLockObject* installed = LockObjectOf(node);
        const auto* source = node->DataAs<const TLockElement>();
        InsertElement(w, t, installed->Code(), *source);
        w.Commit();
        TLockElement* copy = NewElement(*source);
        installed->Elements.push_back(copy);
        node->SetData(copy);
        tree.DeleteChildren(node);
        BuildLeaves(tree, node);
        return true;
    });
}

std::optional<bool> TLockMaster::ReplaceNodeData(IMasterContext&, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                                 bool)
{
    if (!newNode || !curNode)
        return false;
    return WriteInstalled(m_kind, [&](TInstalledWork& w, const TVersionTables& t) {
        return Replace(w, t, newNode, curNode);
    });
}

// The statements of the replace run on w; memory and tree follow only what
// was committed.
bool TLockMaster::Replace(TInstalledWork& w, const TVersionTables& t, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    TUpgradeTree& tree = *curNode->Tree();
    // The source supplies the values and the target is the installed object to bring into line.
    // Both nodes must be at the same level, as only curNode's level chooses the case.
    TLockObject* source = LockObjectOf(newNode);
    TLockObject* target = LockObjectOf(curNode);
    const int position = curNode->Index();
    switch (curNode->Level()) {
    case 0: {
        // Field 0 is the code, which pairing has made equal and UpdateObjectSql does not set, so
        // the comparison starts at field 1.
        if (source->Fields.mid(1) != target->Fields.mid(1))
            w.Exec(UpdateObjectSql(t, *source));
        // The workbench compares an object's content only once it is opened:
        // the two collections themselves say whether an element is new or
        // differs.
        if (ElementsDiffer(*source, *target))
            RewriteElements(w, t, *source);
        w.Commit();
        // When both nodes share one object, its memory already holds the values and only the nodes
        // need rebuilding.
        if (source != target) {
            target->Fields = source->Fields;
            AssignElements(*target, *source);
        }
        curNode->SetText(newNode->Text());
        tree.DeleteChildren(curNode);
        BuildObjectChildren(tree, curNode, target, false);
        return true;
    }
    case 1: {
        if (position == GroupPosition()) {
            RewriteElements(w, t, *source);
            w.Commit();
            AssignElements(*target, *source);
            tree.DeleteChildren(curNode);
            BuildElements(tree, curNode, target, false);
            return true;
        }
        // Paired objects have equal codes: nothing to write for the code.
        if (position == 0)
            return true;
        w.Exec(UpdateObjectFieldSql(t, *source, position));
        w.Commit();
        target->Fields[position] = source->Fields.at(position);
        // The object's caption is "code:name", so a new name changes the parent's text; a new
        // subcode does not.
        if (position == 1)
            curNode->Parent()->SetText(newNode->Parent()->Text());
        return true;
    }
    case 2: {
        const auto* from = newNode->DataAs<const TLockElement>();
        auto* to = curNode->DataAs<TLockElement>();
        w.Exec(UpdateElementSql(t, source->Code(), *from));
        w.Commit();
        to->Fields = from->Fields;
        curNode->SetText(newNode->Text());
        tree.DeleteChildren(curNode);
        BuildLeaves(tree, curNode);
        return true;
    }
    case 3: {
        const auto* from = newNode->Parent()->DataAs<const TLockElement>();
        auto* to = curNode->Parent()->DataAs<TLockElement>();
        const QString sql = UpdateElementFieldSql(t, source->Code(), *from, position);
        // Paired elements have equal codes: nothing to write for the code.
        if (sql.isEmpty())
            return true;
        w.Exec(sql);
        w.Commit();
        // Memory must match what the statement wrote: the whole element for kinds that write it
        // from any leaf, otherwise the single field.
        if (LeafWritesElement())
            to->Fields = from->Fields;
        else
            to->Fields[position] = from->Fields.at(position);
        if (position == 1)
            curNode->Parent()->SetText(newNode->Parent()->Text());
        return true;
    }
    default: return false;
    }
}

std::optional<bool> TLockMaster::DeleteNodeData(IMasterContext&, TUpgradeNode* node)
{
    const int level = node->Level();
    if (level != 0 && level != 2)
        return false;
    return WriteInstalled(m_kind, [&](TInstalledWork& w, const TVersionTables& t) {
        TLockObject* o = LockObjectOf(node);
        if (level == 0) {
            // One commit covers all statements, so the object does not disappear without its
            // elements or the other way round.
            for (const QString& sql : DeleteObjectSql(t, *o))
                w.Exec(sql);
            w.Commit();
            return true;
        }
        auto* e = node->DataAs<TLockElement>();
        w.Exec(DeleteElementSql(t, o->Code(), *e));
        w.Commit();
        // Only unlinks the element from its object, which corrects the count. The element itself
        // lives on in m_elements, so the node's pointer stays valid.
        std::erase(o->Elements, e);
        return true;
    });
}

bool TLockMaster::DeleteObj(IMasterContext&)
{
    // Objects hold plain pointers to elements and do not delete them, so the two lists can be
    // cleared in either order.
    m_objects.clear();
    m_elements.clear();
    return true;
}
