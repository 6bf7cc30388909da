/*
 * Lets the user reorder the buttons of two tool panels, one panel shown at a time. The list is
 * just a view: each line carries a pointer to its menu item, a move goes to the order object
 * first, and the list is then refilled from it. The menu items get their new positions when the OK
 * button applies the order; cancelling discards it with the dialog. The item collection must
 * outlive the dialog.
 */
#include "adminwin/ItemSeq.h"

#include "admin/MenuAdmin.h"
#include "adminwin/MainMenuWindow.h"
#include "adminwin/MenuItemWidgets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A line: the first variant of the button's picture, as wide as a variant
// but at most a third of the list, its top-left colour see-through, and the
// caption beside it.
class TToolLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect line = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->fillRect(line, selected ? palette.highlight() : palette.base());
        int textLeft = line.left() + 2;
        const auto* item = index.data(Qt::UserRole).value<TCustMenuItem*>();
        const QImage picture = item ? MenuItemGlyph(*item) : QImage();
        if (!picture.isNull()) {
            const int listWidth = option.widget ? option.widget->width() : line.width();
            // The qMax keeps a glyph count of 0 from dividing by zero. For a 64-pixel picture with
            // 2 glyphs in a list 240 wide, w is min(80, 32) = 32.
            const int w = qMin(listWidth / 3, picture.width() / qMax(item->NumGlyphs, 1));
            const int h = qMin(line.height(), picture.height());
            // ARGB32 gives each pixel four bytes and an alpha channel; the QRgb cast on the scan
            // lines and the see-through zero below both depend on it.
            QImage variant = picture.copy(0, 0, w, h).convertToFormat(QImage::Format_ARGB32);
            const QRgb clear = picture.pixel(0, 0);
            for (int y = 0; y < variant.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(variant.scanLine(y));
                // The mask leaves alpha out of the comparison, so a pixel matches the corner by
                // colour alone.
                for (int x = 0; x < variant.width(); ++x)
                    if ((row[x] & 0xFFFFFF) == (clear & 0xFFFFFF))
                        row[x] = 0;
            }
            // QRect::bottom() is top + height - 1, hence the + 1. A line at 0 of height 20 has
            // bottom 19, so a 16-pixel picture starts at (19 - 16 - 0 + 1) / 2 = 2.
            const int top = line.top() + (line.bottom() - picture.height() - line.top() + 1) / 2;
            painter->drawImage(line.left() + 2, top, variant);
            // 2 pixels of margin before the picture and 4 after it; without a picture the caption
            // starts at the margin.
            textLeft = line.left() + w + 6;
        }
        const QFontMetrics metrics(option.font);
        const int textTop = line.top() + (line.bottom() - metrics.height() - line.top() + 1) / 2;
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        painter->drawText(QRect(textLeft, textTop, line.right() - textLeft, metrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    }
};

}  // namespace

TfrmItemSeq::TfrmItemSeq(QWidget* owner, TCustMenuItems& items) : QDialog(owner), m_order(items)
{
    setWindowTitle(u"Панели инструментов"_s);
    setObjectName(u"frmItemSeq"_s);
    lbItems = new QListWidget(this);
    lbItems->setObjectName(u"lbItems"_s);
    lbItems->setUniformItemSizes(true);
    lbItems->setItemDelegate(new TToolLineDelegate(lbItems));
    lbItems->setStyleSheet(u"QListWidget::item { height: 20px; }"_s);
    rgPanels = new QGroupBox(u"Панели инструментов"_s, this);
    rgPanels->setObjectName(u"rgPanels"_s);
    rbUpper = new QRadioButton(u"Верхняя панель"_s, rgPanels);
    rbLower = new QRadioButton(u"Нижняя панель"_s, rgPanels);
    auto* radios = new QHBoxLayout(rgPanels);
    radios->addWidget(rbUpper);
    radios->addWidget(rbLower);
    // Set before the signals are connected, so it does not fill the list yet; the first fill is
    // the ShowPanel call at the end.
    rbUpper->setChecked(true);
    bbUp = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QString(), this);
    bbUp->setObjectName(u"bbUp"_s);
    bbDown = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QString(), this);
    bbDown->setObjectName(u"bbDown"_s);
    bbOK = new QPushButton(u"ОК"_s, this);
    bbOK->setObjectName(u"bbOK"_s);
    bbCancel = new QPushButton(u"Отменить"_s, this);
    bbCancel->setObjectName(u"bbCancel"_s);

    auto* grid = new QGridLayout(this);
    grid->addWidget(rgPanels, 0, 0, 1, 2);
    grid->addWidget(lbItems, 1, 0);
    auto* moves = new QVBoxLayout;
    moves->addWidget(bbUp);
    moves->addWidget(bbDown);
    moves->addStretch();
    grid->addLayout(moves, 1, 1);
    auto* closing = new QHBoxLayout;
    closing->addStretch();
    closing->addWidget(bbOK);
    closing->addWidget(bbCancel);
    grid->addLayout(closing, 2, 0, 1, 2);
    resize(380, 360);

    connect(lbItems, &QListWidget::currentRowChanged, this, [this] { UpdateMoveButtons(); });
    // Switching panels toggles both radio buttons, one off and one on; acting just on the one
    // turned on gives a single fill per click.
    connect(rbUpper, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ShowPanel(0);
    });
    connect(rbLower, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ShowPanel(1);
    });
    connect(bbUp, &QPushButton::clicked, this, [this] { MoveSelected(true); });
    connect(bbDown, &QPushButton::clicked, this, [this] { MoveSelected(false); });
    connect(bbOK, &QPushButton::clicked, this, [this] {
        // Has to come before accept(), so that the positions are already changed when exec()
        // returns to the caller.
        m_order.Apply();
        accept();
    });
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);

    ShowPanel(0);
    // Stays disabled until a move succeeds, since before that there is nothing to apply.
    bbOK->setEnabled(false);
}

int TfrmItemSeq::ShownPanel() const
{
    return rbLower->isChecked() ? 1 : 0;
}

// Expects 0 or 1. If the radio button has to change, its toggled signal calls this method again;
// the nested call finds the button already checked, so the recursion stops there and the list is
// merely filled twice.
void TfrmItemSeq::ShowPanel(int panel)
{
    (panel == 1 ? rbLower : rbUpper)->setChecked(true);
    ShowPanelItems(panel);
    UpdateMoveButtons();
}

void TfrmItemSeq::ShowPanelItems(int panel)
{
    // Clearing and selecting would otherwise fire currentRowChanged on a half-filled list. The
    // price is that callers must run UpdateMoveButtons themselves afterwards.
    const QSignalBlocker quiet(lbItems);
    lbItems->clear();
    for (TCustMenuItem* item : m_order.PanelItems(panel)) {
        auto* line = new QListWidgetItem(item->Caption, lbItems);
        line->setData(Qt::UserRole, QVariant::fromValue(item));
    }
    if (lbItems->count() > 0)
        lbItems->setCurrentRow(0);
}

void TfrmItemSeq::UpdateMoveButtons()
{
    const int count = lbItems->count();
    const int row = lbItems->currentRow();
    if (count < 2) {
        bbUp->setEnabled(false);
        bbDown->setEnabled(false);
        return;
    }
    // With 3 lines, row 0 allows just down, row 1 both ways and row 2 just up.
    bbUp->setEnabled(row > 0);
    bbDown->setEnabled(row < count - 1);
}

void TfrmItemSeq::MoveSelected(bool up)
{
    QListWidgetItem* line = lbItems->currentItem();
    if (!line)
        return;
    // Row and item are read now because the refill deletes this line and selects row 0.
    const int row = lbItems->currentRow();
    auto* item = line->data(Qt::UserRole).value<TCustMenuItem*>();
    // A refused move leaves the list, the selection and the OK button as they were.
    if (!(up ? m_order.MoveUp(item) : m_order.MoveDown(item)))
        return;
    ShowPanelItems(ShownPanel());
    lbItems->setCurrentRow(up ? row - 1 : row + 1);
    // Needed when row 1 moves up to 0: the refill has already selected row 0, so setCurrentRow
    // changes nothing and sends no signal to refresh the buttons.
    UpdateMoveButtons();
    bbOK->setEnabled(true);
}

bool EditToolButtonOrder(TCustMenuItems& items, QWidget* owner)
{
    TfrmItemSeq dialog(owner, items);
    return dialog.exec() == QDialog::Accepted;
}
