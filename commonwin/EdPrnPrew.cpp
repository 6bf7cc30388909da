/*
 * Shows the recorded pages of a print job in a dialog and prints a chosen range of them. The
 * navigation buttons and the page field both go through ShowPage, which moves the preview, writes
 * the number back into sePage and refreshes the buttons. The preview holds the current page and
 * zoom, and the handlers read them back from it. Printing goes to the job, not to the recorded
 * pages. FormShow sets the starting state, once at the end of construction and once more on the
 * first show.
 */
#include "commonwin/EdPrnPrew.h"

#include "commonwin/Glyphs.h"
#include "commonwin/Help.h"
#include "common/MessageBox.h"
#include "commonwin/PreviewPrinter.h"
#include "commonwin/TextPrint.h"
#include "platform/Exception.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* GlyphButton(QWidget* parent, TGlyph glyph, const QString& hint, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(MakeGlyph(glyph));
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    b->setToolTip(hint);
    b->setFixedSize(26, 26);
    // Tab reaches the buttons whatever the desktop's Tab setting (some leave
    // tool buttons out of the Tab order).
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QFrame* Separator(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    return f;
}

} // namespace

// The page count and the number of copies are read here once, so the recording must be complete
// before the dialog is built. The recorder must not be null; a null job is accepted and leaves a
// preview that cannot print.
TFEdPrnPrew::TFEdPrnPrew(TEditPrn* job, TPreviewPrinter* recorder, QWidget* parent)
    : QDialog(parent), PageCount(recorder->PageCount()), Job(job)
{
    setObjectName(QStringLiteral("FEdPrnPrew"));
    setWindowTitle(QStringLiteral("Предварительный просмотр печати"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setWindowState(Qt::WindowMaximized);
    resize(900, 700);
    Copies = quint16(job ? job->Copies : 1);

    auto* top = new QFrame(this);
    top->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);

    sbFirst = GlyphButton(top, TGlyph::First, QStringLiteral("В начало"), "sbFirst");
    sbPrev = GlyphButton(top, TGlyph::Prev, QStringLiteral("Предыдущий"), "sbPrev");
    sePage = new QSpinBox(top);
    sePage->setRange(1, 999);
    lbNumPage = new QLabel(top);
    lbNumPage->setObjectName(QStringLiteral("lbNumPage"));
    lbNumPage->setMinimumWidth(50);
    sbNext = GlyphButton(top, TGlyph::Next, QStringLiteral("Следующий"), "sbNext");
    sbLast = GlyphButton(top, TGlyph::Last, QStringLiteral("В конец"), "sbLast");
    sbWhole = GlyphButton(top, TGlyph::WholePage, QStringLiteral("Лист целиком"), "sbWhole");
    sbWidth = GlyphButton(top, TGlyph::PageWidth, QStringLiteral("По ширине окна"), "sbWidth");
    sbZoomIn = GlyphButton(top, TGlyph::ZoomIn, QStringLiteral("Крупнее"), "sbZoomIn");
    sbZoomOut = GlyphButton(top, TGlyph::ZoomOut, QStringLiteral("Мельче"), "sbZoomOut");
    sbMax = GlyphButton(top, TGlyph::MaxZoom, QStringLiteral("Максимальное увличение"), "sbMax");
    seFrom = new QSpinBox(top);
    seFrom->setRange(1, 999);
    seTo = new QSpinBox(top);
    seTo->setRange(1, 999);
    sbPrint = GlyphButton(top, TGlyph::Print, QStringLiteral("Напечатать"), "sbPrint");
    sbHelp = GlyphButton(top, TGlyph::Help, QStringLiteral("Справка"), "sbHelp");
    sbExit = GlyphButton(top, TGlyph::Exit, QStringLiteral("Выход"), "sbExit");

    row->addWidget(sbFirst);
    row->addWidget(sbPrev);
    row->addSpacing(4);
    row->addWidget(new QLabel(QStringLiteral("Страница"), top));
    row->addWidget(sePage);
    row->addWidget(lbNumPage);
    row->addWidget(sbNext);
    row->addWidget(sbLast);
    row->addWidget(Separator(top));
    row->addWidget(sbWhole);
    row->addWidget(sbWidth);
    row->addWidget(sbZoomIn);
    row->addWidget(sbZoomOut);
    row->addWidget(sbMax);
    row->addWidget(Separator(top));
    row->addWidget(new QLabel(QStringLiteral("С"), top));
    row->addWidget(seFrom);
    row->addWidget(new QLabel(QStringLiteral("по"), top));
    row->addWidget(seTo);
    row->addWidget(sbPrint);
    row->addWidget(Separator(top));
    row->addWidget(sbHelp);
    row->addStretch(1);
    row->addWidget(sbExit);

    Preview = new TKPreview(this, recorder);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(top);
    lay->addWidget(Preview, 1);

    connect(sbFirst, &QToolButton::clicked, this, &TFEdPrnPrew::sbFirstClick);
    connect(sbLast, &QToolButton::clicked, this, &TFEdPrnPrew::sbLastClick);
    connect(sbPrev, &QToolButton::clicked, this, &TFEdPrnPrew::sbPrevClick);
    connect(sbNext, &QToolButton::clicked, this, &TFEdPrnPrew::sbNextClick);
    // From here on a setValue made by the code would run the handler too, which is why the methods
    // below block a spin box's signals before they write to it.
    connect(sePage, &QSpinBox::valueChanged, this, &TFEdPrnPrew::sePageChange);
    connect(seFrom, &QSpinBox::valueChanged, this, &TFEdPrnPrew::seFromChange);
    connect(seTo, &QSpinBox::valueChanged, this, &TFEdPrnPrew::seToChange);
    connect(sbZoomIn, &QToolButton::clicked, this, &TFEdPrnPrew::sbZoomInClick);
    connect(sbZoomOut, &QToolButton::clicked, this, &TFEdPrnPrew::sbZoomOutClick);
    connect(sbWhole, &QToolButton::clicked, this, &TFEdPrnPrew::sbWholeClick);
    connect(sbWidth, &QToolButton::clicked, this, &TFEdPrnPrew::sbWidthClick);
    connect(sbMax, &QToolButton::clicked, this, &TFEdPrnPrew::sbMaxClick);
    connect(sbPrint, &QToolButton::clicked, this, &TFEdPrnPrew::sbPrintClick);
    connect(sbHelp, &QToolButton::clicked, this, &TFEdPrnPrew::sbHelpClick);
    connect(sbExit, &QToolButton::clicked, this, &TFEdPrnPrew::sbExitClick);
    connect(Preview, &TKPreview::clicked, this, &TFEdPrnPrew::sbWidthClick);
    auto* printKey = new QAction(this);
    printKey->setShortcut(QKeySequence::Print);
    printKey->setShortcutContext(Qt::WindowShortcut);
    addAction(printKey);
    connect(printKey, &QAction::triggered, this, &TFEdPrnPrew::sbPrintClick);

    FormShow();
}

void TFEdPrnPrew::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show resets page and zoom; a later one keeps the place the user had reached.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFEdPrnPrew::FormShow()
{
    {
        const QSignalBlocker b(sePage);
        sePage->setValue(1);
    }
    Preview->SetPreviewPage(1);
    Preview->SetZoom(60);
    sbZoomIn->setEnabled(true);
    sbZoomOut->setEnabled(true);
    lbNumPage->setText(QStringLiteral("из  ") + QString::number(PageCount));
    UpdateNavigation();
    const QSignalBlocker b(seTo);
    // An empty recording still gives 1, the lowest value the field accepts. With 12 pages the
    // range to print starts as 1 to 12, as seFrom rests at its own minimum.
    seTo->setValue(std::max(1, PageCount));
}

// With sePage's signals unblocked, its valueChanged would come back here through sePageChange. The
// preview is set first because UpdateNavigation asks it for the page.
void TFEdPrnPrew::ShowPage(int n)
{
    Preview->SetPreviewPage(n);
    {
        const QSignalBlocker b(sePage);
        sePage->setValue(n);
    }
    UpdateNavigation();
}

// On page 1 of 5 only the forward pair is enabled, on page 5 only the backward pair; with a single
// page all four are off.
void TFEdPrnPrew::UpdateNavigation()
{
    const int page = Preview->GetPreviewPage();
    sbPrev->setEnabled(page > 1);
    sbFirst->setEnabled(page > 1);
    sbNext->setEnabled(page < PageCount);
    sbLast->setEnabled(page < PageCount);
}

// Pulls a typed number down to the last page and returns the result: 9 typed with 5 pages becomes
// 5. With no pages it becomes 1, not 0. The correction is written with signals blocked, so the
// calling handler does not run a second time.
int TFEdPrnPrew::BoundPage(QSpinBox* spin)
{
    int v = spin->value();
    if (v > PageCount && v > 1) {
        v = std::max(1, PageCount);
        const QSignalBlocker b(spin);
        spin->setValue(v);
    }
    return v;
}

void TFEdPrnPrew::sbFirstClick()
{
    ShowPage(1);
    // ShowPage has just disabled the button that was pressed, so the focus passes to its opposite
    // and the keyboard can go on from there.
    sbLast->setFocus();
}

void TFEdPrnPrew::sbLastClick()
{
    ShowPage(std::max(1, PageCount));
    sbFirst->setFocus();
}

void TFEdPrnPrew::sbPrevClick()
{
    const int page = Preview->GetPreviewPage();
    if (page > 1)
        ShowPage(page - 1);
    if (!sbPrev->isEnabled())
        sbNext->setFocus();
}

void TFEdPrnPrew::sbNextClick()
{
    const int page = Preview->GetPreviewPage();
    if (page < PageCount)
        ShowPage(page + 1);
    if (!sbNext->isEnabled())
        sbPrev->setFocus();
}

void TFEdPrnPrew::sePageChange()
{
    ShowPage(BoundPage(sePage));
}

void TFEdPrnPrew::seFromChange()
{
    BoundPage(seFrom);
}

void TFEdPrnPrew::seToChange()
{
    BoundPage(seTo);
}

void TFEdPrnPrew::sbZoomInClick()
{
    // Steps of 20 up to 100: 60 gives 80, then 100, and 90 also stops at 100. On reaching the
    // limit the button goes off.
    const int z = std::min(100, Preview->Zoom() + 20);
    Preview->SetZoom(z);
    if (z >= 100)
        sbZoomIn->setEnabled(false);
    sbZoomOut->setEnabled(true);
}

void TFEdPrnPrew::sbZoomOutClick()
{
    const int z = Preview->Zoom();
    // Below 40 a full step would pass the lower limit, so 35 goes to 20, not 15, and the button is
    // turned off there.
    if (z >= 40) {
        Preview->SetZoom(z - 20);
    } else {
        Preview->SetZoom(20);
        sbZoomOut->setEnabled(false);
    }
    sbZoomIn->setEnabled(true);
}

void TFEdPrnPrew::sbWholeClick()
{
    Preview->FitWholePage();
    // The fitted zoom can fall outside the range of the zoom buttons, so it is brought back into
    // 20 to 100: a fit of 130 becomes 100, one of 12 becomes 20.
    Preview->SetZoom(std::clamp(Preview->Zoom(), 20, 100));
    sbZoomIn->setEnabled(true);
    sbZoomOut->setEnabled(true);
}

void TFEdPrnPrew::sbWidthClick()
{
    Preview->FitToWidth();
    Preview->SetZoom(std::clamp(Preview->Zoom(), 20, 100));
    sbZoomIn->setEnabled(true);
    sbZoomOut->setEnabled(true);
}

void TFEdPrnPrew::sbMaxClick()
{
    Preview->SetZoom(100);
    sbZoomIn->setEnabled(false);
    sbZoomOut->setEnabled(true);
}

void TFEdPrnPrew::sbPrintClick()
{
    if (!Job)
        return;
    try {
        // Each copy is a print run of its own, and 0 copies still prints one. An exception ends
        // the loop, so the remaining copies are not tried and the user gets one message.
        for (int copy = 0; copy < std::max<int>(1, Copies); ++copy)
            Job->PrintLines(false, seFrom->value(), seTo->value());
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
}

void TFEdPrnPrew::sbHelpClick()
{
    OpenHtmlHelp(this, FrameworkHelpFileName(), HH_HELP_CONTEXT, 114);
}

void TFEdPrnPrew::sbExitClick()
{
    close();
}
