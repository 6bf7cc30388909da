/*
 * Shows the list held by a TTfListModel as a dialog and turns clicks and keys into calls on that
 * model. The model's Changed callback runs Rebuild, which refills the tree and refreshes count,
 * buttons and caption; the user's selection travels the other way, through TfListClick. The form
 * serves as master with an exit panel or as chooser with an OK panel, and its mode must be set
 * before ShowForm fills the list. TTfListWindow runs it modally and hands the chosen aliases back.
 */
#include "tableformswin/TfListForm.h"

#include "common/MessageBox.h"
#include "commonwin/Help.h"
#include "tableformswin/ListFormParts.h"
#include "tables/TblMan.h"

#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kTfListHelpFile = QStringLiteral("..\\help\\Talvek2.chm");
constexpr int kTfListHelpContext = 16;
} // namespace

TTfListForm::TTfListForm(TTfMan& man, QWidget* owner) : QDialog(owner), m_model(man)
{
    setObjectName(QStringLiteral("TfListForm"));
    setWindowTitle(QStringLiteral("Мастер табличных форм"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    TfList = AddListTree(left, this, QStringLiteral("TfList"),
                         {QStringLiteral("Псевдоним"), QStringLiteral("Описание"), TfThirdColumnTitle(TF_COL_TABLE)},
                         {100, 220, 80});
    TfList->header()->setStretchLastSection(true);
    TfList->setContextMenuPolicy(Qt::CustomContextMenu);
    NumItemsLabel = AddCountLabel(left, this);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    NewBtn = AddListButton(right, QStringLiteral("NewBtn"), QStringLiteral("&Новая форма..."));
    NewFromBtn = AddListButton(right, QStringLiteral("NewFromBtn"), QStringLiteral("Новая из &текущей..."));
    ChngBtn = AddListButton(right, QStringLiteral("ChngBtn"), QStringLiteral("&Редактировать..."));
    DelBtn = AddListButton(right, QStringLiteral("DelBtn"), QStringLiteral("&Удалить шаблон"));
    ImportBtn = AddListButton(right, QStringLiteral("ImportBtn"), QStringLiteral("&Импорт шаблона..."));
    CompBtn = AddListButton(right, QStringLiteral("CompBtn"), QStringLiteral("Сравнить описания"));
    CompDBtn = AddListButton(right, QStringLiteral("CompDBtn"), QStringLiteral("Сравнить разные"));
    CompLBtn = AddListButton(right, QStringLiteral("CompLBtn"), QStringLiteral("Сравнить списки"));
    TblManBtn = AddListButton(right, QStringLiteral("TblManBtn"), QStringLiteral("Мастер таблиц..."));
    ChngBtn->setDefault(true);
    for (QPushButton* b : {DelBtn, ChngBtn, NewFromBtn})
        b->setEnabled(false);
    right->addStretch(1);

    PanelExit = AddButtonPanel(right, this);
    auto* exitLayout = qobject_cast<QBoxLayout*>(PanelExit->layout());
    OpenBtn = AddListButton(exitLayout, QStringLiteral("OpenBtn"), QStringLiteral("&Открыть форму"));
    ExitBtn = AddListButton(exitLayout, QStringLiteral("ExitBtn"), QStringLiteral("&Выход"));
    HelpBtn = AddListButton(exitLayout, QStringLiteral("HelpBtn"), QStringLiteral("&Справка"));

    PanelOk = AddButtonPanel(right, this);
    auto* okLayout = qobject_cast<QBoxLayout*>(PanelOk->layout());
    OkBtn = AddListButton(okLayout, QStringLiteral("OkBtn"), QStringLiteral("OK"));
    CancelBtn = AddListButton(okLayout, QStringLiteral("CancelBtn"), QStringLiteral("Отмена"));
    HelpBtn2 = AddListButton(okLayout, QStringLiteral("HelpBtn2"), QStringLiteral("Справка"));
    PanelOk->hide();
    layout->addLayout(right);

    PopupMenu1 = new QMenu(this);
    auto* group = new QActionGroup(this);
    // The tag counts up from TF_COL_TABLE, so the second action carries one more and the third two
    // more. The order of the list must follow the column constants, because mnTableClick reads the
    // number back from the action.
    int tag = TF_COL_TABLE;
    for (QAction** action : {&mnTable, &mnForm, &mnPriority}) {
        *action = PopupMenu1->addAction(TfThirdColumnTitle(tag));
        (*action)->setCheckable(true);
        (*action)->setData(tag++);
        group->addAction(*action);
    }
    // Must agree with the title given to the third column above. It raises toggled, not triggered,
    // so mnTableClick does not run for it.
    mnTable->setChecked(true);
    connect(group, &QActionGroup::triggered, this, &TTfListForm::mnTableClick);
    // The tree reports the position in viewport coordinates; mapping it from the tree itself would
    // be off by the header's height.
    connect(TfList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(TfList->viewport()->mapToGlobal(at)); });

    connect(NewBtn, &QPushButton::clicked, this, &TTfListForm::NewBtnClick);
    connect(NewFromBtn, &QPushButton::clicked, this, &TTfListForm::NewFromBtnClick);
    connect(ChngBtn, &QPushButton::clicked, this, &TTfListForm::ChngBtnClick);
    connect(DelBtn, &QPushButton::clicked, this, &TTfListForm::DelBtnClick);
    connect(ImportBtn, &QPushButton::clicked, this, &TTfListForm::ImportBtnClick);
    connect(CompBtn, &QPushButton::clicked, this, &TTfListForm::CompBtnClick);
    connect(CompDBtn, &QPushButton::clicked, this, &TTfListForm::CompDBtnClick);
    connect(CompLBtn, &QPushButton::clicked, this, &TTfListForm::CompLBtnClick);
    connect(TblManBtn, &QPushButton::clicked, this, &TTfListForm::TblManBtnClick);
    connect(OpenBtn, &QPushButton::clicked, this, &TTfListForm::OpenBtnClick);
    // Exit ends as Accepted, so Run returns true for it, while Esc rejects and gives false.
    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(HelpBtn, &QPushButton::clicked, this, &TTfListForm::HelpBtnClick);
    connect(OkBtn, &QPushButton::clicked, this, &TTfListForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn2, &QPushButton::clicked, this, &TTfListForm::HelpBtnClick);
    connect(TfList, &QTreeWidget::itemSelectionChanged, this, &TTfListForm::TfListClick);
    connect(TfList, &QTreeWidget::itemDoubleClicked, this, &TTfListForm::ChngBtnClick);
    connect(TfList->header(), &QHeaderView::sectionClicked, this, &TTfListForm::HeaderSectionClick);
    m_model.Changed = [this] { Rebuild(); };
    resize(700, 420);
}

void TTfListForm::SetChooser(bool multiSelect)
{
    m_model.MultiSelect = multiSelect;
    m_model.ReadOnlyMode = true;
    TfList->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    PanelExit->hide();
    OpenBtn->hide();
    PanelOk->show();
    // Enter in the chooser confirms the choice instead of running the ChngBtn command.
    ChngBtn->setDefault(false);
    OkBtn->setDefault(true);
}

// Turns an exception from a command into a message, since Qt's event loop is not made to carry one
// out of a slot. Only types derived from std::exception are caught.
template <class F>
void TTfListForm::Guarded(F&& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTfListForm::ShowForm()
{
    m_model.Fill();
    if (m_model.Count() > 0)
        TfList->setFocus();
}

void TTfListForm::Rebuild()
{
    // Refilling the tree can emit itemSelectionChanged. Without this flag TfListClick would read a
    // half-filled tree back into the model and overwrite the selection being drawn.
    m_filling = true;
    TListTreeRows rows;
    rows.Count = m_model.Count();
    rows.Current = m_model.Current;
    rows.MultiSelect = m_model.MultiSelect;
    rows.Texts = [this](int i) {
        const TTfItem& item = *m_model.Row(i).Item;
        return QStringList{m_model.ColumnText(item, 0), m_model.ColumnText(item, 1), m_model.ColumnText(item, 2)};
    };
    rows.Selected = [this](int i) { return m_model.Row(i).Selected; };
    rows.CentreThird = m_model.ThirdColumn == TF_COL_PRIORITY;
    FillListTree(TfList, rows);
    m_filling = false;
    // TfListClick returned early during the fill, so its follow-up work is done here.
    NumItemsLabel->setText(m_model.CountText());
    ApplyButtons();
    UpdateCaption();
}

void TTfListForm::ApplyButtons()
{
    const TTfListButtons b = m_model.Buttons();
    NewBtn->setEnabled(b.New);
    NewFromBtn->setEnabled(b.NewFrom);
    DelBtn->setEnabled(b.Del);
    ImportBtn->setEnabled(b.Import);
    OpenBtn->setEnabled(b.Open);
    TblManBtn->setEnabled(b.TblMan);
    CompBtn->setEnabled(b.Comp);
    CompDBtn->setEnabled(b.CompD);
    CompLBtn->setEnabled(b.CompL);
    ChngBtn->setEnabled(b.Chng);
    ChngBtn->setText(m_model.ChngCaption());
    const bool ok = m_model.OkEnabled();
    OkBtn->setEnabled(ok);
    // isVisibleTo is already true while the panel merely waits for its dialog to appear, when
    // isVisible would still be false. In the master the panel is hidden, so OK does not take the
    // default from ChngBtn.
    OkBtn->setDefault(ok && PanelOk->isVisibleTo(this));
}

void TTfListForm::UpdateCaption()
{
    const QString caption = m_model.CaptionText();
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

void TTfListForm::TfListClick()
{
    if (m_filling)
        return;
    // Carries the user's choice from the tree into the model. The count, buttons and caption are
    // worked out by the model, so they can be refreshed only after this.
    ReadListTree(TfList, m_model.Current, m_model.MultiSelect, [this](int i, bool on) { m_model.SetSelected(i, on); });
    NumItemsLabel->setText(m_model.CountText());
    ApplyButtons();
    UpdateCaption();
}

void TTfListForm::HeaderSectionClick(int section)
{
    // Both flags are taken before SortBy, which may change the sort column and redraw the tree. In
    // a multi-select list sorted by column 0 with rows selected, a click on section 1 sets both
    // and scrolls one step; a click on section 2 also sets both but does not scroll.
    const bool sorts = section != m_model.SortColumn;
    const bool someSelected = m_model.MultiSelect && !TfList->selectedItems().isEmpty();
    m_model.SortBy(section);
    // A selection sorted by caption moves down by one line.
    if (sorts && someSelected && section == 1)
        TfList->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void TTfListForm::mnTableClick(QAction* action)
{
    const int third = action->data().toInt();
    // Rebuild passes row texts but no titles, so the header is renamed here.
    TfList->headerItem()->setText(2, TfThirdColumnTitle(third));
    m_model.SetThirdColumn(third);
}

void TTfListForm::NewBtnClick()
{
    Guarded([this] { m_model.New(this); });
}

void TTfListForm::NewFromBtnClick()
{
    Guarded([this] { m_model.NewFromCurrent(this); });
}

void TTfListForm::ChngBtnClick()
{
    Guarded([this] { m_model.EditSelected(this); });
}

void TTfListForm::DelBtnClick()
{
    Guarded([this] { m_model.Delete(this, true); });
}

void TTfListForm::OpenBtnClick()
{
    // Stays false when Open throws: Guarded shows the message, and the dialog remains open with
    // the focus back in the list.
    bool opened = false;
    Guarded([&] { opened = m_model.Open(this); });
    if (opened)
        accept();
    else
        TfList->setFocus();
}

void TTfListForm::OkBtnClick()
{
    // Choose comes before accept because Run reads the chosen aliases from the model as soon as
    // exec returns.
    m_model.Choose();
    accept();
}

void TTfListForm::ImportBtnClick()
{
    Guarded([this] { m_model.Import(this); });
}

void TTfListForm::CompBtnClick()
{
    Guarded([this] { m_model.CompareDescriptions(this, false); });
}

void TTfListForm::CompDBtnClick()
{
    Guarded([this] { m_model.CompareDescriptions(this, true); });
}

void TTfListForm::CompLBtnClick()
{
    Guarded([this] { m_model.CompareLists(this); });
}

void TTfListForm::TblManBtnClick()
{
    Guarded([this] { GlobalTblMan().ExecuteMaster(this, nullptr, false, nullptr); });
}

void TTfListForm::HelpBtnClick()
{
    OpenHtmlHelp(this, kTfListHelpFile, 15, kTfListHelpContext);
}

void TTfListForm::keyPressEvent(QKeyEvent* event)
{
    // Calling a slot directly bypasses a disabled button, hence the isEnabled checks. Insert and
    // Delete are consumed even when their button is disabled; other keys, such as Enter and Esc,
    // keep their QDialog meaning.
    switch (event->key()) {
    case Qt::Key_Insert:
        if (NewBtn->isEnabled())
            NewBtnClick();
        return;
    case Qt::Key_Delete:
        if (DelBtn->isEnabled())
            DelBtnClick();
        return;
    case Qt::Key_F1: HelpBtnClick(); return;
    default: QDialog::keyPressEvent(event);
    }
}

// ---------------------------------------------------------------------------

namespace {

class TTfListWindow : public ITableFormMasterWindow {
public:
    bool Run(TTfMan& man, QObject* owner, TTfMasterRun& run) override
    {
        // An owner that is not a widget casts to null, and the dialog then has no parent.
        TTfListForm form(man, qobject_cast<QWidget*>(owner));
        form.setWindowTitle(run.Caption);
        if (run.Chooser)
            form.SetChooser(run.MultiSelect);
        form.SetReadOnly(run.ReadOnly);
        // While the window runs, a save refreshes its selected row.
        const std::function<void()> saved = man.OnSaved;
        man.OnSaved = [&form] { form.Model().RefreshSelectedRow(); };
        form.ShowForm();
        const bool ok = form.exec() == QDialog::Accepted;
        // The temporary handler refers to the local form, so it must be gone before the form is
        // destroyed. The copy brings back whatever handler was set before the run.
        man.OnSaved = saved;
        // After a cancel the caller's alias fields keep their earlier values.
        if (ok) {
            run.ChosenAlias = form.Model().ChosenAlias;
            run.ChosenAliases = form.Model().SelectedAliases();
        }
        return ok;
    }
};
TTfListWindow g_tfListWindow;

} // namespace

void RegisterTfListWindow()
{
    TService<ITableFormMasterWindow>::Register(&g_tfListWindow);
}

void ReleaseTfListWindow()
{
    TService<ITableFormMasterWindow>::Unregister(&g_tfListWindow);
}
