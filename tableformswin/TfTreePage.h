#pragma once
// The table-form editor's page "Дерево групп": the list of the
// description's trees with its commands and the settings of the selected
// tree in both modes. The rules are TTfTreeEditor's; this page copies its
// view to and from the controls.
#include "tableforms/TfTreePage.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;

class TTfTreePage : public QWidget {
    Q_OBJECT
public:
    TTfTreePage(TTfInfo& info, TTfMan& forms, TTblMan& tables, QWidget* parent = nullptr);

    TTfTreeEditor& Editor() { return m_ed; }
    // Lists the trees and shows the first; the form's table for the choosers and checks.
    void Load(bool readOnly, const TTblInfo* table, const QString& caption);
    // The shown tree into the description.
    void Store();
    // Whether the shown tree may be left (generalOnly: leaving "Общие
    // сведения"); a failure has shown its message and set the focus.
    bool Check(bool generalOnly);
    // A data change of the page.
    std::function<void()> OnModified;

    QTabWidget* pcTrees;
    QWidget* tsTreeCommon;
    QWidget* TabSheet8;
    QListWidget* lbTrees;
    QPushButton* bNewTree;
    QPushButton* bDelTree;
    QPushButton* bDelAllTrees;
    QPushButton* bTreeItemUp;
    QPushButton* bTreeItemDown;
    QPushButton* bTreeDuplicate;
    QPushButton* bTreeCopyFrom;
    QLineEdit* eTreeName;
    QCheckBox* cbTreeOff;
    QCheckBox* cbTreeDefaultNormalMode;
    QCheckBox* cbTreeDefaultLookupMode;
    QGroupBox* TreeMode;
    QButtonGroup* TreeModeGroup;
    QGroupBox* GrouppingMode;
    QButtonGroup* GrouppingGroup;
    QCheckBox* CodeFilter;
    QLineEdit* ExtCondition;
    QLineEdit* AllGroupsField;
    QLineEdit* ByGroupsField;
    QSpinBox* StartGroup;
    QGroupBox* SortType;
    QButtonGroup* SortTypeGroup;
    QStackedWidget* TreePropBook;
    // Mode 1.
    QLineEdit* CodeFieldAliasSelf;
    QLineEdit* GroupCodeFieldAliasSelf;
    QLineEdit* NameFieldAliasSelf;
    QLineEdit* TopGroupAliasSelf;
    QLineEdit* GroupIdentFieldAlias;
    QLineEdit* FullPathFieldAlias;
    QLineEdit* MsgFirstPart;
    QLineEdit* MsgSecondPart;
    QCheckBox* chkUpdatePath;
    // Mode 2.
    QLineEdit* GroupTableAlias;
    QLineEdit* GroupCodeFieldAliasSpecial;
    QLineEdit* TopGroupAliasSpecial;
    QLineEdit* CodeFieldAliasSpecial;
    QLineEdit* GroupRefAlias;
    QLineEdit* NameFieldAliasSpecial;
    QLineEdit* edKindAlias;
    QGroupBox* FilterMode;
    QButtonGroup* FilterModeGroup;
    QCheckBox* CanSetupSelection;
    QCheckBox* DisableAddEdit;
    QCheckBox* DisableMove;
    QPushButton* B8; // the group table's "···"

private:
    TTfTreeEditor m_ed;
    TTblMan& m_tables;
    const TTblInfo* m_table = nullptr;
    bool m_tracking = false;
    std::vector<QPushButton*> m_specialButtons;

    void PutView();
    void ReadView();
    void ShowTree(int row);
    void UpdateButtons();
    void DataChanged();
    void ChooseSelfField(QLineEdit* edit);
    void ChooseGroupField(QLineEdit* edit);
    void ChooseGroupTable();
    void Focus(TTfTreeFocus focus);
    QLineEdit* FieldEdit(QWidget* page, class QFormLayout* form, const QString& label,
                         const std::function<void(QLineEdit*)>& choose = {});
};
