#pragma once
// "Описание таблицы": the table page, the fields, the indexes and the
// special page over a working copy (TTblEditor) that reaches the catalogue
// only on "Сохранить", OK or before a command on the physical table.
#include "tables/TblEdit.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTextEdit;

class TTblEditForm : public QDialog {
    Q_OBJECT
public:
    TTblEditForm(TTblMan& man, const TTblInfo& info, const QStringList& databases, bool readOnly,
                 QWidget* owner = nullptr);
    ~TTblEditForm() override;

    TTblEditor& Editor() { return m_editor; }
    bool Saved() const { return m_editor.Saved(); }

    bool SaveDescription();
    void MarkChanged();
    bool AskSaveChanges();
    void ChangeScript();
    bool StoreField();
    bool StoreIndex();

    QTabWidget* TblPage;
    QWidget* TblSheet;
    QWidget* FieldsSheet;
    QWidget* IndexesSheet;
    QWidget* tsTriggers;
    QWidget* TblSpecialSheet;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* SaveBtn;
    QPushButton* HelpBtn;

    QLineEdit* TblDescEdit;
    QLineEdit* TblAliasEdit;
    QLineEdit* TblTypeEdit;
    QComboBox* DbAliasCmb;
    QLineEdit* TblNameEdit;
    QComboBox* DBMSCmb;
    QPushButton* CreatTableBtn;
    QPushButton* LoadDataBtn;
    QPushButton* RestructBtn;
    QPushButton* DeleteTable;
    QLabel* NumFieldsLabel;
    QLabel* NumIndexesLabel;
    QCheckBox* cbCreateTable;
    QCheckBox* cbRefreshBeforeEdit;
    QComboBox* rbRefreshAfter;
    QTextEdit* RichEditScript;

    QListWidget* FieldList;
    QPushButton* NewFldBtn;
    QPushButton* DelFldBtn;
    QLineEdit* FldDescEdit;
    QLineEdit* FldAliasEdit;
    QLineEdit* FieldNameEdit;
    QComboBox* FldTypeCmb;
    QComboBox* FldSubTypeCmb;
    QLineEdit* FldLenEdit;
    QLineEdit* FldDecEdit;
    QRadioButton* FldAllowNullRbtn;
    QRadioButton* FldNoNullRbtn;
    QCheckBox* cbMemoField;
    QRadioButton* FldIsDefaultValRbtn;
    QRadioButton* FldNoDefaultValRbtn;
    QRadioButton* FldIsDefDateRbtn;
    QRadioButton* FldIsDefUserRbtn;
    QRadioButton* FldIsDefUniqRbtn;
    QComboBox* FldDefaultValCmb;
    QCheckBox* cbChangedVal;
    QCheckBox* CanBeFake;

    QListWidget* IndexList;
    QPushButton* NewIndexBtn;
    QPushButton* DelIndexBtn;
    QPushButton* CreatIndexBtn;
    QPushButton* CreatAllIndexBtn;
    QLineEdit* IndexNameEdit;
    QLineEdit* IndexDescEdit;
    QLineEdit* IndexKeyEdit;
    QLineEdit* IndexFileNameEdit;
    QComboBox* IndexKeyTypeRgr;
    QCheckBox* IndexPrimary;
    QCheckBox* IndexUniq;
    QLineEdit* UniqViolMsgEdit;
    QCheckBox* IndexCaseInsensitive;
    QCheckBox* IndexNoOpen;
    QCheckBox* cbCreateIndexes;
    QCheckBox* cbCreateIndexes1;

public slots:
    void OkBtnClick();
    void CancelBtnClick();
    void SaveBtnClick();
    void HelpBtnClick();
    void TblAliasChanged();
    void DbAliasChanged();
    void DBMSChanged();
    void CreatTableBtnClick();
    void LoadDataBtnClick();
    void RestructBtnClick();
    void DeleteTableClick();
    void SelectField();
    void NewFldBtnClick();
    void DelFldBtnClick();
    void FldTypeChanged();
    void SelectIndex();
    void NewIndexBtnClick();
    void DelIndexBtnClick();
    void IndexPrimaryClick();
    void CreatIndexBtnClick();
    void CreatAllIndexBtnClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void LoadControls();
    void FillDbmsCombo(const QString& dbAlias);
    int SelectedServerType() const;
    TTblPageInput TablePage() const;
    TFieldPageInput FieldPage() const;
    void ShowField(TTblField* field);
    void ApplyFieldTypeUi();
    TIndexPageInput IndexPage() const;
    void ShowIndex(TTblIndex* index);
    void ApplyIndexUi();
    void FocusRefused(const TTblEditCheck& check);
    // Shows a refused check and focuses its control; true when it passed.
    bool Accepted(const TTblEditCheck& check);
    // Saves pending changes before a command; false when the save failed.
    bool SaveBeforeCommand();
    void ShowCommandError(const std::exception& e);

    TTblEditor m_editor;
    QWidget* m_decLabel = nullptr;
    bool m_readOnly;
    bool m_loaded = false;
    bool m_closing = false;
    TTblField* m_curField = nullptr;
    TTblIndex* m_curIndex = nullptr;
};

// Opens the window modally for the description; true when it was saved.
bool EditTblInfoInWindow(TTblMan& man, TTblInfo& info, const QStringList& databases, bool readOnly,
                         QWidget* owner = nullptr);
