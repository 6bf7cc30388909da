/*
 * Lets an administrator edit configurations, the metadata placed in them and the assignments shown
 * in the users' tree, keeping database tables and in-memory copies in step. The trees own their
 * nodes and free the payload hung on each; node and payload point at each other, and Attach and
 * the payload's destructor keep the two links consistent. The editor's own edits change the
 * database first and then the trees and row lists, so a failed statement leaves the display as it
 * was. Removing a node reports back through OnDeletion, where Visible decides whether an
 * assignment's row is deleted too.
 */
#include "database/ConfigEditor.h"
#include "platform/WholeFile.h"

#include <cerrno>

#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "configbase/ConfigBaseFile.h"
#include "configbase/TblInfoBase.h"
#include "database/ConfigBaseDB.h"
#include "database/ConfigDB.h"
#include "database/KQuery.h"
#include "database/KeyService.h"
#include "database/ServerHistory.h"
#include "database/Transaction.h"
#include "platform/CodePage.h"
#include "platform/WholeFile.h"
#include "platform/db/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

// ---------------------------------------------------------------------------
// Trees

TCfgTreeNode* TCfgTreeNode::GetNext() const
{
    // Walks a node before its children. With roots A and B, and A1 and A2 under A, the order is A,
    // A1, A2, B.
    if (!m_children.empty())
        return m_children.front().get();
    // Without children, the next node is the following sibling of this node or of the nearest
    // ancestor that has one: from A2 the climb reaches A and gives B. Null ends the walk.
    for (const TCfgTreeNode* node = this; node; node = node->m_parent) {
        const auto& siblings = m_owner->Siblings(node->m_parent);
        const int index = node->Index();
        if (index + 1 < int(siblings.size()))
            return siblings[size_t(index + 1)].get();
    }
    return nullptr;
}

// The position is searched for at each call and not stored, so it stays right after a sort or a
// deletion.
int TCfgTreeNode::Index() const
{
    const auto& siblings = m_owner->Siblings(m_parent);
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return int(i);
    return -1;
}

// The position in the order of GetNext, counted over all levels from 0.
int TCfgTreeNode::AbsoluteIndex() const
{
    int index = 0;
    for (TCfgTreeNode* node = m_owner->GetFirstNode(); node && node != this; node = node->GetNext())
        ++index;
    return index;
}

// Goes through Clear so that OnDeletion is called and the payloads are freed for nodes still in
// the tree.
TCfgTree::~TCfgTree()
{
    Clear();
}

// A null parent stands for the top level, so callers treat roots and children alike.
std::vector<std::unique_ptr<TCfgTreeNode>>& TCfgTree::Siblings(TCfgTreeNode* parent)
{
    return parent ? parent->m_children : m_roots;
}

const std::vector<std::unique_ptr<TCfgTreeNode>>& TCfgTree::Siblings(const TCfgTreeNode* parent) const
{
    return parent ? parent->m_children : m_roots;
}

void TCfgTree::Changed()
{
    if (OnChanged)
        OnChanged();
}

// Appends the node without calling Changed, because it has no payload yet; AddToTree announces it
// once that is attached.
TCfgTreeNode* TCfgTree::Add(TCfgTreeNode* parent, const QString& text)
{
    auto node = std::make_unique<TCfgTreeNode>(this, parent);
    node->Text = text;
    TCfgTreeNode* result = node.get();
    Siblings(parent).push_back(std::move(node));
    return result;
}

// Undoes what hangs on a node and removes its whole subtree, children first. The node itself stays
// in its parent's list, and the caller must take it out.
void TCfgTree::Release(TCfgTreeNode* node)
{
    while (!node->m_children.empty()) {
        Release(node->m_children.back().get());
        node->m_children.pop_back();
    }
    if (Selected == node)
        Selected = nullptr;
    // The handler must run before the payload is freed: NodeDeleted reads node->Data to recognise
    // an assignment or the current configuration.
    if (OnDeletion)
        OnDeletion(node);
    delete node->Data;
    node->Data = nullptr;
}

void TCfgTree::Delete(TCfgTreeNode* node)
{
    if (!node)
        return;
    // Release leaves the node in its list, so Index still finds it for the erase, which destroys
    // it. The pointer is invalid afterwards.
    Release(node);
    auto& siblings = Siblings(node->m_parent);
    siblings.erase(siblings.begin() + node->Index());
    Changed();
}

void TCfgTree::Clear()
{
    // Taken from the back, so the roots still waiting keep their places while handlers run.
    while (!m_roots.empty()) {
        Release(m_roots.back().get());
        m_roots.pop_back();
    }
    Selected = nullptr;
    Changed();
}

int TCfgTree::Count() const
{
    int count = 0;
    for (TCfgTreeNode* node = GetFirstNode(); node; node = node->GetNext())
        ++count;
    return count;
}

std::vector<TCfgTreeNode*> TCfgTree::Nodes() const
{
    std::vector<TCfgTreeNode*> nodes;
    for (TCfgTreeNode* node = GetFirstNode(); node; node = node->GetNext())
        nodes.push_back(node);
    return nodes;
}

// Sorts each level by itself and keeps the order of equal nodes. Only the owning pointers move, so
// a TCfgTreeNode pointer stays valid while its Index may change.
void TCfgTree::Sort()
{
    if (!Compare)
        return;
    // Held in a std::function so that the lambda can call itself for the children.
    std::function<void(std::vector<std::unique_ptr<TCfgTreeNode>>&)> sortLevel =
        [&](std::vector<std::unique_ptr<TCfgTreeNode>>& level) {
            std::stable_sort(level.begin(), level.end(), [&](const auto& a, const auto& b) {
                return Compare(a.get(), b.get()) < 0;
            });
            for (auto& node : level)
                sortLevel(node->m_children);
        };
    sortLevel(m_roots);
}

// ---------------------------------------------------------------------------
// Payloads

void TCfgNodeInfo::Attach(TCfgTreeNode* node)
{
    // The old node lets go of the payload first. Otherwise two nodes would point at it and each
    // would free it.
    if (FNode && FNode != node && FNode->Data == this)
        FNode->Data = nullptr;
    FNode = node;
    if (node)
        node->Data = this;
}

// Clears the link only if the node still points here; it may have been given another payload
// since.
TCfgNodeInfo::~TCfgNodeInfo()
{
    if (FNode && FNode->Data == this)
        FNode->Data = nullptr;
}

// From here on the tree owns the payload, as Release deletes it, so the object must come from new.
// Changed follows Attach, so a listener finds the payload in place.
TCfgTreeNode* TCfgNodeInfo::AddToTree(TCfgTree& tree, TCfgTreeNode* parent)
{
    TCfgTreeNode* node = tree.Add(parent, QString());
    Attach(node);
    tree.Changed();
    return node;
}

void TConfigurationNode::Attach(TCfgTreeNode* node)
{
    TCfgNodeInfo::Attach(node);
    if (node)
        node->Text = FName;
}

void TConfigurationNode::PreparePopup(TCfgPopup& popup)
{
    popup.Workplace = false;
    popup.Delete = false;
}

void TConfigurationNode::SetName(const QString& name)
{
    FName = name;
    // Attaching again to the same node copies the new name into its text. A payload without a node
    // just keeps the name.
    Attach(FNode);
    if (FNode)
        FNode->Owner()->Changed();
}

// Searches from start, itself included, to the end of the tree. To go on after a match, callers
// pass the node after it. An assignment counts as a configuration here, so the search works in
// Users too.
TConfigurationNode* FindConfigurationNode(TCfgTreeNode* start, int id)
{
    for (TCfgTreeNode* node = start; node; node = node->GetNext())
        if (auto* configuration = dynamic_cast<TConfigurationNode*>(node->Data))
            if (configuration->FId == id)
                return configuration;
    return nullptr;
}

// Compares the names as Windows-1251 bytes and puts the greater first: "Б" (C1) comes before "А"
// (C0). A node without a payload goes before one that has it.
int CompareConfigurationNodes(TCfgTreeNode* first, TCfgTreeNode* second)
{
    const QByteArray a = first->Data ? ToCp1251(first->Text) : QByteArray();
    const QByteArray b = second->Data ? ToCp1251(second->Text) : QByteArray();
    // QByteArray compares as unsigned bytes.
    if (!first->Data || a > b)
        return -1;
    if (!second->Data || b > a)
        return 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Editor

namespace {

constexpr quint16 kAsk = MB_YESNO | MB_ICONQUESTION;

bool Ask(const QString& text)
{
    return ShowMessageBox(text, QString(), kAsk) == IDYES;
}

// The stores know fields by alias, while SQL built here needs the real name. An alias without a
// description is used as it is.
QString FieldOf(TStorData& store, const QString& alias)
{
    const TTblField* field = FindFieldByAlias(store.GetTblInfo(), alias);
    return field ? field->FieldName : alias;
}

// Runs one statement in the database of the store. The parameters are bound after the text is set,
// and errors go on to the caller.
void RunById(TStorData& store, const QString& sql, const std::function<void(TKQuery&)>& bind)
{
    TKQuery q;
    q.DatabaseName = store.GetTblInfo().DbAlias;
    q.SetSQL(sql);
    bind(q);
    q.ExecSQL();
}

}  // namespace

// A missing operator service counts as no rights, so the check refuses in that case too.
void CheckConfigAdministrator()
{
    IConfigOperator* op = TService<IConfigOperator>::Find();
    if (!op || !op->IsAdministrator())
        throw Exception(QStringLiteral("Настройка конфигураций доступна только администратору"));
}

TConfigBaseEditor::TConfigBaseEditor()
{
    // Stands first, so a refused user leaves the constructor before anything is set up.
    CheckConfigAdministrator();
    Configurations.Compare = CompareConfigurationNodes;
    Configurations.OnDeletion = [this](TCfgTreeNode* node) { NodeDeleted(node); };
    Users.OnDeletion = [this](TCfgTreeNode* node) { NodeDeleted(node); };
}

TConfigBaseEditor::~TConfigBaseEditor()
{
    // Destroying the trees touches no CFG_APPLICATION row.
    Visible = false;
    // Emptied here while the members NodeDeleted uses still exist. The trees' own destructors run
    // later and find no nodes left.
    Users.Clear();
    Configurations.Clear();
}

QStringList TConfigBaseEditor::NamePickList()
{
    return {QStringLiteral("ADMIN.DAT"),   QStringLiteral("TBLMAN.DAT"),   QStringLiteral("TFMAN.DAT"),
            QStringLiteral("REPMAN.DAT"),  QStringLiteral("TBLTYPES.DAT"), QStringLiteral("SCHEME.DAT"),
            QStringLiteral("queries.dat"), QStringLiteral("FORMS.DAT"),    QStringLiteral("TMPLS.DAT"),
            QStringLiteral("MASOB.DAT"),   QStringLiteral("BP.DAT"),       QStringLiteral("QUEROPL.DAT"),
            QStringLiteral("QUERTRAN.DAT"), QStringLiteral("QUERMIRR.DAT"), QStringLiteral("USERACCS.DAT"),
            QStringLiteral("ROLES.DAT")};
}

QString TConfigBaseEditor::MetadataHint()
{
    return QStringLiteral("Для помещения метаданных в конфигурацию\r\nпросто перетащите строку метаданных на\r\n"
                          "нужный узел дерева конфигураций");
}

QString TConfigBaseEditor::ConfigurationAlias()
{
    return ConfigurationStore().GetTblInfo().DbAlias;
}

QString TConfigBaseEditor::MetadataAlias()
{
    return MetadataStore().GetTblInfo().DbAlias;
}

QString TConfigBaseEditor::ApplicationAlias()
{
    return ApplicationStore().GetTblInfo().DbAlias;
}

// Called from Release for each node that goes, in either tree, while its payload is still alive.
void TConfigBaseEditor::NodeDeleted(TCfgTreeNode* node)
{
    if (Visible)
        if (auto* assignment = dynamic_cast<TUConfigurationNode*>(node->Data))
            DeleteAssignment(assignment);
    // The payload is about to be freed, so the pointer to it and the rows shown for it go now.
    if (FCurrentConfiguration && node->Data == FCurrentConfiguration) {
        FCurrentConfiguration = nullptr;
        CfgData.clear();
    }
}

void TConfigBaseEditor::SetModified()
{
    FModified = true;
    if (OnModified)
        OnModified();
}

// Adds to the tree whatever the table holds without emptying it first, so it is meant for an empty
// tree. The tree owns the nodes made here.
void TConfigBaseEditor::Load()
{
    TStorData& store = ConfigurationStore();
    TKQuery q;
    q.DatabaseName = store.GetTblInfo().DbAlias;
    q.SetSQL(store.BuildSelect(false));
    q.Open();
    const QString id = QStringLiteral("ID");
    const QString name = QStringLiteral("NAME");
    for (q.First(); !q.Eof(); q.Next())
        (new TConfigurationNode(q.FieldByName(id)->AsInteger(), q.FieldByName(name)->AsString()))
            ->AddToTree(Configurations, nullptr);
    Configurations.Sort();
    Configurations.Changed();
    ReadMetadata();
}

void TConfigBaseEditor::ReadMetadata()
{
    TKQuery q;
    q.DatabaseName = MetadataAlias();
    q.SetSQL(QStringLiteral("select  *\nfrom CFG_METADATA\norder by ID"));
    q.Open();
    // The old list is dropped only after the query has opened, so a failing query leaves it
    // standing.
    Metadata.clear();
    for (q.First(); !q.Eof(); q.Next())
        Metadata.push_back({q.FieldByName(QStringLiteral("ID"))->AsInteger(),
                            q.FieldByName(QStringLiteral("DESCRIPTION"))->AsString(),
                            q.FieldByName(QStringLiteral("VERSION"))->AsInteger(),
                            q.FieldByName(QStringLiteral("SIGN"))->AsString().trimmed()});
}

void TConfigBaseEditor::RefreshMetadata()
{
    ReadMetadata();
}

// Null is allowed: it means no selection and leaves the list of rows empty.
void TConfigBaseEditor::SelectConfiguration(TConfigurationNode* node)
{
    FCurrentConfiguration = node;
    RefreshConfigurationData();
}

void TConfigBaseEditor::RefreshConfigurationData()
{
    CfgData.clear();
    if (!FCurrentConfiguration)
        return;
    TKQuery q;
    q.DatabaseName = ConfigurationAlias();
    // The join takes only rows whose metadata exists. CfgData thus carries the description,
    // version and sign along with the name given in the configuration.
    q.SetSQL(QStringLiteral("select CD.*, MD.DESCRIPTION, MD.VERSION, MD.SIGN\nfrom CFG_CONFIGDATA CD, CFG_METADATA "
                            "MD\nwhere CD.ID = :ID and CD.METADATA_ID = MD.ID"));
    q.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, FCurrentConfiguration->FId);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        CfgData.push_back({q.FieldByName(QStringLiteral("ID"))->AsInteger(),
                           q.FieldByName(QStringLiteral("METADATA_ID"))->AsInteger(),
                           q.FieldByName(QStringLiteral("NAME"))->AsString().trimmed(),
                           q.FieldByName(QStringLiteral("DESCRIPTION"))->AsString(),
                           q.FieldByName(QStringLiteral("VERSION"))->AsInteger(),
                           q.FieldByName(QStringLiteral("SIGN"))->AsString().trimmed()});
}

TConfigurationNode* TConfigBaseEditor::NewConfiguration()
{
    TStorData& store = ConfigurationStore();
    // With 3 configurations in the tree the new one is numbered 4. The number is only part of the
    // name; the key from GetNewKey identifies the configuration.
    const QString name = QStringLiteral("Новая конфигурация ") + QString::number(Configurations.Count() + 1);
    const TTblInfoBase& info = store.GetTblInfo();
    const int id = GetNewKey(info.TableName, info.DbAlias, FieldOf(store, QStringLiteral("ID")), true, 1);
    // The row is inserted before the node is made, so a failure adds nothing to the tree.
    RunById(store, store.InsertSql, [&](TKQuery& q) {
        q.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, id);
        q.ParamByName(QStringLiteral("NAME"))->SetTyped(ftString, name);
    });
    auto* node = new TConfigurationNode(id, name);
    node->AddToTree(Configurations, nullptr);
    Configurations.Sort();
    Configurations.Selected = node->FNode;
    SelectConfiguration(node);
    Configurations.Changed();
    SetModified();
    return node;
}

// Works on the configuration itself: null and the nodes of assignments are refused. False also
// means that the user said no.
bool TConfigBaseEditor::RenameConfiguration(TConfigurationNode* node, const QString& name)
{
    if (!node || dynamic_cast<TUConfigurationNode*>(node))
        return false;
    if (!Ask(QStringLiteral("Вы уверены, что хотите изменить наименование конфигурации?")))
        return false;
    TStorData& store = ConfigurationStore();
    RunById(store, store.UpdateSql, [&](TKQuery& q) {
        q.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, node->FId);
        q.ParamByName(QStringLiteral("NAME"))->SetTyped(ftString, name);
    });
    node->SetName(name);
    // Each assignment shows a copy of the name, so all the nodes with this id in Users are renamed
    // as well. The nodes do not move here, so the walk can go on from each match.
    for (TConfigurationNode* shown = FindConfigurationNode(Users.GetFirstNode(), node->FId); shown;
         shown = FindConfigurationNode(shown->FNode->GetNext(), node->FId))
        shown->SetName(name);
    // The order depends on the name, so a rename may move the node.
    Configurations.Sort();
    Configurations.Changed();
    SetModified();
    return true;
}

// Removes the current configuration with its assignments and its list of metadata. The metadata
// itself stays. Throws when none is selected and returns false when the user declines.
bool TConfigBaseEditor::DeleteConfiguration()
{
    TConfigurationNode* current = FCurrentConfiguration;
    if (!current)
        throw Exception(QStringLiteral("Выбирите конфигурацию в дереве конфигураций"));
    if (!Ask(QStringLiteral("Удалить конфигурацию '") + current->FName + QStringLiteral("'?")))
        return false;
    // The assignments to delete are found by walking this tree, so it must be loaded before the
    // loop below.
    LoadUsersTree();
    const int id = current->FId;
    const QString alias = ConfigurationAlias();
    TXTransaction transaction(alias);
    transaction.Start();
    try {
        // The assignments' rows go inside this transaction; their nodes
        // only once it is committed.
        for (TConfigurationNode* shown = FindConfigurationNode(Users.GetFirstNode(), id); shown;
             shown = FindConfigurationNode(shown->FNode->GetNext(), id))
            DeleteAssignment(dynamic_cast<TUConfigurationNode*>(shown));
        TStorData& store = ConfigurationStore();
        RunById(store, store.DeleteSql,
                [&](TKQuery& q) { q.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, id); });
        // Exactly this configuration's bases: the store's own statement
        // names one base by the pair of keys.
        TStorData& data = ConfigDataStore();
        RunById(data,
                QStringLiteral("delete from ") + data.GetTblInfo().TableName + QStringLiteral(" where ") +
                    FieldOf(data, QStringLiteral("ID")) + QStringLiteral(" = :ID"),
                [&](TKQuery& q) { q.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, id); });
        transaction.Commit();
    } catch (...) {
        // Nothing in the trees has been touched yet, so after the rollback they still agree with
        // the tables.
        transaction.Rollback();
        throw;
    }
    // The assignments' rows are gone already. With Visible off, NodeDeleted does not try to delete
    // them a second time.
    const bool visible = Visible;
    Visible = false;
    // The search starts again from the first node each time, because Delete has just freed the
    // node it stood on.
    while (TConfigurationNode* shown = FindConfigurationNode(Users.GetFirstNode(), id))
        Users.Delete(shown->FNode);
    Visible = visible;
    // Frees the payload, so current is invalid from here on. NodeDeleted resets
    // FCurrentConfiguration on the way.
    Configurations.Delete(current->FNode);
    SetModified();
    return true;
}

// Places metadata into the configuration under target; a null target, or one without a
// configuration, is ignored. The entry gets a provisional name, which PostCfgDataName replaces
// later.
void TConfigBaseEditor::PutMetadata(TCfgTreeNode* target, int metadataId)
{
    auto* configuration = target ? dynamic_cast<TConfigurationNode*>(target->Data) : nullptr;
    if (!configuration)
        return;
    TStorData& store = ConfigDataStore();
    try {
        RunById(store, store.InsertSql, [&](TKQuery& q) {
            q.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, configuration->FId);
            q.ParamByName(QStringLiteral("METADATA_ID"))->SetTyped(ftInteger, metadataId);
            q.ParamByName(QStringLiteral("NAME"))->SetTyped(ftString, QStringLiteral("UNKNOWN.DAT"));
        });
    } catch (const EDatabaseError& e) {
        // The key is the pair of configuration and metadata, so a key violation means this pair
        // exists already. Other database errors pass unchanged.
        if (e.Kind() == TDbErrorKind::KeyViolation)
            throw Exception(QStringLiteral("Эти метаданные уже помещены в эту конфигурацию"));
        throw;
    }
    // The list is read again only if it shows this configuration. With none selected the target
    // becomes the selection, and another selection is left as it is.
    if (configuration == FCurrentConfiguration) {
        RefreshConfigurationData();
    } else if (!FCurrentConfiguration) {
        Configurations.Selected = target;
        SelectConfiguration(configuration);
    }
    SetModified();
}

int TConfigBaseEditor::NameFieldSize()
{
    const TTblField* field = FindFieldByAlias(ConfigDataStore().GetTblInfo(), QStringLiteral("NAME"));
    // 0 means that the width is unknown, and PostCfgDataName then skips its length check.
    return field ? field->Length : 0;
}

// Gives a new name to one row of the current configuration. The checks come before the update, and
// the copy in CfgData changes only after it, so a refused name leaves both as they were. A row
// outside the list throws from at().
void TConfigBaseEditor::PostCfgDataName(int row, const QString& name)
{
    TCfgDataRow& data = CfgData.at(size_t(row));
    if (name.contains(u':') || name.contains(u'\\'))
        throw Exception(QStringLiteral("В имени метаданных не допускается использование символов '\\' и ':'"));
    const int size = NameFieldSize();
    if (size > 0 && name.size() > size)
        throw Exception(QStringLiteral("Имя метаданных более '") + QString::number(size) +
                        QStringLiteral("' символов не допустимо"));
    TKQuery q;
    q.DatabaseName = ConfigurationAlias();
    q.SetSQL(QStringLiteral("update CFG_CONFIGDATA\nset NAME = :NAME\nwhere ID  = :ID and METADATA_ID = :METADATA_ID"));
    q.ParamByName(QStringLiteral("NAME"))->SetTyped(ftString, name);
    q.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, data.Id);
    q.ParamByName(QStringLiteral("METADATA_ID"))->SetTyped(ftInteger, data.MetadataId);
    q.ExecSQL();
    data.Name = name;
    SetModified();
    // Compared exactly, capitals included, as NamePickList spells it.
    if (name == QLatin1String("USERACCS.DAT"))
        TransferUsers();
}

bool TConfigBaseEditor::DeleteCfgData(int row)
{
    // A copy, and the question comes before any change. The index must still be that of the
    // current list, since the same row is erased from it below.
    const TCfgDataRow data = CfgData.at(size_t(row));
    if (!Ask(QStringLiteral("Удалить метаданные из конфигурации?")))
        return false;
    TKQuery q;
    q.DatabaseName = ConfigurationAlias();
    q.SetSQL(QStringLiteral("delete from CFG_CONFIGDATA\nwhere ID  = :OLD_ID and METADATA_ID = :OLD_METADATA_ID"));
    q.ParamByName(QStringLiteral("OLD_ID"))->SetTyped(ftInteger, data.Id);
    q.ParamByName(QStringLiteral("OLD_METADATA_ID"))->SetTyped(ftInteger, data.MetadataId);
    q.ExecSQL();
    CfgData.erase(CfgData.begin() + row);
    SetModified();
    return true;
}

// Starting values for a row not stored yet. PostMetadata gives it a key if its Id is 0.
TMetadataRow TConfigBaseEditor::NewMetadataRow() const
{
    TMetadataRow row;
    row.Version = 1;
    row.Sign = QStringLiteral("CB");
    return row;
}

// Stores a new or changed row and updates the list to match. The row is passed by reference so
// that the caller receives the key drawn for it.
void TConfigBaseEditor::PostMetadata(TMetadataRow& row, bool inserted)
{
    if (row.Description.isEmpty())
        throw Exception(QStringLiteral("Описание метаданных должно быть заполнено"));
    TStorData& store = MetadataStore();
    const int oldId = row.Id;
    if (inserted && row.Id == 0) {
        const TTblInfoBase& info = store.GetTblInfo();
        row.Id = GetNewKey(info.TableName, info.DbAlias, FieldOf(store, QStringLiteral("ID")), true, 1);
    }
    TKQuery q;
    q.DatabaseName = MetadataAlias();
    if (inserted)
        q.SetSQL(QStringLiteral("insert into CFG_METADATA\n  (ID, DESCRIPTION, VERSION, SIGN)\nvalues\n  (:ID, "
                                ":DESCRIPTION, :VERSION, :SIGN)"));
    else
        q.SetSQL(QStringLiteral("update CFG_METADATA\nset\n  ID = :ID,\n  DESCRIPTION = :DESCRIPTION,\n  VERSION = "
                                ":VERSION,\n  SIGN = :SIGN\nwhere\n  ID = :OLD_ID"));
    q.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, row.Id);
    q.ParamByName(QStringLiteral("DESCRIPTION"))->SetTyped(ftString, row.Description);
    q.ParamByName(QStringLiteral("VERSION"))->SetTyped(ftInteger, row.Version);
    q.ParamByName(QStringLiteral("SIGN"))->SetTyped(ftString, row.Sign);
    // In an update both ID and OLD_ID come from row.Id, so the key stays the same. The insertion
    // has no OLD_ID parameter.
    if (!inserted)
        q.ParamByName(QStringLiteral("OLD_ID"))->SetTyped(ftInteger, oldId);
    try {
        q.ExecSQL();
    } catch (...) {
        // A new row that drew key 17 goes back to 0 when the insertion fails, so the next try
        // draws a key again.
        row.Id = oldId;
        throw;
    }
    auto it = std::find_if(Metadata.begin(), Metadata.end(), [&](const TMetadataRow& m) { return m.Id == oldId; });
    // A changed row that is not in the list is added to it, as a new one is.
    if (!inserted && it != Metadata.end())
        *it = row;
    else
        Metadata.push_back(row);
    SetModified();
}

bool TConfigBaseEditor::DeleteMetadataRow(int row)
{
    const TMetadataRow data = Metadata.at(size_t(row));
    TKQuery count;
    count.DatabaseName = MetadataAlias();
    count.SetSQL(QStringLiteral("SELECT COUNT(*) AS CNT FROM CFG_CONFIGDATA WHERE METADATA_ID=:METADATA_ID"));
    count.ParamByName(QStringLiteral("METADATA_ID"))->SetTyped(ftInteger, data.Id);
    count.Open();
    // Metadata still placed in a configuration is refused, since its rows in CFG_CONFIGDATA would
    // be left pointing at nothing.
    if (count.FieldByName(QStringLiteral("CNT"))->AsInteger() > 0) {
        ShowMessageBox(QStringLiteral("Метаданные используются в конфигурации. Удаление невозможно."), QString(),
                       MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!Ask(QStringLiteral("Удалить метаданные?")))
        return false;
    {
        // The block ends the wait box and the base before the list changes.
        TWaitBox wait(QStringLiteral("Удаление метаданных..."));
        TConfigBaseDB base;
        base.SetMetadata(data.Id, MetadataAlias());
        base.DeleteMetadata();
    }
    Metadata.erase(Metadata.begin() + row);
    SetModified();
    return true;
}

// Copies a file's content into the metadata of this row. A file that does not open throws before
// the base is touched.
void TConfigBaseEditor::ImportMetadata(int row, const QString& path)
{
    const TMetadataRow data = Metadata.at(size_t(row));
    TWaitBox wait(QStringLiteral("Импорт метаданных..."));
    TConfigBaseFile file;
    if (!file.Open(path, false, QString(), 0))
        throw Exception(QStringLiteral("Не удалось открыть файл:\n") + path);
    TConfigBaseDB base;
    base.SetMetadata(data.Id, MetadataAlias());
    base.CopyFrom(file);
    base.Close();
    SetModified();
    // Read again from the table, because the list was filled before the import.
    RefreshMetadata();
    ShowMessageBox(QStringLiteral("Импорт завершен успешно."), QString(), MB_OK);
}

// Returns false only when the user declines to replace an existing base. A failed write throws
// with its cause, if one is known.
bool TConfigBaseEditor::ExportMetadata(int row, const QString& path)
{
    const TMetadataRow data = Metadata.at(size_t(row));
    if (QFileInfo::exists(path)) {
        TConfigBaseFile existing;
        if (existing.Open(path, false, QString(), 0)) {
            // Closed before the question, so this object no longer holds the file when it is
            // created anew below.
            existing.Close();
            if (!Ask(QStringLiteral("Перед импортом все данные из выбранного файла будут удалены!\nПродолжить?")))
                return false;
        }
    }
    TWaitBox wait(QStringLiteral("Экспорт метаданных..."));
    // A created base is written into a file of no name, which takes the
    // target's name only once it is complete: no name beside the target is
    // made, so nothing standing under one is ever in the way or written
    // through.
    // A target no file can be written to (a folder, a device, a link not
    // followed, a file without the right to write) is told by its cause
    // before anything is made.
    try {
        CheckPlainFileTarget(path);
    } catch (const EFileWrite& e) {
        throw Exception(QStringLiteral("Не удалось записать файл:\n") + path + QStringLiteral("\n") + e.Cause());
    }
    bool written = false;
    QString cause;
    {
        TConfigBaseDB base;
        base.SetMetadata(data.Id, MetadataAlias());
        TConfigBaseFile file;
        // Calls that succeed need not reset errno, so a value left from earlier would be reported
        // as the cause of this failure.
        errno = 0;
        const bool created = file.Create(path, 128);
        // With errno still 0 the failure is reported without a cause.
        if (!created && errno != 0)
            cause = QStringLiteral("\n") + FileWriteFaultText(errno);
        if (created) {
            file.CopyFrom(base);
            // A store that met a file error discards the file at Close.
            written = !file.IsFailed();
            file.Close();
        }
        base.Close();
    }
    // Thrown after the block, when the file and the base are closed.
    if (!written)
        throw Exception(QStringLiteral("Не удалось записать файл:\n") + path + cause);
    ShowMessageBox(QStringLiteral("Экспорт завершен успешно."), QString(), MB_OK);
    return true;
}

// Deletes the row of an assignment and leaves its node to the caller. A negative FRowId means
// there is no row to delete. It runs from NodeDeleted for a single node, and inside the
// transaction of DeleteConfiguration for all of them.
void TConfigBaseEditor::DeleteAssignment(TUConfigurationNode* node)
{
    if (!node || node->FRowId < 0)
        return;
    TStorData& store = ApplicationStore();
    RunById(store, store.DeleteSql,
            [&](TKQuery& q) { q.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, node->FRowId); });
    SetModified();
}
