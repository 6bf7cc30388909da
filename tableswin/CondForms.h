#pragma once
// The condition dialogs: the search dialog TCondForm, the filter dialog
// TCondFilterForm and the row-colouring window TCondColorForm, thin over
// the logic of filters/CondDialog.h and CondColor.h.
#include "filters/CondColor.h"

#include <QDialog>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QWidget;

class TCondForm : public QDialog {
    Q_OBJECT
public:
    TCondForm(TCondDialog& dialog, QWidget* owner = nullptr);

    QWidget* pnButtons;
    QGroupBox* gbSchemes;
    QComboBox* SchemaCmb;
    QPushButton* SaveBtn;
    QPushButton* DelBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    QGroupBox* gbStatus;
    QLabel* lbStatus;
    QListWidget* CondList;
    QPushButton* ClearAll;
    QScrollArea* ScrollBox1;
    QCheckBox* cbNegation;
    QPushButton* bAll;
    QPushButton* bRangeTo;  // the range end's chooser
    QPushButton* bAddValue;
    QPushButton* bDelValue;
    // One per operator code; none for code 2.
    std::array<QRadioButton*, 14> Radios{};
    std::array<QLabel*, 14> Icons{};

    // Fills the list and shows the first item; the entries call it before
    // showing the form.
    virtual void BeforeShowModal();
    // The item on display; -1 for none.
    void CondSelect(int index);
    void RadioButtonClick(int code);

public slots:
    void SelSchema(int index);
    virtual void SaveBtnClick();
    virtual void DelBtnClick();
    void ClearAllClick();
    void OkClick();
    void bAddValueClick();
    void bDelValueClick();
    void bAllClick();
    void bRangeToClick();
    void cbNegationClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void SchemeDeselected() {}
    // A condition changed by the user: no scheme shows as selected.
    void Deselect();
    void FillList();
    // The values of the operator row on display into the item.
    bool LeaveRow();
    // Places the rows: the one on display gets a line per value.
    void PlaceRows();
    void ShowStatus(const QString& text, bool red);
    // The value chooser for the focused line's value or range end.
    void ChooseValue(bool rangeEnd);
    // Whether the item's field offers a value chooser.
    bool HasChooser() const;

    TCondDialog& m_dialog;
    TCondItem* m_item = nullptr;
    int m_code = coNone;
    QWidget* m_rows;
    std::vector<QLineEdit*> m_values;    // the lines of the row on display
    std::vector<QLineEdit*> m_rangeEnds; // on the range row
    std::vector<QLabel*> m_lineLabels;
    int m_focusLine = 0;
    bool m_updating = false;
};

class TCondFilterForm : public TCondForm {
    Q_OBJECT
public:
    explicit TCondFilterForm(TCondDialog& dialog, QWidget* owner = nullptr);
    QCheckBox* cbDefalt;
    QLabel* Label1;
    QPushButton* ImportBtn;
    QCheckBox* cbOnlyForSelect;
    QString FImportDir;
    void BeforeShowModal() override;

public slots:
    void SaveBtnClick() override;
    void DelBtnClick() override;
    void ImportBtnClick();
    void SyncDefault();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void SchemeDeselected() override;
};

class TCondColorForm : public TCondForm {
    Q_OBJECT
public:
    explicit TCondColorForm(TCondColorDialog& dialog, QWidget* owner = nullptr);
    QGroupBox* gbNastrColor;
    QFrame* InstColor;
    QPushButton* EditColorBtn;
    QRadioButton* ColChar;
    QRadioButton* ColBackgr;
    QCheckBox* cbActiveGroup;
    QPushButton* ImportBtn;
    QGroupBox* gbNastrList;
    QLineEdit* NastrNameEdit;
    QListWidget* NastrNameList;
    QPushButton* NewNastrBtn;
    QPushButton* DelNastrBtn;
    QPushButton* CondMovUpBtn;
    QPushButton* CondMovDownBtn;
    QString FImportDir;
    void BeforeShowModal() override;

public slots:
    void ShowSetting();
    void ColorOkClick();
    void ImportBtnClick();
    void DelNastrBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Every change of a condition by the user (a value typed, a line added
    // or removed, the negation) is a change of the settings.
    void SchemeDeselected() override;

private:
    TCondColorDialog& m_color;
};

// Start-up lends the windows to the condition groups' entries.
void RegisterCondDialogWindows();
void ReleaseCondDialogWindows();
