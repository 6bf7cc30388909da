/*
 * Shows a TUpgradeTree in a Qt tree view and keeps the two in step both ways. The model registers
 * as the tree's observer and turns its callbacks into Qt row notifications or into signals, which
 * the view answers by changing its own state. What the user does in the view goes back through
 * Expand, Collapse and Select on the tree. The flag m_syncing marks changes that came from the
 * tree, so that they are not sent back to it. During a reset m_resetting holds back the signals
 * for single nodes, and SyncFromTree afterwards copies the expanded and selected state as a whole.
 */
#include "workbench/UpgradeTreeView.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

TUpgradeTreeModel::TUpgradeTreeModel(TUpgradeTree& tree, QObject* parent) : QAbstractItemModel(parent), m_tree(tree)
{
    m_tree.SetObserver(this);
}

TUpgradeTreeModel::~TUpgradeTreeModel()
{
    // Another observer may have taken this model's place by now, so only its own registration is
    // withdrawn.
    if (m_tree.Observer() == this)
        m_tree.SetObserver(nullptr);
}

QIcon TUpgradeTreeModel::StateIcon(NodeState state)
{
    if (state != nsNew && state != nsDiff)
        return QIcon();
    // The coordinates below are fixed for a side of 16: the square runs from 1.5 to 14.5 and both
    // signs are centred on 8. A change of StatePictureSize needs them changed too.
    QPixmap pm(StatePictureSize, StatePictureSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = state == nsNew ? QColor(40, 160, 60) : QColor(210, 60, 40);
    p.setPen(fill.darker(140));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    p.setPen(QPen(Qt::white, 2));
    if (state == nsNew) {
        p.drawLine(QPointF(8, 4.5), QPointF(8, 11.5));
        p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
    } else {
        p.drawLine(QPointF(4.5, 6.5), QPointF(11.5, 6.5));
        p.drawLine(QPointF(4.5, 9.5), QPointF(11.5, 9.5));
    }
    return QIcon(pm);
}

QModelIndex TUpgradeTreeModel::IndexOf(const TUpgradeNode* node) const
{
    // A null node gives the invalid index, which Qt reads as the root; BeginInsert and BeginRemove
    // rely on this for top-level rows.
    if (!node || node->Tree() != &m_tree)
        return QModelIndex();
    // The index carries the node's own address, which NodeOf casts back, so an index must not be
    // used after its node is deleted.
    return createIndex(node->Index(), 0, const_cast<TUpgradeNode*>(node));
}

TUpgradeNode* TUpgradeTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TUpgradeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TUpgradeTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0)
        return QModelIndex();
    // An invalid parent becomes a null node here, which stands for the top level of the tree.
    TUpgradeNode* n = m_tree.ChildAt(NodeOf(parent), row);
    return n ? createIndex(row, 0, n) : QModelIndex();
}

QModelIndex TUpgradeTreeModel::parent(const QModelIndex& child) const
{
    TUpgradeNode* n = NodeOf(child);
    return n ? IndexOf(n->Parent()) : QModelIndex();
}

int TUpgradeTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return m_tree.ChildCount(NodeOf(parent));
}

int TUpgradeTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool TUpgradeTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return false;
    // Asked for every row drawn: children not built yet stay so.
    const TUpgradeNode* n = NodeOf(parent);
    return n ? n->HasChildren() : !m_tree.IsEmpty();
}

QVariant TUpgradeTreeModel::data(const QModelIndex& index, int role) const
{
    TUpgradeNode* n = NodeOf(index);
    if (!n)
        return QVariant();
    if (role == Qt::DisplayRole)
        return n->Text();
    if (role == Qt::DecorationRole && (n->State() == nsNew || n->State() == nsDiff)) {
        // Built on first use, since a QPixmap needs the running GUI application, and then shared
        // by all models.
        static const QIcon newIcon = StateIcon(nsNew);
        static const QIcon diffIcon = StateIcon(nsDiff);
        return n->State() == nsNew ? newIcon : diffIcon;
    }
    return QVariant();
}

void TUpgradeTreeModel::BeginInsert(TUpgradeNode* parent, int first, int last)
{
    // Qt needs this call before the children change and EndInsert after it. Both ends are
    // inclusive: three nodes added behind two existing ones are first 2, last 4.
    beginInsertRows(IndexOf(parent), first, last);
}

void TUpgradeTreeModel::EndInsert()
{
    endInsertRows();
}

void TUpgradeTreeModel::BeginRemove(TUpgradeNode* parent, int first, int last)
{
    beginRemoveRows(IndexOf(parent), first, last);
}

void TUpgradeTreeModel::EndRemove()
{
    endRemoveRows();
}

void TUpgradeTreeModel::BeginReset()
{
    m_resetting = true;
    beginResetModel();
}

void TUpgradeTreeModel::EndReset()
{
    endResetModel();
    // The flag falls before ResetDone is emitted, and the signal comes after endResetModel because
    // the view drops its expanded rows and current index on a reset; anything restored earlier
    // would be lost.
    m_resetting = false;
    emit ResetDone();
}

void TUpgradeTreeModel::NodeChanged(TUpgradeNode* node)
{
    const QModelIndex i = IndexOf(node);
    emit dataChanged(i, i);
}

void TUpgradeTreeModel::ExpandedChanged(TUpgradeNode* node)
{
    if (!m_resetting)
        emit ExpandNode(IndexOf(node), node->Expanded());
}

void TUpgradeTreeModel::SelectionChanged(TUpgradeNode* node)
{
    // A null node is passed on as an invalid index, which makes the view clear its selection.
    if (!m_resetting)
        emit SelectNode(IndexOf(node));
}

// ---------------------------------------------------------------------------

QColor UnfocusedSelectionColour(const QPalette& palette)
{
    // A factor of 112 divides the brightness by 1.12, so a value of 224 becomes 200.
    return palette.color(QPalette::Button).darker(112);
}

namespace {

// Rows share one height (taken from a single row); that height must hold a
// state picture and a line of the view's font, whether or not the row it is
// taken from has a picture.
class TTreeRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // With pictures of 16 the least height is 18; a font 20 pixels high raises it to 22.
        const int least = std::max(StatePictureSize + 2, option.fontMetrics.height() + 2);
        size.setHeight(std::max(size.height(), least));
        return size;
    }
};

}  // namespace

TUpgradeTreeView::TUpgradeTreeView(TUpgradeTree& tree, QWidget* parent)
    : QTreeView(parent), m_model(new TUpgradeTreeModel(tree, this))
{
    setModel(m_model);
    setHeaderHidden(true);
    setIndentation(19);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setIconSize(QSize(StatePictureSize, StatePictureSize));
    setItemDelegate(new TTreeRowDelegate(this));
    setExpandsOnDoubleClick(true);
    // Must be copied before the first ShowKeyboard, which replaces the palette; a later copy would
    // take the grey for the normal colours.
    m_keyboardPalette = palette();
    ShowKeyboard(false);
    connect(m_model, &TUpgradeTreeModel::ExpandNode, this, [this](const QModelIndex& i, bool expanded) {
        // setExpanded emits expanded or collapsed before it returns, and the flag keeps the
        // handlers below from passing that back to the tree.
        m_syncing = true;
        setExpanded(i, expanded);
        m_syncing = false;
    });
    connect(m_model, &TUpgradeTreeModel::SelectNode, this, [this](const QModelIndex& i) {
        m_syncing = true;
        if (i.isValid()) {
            setCurrentIndex(i);
            scrollTo(i);
        } else {
            // This removes the highlight only; the view's current index stays where it was.
            clearSelection();
        }
        m_syncing = false;
    });
    connect(m_model, &TUpgradeTreeModel::ResetDone, this, &TUpgradeTreeView::SyncFromTree);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        if (!m_syncing)
            Tree().Expand(m_model->NodeOf(i));
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (!m_syncing)
            Tree().Collapse(m_model->NodeOf(i));
    });
}

void TUpgradeTreeView::SyncFromTree()
{
    m_syncing = true;
    // Only expanding is needed, because a model reset leaves every row collapsed.
    for (TUpgradeNode* n = Tree().First(); n; n = n->NextBuilt()) {
        if (n->Expanded())
            setExpanded(m_model->IndexOf(n), true);
    }
    if (TUpgradeNode* s = Tree().Selected())
        setCurrentIndex(m_model->IndexOf(s));
    m_syncing = false;
}

void TUpgradeTreeView::keyPressEvent(QKeyEvent* event)
{
    // The empty OnKey is tested first, as calling an empty std::function throws. A consumed key
    // never reaches the view, so it moves no selection there.
    if (OnKey && OnKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TUpgradeTreeView::ShowKeyboard(bool has)
{
    // Both trees keep their selection in view; the one without the
    // keyboard shows it in quiet grey, so that the user sees which of the
    // two the keys go to.
    QPalette shown = m_keyboardPalette;
    // Work starts from the saved palette each time, so passing true brings the normal colours back
    // in full.
    if (!has) {
        const QColor back = UnfocusedSelectionColour(shown);
        const QColor text = shown.color(QPalette::Text);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            shown.setColor(group, QPalette::Highlight, back);
            shown.setColor(group, QPalette::HighlightedText, text);
        }
    }
    setPalette(shown);
}

// Completes what focusOutEvent leaves open: a view that lost the keyboard to another window keeps
// its colour, and must turn grey if the focus then returns to a different widget.
bool TUpgradeTreeView::event(QEvent* event)
{
    // The window has the keyboard again, here or, moved while a box stood
    // over it, elsewhere: its focus is set after this event.
    if (event->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, [this] { ShowKeyboard(hasFocus()); });
    return QTreeView::event(event);
}

void TUpgradeTreeView::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    ShowKeyboard(true);
    emit Entered();
}

void TUpgradeTreeView::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    // A box or menu over the window leaves the keyboard where it was.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        ShowKeyboard(false);
}

void TUpgradeTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    // When nothing is current any more, the index is invalid and the tree is asked to select null.
    if (!m_syncing)
        Tree().Select(m_model->NodeOf(current));
}
