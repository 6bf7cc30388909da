#include "tableswin/TblListForm.h"

#include "common/MessageBox.h"
#include "commonwin/Help.h"
#include "databasewin/AliasList.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

// The three sections at their first widths; every choice of the third
// column keeps the sum.
constexpr int kHeaderWidth = 100 + 240 + 70;

QPushButton* AddListButton(QBoxLayout* layout, const QString& caption)
{
    auto* button = new QPushButton(caption);
    button->setAutoDefault(false);
    layout->addWidget(button);
    return button;
}

QFrame* MakePanel()
{
    auto* panel = new QFrame;
    panel->setFrameShape(QFrame::NoFrame);
    return panel;
}

} // namespace

TTblListForm::TTblListForm(TTblMan& man, QWidget* owner) : QDialog(owner), m_model(man)
{
    setWindowTitle(QStringLiteral("Мастер таблиц баз данных"));
    auto* root = new QVBoxLayout(this);

    auto* findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel(QStringLiteral("Поиск:")));
    eFind = new QLineEdit;
    findRow->addWidget(eFind, 1);
    bbFindNext = new QPushButton(QStringLiteral("▼"));
    bbFindNext->setToolTip(QStringLiteral("Искать следующую таблицу"));
    bbFindPrev = new QPushButton(QStringLiteral("▲"));
    bbFindPrev->setToolTip(QStringLiteral("Искать предыдующую таблицу"));
    for (QPushButton* b : {bbFindNext, bbFindPrev}) {
        b->setEnabled(false);
        b->setAutoDefault(false);
        b->setFixedWidth(32);
        findRow->addWidget(b);
    }
    root->addLayout(findRow);

    auto* body = new QHBoxLayout;
    auto* listSide = new QVBoxLayout;
    NumItemsLabel = new QLabel;
    listSide->addWidget(NumItemsLabel);
    TblList = new QTreeWidget;
    TblList->setColumnCount(3);
    TblList->setHeaderLabels({QStringLiteral("Псевдоним"), QStringLiteral("Описание"), QStringLiteral("Тип")});
    TblList->setRootIsDecorated(false);
    TblList->setUniformRowHeights(true);
    TblList->setTextElideMode(Qt::ElideRight);
    TblList->header()->setDefaultAlignment(Qt::AlignCenter);
    TblList->header()->setSectionsClickable(true);
    TblList->header()->setSortIndicatorShown(false);
    TblList->header()->setStretchLastSection(true);
    TblList->header()->resizeSection(0, 100);
    TblList->header()->resizeSection(1, 240);
    TblList->header()->resizeSection(2, 70);
    TblList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The header is as wide as its sections (the last one takes what the
    // others leave); the scroll bar stays so that it never narrows it.
    TblList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    listSide->addWidget(TblList, 1);
    body->addLayout(listSide);
    // The window's width beyond the list's.
    body->addStretch(1);

    auto* buttons = new QVBoxLayout;
    NewBtn = AddListButton(buttons, QStringLiteral("&Новое описание..."));
    DelBtn = AddListButton(buttons, QStringLiteral("&Удалить описание"));
    ChngBtn = AddListButton(buttons, QStringLiteral("&Редактировать..."));
    NewFromBtn = AddListButton(buttons, QStringLiteral("Новое из &текущего..."));
    ImportBtn = AddListButton(buttons, QStringLiteral("&Импорт описания..."));
    CompBtn = AddListButton(buttons, QStringLiteral("Сравнить описания"));
    CompLBtn = AddListButton(buttons, QStringLiteral("Сравнить списки"));
    CompDBtn = AddListButton(buttons, QStringLiteral("Сравнить разные"));
    for (QPushButton* b : {DelBtn, ChngBtn, NewFromBtn, CompBtn, CompLBtn, CompDBtn})
        b->setEnabled(false);
    ChngBtn->setDefault(true);
    Panel2 = MakePanel();
    auto* panel2Lay = new QVBoxLayout(Panel2);
    panel2Lay->setContentsMargins(0, 8, 0, 0);
    AlBtn = AddListButton(panel2Lay, QStringLiteral("&Псевдонимы БД"));
    buttons->addWidget(Panel2);
    buttons->addStretch(1);

    PanelExit = MakePanel();
    auto* exitLay = new QVBoxLayout(PanelExit);
    exitLay->setContentsMargins(0, 0, 0, 0);
    ExitBtn = AddListButton(exitLay, QStringLiteral("&Выход"));
    HelpBtn = AddListButton(exitLay, QStringLiteral("&Справка"));
    buttons->addWidget(PanelExit);
    PanelOk = MakePanel();
    auto* okLay = new QVBoxLayout(PanelOk);
    okLay->setContentsMargins(0, 0, 0, 0);
    OkBtn = AddListButton(okLay, QStringLiteral("OK"));
    CancelBtn = AddListButton(okLay, QStringLiteral("Отмена"));
    HelpBtn2 = AddListButton(okLay, QStringLiteral("Справка"));
    PanelOk->hide();
    buttons->addWidget(PanelOk);
    body->addLayout(buttons);
    root->addLayout(body, 1);

    PopupMenu1 = new QMenu(this);
    auto* group = new QActionGroup(this);
    auto addColumn = [&](const QString& caption, int tag) {
        QAction* action = PopupMenu1->addAction(caption);
        action->setCheckable(true);
        action->setData(tag);
        group->addAction(action);
        return action;
    };
    mnTblType = addColumn(QStringLiteral("Тип таблицы"), TBL_COL_TYPE);
    mnBDEAlias = addColumn(QStringLiteral("База данных"), TBL_COL_DATABASE);
    mnDriver = addColumn(QStringLiteral("Драйвер БД"), TBL_COL_DBMS);
    mnPriority = addColumn(QStringLiteral("Приоритет"), TBL_COL_PRIORITY);
    mnTblType->setChecked(true);

    resize(700, 460);

    m_model.Changed = [this] { Redraw(); };
    connect(NewBtn, &QPushButton::clicked, this, &TTblListForm::NewBtnClick);
    connect(NewFromBtn, &QPushButton::clicked, this, &TTblListForm::NewFromBtnClick);
    connect(ChngBtn, &QPushButton::clicked, this, &TTblListForm::ChngBtnClick);
    connect(DelBtn, &QPushButton::clicked, this, &TTblListForm::DelBtnClick);
    connect(ImportBtn, &QPushButton::clicked, this, &TTblListForm::ImportBtnClick);
    connect(CompBtn, &QPushButton::clicked, this, &TTblListForm::CompBtnClick);
    connect(CompDBtn, &QPushButton::clicked, this, &TTblListForm::CompDBtnClick);
    connect(CompLBtn, &QPushButton::clicked, this, &TTblListForm::CompLBtnClick);
    connect(AlBtn, &QPushButton::clicked, this, &TTblListForm::AlBtnClick);
    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(OkBtn, &QPushButton::clicked, this, &TTblListForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TTblListForm::HelpBtnClick);
    connect(HelpBtn2, &QPushButton::clicked, this, &TTblListForm::HelpBtnClick);
    connect(TblList, &QTreeWidget::itemDoubleClicked, this, &TTblListForm::ChngBtnClick);
    connect(TblList, &QTreeWidget::currentItemChanged, this, [this] {
        if (m_redrawing)
            return;
        m_model.Current = TblList->indexOfTopLevelItem(TblList->currentItem());
        TblListClick();
    });
    connect(TblList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_redrawing)
            return;
        for (int i = 0; i < m_model.Count(); ++i)
            m_model.SetSelected(i, TblList->topLevelItem(i)->isSelected());
        TblListClick();
    });
    connect(TblList->header(), &QHeaderView::sectionClicked, this, &TTblListForm::HeaderSectionClick);
    connect(TblList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(TblList->viewport()->mapToGlobal(pos)); });
    connect(group, &QActionGroup::triggered, this, &TTblListForm::ColBtnClick);
    connect(eFind, &QLineEdit::textChanged, this, &TTblListForm::eFindChange);
    connect(bbFindNext, &QPushButton::clicked, this, &TTblListForm::bbFindNextClick);
    connect(bbFindPrev, &QPushButton::clicked, this, &TTblListForm::bbFindPrevClick);
    eFind->installEventFilter(this);
}

void TTblListForm::SetChooser(bool multiSelect, bool viewOnly)
{
    PanelExit->hide();
    PanelOk->show();
    ChngBtn->setDefault(false);
    OkBtn->setDefault(true);
    m_model.MultiSelect = multiSelect;
    m_model.ViewOnly = viewOnly;
    TblList->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                          : QAbstractItemView::SingleSelection);
}

void TTblListForm::showEvent(QShowEvent* event)
{
    TblList->setFixedWidth(kHeaderWidth + 2 * TblList->frameWidth() + TblList->verticalScrollBar()->sizeHint().width());
    QDialog::showEvent(event);
    if (!event->spontaneous())
        ShowForm();
}

void TTblListForm::ShowForm()
{
    if (m_model.ViewOnly)
        ChngBtn->setText(QStringLiteral("Просмотр..."));
    m_model.Fill();
    if (m_model.Count() > 0)
        TblList->setFocus();
}

void TTblListForm::Redraw()
{
    m_redrawing = true;
    const int count = m_model.Count();
    while (TblList->topLevelItemCount() > count)
        delete TblList->takeTopLevelItem(TblList->topLevelItemCount() - 1);
    while (TblList->topLevelItemCount() < count)
        TblList->addTopLevelItem(new QTreeWidgetItem);
    const bool priority = m_model.ThirdColumn == TBL_COL_PRIORITY;
    const QColor hot = palette().color(QPalette::Link);
    for (int i = 0; i < count; ++i) {
        const TTblListRow& row = m_model.Row(i);
        QTreeWidgetItem* line = TblList->topLevelItem(i);
        for (int c = 0; c < 3; ++c)
            line->setText(c, m_model.ColumnText(*row.Item, c));
        line->setTextAlignment(2, priority ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        const bool found = m_model.MultiSelect && i == m_model.FoundIndex && !row.Selected;
        for (int c = 0; c < 3; ++c)
            line->setForeground(c, found ? QBrush(hot) : QBrush());
        if (m_model.MultiSelect)
            line->setSelected(row.Selected);
    }
    if (m_model.Current >= 0 && m_model.Current < count) {
        if (m_model.MultiSelect)
            TblList->setCurrentItem(TblList->topLevelItem(m_model.Current), 0, QItemSelectionModel::NoUpdate);
        else
            TblList->setCurrentItem(TblList->topLevelItem(m_model.Current));
    } else {
        TblList->setCurrentItem(nullptr);
    }
    m_redrawing = false;
    NumItemsLabel->setText(m_model.CountText());
    ApplyButtons();
    UpdateCaption();
}

void TTblListForm::ApplyButtons()
{
    const TTblListButtons b = m_model.Buttons();
    NewBtn->setEnabled(b.New);
    NewFromBtn->setEnabled(b.NewFrom);
    DelBtn->setEnabled(b.Del);
    ChngBtn->setEnabled(b.Chng);
    ImportBtn->setEnabled(b.Import);
    CompBtn->setEnabled(b.Comp);
    CompDBtn->setEnabled(b.CompD);
    CompLBtn->setEnabled(b.CompL);
    Panel2->setVisible(b.AliasPanel);
    const bool ok = m_model.OkEnabled();
    OkBtn->setEnabled(ok);
    if (!PanelOk->isHidden())
        OkBtn->setDefault(ok);
}

void TTblListForm::UpdateCaption()
{
    const QString caption = m_model.CaptionText();
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

void TTblListForm::RefreshCurrentItem()
{
    m_model.RefreshCurrentItem();
}

template <class F>
void TTblListForm::Command(F&& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
        Redraw();
    }
}

void TTblListForm::NewBtnClick()
{
    Command([this] { m_model.New(this); });
}

void TTblListForm::NewFromBtnClick()
{
    Command([this] { m_model.NewFromCurrent(this); });
}

void TTblListForm::ChngBtnClick()
{
    if (!ChngBtn->isEnabled())
        return;
    Command([this] { m_model.EditCurrent(this); });
}

void TTblListForm::DelBtnClick()
{
    Command([this] { m_model.Delete(this, true); });
}

void TTblListForm::OkBtnClick()
{
    m_model.Choose();
    accept();
}

void TTblListForm::ImportBtnClick()
{
    Command([this] { m_model.Import(this); });
}

void TTblListForm::CompBtnClick()
{
    Command([this] { m_model.CompareDescriptions(this, false); });
}

void TTblListForm::CompDBtnClick()
{
    Command([this] { m_model.CompareDescriptions(this, true); });
}

void TTblListForm::CompLBtnClick()
{
    Command([this] { m_model.CompareLists(this); });
}

void TTblListForm::AlBtnClick()
{
    TAliasListForm aliases(this);
    aliases.exec();
}

void TTblListForm::HelpBtnClick()
{
    OpenHtmlHelp(this, QStringLiteral("..\\help\\Talvek2.chm"), 15, 6);
}

void TTblListForm::TblListClick()
{
    if (m_model.MultiSelect) {
        NumItemsLabel->setText(m_model.CountText());
        OkBtn->setEnabled(m_model.OkEnabled());
        OkBtn->setDefault(m_model.OkEnabled());
    }
    UpdateCaption();
}

void TTblListForm::HeaderSectionClick(int section)
{
    m_model.SortBy(section);
}

void TTblListForm::ColBtnClick(QAction* item)
{
    item->setChecked(true);
    m_model.SetThirdColumn(item->data().toInt());
    ApplyThirdColumn();
    Redraw();
}

void TTblListForm::ApplyThirdColumn()
{
    const TThirdColumnLayout layout = ThirdColumnLayout(m_model.ThirdColumn);
    TblList->headerItem()->setText(2, layout.Title);
    TblList->header()->resizeSection(1, layout.CaptionWidth);
    TblList->header()->resizeSection(2, layout.ThirdWidth);
}

void TTblListForm::ShowMatch(int index)
{
    if (index < 0) {
        QApplication::beep();
        return;
    }
    m_model.ShowMatch(index);
}

void TTblListForm::eFindChange()
{
    const QString text = eFind->text();
    bbFindNext->setEnabled(!text.isEmpty());
    bbFindPrev->setEnabled(!text.isEmpty());
    ShowMatch(m_model.SearchChanged(text));
}

void TTblListForm::bbFindNextClick()
{
    ShowMatch(m_model.SearchNext(eFind->text()));
}

void TTblListForm::bbFindPrevClick()
{
    ShowMatch(m_model.SearchPrev(eFind->text()));
}

void TTblListForm::eFindEnter()
{
    m_editWasDefault = ChngBtn->isDefault();
    ChngBtn->setDefault(false);
    OkBtn->setDefault(false);
    bbFindNext->setDefault(true);
}

void TTblListForm::eFindExit()
{
    bbFindNext->setDefault(false);
    (m_editWasDefault ? ChngBtn : OkBtn)->setDefault(true);
}

bool TTblListForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == eFind) {
        if (event->type() == QEvent::FocusIn)
            eFindEnter();
        else if (event->type() == QEvent::FocusOut)
            eFindExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TTblListForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Insert:
        if (!eFind->hasFocus() && NewBtn->isEnabled()) {
            NewBtnClick();
            return;
        }
        break;
    case Qt::Key_Delete:
        if (!eFind->hasFocus() && DelBtn->isEnabled()) {
            DelBtnClick();
            return;
        }
        break;
    case Qt::Key_F1:
        HelpBtnClick();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------

namespace {

class TTableMasterWindow : public ITableMasterWindow {
public:
    bool Run(TTblMan& man, QObject* owner, TTblMasterRun& run) override
    {
        TTblListForm form(man, qobject_cast<QWidget*>(owner));
        form.setWindowTitle(run.Caption);
        if (run.Chooser)
            form.SetChooser(run.MultiSelect, run.Importing);
        man.OnSaved = [&form] { form.RefreshCurrentItem(); };
        const bool ok = form.exec() == QDialog::Accepted;
        man.OnSaved = nullptr;
        if (ok) {
            run.ChosenAlias = form.Model().ChosenAlias;
            run.ChosenAliases = form.Model().SelectedAliases();
        }
        return ok;
    }
};
TTableMasterWindow g_masterWindow;

} // namespace

void RegisterTableMasterWindow()
{
    TService<ITableMasterWindow>::Register(&g_masterWindow);
}

void ReleaseTableMasterWindow()
{
    TService<ITableMasterWindow>::Unregister(&g_masterWindow);
}
