#include "tableformswin/TTypeListForm.h"

#include "common/MessageBox.h"
#include "commonwin/Help.h"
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

QPushButton* AddButton(QBoxLayout* layout, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}
} // namespace

TTTypeListForm::TTTypeListForm(TTTypeMan& man, QWidget* owner) : QDialog(owner), m_model(man)
{
    setObjectName(QStringLiteral("TTypeListForm"));
    setWindowTitle(QStringLiteral("Мастер типов таблиц"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    TTypeList = new QTreeWidget(this);
    TTypeList->setObjectName(QStringLiteral("TTypeList"));
    TTypeList->setRootIsDecorated(false);
    TTypeList->setUniformRowHeights(true);
    TTypeList->setColumnCount(3);
    TTypeList->setHeaderLabels({QStringLiteral("Имя типа"), QStringLiteral("Описание"), QStringLiteral("Приоритет")});
    TTypeList->header()->setDefaultAlignment(Qt::AlignCenter);
    TTypeList->header()->resizeSection(0, 100);
    TTypeList->header()->resizeSection(1, 260);
    TTypeList->header()->resizeSection(2, 67);
    TTypeList->header()->setSectionsClickable(true);
    TTypeList->header()->setSectionsMovable(false);
    TTypeList->setMinimumWidth(100 + 260 + 67 + 24);
    left->addWidget(TTypeList, 1);
    NumItemsLabel = new QLabel(this);
    NumItemsLabel->setObjectName(QStringLiteral("NumItemsLabel"));
    left->addWidget(NumItemsLabel);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    NewBtn = AddButton(right, QStringLiteral("NewBtn"), QStringLiteral("&Новый тип..."));
    NewFromBtn = AddButton(right, QStringLiteral("NewFromBtn"), QStringLiteral("Новый из &текущего..."));
    ImportBtn = AddButton(right, QStringLiteral("ImportBtn"), QStringLiteral("&Импорт описания..."));
    DelBtn = AddButton(right, QStringLiteral("DelBtn"), QStringLiteral("&Удалить тип"));
    ChngBtn = AddButton(right, QStringLiteral("ChngBtn"), QStringLiteral("&Редактировать..."));
    ChngBtn->setDefault(true);
    NewFromBtn->setEnabled(false);
    DelBtn->setEnabled(false);
    ChngBtn->setEnabled(false);
    right->addStretch(1);

    PanelExit = new QFrame(this);
    auto* exitLayout = new QVBoxLayout(PanelExit);
    exitLayout->setContentsMargins(0, 0, 0, 0);
    ExitBtn = AddButton(exitLayout, QStringLiteral("ExitBtn"), QStringLiteral("&Выход"));
    HelpBtn = AddButton(exitLayout, QStringLiteral("HelpBtn"), QStringLiteral("&Справка"));
    right->addWidget(PanelExit);

    PanelOk = new QFrame(this);
    auto* okLayout = new QVBoxLayout(PanelOk);
    okLayout->setContentsMargins(0, 0, 0, 0);
    OkBtn = AddButton(okLayout, QStringLiteral("OkBtn"), QStringLiteral("OK"));
    CancelBtn = AddButton(okLayout, QStringLiteral("CancelBtn"), QStringLiteral("Отмена"));
    HelpBtn2 = AddButton(okLayout, QStringLiteral("HelpBtn2"), QStringLiteral("Справка"));
    right->addWidget(PanelOk);
    PanelOk->hide();
    layout->addLayout(right);

    connect(NewBtn, &QPushButton::clicked, this, &TTTypeListForm::NewBtnClick);
    connect(NewFromBtn, &QPushButton::clicked, this, &TTTypeListForm::NewFromBtnClick);
    connect(ImportBtn, &QPushButton::clicked, this, &TTTypeListForm::ImportBtnClick);
    connect(DelBtn, &QPushButton::clicked, this, &TTTypeListForm::DelBtnClick);
    connect(ChngBtn, &QPushButton::clicked, this, &TTTypeListForm::ChngBtnClick);
    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(HelpBtn, &QPushButton::clicked, this, &TTTypeListForm::HelpBtnClick);
    connect(OkBtn, &QPushButton::clicked, this, &TTTypeListForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn2, &QPushButton::clicked, this, &TTTypeListForm::HelpBtnClick);
    connect(TTypeList, &QTreeWidget::itemSelectionChanged, this, &TTTypeListForm::TTypeListClick);
    connect(TTypeList, &QTreeWidget::itemDoubleClicked, this, &TTTypeListForm::ChngBtnClick);
    connect(TTypeList->header(), &QHeaderView::sectionClicked, this, &TTTypeListForm::HeaderSectionClick);
    m_model.Changed = [this] { Rebuild(); };
    resize(640, 380);
}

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
    if (m_model.Count() > 0)
        TTypeList->setFocus();
}

void TTTypeListForm::Rebuild()
{
    m_filling = true;
    {
        const QSignalBlocker block(TTypeList);
        TTypeList->clear();
        for (int i = 0; i < m_model.Count(); ++i) {
            const TTTypeItem& item = *m_model.Row(i).Item;
            auto* line = new QTreeWidgetItem({TTTypeListModel::ColumnText(item, 0), TTTypeListModel::ColumnText(item, 1),
                                              TTTypeListModel::ColumnText(item, 2)});
            line->setTextAlignment(2, Qt::AlignCenter);
            TTypeList->addTopLevelItem(line);
        }
        if (QTreeWidgetItem* current = TTypeList->topLevelItem(m_model.Current))
            TTypeList->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
        for (int i = 0; i < m_model.Count(); ++i) {
            const bool selected = m_model.MultiSelect ? m_model.Row(i).Selected : i == m_model.Current;
            TTypeList->topLevelItem(i)->setSelected(selected);
        }
        if (QTreeWidgetItem* current = TTypeList->currentItem())
            TTypeList->scrollToItem(current);
    }
    m_filling = false;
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
    OkBtn->setDefault(b.Ok && PanelOk->isVisibleTo(this));
}

void TTTypeListForm::TTypeListClick()
{
    if (m_filling)
        return;
    QTreeWidgetItem* current = TTypeList->currentItem();
    m_model.Current = current ? TTypeList->indexOfTopLevelItem(current) : -1;
    if (m_model.MultiSelect)
        for (int i = 0; i < TTypeList->topLevelItemCount(); ++i)
            m_model.SetSelected(i, TTypeList->topLevelItem(i)->isSelected());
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
        if (DelBtn->isEnabled())
            DelBtnClick();
        return;
    case Qt::Key_F1: HelpBtnClick(); return;
    default: QDialog::keyPressEvent(event);
    }
}

// ---------------------------------------------------------------------------

namespace {

class TTTypeListWindow : public ITTypeListWindow {
public:
    bool Run(TTTypeMan& man, QObject* owner, TTTypeListRun& run) override
    {
        TTTypeListForm form(man, qobject_cast<QWidget*>(owner));
        form.setWindowTitle(run.Caption);
        if (run.Chooser)
            form.SetChooser(run.MultiSelect, run.ReadOnly);
        else
            form.SetReadOnly(run.ReadOnly);
        // While the window runs, a save refreshes its current line.
        const std::function<void()> saved = man.OnSaved;
        man.OnSaved = [&form] { form.Model().RefreshCurrent(); };
        form.ShowForm();
        const bool ok = form.exec() == QDialog::Accepted;
        man.OnSaved = saved;
        if (ok) {
            run.ChosenName = form.Model().ChosenName;
            run.ChosenNames = form.Model().SelectedNames();
        }
        return ok;
    }
};
TTTypeListWindow g_listWindow;

} // namespace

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
