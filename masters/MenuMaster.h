#pragma once
// The menu master: carries the main menu of "ADMIN.DAT" files (with the
// access rights the rights file keeps per item) from a new release into the
// installed menu, a single file or the menu files of a configuration. Every
// item of every depth is an object of its own at the top of the trees; the
// hierarchy shows in its line "Родительский пункт". Every change is saved
// into the installed menu at once.
#include "masters/MasterRegistration.h"
#include "masters/KindRules.h"
#include "workbench/MasterDispatch.h"
#include "admin/MenuAdmin.h"

#include <QStringList>

#include <memory>
#include <vector>


class IMasterRun;
class TCustomConfigBase;
class TObjectList;
class TUpgradeNode;
class IMasterContext;

// The property lines of an item, in the order of their positions; the
// thirteenth, "Права доступа", only with a rights file.
const QStringList& MenuLineCaptions();
enum : int { mlCaption = 0, mlParent = 1, mlPrevious = 11, mlRights = 12 };

// What the item calls, as the action text shows it.
QString MenuItemActionText(const TCustMenuItem& item);

// The captions of the item's owners from the outermost down, joined by "\";
// "Нет" for an item of the top level.
QString MenuParentPath(const TCustMenuItem* item);
// Every item that is not a separator, each before the items of its submenu.
void CollectMenuItems(const TCustMenuItems& level, TObjectList& list);

class TMenuMaster : public TMasterOperations, public TMenuRules {
public:
    TMenuMaster();
    ~TMenuMaster() override;

    bool PrepareMenu(IMasterRun& wb, QString newPath, QString installedPath);
    std::optional<bool> LoadVersion(IMasterContext& wb, bool installed, const QString& path,
                                    bool configuration) override;
    // Opens the rights file the version dialog named, asking whether to go
    // on without rights when it cannot be used; a No ends the run (EAbort).
    void OpenRightsStore(IMasterContext& wb);

    std::optional<bool> LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed) override;
    std::optional<QString> GetPrimaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<QString> GetSecondaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<bool> SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other) override;
    std::optional<bool> AddNodeData(IMasterContext&, TUpgradeNode* node, bool saveNow) override;
    std::optional<bool> ReplaceNodeData(IMasterContext&, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow,
                                        bool whole) override;
    std::optional<bool> DeleteNodeData(IMasterContext&, TUpgradeNode* node) override;
    bool DeleteObj(IMasterContext&) override;
    std::optional<QString> MatchKey(IMasterContext&, TUpgradeNode* node) override;

protected:
    QString ParentPath(IMasterContext&, TUpgradeNode* object) override;

public:

    // The value of a property line, and of the line "Права доступа".
    QString MenuItemLineText(TUpgradeNode* line);
    QString MenuRightsText(TUpgradeNode* line);
    // Moves the source item's rights to the destination's code.
    void CarryMenuRights(const TCustMenuItem* source, const TCustMenuItem* destination);

    TMenuAdmin* InstalledMenu() const { return m_curMenu.get(); }
    TMenuAdmin* NewMenu() const { return m_newMenu.get(); }
    TCustomConfigBase* RightsStore() const;

private:
    class TUndo;
    QString TargetFile() const;
    bool PriorityMode() const;
    void AddMenuItemLines(TUpgradeNode* node) const;
    TUpgradeNode* FindNewMenuNode(IMasterContext& wb, const TCustMenuItem* item) const;
    TCustMenuItem* FindPrecedingCounterpart(IMasterContext& wb, TUpgradeNode* curItemNode);
    // Moves the item within its level to right after prev, or first.
    void PlaceAfter(TCustMenuItem* item, const TCustMenuItem* prev);
    void PlaceAfterPrecedingItem(IMasterContext& wb, TUpgradeNode* newLine, TUpgradeNode* curLine);
    bool MoveMenuItemToParent(IMasterContext& wb, TUpgradeNode* curNode, TUpgradeNode* newNode, bool keep, TUndo& undo);
    void ReplaceMenuItemLine(IMasterContext& wb, TUpgradeNode* newLine, TUpgradeNode* curLine);
    void ReplaceWhole(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool& recompare);
    // Saves the installed menu; a failure puts memory back as it was.
    void SaveOrUndo(TUndo& undo);
    // Carries rights after a saved change; a failure is shown, the change stays.
    void CarryRightsAfterSave(const TCustMenuItem* source, const TCustMenuItem* destination);
    void RecompareAll(IMasterContext& wb);

    std::unique_ptr<TMenuAdmin> m_newMenu;
    std::unique_ptr<TMenuAdmin> m_curMenu;
    std::unique_ptr<TCustomConfigBase> m_rights;
    QString m_rightsPart;
    QString m_rightsPath;
    bool m_withRightsLine = false;
    bool m_configuration = false;
    // Cleared while an item's missing parent is added first.
    bool m_nested = true;
    // Items taken out of the installed menu; nodes and undo steps may still
    // point at them.
    std::vector<std::unique_ptr<TCustMenuItem>> m_retired;
};

TMenuMaster& MenuMaster();
// The kinds this master registers.
TKindList MenuMasterKinds();
void UpgradeMenu(const QString& newPath, const QString& installedPath);
