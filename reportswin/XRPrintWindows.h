#pragma once
// The windows around a built report's printout: the print dialog "Печать
// отчета", the print preview of the recorded sheets, the data view with its
// search window.
#include "reports/XRPrintPlan.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QMenu;
class QPrinter;
class QPushButton;
class QRadioButton;
class QLineEdit;
class QSpinBox;
class QTimer;
class QToolButton;
class QWidget;
class TBrowseView;
class TKPreview;
class TPreviewPrinter;
class TXRBrowse;
class TXRPrintoutXRepImpl;

// The control that hosts the report view.
class TRViewCtl : public QWidget {
public:
    explicit TRViewCtl(QWidget* parent = nullptr);
    ~TRViewCtl() override;
    void SetReport(TXReport& report);
    TXRBrowse* RBrowse() const { return m_browse.get(); }
    TBrowseView* View() const { return m_view; }

private:
    std::unique_ptr<TXRBrowse> m_browse;
    TBrowseView* m_view = nullptr;
};

// The data view "Данные отчета:  <title>".
class TXRViewForm : public QDialog {
public:
    explicit TXRViewForm(QWidget* owner = nullptr);
    ~TXRViewForm() override;
    void SetReport(TXReport& report);
    // A report of the window's own: a report opened by name.
    void TakeReport(std::unique_ptr<TXReport> report);
    TXReport* Report() const { return m_report; }

    TRViewCtl* RViewCtl = nullptr;
    QWidget* ToolPanel = nullptr;
    QToolButton* FindBtn = nullptr;
    QToolButton* FindNextBtn = nullptr;
    QToolButton* HelpBtn = nullptr;
    QToolButton* CloseBtn = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* EnableHeaderItem = nullptr;
    QAction* ColNumerateItem = nullptr;
    QAction* FindFirstItem = nullptr;
    QAction* FindNextItem = nullptr;
    QAction* ChooseFontItem = nullptr;

    void FindFirstItemClick();
    void FindNextItemClick();
    // Ticks and enables the menu's items as the view stands.
    void PopupMenuSetup();

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::unique_ptr<TXReport> m_own;
    TXReport* m_report = nullptr;
};

// The search window "Поиск".
class TRFindForm : public QDialog {
public:
    explicit TRFindForm(QWidget* owner = nullptr);
    QLineEdit* TextEdit = nullptr;
    QRadioButton* AllScopeRbtn = nullptr;
    QRadioButton* FromCursRbtn = nullptr;
};

// The print preview of the recorded sheets.
class TXRPreviewForm : public QDialog {
public:
    TXRPreviewForm(QWidget* owner, TPreviewPrinter* printer);
    // Prints sheets of the preview's range; set by the printout.
    TCustomXRPrintout* Printout = nullptr;

    TKPreview* Preview = nullptr;
    QSpinBox* UpDown1 = nullptr;
    QLabel* lbNumPage = nullptr;
    QSpinBox* UpDownFirst = nullptr;
    QSpinBox* UpDownLast = nullptr;
    QToolButton* ZoomToFitBtn = nullptr;
    QToolButton* ZoomToWidthBtn = nullptr;
    QToolButton* ZoomToMaxBtn = nullptr;
    QToolButton* ZoomInBtn = nullptr;
    QToolButton* ZoomOutBtn = nullptr;
    QToolButton* FirstBtn = nullptr;
    QToolButton* LastBtn = nullptr;
    QToolButton* PrevBtn = nullptr;
    QToolButton* NextBtn = nullptr;
    QToolButton* PrintBtn = nullptr;
    QToolButton* HelpBtn = nullptr;
    QToolButton* CloseBtn = nullptr;

    int PageCount() const { return m_pageCount; }
    void ZoomInBtnClick();
    void ZoomOutBtnClick();
    void PrintBtnClick();

private:
    void UpdateButtons();
    void ShowPage(int page);
    int m_pageCount = 0;
};

// The print dialog.
class TPrintDlgForm : public QDialog {
public:
    explicit TPrintDlgForm(QWidget* owner = nullptr);
    ~TPrintDlgForm() override;
    void SetReport(TXReport& report);
    void UpdateSize();
    bool ReadRange();

    void PrintBtnClick();
    void PreviewBtnClick();
    void SetupBtnClick();
    void ViewBtnClick();
    void DiagramBtnClick();

    QGroupBox* PrinterGrBox = nullptr;
    QLabel* PrinterNamePanel = nullptr;
    QLabel* PageCountLabel = nullptr;
    QLabel* FrgmCountLabel = nullptr;
    QSpinBox* edCopies = nullptr;
    QGroupBox* PrtInfoGrBox = nullptr;
    QSpinBox* edPageFrom = nullptr;
    QSpinBox* edFrgmFrom = nullptr;
    QSpinBox* edPageTo = nullptr;
    QSpinBox* edFrgmTo = nullptr;
    QPushButton* SetupBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* PreviewBtn = nullptr;
    QPushButton* ViewBtn = nullptr;
    QPushButton* DiagramBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QTimer* Timer1 = nullptr;

    TCustomXRPrintout* Printout() const { return m_printout.get(); }
    int32_t Pages() const { return m_pages; }
    int32_t Fragments() const { return m_fragments; }
    // 0 nothing printed, 1 printing failed, 2 printed.
    uint8_t Result = 0;
    bool PrintAtOnce = false;
    // The chart settings window, shown modally; tests look at it instead.
    std::function<void(QDialog&)> ShowModal;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void PrintOrPreview(bool preview);
    void PrintNow();
    TXReport* m_report = nullptr;
    std::unique_ptr<TCustomXRPrintout> m_printout;
    int32_t m_pages = 0;
    int32_t m_fragments = 0;
    bool m_printOnActivate = false;
    // A print or preview runs (it lets events through between sheets).
    bool m_running = false;
};

// Before a report is printed: a PDF file printer asks for its file; a
// machine's printer asks nothing (copies and range come from "Печать
// отчета"). False when the user cancelled.
bool AskPrintDestination(QWidget* owner, QPrinter& device);

void RegisterReportPrintWindows();
void ReleaseReportPrintWindows();
