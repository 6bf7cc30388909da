/*
 * Builds four small dialogs in code: a text viewer with a find bar, a chooser of stored queries, a
 * totals list and a three-way "not found" question. Each constructor creates the widgets and
 * connects their signals to the dialog's own slots. The viewer pairs a sorted list with a
 * read-only memo and keeps its placement in the settings between showings. The chooser fills its
 * model from a box built over a catalogue and leaves the chosen name and caption in its fields
 * when accepted. The free function at the end reuses the chooser, cutting its rows down to lookup
 * queries before running it.
 */
#include "querieswin/QuerySmallWindows.h"

#include "commonwin/FileDialogWindow.h"
#include "common/MessageBox.h"
#include "commonwin/FindInMemo.h"
#include "commonwin/Glyphs.h"
#include "commonwin/TextPrint.h"
#include "commonwin/WindowPlacement.h"
#include "platform/Registry.h"
#include "platform/WholeFile.h"
#include "commonwin/ModalRun.h"
#include "queries/QueryForm.h"
#include "queries/QueryParamValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

// ---------------------------------------------------------------- viewer

TfrmView::TfrmView(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmView"));
    setWindowTitle(QStringLiteral("Все запросы"));
    setWindowFlags(Qt::Window);
    resize(707, 372);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* tools = new QHBoxLayout(panel);
    tools->setContentsMargins(2, 2, 2, 2);
    // Makes one flat button and appends it to the tool row, so the order of the calls is the order
    // on screen.
    auto tool = [panel, tools](const char* name, const QString& hint, TGlyph glyph) {
        auto* b = new QToolButton(panel);
        b->setObjectName(QString::fromUtf8(name));
        b->setToolTip(hint);
        b->setIcon(MakeGlyph(glyph));
        b->setAutoRaise(true);
        tools->addWidget(b);
        return b;
    };
    RxSpeedButton1 = tool("RxSpeedButton1", QStringLiteral("Сохранить"), TGlyph::Save);
    RxSpeedButton2 = tool("RxSpeedButton2", QStringLiteral("Печать"), TGlyph::Print);
    FindButton = tool("FindButton", QStringLiteral("Поиск ..."), TGlyph::Find);
    tools->addStretch();
    layout->addWidget(panel);

    auto* splitter = m_splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("RxSplitter1"));
    List = new QListWidget(splitter);
    List->setObjectName(QStringLiteral("List"));
    // Items stand in alphabetical order whatever order they are added in, so a row number says
    // nothing about the place in the memo; ListClick searches by text instead.
    List->setSortingEnabled(true);
    Memo = new QPlainTextEdit(splitter);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // These flags have to follow setReadOnly, which sets interaction flags of its own. With the
    // keyboard flag the caret can be moved and a selection extended in text that cannot be edited.
    Memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The two widths add up to the window's initial 707. Only the memo has a stretch factor, so
    // widening the window leaves the list as it was.
    splitter->setSizes({121, 586});
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    sbFind = new QWidget(this);
    sbFind->setObjectName(QStringLiteral("sbFind"));
    auto* find = new QHBoxLayout(sbFind);
    find->setContentsMargins(4, 2, 4, 2);
    find->addWidget(new QLabel(QStringLiteral("Искать текст:"), sbFind));
    eTexToFind = new QLineEdit(sbFind);
    eTexToFind->setObjectName(QStringLiteral("eTexToFind"));
    eTexToFind->installEventFilter(this);
    find->addWidget(eTexToFind, 1);
    bFind = new QPushButton(QStringLiteral("Найти"), sbFind);
    bFind->setObjectName(QStringLiteral("bFind"));
    // Push buttons in a dialog become default candidates by themselves. That is switched off here,
    // and eventFilter makes the button the default only while the search field has focus.
    bFind->setAutoDefault(false);
    find->addWidget(bFind);
    cbMachCase = new QCheckBox(QStringLiteral("Учитывать регистр"), sbFind);
    cbMachCase->setObjectName(QStringLiteral("cbMachCase"));
    find->addWidget(cbMachCase);
    rbUp = new QRadioButton(QStringLiteral("Вверх"), sbFind);
    rbUp->setObjectName(QStringLiteral("rbUp"));
    rbDown = new QRadioButton(QStringLiteral("Вниз"), sbFind);
    rbDown->setObjectName(QStringLiteral("rbDown"));
    // The two radio buttons share a parent and so exclude each other; one must start checked, and
    // FindText reads only this one, taking "not down" as up.
    rbDown->setChecked(true);
    find->addWidget(rbUp);
    find->addWidget(rbDown);
    bCloseFind = new QPushButton(QStringLiteral("Закрыть"), sbFind);
    bCloseFind->setObjectName(QStringLiteral("bCloseFind"));
    bCloseFind->setAutoDefault(false);
    find->addWidget(bCloseFind);
    sbFind->hide();
    layout->addWidget(sbFind);

    // itemClicked comes from the mouse, so moving through the list with the arrow keys leaves the
    // memo where it is.
    connect(List, &QListWidget::itemClicked, this, [this] { ListClick(); });
    connect(RxSpeedButton1, &QToolButton::clicked, this, &TfrmView::Save);
    connect(RxSpeedButton2, &QToolButton::clicked, this, &TfrmView::Print);
    connect(FindButton, &QToolButton::clicked, this, &TfrmView::ShowFindBar);
    connect(bFind, &QPushButton::clicked, this, [this] { FindText(); });
    connect(bCloseFind, &QPushButton::clicked, this, &TfrmView::HideFindBar);
}

// Brings the memo to the place where the clicked item's text stands. The text is the only link
// between the two: the first case-sensitive match is taken, and when there is none the memo does
// not move.
void TfrmView::ListClick()
{
    QListWidgetItem* item = List->currentItem();
    if (!item)
        return;
    Memo->setFocus();
    const QString text = Memo->toPlainText();
    const qsizetype at = text.indexOf(item->text());
    if (at >= 0) {
        QTextCursor c = Memo->textCursor();
        // Selects just the first character of the match as a marker: a match at 120 gives the
        // selection 120 to 121.
        c.setPosition(int(at));
        c.setPosition(int(at) + 1, QTextCursor::KeepAnchor);
        Memo->setTextCursor(c);
        Memo->ensureCursorVisible();
        // ensureCursorVisible may leave the line at the bottom edge, so the scroll bar is then set
        // to put it on top. Without wrapping the bar counts lines, so the block with line number
        // 40 gives the value 40; near the end of the text the bar stops at its maximum.
        Memo->verticalScrollBar()->setValue(c.block().firstLineNumber());
    }
    List->setFocus();
}

// Writes the memo's text as UTF-8. A standard exception is shown to the user and turned into
// false, so callers need no message of their own.
bool TfrmView::SaveTo(const QString& path)
{
    try {
        WriteFileWhole(path, Memo->toPlainText().toUtf8());
        return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
        return false;
    }
}

void TfrmView::Save()
{
    const QString path = ChooseSaveFileName(this, QStringLiteral("Сохранить в файле"), QString(),
                                                      QStringLiteral("Файлы запросов (*.sql)"));
    if (path.isEmpty())
        return;
    // A path with no dot in it gets the extension: "list" becomes "list.sql", while "list.txt"
    // stays as typed. The result is dropped because SaveTo has already reported a failure.
    SaveTo(path.endsWith(QStringLiteral(".sql"), Qt::CaseInsensitive) || path.contains(u'.') ? path
                                                                                              : path + QStringLiteral(".sql"));
}

void TfrmView::Print()
{
    PrintMemo(Memo, QString());
}

void TfrmView::ShowFindBar()
{
    sbFind->show();
    eTexToFind->setFocus();
}

void TfrmView::HideFindBar()
{
    sbFind->hide();
    Memo->setFocus();
}

// The text, case and direction are read from the find bar at the moment of the search. The button
// and the Enter key both ignore the result.
bool TfrmView::FindText()
{
    return FindInMemo(Memo, eTexToFind->text(), cbMachCase->isChecked(), rbDown->isChecked());
}

void TfrmView::showEvent(QShowEvent* event)
{
    // Placement is restored on the first showing only; a later one in the same object's life keeps
    // what the user has arranged.
    if (!m_restored) {
        m_restored = true;
        RestoreWindowPlacement(this, QStringLiteral("Placement"), StorageKey());
        const int list = RegReadInteger(StorageKey(), QStringLiteral("ListWidth"), 0);
        const int all = m_splitter->width() > 0 ? m_splitter->width() : width();
        // Zero, the default when nothing is stored, keeps the built-in split, and so does a width
        // that would leave the memo no room. A stored 200 in a splitter 707 wide gives 200 and
        // 507.
        if (list > 0 && list < all)
            m_splitter->setSizes({list, all - list});
    }
    QDialog::showEvent(event);
}

// Saves under the same key and value names that showEvent reads; a change to one has to be made in
// both.
void TfrmView::hideEvent(QHideEvent* event)
{
    SaveWindowPlacement(this, QStringLiteral("Placement"), StorageKey());
    SaveSetting(StorageKey(), QStringLiteral("ListWidth"), QString::number(List->width()));
    QDialog::hideEvent(event);
}

bool TfrmView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == eTexToFind) {
        if (event->type() == QEvent::FocusIn)
            bFind->setDefault(true);
        else if (event->type() == QEvent::FocusOut)
            bFind->setDefault(false);
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                FindText();
                // The key is swallowed here. Passed on, it would reach the dialog, which clicks
                // the default button, and the search would run twice.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- chooser

namespace {

// Only the items of column 0 carry this role, so readers go to column 0 of the row whichever cell
// is current.
constexpr int InfoRole = Qt::UserRole + 1;

}  // namespace

// Errors from reading the catalogue leave the constructor, so the caller must be ready for an
// exception instead of a window.
TSelQueryForm::TSelQueryForm(QWidget* owner, bool useDatList, const QString& datPath) : QDialog(owner)
{
    setObjectName(QStringLiteral("SelQueryForm"));
    setWindowTitle(QStringLiteral("Запросы"));
    setFixedSize(388, 293);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* top = new QHBoxLayout;
    auto* groupLabel = new QLabel(QStringLiteral("Группа запросов:"), this);
    groupLabel->setObjectName(QStringLiteral("GroupLabel"));
    top->addWidget(groupLabel);
    cbGroup = new QComboBox(this);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    top->addWidget(cbGroup, 1);
    layout->addLayout(top);
    ListBox = new QTreeView(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setRootIsDecorated(false);
    ListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox->setUniformRowHeights(true);
    ListBox->setTextElideMode(Qt::ElideRight);
    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("Псевдоним"), QStringLiteral("Описание")});
    ListBox->setModel(m_model);
    HeaderControl = ListBox->header();
    HeaderControl->setDefaultAlignment(Qt::AlignCenter);
    HeaderControl->setSectionsClickable(true);
    HeaderControl->resizeSection(0, 140);
    HeaderControl->setStretchLastSection(true);
    layout->addWidget(ListBox, 1);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    layout->addWidget(StatusLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    m_catalogue = std::make_unique<TQueryMan>(datPath.isEmpty() ? QueryDatFolder() + DefaultQueryDatName : datPath);
    m_catalogue->UseDatabasePaths = useDatList;
    m_box = std::make_unique<TQueryBox>(*m_catalogue);
    try {
        m_box->Refresh();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the box is
        // released here, ahead of the catalogue it was built over.
        m_box.reset();
        throw;
    }
    cbGroup->addItem(QString());
    cbGroup->addItems(m_box->GetGroups());
    cbGroup->setCurrentIndex(0);
    // The list is filled by hand because the combo box is connected further down; connected
    // earlier, adding the groups would already start fills of its own.
    FillList(QString());
    if (cbGroup->count() == 0)
        OkBtn->setEnabled(false);

    connect(cbGroup, &QComboBox::currentIndexChanged, this, [this] { FillList(cbGroup->currentText()); });
    connect(HeaderControl, &QHeaderView::sectionClicked, this, &TSelQueryForm::SectionClick);
    connect(OkBtn, &QPushButton::clicked, this, &TSelQueryForm::OkClick);
    connect(ListBox, &QTreeView::doubleClicked, this, &TSelQueryForm::OkClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TSelQueryForm::~TSelQueryForm()
{
    // The box was built over the catalogue, so it goes first.
    m_box.reset();
    m_catalogue.reset();
}

void TSelQueryForm::FillList(const QString& group)
{
    // Removing the rows keeps the column titles, which clearing the model would drop.
    m_model->removeRows(0, m_model->rowCount());
    // Each fill ends sorted by alias, so the remembered column must go back to 0. Left at 1 after
    // a change of group, it would make SectionClick ignore a click on the description title.
    m_sortColumn = 0;
    TQueryList list;
    m_box->FillList(list, group, 2);
    for (const TQueryListEntry& e : list) {
        auto* alias = new QStandardItem(e.Info->Alias);
        // The row holds a bare pointer and no share in the ownership, so the query's description
        // must outlive the row: SectionClick compares the pointer and OkClick reads through it.
        alias->setData(QVariant::fromValue<void*>(e.Info.get()), InfoRole);
        auto* caption = new QStandardItem(e.Info->Caption);
        m_model->appendRow({alias, caption});
    }
    m_model->sort(0);
    ListBox->header()->setSortIndicatorShown(false);
    if (m_model->rowCount() > 0) {
        ListBox->setCurrentIndex(m_model->index(0, 0));
        OkBtn->setEnabled(true);
    } else {
        OkBtn->setEnabled(false);
    }
}

// Sorts by the clicked column and keeps the same query current although its row may change. A
// click on the column already sorted by does nothing; the order is never reversed.
void TSelQueryForm::SectionClick(int section)
{
    if (section == m_sortColumn)
        return;
    const QModelIndex current = ListBox->currentIndex();
    // The pointer identifies the query across the sort. With no current row it is null and matches
    // no row, since every row was filled from an existing description.
    void* chosen = current.isValid() ? m_model->index(current.row(), 0).data(InfoRole).value<void*>() : nullptr;
    m_model->sort(section);
    m_sortColumn = section;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->index(r, 0).data(InfoRole).value<void*>() == chosen)
            ListBox->setCurrentIndex(m_model->index(r, 0));
}

// Also serves a double click. Without a current row it closes the window as cancelled and leaves
// the chosen fields untouched.
void TSelQueryForm::OkClick()
{
    const QModelIndex current = ListBox->currentIndex();
    if (!current.isValid()) {
        reject();
        return;
    }
    const auto* info = static_cast<const TQueryInfo*>(m_model->index(current.row(), 0).data(InfoRole).value<void*>());
    ChosenName = ChosenQueryName(*info);
    ChosenCaption = info->Caption;
    accept();
}

int TSelQueryForm::RowCount() const
{
    return m_model->rowCount();
}

// A row outside the model gives two empty strings.
void TSelQueryForm::GetItemTexts(int row, QString& alias, QString& caption) const
{
    alias = m_model->index(row, 0).data().toString();
    caption = m_model->index(row, 1).data().toString();
}

void TSelQueryForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Counted at each showing, so rows removed after construction are already left out.
    StatusLabel->setText(QStringLiteral("%1 шаблон(а,ов)").arg(m_model->rowCount()));
}

// ---------------------------------------------------------------- totals

TfrmItog::TfrmItog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmItog"));
    setWindowTitle(QStringLiteral("Итоги"));
    resize(431, 273);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("List"));
    QFont font(QStringLiteral("Courier New"));
    // If the named font is absent, the hint asks for another fixed-pitch one, so that text padded
    // with spaces keeps its columns.
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    List->setFont(font);
    layout->addWidget(List, 1);
    pnSum = new QLabel(this);
    pnSum->setObjectName(QStringLiteral("pnSum"));
    pnSum->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnSum->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pnSum->setMinimumHeight(22);
    layout->addWidget(pnSum);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* buttons = new QHBoxLayout(panel);
    buttons->addStretch();
    BitBtn1 = new QPushButton(MakeGlyph(TGlyph::Ok), QStringLiteral("OK"), panel);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    layout->addWidget(panel);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

// ---------------------------------------------------------------- not found

TfrmNotFound::TfrmNotFound(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmNotFound"));
    setWindowTitle(QStringLiteral("Ошибка!"));
    setFixedSize(300, 148);
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* top = new QHBoxLayout(panel);
    Image1 = new QLabel(panel);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    top->addWidget(Image1, 0, Qt::AlignTop);
    MsgText = new QLabel(panel);
    MsgText->setObjectName(QStringLiteral("MsgText"));
    MsgText->setWordWrap(true);
    // The label wraps words but cannot grow, so a message has to fit into this area.
    MsgText->setFixedSize(219, 48);
    top->addWidget(MsgText, 1);
    layout->addWidget(panel, 1);
    // The long caption takes a row of its own.
    auto* buttons = new QGridLayout;
    buttons->setSpacing(4);
    LookupBtn = new QPushButton(QStringLiteral("&Вызвать справочник"), this);
    LookupBtn->setObjectName(QStringLiteral("LookupBtn"));
    LookupBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Отменить"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    IgnoreBtn = new QPushButton(QStringLiteral("&Игнорировать"), this);
    IgnoreBtn->setObjectName(QStringLiteral("IgnoreBtn"));
    buttons->addWidget(LookupBtn, 0, 0, 1, 2);
    buttons->addWidget(CancelBtn, 1, 0);
    buttons->addWidget(IgnoreBtn, 1, 1);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(2);
    layout->addLayout(buttons);
    // The window has three outcomes: Accepted to open the reference, Rejected to cancel, which Esc
    // also gives, and Ignore. A caller must compare the result itself, not just test it against
    // Accepted.
    connect(LookupBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(IgnoreBtn, &QPushButton::clicked, this, [this] { done(Ignore); });
}

// Returns the chosen query's name, or an empty string when the user cancels.
QString ChooseLookupQueryForm(QWidget* owner)
{
    TSelQueryForm form(owner, true, QString());
    // Every group, and only the queries marked as lookups.
    form.cbGroup->setCurrentIndex(0);
    // Hidden because a change of group would refill the list and bring back the queries filtered
    // out below.
    form.cbGroup->hide();
    if (QWidget* label = form.findChild<QLabel*>(QStringLiteral("GroupLabel")))
        label->hide();
    form.setWindowTitle(QStringLiteral("Запросные формы - справочники"));
    auto* model = qobject_cast<QStandardItemModel*>(form.ListBox->model());
    // Goes from the last row up, so a removal does not shift the rows still to be checked: taking
    // out row 5 leaves rows 0 to 4 in place.
    for (int row = form.RowCount() - 1; model && row >= 0; --row) {
        QString alias, caption;
        form.GetItemTexts(row, alias, caption);
        if (!IsLookupQuery(alias))
            model->removeRow(row);
    }
    form.StatusLabel->setText(QStringLiteral("%1 шаблон(а,ов)").arg(form.RowCount()));
    // The constructor set the button and the current row for the unfiltered list; both are set
    // again, as the filter may have removed that row or left none.
    form.OkBtn->setEnabled(form.RowCount() > 0);
    if (form.RowCount() > 0)
        form.ListBox->setCurrentIndex(form.ListBox->model()->index(0, 0));
    if (ExecModal(form) != QDialog::Accepted)
        return {};
    return form.ChosenName;
}
