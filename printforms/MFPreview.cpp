/*
 * Shows the pages of a print run on the screen, with zoom, and prints them. The page source is
 * called with the interpreter, the printer settings, a page number and a picture to draw into, or
 * null when the page is just stepped over. GoToPage and the painting ask it for the current page,
 * UpdatePageSize takes the paper size from the settings, and SetZoom sizes the page box and scroll
 * area from that. The window works on m_copy; done() hands changes back to the caller's settings.
 */
#include "printforms/MFPreview.h"

#include "common/MessageBox.h"
#include "common/NumUtils.h"
#include "common/SysUtils.h"
#include "commonwin/ModalRun.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QImage>
#include <QPicture>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include <cmath>

namespace {

QCursor ZoomInCursor()
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(2, 2, 18, 18);
    p.drawLine(10, 6, 10, 16);
    p.drawLine(5, 11, 15, 11);
    p.setPen(QPen(Qt::black, 4));
    p.drawLine(18, 18, 29, 29);
    return QCursor(picture, 11, 11);
}

}  // namespace

TPVPanel::TPVPanel(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

TPVCombo::TPVCombo(QWidget* parent) : QComboBox(parent)
{
    // activated comes from the user's choice, also of the item already current, and not from texts
    // set by code, so SetZoom doesn't call itself through it.
    connect(this, &QComboBox::activated, this, [this] { emit OnSelEndOk(this); });
}

void TPVCombo::showPopup()
{
    view()->setMinimumWidth(width() + 80);
    QComboBox::showPopup();
}

// The page drawn without erasing first.
class TPVPaintBox : public QWidget {
public:
    TPVPaintBox(TMFPreview* preview, QWidget* parent) : QWidget(parent), m_preview(preview)
    {
        // Qt no longer paints a background, so PaintPage has to cover the whole box.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override { m_preview->PaintPage(this); }
    void mousePressEvent(QMouseEvent* event) override { m_preview->PageMouseDown(event); }

private:
    TMFPreview* m_preview;
};

TMFPreview::TMFPreview(const TPageSource& source, TPrintInterpr* interpreter, TWizPrinter& setup, QWidget* owner)
    : QDialog(owner), m_source(source), m_interpreter(interpreter), m_setup(setup), m_copy(setup)
{
    setObjectName(QStringLiteral("MFPreview"));
    setWindowTitle(QStringLiteral("Просмотр"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(800, 600);
    QPalette workspace = palette();
    workspace.setColor(QPalette::Window, palette().color(QPalette::Dark));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(29);
    const auto button = [this](const QString& name, const QString& caption, int left, int width) {
        auto* b = new QToolButton(Panel1);
        b->setObjectName(name);
        b->setText(caption);
        b->setGeometry(left, 2, width, 25);
        return b;
    };
    PrintButton = button(QStringLiteral("PrintButton"), QStringLiteral("Печать"), 2, 44);
    PrintButton->setStyleSheet(QStringLiteral("color: red"));
    PrintButton->setToolTip(QStringLiteral("Print"));
    SetupButton = button(QStringLiteral("SetupButton"), QStringLiteral("Свойства"), 116, 70);
    SetupButton->setVisible(false);
    SetupButton->setEnabled(false);
    sbPrev = button(QStringLiteral("sbPrev"), QStringLiteral("Предыдущая"), 190, 90);
    sbNext = button(QStringLiteral("sbNext"), QStringLiteral("Следующая"), 282, 90);
    sbClose = button(QStringLiteral("sbClose"), QStringLiteral("Выход"), 374, 60);

    sbPV = new QScrollArea(this);
    sbPV->setObjectName(QStringLiteral("sbPV"));
    sbPV->setFrameShape(QFrame::NoFrame);
    sbPV->setWidgetResizable(false);
    sbPV->setBackgroundRole(QPalette::Dark);
    auto* content = new QWidget;
    content->setPalette(workspace);
    content->setAutoFillBackground(true);
    sbPV->setWidget(content);

    PagePanel = new TPVPanel(content);
    PagePanel->move(16, 16);
    PaintBox = new TPVPaintBox(this, PagePanel);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));

    cbScale = new TPVCombo(Panel1);
    cbScale->setObjectName(QStringLiteral("cbScale"));
    cbScale->setEditable(true);
    cbScale->setInsertPolicy(QComboBox::NoInsert);
    cbScale->setGeometry(48, 2, 65, 21);
    cbScale->setMaxVisibleItems(9);
    cbScale->addItems({"200%", "150%", "100%", "75%", "50%", "20%"});
    cbScale->installEventFilter(this);
    cbScale->lineEdit()->installEventFilter(this);
    connect(cbScale, &TPVCombo::OnSelEndOk, this, [this] {
        cbScale->setEditText(cbScale->currentText());
        ApplyZoomText();
    });

    connect(PrintButton, &QToolButton::clicked, this, &TMFPreview::PrintButtonClick);
    connect(SetupButton, &QToolButton::clicked, this, &TMFPreview::SetupButtonClick);
    connect(sbNext, &QToolButton::clicked, this, [this] { GoToPage(m_page + 1); });
    connect(sbPrev, &QToolButton::clicked, this, [this] {
        if (m_page > 1)
            GoToPage(m_page - 1);
    });
    connect(sbClose, &QToolButton::clicked, this, &QDialog::close);

    GoToPage(1);
    UpdatePageSize(false);
    SetZoom(75);
}

TMFPreview::~TMFPreview() = default;

void TMFPreview::GoToPage(int n)
{
    if (n == m_page || n < 1)
        return;
    m_page = n;
    // No picture yet: this steps the source to the page, and PaintPage draws it later.
    m_source(m_interpreter, m_copy, m_page, nullptr);
    PaintBox->update();
}

void TMFPreview::UpdatePageSize(bool restart)
{
    if (restart) {
        int start = 0;
        m_source(m_interpreter, m_copy, start, nullptr);
    }
    m_pageSize = QSize(m_copy.GetPageWidthPx(false), m_copy.GetPageHeightPx(false));
    if (m_zoom == 0)
        PagePanel->resize(m_pageSize);
    else
        PagePanel->resize(int(m_pageSize.width() * m_zoom), int(m_pageSize.height() * m_zoom));
    PaintBox->resize(PagePanel->size());
    PaintBox->setCursor(ZoomInCursor());
    PaintBox->update();
}

void TMFPreview::SetZoom(double value, int x, int y)
{
    // Whole percents between 20 and 800: 12.4 becomes 12 and then 20, and a value that is no
    // number gives 20 as well.
    double zoom = std::isnan(value) ? 20 : RoundValue(value, 0);
    zoom = std::clamp(zoom, 20.0, 800.0);
    m_zoom = zoom;
    const int width = int(m_pageSize.width() * zoom / 100);
    const int height = int(m_pageSize.height() * zoom / 100);

    // The scroll box's ranges are the page and a border of 16 around it; the
    // view keeps its place in the page, or centres on a clicked point.
    QWidget* content = sbPV->widget();
    const QSize oldRange = content->size();
    const QSize range(width + 32, height + 32);
    // The client area is what the scroll bars the new ranges need leave.
    QSize view = sbPV->maximumViewportSize();
    const int bar = sbPV->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Each bar takes room from the other direction, so one can bring on the other. With a view of
    // 800 x 600, bars of 16 and a range of 820 x 590, the width needs a bar; 590 then no longer
    // fits into 584, and the view left is 784 x 584.
    const bool needV = range.height() > view.height();
    const bool needH = range.width() > view.width() - (needV ? bar : 0);
    view -= QSize(needV || (needH && range.height() > view.height() - bar) ? bar : 0, needH ? bar : 0);
    content->resize(std::max(range.width(), view.width()), std::max(range.height(), view.height()));
    QScrollBar* vertical = sbPV->verticalScrollBar();
    QScrollBar* horizontal = sbPV->horizontalScrollBar();
    // Set before the values, which would otherwise be cut to the old range.
    vertical->setRange(0, std::max(0, content->height() - view.height()));
    horizontal->setRange(0, std::max(0, content->width() - view.width()));
    if (oldRange.height() > 0) {
        // The old position as a share: 300 of 1000 is 0.3, which is 450 when the range grows to
        // 1500.
        const double at = double(vertical->value()) / oldRange.height();
        vertical->setValue(y >= 0 ? y - sbPV->height() / 2 : int(at * range.height()));
    }
    if (oldRange.width() > 0) {
        const double at = double(horizontal->value()) / oldRange.width();
        horizontal->setValue(x >= 0 ? x - sbPV->width() / 2 : int(at * range.width()));
    }
    // With 1000 visible and a page 595 wide, the range is 627 and fits, so the left edge is 405 /
    // 2 = 202; a page that doesn't fit keeps its border of 16.
    const int left = view.width() < range.width() ? 16 : (view.width() - width) / 2;
    PagePanel->setGeometry(left, PagePanel->y(), width, height);
    PaintBox->resize(width, height);
    cbScale->setEditText(FloatToStr(zoom) + QLatin1Char('%'));
}

void TMFPreview::ApplyZoomText()
{
    QString text = cbScale->currentText().trimmed();
    if (text.endsWith(QLatin1Char('%')))
        text.chop(1);
    // Text that can't be converted gives a message, and the zoom stays as it was.
    try {
        SetZoom(StrToFloat(text));
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TMFPreview::PaintPage(QWidget* box)
{
    // PrintButtonClick sets m_noPaint while it uses the source; a paint in between would ask for a
    // page in the middle of that run.
    if (m_noPaint || m_pageSize.isEmpty())
        return;
    int page = m_page;
    QPicture picture;
    m_source(m_interpreter, m_copy, page, &picture);
    // Played onto an image of the page: the picture's own clipping does not
    // mix with the widget's.
    QImage image(box->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // Has a block of its own, so that it has finished with the image before that is drawn to
        // the box.
        QPainter ip(&image);
        ip.setRenderHint(QPainter::TextAntialiasing);
        // The page at 100 % in screen pixels onto the box; the picture in
        // printer pixels from the margins.
        ip.scale(double(box->width()) / m_pageSize.width(), double(box->height()) / m_pageSize.height());
        // Painter transforms act on a point in reverse order: printer to screen pixels, margin,
        // zoom. With a printer of 600 dpi, a screen of 96 and a margin of 40, x = 600 becomes 96,
        // then 136, and 68 at half size.
        ip.translate(m_copy.GetMargin(6), m_copy.GetMargin(4));
        ip.scale(double(TWizPrinter::ScreenDpiX()) / m_copy.PrinterDpiX(),
                 double(TWizPrinter::ScreenDpiY()) / m_copy.PrinterDpiY());
        DrawPagePicture(ip, QPointF(0, 0), picture);
    }
    QPainter p(box);
    p.drawImage(0, 0, image);
}

void TMFPreview::PageMouseDown(QMouseEvent* event)
{
    // Any other button than the left one zooms out; from 75, one such click gives 25 and the next
    // is held at 20.
    SetZoom(m_zoom + (event->button() == Qt::LeftButton ? 50 : -50), int(event->position().x()),
            int(event->position().y()));
}

void TMFPreview::PrintButtonClick()
{
    m_noPaint = true;
    PrintPages(m_source, m_interpreter, m_copy);
    // Printing has moved the source on, so it is started over and stepped through the pages up to
    // the shown one: with page 3 shown, the calls are 0, 1, 2, 3.
    int page = 0;
    m_source(m_interpreter, m_copy, page, nullptr);
    for (int n = 1; n <= m_page; ++n) {
        int asked = n;
        m_source(m_interpreter, m_copy, asked, nullptr);
    }
    m_noPaint = false;
    PaintBox->update();
}

void TMFPreview::SetupButtonClick()
{
    if (m_copy.EditTemplateParams(this)) {
        UpdatePageSize(true);
        SetZoom(m_zoom);
    }
}

void TMFPreview::done(int)
{
    // The code passed in is ignored: the result says whether the printer settings were changed,
    // whichever way the window was closed.
    int result = QDialog::Rejected;
    if (m_copy.IsDifferent(m_setup)) {
        m_setup.Assign(m_copy);
        result = QDialog::Accepted;
    }
    QDialog::done(result);
}

void TMFPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Panel1->setGeometry(0, 0, width(), 29);
    sbPV->setGeometry(0, 29, width(), height() - 29);
    // The same zoom again, because the scroll bars and the centring depend on the window's size.
    if (m_zoom > 0)
        SetZoom(m_zoom);
}

void TMFPreview::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMFPreview::ZoomKey(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        ApplyZoomText();
    // Enter has applied the typed text by now, Escape has not; both give the focus back to the
    // window, where Escape reaches keyPressEvent.
    setFocus();
}

bool TMFPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            ZoomKey(key);
            // The key ends here: Escape in the zoom box leaves the box, and a second one closes
            // the window.
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == cbScale->lineEdit()) {
        cbScale->setEditText(FloatToStr(m_zoom) + QLatin1Char('%'));
    }
    return QDialog::eventFilter(watched, event);
}

int ShowPreview(const TPageSource& source, TPrintInterpr* interpreter, TWizPrinter& setup)
{
    // setup changes when done() finds m_copy different, not while the window is open.
    TMFPreview window(source, interpreter, setup);
    window.setWindowState(Qt::WindowMaximized);
    return ExecModal(window);
}
