/*
 * Shows a TTblLoad in a modal dialog and passes the user's choices back to it. The load is held by
 * reference and is the source of truth: a slot writes one choice into it, then the widgets are
 * refreshed from it. Choosing a database or table and running the load go through Guarded, which
 * ends in Reload and refills the combos and lists; changes to pairs and options need only
 * RefreshMarks. The delegates in the field lists read the load while painting, so their marks need
 * no copy in the items. The window is reached through the registered g_loadWindow, whose Execute
 * reports whether the dialog was accepted.
 */
#include "tableswin/TblLoadForm.h"

#include "common/MessageBox.h"
#include "common/Service.h"
#include "commonwin/Help.h"
#include "platform/Exception.h"
#include "tables/TblLoad.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

enum class TMark { None, Red, Blue };

// The marks of a field list: one at the left of an entry (red for the pair
// being looked at, blue for the other pairs), a check at the right of a
// source field in use.
class TMarkDelegate : public QStyledItemDelegate {
public:
    TMarkDelegate(QObject* owner, std::function<TMark(int)> left, std::function<bool(int)> checked)
        : QStyledItemDelegate(owner), m_left(std::move(left)), m_checked(std::move(checked))
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The item is painted in a narrower rectangle, which leaves 11 pixels at the left for the
        // arrow and, only when a check predicate was given, 12 at the right for the check. The
        // marks go into these strips, outside the item's own background.
        QStyleOptionViewItem shifted(option);
        shifted.rect.adjust(11, 0, m_checked ? -12 : 0, 0);
        QStyledItemDelegate::paint(painter, shifted, index);
        // Centres a 10 by 15 cell in the row: a row 21 high starting at 40 puts the cell at 43.
        const QRect cell(option.rect.left() + 1, option.rect.top() + (option.rect.height() - 15) / 2, 10, 15);
        const TMark mark = m_left(index.row());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (mark != TMark::None) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(mark == TMark::Red ? QColor(200, 0, 0) : QColor(0, 0, 200));
            // The three points make a triangle pointing right, towards the text.
            const QPointF arrow[] = {{double(cell.left() + 1), double(cell.top() + 3)},
                                     {double(cell.right()), double(cell.center().y())},
                                     {double(cell.left() + 1), double(cell.bottom() - 3)}};
            painter->drawPolygon(arrow, 3);
        }
        // An empty function tests false, so the destination list, which passes nullptr, gets
        // neither the strip nor the check.
        if (m_checked && m_checked(index.row())) {
            const QRect right(option.rect.right() - 11, cell.top(), 10, 15);
            painter->setPen(QPen(QColor(0, 128, 0), 2));
            painter->drawLine(QPointF(right.left() + 1, right.center().y()),
                              QPointF(right.left() + 4, right.bottom() - 3));
            painter->drawLine(QPointF(right.left() + 4, right.bottom() - 3), QPointF(right.right(), right.top() + 3));
        }
        painter->restore();
    }

private:
    // Takes the row number, not the text, since the load keeps its pairs by row.
    std::function<TMark(int)> m_left;
    std::function<bool(int)> m_checked;
};

class TTblLoadWindow : public ITblLoadWindow {
public:
    // A new form is built for each run and lives only until exec returns. The result is true only
    // after accept, which OkBtnClick calls once the load has reported success.
    bool Execute(TTblLoad& load) override
    {
        TTblLoadForm form(load);
        return form.exec() == QDialog::Accepted;
    }
};
// Has no state of its own. Its static lifetime keeps the registered pointer valid until
// ReleaseTblLoadWindow takes it back.
TTblLoadWindow g_loadWindow;

}  // namespace

// The load is kept by reference and must outlive the form. Reload comes last because it touches
// nearly every widget created here.
TTblLoadForm::TTblLoadForm(TTblLoad& load, QWidget* owner) : QDialog(owner), m_load(load)
{
    setObjectName(QStringLiteral("TblLoadForm"));
    setWindowTitle(load.Caption());
    auto* layout = new QVBoxLayout(this);

    Pages = new QTabWidget(this);
    FieldsPage = new QWidget;
    auto* fields = new QGridLayout(FieldsPage);
    fields->addWidget(new QLabel(QStringLiteral("Заполняемая таблица:")), 0, 0);
    fields->addWidget(new QLabel(QStringLiteral("Таблица - источник:")), 0, 1);
    DstFieldsList = new QListWidget;
    SrcFieldsList = new QListWidget;
    fields->addWidget(DstFieldsList, 1, 0);
    fields->addWidget(SrcFieldsList, 1, 1);
    DstStatusBar = new QLabel;
    SrcStatusBar = new QLabel;
    for (QLabel* bar : {DstStatusBar, SrcStatusBar})
        bar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    fields->addWidget(DstStatusBar, 2, 0);
    fields->addWidget(SrcStatusBar, 2, 1);
    Pages->addTab(FieldsPage, QStringLiteral("Соответствие полей"));

    DataSourcePage = new QWidget;
    auto* source = new QGridLayout(DataSourcePage);
    source->addWidget(new QLabel(QStringLiteral("База данных:")), 0, 0);
    SrcAliasCmb = new QComboBox;
    source->addWidget(SrcAliasCmb, 0, 1);
    source->addWidget(new QLabel(QStringLiteral("Таблица:")), 1, 0);
    SrcTableCmb = new QComboBox;
    source->addWidget(SrcTableCmb, 1, 1);
    source->setColumnStretch(1, 1);
    source->setRowStretch(2, 1);
    Pages->addTab(DataSourcePage, QStringLiteral("Источник данных"));
    layout->addWidget(Pages, 1);

    auto* where = new QHBoxLayout;
    lbWhere = new QLabel(QStringLiteral("Условие отбора "));
    edWhere = new QLineEdit;
    // Only the initial state: RefreshMarks enables the field while the load uses a query.
    edWhere->setEnabled(false);
    where->addWidget(lbWhere);
    where->addWidget(edWhere, 1);
    layout->addLayout(where);
    cbUseQuery = new QCheckBox(QStringLiteral("Использовать запрос для выборки данных"));
    cbOneServer = new QCheckBox(QStringLiteral("Источник и приемник на одном сервере"));
    cbOneServer->setEnabled(false);
    for (QCheckBox* box : {cbUseQuery, cbOneServer}) {
        // Puts the box to the right of its text.
        box->setLayoutDirection(Qt::RightToLeft);
        layout->addWidget(box, 0, Qt::AlignLeft);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkBtn = new QPushButton(QStringLiteral("&Выполнить"));
    CancelBtn = new QPushButton(QStringLiteral("Отменить"));
    HelpBtn = new QPushButton(QStringLiteral("&Справка"));
    for (QPushButton* button : {OkBtn, CancelBtn, HelpBtn})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    OkBtn->setDefault(true);

    // FieldMap is indexed by destination row and holds the source row, or a negative number for no
    // pair. With {2, -1, 0} and CurrentDest 0, row 0 is red, row 1 has no mark and row 2 is blue.
    // Rows beyond the end of the map count as unpaired.
    DstFieldsList->setItemDelegate(new TMarkDelegate(
        DstFieldsList,
        [this](int row) {
            if (row >= int(m_load.FieldMap.size()) || m_load.FieldMap[size_t(row)] < 0)
                return TMark::None;
            return row == m_load.CurrentDest ? TMark::Red : TMark::Blue;
        },
        nullptr));
    // The red arrow follows CurrentSource, while the check depends on a use count above zero, so a
    // source field can carry both marks at once.
    SrcFieldsList->setItemDelegate(new TMarkDelegate(
        SrcFieldsList,
        [this](int row) { return row == m_load.CurrentSource ? TMark::Red : TMark::None; },
        [this](int row) {
            return row < int(m_load.SourceUseCount.size()) && m_load.SourceUseCount[size_t(row)] > 0;
        }));
    // The form must see the keys before the lists do; eventFilter handles them.
    for (QListWidget* list : {DstFieldsList, SrcFieldsList})
        list->installEventFilter(this);

    // activated and clicked are emitted for the user's actions and not by setCurrentIndex or
    // setChecked, so Reload doesn't set off these slots. currentRowChanged also fires on changes
    // made by code, which is why SelectDstField needs m_loading.
    connect(SrcAliasCmb, &QComboBox::activated, this, &TTblLoadForm::SrcAliasCmbClick);
    connect(SrcTableCmb, &QComboBox::activated, this, &TTblLoadForm::SelectSrcTable);
    connect(DstFieldsList, &QListWidget::currentRowChanged, this, &TTblLoadForm::SelectDstField);
    connect(SrcFieldsList, &QListWidget::itemDoubleClicked, this, &TTblLoadForm::SelectSrcField);
    connect(cbUseQuery, &QCheckBox::clicked, this, &TTblLoadForm::cbUseQueryClick);
    connect(cbOneServer, &QCheckBox::clicked, this, &TTblLoadForm::cbOneServerClick);
    connect(OkBtn, &QPushButton::clicked, this, &TTblLoadForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TTblLoadForm::HelpBtnClick);
    resize(520, 420);
    Reload();
}

template <class F>
void TTblLoadForm::Guarded(F action)
{
    // EAbort ends the action without a message; other standard exceptions are shown. Reload
    // follows in either case, so the window shows the state in which the load was left, even after
    // a failure halfway.
    try {
        action();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    Reload();
}

void TTblLoadForm::Reload()
{
    // Clearing and refilling the destination list moves its current row. Without the flag,
    // SelectDstField would write these passing rows back into the load.
    m_loading = true;
    SrcAliasCmb->clear();
    SrcAliasCmb->addItems(m_load.SourceAliases);
    // indexOf gives -1 for a name that isn't in the list, which leaves the combo with nothing
    // selected.
    SrcAliasCmb->setCurrentIndex(int(m_load.SourceAliases.indexOf(m_load.SelectedAlias)));
    SrcTableCmb->clear();
    SrcTableCmb->addItems(m_load.SourceTables);
    SrcTableCmb->setCurrentIndex(int(m_load.SourceTables.indexOf(m_load.SelectedTable)));
    DstFieldsList->clear();
    DstFieldsList->addItems(m_load.DestFields);
    DstFieldsList->setCurrentRow(m_load.CurrentDest);
    SrcFieldsList->clear();
    SrcFieldsList->addItems(m_load.SourceFields);
    SrcFieldsList->setCurrentRow(m_load.CurrentSource);
    cbUseQuery->setChecked(m_load.UseQuery);
    edWhere->setText(m_load.Where);
    m_loading = false;
    // Called after the flag is lowered, because RefreshMarks raises and lowers the same flag
    // itself.
    RefreshMarks();
}

// The light refresh, for changes that leave the names in the lists as they are.
void TTblLoadForm::RefreshMarks()
{
    m_loading = true;
    SrcFieldsList->setCurrentRow(m_load.CurrentSource);
    m_loading = false;
    // The marks are not item data, so the lists don't notice a change in the load and must be told
    // to repaint.
    DstFieldsList->viewport()->update();
    SrcFieldsList->viewport()->update();
    DstStatusBar->setText(m_load.DestStatus());
    SrcStatusBar->setText(m_load.SourceStatus());
    // What may be pressed or edited is asked of the load each time and not worked out from the
    // widgets.
    OkBtn->setEnabled(m_load.CanRun());
    edWhere->setEnabled(m_load.UseQuery);
    cbOneServer->setEnabled(m_load.OneServerEnabled());
    cbOneServer->setChecked(m_load.OneServerChecked);
}

void TTblLoadForm::SrcAliasCmbClick()
{
    Guarded([this] { m_load.SourceAliasChosen(SrcAliasCmb->currentText()); });
}

void TTblLoadForm::SelectSrcTable()
{
    Guarded([this] {
        // With no table selected the load isn't touched, though Guarded still reloads the window.
        if (SrcTableCmb->currentIndex() >= 0)
            m_load.SelectSrcTable(SrcTableCmb->currentText());
    });
}

void TTblLoadForm::SelectDstField()
{
    if (m_loading)
        return;
    m_load.SelectDstField(DstFieldsList->currentRow());
    RefreshMarks();
}

void TTblLoadForm::SelectSrcField()
{
    // Takes the source list's current row; RefreshMarks then moves that row to whatever the load
    // made its CurrentSource.
    m_load.SelectSrcField(SrcFieldsList->currentRow());
    RefreshMarks();
}

void TTblLoadForm::cbUseQueryClick()
{
    m_load.SetUseQuery(cbUseQuery->isChecked());
    RefreshMarks();
}

void TTblLoadForm::cbOneServerClick()
{
    // The load has the last word: RefreshMarks sets the box again from OneServerChecked.
    m_load.SetOneServer(cbOneServer->isChecked());
    RefreshMarks();
}

void TTblLoadForm::OkBtnClick()
{
    // Must come before Guarded, whose Reload rewrites the field from m_load.Where and would
    // otherwise discard the typed condition.
    m_load.Where = edWhere->text();
    bool loaded = false;
    // If RunLoad throws, loaded stays false and the window remains open after the message.
    Guarded([this, &loaded] { loaded = m_load.RunLoad(true, false, true); });
    // Cancel in the question about the old data keeps the window open.
    if (!loaded)
        return;
    // Set only after a successful load.
    LastLoadSourceAlias = m_load.SelectedAlias;
    accept();
}

void TTblLoadForm::HelpBtnClick() { OpenHtmlHelp(this, QStringLiteral("../help/Talvek2.chm"), 15, 9); }

bool TTblLoadForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Tab moves between the two lists. It is consumed here, as the tab widget around them
        // would turn the page with it.
        if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier)) {
            (watched == DstFieldsList ? SrcFieldsList : DstFieldsList)->setFocus();
            return true;
        }
        // Consuming Return keeps it from the dialog, where it would press the default button and
        // start the load instead of making a pair.
        if (watched == SrcFieldsList && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Space)) {
            SelectSrcField();
            return true;
        }
        // Removes the pair of the current destination field and leaves the field itself in the
        // list.
        if (watched == DstFieldsList && key->key() == Qt::Key_Delete) {
            m_load.RemoveCurrentPair();
            RefreshMarks();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TTblLoadForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        HelpBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void RegisterTblLoadWindow() { TService<ITblLoadWindow>::Register(&g_loadWindow); }

// Must be given the same object that was registered.
void ReleaseTblLoadWindow() { TService<ITblLoadWindow>::Unregister(&g_loadWindow); }
