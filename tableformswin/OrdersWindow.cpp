/*
 * Shows a modal-style picker over a TOrders collection: the upper list offers the usable sort
 * orders, and an expandable lower panel shows the field captions of the highlighted one. SetOrders
 * fills the list and must be called before the window has anything to choose from. List rows carry
 * raw TOrder pointers, so the collection has to outlive them or be replaced through another
 * SetOrders. Nothing is written to the collection until OK; Cancel just closes. The tick of the
 * details menu item is the single record of whether the lower panel is open.
 */
#include "tableformswin/OrdersWindow.h"

#include "configbase/TblInfoBase.h"
#include "dataset/Orders.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int OrdersWidth = 340;
constexpr int FixedHeight = 190;
constexpr int PullDownHeight = 130;

// Gives the order stored in a row by SetOrders, or null when there is no current row, which
// callers must check.
TOrder* OrderOf(const QListWidgetItem* item)
{
    return item ? static_cast<TOrder*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

}  // namespace

TfrmOrders::TfrmOrders(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmOrders"));
    setWindowTitle(QStringLiteral("Список сортировок"));

    panFixed = new QWidget(this);
    panFixed->setObjectName(QStringLiteral("panFixed"));
    panFixed->setGeometry(0, 0, OrdersWidth, FixedHeight);
    auto* fixedLayout = new QHBoxLayout(panFixed);
    Panel2 = new QWidget(panFixed);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* listLayout = new QVBoxLayout(Panel2);
    listLayout->setContentsMargins(0, 0, 0, 0);
    lstOrders = new QListWidget(Panel2);
    lstOrders->setObjectName(QStringLiteral("lstOrders"));
    lstOrders->setContextMenuPolicy(Qt::CustomContextMenu);
    listLayout->addWidget(lstOrders);
    fixedLayout->addWidget(Panel2, 1);

    Panel3 = new QWidget(panFixed);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* buttons = new QVBoxLayout(Panel3);
    buttons->setContentsMargins(0, 0, 0, 0);
    OkBtn = new QPushButton(QStringLiteral("OK"), Panel3);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), Panel3);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(1);
    fixedLayout->addWidget(Panel3);

    panPullDown = new QWidget(this);
    panPullDown->setObjectName(QStringLiteral("panPullDown"));
    panPullDown->setGeometry(0, FixedHeight, OrdersWidth, PullDownHeight);
    auto* pullLayout = new QVBoxLayout(panPullDown);
    pullLayout->setContentsMargins(9, 0, 9, 9);
    lstFields = new QListWidget(panPullDown);
    lstFields->setObjectName(QStringLiteral("lstFields"));
    // Disabled because the field captions are for reading only.
    lstFields->setEnabled(false);
    pullLayout->addWidget(lstFields);
    panPullDown->setVisible(false);

    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("Выбрать"));
    N2 = PopupMenu1->addAction(QStringLiteral("Отменить"));
    N3 = PopupMenu1->addSeparator();
    fBottomExpanded = PopupMenu1->addAction(QStringLiteral("Детали"));
    fBottomExpanded->setCheckable(true);

    connect(OkBtn, &QPushButton::clicked, this, &TfrmOrders::OkBtnClick);
    connect(N1, &QAction::triggered, this, &TfrmOrders::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TfrmOrders::CancelBtnClick);
    connect(N2, &QAction::triggered, this, &TfrmOrders::CancelBtnClick);
    // The menu ticks the item by itself: that tick is undone, the handler
    // decides.
    connect(fBottomExpanded, &QAction::triggered, this, [this] {
        // setChecked does not emit triggered, so this cannot re-enter the lambda. If the handler
        // then returns early, the item keeps the tick it had before the click.
        fBottomExpanded->setChecked(!fBottomExpanded->isChecked());
        fBottomExpandedClick();
    });
    connect(lstOrders, &QListWidget::currentRowChanged, this, &TfrmOrders::lstOrdersClick);
    connect(lstOrders, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(lstOrders->mapToGlobal(at)); });
    connect(lstOrders, &QListWidget::itemDoubleClicked, this, &TfrmOrders::OkBtnClick);
    // Must precede the centring below, which uses the window's size.
    FitHeight();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmOrders::FitHeight()
{
    // Goes by the tick, not by panel visibility, so the tick must be set before the call.
    // Collapsed the height is 0 + 190 = 190, expanded 190 + 130 = 320.
    const QWidget* bottom = fBottomExpanded->isChecked() ? panPullDown : panFixed;
    setFixedSize(OrdersWidth, bottom->y() + bottom->height());
}

void TfrmOrders::SetOrders(TOrders* orders)
{
    m_orders = orders;
    // Collapsing comes before the list is cleared and refilled, so the row changes this causes do
    // not make lstOrdersClick fill the details.
    fBottomExpanded->setChecked(false);
    panPullDown->setVisible(false);
    FitHeight();
    lstOrders->clear();
    if (!orders)
        return;
    int selected = -1;
    for (int i = 0; i < orders->Count(); ++i) {
        TOrder* order = orders->GetItem(i);
        // Hidden orders, orders without fields and the OrderTempSort one are not offered, so a row
        // number can differ from the index in the collection.
        if (!order->Visible || order->FieldCount() == 0 || order->Name == OrderTempSort)
            continue;
        auto* item = new QListWidgetItem(order->Caption, lstOrders);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(order)));
        // The item's constructor has already appended it, so its row is count - 1. If order 0 is
        // hidden and order 2 is current, order 2 gets row 1.
        if (order == orders->Current)
            selected = lstOrders->count() - 1;
    }
    if (lstOrders->count() > 0)
        lstOrders->setCurrentRow(selected >= 0 ? selected : 0);
}

void TfrmOrders::OkBtnClick()
{
    if (m_orders) {
        // With nothing listed there is nothing to choose: the order stays.
        if (TOrder* order = OrderOf(lstOrders->currentItem()))
            m_orders->Current = order;
        // Cleared on every OK, even when the choice did not change.
        m_orders->Previous = nullptr;
    }
    accept();
}

void TfrmOrders::CancelBtnClick()
{
    reject();
}

void TfrmOrders::fBottomExpandedClick()
{
    // Without table information there are no captions to show, so the panel stays as it is.
    if (!m_orders || !m_orders->TblInfo)
        return;
    fBottomExpanded->setChecked(!fBottomExpanded->isChecked());
    const bool expanded = fBottomExpanded->isChecked();
    panPullDown->setVisible(expanded);
    FitHeight();
    if (expanded)
        FillDetails();
}

void TfrmOrders::lstOrdersClick()
{
    if (fBottomExpanded->isChecked())
        FillDetails();
}

void TfrmOrders::FillDetails()
{
    // Cleared before the checks, so captions of an earlier order never remain when there is
    // nothing to show.
    lstFields->clear();
    const TOrder* order = OrderOf(lstOrders->currentItem());
    if (!m_orders || !m_orders->TblInfo || !order)
        return;
    for (int i = 0; i < order->FieldCount(); ++i) {
        const TTblField* field = m_orders->TblInfo->FindField(order->GetFieldName(i));
        // Fields that are not found or have no caption are left out, so the list may be shorter
        // than FieldCount.
        if (field && !field->Caption.isEmpty())
            lstFields->addItem(field->Caption);
    }
}
