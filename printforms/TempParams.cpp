/*
 * Edits page size, orientation and margins of a printer setup in a tabbed dialog with a live
 * sample of the page. Changes go into m_copy, and the fields and the sample are refreshed from it;
 * only OK assigns the copy back to the caller's setup. Sizes and margins are whole hundredths of a
 * centimetre, while the fields show centimetres. Setting a field's text raises the same signal as
 * typing, so the flags m_filling, m_marginsLive and m_arrowUpdate tell the handlers which changes
 * to take.
 */
#include "printforms/TempParams.h"

#include "common/MessageBox.h"
#include "common/NumUtils.h"
#include "common/SysUtils.h"
#include "commonwin/ModalRun.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <cmath>

namespace {

// A sheet of paper upright or lying, with a folded corner and lines.
QPixmap OrientationPicture(bool landscape)
{
    QPixmap picture(40, 40);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    const QRect sheet = landscape ? QRect(2, 8, 36, 25) : QRect(8, 2, 25, 36);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    // The upright sheet gets seven lines, at 7 to 31, and the lying one four, at 13 to 25.
    for (int y = sheet.top() + 5; y < sheet.bottom() - 3; y += 4)
        p.drawLine(sheet.left() + 4, y, sheet.right() - 4, y);
    return picture;
}

QString Centimetres(int tenths)
{
    // The whole number counts hundredths of a centimetre, so 2970 becomes 29.7.
    return FloatToStr(RoundValue(tenths / 100.0, 2));
}

}  // namespace

// ---------------------------------------------------------------------------
// The sample

TSampleView::TSampleView(QWidget* parent) : QWidget(parent) {}

void TSampleView::SetSample(int pageWidth, int pageHeight, const QRect& margins)
{
    m_width = pageWidth;
    m_height = pageHeight;
    // The rectangle only carries four margin widths, one for each side; it is not an area of the
    // page.
    m_margins = margins;
    update();
}

TSampleView::TScale TSampleView::Scale() const
{
    // Without a page or any room to draw there is no scale; PageRect and paintEvent test for that
    // with Valid.
    if (m_width <= 0 || m_height <= 0 || width() <= 0 || height() <= 0)
        return {};
    // The scale is a ratio of whole numbers and is kept as one: dividing by a
    // rounded quotient drew a 2100 wide page in 250 pixels as 249.
    TScale s{m_width, width()};
    // The width is fitted first, and the height takes over if the page would be too tall. In a
    // view of 186 by 126 a page of 2100 by 2970 would be about 263 high, so the scale becomes 126
    // to 2970 and the page about 89 wide.
    if (s.Apply(m_height) > height())
        s = {m_height, height()};
    return s;
}

QRect TSampleView::PageRect() const
{
    const TScale s = Scale();
    if (!s.Valid())
        return {};
    const int w = s.Apply(m_width);
    const int h = s.Apply(m_height);
    // The room left over is halved to centre the page: 89 in 186 starts at 48.
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void TSampleView::paintEvent(QPaintEvent*)
{
    const TScale s = Scale();
    if (!s.Valid())
        return;
    const QRect page = PageRect();
    const int x = page.x(), y = page.y(), w = page.width(), h = page.height();
    QPainter p(this);
    // The frame drawn below covers one pixel more than w and h, so the area inside it is w - 1 by
    // h - 1.
    p.fillRect(x + 1, y + 1, w - 1, h - 1, Qt::white);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(x, y, w, h);
    const int ml = s.Apply(m_margins.left());
    const int mr = s.Apply(m_margins.right());
    const int mt = s.Apply(m_margins.top());
    const int mb = s.Apply(m_margins.bottom());
    const int bottom = y + h - mb;
    for (int line = y + mt; line < bottom; line += 15) {
        p.drawLine(x + ml + 3, line, x + w - mr, line);
        if (line + 4 >= bottom)
            break;
        p.drawLine(x + ml, line + 4, x + w - mr, line + 4);
        if (line + 8 >= bottom)
            break;
        p.drawLine(x + ml, line + 8, x + w - mr, line + 8);
    }
}

// ---------------------------------------------------------------------------
// The window

TTempParams::TTempParams(TWizPrinter& setup, QWidget* owner) : QDialog(owner), m_setup(setup), m_copy(setup)
{
    setObjectName(QStringLiteral("TempParams"));
    setWindowTitle(QStringLiteral("Свойства шаблона"));
    setFixedSize(445, 248);

    pcParams = new QTabWidget(this);
    pcParams->setObjectName(QStringLiteral("pcParams"));
    pcParams->setGeometry(0, 0, 445, 248);
    TabSheet1 = new QWidget;
    tsOffsets = new QWidget;
    tsFmls = new QWidget;
    pcParams->addTab(TabSheet1, QStringLiteral("Страница"));
    pcParams->addTab(tsOffsets, QStringLiteral("Поля"));
    pcParams->addTab(tsFmls, QStringLiteral("Формулы"));

    // "Страница"
    auto* group1 = new QGroupBox(QStringLiteral("Ориентация"), TabSheet1);
    group1->setGeometry(6, 4, 220, 64);
    iPortr = new QLabel(group1);
    iPortr->setPixmap(OrientationPicture(false));
    iPortr->setGeometry(8, 18, 40, 40);
    // Both pictures share one place; Fill and SetOrientation show the one that fits.
    iLands = new QLabel(group1);
    iLands->setPixmap(OrientationPicture(true));
    iLands->setGeometry(8, 18, 40, 40);
    rbPortrait = new QRadioButton(QStringLiteral("&Книжная"), group1);
    rbPortrait->setGeometry(60, 18, 150, 20);
    rbLandscape = new QRadioButton(QStringLiteral("&Альбомная"), group1);
    rbLandscape->setGeometry(60, 38, 150, 20);
    auto* group2 = new QGroupBox(QStringLiteral("Масштаб"), TabSheet1);
    group2->setGeometry(6, 70, 220, 52);
    group2->setEnabled(false);
    (new QRadioButton(QStringLiteral("На одной странице"), group2))->setGeometry(8, 16, 200, 16);
    (new QRadioButton(QStringLiteral("В процентах:"), group2))->setGeometry(8, 32, 200, 16);

    auto* label1 = new QLabel(QStringLiteral("&Размер бумаги:"), TabSheet1);
    label1->setGeometry(6, 128, 100, 20);
    cbPSize = new QComboBox(TabSheet1);
    cbPSize->setGeometry(106, 126, 120, 22);
    label1->setBuddy(cbPSize);
    // The references let one helper fill the members of both size rows, which the connections
    // below need.
    const auto sizeField = [this](const QString& caption, int top, QLineEdit*& field, QToolButton*& up,
                                  QToolButton*& down) {
        auto* label = new QLabel(caption, TabSheet1);
        label->setGeometry(6, top + 2, 100, 20);
        field = new QLineEdit(TabSheet1);
        field->setGeometry(106, top, 100, 22);
        label->setBuddy(field);
        up = new QToolButton(TabSheet1);
        up->setArrowType(Qt::UpArrow);
        up->setGeometry(207, top, 18, 11);
        down = new QToolButton(TabSheet1);
        down->setArrowType(Qt::DownArrow);
        down->setGeometry(207, top + 11, 18, 11);
    };
    sizeField(QStringLiteral("&Ширина (см):"), 154, eWidth, UpDown1Up, UpDown1Down);
    sizeField(QStringLiteral("&Высота (см):"), 180, eLength, UpDown2Up, UpDown2Down);

    // "Поля"
    const auto marginField = [this](const QString& caption, int left, int top) {
        auto* label = new QLabel(caption, tsOffsets);
        label->setGeometry(left, top + 2, 60, 20);
        auto* field = new QLineEdit(tsOffsets);
        field->setGeometry(left + 62, top, 50, 22);
        label->setBuddy(field);
        return field;
    };
    eOffsTop = marginField(QStringLiteral("&Верхнее:"), 6, 12);
    eOffsLeft = marginField(QStringLiteral("&Левое"), 122, 12);
    eOffsBottom = marginField(QStringLiteral("&Нижнее:"), 6, 44);
    eOffsRight = marginField(QStringLiteral("&Правое"), 122, 44);

    // "Формулы"
    sgFmls = new QTableWidget(2, 2, tsFmls);
    sgFmls->setGeometry(4, 4, 340, 150);
    sgFmls->setColumnWidth(0, 75);
    sgFmls->setColumnWidth(1, 253);
    sgFmls->horizontalHeader()->hide();
    sgFmls->verticalHeader()->hide();
    Button1 = new QPushButton(QStringLiteral("&Добавить"), tsFmls);
    Button1->setGeometry(4, 160, 90, 25);

    // The sample and the buttons belong to the dialog, not to a page, so they stay when the tab
    // changes. They are created after the tab widget and therefore lie above it.
    gbSampleView = new QGroupBox(QStringLiteral("Пример"), this);
    gbSampleView->setGeometry(240, 28, 198, 150);
    SampleView = new TSampleView(gbSampleView);
    SampleView->setGeometry(6, 18, 186, 126);
    bOk = new QPushButton(QStringLiteral("OK"), this);
    bOk->setGeometry(240, 184, 96, 25);
    bOk->setDefault(true);
    bCancel = new QPushButton(QStringLiteral("Отмена"), this);
    bCancel->setGeometry(342, 184, 96, 25);
    bParams = new QPushButton(QStringLiteral("&Параметры..."), this);
    bParams->setGeometry(240, 214, 198, 25);

    // The clicked signal comes from the user, not from setChecked, so Fill can set the buttons
    // without turning the page. The activated signal of the paper list works the same way.
    connect(rbPortrait, &QRadioButton::clicked, this, [this] { SetOrientation(false); });
    connect(rbLandscape, &QRadioButton::clicked, this, [this] { SetOrientation(true); });
    connect(cbPSize, &QComboBox::activated, this, [this](int index) {
        m_copy.SetPaperIndex(index);
        RefreshSizes();
    });
    connect(UpDown1Up, &QToolButton::clicked, this, [this] { ArrowClick(true, true); });
    connect(UpDown1Down, &QToolButton::clicked, this, [this] { ArrowClick(true, false); });
    connect(UpDown2Up, &QToolButton::clicked, this, [this] { ArrowClick(false, true); });
    connect(UpDown2Down, &QToolButton::clicked, this, [this] { ArrowClick(false, false); });
    // This signal also comes when the code sets the text; SizeChange acts only during an arrow
    // step.
    connect(eWidth, &QLineEdit::textChanged, this, [this] { SizeChange(true); });
    connect(eLength, &QLineEdit::textChanged, this, [this] { SizeChange(false); });
    // A typed size is taken when the field is left.
    connect(eWidth, &QLineEdit::editingFinished, this, [this] { ReadTypedSize(true, false); });
    connect(eLength, &QLineEdit::editingFinished, this, [this] { ReadTypedSize(false, false); });
    // The margin kinds are 0 top, 1 bottom, 2 left and 3 right, here and in Fill.
    connect(eOffsTop, &QLineEdit::textChanged, this, [this] { MarginChange(0, eOffsTop); });
    connect(eOffsLeft, &QLineEdit::textChanged, this, [this] { MarginChange(2, eOffsLeft); });
    connect(eOffsBottom, &QLineEdit::textChanged, this, [this] { MarginChange(1, eOffsBottom); });
    connect(eOffsRight, &QLineEdit::textChanged, this, [this] { MarginChange(3, eOffsRight); });
    connect(pcParams, &QTabWidget::currentChanged, this, &TTempParams::TabChanged);
    connect(Button1, &QPushButton::clicked, this, [this] { sgFmls->insertRow(sgFmls->rowCount()); });
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bParams, &QPushButton::clicked, this, [this] {
        // An exception must not leave a slot, as Qt does not carry it through signal delivery.
        try {
            if (m_copy.EditPrinterSetup(this))
                Fill();
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    });

    Fill();
}

TTempParams::~TTempParams() = default;

void TTempParams::Fill()
{
    // With the flags set this way, the texts written below are not read back into the copy as if
    // they had been typed.
    m_marginsLive = false;
    m_filling = true;
    cbPSize->clear();
    cbPSize->addItems(m_copy.PaperNames());
    cbPSize->setCurrentIndex(m_copy.GetPaperIndex());
    const bool landscape = m_copy.IsLandscape();
    (landscape ? rbLandscape : rbPortrait)->setChecked(true);
    iPortr->setVisible(!landscape);
    iLands->setVisible(landscape);
    RefreshSizes();
    eOffsTop->setText(Centimetres(m_copy.GetMargin(0)));
    eOffsLeft->setText(Centimetres(m_copy.GetMargin(2)));
    eOffsBottom->setText(Centimetres(m_copy.GetMargin(1)));
    eOffsRight->setText(Centimetres(m_copy.GetMargin(3)));
    m_filling = false;
    m_marginsLive = true;
}

void TTempParams::RefreshSizes()
{
    // The arrows step from these two numbers, so they must follow the copy whenever the fields do.
    m_width = m_copy.GetPageWidth();
    m_height = m_copy.GetPageHeight();
    // The flag is lowered so that SizeChange ignores the texts set here, then put back to what the
    // caller had.
    const bool arrow = m_arrowUpdate;
    m_arrowUpdate = false;
    eWidth->setText(Centimetres(m_width));
    eLength->setText(Centimetres(m_height));
    m_arrowUpdate = arrow;
    cbPSize->setCurrentIndex(m_copy.GetPaperIndex());
    UpdateSample();
}

void TTempParams::UpdateSample()
{
    // Built from two points, the rectangle returns the four margins exactly; built from a width
    // and height, right() and bottom() would be computed instead.
    SampleView->SetSample(m_copy.GetPageWidth(), m_copy.GetPageHeight(),
                          QRect(QPoint(m_copy.GetMargin(2), m_copy.GetMargin(0)),
                                QPoint(m_copy.GetMargin(3), m_copy.GetMargin(1))));
}

void TTempParams::SetOrientation(bool landscape)
{
    m_copy.SetLandscape(landscape);
    iPortr->setVisible(!landscape);
    iLands->setVisible(landscape);
    // The page sizes are read again because turning the page can change them.
    RefreshSizes();
}

void TTempParams::ArrowClick(bool width, bool up)
{
    QLineEdit* field = width ? eWidth : eLength;
    int& size = width ? m_width : m_height;
    // Clearing first makes sure the new text counts as a change. If 21.1 was typed but not yet
    // taken and the size is still 2100, the up arrow writes 21.1 again, and without the clearing
    // no signal would come. The flag is raised afterwards, so the clearing itself is ignored.
    field->clear();
    m_arrowUpdate = true;
    // One step is a millimetre: 2100 becomes 2110, shown as 21.1.
    size += up ? 10 : -10;
    field->setText(Centimetres(size));
    m_arrowUpdate = false;
}

void TTempParams::SizeChange(bool width)
{
    // Typed text waits until the field is left. An arrow step takes the size from the number
    // ArrowClick has just changed, not from the text.
    if (!m_arrowUpdate || (width ? eWidth : eLength)->text().isEmpty())
        return;
    if (width)
        m_copy.SetPageWidth(m_width);
    else
        m_copy.SetPageHeight(m_height);
    cbPSize->setCurrentIndex(m_copy.GetPaperIndex());
    UpdateSample();
}

// Takes a typed size into the copy and returns false if the text is no number. Leaving the field
// passes report as false, so bad text stays there without a message; OK passes true and shows the
// error.
bool TTempParams::ReadTypedSize(bool width, bool report)
{
    if (m_filling)
        return true;
    const QString text = (width ? eWidth : eLength)->text().trimmed();
    double cm = 0;
    if (!TryStrToFloat(text, cm)) {
        if (report) {
            // The conversion is repeated only for the message of the exception it throws.
            try {
                StrToFloat(text);
            } catch (const std::exception& e) {
                ShowExceptionMessage(this, &e);
            }
        }
        return false;
    }
    ApplyTypedSize(width, cm);
    return true;
}

void TTempParams::ApplyTypedSize(bool width, double cm)
{
    // Rounding is needed because a product such as 4.35 * 100 falls just below 435 in binary and a
    // plain cast would give 434.
    const int tenths = int(RoundValue(cm * 100, 0));
    // Leaving a field without changing it must not set the size again.
    if (tenths == (width ? m_copy.GetPageWidth() : m_copy.GetPageHeight()))
        return;
    if (width)
        m_copy.SetPageWidth(tenths);
    else
        m_copy.SetPageHeight(tenths);
    RefreshSizes();
}

void TTempParams::MarginChange(int kind, QLineEdit* field)
{
    if (!m_marginsLive)
        return;
    double cm = 0;
    // Text that is empty or half typed counts as 0 for the sample, without a message;
    // ValidateMargins reads the fields strictly later.
    if (!TryStrToFloat(field->text().trimmed(), cm))
        cm = 0;
    m_copy.SetMargin(kind, int(std::trunc(cm * 100)));
    UpdateSample();
}

// True lets the user leave the margins page or close with OK. Unreadable text gives false, and so
// does a margin inside the unprintable edge unless the user answers No. Yes corrects the fields
// but still returns false, so the new values can be seen before going on.
bool TTempParams::ValidateMargins()
{
    double top = 0, left = 0, bottom = 0, right = 0;
    try {
        top = StrToFloat(eOffsTop->text().trimmed());
        left = StrToFloat(eOffsLeft->text().trimmed());
        bottom = StrToFloat(eOffsBottom->text().trimmed());
        right = StrToFloat(eOffsRight->text().trimmed());
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
        return false;
    }
    // One offset serves top and bottom, the other left and right. An offset of 42 is 0.42 cm: a
    // margin of 0.3 is out, one of 0.42 is not.
    const double vertical = m_copy.GetPhysicalOffset(5) / 100.0;
    const double horizontal = m_copy.GetPhysicalOffset(4) / 100.0;
    const bool topOut = vertical > top, bottomOut = vertical > bottom;
    const bool leftOut = horizontal > left, rightOut = horizontal > right;
    if (!topOut && !bottomOut && !leftOut && !rightOut)
        return true;
    const int answer = ShowOwnedMessageBox(
        this, QStringLiteral("Одно или несколько полей лежат вне области печати.\nИзменить значения полей автоматически?"),
        windowTitle(), MB_YESNOCANCEL);
    if (answer == IDNO)
        return true;
    if (answer == IDYES) {
        const QString v = FloatToStr(RoundValue(vertical, 2));
        const QString h = FloatToStr(RoundValue(horizontal, 2));
        // Setting the text also runs MarginChange, which carries the corrected margin into the
        // copy and the sample.
        if (topOut)
            eOffsTop->setText(v);
        if (bottomOut)
            eOffsBottom->setText(v);
        if (leftOut)
            eOffsLeft->setText(h);
        if (rightOut)
            eOffsRight->setText(h);
    }
    return false;
}

void TTempParams::TabChanged(int index)
{
    // The signal comes after the page has changed, so the page being left is known only from
    // m_lastTab, and a refusal has to switch back.
    const int previous = m_lastTab;
    m_lastTab = index;
    if (previous == pcParams->indexOf(tsOffsets) && index != previous && !ValidateMargins()) {
        m_lastTab = previous;
        // Without the block, switching back would call this method again.
        const QSignalBlocker block(pcParams);
        pcParams->setCurrentIndex(previous);
        return;
    }
    const bool formulas = pcParams->widget(m_lastTab) == tsFmls;
    // The formula table reaches to 344 and would lie under the sample, which starts at 240.
    gbSampleView->setVisible(!formulas);
    if (formulas) {
        // The table owns its items and deletes the old ones, so setting the headings on each visit
        // leaks nothing.
        sgFmls->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Имя")));
        sgFmls->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Формула")));
    }
}

// OK and Cancel both end here, but only acceptance is checked; returning before the base call
// keeps the window open.
void TTempParams::done(int result)
{
    if (result == QDialog::Accepted) {
        // Both typed sizes are read before either is taken: taking one
        // shows the setup's other size again.
        const QString height = eLength->text();
        if (!ReadTypedSize(true, true))
            return;  // stays open
        // Taking a new width refreshes both fields from the copy. If 30 and 40 were typed over 21
        // and 29.7, the height would show 29.7 again, so the typed 40 is put back before it is
        // read.
        eLength->setText(height);
        if (!ReadTypedSize(false, true) || !ValidateMargins())
            return;
        // The caller's setup changes here, after all checks have passed.
        m_setup.Assign(m_copy);
    }
    QDialog::done(result);
}

// ---------------------------------------------------------------------------

bool TWizPrinter::EditTemplateParams(QWidget* owner)
{
    TTempParams window(*this, owner);
    // True means this setup has taken over the edited values.
    return ExecModal(window) == QDialog::Accepted;
}
