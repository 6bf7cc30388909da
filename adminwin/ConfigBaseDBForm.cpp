/*
 * Edits metadata configurations: a tree of configurations, a grid with the metadata of the
 * selected one, a grid of all metadata and an optional tree that assigns configurations to users'
 * workplaces. The data lives in Editor, and most actions run through Guard, which reports an
 * exception and redraws the trees and the configuration grid. Each grid can hold one pending edit,
 * kept apart from Editor until it is posted, cancelled or the window closes. Dragging a metadata
 * row onto a configuration, or a configuration onto a workplace, makes the link. The end of the
 * file offers the window as a service to administrators.
 */
#include "adminwin/ConfigBaseDBForm.h"

#include "admin/AdmUser.h"
#include "admin/MenuAdmin.h"
#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "commonwin/ModalRun.h"
#include "commonwin/WindowPlacement.h"
#include "database/ConfigDB.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

namespace {

// The private drag format of this window. Its data is just one of the two kind words below, so a
// drop target learns what sort of thing is dragged but not which one; the handlers look that up in
// the current selection.
const QString kDragMime = QStringLiteral("application/x-talvek-config-editor");
const QString kMetadataDrag = QStringLiteral("metadata");
const QString kConfigurationDrag = QStringLiteral("configuration");

// Makes a small flat button with a stock picture of the current style. A hint given as "Отменить
// изменения|" is shown without its last character.
QToolButton* SpeedButton(QWidget* parent, QStyle::StandardPixmap picture, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(parent->style()->standardIcon(picture));
    // The hints end with "|" where a long help text would follow.
    button->setToolTip(hint.endsWith(u'|') ? hint.chopped(1) : hint);
    button->setFixedSize(25, 25);
    return button;
}

QHBoxLayout* ButtonRow(QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(1);
    layout->addLayout(row);
    return row;
}

// The NAME column: an editable list of the usual DAT names.
class TNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The two methods below cast the editor to QComboBox without a check, which holds because this
    // is the only place that makes it. The box is editable, so a name outside the list can be
    // typed as well.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->addItems(TConfigBaseEditor::NamePickList());
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QComboBox*>(editor)->setCurrentText(index.data().toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }
};

// New table items are editable by default, so read-only columns must have that flag taken away.
// The caller's grid takes ownership of the item through setItem.
QTableWidgetItem* Cell(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The key under which three sizes are kept: left panel width, bottom panel height and users panel
// width. The constructor and done must use the same order, as the numbers carry no names.
const QString kPanels = QStringLiteral("TfrmConfigBaseDBForm.Panels");

void StartEditorDrag(QWidget* source, const QString& kind)
{
    // The drag owns the mime data and Qt deletes the drag itself, so neither is freed here. exec
    // returns only when the drag has ended.
    auto* drag = new QDrag(source);
    auto* data = new QMimeData;
    data->setData(kDragMime, kind.toUtf8());
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tree view

TCfgTreeView::TCfgTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // Double click is left out of the edit triggers, so it expands a node and does not open the
    // name editor.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

void TCfgTreeView::Show(TCfgTree& tree)
{
    // Rebuilding the tree changes the current item, and each setText counts as an item change.
    // Unblocked, these would reach the window's selection and rename handlers, which call Guard
    // and so this method again.
    const QSignalBlocker block(this);
    // The items are all made anew, so the open branches are remembered by node address. The
    // addresses are only compared, never followed, so a node already deleted from the model does
    // no harm in this set.
    QSet<TCfgTreeNode*> expanded;
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if ((*it)->isExpanded())
            expanded.insert(NodeOf(*it));
    m_tree = &tree;
    clear();
    // Made once per showing: a large tree would otherwise load each picture
    // once per node.
    static const QStyle::StandardPixmap pictures[] = {QStyle::SP_DirIcon, QStyle::SP_ComputerIcon,
                                                      QStyle::SP_DirHomeIcon, QStyle::SP_DesktopIcon,
                                                      QStyle::SP_DirLinkIcon, QStyle::SP_FileDialogDetailedView};
    QIcon icons[std::size(pictures)];
    for (size_t i = 0; i < std::size(pictures); ++i)
        icons[i] = style()->standardIcon(pictures[i]);
    std::function<void(TCfgTreeNode*, QTreeWidgetItem*)> add = [&](TCfgTreeNode* node, QTreeWidgetItem* parent) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, node->Text);
        // The item carries the plain address of its node, and NodeOf turns it back. The item does
        // not own the node.
        item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(node)));
        // Image numbers 0 to 4 pick a picture directly. A node with another number, such as -1,
        // gets the sixth picture if it holds a configuration and none otherwise.
        if (node->Image >= 0 && node->Image < 5)
            item->setIcon(0, icons[node->Image]);
        else if (dynamic_cast<TConfigurationNode*>(node->Data))
            item->setIcon(0, icons[5]);
        // Only nodes whose data allows it can be renamed in place; a node without data is never
        // editable.
        if (node->Data && node->Data->CanEdit())
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        for (int i = 0; i < node->Count(); ++i)
            add(node->Item(i), item);
        if (expanded.contains(node))
            item->setExpanded(true);
    };
    for (int i = 0; i < tree.RootCount(); ++i)
        add(tree.Root(i), nullptr);
    // The selection comes from the model, not from the item that was current before. A caller that
    // wants another node selected must set tree.Selected before showing.
    if (QTreeWidgetItem* selected = ItemOf(tree.Selected)) {
        setCurrentItem(selected);
        scrollToItem(selected);
    }
}

TCfgTreeNode* TCfgTreeView::NodeOf(QTreeWidgetItem* item) const
{
    // Gives null for a null item, so callers can pass currentItem or itemAt directly. The result
    // is valid only while the model keeps the node, which is why the tree is shown again after
    // each change.
    return item ? reinterpret_cast<TCfgTreeNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* TCfgTreeView::ItemOf(TCfgTreeNode* node) const
{
    if (!node)
        return nullptr;
    // Walks the whole tree, since nodes hold no link to their items. The const_cast is there
    // because the iterator takes a non-const widget; nothing is changed.
    for (QTreeWidgetItemIterator it(const_cast<TCfgTreeView*>(this)); *it; ++it)
        if (NodeOf(*it) == node)
            return *it;
    return nullptr;
}

bool TCfgTreeView::Accepts(QDropEvent* event)
{
    // Without a CanDrop callback the tree refuses every drop. Over empty space itemAt gives null,
    // so CanDrop must be ready for a null node.
    if (!event->mimeData()->hasFormat(kDragMime) || !CanDrop)
        return false;
    const QString kind = QString::fromUtf8(event->mimeData()->data(kDragMime));
    return CanDrop(kind, NodeOf(itemAt(event->position().toPoint())));
}

void TCfgTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the format is tested on entry, because Qt sends no move events to a widget that ignored
    // the enter event. The node under the cursor is judged on each move.
    if (event->mimeData()->hasFormat(kDragMime))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCfgTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    if (Accepts(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCfgTreeView::dropEvent(QDropEvent* event)
{
    // Tested once more, as the drop has its own position. The base class is not called, so
    // QTreeWidget does not move items by itself; the Dropped callback changes the model and the
    // tree is redrawn from it.
    if (!Accepts(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (Dropped)
        Dropped(QString::fromUtf8(event->mimeData()->data(kDragMime)), NodeOf(itemAt(event->position().toPoint())));
}

void TCfgTreeView::startDrag(Qt::DropActions)
{
    // Replaces the standard item drag with one that carries DragKind. An empty DragKind turns
    // dragging off, as in the users tree, which sets none.
    if (!DragKind.isEmpty() && currentItem())
        StartEditorDrag(this, DragKind);
}

void TCfgGrid::startDrag(Qt::DropActions)
{
    // grMetadataStartDrag: a row in browse state only.
    if (!DragKind.isEmpty() && (!CanStartDrag || CanStartDrag()))
        StartEditorDrag(this, DragKind);
}

// ---------------------------------------------------------------------------
// Window

template <class F>
void TfrmConfigBaseDBForm::Guard(F&& action)
{
    // Runs one change of the model and then redraws, also after an exception, so the window shows
    // whatever state the action left behind. Both trees are rebuilt, so a QTreeWidgetItem pointer
    // taken before the call must not be used after it. The grid of all metadata is not redrawn
    // here; actions that change it call ShowMetadata themselves.
    try {
        action();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    tvConfiguration->Show(Editor.Configurations);
    tvUsers->Show(Editor.Users);
    ShowConfigurationData();
    lbChanges->setVisible(Editor.FModified);
}

TfrmConfigBaseDBForm::TfrmConfigBaseDBForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmConfigBaseDBForm"));
    setWindowTitle(QStringLiteral("Настройка конфигураций метаданных"));
    resize(583, 539);
    setMinimumSize(232, 299);
    setSizeGripEnabled(true);

    // Top strip.
    Panel5 = new QWidget(this);
    auto* top = new QHBoxLayout(Panel5);
    top->setContentsMargins(2, 2, 2, 2);
    lbChanges = new QLabel(QStringLiteral("Данные модифицированы"), Panel5);
    lbChanges->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold"));
    lbChanges->hide();
    sbShowUsers = SpeedButton(Panel5, QStyle::SP_FileDialogContentsView, QStringLiteral("Показывать пользователей"));
    sbShowUsers->setCheckable(true);
    sbtHelpBtn = SpeedButton(Panel5, QStyle::SP_DialogHelpButton, QStringLiteral("Справка"));
    sbtHelpBtn->setEnabled(false);
    sbtExit = SpeedButton(Panel5, QStyle::SP_DialogCloseButton, QStringLiteral("Закрыть форму"));
    top->addWidget(sbShowUsers);
    top->addWidget(lbChanges);
    top->addStretch();
    top->addWidget(sbtHelpBtn);
    top->addWidget(sbtExit);

    spUsers = new QSplitter(Qt::Horizontal, this);
    spUsers->setObjectName(QStringLiteral("spUsers"));
    spUsers->setChildrenCollapsible(false);

    // The assignment panel, hidden at start.
    pnUsers = new QGroupBox(QStringLiteral("Конфигурации пользователей"), spUsers);
    pnUsers->setMinimumWidth(170);
    auto* users = new QVBoxLayout(pnUsers);
    users->setContentsMargins(2, 2, 2, 2);
    tvUsers = new TCfgTreeView(pnUsers);
    tvUsers->setContextMenuPolicy(Qt::CustomContextMenu);
    users->addWidget(tvUsers);
    pupUsers = new QMenu(this);
    NComputer = pupUsers->addAction(QStringLiteral("&Рабочее место"));
    NComputer->setToolTip(QStringLiteral("Компьютер пользователя"));
    NComputer->setData(2);
    NDelete = pupUsers->addAction(QStringLiteral("&Удалить"));
    NDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    NDelete->setData(3);
    // The action is added to the tree as well as to the menu, so its shortcut works there without
    // opening the menu.
    tvUsers->addAction(NDelete);
    pnUsers->hide();

    // Main area.
    RxSplitter1 = new QSplitter(Qt::Vertical, spUsers);
    RxSplitter1->setObjectName(QStringLiteral("RxSplitter1"));
    RxSplitter1->setChildrenCollapsible(false);
    spSplitter = new QSplitter(Qt::Horizontal, RxSplitter1);
    spSplitter->setObjectName(QStringLiteral("spSplitter"));
    spSplitter->setChildrenCollapsible(false);

    pnLeft = new QGroupBox(QStringLiteral("Конфигурации"), spSplitter);
    pnLeft->setMinimumWidth(90);
    auto* left = new QVBoxLayout(pnLeft);
    left->setContentsMargins(2, 2, 2, 2);
    auto* leftButtons = ButtonRow(left);
    sbtIns = SpeedButton(pnLeft, QStyle::SP_FileDialogNewFolder, QStringLiteral("Создать новую конфигурацию"));
    sbtDel = SpeedButton(pnLeft, QStyle::SP_TrashIcon, QStringLiteral("Удалить конфигурацию"));
    leftButtons->addWidget(sbtIns);
    leftButtons->addWidget(sbtDel);
    leftButtons->addStretch();
    tvConfiguration = new TCfgTreeView(pnLeft);
    tvConfiguration->DragKind = kConfigurationDrag;
    left->addWidget(tvConfiguration);

    pnRight = new QWidget(spSplitter);
    pnRight->setMinimumWidth(160);
    auto* right = new QVBoxLayout(pnRight);
    right->setContentsMargins(0, 0, 0, 0);
    lbRightCaption = new QLabel(QStringLiteral("Выбирите конфигурацию"), pnRight);
    lbRightCaption->setAlignment(Qt::AlignCenter);
    right->addWidget(lbRightCaption);
    auto* cfgGroup = new QGroupBox(QStringLiteral("Метаданные конфигурации"), pnRight);
    right->addWidget(cfgGroup, 1);
    auto* cfgLayout = new QVBoxLayout(cfgGroup);
    cfgLayout->setContentsMargins(2, 2, 2, 2);
    auto* cfgButtons = ButtonRow(cfgLayout);
    RxSpeedButton4 = SpeedButton(cfgGroup, QStyle::SP_TrashIcon, QStringLiteral("Удалить метаданные из конфигурации"));
    RxSpeedButton5 = SpeedButton(cfgGroup, QStyle::SP_DialogSaveButton, QStringLiteral("Сохранить изменения"));
    RxSpeedButton6 = SpeedButton(cfgGroup, QStyle::SP_DialogCancelButton, QStringLiteral("Отменить изменения|"));
    for (QToolButton* b : {RxSpeedButton4, RxSpeedButton5, RxSpeedButton6})
        cfgButtons->addWidget(b);
    cfgButtons->addStretch();
    grCfgMetadata = new QTableWidget(0, 4, cfgGroup);
    grCfgMetadata->setHorizontalHeaderLabels(
        {QStringLiteral("Наименование"), QStringLiteral("Версия"), QStringLiteral("Сигнатура"),
         QStringLiteral("Описание")});
    // The grid does not take ownership of a delegate, so the delegate is given the grid as parent
    // to be freed with it.
    grCfgMetadata->setItemDelegateForColumn(0, new TNameDelegate(grCfgMetadata));
    grCfgMetadata->verticalHeader()->setDefaultSectionSize(20);
    grCfgMetadata->horizontalHeader()->setStretchLastSection(true);
    grCfgMetadata->setSelectionBehavior(QAbstractItemView::SelectRows);
    cfgLayout->addWidget(grCfgMetadata);

    pnBottom = new QGroupBox(QStringLiteral("Все метаданные"), RxSplitter1);
    pnBottom->setMinimumHeight(100);
    auto* bottom = new QVBoxLayout(pnBottom);
    bottom->setContentsMargins(2, 2, 2, 2);
    auto* bottomButtons = ButtonRow(bottom);
    sbtPost = SpeedButton(pnBottom, QStyle::SP_DialogSaveButton, QStringLiteral("Сохранить изменения"));
    sbtCancel = SpeedButton(pnBottom, QStyle::SP_DialogCancelButton, QStringLiteral("Отменить изменения|"));
    RxSpeedButton1 = SpeedButton(pnBottom, QStyle::SP_FileIcon, QStringLiteral("Вставить запись"));
    RxSpeedButton2 = SpeedButton(pnBottom, QStyle::SP_TrashIcon, QStringLiteral("Удалить запись"));
    RxSpeedButton7 = SpeedButton(pnBottom, QStyle::SP_ArrowDown, QStringLiteral("Импорт метаданных из файла"));
    RxSpeedButton8 = SpeedButton(pnBottom, QStyle::SP_ArrowLeft, QStringLiteral("Поместить метаданные в конфигурацию"));
    RxSpeedButton9 = SpeedButton(pnBottom, QStyle::SP_ArrowUp, QStringLiteral("Экспорт метаданных в файл"));
    for (QToolButton* b : {sbtPost, sbtCancel, RxSpeedButton1, RxSpeedButton2, RxSpeedButton7, RxSpeedButton8,
                           RxSpeedButton9})
        bottomButtons->addWidget(b);
    bottomButtons->addStretch();
    grMetadata = new TCfgGrid(0, 3, pnBottom);
    grMetadata->setHorizontalHeaderLabels(
        {QStringLiteral("Описание"), QStringLiteral("Версия"), QStringLiteral("Сигнатура")});
    grMetadata->setToolTip(TConfigBaseEditor::MetadataHint().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    grMetadata->verticalHeader()->setDefaultSectionSize(20);
    grMetadata->setColumnWidth(0, 320);
    grMetadata->horizontalHeader()->setStretchLastSection(true);
    grMetadata->setSelectionBehavior(QAbstractItemView::SelectRows);
    grMetadata->setDragEnabled(true);
    grMetadata->DragKind = kMetadataDrag;
    // A row can be dragged only when no edit is pending and it exists in Editor.Metadata; the drop
    // handler looks up the metadata by that row.
    grMetadata->CanStartDrag = [this] { return !MetadataEditing() && MetadataRow() >= 0; };
    bottom->addWidget(grMetadata);

    spSplitter->setSizes({180, 400});
    RxSplitter1->setSizes({300, 200});
    spUsers->setSizes({200, 583});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel5);
    layout->addWidget(spUsers, 1);

    // Saved sizes are used only if all three are there; otherwise the sizes set above stay.
    // QSplitter shares out its real space in proportion to the numbers given, so they need not add
    // up. A left width of 180 gives 403 for the right side, while 500 would leave 83 and is raised
    // to 160.
    const QList<int> kept = RestoreWindowNumbers(kPanels, 3);
    if (kept.size() == 3) {
        spSplitter->setSizes({kept[0], std::max(160, 583 - kept[0])});
        RxSplitter1->setSizes({std::max(150, 500 - kept[1]), kept[1]});
        spUsers->setSizes({kept[2], 583});
    }

    // FormCreate.
    Editor.OnModified = [this] { lbChanges->setVisible(true); };
    // Everything is loaded and drawn before the signals are connected further down, so the first
    // fill does not look like user input to the handlers.
    Editor.Load();
    ShowMetadata();
    tvConfiguration->Show(Editor.Configurations);
    sbShowUsers->setEnabled(TConfigAssignmentEditor::UsersAvailable());

    // Metadata may be dropped on any node, but not beside the nodes. What the node means for it is
    // left to PutMetadata, whose exceptions Guard reports.
    tvConfiguration->CanDrop = [](const QString& kind, TCfgTreeNode* node) {
        return kind == kMetadataDrag && node != nullptr;
    };
    tvConfiguration->Dropped = [this](const QString&, TCfgTreeNode* node) {
        // The drag data does not name the row, so it is read from the grid's current row at the
        // time of the drop. MetadataRow gives -1 when that row is not a stored one, and the drop
        // then does nothing.
        const int row = MetadataRow();
        if (row >= 0)
            Guard([&] { Editor.PutMetadata(node, Editor.Metadata.at(size_t(row)).Id); });
    };
    // A configuration can be dropped on a workplace node only. A node without data fails the cast
    // and is refused too.
    tvUsers->CanDrop = [](const QString& kind, TCfgTreeNode* node) {
        return kind == kConfigurationDrag && node && dynamic_cast<TComputerNode*>(node->Data);
    };
    tvUsers->Dropped = [this](const QString&, TCfgTreeNode* node) {
        // Only the target is passed on; which configuration is assigned comes from the editor's
        // own state.
        Guard([&] { Editor.AssignConfiguration(node); });
    };

    connect(sbtExit, &QToolButton::clicked, this, &QDialog::accept);
    connect(sbShowUsers, &QToolButton::clicked, this, &TfrmConfigBaseDBForm::sbShowUsersClick);
    connect(tvConfiguration, &QTreeWidget::currentItemChanged, this, &TfrmConfigBaseDBForm::tvConfigurationChange);
    connect(tvConfiguration, &QTreeWidget::itemChanged, this, &TfrmConfigBaseDBForm::tvConfigurationEdited);
    connect(tvUsers, &QTreeWidget::itemChanged, this, &TfrmConfigBaseDBForm::tvUsersEdited);
    connect(tvUsers, &QTreeWidget::customContextMenuRequested, this, &TfrmConfigBaseDBForm::pupUsersPopup);
    connect(tvUsers, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { Editor.Users.Selected = tvUsers->NodeOf(item); });
    connect(NComputer, &QAction::triggered, this, &TfrmConfigBaseDBForm::NComputerClick);
    connect(NDelete, &QAction::triggered, this, &TfrmConfigBaseDBForm::NDeleteClick);
    connect(sbtIns, &QToolButton::clicked, this, &TfrmConfigBaseDBForm::sbtInsClick);
    connect(sbtDel, &QToolButton::clicked, this, &TfrmConfigBaseDBForm::sbtDelClick);
    connect(RxSpeedButton4, &QToolButton::clicked, this, &TfrmConfigBaseDBForm::RxSpeedButton4Click);
    connect(RxSpeedButton5, &QToolButton::clicked, this, &TfrmConfigBaseDBForm::RxSpeedButton5Click);
    connect(RxSpeedButton6, &QToolButton::clicked, this, &TfrmConfigBaseDBForm::RxSpeedButton6Click);
    connect(sbtPost, &QToolButton::clicked, this, &TfrmConfigBaseDBForm::sbtPostClick);
    connect(sbtCancel, &QToolButton::clicked, this, &TfrmConfigBaseDBForm::sbtCancelClick);
    connect(RxSpeedButton1, &QToolButton::clicked, this, &TfrmConfigBaseDBForm::RxSpeedButton1Click);
    connect(RxSpeedButton2, &QToolButton::clicked, this, &TfrmConfigBaseDBForm::RxSpeedButton2Click);
    connect(RxSpeedButton7, &QToolButton::clicked, this, &TfrmConfigBaseDBForm::RxSpeedButton7Click);
    connect(RxSpeedButton8, &QToolButton::clicked, this, &TfrmConfigBaseDBForm::RxSpeedButton8Click);
    connect(RxSpeedButton9, &QToolButton::clicked, this, &TfrmConfigBaseDBForm::RxSpeedButton9Click);
    connect(grMetadata, &QTableWidget::cellChanged, this, &TfrmConfigBaseDBForm::grMetadataChanged);
    connect(grCfgMetadata, &QTableWidget::cellChanged, this, &TfrmConfigBaseDBForm::grCfgMetadataChanged);
    // The check against the previous row keeps a new row from being posted too soon. With 5 stored
    // rows the new one has index 5: moving from row 2 to 5 leaves it pending, as 2 is not its row,
    // and moving away from 5 posts it.
    connect(grMetadata, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous) {
        // Leaving an edited row posts it, as the data set does.
        if (m_metaEdit && row != previous && m_metaEdit->Row == previous)
            sbtPostClick();
    });
}

TfrmConfigBaseDBForm::~TfrmConfigBaseDBForm()
{
    // The callback uses this window and its label, so it is dropped before the editor member and
    // the child widgets are destroyed.
    Editor.Visible = false;
    Editor.OnModified = nullptr;
}

int TfrmConfigBaseDBForm::MetadataRow() const
{
    // Gives -1 for no selection and also for the row being inserted, which is in the grid but not
    // yet in Editor.Metadata. With 4 stored rows the new row has index 4 and is turned down, so
    // delete, import and export never index past the stored rows.
    const int row = grMetadata->currentRow();
    return row >= 0 && row < int(Editor.Metadata.size()) ? row : -1;
}

void TfrmConfigBaseDBForm::ShowConfigurationData()
{
    // Filling the cells would look like typing to grCfgMetadataChanged, so signals are blocked and
    // m_filling is set for the length of the fill.
    const QSignalBlocker block(grCfgMetadata);
    m_filling = true;
    const auto& rows = Editor.CfgData;
    grCfgMetadata->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TCfgDataRow& row = rows[size_t(r)];
        // An unposted name is shown in place of the stored one, so a redraw caused by some other
        // action does not hide what the user typed.
        grCfgMetadata->setItem(r, 0, Cell(m_cfgEdit && m_cfgEdit->Row == r ? m_cfgEdit->Name : row.Name, true));
        grCfgMetadata->setItem(r, 1, Cell(QString::number(row.Version), false));
        grCfgMetadata->setItem(r, 2, Cell(row.Sign, false));
        grCfgMetadata->setItem(r, 3, Cell(row.Description, false));
    }
    if (Editor.FCurrentConfiguration)
        lbRightCaption->setText(Editor.FCurrentConfiguration->FName);
    else
        lbRightCaption->setText(QStringLiteral("Выбирите конфигурацию"));
    m_filling = false;
}

void TfrmConfigBaseDBForm::ShowMetadata()
{
    const QSignalBlocker block(grMetadata);
    m_filling = true;
    const int current = grMetadata->currentRow();
    // Works on a copy of the stored rows and lays the pending edit over it: an inserted row is
    // added at the end, a changed one replaces its original. Editor.Metadata itself is untouched
    // until PostMetadata.
    std::vector<TMetadataRow> rows = Editor.Metadata;
    if (m_metaEdit) {
        if (m_metaEdit->Inserted)
            rows.push_back(m_metaEdit->Data);
        else if (m_metaEdit->Row < int(rows.size()))
            rows[size_t(m_metaEdit->Row)] = m_metaEdit->Data;
    }
    grMetadata->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TMetadataRow& row = rows[size_t(r)];
        grMetadata->setItem(r, 0, Cell(row.Description, true));
        grMetadata->setItem(r, 1, Cell(QString::number(row.Version), false));
        grMetadata->setItem(r, 2, Cell(row.Sign, false));
    }
    // The row that was current is chosen again if it still exists. Signals are still blocked, so
    // this does not count as leaving an edited row and posts nothing.
    if (current >= 0 && current < int(rows.size()))
        grMetadata->setCurrentCell(current, 0);
    m_filling = false;
}

void TfrmConfigBaseDBForm::grMetadataChanged(int row, int column)
{
    if (m_filling || column != 0)
        return;
    // The first change of a row takes a copy of the stored data as the pending edit; later ones
    // only replace the description in it. For an inserted row the edit exists already, so the
    // lookup by index, which would be out of range, is skipped.
    if (!m_metaEdit)
        m_metaEdit = TMetaEdit{row, Editor.Metadata.at(size_t(row)), false};
    m_metaEdit->Data.Description = grMetadata->item(row, 0)->text();
}

void TfrmConfigBaseDBForm::grCfgMetadataChanged(int row, int column)
{
    if (m_filling || column != 0)
        return;
    m_cfgEdit = TCfgEdit{row, grCfgMetadata->item(row, 0)->text()};
}

void TfrmConfigBaseDBForm::FormClose()
{
    // Pending edits are posted; a refused post is cancelled.
    if (m_cfgEdit) {
        // Each pending edit has its own try block, so a refused name does not keep the metadata
        // row from being posted. Both edits are dropped afterwards whatever happened, and closing
        // goes on.
        try {
            Editor.PostCfgDataName(m_cfgEdit->Row, m_cfgEdit->Name);
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
        m_cfgEdit.reset();
    }
    if (m_metaEdit) {
        try {
            Editor.PostMetadata(m_metaEdit->Data, m_metaEdit->Inserted);
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
        m_metaEdit.reset();
    }
}

void TfrmConfigBaseDBForm::done(int result)
{
    // Accept, reject and Escape all end up here, so pending edits are posted however the window is
    // closed. The panel sizes are read before QDialog::done hides the window.
    FormClose();
    SaveWindowNumbers(kPanels, {pnLeft->width(), pnBottom->height(), pnUsers->width()});
    QDialog::done(result);
}

void TfrmConfigBaseDBForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Does nothing while the window is not active, so the sizes restored in the constructor are
    // not disturbed by resizing before it is first in use.
    if (!isActiveWindow())
        return;
    // Keeps 165 for the right side and at least 90 for the left. At width 300 with a left panel of
    // 180 only 120 remain, so the sizes become 135 and 165. The height works the same way, with
    // 150 for the upper part and at least 100 for the lower.
    const int width = spSplitter->width();
    if (width - pnLeft->width() < 165)
        spSplitter->setSizes({std::max(90, width - 165), 165});
    const int height = RxSplitter1->height();
    if (height - pnBottom->height() < 150)
        RxSplitter1->setSizes({150, std::max(100, height - 150)});
}

void TfrmConfigBaseDBForm::tvConfigurationChange()
{
    auto* node = tvConfiguration->NodeOf(tvConfiguration->currentItem());
    auto* configuration = node ? dynamic_cast<TConfigurationNode*>(node->Data) : nullptr;
    // A pending name belongs to a row of the previous configuration's grid, so it is discarded
    // before the rows change. Selected is set before Guard, because the redraw there takes the
    // current item from it.
    m_cfgEdit.reset();
    Editor.Configurations.Selected = node;
    // For a node that holds no configuration the cast gives null, and the editor is told that none
    // is selected.
    Guard([&] { Editor.SelectConfiguration(configuration); });
}

void TfrmConfigBaseDBForm::tvConfigurationEdited(QTreeWidgetItem* item, int)
{
    TCfgTreeNode* node = tvConfiguration->NodeOf(item);
    auto* configuration = node ? dynamic_cast<TConfigurationNode*>(node->Data) : nullptr;
    const QString text = item->text(0);
    // The signal comes for any change of an item, so an unchanged name is ignored. If the rename
    // is refused, the redraw in Guard puts the old name back.
    if (!configuration || text == configuration->FName)
        return;
    Guard([&] { Editor.RenameConfiguration(configuration, text); });
}

void TfrmConfigBaseDBForm::tvUsersEdited(QTreeWidgetItem* item, int)
{
    TCfgTreeNode* node = tvUsers->NodeOf(item);
    const QString text = item->text(0);
    // The same test as for configurations, but against the node's text, since nodes of several
    // kinds can be renamed here. NodeEdited sorts out what the new text means.
    if (!node || text == node->Text)
        return;
    Guard([&] { Editor.NodeEdited(node, text); });
}

void TfrmConfigBaseDBForm::sbtInsClick()
{
    Guard([&] { Editor.NewConfiguration(); });
}

void TfrmConfigBaseDBForm::sbtDelClick()
{
    Guard([&] {
        // With a current configuration the users tree is loaded before the deletion. Both calls
        // share one Guard, so an exception while loading skips the deletion.
        if (Editor.FCurrentConfiguration)
            Editor.LoadUsersTree();
        Editor.DeleteConfiguration();
    });
}

void TfrmConfigBaseDBForm::RxSpeedButton4Click()
{
    const int row = grCfgMetadata->currentRow();
    // Refused while a name is pending, because the edit remembers its row by number and a deletion
    // would shift the rows below.
    if (m_cfgEdit || row < 0 || row >= int(Editor.CfgData.size()))
        return;
    Guard([&] { Editor.DeleteCfgData(row); });
}

void TfrmConfigBaseDBForm::RxSpeedButton5Click()
{
    if (!m_cfgEdit)
        return;
    Guard([&] {
        // The edit is dropped only after a successful post. If the post throws, the reset is
        // skipped and Guard draws the typed name again for correction.
        Editor.PostCfgDataName(m_cfgEdit->Row, m_cfgEdit->Name);
        m_cfgEdit.reset();
    });
}

void TfrmConfigBaseDBForm::RxSpeedButton6Click()
{
    m_cfgEdit.reset();
    ShowConfigurationData();
}

void TfrmConfigBaseDBForm::sbtPostClick()
{
    if (!m_metaEdit)
        return;
    // Does not use Guard, as it is the metadata grid that has to be redrawn. After a refused post
    // the edit stays pending and ShowMetadata shows it again. This also runs when the user leaves
    // an edited row.
    try {
        Editor.PostMetadata(m_metaEdit->Data, m_metaEdit->Inserted);
        m_metaEdit.reset();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    ShowMetadata();
    lbChanges->setVisible(Editor.FModified);
}

void TfrmConfigBaseDBForm::sbtCancelClick()
{
    // A changed row goes back to its stored text, and an inserted row vanishes, since it existed
    // only in the pending edit.
    m_metaEdit.reset();
    ShowMetadata();
}

void TfrmConfigBaseDBForm::RxSpeedButton1Click()
{
    if (m_metaEdit)
        return;
    // The new row's index equals the number of stored rows, which is where ShowMetadata appends
    // it. The edit must be set before that call, or the cell opened for typing below would not
    // exist.
    m_metaEdit = TMetaEdit{int(Editor.Metadata.size()), Editor.NewMetadataRow(), true};
    ShowMetadata();
    grMetadata->setCurrentCell(m_metaEdit->Row, 0);
    grMetadata->editItem(grMetadata->item(m_metaEdit->Row, 0));
}

void TfrmConfigBaseDBForm::RxSpeedButton2Click()
{
    const int row = MetadataRow();
    // Insert, delete, import and export all stop while an edit is pending, so the row number held
    // in it keeps pointing at the same row.
    if (m_metaEdit || row < 0)
        return;
    try {
        Editor.DeleteMetadataRow(row);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    ShowMetadata();
    lbChanges->setVisible(Editor.FModified);
}

void TfrmConfigBaseDBForm::RxSpeedButton7Click()
{
    const int row = MetadataRow();
    if (m_metaEdit || row < 0)
        return;
    QString file;
    try {
        // A cancelled dialog leaves at once, with nothing imported or redrawn. OFN_NOCHANGEDIR
        // keeps the process's current directory where it was.
        if (!ExecuteOpenFileDialog(this, file, QString(), OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR,
                                   QString(), QStringLiteral("файлы метаданных (*.dat)|*.dat"), 1,
                                   QStringLiteral("dat")))
            return;
        Editor.ImportMetadata(row, file);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    ShowMetadata();
    lbChanges->setVisible(Editor.FModified);
}

void TfrmConfigBaseDBForm::RxSpeedButton8Click()
{
    // Only starts the drag; the metadata is placed by the Dropped handler of the configuration
    // tree, so the user still chooses the target by dropping there.
    if (!m_metaEdit && MetadataRow() >= 0)
        grMetadata->StartDrag();
}

void TfrmConfigBaseDBForm::RxSpeedButton9Click()
{
    const int row = MetadataRow();
    if (m_metaEdit || row < 0)
        return;
    QString file;
    try {
        if (!ExecuteSaveFileDialog(this, file, QString(), OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR, QString(),
                                   QStringLiteral("файлы метаданных (*.dat)|*.dat"), 1, QStringLiteral("dat")))
            return;
        // Export changes nothing in the editor, so neither the grid nor the label for changed data
        // is refreshed.
        Editor.ExportMetadata(row, file);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TfrmConfigBaseDBForm::sbShowUsersClick()
{
    // The tree is loaded again on every click, when hiding the panel too. The panel then follows
    // the button even if loading failed.
    Guard([&] { Editor.LoadUsersTree(); });
    pnUsers->setVisible(sbShowUsers->isChecked());
}

void TfrmConfigBaseDBForm::pupUsersPopup(const QPoint& pos)
{
    // The menu is for the current item, not for the one found at pos. When PreparePopup returns
    // false no menu opens; otherwise its answer decides which actions are enabled.
    TCfgTreeNode* node = tvUsers->NodeOf(tvUsers->currentItem());
    TCfgPopup popup;
    if (!Editor.PreparePopup(node, popup))
        return;
    NComputer->setEnabled(popup.Workplace);
    NDelete->setEnabled(popup.Delete);
    pupUsers->popup(tvUsers->viewport()->mapToGlobal(pos));
}

void TfrmConfigBaseDBForm::NComputerClick()
{
    TCfgTreeNode* node = tvUsers->NodeOf(tvUsers->currentItem());
    bool edit = false;
    TComputerNode* computer = nullptr;
    // Guard rebuilds the tree, so the item is looked up by node only afterwards. If AddComputer
    // throws, computer stays null and no name editor opens.
    Guard([&] { computer = Editor.AddComputer(node, &edit); });
    if (computer && edit)
        if (QTreeWidgetItem* item = tvUsers->ItemOf(computer->FNode))
            tvUsers->editItem(item);
}

void TfrmConfigBaseDBForm::NDeleteClick()
{
    TCfgTreeNode* node = tvUsers->NodeOf(tvUsers->currentItem());
    if (!node || !NDelete->isEnabled())
        return;
    Guard([&] { Editor.DeleteNode(node); });
}

// ---------------------------------------------------------------------------

namespace {

class TConfigBaseWindow : public IConfigBaseWindow {
public:
    bool ShowConfigBaseDBForm() override
    {
        // With no operator registered, or one who is not an administrator, the window is refused
        // with a message and the answer is false.
        IConfigOperator* op = TService<IConfigOperator>::Find();
        if (!op || !op->IsAdministrator()) {
            ShowMessageBox(QStringLiteral("Настройка конфигураций доступна только администратору"), QString(),
                           MB_OK | MB_ICONHAND);
            return false;
        }
        TfrmConfigBaseDBForm window(QApplication::activeWindow());
        try {
            ExecModal(window);
        } catch (const Exception& e) {
            ShowExceptionMessage(&e);
            return false;
        }
        // Closing the window has already posted any pending edit, so the flag covers those changes
        // too. The caller gets true only if data was changed.
        return window.Editor.FModified;
    }
};
TConfigBaseWindow g_configBaseWindow;

TRegistrations ConfigBaseProcedures()
{
    // Ties system procedure 33 to this window; whether anything was changed is ignored there.
    return RegisterSystemProcedures({{33, [] { ShowConfigBaseDBForm(); }}});
}

}  // namespace

void RegisterConfigBaseWindow()
{
    TService<IConfigBaseWindow>::Register(&g_configBaseWindow);
    TStartupTokens<ConfigBaseProcedures>::Register();
}

void ReleaseConfigBaseWindow()
{
    // Released in the reverse order of registration, so the procedure is withdrawn while the
    // service behind it is still registered.
    TStartupTokens<ConfigBaseProcedures>::Release();
    TService<IConfigBaseWindow>::Unregister(&g_configBaseWindow);
}
