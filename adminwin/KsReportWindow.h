#pragma once
// The window "Информация об окружении": gathers the diagnostic report into a
// read-only text and lets the user copy, print and save it.
#include <QDialog>

#include <memory>

class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;
class TSysReport;

class TfKSReportShow : public QDialog {
    Q_OBJECT
public:
    explicit TfKSReportShow(QWidget* owner = nullptr);
    ~TfKSReportShow() override;

    void SetReport(TSysReport* report);
    void ShowLog(int kind);
    void ReportProgress(quint16 percent, const QString& text);
    // The file name the save dialog proposes now.
    QString ProposedSaveName() const;
    // Saves the shown text to the file (and the engine configuration beside
    // it); an error becomes a line of the text.
    void SaveToFile(const QString& path);

    QWidget* pnlTop01;
    QPushButton* btnGetOptions;
    QPushButton* btnGetLogs;
    QStatusBar* sbProgress;
    QPlainTextEdit* memReportShow;
    QWidget* pnlBottom01;
    QToolButton* PrnBtn;
    QToolButton* SaveBtn;
    QToolButton* bnFont;
    QPushButton* btnCopy2Buf;
    QPushButton* btnOk;
    QTimer* tmrOptions;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void btnSave2FileClick();
    void bnFontClick();
    bool m_inited = false;
    TSysReport* m_report = nullptr;
    std::weak_ptr<const void> m_reportLife;
    quint8 m_showLog = 0;
};

// Shows the window over the program's one report, modally.
void ShowKsReportWindow();
void RegisterKsReportSystemProcedure();
void ReleaseKsReportSystemProcedure();
