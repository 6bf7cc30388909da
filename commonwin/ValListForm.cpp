/*
 * Lets the user pick one value from a list of values with comments, in a modal window. Setup turns
 * the request's lines into rows, has LayoutValList work out column and window sizes, and selects
 * the starting row; the buttons, a double click and typed characters then work on the selected
 * row. A row's index in the tree is also its index in m_lines, which is how a selection leads back
 * to the whole line. Setup runs before the window is shown, because FormShow takes the smallest
 * size from the heights it finds. The service object at the end builds a new form for each request
 * and hands back only the row index.
 */
#include "commonwin/ValListForm.h"

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kDesignWidth = 252;
constexpr int kDesignHeight = 188;
constexpr int kValueSection = 65;
constexpr int kCommentSection = 175;
} // namespace

TValListChooserForm::TValListChooserForm(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Допустимые значения"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ListBox = new QTreeWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setRootIsDecorated(false);
    ListBox->setUniformRowHeights(true);
    ListBox->setColumnCount(2);
    ListBox->setHeaderLabels({QStringLiteral("Значение"), QStringLiteral("Комментарий")});
    ListBox->setTextElideMode(Qt::ElideRight);
    ListBox->header()->setStretchLastSection(true);
    ListBox->header()->setSectionsMovable(false);
    ListBox->installEventFilter(this);
    layout->addWidget(ListBox, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(40);
    OkBtn = new QPushButton(QStringLiteral("OK"), Panel1);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), Panel1);
    OkBtn->resize(75, 25);
    CancelBtn->resize(75, 25);
    layout->addWidget(Panel1);
    // The buttons sit in the panel without a layout, so they have to be placed again whenever the
    // panel changes its size.
    Panel1->installEventFilter(this);

    connect(OkBtn, &QPushButton::clicked, this, &TValListChooserForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The signal's item and column are dropped: OkBtnClick takes the row from the selection, which
    // the first click of the pair has already set.
    connect(ListBox, &QTreeWidget::itemDoubleClicked, this, &TValListChooserForm::OkBtnClick);

    const int ppi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    // Only the height follows the screen's resolution: at 120 dots per inch it becomes 188 * 120 /
    // 96 = 235, while the width stays 252.
    resize(kDesignWidth, kDesignHeight * ppi / 96);
    ListBox->header()->resizeSection(0, kValueSection);
    ListBox->header()->resizeSection(1, kCommentSection);
}

TValListGeometry TValListChooserForm::BuiltGeometry() const
{
    TValListGeometry g;
    g.ValueWidth = ListBox->header()->sectionSize(0);
    g.CommentWidth = ListBox->header()->sectionSize(1);
    g.WindowWidth = width();
    g.ClientHeight = height();
    // Taken by subtraction, since the layout has not yet given the list its height before the
    // first show: 188 - 40 = 148 at 96 dots per inch.
    g.ListHeight = height() - Panel1->height();
    g.Ppi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    return g;
}

void TValListChooserForm::Setup(const TValListRequest& request)
{
    m_lines = request.Lines;
    setWindowTitle(request.Header.Caption);
    ListBox->setHeaderLabels({request.Header.ValueTitle, request.Header.CommentTitle});
    ListBox->clear();
    for (const QString& line : m_lines)
        ListBox->addTopLevelItem(new QTreeWidgetItem({ValListValue(line), ValListComment(line)}));
    TValListGeometry g = LayoutValList(m_lines, request.WidthHint, BuiltGeometry());
    // The caller's widths count only when both are positive and the comment column is kept. The
    // window changes by the same difference, so it has to be reckoned before the computed widths
    // are overwritten: computed 65 and 175 against requested 100 and 200 widen it by 60.
    if (request.ValueWidth > 0 && request.CommentWidth > 0 && !g.OneColumn) {
        g.WindowWidth += request.ValueWidth + request.CommentWidth - g.ValueWidth - g.CommentWidth;
        g.ValueWidth = request.ValueWidth;
        g.CommentWidth = request.CommentWidth;
        // The caller's widths stand; what the frame leaves over stays blank.
        ListBox->header()->setStretchLastSection(false);
    }
    // With one column the header has no section 1 any more, hence the check before the second
    // resize below.
    if (g.OneColumn)
        ListBox->setColumnCount(1);
    ListBox->header()->resizeSection(0, g.ValueWidth);
    if (!g.OneColumn)
        ListBox->header()->resizeSection(1, g.CommentWidth);
    resize(g.WindowWidth, g.ClientHeight);
    SelectRow(request.Selected);
    Panel1Resize();
}

int TValListChooserForm::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = ListBox->selectedItems();
    return selected.isEmpty() ? -1 : ListBox->indexOfTopLevelItem(selected.first());
}

// A negative row, or one past the end for which topLevelItem gives null, clears the selection.
void TValListChooserForm::SelectRow(int row)
{
    QTreeWidgetItem* item = row >= 0 ? ListBox->topLevelItem(row) : nullptr;
    if (!item) {
        ListBox->clearSelection();
        return;
    }
    ListBox->setCurrentItem(item);
    item->setSelected(true);
    ListBox->scrollToItem(item);
}

void TValListChooserForm::OkBtnClick()
{
    const int row = SelectedRow();
    // OK without a selected row counts as a cancel, and ChosenLine keeps its former value.
    if (row < 0 || row >= m_lines.size()) {
        reject();
        return;
    }
    ChosenLine = m_lines[row];
    accept();
}

void TValListChooserForm::FormShow()
{
    // Room for both buttons and three gaps of 8, 75 + 75 + 24 = 174 wide; in height the list may
    // lose two thirds. A window of 188 with a list of 148 may shrink to 188 - 98 = 90.
    MinTrack = QSize(OkBtn->width() + CancelBtn->width() + 24, height() - ListBox->height() * 2 / 3);
    setMinimumSize(MinTrack);
}

void TValListChooserForm::Panel1Resize()
{
    // The free width is split into three equal gaps. A panel of 252 by 40 gives (252 - 150) / 3 =
    // 34, so OK stands at 34, Cancel at 143, and both 7 from the top.
    const int gap = (Panel1->width() - OkBtn->width() - CancelBtn->width()) / 3;
    const int top = (Panel1->height() - OkBtn->height()) / 2;
    OkBtn->move(gap, top);
    CancelBtn->move(2 * gap + OkBtn->width(), top);
}

void TValListChooserForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
    Panel1Resize();
}

bool TValListChooserForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel1 && event->type() == QEvent::Resize)
        Panel1Resize();
    if (watched == ListBox && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() == 1 && text[0].isPrint()) {
            // The row whose line starts with the character; the key goes on.
            const int row = ValListKeySearch(m_lines, SelectedRow(), text[0]);
            if (row != SelectedRow())
                SelectRow(row);
            // Handled here, so that the tree's own keyboard search does not move the selection as
            // well. Enter, Escape and the arrows give no printable character and pass on.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

class TValListWindow : public IValListWindow {
public:
    int Choose(const TValListRequest& request) override
    {
        TValListChooserForm form;
        form.Setup(request);
        if (form.exec() != QDialog::Accepted)
            return -1;
        // The form still exists after exec returns, so its selection can be read; -1 stands for a
        // cancel.
        return form.SelectedRow();
    }
};
TValListWindow g_valListWindow;

} // namespace

void RegisterValListWindow()
{
    TService<IValListWindow>::Register(&g_valListWindow);
}

void ReleaseValListWindow()
{
    TService<IValListWindow>::Unregister(&g_valListWindow);
}
