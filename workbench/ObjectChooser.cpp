#include "workbench/ObjectChooser.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/ObjectList.h"
#include "commonwin/Help.h"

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
constexpr int EntryRole = Qt::UserRole + 1;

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
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        if (!entry)
            return;
        painter->save();
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                              : QPalette::Text));
        const int sections = m_twoColumns ? 2 : 1;
        for (int s = 0; s < sections && s < m_header->count(); ++s) {
            const int left = m_header->sectionViewportPosition(s) + (s == 0 ? 17 : 2);
            const int right = m_header->sectionViewportPosition(s) + m_header->sectionSize(s) - 2;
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

TSelObjComp::TSelObjComp(QWidget* owner, MasterKind kind) : QDialog(owner), m_kind(kind)
{
    setObjectName(QStringLiteral("SelObjComp"));
    setWindowTitle(QStringLiteral("Выбор объектов для сравнения"));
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
    m_headerModel = new QStandardItemModel(0, 2, this);
    m_headerModel->setHorizontalHeaderLabels({QStringLiteral("Псевдоним"), QStringLiteral("Описание")});
    Header->setModel(m_headerModel);
    Header->setDefaultAlignment(Qt::AlignCenter);
    Header->setSectionsClickable(true);
    Header->resizeSection(0, int(200 * scale));
    Header->setStretchLastSection(true);
    root->addWidget(Header);

    rclbSelObj = new QListWidget(this);
    rclbSelObj->setUniformItemSizes(true);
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
    connect(cbGroup, &QComboBox::activated, this, [this](int) { cbGroupChange(); });
    connect(rclbSelObj, &QListWidget::itemChanged, this, &TSelObjComp::rclbSelObjClickCheck);
    connect(rclbSelObj, &QListWidget::itemDoubleClicked, this, &TSelObjComp::rclbSelObjDblClick);
    connect(Header, &QHeaderView::sectionClicked, this, &TSelObjComp::HeaderSectionClick);
    connect(Header, &QHeaderView::sectionResized, this, [this] { HeaderSectionResize(); });
}

TSelObjComp::~TSelObjComp() = default;

bool TSelObjComp::NoDescription() const
{
    return !KindTraits(m_kind).ChooserDescribes;
}

QString TSelObjComp::GroupOf(const QString& alias)
{
    const qsizetype dot = alias.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : alias.left(dot);
}

QListWidgetItem* TSelObjComp::AddItem(TUChekedItem* entry)
{
    auto* item = new QListWidgetItem(entry->Alias);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setData(EntryRole, QVariant::fromValue(static_cast<void*>(entry)));
    item->setCheckState(entry->Checked ? Qt::Checked : Qt::Unchecked);
    rclbSelObj->addItem(item);
    return item;
}

int TSelObjComp::ItemCount() const
{
    return rclbSelObj->count();
}

TUChekedItem* TSelObjComp::Item(int row) const
{
    QListWidgetItem* item = rclbSelObj->item(row);
    return item ? static_cast<TUChekedItem*>(item->data(EntryRole).value<void*>()) : nullptr;
}

void TSelObjComp::SetChecked(int row, bool checked)
{
    if (QListWidgetItem* item = rclbSelObj->item(row))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QString TSelObjComp::CounterText() const
{
    return lSelect->text();
}

void TSelObjComp::Fill(TObjectList* objects)
{
    m_updating = true;
    rclbSelObj->setUpdatesEnabled(false);
    m_objects = objects;
    m_selection = UpgradeSettings && m_kind < DatMasterKindCount ? &UpgradeSettings->SelObjLists[m_kind] : nullptr;
    const bool fromNew = UpgradeSettings && UpgradeSettings->SelFromNew;
    setWindowTitle(windowTitle() + (fromNew ? QStringLiteral(" (объекты из новой версии)")
                                            : QStringLiteral(" (объекты из обновляемой версии)")));
    const TKindTraits& traits = KindTraits(m_kind);
    if (traits.ChooserGroups)
        cbGroup->addItem(QString());
    int checked = 0;
    QString lastGroup;
    bool anyGroup = false;
    for (int i = 0; objects && i < objects->Count(); ++i) {
        auto* entry = new TUChekedItem;
        entry->Alias = objects->Text(i);
        entry->Data = objects->Object(i);
        entry->Index = i;
        if (!NoDescription() && NaimComp)
            entry->Description = NaimComp(entry->Alias, entry->Data);
        const QString head = entry->Alias + QStringLiteral(";;;");
        if (m_selection) {
            for (const QString& line : *m_selection) {
                if (line.startsWith(head)) {
                    entry->Checked = NoDescription() || line.mid(head.size()) == entry->Description;
                    break;
                }
            }
        }
        if (entry->Checked)
            ++checked;
        m_entries.push_back(entry);
        if (traits.ChooserGroups) {
            const QString g = GroupOf(entry->Alias);
            if (!anyGroup || g != lastGroup) {
                // Runs of equal groups, as the list brings them.
                if (!g.isEmpty() || anyGroup)
                    cbGroup->addItem(g);
                lastGroup = g;
                anyGroup = true;
            }
        }
    }
    buComp->setEnabled(checked > 0);
    lSelect->setText(QStringLiteral("Выбрано %1 из %2").arg(checked).arg(m_entries.size()));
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
    if (NoDescription())
        Header->setStretchLastSection(true);
    rclbSelObj->setItemDelegate(new TSelObjDelegate(Header, !NoDescription(), rclbSelObj));
    ResortBy(0);
    m_sortColumn = 0;
    for (int r = 0; r < ItemCount(); ++r) {
        if (Item(r)->Checked) {
            if (m_firstChecked < 0)
                m_firstChecked = r;
            m_lastChecked = r;
        }
    }
    m_scrollPending = true;
    rclbSelObj->setUpdatesEnabled(true);
    m_updating = false;
}

void TSelObjComp::ResortBy(int column)
{
    // Entries keep their marks; the list is rebuilt in the column's order.
    std::vector<TUChekedItem*> shown;
    for (int r = 0; r < ItemCount(); ++r)
        shown.push_back(Item(r));
    if (shown.empty() && rclbSelObj->count() == 0) {
        for (TUChekedItem* e : m_entries) {
            if (e->Index >= 0)
                shown.push_back(e);
        }
    }
    std::stable_sort(shown.begin(), shown.end(), [column](const TUChekedItem* a, const TUChekedItem* b) {
        return CompareObjectText(column == 0 ? a->Alias : a->Description,
                                 column == 0 ? b->Alias : b->Description) < 0;
    });
    const bool was = m_updating;
    m_updating = true;
    rclbSelObj->clear();
    for (TUChekedItem* e : shown)
        AddItem(e);
    m_updating = was;
}

void TSelObjComp::FreeItems()
{
    rclbSelObj->clear();
    for (TUChekedItem* e : m_entries)
        delete e;
    m_entries.clear();
}

void TSelObjComp::Recount()
{
    int checked = 0;
    for (int r = 0; r < ItemCount(); ++r) {
        if (Item(r)->Checked)
            ++checked;
    }
    buComp->setEnabled(checked > 0);
    lSelect->setText(QStringLiteral("Выбрано %1 из %2").arg(checked).arg(ItemCount()));
}

void TSelObjComp::rclbSelObjClickCheck(QListWidgetItem* item)
{
    if (m_updating || !item)
        return;
    if (auto* e = static_cast<TUChekedItem*>(item->data(EntryRole).value<void*>()))
        e->Checked = item->checkState() == Qt::Checked;
    Recount();
}

void TSelObjComp::rclbSelObjDblClick(QListWidgetItem* item)
{
    if (!item)
        return;
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TSelObjComp::buSelAllClick()
{
    m_updating = true;
    for (int r = 0; r < ItemCount(); ++r) {
        Item(r)->Checked = true;
        rclbSelObj->item(r)->setCheckState(Qt::Checked);
    }
    m_updating = false;
    buComp->setEnabled(ItemCount() > 0);
    lSelect->setText(QStringLiteral("Выбрано %1 из %1").arg(ItemCount()));
}

void TSelObjComp::buClearAllClick()
{
    m_updating = true;
    for (int r = 0; r < ItemCount(); ++r) {
        Item(r)->Checked = false;
        rclbSelObj->item(r)->setCheckState(Qt::Unchecked);
    }
    m_updating = false;
    buComp->setEnabled(false);
    lSelect->setText(QStringLiteral("Выбрано 0 из %1").arg(ItemCount()));
}

void TSelObjComp::cbGroupChange()
{
    const QString group = cbGroup->currentText();
    m_updating = true;
    rclbSelObj->clear();
    for (TUChekedItem* e : m_entries)
        delete e;
    m_entries.clear();
    for (int i = 0; m_objects && i < m_objects->Count(); ++i) {
        const QString alias = m_objects->Text(i);
        if (!group.isEmpty() && GroupOf(alias) != group)
            continue;
        auto* e = new TUChekedItem;
        e->Alias = alias;
        e->Data = m_objects->Object(i);
        e->Index = i;
        if (NaimComp)
            e->Description = NaimComp(alias, e->Data);
        m_entries.push_back(e);
    }
    ResortBy(m_sortColumn);
    m_updating = false;
    lSelect->setText(QStringLiteral("Выбрано 0 из %1").arg(ItemCount()));
    buComp->setEnabled(false);
}

void TSelObjComp::HeaderSectionClick(int section)
{
    if (NoDescription() || section == m_sortColumn || section < 0 || section > 1)
        return;
    TUChekedItem* selected = rclbSelObj->currentRow() >= 0 ? Item(rclbSelObj->currentRow()) : nullptr;
    ResortBy(section);
    for (int r = 0; r < ItemCount(); ++r) {
        if (Item(r) == selected)
            rclbSelObj->setCurrentRow(r);
    }
    m_sortColumn = section;
}

void TSelObjComp::HeaderSectionResize()
{
    rclbSelObj->viewport()->update();
}

void TSelObjComp::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_scrollPending) {
        m_scrollPending = false;
        if (m_lastChecked >= 0)
            rclbSelObj->setCurrentRow(m_lastChecked);
        if (m_firstChecked >= 0)
            rclbSelObj->setCurrentRow(m_firstChecked);
    }
}

void TSelObjComp::buCompClick()
{
    if (!m_objects) {
        accept();
        return;
    }
    // Objects are paired with their entries by position in the object list,
    // so aliases equal but for letter case cannot be mixed up.
    std::vector<char> keep(static_cast<std::size_t>(m_objects->Count()), 0);
    std::vector<const TUChekedItem*> byIndex(static_cast<std::size_t>(m_objects->Count()), nullptr);
    for (const TUChekedItem* e : m_entries) {
        if (e->Index >= 0 && e->Index < m_objects->Count()) {
            keep[static_cast<std::size_t>(e->Index)] = e->Checked ? 1 : 0;
            byIndex[static_cast<std::size_t>(e->Index)] = e;
        }
    }
    for (int i = m_objects->Count() - 1; i >= 0; --i) {
        if (!keep[static_cast<std::size_t>(i)]) {
            m_objects->Delete(i);
            byIndex.erase(byIndex.begin() + i);
        }
    }
    if (KindTraits(m_kind).PairsByAction) {
        std::vector<std::pair<TObjectList::TItem, const TUChekedItem*>> rows;
        for (int i = 0; i < m_objects->Count(); ++i)
            rows.push_back({m_objects->Items()[static_cast<std::size_t>(i)], byIndex[static_cast<std::size_t>(i)]});
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return CompareObjectText(a.first.Text, b.first.Text) < 0; });
        m_objects->Clear();
        byIndex.clear();
        for (const auto& r : rows) {
            m_objects->Insert(m_objects->Count(), r.first.Text, r.first.Object);
            byIndex.push_back(r.second);
        }
        m_objects->SetSorted(false);
    }
    if (m_selection) {
        m_selection->clear();
        for (int i = 0; i < m_objects->Count(); ++i) {
            QString line = m_objects->Text(i) + QStringLiteral(";;;");
            if (!NoDescription() && byIndex[static_cast<std::size_t>(i)])
                line += byIndex[static_cast<std::size_t>(i)]->Description;
            m_selection->append(line);
        }
    }
    accept();
}

void TSelObjComp::buCancelClick()
{
    reject();
}

void TSelObjComp::buHelpClick()
{
    OpenHtmlHelp(this, HelpFileName, HH_HELP_CONTEXT, 6);
}
