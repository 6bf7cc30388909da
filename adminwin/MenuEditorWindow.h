#pragma once
// "Администратор главного меню", "Заголовки" and "Подготовительно-
// заключительные действия": thin windows over TMenuEditModel,
// StoreApplicationTitles and TActEditModel. Start-up registers the editor
// behind system procedures 1 and 23.
#include "admin/ActEdit.h"
#include "admin/MenuEditor.h"

#include <QDialog>

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The seven kinds' controls of one page: radio buttons and groups.
struct TKindControls {
    QGroupBox* KindBox = nullptr;  // " Вызываемый объект "
    std::array<QRadioButton*, 7> Radios{};
    std::array<QGroupBox*, 7> Groups{};
    QComboBox* SysProcCmb = nullptr;
    QLineEdit* LinkTfEdit = nullptr;
    QToolButton* LinkTfBtn = nullptr;
    QComboBox* ActivatorCmb = nullptr;
    QComboBox* ActivatorParamEdit = nullptr;
    QComboBox* RepCmb = nullptr;
    QComboBox* QueryCmb = nullptr;
    QLineEdit* edEventBPName = nullptr;   // the menu editor's procedure
    QToolButton* btEventBPName = nullptr;
    QPushButton* BPEditBtn = nullptr;
    QComboBox* ScriptCmb = nullptr;       // the operations editor's procedure
    QLineEdit* ePlugIns = nullptr;
    QLineEdit* ePIFunc = nullptr;

    // Builds the controls into the parent; a procedure list instead of the edit when asked.
    void Build(QWidget* parent, bool procedureList);
    void ShowKind(int kind);
    // The lists of reports, queries, procedures, activators and system procedures.
    void FillLists();
    // The controls of every kind from the fields, and back.
    void Load(const TMenuItemFields& fields);
    void Read(TMenuItemFields& fields) const;
    // The lists and the table-form picker hand the chosen object's name on.
    void ConnectPickers(QWidget* owner, const std::function<void(const QString& name)>& pick);
};

class TApplTitle : public QDialog {
    Q_OBJECT
public:
    explicit TApplTitle(QWidget* owner = nullptr);

    QLineEdit* edCaption;
    QLineEdit* edTitle;
    QPushButton* RxSBDefCaption;
    QPushButton* RxSBDefTitle;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    TTitleTexts Taken;

    // Takes the current texts from the users module.
    void FormActivate();
    void OkBtnClick();
};

class TMnuAdmForm : public QDialog {
    Q_OBJECT
public:
    TMnuAdmForm(TMenuAdmin& menu, QWidget* owner = nullptr);
    ~TMnuAdmForm() override;

    TMenuEditModel& Model() { return *m_model; }

    QListWidget* MainItemsList;
    QPushButton* AddMainItemBtn;
    QPushButton* DelMainItemBtn;
    QToolButton* UpMainItemBtn;
    QToolButton* DownMainItemBtn;
    QTabWidget* MainPages;
    QLineEdit* MainItemCaptionEdit;
    QCheckBox* WindowMenuChkBx;
    QPushButton* Button1;
    QLineEdit* MainItemCodeEdit;
    QLineEdit* EditPrefixMain;
    QCheckBox* MainItemNoDeleteChkBx;
    QCheckBox* cbMainItemHide;

    QTreeWidget* SubMnuTreeView;
    QPushButton* AddSubItemBtn;
    QPushButton* CreatSubMnuBtn;
    QPushButton* DelSubItemBtn;
    QToolButton* UpSubItemBtn;
    QToolButton* DownSubItemBtn;
    QTabWidget* SubPages;
    QLineEdit* SubItemCaptionEdit;
    QLineEdit* ShortCutEdit;
    TKindControls Kinds;
    QLineEdit* SubItemCodeEdit;
    QLineEdit* EditPrefixSub;
    QCheckBox* SubItemNoDeleteChkBx;
    QCheckBox* cbSubItemHide;
    QLabel* lbInfo;
    QCheckBox* cbExistToolButton;
    QGroupBox* rgTBcode;
    QRadioButton* rbUpperPanel;
    QRadioButton* rbLowerPanel;
    QToolButton* btnBmp;
    QPushButton* btnLoadBmp;
    QPushButton* btnCopyBmp;
    QPushButton* btnPasteBmp;
    QPushButton* btnClearBmp;
    QLineEdit* ebNumGlyphs;
    QPushButton* Button2;
    QPushButton* Button3;

    QCheckBox* cbShowHiddenItems;
    QPushButton* CaptionBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* SaveBtn;
    QPushButton* HelpBtn;

    // The clipboard's pop-up menu for the list (false) or the tree (true);
    // tests answer it instead of showing it.
    void ClipboardMenu(bool fromTree, const QPoint& at);
    // "Вырезать", "Копировать" and "Вставить" (only while something is cut
    // or copied); the window owns the menu.
    QMenu* BuildPopupMenu(bool fromTree);
    void ClipboardCommand(int tag);
    bool ClipboardFromTree = false;
    // The rights window of a side; tests run it without showing it.
    void EditAccess(bool subSide);
    std::function<int(QDialog&)> RunAccessWindow;
    // The picture file to load; by default the open-file dialog.
    std::function<QString()> ChoosePictureFile;

    void FillMainItemsList();
    void SelectMainLine(int row);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void Connect();
    void ShowMainFields(const TMenuItemFields& fields);
    void ShowSubmenuTree();
    void AddSubmenuNodes(QTreeWidgetItem* node, const TCustMenuItems& level);
    void ShowNode(QTreeWidgetItem* node);
    void EnableSubItemControls(bool on, bool keep);
    void ShowSubFields(const TMenuItemFields& fields);
    TMenuItemFields ReadMain() const;
    TMenuItemFields ReadSub() const;
    bool StoreMain();
    bool StoreSub();
    // The tree and the commands follow the submenu item's caption.
    void SubCaptionChanged(const QString& text);
    void Focus(TMenuEditFocus focus, bool subSide);
    void ShowRefusal(const TMenuItemFields& main, const TMenuItemFields& sub, TMenuEditFocus focus);
    void ShowPicture();
    void Changed();
    bool SaveMenu();
    TCustMenuItem* NodeItem(QTreeWidgetItem* node) const;
    QTreeWidgetItem* NodeOf(const TCustMenuItem* item) const;

    TMenuAdmin& m_menu;
    std::unique_ptr<TMenuEditModel> m_model;
    QByteArray m_picture;
    int m_numGlyphs = 0;
    bool m_filling = false;
    bool m_asked = false;
};

class TActEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TActEditForm(QWidget* owner = nullptr);
    ~TActEditForm() override;

    TActEditModel& Model() { return *m_model; }

    struct TPageControls {
        QListWidget* List = nullptr;
        QPushButton* Add = nullptr;
        QPushButton* Del = nullptr;
        QToolButton* Up = nullptr;
        QToolButton* Down = nullptr;
        QLineEdit* Name = nullptr;
        QTabWidget* Description = nullptr;
        QGroupBox* ChangeOperator = nullptr;  // "Действия при смене пользователя"
        std::array<QRadioButton*, 3> Modes{};
        QCheckBox* RunOnce = nullptr;          // the final page only
        TKindControls Kinds;
    };
    QTabWidget* pgAction;
    std::array<TPageControls, 2> Pages;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* SaveBtn;
    QPushButton* HelpBtn;

    void SelectAction();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPage(int page);
    TActionFields Read() const;
    void Show(const TActionFields& fields);
    void Refill(int page);
    // The unnamed operation's line again, with the focus in its name.
    void ShowNameRefusal();
    void Changed();
    TPageControls& Bound() { return Pages[static_cast<size_t>(m_model->BoundPage)]; }
    bool Save();

    std::unique_ptr<TActEditModel> m_model;
    TActionFields m_fields;
    bool m_filling = false;
};

void RegisterMenuEditorWindows();
void ReleaseMenuEditorWindows();
