/*
 * Shows a check list in a small resizable tool window and, for the column chooser, runs it modally
 * and applies the answer. The controller holds the state and the tree only mirrors it: a click
 * goes to the controller first, then ShowItems redraws the tree and the box from it. The list is
 * filled when the window is shown, so the controller has to be attached and bound before that.
 * Nothing reaches the table description unless the panel was closed with OK.
 */
#include "controls/ContextFilter.h"

#include "commonwin/ModalRun.h"
#include "configbase/TfInfoBase.h"
#include "controls/DBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Starting size of the panel and also the floor when it is dragged smaller.
constexpr int kMinWidth = 256;
constexpr int kMinHeight = 288;

}  // namespace

TContextPanel::TContextPanel(QWidget* owner) : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Контекстная панель"));
    resize(kMinWidth, kMinHeight);
    setMinimumSize(kMinWidth, kMinHeight);
    PnlSize = new QFrame(this);
    PnlSize->setFixedHeight(16);
    // Without this a child frame does not paint the window colour set in its palette below.
    PnlSize->setAutoFillBackground(true);
    QPalette pal = PnlSize->palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    PnlSize->setPalette(pal);
    lblSize = new QLabel(QStringLiteral(".:"), PnlSize);
    QFont bold = lblSize->font();
    bold.setBold(true);
    lblSize->setFont(bold);
    lblSize->setFixedSize(16, 14);
    lblSize->setCursor(Qt::SizeFDiagCursor);
    lblSize->installEventFilter(this);
    auto* grip = new QHBoxLayout(PnlSize);
    grip->setContentsMargins(0, 0, 0, 0);
    grip->addStretch();
    grip->addWidget(lblSize);
}

bool TContextPanel::event(QEvent* e)
{
    // The visibility test keeps a panel that is already hidden from being rejected again when it
    // loses activation.
    if (e->type() == QEvent::WindowDeactivate && CloseOnDeactivation && isVisible())
        reject();
    return QDialog::event(e);
}

bool TContextPanel::eventFilter(QObject* watched, QEvent* e)
{
    // The label gets paint, enter and leave events too: only mouse events
    // are read as such.
    const auto* m = watched == lblSize ? dynamic_cast<const QMouseEvent*>(e) : nullptr;
    if (m) {
        if (e->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) {
            m_sizing = true;
            m_grab = m->position().toPoint();
            return true;
        }
        if (e->type() == QEvent::MouseMove && m_sizing) {
            // Positions are relative to the label, which moves with the corner, so d is just the
            // step still to make: grabbed at x 5 and now at 25, the panel grows by 20, the label
            // follows and the mouse is at 5 again.
            const QPoint d = m->position().toPoint() - m_grab;
            resize(std::max(kMinWidth, width() + d.x()), std::max(kMinHeight, height() + d.y()));
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            m_sizing = false;
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// ---------------------------------------------------------------- filter

TContextFilter::TContextFilter(QWidget* owner, const QString& caption, int left, int top) : TContextPanel(owner)
{
    setWindowTitle(caption);
    PnlTop = new QFrame(this);
    PnlTop->setFixedHeight(35);
    ChkSelectAll = new QCheckBox(QStringLiteral("Выделить все"), PnlTop);
    ChkSelectAll->move(11, 10);
    PnlData = new QFrame(this);
    TreeViewResults = new QTreeWidget(PnlData);
    TreeViewResults->setFrameShape(QFrame::NoFrame);
    TreeViewResults->setIndentation(19);
    TreeViewResults->setRootIsDecorated(false);
    TreeViewResults->header()->hide();
    auto* data = new QVBoxLayout(PnlData);
    data->setContentsMargins(0, 0, 0, 0);
    data->addWidget(TreeViewResults);
    PnlBottom = new QFrame(this);
    PnlBottom->setFixedHeight(41);
    btnOK = new QPushButton(QStringLiteral("OK"), PnlBottom);
    btnOK->setGeometry(11, 8, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), PnlBottom);
    btnCancel->setGeometry(105, 8, 75, 25);
    prgbarLoad = new QProgressBar(PnlSize);
    prgbarLoad->setGeometry(6, 3, 79, 10);
    prgbarLoad->setRange(0, 100);
    prgbarLoad->hide();
    // Only the list stretches, and the grip strip stays last, which keeps the label in the lower
    // right corner as the drag arithmetic in eventFilter needs.
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(1, 1, 1, 1);
    all->setSpacing(0);
    all->addWidget(PnlTop);
    all->addWidget(PnlData, 1);
    all->addWidget(PnlBottom);
    all->addWidget(PnlSize);
    move(left, top);

    connect(btnOK, &QPushButton::clicked, this, [this] {
        // Set before done() ends the modal run, since Execute tests the result code for 2 right
        // after it; cancelling does not set it.
        m_result = 2;
        done(2);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    // clicked comes from the user only, not from setChecked, so ShowItems can update the box
    // without starting SelectAllClick.
    connect(ChkSelectAll, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_controller) {
            m_controller->SelectAllClick(checked);
            ShowItems();
        }
    });
    // itemChanged comes for any change of an item, not just its check mark. ItemClick toggles, so
    // it is called only when the tree and the controller differ; otherwise a line would flip back.
    connect(TreeViewResults, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_controller)
            return;
        const int index = TreeViewResults->indexOfTopLevelItem(item);
        const bool want = item->checkState(0) == Qt::Checked;
        if (index >= 0 && size_t(index) < m_controller->Items().size() &&
            m_controller->Items()[size_t(index)].Checked != want)
            m_controller->ItemClick(index);
        // One click can also clear other lines (single choice) or the box, so the whole list is
        // redrawn.
        ShowItems();
    });
}

// The controller is not owned here and must outlive its use by the panel. Its lines are not read
// yet, so Bind may still follow.
void TContextFilter::SetController(TContextSimpleController* controller)
{
    m_controller = controller;
    const QScreen* screen = QApplication::screenAt(pos());
    if (!screen)
        screen = QApplication::primaryScreen();
    if (screen)
        move(KeepPanelOnScreen(QRect(pos(), size()), screen->geometry()));
}

void TContextFilter::ShowItems()
{
    if (!m_controller)
        return;
    // Stops the node changes below from coming back through itemChanged as clicks; the view still
    // repaints, as the model's own signals are not blocked.
    const QSignalBlocker block(TreeViewResults);
    const auto& items = m_controller->Items();
    // Nodes are reused and only surplus ones deleted from the end. A click never changes the
    // number of lines, so the node whose itemChanged is being handled survives this call.
    while (TreeViewResults->topLevelItemCount() > int(items.size()))
        delete TreeViewResults->takeTopLevelItem(TreeViewResults->topLevelItemCount() - 1);
    for (size_t i = 0; i < items.size(); ++i) {
        QTreeWidgetItem* node = TreeViewResults->topLevelItem(int(i));
        if (!node) {
            node = new QTreeWidgetItem(TreeViewResults);
            node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        }
        node->setText(0, items[i].Text);
        node->setCheckState(0, items[i].Checked ? Qt::Checked : Qt::Unchecked);
    }
    // With a single choice the box is disabled, because SelectAllClick would check every line.
    ChkSelectAll->setEnabled(!m_controller->SingleChoice);
    ChkSelectAll->setChecked(m_controller->SelectAll());
}

void TContextFilter::showEvent(QShowEvent* event)
{
    TContextPanel::showEvent(event);
    if (m_controller) {
        // Runs at each show and rebuilds the lines from Source, replacing earlier clicks.
        m_controller->Fill();
        ShowItems();
    }
    activateWindow();
    setFocus();
}

// ------------------------------------------------------------- service

bool TContextSimpleControllerService::Execute(QWidget* owner, TXCustomDBGrid* grid, TXColumn* column,
                                              TTfColumns& description)
{
    QPoint at;
    QString title;
    if (grid && column) {
        const int index = column->Index();
        QHeaderView* header = grid->horizontalHeader();
        // The lower left corner of the column's header section, so the panel opens right under its
        // title. Without a grid or column the owner's corner is used, and without an owner the
        // point stays 0, 0.
        const QPoint local(header->sectionViewportPosition(index), header->height());
        at = header->mapToGlobal(local);
        title = column->Title().GetCaption();
    } else if (owner) {
        at = owner->mapToGlobal(QPoint(0, 0));
    }
    TContextFilter filter(owner, QStringLiteral("Фильтр по '") + title + u'\'', at.x(), at.y());
    m_controller = std::make_unique<TContextSimpleController>();
    // Has to be set before Bind, which copies it. If it were true, Fill would check every line and
    // the columns hidden now would appear as shown.
    m_controller->InitialSelectAll = false;
    m_controller->Source = ColumnChooserLines(description);
    filter.SetController(m_controller.get());
    m_controller->Bind(true);
    ExecModal(filter);
    if (filter.ResultCode() != 2)
        return false;
    // The list holds unchecked lines too, as they are matched to columns by position.
    ApplyColumnChooser(description, m_controller->GetCheckedList());
    return true;
}
