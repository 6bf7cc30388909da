/*
 * Puts a built report on screen and on paper: a data view with search, a print dialog and a
 * preview of recorded sheets. RegisterReportPrintWindows hands three file-wide objects to the
 * service registry, and calls made through them create the windows here. In the print dialog
 * SetReport makes the printout, UpdateSize has it count pages and fragments, and a print or
 * preview passes ReadRange before its range becomes page indexes. The data view joins a TXRBrowse
 * to the widget that draws it, and both must go before the report they read.
 */
#include "reportswin/XRPrintWindows.h"
#include "commonwin/WindowPlacement.h"

#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "commonwin/Help.h"
#include "commonwin/PreviewPrinter.h"
#include "commonwin/PrintFileWhole.h"
#include "database/DatFilePath.h"
#include "reports/PrtInfo.h"
#include "reports/ReportMan.h"
#include "reports/ReportOutput.h"
#include "reports/XRInfo.h"
#include "reportswin/ChartWindows.h"
#include "reportswin/PrtInfoEditForm.h"
#include "reportswin/XRBrowse.h"
#include "reportswin/XRPrintout.h"

#include <utility>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

namespace {

const QString kHelpFile = QStringLiteral("..\\help\\Talvek2.chm");

// The parent owns the button, so the windows keep plain pointers to it and never delete it.
QToolButton* ToolButton(const QString& text, const QString& hint, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

// The lowest value is 1 because pages, fragments and copies are counted from 1 here. Keyboard
// tracking makes valueChanged fire at each keystroke, which CapAt and the preview's page box rely
// on to correct a number while it is being typed.
QSpinBox* Spin(QWidget* parent, int value = 1)
{
    auto* s = new QSpinBox(parent);
    s->setRange(1, 10000);
    s->setValue(value);
    s->setKeyboardTracking(true);
    return s;
}

// A value above the count falls back to it while it is typed; a typed 0
// is read as 1, not refused.
void CapAt(QSpinBox* edit, const std::function<int()>& count)
{
    edit->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // The count is a function, asked at each change, because the fields are connected before the
    // pages are known and the number can change later. With 12 pages, typing 1, 2, 5 gives 125,
    // which is set back to 12; that setValue comes here again with 12 and stops. While the count
    // is 0 nothing is capped.
    QObject::connect(edit, &QSpinBox::valueChanged, edit, [edit, count](int value) {
        const int n = count();
        if (n >= 1 && value > n)
            edit->setValue(n);
    });
}

// ---- the services the windows lend

class TReportViews : public IReportView {
public:
    // A non-modal window is remembered in m_shown and lives until the user or Close shuts it; a
    // modal one runs to its end inside this call and is never entered in the map, so IsShown does
    // not report it.
    void Show(TXReport& report, QWidget* owner, bool nonModal) override
    {
        // One window per report: a second request brings the existing one to the front instead of
        // building another view over the same data.
        if (auto it = m_shown.find(&report); it != m_shown.end()) {
            it->second->raise();
            it->second->activateWindow();
            return;
        }
        auto* form = new TXRViewForm(owner);
        form->SetReport(report);
        if (nonModal) {
            // Closing must destroy the form, since the destroyed signal below is what removes the
            // map entry and releases the report. Without this attribute a closed window would stay
            // registered and keep its hold.
            form->setAttribute(Qt::WA_DeleteOnClose);
            form->setWindowFlag(Qt::WindowMinimizeButtonHint);
            m_shown[&report] = form;
            // The window has the caller's hold on the report and lets it go on closing.
            QObject::connect(form, &QObject::destroyed, [this, r = &report] {
                // The signal comes from the QObject base destructor, when the form's own
                // destructor has already deleted the view, so nothing reads the report any more.
                // The entry is erased before Release, so the map does not keep the address of a
                // report that has been let go.
                m_shown.erase(r);
                r->Release();
            });
            form->show();
            return;
        }
        // The constructor hides the tool panel, so the buttons appear in the modal view alone; the
        // non-modal one is worked by its pop-up menu and keys.
        form->ToolPanel->show();
        form->setWindowState(Qt::WindowMaximized);
        form->exec();
        delete form;
    }
    bool IsShown(const TXReport& report) const override { return m_shown.count(&report) > 0; }
    // Only asks the window to close. The map entry and the hold on the report go when the form is
    // destroyed, not here; a report without a non-modal window is ignored.
    void Close(TXReport& report) override
    {
        if (auto it = m_shown.find(&report); it != m_shown.end())
            it->second->close();
    }

private:
    // Holds the non-modal windows by report address. It owns neither side: the form deletes itself
    // on closing and the report is counted by its holders.
    std::map<const TXReport*, TXRViewForm*> m_shown;
};

class TReportPrintDialog : public IReportPrintDialog {
public:
    // Runs the dialog modally and returns its Result: 0, 1 or 2 as described at that field. Any
    // non-zero options value makes the dialog print by itself once shown and then close. An owner
    // that is not a widget gives a dialog without a parent.
    uint8_t Show(TXReport& report, QObject* owner, uint8_t options) override
    {
        TPrintDlgForm form(qobject_cast<QWidget*>(owner));
        form.SetReport(report);
        form.PrintAtOnce = options != 0;
        form.exec();
        return form.Result;
    }
};

TReportViews g_views;
TReportPrintDialog g_printDialog;
// The text goes both ways: it fills the field at the start and takes the typed value on OK. On
// cancel both references are left as the caller had them. An unset wholeReport means a search from
// the cursor, the only other choice in the window.
TFunctionHook<IReportFindRequest> g_find([](QWidget* owner, QString& text, bool& wholeReport) {
    TRFindForm form(owner);
    form.TextEdit->setText(text);
    if (form.exec() != QDialog::Accepted)
        return false;
    text = form.TextEdit->text();
    wholeReport = form.AllScopeRbtn->isChecked();
    return true;
});

}  // namespace

// ---- TRViewCtl

TRViewCtl::TRViewCtl(QWidget* parent) : QWidget(parent)
{
    resize(185, 41);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
}

TRViewCtl::~TRViewCtl()
{
    // The view refers to m_browse, a member that is destroyed before the QWidget base gets to
    // delete its children. Left to the base, the view would outlive the object it draws from;
    // deleting it here also takes it off the child list, so it is not deleted twice.
    delete m_view;
}

void TRViewCtl::SetReport(TXReport& report)
{
    // The control takes one report for its whole life; later calls leave the first view in place.
    if (m_browse)
        return;
    m_browse = std::make_unique<TXRBrowse>(report);
    // The window sizes itself; the view is not fitted to its fixed columns.
    m_browse->BrowseEngine().Flags &= ~efFitFirstResize;
    // The view attaches itself: repaints and scroll bars go to it.
    m_view = new TBrowseView(*m_browse, this);
    layout()->addWidget(m_view);
    // Focus given to the control goes on to the view, so that keys reach the table without a
    // click.
    setFocusProxy(m_view);
}

// ---- TXRViewForm

TXRViewForm::TXRViewForm(QWidget* owner) : QDialog(owner)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ToolPanel = new QWidget(this);
    ToolPanel->setFixedHeight(28);
    auto* tools = new QHBoxLayout(ToolPanel);
    tools->setContentsMargins(2, 0, 2, 0);
    FindBtn = ToolButton(QStringLiteral("Найти"), QStringLiteral("Поиск сначала"), ToolPanel);
    FindNextBtn = ToolButton(QStringLiteral("Далее"), QStringLiteral("Поиск следующего"), ToolPanel);
    HelpBtn = ToolButton(QStringLiteral("?"), QStringLiteral("Справка"), ToolPanel);
    CloseBtn = ToolButton(QStringLiteral("Закрыть"), QStringLiteral("Закрыть"), ToolPanel);
    // The enabled state of this button is the window's one record of whether a search can be
    // continued; the menu item and its key consult it too, even while the panel is hidden.
    FindNextBtn->setEnabled(false);
    for (QToolButton* b : {FindBtn, FindNextBtn, HelpBtn, CloseBtn})
        tools->addWidget(b);
    tools->addStretch();
    ToolPanel->hide();
    RViewCtl = new TRViewCtl(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolPanel);
    layout->addWidget(RViewCtl, 1);

    PopupMenu = new QMenu(this);
    EnableHeaderItem = PopupMenu->addAction(QStringLiteral("Шапка отчета"));
    ColNumerateItem = PopupMenu->addAction(QStringLiteral("Нумерация колонок"));
    PopupMenu->addSeparator();
    FindFirstItem = PopupMenu->addAction(QStringLiteral("Поиск сначала..."));
    FindNextItem = PopupMenu->addAction(QStringLiteral("Поиск следующего"));
    ChooseFontItem = PopupMenu->addAction(QStringLiteral("Изменить шрифт..."));
    EnableHeaderItem->setCheckable(true);
    ColNumerateItem->setCheckable(true);
    FindFirstItem->setShortcut(Qt::Key_F5);
    FindNextItem->setShortcut(Qt::ALT | Qt::Key_F5);
    // The actions are added to the window as well as to the menu, so that F5 and Alt+F5 work while
    // the pop-up is closed.
    addActions({FindFirstItem, FindNextItem});
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { PopupMenuSetup(); });
    // The pop-up shows whether a search can go on; its key asks when pressed.
    connect(PopupMenu, &QMenu::aboutToHide, this, [this] { FindNextItem->setEnabled(true); });
    connect(FindBtn, &QToolButton::clicked, this, [this] { FindFirstItemClick(); });
    connect(FindFirstItem, &QAction::triggered, this, [this] { FindFirstItemClick(); });
    connect(FindNextBtn, &QToolButton::clicked, this, [this] { FindNextItemClick(); });
    // The action stays enabled outside the menu, because Qt ignores the shortcut of a disabled
    // action and it would have to be enabled again after each search. The test therefore happens
    // here, at the moment of the key press.
    connect(FindNextItem, &QAction::triggered, this, [this] {
        if (FindNextBtn->isEnabled())
            FindNextItemClick();
    });
    // The new state is taken from the view and not from the item's tick: the tick flips by itself
    // on a click and is set afresh from the view each time the menu opens.
    connect(ColNumerateItem, &QAction::triggered, this, [this] {
        if (TXRBrowse* b = RViewCtl->RBrowse())
            b->SetShowNumbers(!b->GetShowNumbers());
    });
    connect(EnableHeaderItem, &QAction::triggered, this, [this] {
        if (TXRBrowse* b = RViewCtl->RBrowse())
            b->SetShowHeadings(!b->GetShowHeadings());
    });
    connect(ChooseFontItem, &QAction::triggered, this, [this] {
        if (TXRBrowse* b = RViewCtl->RBrowse())
            b->ChooseScreenFont();
    });
    connect(CloseBtn, &QToolButton::clicked, this, &QDialog::close);
    connect(HelpBtn, &QToolButton::clicked, this, [this] { OpenHtmlHelp(this, kHelpFile, 15, 112); });
    resize(502, 378);
}

TXRViewForm::~TXRViewForm()
{
    // The view's report leans on the one it views: it goes first. Events its
    // children send while they go find no view.
    delete std::exchange(RViewCtl, nullptr);
}

// Makes the window the owner, for a report nobody else holds. The pointer must not be null, as it
// is dereferenced at once. m_own is destroyed after the destructor's body has deleted the view,
// which keeps the report alive for as long as it is drawn.
void TXRViewForm::TakeReport(std::unique_ptr<TXReport> report)
{
    m_own = std::move(report);
    SetReport(*m_own);
}

// The report is only borrowed on this path: whoever passes it in keeps it alive until the window
// is gone. TakeReport comes through here too, with the window's own report.
void TXRViewForm::SetReport(TXReport& report)
{
    m_report = &report;
    setWindowTitle(QStringLiteral("Данные отчета:  ") + report.Title);
    WidenToTitle(this);
    RViewCtl->SetReport(report);
}

// What Find returns decides whether the search may go on, so a failed or cancelled first search
// can also switch the continuation off. Without a view nothing changes.
void TXRViewForm::FindFirstItemClick()
{
    if (TXRBrowse* b = RViewCtl->RBrowse())
        FindNextBtn->setEnabled(b->Find(this, true));
}

void TXRViewForm::FindNextItemClick()
{
    if (TXRBrowse* b = RViewCtl->RBrowse())
        FindNextBtn->setEnabled(b->Find(this, false));
}

// Runs just before the menu appears, since headings, numbering and the search state may have
// changed since it was last open. Without a view both ticks are cleared.
void TXRViewForm::PopupMenuSetup()
{
    TXRBrowse* b = RViewCtl->RBrowse();
    ColNumerateItem->setChecked(b && b->GetShowNumbers());
    EnableHeaderItem->setChecked(b && b->GetShowHeadings());
    FindNextItem->setEnabled(FindNextBtn->isEnabled());
}

bool TXRViewForm::event(QEvent* event)
{
    // RViewCtl is null early in the constructor and again while the destructor deletes it, and
    // window events can arrive at both times, so it is tested before use. The event goes on to
    // QDialog in either case.
    if (TXRBrowse* b = RViewCtl ? RViewCtl->RBrowse() : nullptr) {
        if (event->type() == QEvent::WindowActivate)
            b->SetFocused(true);
        else if (event->type() == QEvent::WindowDeactivate)
            b->SetFocused(false);
    }
    return QDialog::event(event);
}

void TXRViewForm::contextMenuEvent(QContextMenuEvent* event)
{
    // popup returns at once and the chosen action arrives later by its signal; aboutToShow
    // refreshes the items first.
    PopupMenu->popup(event->globalPos());
}

// ---- TRFindForm

TRFindForm::TRFindForm(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Поиск"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* label = new QLabel(QStringLiteral("Текст для поиска:"));
    TextEdit = new QLineEdit;
    auto* scope = new QGroupBox(QStringLiteral("Область поиска"));
    AllScopeRbtn = new QRadioButton(QStringLiteral("весь отчет"));
    FromCursRbtn = new QRadioButton(QStringLiteral("от позиции курсора"));
    // The two radio buttons exclude each other because the layout gives them the same parent, the
    // group box. One is ticked from the start, so the caller can read this one alone to know the
    // scope.
    AllScopeRbtn->setChecked(true);
    auto* scopeLayout = new QVBoxLayout(scope);
    scopeLayout->addWidget(AllScopeRbtn);
    scopeLayout->addWidget(FromCursRbtn);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(QStringLiteral("Справка"), QDialogButtonBox::HelpRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { OpenHtmlHelp(this, kHelpFile, 15, 113); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(TextEdit);
    layout->addWidget(scope);
    layout->addWidget(buttons);
    // The size is fixed only after the layout is complete, as sizeHint is worked out from its
    // contents.
    setFixedSize(sizeHint());
    TextEdit->setFocus();
}

// ---- TXRPreviewForm

TXRPreviewForm::TXRPreviewForm(QWidget* owner, TPreviewPrinter* printer) : QDialog(owner)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* panel = new QWidget(this);
    panel->setFixedHeight(28);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 0, 4, 0);
    row->addWidget(new QLabel(QStringLiteral("Страница")));
    UpDown1 = Spin(panel);
    row->addWidget(UpDown1);
    lbNumPage = new QLabel(QStringLiteral("из 1"));
    row->addWidget(lbNumPage);
    ZoomToFitBtn = ToolButton(QStringLiteral("Лист"), QStringLiteral("Лист целиком"), panel);
    ZoomToWidthBtn = ToolButton(QStringLiteral("Ширина"), QStringLiteral("По ширине окна"), panel);
    ZoomToMaxBtn = ToolButton(QStringLiteral("100%"), QStringLiteral("Максимальное увеличение"), panel);
    ZoomInBtn = ToolButton(QStringLiteral("+"), QStringLiteral("Крупнее"), panel);
    ZoomOutBtn = ToolButton(QStringLiteral("−"), QStringLiteral("Мельче"), panel);
    FirstBtn = ToolButton(QStringLiteral("|◀"), QStringLiteral("В начало"), panel);
    PrevBtn = ToolButton(QStringLiteral("◀"), QStringLiteral("Предыдущий"), panel);
    NextBtn = ToolButton(QStringLiteral("▶"), QStringLiteral("Следующий"), panel);
    LastBtn = ToolButton(QStringLiteral("▶|"), QStringLiteral("В конец"), panel);
    for (QToolButton* b : {ZoomToFitBtn, ZoomToWidthBtn, ZoomToMaxBtn, ZoomInBtn, ZoomOutBtn, FirstBtn, PrevBtn,
                           NextBtn, LastBtn})
        row->addWidget(b);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("с")));
    UpDownFirst = Spin(panel);
    row->addWidget(UpDownFirst);
    row->addWidget(new QLabel(QStringLiteral("по")));
    UpDownLast = Spin(panel);
    row->addWidget(UpDownLast);
    PrintBtn = ToolButton(QStringLiteral("Печать"), QStringLiteral("Напечатать лист"), panel);
    HelpBtn = ToolButton(QStringLiteral("?"), QStringLiteral("Справка"), panel);
    CloseBtn = ToolButton(QStringLiteral("Выход"), QStringLiteral("Выход"), panel);
    row->addWidget(PrintBtn);
    row->addWidget(HelpBtn);
    row->addWidget(CloseBtn);
    row->addStretch();

    Preview = new TKPreview(this, printer);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addWidget(Preview, 1);
    resize(900, 700);

    // After fitting, the zoom can be any value, so both step buttons are enabled again; a limit
    // reached earlier no longer says anything about the present zoom.
    const auto zoomMode = [this] {
        ZoomInBtn->setEnabled(true);
        ZoomOutBtn->setEnabled(true);
    };
    connect(Preview, &TKPreview::clicked, this, [this, zoomMode] {
        Preview->FitToWidth();
        zoomMode();
    });
    connect(ZoomToFitBtn, &QToolButton::clicked, this, [this, zoomMode] {
        Preview->FitWholePage();
        zoomMode();
    });
    connect(ZoomToWidthBtn, &QToolButton::clicked, this, [this, zoomMode] {
        Preview->FitToWidth();
        zoomMode();
    });
    connect(ZoomToMaxBtn, &QToolButton::clicked, this, [this] {
        Preview->SetZoom(100);
        ZoomInBtn->setEnabled(false);
        ZoomOutBtn->setEnabled(true);
    });
    connect(ZoomInBtn, &QToolButton::clicked, this, [this] { ZoomInBtnClick(); });
    connect(ZoomOutBtn, &QToolButton::clicked, this, [this] { ZoomOutBtnClick(); });
    // A disabled button cannot keep the keyboard focus. Going from page 2 to page 1 disables this
    // one, so the focus moves to the opposite button and the keyboard stays usable; the next-page
    // handler mirrors this.
    connect(PrevBtn, &QToolButton::clicked, this, [this] {
        if (Preview->GetPreviewPage() > 1)
            ShowPage(Preview->GetPreviewPage() - 1);
        if (!PrevBtn->isEnabled())
            NextBtn->setFocus();
    });
    connect(NextBtn, &QToolButton::clicked, this, [this] {
        if (Preview->GetPreviewPage() < m_pageCount)
            ShowPage(Preview->GetPreviewPage() + 1);
        if (!NextBtn->isEnabled())
            PrevBtn->setFocus();
    });
    // The first page always disables this button, so the focus moves without a test.
    connect(FirstBtn, &QToolButton::clicked, this, [this] {
        ShowPage(1);
        LastBtn->setFocus();
    });
    connect(LastBtn, &QToolButton::clicked, this, [this] {
        ShowPage(m_pageCount);
        FirstBtn->setFocus();
    });
    // With 12 sheets a typed 50 is set to 12; that setValue calls this handler again, the inner
    // call shows sheet 12, and the outer one must return so as not to ask for sheet 50. The value
    // > 1 test lets 1 through when there are no sheets, where the correction would also give 1.
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int value) {
        if (value > m_pageCount && value > 1) {
            UpDown1->setValue(std::max(1, m_pageCount));
            return;
        }
        Preview->SetPreviewPage(value);
        UpdateButtons();
    });
    for (QSpinBox* s : {UpDownFirst, UpDownLast})
        CapAt(s, [this] { return m_pageCount; });
    connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
    connect(HelpBtn, &QToolButton::clicked, this, [this] { OpenHtmlHelp(this, kHelpFile, 15, 114); });
    connect(CloseBtn, &QToolButton::clicked, this, &QDialog::close);

    Preview->SetPreviewPage(1);
    Preview->FitWholePage();
    {
        const QSignalBlocker block(UpDown1);
        UpDown1->setValue(1);
    }
    // The count is read once, so the sheets must be recorded before the window is made. Until this
    // line m_pageCount is 0 and the caps let everything through.
    m_pageCount = printer->PageCount();
    lbNumPage->setText(QStringLiteral("из ") + QString::number(m_pageCount));
    UpdateButtons();
    // Together with the 1 in the first field this makes the whole document the default range; an
    // empty one still shows 1, the field's minimum.
    UpDownLast->setValue(std::max(1, m_pageCount));
}

// Compares the current page with both ends. With one sheet or none, all four buttons are off. It
// has to run after each change of page, as the focus moves in the handlers read these states.
void TXRPreviewForm::UpdateButtons()
{
    const int page = Preview->GetPreviewPage();
    PrevBtn->setEnabled(page > 1);
    FirstBtn->setEnabled(page > 1);
    NextBtn->setEnabled(page < m_pageCount);
    LastBtn->setEnabled(page < m_pageCount);
}

// Moves the preview and then makes the page box agree. The box's signal is blocked, otherwise its
// handler would set the same page a second time. The page is not checked here; callers keep it
// between 1 and the count.
void TXRPreviewForm::ShowPage(int page)
{
    Preview->SetPreviewPage(page);
    const QSignalBlocker block(UpDown1);
    UpDown1->setValue(page);
    UpdateButtons();
}

// Steps by 10 up to 100: from 95 the sum is 105, which becomes 100 and disables the button. The
// opposite button is enabled first, because a disabled one would not accept the focus given to it
// at the limit.
void TXRPreviewForm::ZoomInBtnClick()
{
    int z = Preview->Zoom() + 10;
    ZoomOutBtn->setEnabled(true);
    if (z >= 100) {
        z = 100;
        ZoomInBtn->setEnabled(false);
        ZoomOutBtn->setFocus();
    }
    Preview->SetZoom(z);
}

// The mirror of zooming in, with 10 as the floor: from 15 the result 5 becomes 10, and from 20 the
// floor is met exactly; both disable the button.
void TXRPreviewForm::ZoomOutBtnClick()
{
    int z = Preview->Zoom() - 10;
    ZoomInBtn->setEnabled(true);
    if (z <= 10) {
        z = 10;
        ZoomOutBtn->setEnabled(false);
        ZoomInBtn->setFocus();
    }
    Preview->SetZoom(z);
}

void TXRPreviewForm::PrintBtnClick()
{
    // Sheet n of the preview is page index n - 1.
    if (Printout)
        Printout->Print(this, false, UpDownFirst->value() - 1, UpDownLast->value() - 1);
}

// ---- TPrintDlgForm

TPrintDlgForm::TPrintDlgForm(QWidget* owner) : QDialog(owner)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    PrinterGrBox = new QGroupBox(QStringLiteral("Принтер"));
    PrinterNamePanel = new QLabel;
    PrinterNamePanel->setFrameShape(QFrame::Panel);
    PrinterNamePanel->setFrameShadow(QFrame::Sunken);
    auto* printerRow = new QHBoxLayout(PrinterGrBox);
    printerRow->addWidget(PrinterNamePanel, 1);

    auto* size = new QGroupBox(QStringLiteral(" Размеры отчета "));
    PageCountLabel = new QLabel(QStringLiteral("0"));
    FrgmCountLabel = new QLabel(QStringLiteral("0"));
    auto* sizeGrid = new QGridLayout(size);
    sizeGrid->addWidget(new QLabel(QStringLiteral("Кол-во страниц:")), 0, 0);
    sizeGrid->addWidget(PageCountLabel, 0, 1);
    sizeGrid->addWidget(new QLabel(QStringLiteral("Кол-во фрагментов страницы:")), 1, 0);
    sizeGrid->addWidget(FrgmCountLabel, 1, 1);

    edCopies = Spin(this);
    auto* copies = new QHBoxLayout;
    copies->addWidget(new QLabel(QStringLiteral("Число копий:")));
    copies->addWidget(edCopies);
    copies->addStretch();

    PrtInfoGrBox = new QGroupBox(QStringLiteral(" Печатать "));
    edPageFrom = Spin(this);
    edFrgmFrom = Spin(this);
    edPageTo = Spin(this);
    edFrgmTo = Spin(this);
    auto* range = new QGridLayout(PrtInfoGrBox);
    range->addWidget(new QLabel(QStringLiteral("Со страницы")), 0, 0);
    range->addWidget(edPageFrom, 0, 1);
    range->addWidget(new QLabel(QStringLiteral("фрагмент")), 0, 2);
    range->addWidget(edFrgmFrom, 0, 3);
    range->addWidget(new QLabel(QStringLiteral("По страницу")), 1, 0);
    range->addWidget(edPageTo, 1, 1);
    range->addWidget(new QLabel(QStringLiteral("фрагмент")), 1, 2);
    range->addWidget(edFrgmTo, 1, 3);
    // The caps read m_pages and m_fragments when a value changes, so they follow each UpdateSize
    // without being connected again.
    CapAt(edPageFrom, [this] { return m_pages; });
    CapAt(edPageTo, [this] { return m_pages; });
    CapAt(edFrgmFrom, [this] { return m_fragments; });
    CapAt(edFrgmTo, [this] { return m_fragments; });

    SetupBtn = new QPushButton(QStringLiteral("&Настройка печати..."));
    PrintBtn = new QPushButton(QStringLiteral("&Печать"));
    PreviewBtn = new QPushButton(QStringLiteral("Просмотр пе&чати..."));
    ViewBtn = new QPushButton(QStringLiteral("Просмотр &данных..."));
    DiagramBtn = new QPushButton(QStringLiteral("Диаграмма..."));
    HelpBtn = new QPushButton(QStringLiteral("&Справка"));
    CancelBtn = new QPushButton(QStringLiteral("&Выход"));
    PrintBtn->setDefault(true);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {PrintBtn, PreviewBtn, SetupBtn, ViewBtn, DiagramBtn, HelpBtn, CancelBtn})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(PrinterGrBox);
    left->addWidget(size);
    left->addLayout(copies);
    left->addWidget(PrtInfoGrBox);
    left->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    // Closes the dialog after an automatic print. PrintNow can run inside a window event, so the
    // closing is left to the event loop and does not happen in the middle of that event.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { done(QDialog::Accepted); });
    // Qt does not support exceptions passing out of a slot through its event loop, so this handler
    // and the two below turn them into a message. PrintBtnClick has already recorded the failure
    // in Result by then.
    connect(PrintBtn, &QPushButton::clicked, this, [this] {
        try {
            PrintBtnClick();
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    });
    connect(PreviewBtn, &QPushButton::clicked, this, [this] {
        try {
            PreviewBtnClick();
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    });
    connect(SetupBtn, &QPushButton::clicked, this, [this] {
        try {
            SetupBtnClick();
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    });
    connect(ViewBtn, &QPushButton::clicked, this, [this] { ViewBtnClick(); });
    connect(DiagramBtn, &QPushButton::clicked, this, [this] { DiagramBtnClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { OpenHtmlHelp(this, kHelpFile, 15, 111); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    ShowModal = [](QDialog& d) { d.exec(); };
    PrintBtn->setFocus();  // the active control
}

TPrintDlgForm::~TPrintDlgForm() = default;

// Must be called before the dialog is shown, since the buttons work through m_report and
// m_printout without testing them. The report is borrowed and has to outlive the dialog.
void TPrintDlgForm::SetReport(TXReport& report)
{
    const TWaitCursor wait;
    m_report = &report;
    const TXRInfo& info = report.Template();
    DiagramBtn->setEnabled(info.SourceKind != 2 || report.CallerFilled > 0);
    setWindowTitle(QStringLiteral("Печать отчета:  ") + report.Title);
    WidenToTitle(this);
    // Comes after the chart button's own rule above and overrides it: for this kind the button
    // stays off whatever the data source is.
    if (info.TemplateKind == 3)
        for (QWidget* w : std::initializer_list<QWidget*>{SetupBtn, ViewBtn, DiagramBtn, PrinterGrBox})
            w->setEnabled(false);
    // The printout has to exist before UpdateSize, which calls its Prepare.
    m_printout = std::make_unique<TXRPrintout>(report);
    UpdateSize();
}

// Lays the report out again for the current printer and resets the range to everything. It runs at
// the start and after the print settings are changed, because another printer or paper can change
// the number of pages; a range typed before that is replaced.
void TPrintDlgForm::UpdateSize()
{
    TPrtInfo& settings = m_report->GetPrtInfo();
    if (settings.SelectPrinter(false)) {
        PrinterNamePanel->setText(QStringLiteral(" ") + settings.PrinterName);
        {
            const TWaitCursor wait;
            // Both counts are filled in by reference and are the limits for the fields, the caps
            // and ReadRange from here on.
            m_printout->Prepare(m_pages, m_fragments);
        }
        PageCountLabel->setText(QString::number(m_pages));
        FrgmCountLabel->setText(QString::number(m_fragments));
        // The special text is cleared first, or a value of 1 would still show as blank after a
        // spell without a printer. For 12 pages of 2 fragments the range becomes 1/1 to 12/2; with
        // a single page or fragment its pair of fields is fixed at 1 and disabled.
        const auto set = [](QSpinBox* edit, int value, bool enabled) {
            const QSignalBlocker block(edit);
            edit->setSpecialValueText(QString());
            edit->setValue(value);
            edit->setEnabled(enabled);
        };
        set(edPageFrom, 1, m_pages > 1);
        set(edPageTo, std::max(m_pages, 1), m_pages > 1);
        set(edFrgmFrom, 1, m_fragments > 1);
        set(edFrgmTo, std::max(m_fragments, 1), m_fragments > 1);
        PrintBtn->setEnabled(true);
        PreviewBtn->setEnabled(true);
        return;
    }
    // Without a printer there is nothing to count: zero counts switch the caps off, and printing
    // and preview stay disabled until the settings lead to a printer.
    m_pages = m_fragments = 0;
    PrinterNamePanel->clear();
    PageCountLabel->clear();
    FrgmCountLabel->clear();
    // The special text is a blank and not an empty string, because Qt takes an empty one to mean
    // that there is no special text and would show the 1.
    for (QSpinBox* edit : {edPageFrom, edFrgmFrom, edPageTo, edFrgmTo}) {
        const QSignalBlocker block(edit);
        // Shown empty: the lowest value stands for "nothing".
        edit->setSpecialValueText(QStringLiteral(" "));
        edit->setValue(edit->minimum());
        edit->setEnabled(false);
    }
    PrintBtn->setEnabled(false);
    PreviewBtn->setEnabled(false);
}

// Checks the four fields against the counts of the last UpdateSize and writes the clamped range
// back to them. PrintOrPreview reads the fields again afterwards, so what is printed is what the
// user sees. A refused range gives a message, puts the focus on the first field and returns false.
bool TPrintDlgForm::ReadRange()
{
    TXRPrintRange range{edPageFrom->value(), edFrgmFrom->value(), edPageTo->value(), edFrgmTo->value()};
    if (!range.Clamp(m_pages, m_fragments)) {
        ShowErrorMessage(QStringLiteral("Неправильно заданы начало и конец печати."));
        edPageFrom->setFocus();
        return false;
    }
    edPageFrom->setValue(range.PageFrom);
    edFrgmFrom->setValue(range.FragmentFrom);
    edPageTo->setValue(range.PageTo);
    edFrgmTo->setValue(range.FragmentTo);
    return true;
}

void TPrintDlgForm::PrintOrPreview(bool preview)
{
    // A start while the printout is at work (a click queued before it
    // began) would run a second document on the same printer.
    if (m_running || !ReadRange())
        return;
    m_running = true;
    // The guard clears the flag on every way out, exceptions included; otherwise one failed print
    // would block all later ones in this dialog.
    const auto done = qScopeGuard([this] { m_running = false; });
    // A preview leaves the copies in the report's settings alone; they are stored only when paper
    // is asked for.
    if (!preview)
        m_report->GetPrtInfo().Copies = edCopies->value();
    // Each page and fragment pair becomes one page index, the numbering that Print works with. The
    // fields hold checked values by now, as ReadRange has run.
    const int32_t first = m_printout->PageToIndex(edPageFrom->value(), edFrgmFrom->value());
    const int32_t last = m_printout->PageToIndex(edPageTo->value(), edFrgmTo->value());
    m_printout->Print(this, preview, first, last);
}

void TPrintDlgForm::PrintBtnClick()
{
    try {
        PrintOrPreview(false);
    } catch (...) {
        // Only an untouched 0 becomes 1: if an earlier print in the same dialog succeeded, a later
        // failure does not take its 2 away.
        if (Result == 0)
            Result = 1;
        // Passed on so that the button's handler or PrintNow can show the message.
        throw;
    }
    if (!m_printout->PrintCancelled())
        Result = 2;
}

// Leaves Result as it is: looking at the preview does not count as printing for the caller.
void TPrintDlgForm::PreviewBtnClick()
{
    PrintOrPreview(true);
}

void TPrintDlgForm::SetupBtnClick()
{
    TPrtInfo& settings = m_report->GetPrtInfo();
    const TXRInfo& info = m_report->Template();
    bool offerSave = true;
    // Settings with no place of their own are filed under the report's alias. Saving is then
    // offered only if the template is not new.
    if (settings.SettingsPath.isEmpty() || settings.SettingsPath == QStringLiteral("0")) {
        settings.SettingsPath = m_report->RepAlias;
        settings.SettingsFile.clear();
        offerSave = !info.IsNew;
    }
    const int result = EditPrintSettings(this, &settings, m_report->Title, offerSave);
    // Lets queued events through, repaints among them, before the layout below is worked out
    // again.
    QCoreApplication::processEvents();
    // Zero ends here with the old layout. Any other result recounts the pages below, but only 2
    // also stores the settings.
    if (result == 0)
        return;
    if (result == 2) {
        // Outside the editor the settings of a catalogue report are kept apart from its template,
        // under its alias: for an alias SALES the path is REP_PRT_INFO\SALES. A report with no
        // catalogue item skips both branches and saves under the file and path it already has.
        if (info.Item && !info.EditorMode) {
            settings.SettingsFile = QStringLiteral("CONFIG.DAT");
            settings.SettingsPath = QStringLiteral("REP_PRT_INFO\\") + info.Alias;
        } else if (info.Item) {
            // Open in the template editor from a file below the writable
            // ones: the template moves into a writable file first, and its
            // settings go with it.
            TReportMan* catalogue = GetReportMan();
            if (catalogue && info.Item->Priority < GetReadOnlyThreshold(catalogue->UsePriorities)) {
                // The template is loaded afresh from the catalogue and that copy is saved, so
                // edits still open in the editor are not written along with it.
                TXRInfo stored;
                catalogue->LoadReportItem(info.Item, stored, false);
                catalogue->SaveReport(stored);
                // The saved copy names the file the template now lives in; if it carries no item,
                // the old file name is used.
                settings.SettingsFile = stored.Item ? stored.Item->DatFile : info.Item->DatFile;
            }
        }
        // Comes after the choice of file and path above, which decides where the settings land.
        settings.Save();
    }
    UpdateSize();
}

void TPrintDlgForm::ViewBtnClick()
{
    m_report->NonModalView = false;
    m_report->ShowView(this);
}

void TPrintDlgForm::DiagramBtnClick()
{
    // The chart window lives on the stack for this call only, so a replaced ShowModal must be
    // finished with it when it returns.
    TSettingsChart chart(this, *m_report);
    ShowModal(chart);
}

// The print without a click. It is called from an event handler or a timer, so it catches
// exceptions itself. The closing timer starts in any case: after a failure or a cancelled print
// the dialog goes away as well, and the caller learns the outcome from Result.
void TPrintDlgForm::PrintNow()
{
    try {
        PrintBtnClick();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    Timer1->start();
}

void TPrintDlgForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (PrintAtOnce) {
        // Two triggers wait on this flag, the activation of the window and the queued call below.
        // Whichever comes first clears it, so the report is printed once.
        m_printOnActivate = true;
        // Offscreen and on some window systems no activation comes: the
        // print starts from the event queue then.
        QTimer::singleShot(0, this, [this] {
            if (m_printOnActivate) {
                m_printOnActivate = false;
                PrintNow();
            }
        });
        return;
    }
    // With no printer the preview button is disabled, and the setting for an automatic preview is
    // not even read.
    if (!PreviewBtn->isEnabled() || !PreviewBtn->isVisible())
        return;
    int automatic = 0;
    try {
        if (!ReadConfigInteger(QStringLiteral("cfg_APreview"), automatic))
            automatic = 0;
    } catch (const std::exception&) {
        automatic = 0;  // no parameters to ask: the preview waits for the button
    }
    // The click is queued so that the dialog is on screen before the preview opens over it, and it
    // goes through the button's own handler, which shows any exception. With the button as context
    // the call is dropped if the dialog is gone by then.
    if (automatic != 0)
        QTimer::singleShot(0, PreviewBtn, &QPushButton::click);
}

bool TPrintDlgForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && m_printOnActivate) {
        // Cleared before printing, because events are let through between sheets: a further
        // activation, or the queued call from showEvent, would otherwise start the print again.
        m_printOnActivate = false;
        PrintNow();
    }
    return QDialog::event(event);
}

// ---- the destination of a print

bool AskPrintDestination(QWidget* owner, QPrinter& device)
{
    return AskPdfFile(owner, device, QStringLiteral("Сохранить отчет в файл PDF"));
}

// ---- registration

void RegisterReportPrintWindows()
{
    // The registry is given the addresses of file-wide objects, so they exist before the first
    // call and nothing has to be freed. Until this runs, report code finds none of these windows.
    TService<IReportView>::Register(&g_views);
    TService<IReportPrintDialog>::Register(&g_printDialog);
    TService<IReportFindRequest>::Register(&g_find);
}

void ReleaseReportPrintWindows()
{
    // Undoes the registration in reverse order, naming the same objects. Windows still open are
    // not closed by this.
    TService<IReportFindRequest>::Unregister(&g_find);
    TService<IReportPrintDialog>::Unregister(&g_printDialog);
    TService<IReportView>::Unregister(&g_views);
}
