#include "adminwin/ItemSeq.h"

#include "admin/MenuAdmin.h"
#include "adminwin/MainMenuWindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmItemSeq::TfrmItemSeq(QWidget* owner, TCustMenuItems& items) : QDialog(owner), m_order(items)
{
    setWindowTitle(u"Панели инструментов"_s);
    setObjectName(u"frmItemSeq"_s);
    lbItems = new QListWidget(this);
    lbItems->setObjectName(u"lbItems"_s);
    lbItems->setUniformItemSizes(true);
    lbItems->setIconSize(QSize(16, 16));
    lbItems->setStyleSheet(u"QListWidget::item { height: 20px; }"_s);
    rgPanels = new QGroupBox(u"Панели инструментов"_s, this);
    rgPanels->setObjectName(u"rgPanels"_s);
    rbUpper = new QRadioButton(u"Верхняя панель"_s, rgPanels);
    rbLower = new QRadioButton(u"Нижняя панель"_s, rgPanels);
    auto* radios = new QHBoxLayout(rgPanels);
    radios->addWidget(rbUpper);
    radios->addWidget(rbLower);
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
        m_order.Apply();
        accept();
    });
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);

    ShowPanel(0);
    bbOK->setEnabled(false);
}

int TfrmItemSeq::ShownPanel() const
{
    return rbLower->isChecked() ? 1 : 0;
}

void TfrmItemSeq::ShowPanel(int panel)
{
    (panel == 1 ? rbLower : rbUpper)->setChecked(true);
    ShowPanelItems(panel);
    UpdateMoveButtons();
}

void TfrmItemSeq::ShowPanelItems(int panel)
{
    const QSignalBlocker quiet(lbItems);
    lbItems->clear();
    for (TCustMenuItem* item : m_order.PanelItems(panel)) {
        auto* line = new QListWidgetItem(MenuItemIcon(*item), item->Caption, lbItems);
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
    bbUp->setEnabled(row > 0);
    bbDown->setEnabled(row < count - 1);
}

void TfrmItemSeq::MoveSelected(bool up)
{
    QListWidgetItem* line = lbItems->currentItem();
    if (!line)
        return;
    const int row = lbItems->currentRow();
    auto* item = line->data(Qt::UserRole).value<TCustMenuItem*>();
    if (!(up ? m_order.MoveUp(item) : m_order.MoveDown(item)))
        return;
    ShowPanelItems(ShownPanel());
    lbItems->setCurrentRow(up ? row - 1 : row + 1);
    UpdateMoveButtons();
    bbOK->setEnabled(true);
}

bool EditToolButtonOrder(TCustMenuItems& items, QWidget* owner)
{
    TfrmItemSeq dialog(owner, items);
    return dialog.exec() == QDialog::Accepted;
}
