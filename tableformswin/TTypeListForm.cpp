/*
 * Shows the list of table types in a dialog that runs either as a manager, with an exit panel, or
 * as a chooser, with an OK and Cancel panel. The data, the sorting and the rules for which buttons
 * are enabled live in the model; the form passes clicks to it and redraws when the model calls
 * Changed. Selection flows the other way, from the tree back to the model, and a flag keeps the
 * two directions apart. Callers reach the dialog through a registered service, whose Run sets the
 * mode, fills the list, runs the form modally and copies the choice out.
 */
#include "tableformswin/TTypeListForm.h"

#include "common/MessageBox.h"
#include "commonwin/Help.h"
#include "tableformswin/ListFormParts.h"
#include "tableformswin/TTypeEditForm.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kListHelpFile = QStringLiteral("..\\help\\Talvek2.chm");
constexpr int kListHelpContext = 38;
} // namespace

// Builds the controls in manager mode; SetChooser switches to the other panel afterwards.
TTTypeListForm::TTTypeListForm(TTTypeMan& man, QWidget* owner) : QDialog(owner), m_model(man)
{
    setObjectName(QStringLiteral("TTypeListForm"));
    setWindowTitle(QStringLiteral("Мастер типов таблиц"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    // The column order is a contract: Rebuild fills columns 0 to 2 by ColumnText index, and
    // HeaderSectionClick passes the section number to SortBy.
    TTypeList = AddListTree(left, this, QStringLiteral("TTypeList"),
                            {QStringLiteral("Имя типа"), QStringLiteral("Описание"), QStringLiteral("Приоритет")},
                            {100, 260, 67});
    NumItemsLabel = AddCountLabel(left, this);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    NewBtn = AddListButton(right, QStringLiteral("NewBtn"), QStringLiteral("&Новый тип..."));
    NewFromBtn = AddListButton(right, QStringLiteral("NewFromBtn"), QStringLiteral("Новый из &текущего..."));
    ImportBtn = AddListButton(right, QStringLiteral("ImportBtn"), QStringLiteral("&Импорт описания..."));
    DelBtn = AddListButton(right, QStringLiteral("DelBtn"), QStringLiteral("&Удалить тип"));
    ChngBtn = AddListButton(right, QStringLiteral("ChngBtn"), QStringLiteral("&Редактировать..."));
    ChngBtn->setDefault(true);
    // These stay disabled until ApplyButtons takes their state from the model.
    NewFromBtn->setEnabled(false);
    DelBtn->setEnabled(false);
    ChngBtn->setEnabled(false);
    right->addStretch(1);

    PanelExit = AddButtonPanel(right, this);
    // AddListButton needs a box layout, so the panel's layout must be a QBoxLayout; with another
    // kind the cast gives null.
    auto* exitLayout = qobject_cast<QBoxLayout*>(PanelExit->layout());
    ExitBtn = AddListButton(exitLayout, QStringLiteral("ExitBtn"), QStringLiteral("&Выход"));
    HelpBtn = AddListButton(exitLayout, QStringLiteral("HelpBtn"), QStringLiteral("&Справка"));

    PanelOk = AddButtonPanel(right, this);
    auto* okLayout = qobject_cast<QBoxLayout*>(PanelOk->layout());
    OkBtn = AddListButton(okLayout, QStringLiteral("OkBtn"), QStringLiteral("OK"));
    CancelBtn = AddListButton(okLayout, QStringLiteral("CancelBtn"), QStringLiteral("Отмена"));
    HelpBtn2 = AddListButton(okLayout, QStringLiteral("HelpBtn2"), QStringLiteral("Справка"));
    PanelOk->hide();
    layout->addLayout(right);

    connect(NewBtn, &QPushButton::clicked, this, &TTTypeListForm::NewBtnClick);
    connect(NewFromBtn, &QPushButton::clicked, this, &TTTypeListForm::NewFromBtnClick);
    connect(ImportBtn, &QPushButton::clicked, this, &TTTypeListForm::ImportBtnClick);
    connect(DelBtn, &QPushButton::clicked, this, &TTTypeListForm::DelBtnClick);
    connect(ChngBtn, &QPushButton::clicked, this, &TTTypeListForm::ChngBtnClick);
    // Exit accepts the dialog, so Run returns true in manager mode too, while closing with Escape
    // rejects it.
    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(HelpBtn, &QPushButton::clicked, this, &TTTypeListForm::HelpBtnClick);
    connect(OkBtn, &QPushButton::clicked, this, &TTTypeListForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn2, &QPushButton::clicked, this, &TTTypeListForm::HelpBtnClick);
    connect(TTypeList, &QTreeWidget::itemSelectionChanged, this, &TTTypeListForm::TTypeListClick);
    connect(TTypeList, &QTreeWidget::itemDoubleClicked, this, &TTTypeListForm::ChngBtnClick);
    connect(TTypeList->header(), &QHeaderView::sectionClicked, this, &TTTypeListForm::HeaderSectionClick);
    // Model changes redraw the list through this hook, so the click handlers don't call Rebuild
    // themselves.
    m_model.Changed = [this] { Rebuild(); };
    resize(640, 380);
}

// Run calls this before ShowForm, so the mode flags are already set when the model fills and the
// tree is drawn.
void TTTypeListForm::SetChooser(bool multiSelect, bool readOnly)
{
    m_model.MultiSelect = multiSelect;
    m_model.ReadOnly = readOnly;
    TTypeList->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                            : QAbstractItemView::SingleSelection);
    PanelExit->hide();
    PanelOk->show();
    ChngBtn->setDefault(false);
    OkBtn->setDefault(true);
}

void TTTypeListForm::ShowForm()
{
    m_model.Fill();
    // An empty list has no row to act on, so focus stays where Qt puts it.
    if (m_model.Count() > 0)
        TTypeList->setFocus();
}

void TTTypeListForm::Rebuild()
{
    // Filling the tree can emit itemSelectionChanged; the flag makes TTypeListClick ignore it,
    // otherwise a half-filled tree would overwrite the model's selection.
    m_filling = true;
    TListTreeRows rows;
    rows.Count = m_model.Count();
    rows.Current = m_model.Current;
    rows.MultiSelect = m_model.MultiSelect;
    rows.Texts = [this](int i) {
        const TTTypeItem& item = *m_model.Row(i).Item;
        return QStringList{TTTypeListModel::ColumnText(item, 0), TTTypeListModel::ColumnText(item, 1),
                           TTTypeListModel::ColumnText(item, 2)};
    };
    rows.Selected = [this](int i) { return m_model.Row(i).Selected; };
    rows.CentreThird = true;
    FillListTree(TTypeList, rows);
    m_filling = false;
    // The count and the buttons are derived from the model, so they are refreshed after the rows.
    NumItemsLabel->setText(m_model.CountText());
    ApplyButtons();
}

void TTTypeListForm::ApplyButtons()
{
    const TTTypeListButtons b = m_model.Buttons();
    NewBtn->setEnabled(b.New);
    NewFromBtn->setEnabled(b.NewFrom);
    DelBtn->setEnabled(b.Del);
    ImportBtn->setEnabled(b.Import);
    ChngBtn->setEnabled(b.Chng);
    ChngBtn->setText(b.ChngCaption);
    OkBtn->setEnabled(b.Ok);
    // isVisibleTo tells whether the panel would show once the form does, so this also works before
    // exec, when isVisible would still be false. In manager mode the result is false and OK does
    // not become the default.
    OkBtn->setDefault(b.Ok && PanelOk->isVisibleTo(this));
}

void TTTypeListForm::TTypeListClick()
{
    if (m_filling)
        return;
    // Copies the tree's selection into the model. The tree already shows it, so the label and
    // buttons are updated without a rebuild.
    ReadListTree(TTypeList, m_model.Current, m_model.MultiSelect, [this](int i, bool on) { m_model.SetSelected(i, on); });
    NumItemsLabel->setText(m_model.CountText());
    ApplyButtons();
}

void TTTypeListForm::HeaderSectionClick(int section)
{
    // The priority column is not clickable.
    if (section < 0 || section > 1)
        return;
    m_model.SortBy(section);
}

void TTTypeListForm::NewBtnClick()
{
    m_model.New(this);
}

void TTTypeListForm::NewFromBtnClick()
{
    m_model.NewFromCurrent(this);
}

void TTTypeListForm::DelBtnClick()
{
    // Qt does not support exceptions leaving a slot, so errors from the model are shown here as a
    // message.
    try {
        m_model.Delete(this, true);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTTypeListForm::ChngBtnClick()
{
    try {
        m_model.EditCurrent(this);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTTypeListForm::OkBtnClick()
{
    // The choice must be stored before the dialog closes, because Run reads ChosenName once exec
    // returns.
    m_model.Choose();
    accept();
}

void TTTypeListForm::ImportBtnClick()
{
    try {
        m_model.Import(this);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTTypeListForm::HelpBtnClick()
{
    OpenHtmlHelp(this, kListHelpFile, 15, kListHelpContext);
}

void TTTypeListForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Insert:
        try {
            m_model.New(this);
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
        return;
    case Qt::Key_Delete:
        // The key follows the button's state, so Delete does nothing while deletion is disabled;
        // the key press is consumed either way.
        if (DelBtn->isEnabled())
            DelBtnClick();
        return;
    case Qt::Key_F1: HelpBtnClick(); return;
    // QDialog still needs the other keys, such as Enter for the default button and Escape to
    // reject.
    default: QDialog::keyPressEvent(event);
    }
}

// ---------------------------------------------------------------------------

namespace {

class TTTypeListWindow : public ITTypeListWindow {
public:
    bool Run(TTTypeMan& man, QObject* owner, TTTypeListRun& run) override
    {
        // A null owner, or one that is not a widget, gives a form without a parent.
        TTTypeListForm form(man, qobject_cast<QWidget*>(owner));
        form.setWindowTitle(run.Caption);
        if (run.Chooser)
            form.SetChooser(run.MultiSelect, run.ReadOnly);
        else
            form.SetReadOnly(run.ReadOnly);
        // While the window runs, a save refreshes its current line.
        const std::function<void()> saved = man.OnSaved;
        // The handler refers to the local form, so the previous one is put back after exec, before
        // the form is destroyed.
        man.OnSaved = [&form] { form.Model().RefreshCurrent(); };
        form.ShowForm();
        const bool ok = form.exec() == QDialog::Accepted;
        man.OnSaved = saved;
        // On cancel the names in run are left as the caller set them.
        if (ok) {
            run.ChosenName = form.Model().ChosenName;
            run.ChosenNames = form.Model().SelectedNames();
        }
        return ok;
    }
};
// Holds no state of its own, since Run builds a new form per call; its address is what gets
// registered, so it has static lifetime.
TTTypeListWindow g_listWindow;

} // namespace

// Registers the list window and the edit window together; ReleaseTTypeWindows is the matching call
// that withdraws both.
void RegisterTTypeWindows()
{
    TService<ITTypeListWindow>::Register(&g_listWindow);
    RegisterTTypeEditWindow();
}

void ReleaseTTypeWindows()
{
    TService<ITTypeListWindow>::Unregister(&g_listWindow);
    ReleaseTTypeEditWindow();
}
