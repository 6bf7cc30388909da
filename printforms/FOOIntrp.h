#pragma once
// The window "Формирование документа" of the OpenOffice generator: runs the
// generation on its first activation, shows its progress, and offers
// printing, preview, editing and the template protocol afterwards.
#include "printforms/OOGenerator.h"

#include <QDialog>

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TFOOIntrp : public QDialog {
    Q_OBJECT
public:
    TFOOIntrp(const TOOSettings& settings, QWidget* parent = nullptr);
    ~TFOOIntrp() override;

    // The document made without showing the window, copied into the work
    // folder; empty when it failed (shown).
    QString GenerateToWorkFolder(const QString& templateFile);
    TOOGeneration& Generation() { return *m_generation; }

    // Called once after the run with the window.
    std::function<void(TFOOIntrp*)> DoneEvent;

    QPushButton* bPrint;
    QPushButton* bPreview;
    QPushButton* bEdit;
    QPushButton* bStop;
    QPushButton* bProt;
    QLabel* lStatus;
    QLineEdit* eFileName;
    QTimer* Timer1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void FormActivate();
    void ShowResult();
    void SetStatus(const QString& text);
    void bStopClick();
    void bPreviewClick();
    void bEditClick();
    void bPrintClick();
    void bProtClick();
    void Finish();

    std::unique_ptr<TOOGeneration> m_generation;
    bool m_ranOnce = false;
    bool m_finished = false;
};

// Lends the generator to the print interpreter: the OpenOffice entries of
// the document facts, kind 2 of Generate and GenerateToFile.
void RegisterOpenOfficeGenerator();
void ReleaseOpenOfficeGenerator();
