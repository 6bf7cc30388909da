#pragma once
// The band editor: one header or footer line of a group, its items and the
// runs of report columns they cover. The working copy, the checks and the
// column spans are TXRBandEditModel's.
#include "reports/XRBandEdit.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

// "Введите текст элемента".
class TGetTextForm : public QDialog {
    Q_OBJECT
public:
    explicit TGetTextForm(QWidget* owner = nullptr);
    QPlainTextEdit* Memo = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
};

class TXREditForm2 : public QDialog {
    Q_OBJECT
public:
    TXREditForm2(TXRBandEditModel& model, QWidget* owner = nullptr);
    // The focus watch goes first: children losing the focus as they are
    // destroyed must not reach a half-destroyed form.
    ~TXREditForm2() override { disconnect(m_focusWatch); }

    TXRBandEditModel& Model() { return m_model; }
    TXRLineInput LineInput() const;
    TXRTotalItemInput ItemInput() const;
    void ItemsListClick();
    bool StoreItem();
    void NewItemBtnClick();
    void DelItemBtnClick(bool ask);
    void ColumnsListClick();
    void ColumnsGrBxEnter();
    void ColumnsGrBxExit();
    void ToggleColumn();
    void CreatTotalByColmBtnClick();
    void CreatTextByColmBtnClick();
    void OkBtnClick();
    void CancelBtnClick();
    // The text dialog; tests replace it (false: cancelled).
    std::function<bool(QString& text)> AskText;

    QTabWidget* Pages = nullptr;
    QLineEdit* NameEdit = nullptr;
    QCheckBox* chbSeparators = nullptr;
    QCheckBox* chbFrame = nullptr;
    QCheckBox* chbTopLine = nullptr;
    QCheckBox* chbBottomLine = nullptr;
    QCheckBox* FooterSwitches[5] = {};
    QLineEdit* LineIDEdit = nullptr;
    QListWidget* ItemsList = nullptr;
    QPushButton* NewItemBtn = nullptr;
    QPushButton* DelItemBtn = nullptr;
    QTabWidget* ItemPages = nullptr;
    QLineEdit* ItemNameEdit = nullptr;
    QRadioButton* ItemDataColRbtn = nullptr;
    QRadioButton* ItemDataExprRbtn = nullptr;
    QLineEdit* ItemExprEdit = nullptr;
    QToolButton* ItemExprWizardBtn = nullptr;
    QToolButton* ItemExprCheckBtn = nullptr;
    QRadioButton* CalcRbtn[5] = {};
    QComboBox* AlignCmb = nullptr;
    QLineEdit* FmtEdit = nullptr;
    QLineEdit* FmtForNullEdit = nullptr;
    QLineEdit* FmtForNegEdit = nullptr;
    QCheckBox* ColDecLabel = nullptr;
    QLineEdit* DecEdit = nullptr;
    QCheckBox* chbBold = nullptr;
    QCheckBox* chbItalic = nullptr;
    QCheckBox* chbUnderline = nullptr;
    QLineEdit* ItemIDEdit = nullptr;
    QGroupBox* ColumnsGrBx = nullptr;
    QListWidget* ColumnsList = nullptr;
    QPushButton* CheckColmBtn = nullptr;
    QPushButton* ClearColmBtn = nullptr;
    QPushButton* CreatTotalByColmBtn = nullptr;
    QPushButton* CreatTextByColmBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMetaObject::Connection m_focusWatch;
    void ShowLine();
    void EnableItemControls(bool on);
    void ShowItem(TXRTotalItem* item);
    void PaintColumns();
    void SetColumnButtons(const TXRBandEditModel::ColumnButtons& buttons);
    void Refused(const TXRPageStore& stored);
    void DataChanged();
    void Finish(int result);

    TXRBandEditModel& m_model;
    bool m_closing = false;
    // The column group has the focus: its list shows the selection.
    bool ColumnsFocused = false;
};
