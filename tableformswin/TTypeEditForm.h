#pragma once
// "Описание типа таблицы": a table type's designation, name, document
// template and tool buttons. The checks and the save live in TTTypeEditModel.
#include "tableforms/TTypeEdit.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QImage;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class QToolButton;

// Stored hot-key codes and the key sequences that show them.
uint16_t ShortCutOfSequence(const QKeySequence& sequence);
QKeySequence SequenceOfShortCut(uint16_t shortCut);
// Data in the bitmap file format that reads as a picture; a picture as such data.
bool IsBitmapData(const QByteArray& data);
QByteArray BitmapData(const QImage& image);

class TTTypeEditForm : public QDialog {
    Q_OBJECT
public:
    TTTypeEditForm(TTTypeMan& man, TTTypeInfo& info, bool readOnly, QWidget* owner = nullptr);
    // The hot key edit finishes its editing when the closing window hides it:
    // it must not reach this form's members by then.
    ~TTTypeEditForm() override;

    TTTypeEditModel& Model() { return m_model; }

    QTabWidget* TTypePage;
    QLineEdit* TTypeDescEdit;
    QLineEdit* TTypeNameEdit;
    QLineEdit* TmplModuleEdit;
    QLineEdit* TmplFuncEdit;
    QListWidget* ToolsList;
    QPushButton* NewToolBtn;
    QPushButton* DelToolBtn;
    QPushButton* UpToolBtn;
    QPushButton* DownToolBtn;
    QTabWidget* PageControl1;
    QLineEdit* ToolHintEdit;
    QLineEdit* ToolIDEdit;
    QToolButton* ToolIDBtn;
    QToolButton* PictBtn;
    QPushButton* PictLoadBtn;
    QPushButton* PictCopyBtn;
    QPushButton* PictPasteBtn;
    QLineEdit* PictNumGlyphsEdit;
    QCheckBox* ToolDisableChkBx;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QStackedWidget* ToolBtnBPOptNoteBook;
    QLineEdit* edBPName;
    QToolButton* btBPName;
    QPushButton* btnEdit;
    QTextEdit* Memo1;
    QCheckBox* LocalMenuChkBox;
    QKeySequenceEdit* HotKeyCmb;
    QLabel* HotKeyLabel;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* SaveBtn;
    QPushButton* HelpBtn;

    // The picture now shown: bitmap data, and its number of variants.
    QByteArray Picture;
    int PictureVariants = 1;

    // The button fields as the controls hold them.
    TTTypeButtonFields Fields() const;
    bool IsModified() const;

public slots:
    void OnShowSetup();
    void TTypeDescChanged();
    void TTypeDataChanged();
    void OkBtnClick();
    bool SaveBtnClick();
    void CancelBtnClick();
    void HelpBtnClick();
    void ToolsListClick();
    void NewToolBtnClick();
    void DelToolBtnClick();
    void UpToolBtnClick();
    void DownToolBtnClick();
    void ToolHintEditChange();
    void ToolIDBtnClick();
    void PictLoadBtnClick();
    void PictCopyBtnClick();
    void PictPasteBtnClick();
    void PictNumGlyphsEditExit();
    void RadioButton1Click();
    void btBPNameClick();
    void btnEditClick();
    void LocalMenuChkBoxClick();
    void HotKeyCmbExit();

    // A picture of bitmap data; false (and the old one kept) for other data.
    bool SetPicture(const QByteArray& data);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TTTypeEditModel m_model;
    bool m_tracking = false;
    bool m_shown = false;
    int m_currentPage = 0;
    uint16_t m_heldHotKey = 0;
    QString m_pictureFolder;

    void FillControls();
    void SwitchButtonFields(bool on);
    void ShowButton(int index);
    void MarkModified();
    void UpdatePictureControls();
    bool StoreCurrent();
    bool ShowCheck(const TTTypeEditCheck& check);
    void PageChanging(int index);
    QString ProcDisplayText(const QString& alias) const;
};

void RegisterTTypeEditWindow();
void ReleaseTTypeEditWindow();
