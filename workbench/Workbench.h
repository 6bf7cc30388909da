#pragma once
// The update workbench without its window: one master run's comparison of
// the two versions (TComparison), what the window shows (TWorkbenchView),
// and the commands with the list of changes they made, dispatched to the
// kind's operations. TfmUpgrade shows it; tests drive it directly.
#include "workbench/ChangeList.h"
#include "workbench/Comparison.h"
#include "workbench/MasterContext.h"
#include "workbench/MasterKinds.h"
#include "workbench/WorkbenchView.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>

class TPositionedCollection;

// Which command asked for the differences report.
enum class TDiffSender { All, Object, Journal };

class TWorkbench : public QObject, public TWorkbenchView, public TComparison, public IMasterRun {
    Q_OBJECT
public:
    explicit TWorkbench(MasterKind kind, QObject* parent = nullptr);
    ~TWorkbench() override;

    // ---- the run ----
    void SetVersionPaths(const QString& newPath, const QString& installedPath);
    std::uint8_t VersionByte(bool installed) const { return installed ? CurVersionByte : NewVersionByte; }
    void SetVersionBytes(std::uint8_t newVersion, std::uint8_t installed);
    void SetConfigurationMasterFile(const QString& fileName) { MasterFromCfg = fileName; }
    void SetAccessRightsPath(const QString& path) { UserAccsPath = path; }
    // The changes the commands made, the update protocol built from them
    // (with its header lines) and the header of the differences report.
    TChangeList& ChangeList() { return Changes; }
    const QStringList& ProtocolLines() const { return Protocol; }
    QStringList& DiffHeaderLines() { return DiffHeader; }

    // ---- what the masters see (IMasterContext) ----
    MasterKind RunKind() const override { return Kind; }
    TObjectList* ObjectsOf(bool installed) const override { return installed ? CurObjects : NewObjects; }
    TUpgradeTree* TreeOf(bool installed) const override { return installed ? tvCur : tvNew; }
    TUpgradeTree& ShownTree(bool installed) override { return installed ? CurTree() : NewTree(); }
    bool SidesAreSwapped() const override { return SidesSwapped(); }
    QString VersionPath(bool installed) const override { return installed ? CurPath : NewPath; }
    QString ConfigurationMasterFile() const override { return MasterFromCfg; }
    QString AccessRightsPath() const override { return UserAccsPath; }
    TUpgradeNode* Counterpart(TUpgradeTree* other, TUpgradeNode* node) override
    {
        return FindCorrespondingNode(other, node);
    }
    TUpgradeNode* FindChildCounterpart(TUpgradeTree* other, TUpgradeNode* otherParent, TUpgradeNode* node) override
    {
        return TComparison::FindChildCounterpart(other, otherParent, node);
    }
    void MarkSubtree(TUpgradeTree* tree, TUpgradeNode* parent, bool markNew) override
    {
        TComparison::MarkSubtree(tree, parent, markNew);
    }
    void CompareNodes(TUpgradeTree* walked, TUpgradeNode* parent, bool showProgress, bool stopAtFirst,
                      bool structureOnly, TUpgradeNode* otherParent, TUpgradeTree* other) override
    {
        TComparison::CompareNodes(walked, parent, showProgress, stopAtFirst, structureOnly, otherParent, other);
    }
    void RecompareObject(TUpgradeNode* node) override { TComparison::RecompareObject(node); }
    bool SetNodeEventsOn(bool on) override { return std::exchange(NodeEventsOn, on); }
    QString RunCaption() const override { return Caption; }
    QWidget* MessageOwner() const override { return Owner; }

    // ---- a master's run set-up (IMasterRun) ----
    // LoadVersions loads both versions the run names through the kind's
    // LoadVersion, under the wait box of the preparation; an installed
    // configuration is read by its priorities. False when a version could
    // not be read (the message has been shown).
    bool SelectVersions(const QString& title, const QString& defaultFileName, QString& newPath,
                        QString& installedPath) override;
    bool SelectKindVersions(QString& newPath, QString& installedPath) override;
    bool LoadVersions() override;
    bool PrepareRun(const QString& newPath, const QString& installedPath) override;
    bool PrepareComparison() override;
    bool CheckPathsDiffer(const QString& newPath, const QString& installedPath);

    // ---- dispatch to the kind ----
    bool LoadTree(TUpgradeTree* tree, TObjectList* objects, bool installed);
    QString GetAlias(TUpgradeNode* node);
    QString GetPrimaryValue(TUpgradeNode* node);
    QString GetSecondaryValue(TUpgradeNode* node) override;
    bool SyncNode(TUpgradeNode* node, TUpgradeNode* other) override;
    bool AddNodeData(TUpgradeNode* node, bool saveNow);
    bool ReplaceNodeData(TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow, bool whole);
    bool DeleteNodeData(TUpgradeNode* node);
    int SyncObj(const TObjectHandle& newObj, const TObjectHandle& curObj, const QString& curName,
                const QString& newName);
    void DeleteObj();
    bool ObjIsEqu(const TObjectHandle& newObj, const TObjectHandle& curObj, const QString& curName,
                  const QString& newName);
    QString AddText(const TObjectHandle& newObj, const QString& newName);
    void DeleteDopObj();
    void GetLoginData(TUpgradeNode* node, QString& author, QString& changed);
    void SetLoginData(TUpgradeNode* node, const QString& author, const QString& changed);
    QString GetValueSort(TObjectList* objects, int index, bool isNewVersion);
    QString NaimComp(const QString& alias, const TObjectHandle& object);
    // Exchanges the members that say which side is which.
    void SwapSides();
    // What the comparison asks of the kind.
    std::optional<QString> ElementKey(TUpgradeNode* node) override;
    bool MatchedByOccurrence(const TUpgradeNode* parent) override;
    bool ObjectLevel() const override;

    // ---- window events and commands ----
    void WindowCreated();
    void WindowShown();
    // Releases the kind's objects; the window calls it when it goes.
    void ReleaseRun();
    void AddCommand();
    void MoveCommand();
    void ReplaceCommand();
    void AddReplaceCommand();
    void MergeCommand();
    void RaiseCommand();
    void DeleteCommand();
    void ProtocolCommand();
    void ExternalCompareCommand();
    void DiffReportCommand(TDiffSender sender);
    void HideIdenticalCommand();
    void ExitCommand();
    void HelpCommand();
    // True when the window may close.
    bool MayClose();
    void NewTreeEntered();
    void CurTreeEntered();
    void CurTreeExpanded(TUpgradeNode* node);
    // Shift/Ctrl + Up/Down between marked nodes; true when the key was
    // taken (the tree then must not move by itself).
    bool TreeKeyDown(TUpgradeTree* tree, int key, Qt::KeyboardModifiers modifiers);
    void EnableMove(bool addEnabled);

    // ---- comparison set-up ----
    void SortObjects(TObjectList* objects, bool isNewVersion);
    void ApplyObjectSelection();

    // ---- comparison ----
    bool NodeValuesEqual(TUpgradeNode* node, TUpgradeNode* counterpart) override;

    // ---- node commands ----
    TUpgradeNode* AddNode(TUpgradeNode* node, bool saveNow, bool refresh) override;
    bool ReplaceNode(TUpgradeNode* node, bool saveNow, bool refresh);
    bool MergeNode(TUpgradeNode* node);
    bool DeleteNode(TUpgradeNode* node);
    QString NodePath(TUpgradeNode* node, const QString& separator);

    // ---- positions of added collection items ----
    void PositionAddedItem(TUpgradeNode* newProperty, TUpgradeNode*& curProperty, bool keepPointer) override;

    // ---- change protocol ----
    // The update protocol: its header lines and the report of the changes.
    void BuildChangeReport();

    // ---- text views ----
    void DiffTextLines();

    // ---- differences report ----
    // path and lastPath hold one text per tree level (eight).
    void ReportSectionHeads(TUpgradeNode* node, QStringList& path, QStringList& report, bool journal,
                            QStringList& lastPath);
    // The lines of a differences report or change journal; false when the
    // user stopped it during a full comparison.
    bool BuildDiffReport(TDiffSender sender, QStringList& report);

    // ---- counters and command states ----
    void UpdateCounters();
    void UpdateCommandState(TUpgradeNode* node);

private:
    // "Удалить" for the installed tree's node: offered while that tree has
    // the keyboard, the node may go and its version could take it.
    void OfferDelete(const TUpgradeNode* node, bool focused);
    MasterKind Kind;
    QString NewPath;
    QString CurPath;
    std::uint8_t NewVersionByte = 0;
    std::uint8_t CurVersionByte = 0;
    // The installed configuration's current priority and master file, and
    // the access-rights file of the menu kind, as the version dialog gave them.
    std::int32_t CfgPriority = 50;
    QString MasterFromCfg;
    QString UserAccsPath;
    // A command compares its object again and updates the counters.
    bool RefreshOnAdd = true;
    TChangeList Changes;
    QStringList Protocol;
    QStringList DiffHeader;

    // What the commands, the text views and the report share inside the workbench.
    void SkipEqualObjects();
    void HideIdentical();
    // A side left without objects shows no texts.
    void ClearEmptySidePanes();
    void NewTreeSelected(TUpgradeNode* node);
    void CurTreeSelected(TUpgradeNode* node);
    void NewTreeExpanded(TUpgradeNode* node);
    void NewTreeCollapsed(TUpgradeNode* node);
    void CurTreeCollapsed(TUpgradeNode* node);
    void UpdateDeleteState();
    void DeleteFromNewVersion(TUpgradeNode* node);
    void CollapseCounterpart(TUpgradeTree* other, TUpgradeNode* node);
    void ExpandCounterpart(TUpgradeTree* other, TUpgradeNode* node);
    TUpgradeNode* FindInsertionPoint(TUpgradeNode* node, bool& asFirstChild);
    TUpgradeNode* InsertCounterpartNode(TUpgradeNode* found, TUpgradeNode* node, bool asFirstChild);
    void StampLastChange(TUpgradeNode* newNode, TUpgradeNode* curNode);
    void ApplyDifferences(TUpgradeNode* node, TUpgradeNode* last);
    void GetItemCollection(TUpgradeNode* curProperty, int& index, TPositionedCollection*& collection);
    void ReloadSection(TUpgradeNode* curSection, TUpgradeNode* newProperty);
    void ReloadItemNode(TUpgradeNode* curItem, TUpgradeNode* newProperty);
    void ShowNodeTexts(TUpgradeNode* node, TTextPane& pane, QString& objectEdit);
    void ShowNodePair(TUpgradeTree* other, TUpgradeNode* node);
    void ShowLeafDiff();
    void ReportObjectDiffs(TUpgradeNode* newNode, TUpgradeNode* curNode, QStringList& report);
    void JournalObjectDiffs(TUpgradeNode* newNode, TUpgradeNode* curNode, QStringList& report);
    // The path of a node in a question: empty for an object, else the
    // path joined by "/" and a final "/".
    QString QuestionPath(TUpgradeNode* node);

signals:
    // The window should bring its controls in line with this state.
    void Changed();
    // The window should give the focus to the control showing this tree.
    void FocusRequested(TUpgradeTree* tree);
    // "Выход": the window should close (its close query still runs).
    void CloseRequested();

};
