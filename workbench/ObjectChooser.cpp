/*
 * Shows a TObjectChoice as a checkable list under a separate column header and passes the user's
 * actions on to it. Fill loads the choice, sets up header and groups for the kind, and builds the
 * rows through ShowRows. Each list item carries a raw pointer to its entry, and list row r is row
 * r of the choice, so whatever regroups or reorders the choice must be followed by ShowRows. A
 * changed check mark travels from the item through itemChanged into the choice and then to the
 * counter. The start button applies the choice and closes the dialog, after which the caller frees
 * the items.
 */
#include "workbench/ObjectChooser.h"

#include "workbench/CfgUpgrade.h"
#include "commonwin/Help.h"
#include "commonwin/WindowPlacement.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>


namespace {
// Holds the entry's address as a void pointer; the item does not own the entry.
constexpr int EntryRole = Qt::UserRole + 1;
// An entry is drawn this far into its column, past the check box, and ends
// this far short of the column's end.
constexpr int kFirstIndent = 17;
constexpr int kTextInset = 2;

// Draws an entry's columns at the header's section positions.
class TSelObjDelegate : public QStyledItemDelegate {
public:
    TSelObjDelegate(QHeaderView* header, bool twoColumns, QObject* parent)
        : QStyledItemDelegate(parent), m_header(header), m_twoColumns(twoColumns)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const auto* entry = static_cast<const TUChekedItem*>(index.data(EntryRole).value<void*>());
        // The style draws only the background, the selection and the check box. With the text left
        // in, the alias would appear a second time under the columns drawn below.
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        if (!entry)
            return;
        // Save and restore keep the pen colour from leaking into whatever is painted next.
        painter->save();
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                              : QPalette::Text));
        const int sections = m_twoColumns ? 2 : 1;
        for (int s = 0; s < sections && s < m_header->count(); ++s) {
            // A first column at 0 and 200 wide gives text from 17 to 198, so 181 pixels before it
            // is elided.
            const int left = m_header->sectionViewportPosition(s) + (s == 0 ? kFirstIndent : kTextInset);
            const int right = m_header->sectionViewportPosition(s) + m_header->sectionSize(s) - kTextInset;
            // A hidden or very narrow section leaves no room for text and is skipped.
            if (right <= left)
                continue;
            const QString text = s == 0 ? entry->Alias : entry->Description;
            const QRect r(left, opt.rect.top(), right - left, opt.rect.height());
            painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                              opt.fontMetrics.elidedText(text, Qt::ElideRight, r.width()));
        }
        painter->restore();
    }

private:
    QHeaderView* m_header;
    bool m_twoColumns;
};
}  // namespace

TSelObjComp::TSelObjComp(QWidget* owner, MasterKind kind) : QDialog(owner), Choice(kind), m_kind(kind)
{
    setObjectName(QStringLiteral("SelObjComp"));
    setWindowTitle(QStringLiteral("Выбор объектов для сравнения"));
    // Sizes are given for 96 dots per inch; at 120 the scale is 1.25 and the first column starts
    // 250 wide.
    const qreal scale = screen() ? screen()->logicalDotsPerInch() / 96.0 : 1.0;
    auto* root = new QVBoxLayout(this);

    Panel5 = new QWidget(this);
    auto* top = new QHBoxLayout(Panel5);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new QLabel(QStringLiteral("Группа запросов:"), Panel5));
    cbGroup = new QComboBox(Panel5);
    cbGroup->setMinimumWidth(200);
    top->addWidget(cbGroup, 1);
    root->addWidget(Panel5);

    Header = new QHeaderView(Qt::Horizontal, this);
    // The model has no rows; it exists only to give the header its two titles.
    m_headerModel = new QStandardItemModel(0, 2, this);
    m_headerModel->setHorizontalHeaderLabels({QStringLiteral("Псевдоним"), QStringLiteral("Описание")});
    Header->setModel(m_headerModel);
    Header->setDefaultAlignment(Qt::AlignCenter);
    Header->setSectionsClickable(true);
    Header->resizeSection(0, int(200 * scale));
    Header->setStretchLastSection(true);
    // One line high: the list below takes what the window gives. (A layout
    // would stretch it to a scroll area's least size, 68 pixels square.)
    Header->setFixedHeight(Header->sizeHint().height());
    root->addWidget(Header);

    rclbSelObj = new QListWidget(this);
    rclbSelObj->setUniformItemSizes(true);
    // The viewport is watched rather than the list, because a scroll bar changes the viewport's
    // width without resizing the list.
    rclbSelObj->viewport()->installEventFilter(this);
    root->addWidget(rclbSelObj, 1);

    lSelect = new QLabel(this);
    root->addWidget(lSelect);

    auto* buttons = new QHBoxLayout;
    buSelAll = new QPushButton(QStringLiteral("Пометить все"), this);
    buClearAll = new QPushButton(QStringLiteral("Очистить все"), this);
    buComp = new QPushButton(QStringLiteral("Начать сравнение"), this);
    buCancel = new QPushButton(QStringLiteral("Отмена"), this);
    buHelp = new QPushButton(QStringLiteral("Справка"), this);
    buComp->setDefault(true);
    buttons->addStretch(1);
    for (QPushButton* b : {buSelAll, buClearAll, buComp, buCancel, buHelp}) {
        buttons->addWidget(b);
        buttons->addStretch(2);
    }
    buttons->addStretch(-1);
    root->addLayout(buttons);
    resize(int(488 * scale), int(402 * scale));
    setMinimumSize(480, 400);

    connect(buSelAll, &QPushButton::clicked, this, &TSelObjComp::buSelAllClick);
    connect(buClearAll, &QPushButton::clicked, this, &TSelObjComp::buClearAllClick);
    connect(buComp, &QPushButton::clicked, this, &TSelObjComp::buCompClick);
    connect(buCancel, &QPushButton::clicked, this, &TSelObjComp::buCancelClick);
    connect(buHelp, &QPushButton::clicked, this, &TSelObjComp::buHelpClick);
    // activated comes only from the user's own choice. Filling the box from code therefore does
    // not reach cbGroupChange, which would drop the pre-checked marks.
    connect(cbGroup, &QComboBox::activated, this, [this](int) { cbGroupChange(); });
    connect(rclbSelObj, &QListWidget::itemChanged, this, &TSelObjComp::rclbSelObjClickCheck);
    connect(rclbSelObj, &QListWidget::itemDoubleClicked, this, &TSelObjComp::rclbSelObjDblClick);
    connect(Header, &QHeaderView::sectionClicked, this, &TSelObjComp::HeaderSectionClick);
    // A resize of the first column made outside FitColumns counts as the user's, and from then on
    // the automatic fit stays off. The initial width is set before this connection, so it does not
    // count.
    connect(Header, &QHeaderView::sectionResized, this, [this](int section) {
        if (section == 0 && !m_fitting)
            m_sizedByUser = true;
        HeaderSectionResize();
    });
}

TSelObjComp::~TSelObjComp() = default;

// Rebuilds the list from the choice. The current row is lost with the old items, so a caller that
// wants to keep it has to set it again.
void TSelObjComp::ShowRows()
{
    // While the flag is set, rclbSelObjClickCheck ignores changes, so loading the marks is not
    // taken for clicks. The old value is put back so that calls may nest.
    const bool was = m_updating;
    m_updating = true;
    rclbSelObj->clear();
    for (int r = 0; r < Choice.Count(); ++r) {
        TUChekedItem* entry = Choice.Item(r);
        auto* item = new QListWidgetItem(entry->Alias);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setData(EntryRole, QVariant::fromValue(static_cast<void*>(entry)));
        item->setCheckState(entry->Checked ? Qt::Checked : Qt::Unchecked);
        rclbSelObj->addItem(item);
    }
    m_updating = was;
    ShowCounter();
    FitColumns();
}

// Applies only while both columns show and the user has not sized the first one.
void TSelObjComp::FitColumns()
{
    if (m_sizedByUser || !Choice.Describes() || Header->isSectionHidden(1))
        return;
    const QFontMetrics metrics(rclbSelObj->font());
    int widest = Header->sectionSizeHint(0);
    // The text gets the same indent and inset as in the delegate plus 6 spare pixels: an alias 150
    // wide asks for 175.
    for (int r = 0; r < Choice.Count(); ++r)
        widest = std::max(widest, metrics.horizontalAdvance(Choice.Item(r)->Alias) + kFirstIndent + kTextInset + 6);
    // With a viewport of 300 and a description title needing 80, the first column gets at most
    // 220, however long the aliases are.
    const int available = rclbSelObj->viewport()->width() - Header->sectionSizeHint(1);
    // resizeSection signals at once, and the flag keeps that signal from being read as the user's
    // sizing.
    m_fitting = true;
    Header->resizeSection(0, std::max(Header->minimumSectionSize(), std::min(widest, available)));
    m_fitting = false;
}

// Comparison can be started only with at least one object checked, so this has to run after each
// change of the marks.
void TSelObjComp::ShowCounter()
{
    buComp->setEnabled(Choice.CheckedCount() > 0);
    lSelect->setText(Choice.CounterText());
}

// Works through the list item, so the change reaches the choice by the same itemChanged path as a
// click. A row out of range does nothing.
void TSelObjComp::SetChecked(int row, bool checked)
{
    if (QListWidgetItem* item = rclbSelObj->item(row))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QString TSelObjComp::CounterText() const
{
    return lSelect->text();
}

// Meant to be called once per dialog, since the title suffix and the group entries are added to
// what is already there. Choice.NaimComp must be set before it.
void TSelObjComp::Fill(TObjectList* objects)
{
    rclbSelObj->setUpdatesEnabled(false);
    const bool fromNew = UpgradeSettings() && UpgradeSettings()->SelFromNew;
    setWindowTitle(windowTitle() + (fromNew ? QStringLiteral(" (объекты из новой версии)")
                                            : QStringLiteral(" (объекты из обновляемой версии)")));
    WidenToTitle(this);
    Choice.Fill(objects);
    const TKindTraits& traits = KindTraits(m_kind);
    cbGroup->addItems(Choice.Groups());
    if (traits.ChooserGroups)
        cbGroup->setCurrentIndex(0);
    else
        Panel5->hide();
    if (traits.PairsByAction) {
        m_headerModel->setHorizontalHeaderLabels({QStringLiteral("Наименование операции"), QString()});
        Header->hideSection(1);
    } else if (!traits.ChooserDescribes) {
        Header->hideSection(1);
    }
    if (!Choice.Describes())
        Header->setStretchLastSection(true);
    // The view does not take ownership of a delegate, so the list is also made its parent. It is
    // created after Choice.Fill and the header setup, just before the rows it draws.
    rclbSelObj->setItemDelegate(new TSelObjDelegate(Header, Choice.Describes(), rclbSelObj));
    ShowRows();
    // Noted after the rows are sorted, so these are display rows; the first resize after Fill uses
    // them.
    m_firstChecked = Choice.FirstChecked();
    m_lastChecked = Choice.LastChecked();
    m_scrollPending = true;
    rclbSelObj->setUpdatesEnabled(true);
}

// The items go first because they point at the entries that Choice.Clear destroys.
void TSelObjComp::FreeItems()
{
    rclbSelObj->clear();
    Choice.Clear();
}

// Carries a mark set by click, double click or SetChecked over to the choice, using the item's row
// as the row there.
void TSelObjComp::rclbSelObjClickCheck(QListWidgetItem* item)
{
    if (m_updating || !item)
        return;
    Choice.SetChecked(rclbSelObj->row(item), item->checkState() == Qt::Checked);
    ShowCounter();
}

void TSelObjComp::rclbSelObjDblClick(QListWidgetItem* item)
{
    if (!item)
        return;
    // Changing the state raises itemChanged, which updates the choice and the counter.
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// The choice is changed directly and the rows are rebuilt once, instead of one signal per item.
// Only the group on show is affected.
void TSelObjComp::buSelAllClick()
{
    Choice.SetAllChecked(true);
    ShowRows();
}

void TSelObjComp::buClearAllClick()
{
    Choice.SetAllChecked(false);
    ShowRows();
}

// SetGroup destroys the entries the items point at, so ShowRows has to follow before the list is
// painted again. The empty group text brings back all objects.
void TSelObjComp::cbGroupChange()
{
    Choice.SetGroup(cbGroup->currentText());
    ShowRows();
}

// Clicking the column already sorted by does nothing; the order is not reversed.
void TSelObjComp::HeaderSectionClick(int section)
{
    if (section == Choice.SortColumn())
        return;
    // Sorting moves only pointers, so this entry stays valid and can be found again in its new
    // row. With no current row it is null and no row matches.
    TUChekedItem* selected = Choice.Item(rclbSelObj->currentRow());
    if (!Choice.SortBy(section))
        return;
    ShowRows();
    for (int r = 0; r < ItemCount(); ++r) {
        if (Item(r) == selected)
            rclbSelObj->setCurrentRow(r);
    }
}

// The delegate places its text by the header's sections, so the rows must be repainted when a
// section moves.
void TSelObjComp::HeaderSectionResize()
{
    rclbSelObj->viewport()->update();
}

bool TSelObjComp::eventFilter(QObject* watched, QEvent* event)
{
    // The list's width decides the columns: the window sized, a scroll bar
    // come or gone.
    if (watched == rclbSelObj->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    return QDialog::eventFilter(watched, event);
}

void TSelObjComp::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_scrollPending) {
        m_scrollPending = false;
        // Going to the last checked row and then back to the first scrolls both into view when
        // they fit together, and otherwise leaves the first one visible. With nothing checked both
        // are -1 and the current row is left alone.
        if (m_lastChecked >= 0)
            rclbSelObj->setCurrentRow(m_lastChecked);
        if (m_firstChecked >= 0)
            rclbSelObj->setCurrentRow(m_firstChecked);
    }
}

// Apply comes before accept, so the caller finds the object list already narrowed when the dialog
// ends.
void TSelObjComp::buCompClick()
{
    Choice.Apply();
    accept();
}

// Without Apply, the object list and the remembered selection stay as they were.
void TSelObjComp::buCancelClick()
{
    reject();
}

void TSelObjComp::buHelpClick()
{
    OpenHtmlHelp(this, HelpFileName(), HH_HELP_CONTEXT, 6);
}
