/*
 * Lets the user pick print forms from the existing ones and put the assigned ones in order.
 * Assignment holds the data, and the two trees are redrawn pictures of it, so a row number in a
 * tree is an index into Forms() or Defined(). A button handler reads the selected rows, has
 * Assignment make the change, refills the trees it affects and calls EnableButtons. The assigned
 * tree has one row more than Defined(), an empty one that marks the end. Closing writes the list
 * back to ListText and the window's placement to the registry.
 */
#include "printforms/ListPForms.h"

#include "commonwin/Glyphs.h"
#include "commonwin/WindowPlacement.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

namespace {

const QString kPlacementKey = QStringLiteral("Software\\Talvek\\SQL\\Settings");
const QString kPlacementValue = QStringLiteral("ListPForms.Placement");
const QString kColumnsValue = QStringLiteral("ListPForms.Columns");
constexpr int kMinWidth = 633;
constexpr int kMinHeight = 327;

// The icons: a usable Word document, one that is not, an OpenOffice
// document with OpenOffice installed, and without.
QIcon FormIcon(int image)
{
    if (image < 0)
        return {};
    const QIcon base = image < 2 ? MakeGlyph(TGlyph::Word) : QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    // Even codes give the plain icon, odd ones the greyed one: 1 is a greyed Word glyph, 3 a
    // greyed file icon.
    if (image == 0 || image == 2)
        return base;
    return QIcon(base.pixmap(16, 16, QIcon::Disabled));
}

QTreeWidget* MakeList(QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("Псевдоним"), QStringLiteral("Наименование")});
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->header()->resizeSection(0, 110);
    return list;
}

QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setArrowType(arrow);
    b->setToolTip(hint);
    b->setFixedSize(23, 22);
    return b;
}

int Scaled(const QWidget* w, int pixels)
{
    // Sizes are given for 96 dpi and rounded down: 41 pixels become 51 at 120 dpi.
    return pixels * w->logicalDpiX() / 96;
}

} // namespace

// info is kept by reference and must outlive the window.
TListPForms::TListPForms(QWidget* owner, const QString& list, const TTfInfoBase& info, const TOfficeFacts& facts)
    : QDialog(owner), Assignment(list, info, facts), ListText(list), m_info(info)
{
    setWindowTitle(QStringLiteral("Печатные формы"));
    setMinimumSize(kMinWidth, kMinHeight);
    Panel1 = new QWidget(this);
    Label3 = new QLabel(Panel1);
    Label1 = new QLabel(QStringLiteral("&Существующие формы:"), Panel1);
    Label2 = new QLabel(QStringLiteral("&Назначенные формы:"), Panel1);
    tvForms = MakeList(Panel1);
    lvDefined = MakeList(Panel1);
    Label1->setBuddy(tvForms);
    Label2->setBuddy(lvDefined);
    // The assigned list stands on the left, so the left arrow assigns and the right one takes
    // away.
    sbAdd = MakeArrow(Panel1, Qt::LeftArrow, QStringLiteral("Назначить"));
    sbDel = MakeArrow(Panel1, Qt::RightArrow, QStringLiteral("Убрать"));
    sbUp = MakeArrow(Panel1, Qt::UpArrow, QStringLiteral("Выше"));
    sbDown = MakeArrow(Panel1, Qt::DownArrow, QStringLiteral("Ниже"));

    Panel2 = new QWidget(this);
    bOk = new QPushButton(QStringLiteral("OK"), Panel2);
    bOk->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), Panel2);
    auto* buttons = new QHBoxLayout(Panel2);
    buttons->setContentsMargins(8, 6, 8, 8);
    buttons->addStretch();
    buttons->addWidget(bOk);
    buttons->addWidget(Button2);

    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(sbAdd, &QToolButton::clicked, this, &TListPForms::sbAddClick);
    connect(sbDel, &QToolButton::clicked, this, &TListPForms::sbDelClick);
    connect(sbUp, &QToolButton::clicked, this, &TListPForms::sbUpClick);
    connect(sbDown, &QToolButton::clicked, this, &TListPForms::sbDownClick);
    connect(tvForms, &QTreeWidget::itemSelectionChanged, this, &TListPForms::EnableButtons);
    // The assigned tree needs a handler of its own, which drops the empty row from the selection
    // before the buttons are set.
    connect(lvDefined, &QTreeWidget::itemSelectionChanged, this, &TListPForms::DefinedSelectionChanged);
    connect(tvForms->header(), &QHeaderView::sectionClicked, this, &TListPForms::tvFormsColumnClick);
    tvForms->header()->setSectionsClickable(true);

    Assignment.Fill();
    FillForms(0);
    FillDefined(Assignment.Defined().empty() ? std::vector<int>() : std::vector<int>{0}, 0);
    resize(kMinWidth, kMinHeight);
    RestorePlacement();
    // A hidden window gets its resize event only when shown, so the first layout is made here.
    FormResize();
    EnableButtons();
}

void TListPForms::FillForms(int select)
{
    // Keeps selection signals quiet while rows go and come; the callers then call EnableButtons
    // themselves once both trees agree with Assignment.
    const QSignalBlocker block(tvForms);
    tvForms->clear();
    for (const TPrintFormAssignment::TRow& r : Assignment.Forms()) {
        auto* row = new QTreeWidgetItem(tvForms, {r.Alias, r.Caption});
        row->setIcon(0, FormIcon(r.Image));
    }
    if (select >= 0 && select < tvForms->topLevelItemCount()) {
        tvForms->setCurrentItem(tvForms->topLevelItem(select), 0, QItemSelectionModel::ClearAndSelect);
        tvForms->scrollToItem(tvForms->topLevelItem(select));
    }
}

void TListPForms::FillDefined(const std::vector<int>& select, int current)
{
    const QSignalBlocker block(lvDefined);
    lvDefined->clear();
    for (const TPrintFormAssignment::TRow& r : Assignment.Defined()) {
        auto* row = new QTreeWidgetItem(lvDefined, {r.Alias, r.Caption});
        row->setIcon(0, FormIcon(r.Image));
    }
    // The place to insert at the end.
    new QTreeWidgetItem(lvDefined, {QString(), QString()});
    // NoUpdate moves the current row without selecting it. The empty row may be current, since
    // that is where sbAddClick inserts at the end, but the loop below won't select it.
    if (current >= 0 && current < lvDefined->topLevelItemCount())
        lvDefined->setCurrentItem(lvDefined->topLevelItem(current), 0, QItemSelectionModel::NoUpdate);
    for (int r : select)
        if (r >= 0 && r < int(Assignment.Defined().size()))
            lvDefined->topLevelItem(r)->setSelected(true);
}

std::vector<int> TListPForms::SelectedRows(const QTreeWidget* list)
{
    // Goes from top to bottom, so the indexes rise whatever order the rows were clicked in.
    std::vector<int> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            rows.push_back(i);
    return rows;
}

void TListPForms::DefinedSelectionChanged()
{
    // The empty last row is no choice.
    QTreeWidgetItem* last = lvDefined->topLevelItem(lvDefined->topLevelItemCount() - 1);
    if (last && last->isSelected()) {
        // Without the blocker, the deselection would call this handler again.
        const QSignalBlocker block(lvDefined);
        last->setSelected(false);
    }
    EnableButtons();
}

void TListPForms::EnableButtons()
{
    const std::vector<int> defined = SelectedRows(lvDefined);
    sbUp->setEnabled(Assignment.UpEnabled(defined));
    sbDown->setEnabled(Assignment.DownEnabled(defined));
    sbAdd->setEnabled(!SelectedRows(tvForms).empty());
    sbDel->setEnabled(!defined.empty());
}

void TListPForms::sbAddClick()
{
    QTreeWidgetItem* focused = lvDefined->currentItem();
    // Forms go in before the current assigned row. With three assigned and the empty row current,
    // before is 3; two added forms are then selected at 3 and 4, and row 5, the empty one again,
    // becomes current, so the next Add continues at the end.
    const int before = focused ? lvDefined->indexOfTopLevelItem(focused) : -1;
    // Counted now, because FillForms clears the selection.
    const int count = int(SelectedRows(tvForms).size());
    const int next = Assignment.Add(SelectedRows(tvForms), before);
    FillForms(next);
    const int at = before < 0 ? 0 : before;
    std::vector<int> added;
    for (int i = 0; i < count; ++i)
        added.push_back(at + i);
    FillDefined(added, at + count);
    EnableButtons();
}

void TListPForms::sbDelClick()
{
    const int next = Assignment.Remove(SelectedRows(lvDefined));
    FillForms(-1);
    // When next equals Defined().size(), it is the empty row's index: that row becomes current,
    // with nothing selected.
    FillDefined(next >= 0 && next < int(Assignment.Defined().size()) ? std::vector<int>{next} : std::vector<int>(),
                next);
    EnableButtons();
}

void TListPForms::sbUpClick()
{
    const std::vector<int> rows = SelectedRows(lvDefined);
    // Moving works on a single form; with several selected the click does nothing.
    if (rows.size() != 1)
        return;
    m_moving = true;
    const int row = Assignment.MoveUp(rows[0]);
    // The moved form stays selected and current, so repeated clicks carry it further up.
    FillDefined({row}, row);
    m_moving = false;
    lvDefined->setFocus();
    EnableButtons();
}

void TListPForms::sbDownClick()
{
    const std::vector<int> rows = SelectedRows(lvDefined);
    if (rows.size() != 1)
        return;
    m_moving = true;
    const int row = Assignment.MoveDown(rows[0]);
    FillDefined({row}, row);
    m_moving = false;
    lvDefined->setFocus();
    EnableButtons();
}

void TListPForms::tvFormsColumnClick(int column)
{
    QStringList selected;
    // Remembered by alias, since sorting changes the row numbers.
    for (int r : SelectedRows(tvForms))
        selected << Assignment.Forms()[std::size_t(r)].Alias;
    // Assignment is sorted and not the tree, so that tree rows and Forms() indexes still match.
    Assignment.SortForms(column);
    FillForms(-1);
    // FillForms dropped its own blocker on return, and reselecting would set the buttons once per
    // row.
    const QSignalBlocker block(tvForms);
    for (int i = 0; i < tvForms->topLevelItemCount(); ++i)
        if (selected.contains(tvForms->topLevelItem(i)->text(0))) {
            tvForms->topLevelItem(i)->setSelected(true);
            tvForms->scrollToItem(tvForms->topLevelItem(i));
        }
    EnableButtons();
}

void TListPForms::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TListPForms::FormResize()
{
    const int bottom = Scaled(this, 41);
    Panel2->setGeometry(0, height() - bottom, width(), bottom);
    Panel1->setGeometry(0, 0, width(), height() - bottom);
    const int top = Scaled(this, 24);
    // At 96 dpi and width 633 a list is 316 - 43 = 273 wide: the assigned one runs from 8 to 281,
    // the other starts at 350, and the buttons, 23 wide, stand at 323 in the gap.
    const int listWidth = Panel1->width() / 2 - Scaled(this, 43);
    const int listHeight = Panel1->height() - top;
    const int formsLeft = Panel1->width() - Scaled(this, 10) - listWidth;
    tvForms->setGeometry(formsLeft, top, listWidth, listHeight);
    lvDefined->setGeometry(Scaled(this, 8), top, listWidth, listHeight);
    Label1->setGeometry(formsLeft + 3, Scaled(this, 6), listWidth, Scaled(this, 16));
    Label2->setGeometry(Scaled(this, 8) + 3, Scaled(this, 6), listWidth, Scaled(this, 16));
    Label3->setGeometry(0, 0, 0, 0);
    const int buttonsLeft = formsLeft - Scaled(this, 27);
    int y = top + listHeight / 2 - 2 * Scaled(this, 26);
    for (QToolButton* b : {sbAdd, sbDel, sbUp, sbDown}) {
        b->move(buttonsLeft, y);
        y += Scaled(this, 26);
    }
}

void TListPForms::done(int result)
{
    // accept() and reject() both come here, so ListText is set on Cancel too; the caller has to go
    // by the result.
    ListText = Assignment.ResultText();
    SavePlacement();
    QDialog::done(result);
}

void TListPForms::SavePlacement()
{
    // geometry() leaves out the window frame, as setGeometry() does on restoring, so the window
    // doesn't creep.
    const QRect g = geometry();
    SaveSetting(kPlacementKey, kPlacementValue,
                   QStringLiteral("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
    SaveSetting(kPlacementKey, kColumnsValue,
                   QStringLiteral("%1,%2,%3,%4")
                       .arg(tvForms->columnWidth(0))
                       .arg(tvForms->columnWidth(1))
                       .arg(lvDefined->columnWidth(0))
                       .arg(lvDefined->columnWidth(1)));
}

void TListPForms::RestorePlacement()
{
    // Gives the numbers only when the text has exactly count whole numbers; a missing value, a
    // wrong count or something like "10,20,x,40" gives an empty vector, which means: keep the
    // defaults.
    auto numbers = [](const std::optional<QString>& text, int count) {
        std::vector<int> v;
        if (!text)
            return v;
        const QStringList parts = text->split(QLatin1Char(','));
        if (parts.size() != count)
            return v;
        for (const QString& p : parts) {
            bool ok = false;
            const int n = p.toInt(&ok);
            if (!ok)
                return std::vector<int>();
            v.push_back(n);
        }
        return v;
    };
    const std::vector<int> g = numbers(RegReadString(kPlacementKey, kPlacementValue), 4);
    if (!g.empty() && g[2] >= kMinWidth && g[3] >= kMinHeight)
        setGeometry(g[0], g[1], g[2], g[3]);
    const std::vector<int> c = numbers(RegReadString(kPlacementKey, kColumnsValue), 4);
    // A width of 0 would hide a column, so one such value rejects all four.
    if (!c.empty() && std::all_of(c.begin(), c.end(), [](int w) { return w > 0; })) {
        tvForms->setColumnWidth(0, c[0]);
        tvForms->setColumnWidth(1, c[1]);
        lvDefined->setColumnWidth(0, c[2]);
        lvDefined->setColumnWidth(1, c[3]);
    }
}
