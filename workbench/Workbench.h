#pragma once
// The update workbench without its window: the two trees, the lists and
// members of one master run, the state of the window's controls, the
// dispatch to the kind's operations and the commands. TfmUpgrade shows it;
// tests drive it directly.
#include "workbench/MasterKinds.h"
#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QWidget;

// Enabled and visible state of a button or menu item.
struct TCommandState {
    bool Enabled = true;
    bool Visible = true;
    QString Hint;
};

// A read-only text pane; BoldRanges are (start, length) in characters.
struct TTextPane {
    QString Text;
    QList<QPair<int, int>> BoldRanges;
    void Clear()
    {
        Text.clear();
        BoldRanges.clear();
    }
};

struct TCounterLabel {
    QString Text;
    QColor Color = Qt::black;
    bool Bold = false;
};

// Which command asked for the differences report.
enum class TDiffSender { All, Object, Journal };

class TWorkbench : public QObject {
    Q_OBJECT
public:
    explicit TWorkbench(MasterKind kind, QObject* parent = nullptr);
    ~TWorkbench() override;

    // ---- members of one run ----
    bool Syncing = false;
    bool NodeEventsOn = true;
    QStringList Protocol;
    QStringList DiffHeader;
    std::uint8_t NewVersionByte = 0;
    std::uint8_t CurVersionByte = 0;
    bool RefreshOnAdd = true;
    QStringList FullyCompared;
    QStringList SkipObjects;
    QStringList ChangeList;
    std::int32_t CommandColumnWidth = 0;
    std::int32_t CounterPanelHeight = 0;
    MasterKind Kind;
    // The kind's catalogues of the two versions (owned by the kind).
    void* NewMan = nullptr;
    void* CurMan = nullptr;
    // Object lists of the two versions; SwapSides exchanges the pointers.
    TObjectList* NewObjects = nullptr;
    TObjectList* CurObjects = nullptr;
    void* NewExtra = nullptr;
    void* CurExtra = nullptr;
    QString NewPath;
    QString CurPath;
    std::int32_t CfgPriority = 50;
    QString MasterFromCfg;
    QString UserAccsPath;
    // The access-rights base of the menu master; released with the workbench.
    std::unique_ptr<QObject> UserAccsBase;

    // ---- the two trees; SwapSides exchanges tvNew and tvCur ----
    TUpgradeTree* tvNew = nullptr;
    TUpgradeTree* tvCur = nullptr;
    // The trees themselves, as the window shows them (never swapped).
    TUpgradeTree& NewTree() { return m_newTree; }
    TUpgradeTree& CurTree() { return m_curTree; }

    // ---- state of the window's controls ----
    QString Caption = QStringLiteral("Обновление");
    int Tag = 0;
    QString laNew = QStringLiteral("Новая версия");
    QString laCur = QStringLiteral("Обновляемая версия");
    QString edNewPath;
    QString edCurPath;
    QString edObjNew;
    QString edObjCur;
    TTextPane reNew;
    TTextPane reCur;
    TCommandState buAdd, buReplace, buMerge, buRaise, buDelete, buExternal, buMove;
    TCommandState buProtocol, buProtDiffAll, buProtDiffObj, buHideIdentical;
    TCommandState miAdd, miReplace, miMerge, miRaise, miDelete, miAddReplace, miJournal;
    TCounterLabel laNewAll, laNewNew, laCurAll, laCurNew, laDiff;
    // Captions "Новых" (both versions) and "Различия" beside the counts.
    TCounterLabel Label6{QStringLiteral("Новых"), Qt::black, false};
    TCounterLabel Label10{QStringLiteral("Новых"), Qt::black, false};
    TCounterLabel Label11{QStringLiteral("Различия"), Qt::black, true};
    // The tree that has the focus, as the window reports it.
    TUpgradeTree* FocusedTree = nullptr;
    // The window (owner of questions and wait messages); null in tests.
    QWidget* Owner = nullptr;

    // ---- dispatch to the kind ----
    bool LoadTree(TUpgradeTree* tree, TObjectList* objects, bool installed);
    QString GetAlias(TUpgradeNode* node);
    QString GetPrimaryValue(TUpgradeNode* node);
    QString GetSecondaryValue(TUpgradeNode* node);
    bool SyncNode(TUpgradeNode* node, TUpgradeNode* other);
    bool AddNodeData(TUpgradeNode* node, bool saveNow);
    bool ReplaceNodeData(TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow, bool whole);
    bool DeleteNodeData(TUpgradeNode* node);
    int SyncObj(void* newObj, void* curObj, const QString& curName, const QString& newName);
    void DeleteObj();
    bool ObjIsEqu(void* newObj, void* curObj, const QString& curName, const QString& newName);
    QString AddText(void* newObj, const QString& newName);
    void DeleteDopObj();
    void GetLoginData(TUpgradeNode* node, QString& author, QString& changed);
    void SetLoginData(TUpgradeNode* node, const QString& author, const QString& changed);
    QString GetValueSort(TObjectList* objects, int index, bool isNewVersion);
    QString NaimComp(const QString& alias, void* object);
    // Exchanges the members that say which side is which.
    void SwapSides();

    // ---- window events and commands ----
    void FormCreate();
    void FormShow();
    // Releases the kind's objects; the window calls it when it goes.
    void FormDestroy();
    void buAddClick();
    void buMoveClick();
    void buReplaceClick();
    void buAddReplaceClick();
    void buMergeClick();
    void buRaiseClick();
    void buDeleteClick();
    void buProtocolClick();
    void buExternalClick();
    void buProtDiffAllClick(TDiffSender sender);
    void buHideIdenticalClick();
    void buExitClick();
    void buHelpClick();
    // True when the window may close.
    bool FormCloseQuery();
    void tvNewEnter();
    void tvCurEnter();
    void tvNewChange(TUpgradeNode* node);
    void tvCurChange(TUpgradeNode* node);
    void tvNewExpanded(TUpgradeNode* node);
    void tvCurExpanded(TUpgradeNode* node);
    void tvNewCollapsed(TUpgradeNode* node);
    void tvCurCollapsed(TUpgradeNode* node);
    // Shift/Ctrl + Up/Down between marked nodes; true when the key was
    // taken (the tree then must not move by itself).
    bool tvDatKeyDown(TUpgradeTree* tree, int key, Qt::KeyboardModifiers modifiers);
    void EnableMove(bool addEnabled);
    void UpdateDeleteState();
    void DeleteFromNewVersion(TUpgradeNode* node);

    // ---- comparison set-up ----
    void SortObjects(TObjectList* objects, bool isNewVersion);
    void ApplyObjectSelection();
    void SkipEqualObjects();

    // ---- comparison and marking ----
    TUpgradeNode* FindCorrespondingNode(TUpgradeTree* other, TUpgradeNode* node);
    TUpgradeNode* FindChildCounterpart(TUpgradeTree* other, TUpgradeNode* otherParent, TUpgradeNode* node);
    void CompareNodes(TUpgradeTree* walked, TUpgradeNode* parent, bool showProgress, bool stopAtFirst,
                      bool structureOnly, TUpgradeNode* otherParent, TUpgradeTree* other);
    bool NodeValuesEqual(TUpgradeNode* node, TUpgradeNode* counterpart);
    void MarkNodePath(TUpgradeNode* node, NodeState state);
    void MarkSubtree(TUpgradeTree* tree, TUpgradeNode* parent, bool markNew);
    void RecompareObject(TUpgradeNode* node);
    void ClearNewSubtrees(TUpgradeTree* tree, TUpgradeNode* parent);
    void CollapseCounterpart(TUpgradeTree* other, TUpgradeNode* node);
    void ExpandCounterpart(TUpgradeTree* other, TUpgradeNode* node);
    TUpgradeNode* FindNextMarked(TUpgradeNode* node, bool visibleOnly);
    TUpgradeNode* FindPrevMarked(TUpgradeNode* node, bool visibleOnly);

    // ---- node commands ----
    TUpgradeNode* AddNode(TUpgradeNode* node, bool saveNow, bool refresh);
    bool ReplaceNode(TUpgradeNode* node, bool saveNow, bool refresh);
    bool MergeNode(TUpgradeNode* node);
    bool DeleteNode(TUpgradeNode* node);
    TUpgradeNode* FindInsertionPoint(TUpgradeNode* node, bool& asFirstChild);
    TUpgradeNode* InsertCounterpartNode(TUpgradeNode* found, TUpgradeNode* node, bool asFirstChild);
    void StampLastChange(TUpgradeNode* newNode, TUpgradeNode* curNode);
    void ApplyDifferences(TUpgradeNode* node, TUpgradeNode* last);
    QString NodePath(TUpgradeNode* node, const QString& separator);

    // ---- positions of added collection items ----
    void PositionAddedItem(TUpgradeNode* newProperty, TUpgradeNode*& curProperty, bool keepPointer);
    void GetItemCollection(TUpgradeNode* curProperty, int& index, void*& collection);
    void ReloadSection(TUpgradeNode* curSection, TUpgradeNode* newProperty);
    void ReloadItemNode(TUpgradeNode* curItem, TUpgradeNode* newProperty);

    // ---- change protocol ----
    void BuildChangeReport();
    QString JoinChangeFields(const QString& line, int start);

    // ---- text views ----
    void ShowNodeTexts(TUpgradeNode* node, TTextPane& pane, QString& objectEdit);
    void ShowNodePair(TUpgradeTree* other, TUpgradeNode* node);
    void ShowLeafDiff();
    void DiffTextLines();

    // ---- differences report ----
    void ReportObjectDiffs(TUpgradeNode* newNode, TUpgradeNode* curNode, QStringList& report);
    void JournalObjectDiffs(TUpgradeNode* newNode, TUpgradeNode* curNode, QStringList& report);
    // path and lastPath hold one text per tree level (eight).
    void ReportSectionHeads(TUpgradeNode* node, QStringList& path, QStringList& report, bool journal,
                            QStringList& lastPath);
    // The lines of a differences report or change journal; false when the
    // user stopped it during a full comparison.
    bool BuildDiffReport(TDiffSender sender, QStringList& report);

    // ---- counters and command states ----
    void UpdateCounters();
    void UpdateCommandState(TUpgradeNode* node);
    void HideIdentical();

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

private:
    TUpgradeTree m_newTree;
    TUpgradeTree m_curTree;
    TObjectList m_newObjects;
    TObjectList m_curObjects;
};

// The workbench of the running master, for the kinds' operations.
extern TWorkbench* CurrentWorkbench;
