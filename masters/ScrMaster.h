#pragma once
// The screen-form master: carries the screen forms of "FORMS.DAT" from a new
// release into the installed version: whole forms, form texts, fonts and
// single control properties, each change saved into the installed file at
// once. A form's "Форма" subtree is built only when it is opened.
#include "masters/KindRules.h"
#include "masters/MasterBase.h"
#include "masters/MasterRegistration.h"
#include "masters/ScrMan.h"
#include "workbench/MasterDispatch.h"

class TScrMaster : public TMasterOperations, public TScrRules, private TMasterSides<TScrMan> {
public:
    TScrMaster();
    ~TScrMaster() override;

    std::optional<bool> LoadVersion(IMasterContext& wb, bool installed, const QString& path,
                                    bool configuration) override;
    // Reads the chosen forms again, this time with their streams.
    void AfterObjectSelection(IMasterContext& wb) override;
    std::optional<bool> LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed) override;
    std::optional<QString> GetPrimaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<QString> GetSecondaryValue(IMasterContext&, TUpgradeNode* node) override;
    std::optional<bool> SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other) override;
    std::optional<int> SyncObj(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                               const QString&, const QString&) override;
    std::optional<bool> ObjIsEqu(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                 const QString&, const QString&) override;
    std::optional<QString> AddText(IMasterContext&, const TObjectHandle& newObj, const QString&) override;
    std::optional<QString> NaimComp(IMasterContext&, const QString& alias, const TObjectHandle& object) override;
    std::optional<bool> AddNodeData(IMasterContext&, TUpgradeNode* node, bool saveNow) override;
    std::optional<bool> ReplaceNodeData(IMasterContext&, TUpgradeNode* newNode, TUpgradeNode* curNode, bool saveNow,
                                        bool whole) override;
    std::optional<bool> DeleteNodeData(IMasterContext&, TUpgradeNode* node) override;
    QString WriteRefusal(IMasterContext& wb, const TUpgradeNode* node, bool deleting) override;
    bool GetLoginData(IMasterContext&, TUpgradeNode* node, QString& author, QString& changed) override;
    bool SetLoginData(IMasterContext&, TUpgradeNode* node, const QString& author, const QString& changed) override;
    std::optional<QString> GetValueSort(IMasterContext&, TObjectList& objects, int index, bool isNewVersion) override;
    std::optional<int> StoredPriority(IMasterContext&, const TObjectHandle& object, int type,
                                      bool installedSelection) override;
    bool DeleteDopObj(IMasterContext&) override;
    bool DeleteObj(IMasterContext&) override;

    // Two "Форма" nodes without children compare by the forms' contents.
    std::optional<bool> ValuesEqual(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode) override;
    TUpgradeNode* LazyContentNode(IMasterContext&, TUpgradeNode* object) override;
    void LoadLazyContent(IMasterContext&, TUpgradeNode* contentNode, bool markNew) override;

    // 0 a's alias sorts first, 1 the same alias, 2 a's sorts last; case counts.
    static int CompareFormAliases(const TScrInfo& a, const TScrInfo& b);
    static bool SameFormContents(const TScrInfo& a, const TScrInfo& b);
    static bool FormsEqual(const TScrInfo& a, const TScrInfo& b);

private:
    bool ReplaceWhole(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    bool ReplaceProperty(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode);
    // Opens a side's catalogue over its DAT file (or a configuration's files).
    TScrMan& OpenCatalogue(IMasterContext& wb, bool installed, const QString& path);
    void FillList(IMasterContext& wb, bool installed);
};

TScrMaster& ScreenFormMaster();
// The kinds this master registers.
TKindList ScreenFormMasterKinds();
void UpgradeScr(const QString& newPath, const QString& installedPath);
