#pragma once
// The window "Формирование документа" of the Word generator: runs the
// generation on its first activation, shows its steps, and offers printing,
// preview, editing, PDF export and the template protocol afterwards; the
// two switches of its mode menu are configuration parameters. The settings
// window of Word printing and the Word version choice.
#include "printforms/WordGenerator.h"

#include <QDialog>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class TGetButton;
class TGetCheckBox;
class TGetComboBox;
class TGetRadioGroup;

class TFWordIntrp : public QDialog {
    Q_OBJECT
public:
    TFWordIntrp(const TWordSettings& settings, QWidget* parent = nullptr);
    ~TFWordIntrp() override;

    TWordGeneration& Generation() { return *m_generation; }
    // Word printing is not usable: the window is not shown.
    bool WordUnavailable = false;
    std::function<void(TFWordIntrp*)> AfterGenerate;

    QLabel* lStatus;
    QLineEdit* eFileName;
    QPushButton* bPrint;
    QPushButton* bPreview;
    QToolButton* sbMode;
    QPushButton* bEdit;
    QPushButton* bPDF;
    QPushButton* bStop;
    QPushButton* bProt;
    QTimer* Timer1;
    QMenu* pumMode;
    QAction* miAutoPreviewSuccess;
    QAction* miAutoFocusError;

    void bPreviewClick();
    void bEditClick();
    void bPrintClick();
    void bPDFClick();
    void bProtClick();
    // The PDF file proposed by the export.
    QString ProposedPdfName() const;
    // Asks before closing an edited document that has an output file.
    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormActivate();
    void FinishGeneration();
    void SetStatus(const QString& text);
    void bStopClick();
    void miAutoPreviewSuccessClick(QAction* item);

    std::unique_ptr<TWordGeneration> m_generation;
    bool m_activated = false;
    bool m_closed = false;
};

// "Поддержка печати через Microsoft Word": the switch and the dialog flag,
// each written the moment it changes.
class TSetWordPrt : public QDialog {
    Q_OBJECT
public:
    explicit TSetWordPrt(QWidget* parent = nullptr);
    QLabel* Label1;
    TGetCheckBox* cbShowDialog;
    TGetRadioGroup* rbPrtSupport;
    TGetButton* GetButton1;
    int Version = 0;
};

// "Версия WinWord": the known Word versions.
class TFWordVersion : public QDialog {
    Q_OBJECT
public:
    explicit TFWordVersion(QWidget* parent = nullptr);
    TGetComboBox* gcbVersions;
    TGetButton* gbOk;
    TGetButton* GetButton2;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_activated = false;
};

void ShowWordPrintSettings();
// Opens the settings when printing is not switched off, the user wants the
// window and no Word is there.
void OfferWordPrintSettings();
// The chosen version; -1 when closed otherwise or nothing chosen.
int ChooseWordVersion(int currentVersion);

// Lends the Word generator to the print interpreter: the Word entries of
// the document facts, kinds 1 and 3 of Generate and GenerateToFile, merged
// with those lent before; and the document editor of "cfg_editor" 2.
void RegisterWordGenerator();
void ReleaseWordGenerator();
