/*
 * Carries out batch operations on database aliases: one window picks an alias and its operations,
 * a second dialog edits the settings they run with. TfmPack keeps the switches of each alias in
 * m_model and leaves the run to it; TfmRestrReg edits a model of its own, which is stored into the
 * shared CallRestrCond() after OK. In both, a click is written into the model and the model is
 * shown through SetCheckedSilently, so that showing does not count as another click. The service
 * at the end reloads the catalogue before it opens the window.
 */
#include "querieswin/BatchWindows.h"

#include "common/MessageBox.h"
#include "common/Service.h"
#include "common/Version.h"
#include "commonwin/Help.h"
#include "commonwin/MiscWidgets.h"
#include "commonwin/ModalRun.h"
#include "commonwin/WaitBox.h"
#include "database/CallRestrCond.h"
#include "database/DatabaseServices.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "queries/QueryMan.h"
#include "tableforms/TfOpen.h"
#include "tables/TblIndexCheck.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Pairs checkbox i with its flag so that WriteBoxes and ReadBoxes can loop. The order must follow
// condTexts in TfmRestrReg: index 3, for example, is NoFld here and "Поле отсутствует в таблице"
// there. Reordering one side alone would store a tick under another condition.
constexpr bool TCallRestrCond::*CondFields[6] = {&TCallRestrCond::TypeFld, &TCallRestrCond::LenFld,
                                                 &TCallRestrCond::DecFld,  &TCallRestrCond::NoFld,
                                                 &TCallRestrCond::DelFld,  &TCallRestrCond::NotNull};

// The index check's remarks, read-only, for a catalogue without the
// "TBLINDEX" table form.
void ShowIndexRemarks(QWidget* owner, const QString& caption, const std::vector<TIndexRemark>& rows)
{
    // Declared before the dialog because locals are destroyed in reverse: the grid, a child of the
    // dialog, is gone before the model it reads.
    TIndexRemarkModel model(rows);
    QDialog dialog(owner);
    dialog.setWindowTitle(caption);
    auto* grid = new QTableView(&dialog);
    grid->setModel(&model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->resizeColumnsToContents();
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(grid);
    dialog.resize(760, 420);
    ExecModal(dialog);
}

}  // namespace

// ---------------------------------------------------------------- TfmPack

TfmPack::TfmPack(QWidget* owner) : QDialog(owner), m_table(std::make_unique<TXTable>())
{
    setObjectName(QStringLiteral("fmPack"));
    setWindowTitle(QStringLiteral("Массовые операции"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setFixedSize(336, 222);

    auto* label1 = new QLabel(QStringLiteral("Псевдонимы:"), this);
    label1->setGeometry(8, 4, 120, 16);
    lbAliases = new QListView(this);
    lbAliases->setGeometry(8, 22, 166, 96);
    lbAliases->setModel(&m_aliases);
    lbAliases->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cbCreate = new QCheckBox(QStringLiteral("Создание"), this);
    cbRestruct = new QCheckBox(QStringLiteral("Реструктуризация"), this);
    cbIndex = new QCheckBox(QStringLiteral("Переиндексация"), this);
    cbLoad = new QCheckBox(QStringLiteral("Загрузка"), this);
    cbProc = new QCheckBox(QStringLiteral("Серверные объекты"), this);
    int y = 22;
    // The boxes step down by 19 pixels from 22, to 41, 60, 79 and 98. The last one ends at 116,
    // just inside the alias list beside them, which ends at 118.
    for (QCheckBox* box : {cbCreate, cbRestruct, cbIndex, cbLoad, cbProc}) {
        box->setGeometry(180, y, 154, 18);
        y += 19;
        // The toggled signal fires for setChecked from code too, which is why lbAliasesClick fills
        // the boxes silently. Otherwise the first box that changed would call SwitchClicked and
        // copy the previous alias's remaining ticks into the new item.
        connect(box, &QCheckBox::toggled, this, [this] { SwitchClicked(); });
    }
    gbRestrReg = new QGroupBox(QStringLiteral("Настройки операции"), this);
    gbRestrReg->setGeometry(8, 122, 320, 58);
    laRegim = new QLabel(gbRestrReg);
    laRegim->setGeometry(8, 18, 200, 16);
    laMsg = new QLabel(gbRestrReg);
    laMsg->setGeometry(8, 36, 200, 16);
    buRestrReg = new QPushButton(QStringLiteral("Настройка..."), gbRestrReg);
    buRestrReg->setGeometry(216, 20, 96, 26);
    btnCheckIndex = new QToolButton(this);
    btnCheckIndex->setText(QStringLiteral("И"));
    btnCheckIndex->setToolTip(QStringLiteral("Проверка индексов"));
    btnCheckIndex->setGeometry(8, 188, 26, 26);
    btnScript = new QToolButton(this);
    btnScript->setText(QStringLiteral("С"));
    btnScript->setToolTip(QStringLiteral("Создать скрипты"));
    btnScript->setGeometry(36, 188, 26, 26);
    buOK = new QPushButton(QStringLiteral("Выполнить"), this);
    buOK->setGeometry(72, 188, 82, 26);
    buCancel = new QPushButton(QStringLiteral("Выход"), this);
    buCancel->setGeometry(160, 188, 82, 26);
    buHelp = new QPushButton(QStringLiteral("Справка"), this);
    buHelp->setGeometry(248, 188, 80, 26);

    // The view gets its selection model in setModel, so this connection has to come after it.
    // Following the current row covers the keyboard as well as the mouse.
    connect(lbAliases->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { lbAliasesClick(); });
    connect(buRestrReg, &QPushButton::clicked, this, [this] { buRestrRegClick(); });
    connect(btnCheckIndex, &QToolButton::clicked, this, [this] { btnCheckIndexClick(); });
    connect(buOK, &QPushButton::clicked, this, [this] { buOKClick(); });
    connect(buCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buHelp, &QPushButton::clicked, this, [this] { buHelpClick(); });
}

// Defined here, where TXTable is a complete type, because the unique_ptr has to be able to delete
// it.
TfmPack::~TfmPack() = default;

// Has to run before the window is shown: the constructor leaves the alias list, the switches and
// the settings text unfilled.
void TfmPack::Prepare()
{
    // No script handler is lent in this program.
    btnScript->hide();
    ShowSettings();
    TQueryMan& procs = ProcQueryMan();
    // Restructuring is what this tool is for: it is always offered here.
    m_model.Prepare(GlobalTblMan(), &procs, true, CallRestrCond());
    // Refill follows m_model.Prepare, so that the list shows the aliases just prepared, and
    // precedes setCurrentIndex, which needs its rows to exist.
    m_aliases.Refill();
    if (!m_model.Aliases.empty())
        lbAliases->setCurrentIndex(m_aliases.index(0));
    cbRestruct->setEnabled(m_model.RestructEnabled);
    // Called outright because an empty list emits no currentRowChanged, and the boxes and buttons
    // would keep the state they were constructed with.
    lbAliasesClick();
}

// The two labels are plain texts that do not follow CallRestrCond() by themselves, so this is
// called at the start and again after the settings dialog is accepted.
void TfmPack::ShowSettings()
{
    laRegim->setText(TPackModel::RegimText(CallRestrCond()));
    laMsg->setText(TPackModel::MsgText(CallRestrCond()));
}

void TfmPack::lbAliasesClick()
{
    // With nothing current row() is -1, and that is what the model receives as its selection.
    m_model.Selected = lbAliases->currentIndex().row();
    const TAliasItem* item = m_model.Current();
    // Without a current alias the default switches of a nameless item are shown, so the five lines
    // below need no null check.
    const TAliasItem none{QString()};
    const TAliasItem& shown = item ? *item : none;
    SetCheckedSilently(cbCreate, shown.Create);
    SetCheckedSilently(cbRestruct, shown.Restruct);
    SetCheckedSilently(cbIndex, shown.Reindex);
    SetCheckedSilently(cbLoad, shown.Load);
    SetCheckedSilently(cbProc, shown.Proc);
    buOK->setEnabled(m_model.CanRun());
    btnCheckIndex->setEnabled(item != nullptr);
}

void TfmPack::SwitchClicked()
{
    // The five switches are copied whichever box was clicked. That is correct because
    // lbAliasesClick has already put the current item's values into the boxes.
    if (TAliasItem* item = m_model.Current()) {
        item->Create = cbCreate->isChecked();
        item->Restruct = cbRestruct->isChecked();
        item->Reindex = cbIndex->isChecked();
        item->Load = cbLoad->isChecked();
        item->Proc = cbProc->isChecked();
    }
    buOK->setEnabled(m_model.CanRun());
}

void TfmPack::buOKClick()
{
    if (!m_model.Current())
        return;
    try {
        // The run reads the live CallRestrCond(), so settings accepted in the settings dialog
        // apply without reopening this window.
        m_model.Run(*m_table, CallRestrCond(), ProgramVersionText(), &GlobalTblMan());
    } catch (const std::exception& e) {
        // A refused database: the window stays for another choice.
        ShowExceptionMessage(this, &e);
        return;
    }
    // A completed run closes the window with the same result as "Выход"; ShowBatchOperations,
    // which opens it, does not read that result.
    reject();
}

void TfmPack::buRestrRegClick()
{
    // The calls have a fixed order: FormShow fills the dialog from the settings, ExecModal lets
    // the user edit the dialog's own model, and buOKClick copies that back. Without acceptance the
    // last step is skipped and CallRestrCond() keeps its values.
    TfmRestrReg dialog(m_model, QApplication::activeWindow());
    dialog.FormShow(CallRestrCond());
    if (ExecModal(dialog) == QDialog::Accepted) {
        dialog.buOKClick(CallRestrCond());
        ShowSettings();
    }
}

void TfmPack::btnCheckIndexClick()
{
    const QString alias = m_model.CurrentAlias();
    if (alias.isEmpty())
        return;
    std::vector<TIndexRemark> rows;
    // Shared by reference between the wait box's handler, which sets it, and the progress
    // callback, which reads it. It is declared outside the try block and so outlives both.
    bool cancelled = false;
    bool completed = false;
    try {
        // The answer is assigned, so "No" leaves cancelled false and the check goes on. The box
        // lives inside the try block and is therefore gone before a later message appears, the one
        // in the catch handler included.
        TWaitBox wait(QStringLiteral("Проверка индексов ") + alias, [&cancelled](QObject*) {
            cancelled = ShowMessageBox(QStringLiteral("Вы действительно хотите прервать обработку?"), QString(),
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
        });
        completed = CheckIndexDescriptions(GlobalTblMan(), alias, rows, [&](int i, int count) {
            // The check keeps this thread busy, so a click on the wait box is delivered when
            // events are processed here. The flag is read straight afterwards, and false asks the
            // check to stop.
            QCoreApplication::processEvents();
            if (cancelled)
                return false;
            // The text is renewed for one step in a hundred, which saves redrawing. Since i counts
            // from 0, i = 0 shows 1 and i = 100 shows 101.
            if (i % 100 == 0)
                wait.SetStatus(QStringLiteral("Обработано ") + QString::number(i + 1) + QStringLiteral(" из ") +
                               QString::number(count));
            return true;
        });
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
        return;
    }
    // Leaves before anything is written: the remarks gathered up to a cancellation are dropped
    // together with rows.
    if (!completed) {
        ShowMessageBox(QStringLiteral("Проверка индексов отменена."), QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (rows.empty()) {
        ShowMessageBox(QStringLiteral("Замечаний по индексам нет."), QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    try {
        // The remarks are stored before the kind of display is chosen. A false answer ends the
        // command with no message from here, while an exception is shown.
        if (!WriteIndexRemarks(GlobalTblMan(), rows))
            return;
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
        return;
    }
    const QString caption = QStringLiteral("Замечания по индексам ") + alias;
    // The plain window receives rows as an argument. The table form is given its loaded
    // description and the caption, not rows.
    if (!GlobalTfMan().FindItem(QStringLiteral("TBLINDEX"))) {
        ShowIndexRemarks(this, caption, rows);
        return;
    }
    try {
        TTfInfo info;
        GlobalTfMan().LoadTfInfo(QStringLiteral("TBLINDEX"), info, false, true, true);
        info.Caption = caption;
        GlobalTfMan().ShowFormModal(this, info, false, QString(), false, TTfOpenCaller::Any);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TfmPack::buHelpClick() { OpenHtmlHelp(this, QStringLiteral("..\\help\\Talvek2.chm"), 15, 103); }

// ---------------------------------------------------------------- TfmRestrReg

TfmRestrReg::TfmRestrReg(const TPackModel& pack, QWidget* owner) : QDialog(owner), m_pack(pack)
{
    // The constructor builds and connects the widgets but loads no settings, which is left to
    // FormShow. The batch window's model is held as a const reference: the dialog consults it and
    // edits a model of its own.
    setObjectName(QStringLiteral("fmRestrReg"));
    setWindowTitle(QStringLiteral("Настройки массовых операций"));
    // The pages' captions must fit beside each other.
    resize(640, 620);
    PageControl1 = new QTabWidget(this);
    PageControl1->setUsesScrollButtons(false);

    auto* common = new QWidget;
    auto* c = new QVBoxLayout(common);
    cbCrQuestion = new QCheckBox(QStringLiteral("Выдавать запрос на создание таблицы при отсутствии в базе"));
    c->addWidget(cbCrQuestion);
    auto* regims = new QGroupBox(QStringLiteral(" Режимы вызова формы "));
    auto* r = new QHBoxLayout(regims);
    const char* regimTexts[] = {"всегда вызывать", "никогда не вызывать", "вызывать при условии"};
    for (int i = 0; i < 3; ++i) {
        rgRegims[i] = new QRadioButton(QString::fromUtf8(regimTexts[i]));
        r->addWidget(rgRegims[i]);
        // Unlike toggled, clicked is not emitted by setChecked, so the call to WriteBoxes does not
        // lead back here. It shows what the model has made of the chosen regime.
        connect(rgRegims[i], &QRadioButton::clicked, this, [this, i] {
            m_model.RegimClicked(i);
            WriteBoxes();
        });
    }
    c->addWidget(regims);
    auto* cond = new QGroupBox(QStringLiteral(" Условия вызова формы реструктуризации "));
    auto* g = new QVBoxLayout(cond);
    const char* condTexts[] = {"Тип поля не соответствует описанию", "Размер поля не соответствует описанию",
                               "Точность поля не соответствует описанию", "Поле отсутствует в таблице",
                               "Поле удаляется из таблицы",
                               "Допустимость пустого значения поля не соответствует описанию"};
    for (int i = 0; i < 6; ++i) {
        cbCond[i] = new QCheckBox(QString::fromUtf8(condTexts[i]));
        g->addWidget(cbCond[i]);
        // ReadBoxes goes first, so that the new tick is in the model before ConditionClicked works
        // on it and WriteBoxes paints the boxes from it; otherwise the old state would be painted
        // back. WriteBoxes sets these boxes silently, so the handler is not entered again.
        connect(cbCond[i], &QCheckBox::toggled, this, [this] {
            ReadBoxes();
            m_model.ConditionClicked();
            WriteBoxes();
        });
    }
    c->addWidget(cond);
    cbMessage = new QCheckBox(QStringLiteral("Запрашивать подтверждение о необходимости изменения структуры"));
    cbResult = new QCheckBox(QStringLiteral("Выдавать отчет о перенесенных данных после каждой операции"));
    c->addWidget(cbMessage);
    c->addWidget(cbResult);
    auto* tmp = new QGroupBox(QStringLiteral(" Если временная таблица существует, то... "));
    auto* t = new QGridLayout(tmp);
    const char* tmpTexts[] = {"считать ошибкой", "запрашивать реакцию у оператора", "использовать как источник данных",
                              "удалять"};
    // Two buttons per row: 0 and 1 above, 2 and 3 below. The index is also the stored TmpTblExist
    // value, so the order of the texts must not change alone. Qt makes sibling radio buttons
    // exclusive, and the separate group box keeps these four apart from the three regime buttons.
    for (int i = 0; i < 4; ++i) {
        rgTmpTblExist[i] = new QRadioButton(QString::fromUtf8(tmpTexts[i]));
        t->addWidget(rgTmpTblExist[i], i / 2, i % 2);
    }
    c->addWidget(tmp);
    cbAll = new QCheckBox(QStringLiteral("Запускать процедуру реструктуризации принудительно для всех таблиц"));
    cbMoreFld = new QCheckBox(QStringLiteral("Запускать процедуру реструктуризации при наличии лишних полей"));
    cbSelect = new QCheckBox(QStringLiteral("Ограничить проведение всех операций только отмеченными таблицами"));
    cbDeleteData = new QCheckBox(QStringLiteral("Удалять из таблицы старые данные при загрузке"));
    cbSelectProc = new QCheckBox(QStringLiteral("Пересоздавать только выделенные серверные объекты"));
    for (QCheckBox* box : {cbAll, cbMoreFld, cbSelect, cbDeleteData, cbSelectProc})
        c->addWidget(box);
    auto* source = new QHBoxLayout;
    source->addWidget(new QLabel(QStringLiteral("Псевдоним источника загрузки:")));
    SrcAliasCmb = new QComboBox;
    source->addWidget(SrcAliasCmb, 1);
    c->addLayout(source);
    cbRecreateTriggers = new QCheckBox(QStringLiteral("Пересоздавать триггеры если структура таблицы не изменилась"));
    c->addWidget(cbRecreateTriggers);
    c->addStretch();
    PageControl1->addTab(common, QStringLiteral("Настройки массовых операций"));
    // cbMoreFld and cbRecreateTriggers share cbSelect's handler.
    for (QCheckBox* box : {cbSelect, cbMoreFld, cbRecreateTriggers})
        connect(box, &QCheckBox::clicked, this, [this] { m_tables.SetSelect(cbSelect->isChecked()); });
    connect(cbSelectProc, &QCheckBox::clicked, this, [this] { m_procs.SetSelect(cbSelectProc->isChecked()); });

    // Builds the table page and the server object page alike; list and counter refer to the
    // dialog's fields and are set on the way. The handlers run long after this lambda has
    // returned, so they capture procs by value, while the captured model is the object that List
    // returned and not a local copy.
    auto makeListPage = [this](bool procs, QTreeView*& list, QLabel*& counter, const QString& caption) {
        TRestrRegListModel& model = List(procs);
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        list = new QTreeView;
        list->setModel(&model);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->header()->resizeSection(0, 168);
        list->header()->setSectionsClickable(true);
        list->setRootIsDecorated(false);
        l->addWidget(list);
        auto* bottom = new QHBoxLayout;
        counter = new QLabel;
        bottom->addWidget(counter, 1);
        auto* all = new QPushButton(QStringLiteral("Пометить все"));
        auto* none = new QPushButton(QStringLiteral("Очистить все"));
        bottom->addWidget(all);
        bottom->addWidget(none);
        l->addLayout(bottom);
        PageControl1->addTab(page, caption);
        connect(all, &QPushButton::clicked, &model, [&model] { model.SetAll(true); });
        connect(none, &QPushButton::clicked, &model, [&model] { model.SetAll(false); });
        connect(list, &QTreeView::doubleClicked, &model, [&model](const QModelIndex& index) { model.Toggle(index.row()); });
        // Listening to the model and not to the buttons lets the counter and the switch on the
        // first page follow, whichever control changed the marks.
        connect(&model, &QAbstractItemModel::dataChanged, this, [this, procs] { ShowMarks(procs); });
        connect(&model, &QAbstractItemModel::modelReset, this, [this, procs] { ShowMarks(procs); });
        // Both lists take their order from the one m_model, so a click on either header refills
        // both, the hidden page included.
        connect(list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
            m_model.SortBy(column);
            m_tables.Refill();
            m_procs.Refill();
        });
    };
    makeListPage(false, rclbSelObj, sbSelect, QStringLiteral("Выбор таблиц для обработки"));
    makeListPage(true, rclbSelProc, lSelProc, QStringLiteral("Серверные объекты"));
    // Page 1 is the table list, the second tab added. It takes the focus so that the keyboard
    // works in it at once.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1)
            rclbSelObj->setFocus();
    });

    buOK = new QPushButton(QStringLiteral("OK"));
    buOK->setDefault(true);
    buCancel = new QPushButton(QStringLiteral("Отмена"));
    // This closes the dialog and stores nothing. TfmRestrReg::buOKClick is not connected to the
    // button: the caller runs it after an accepted ExecModal.
    connect(buOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(buCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buOK);
    buttons->addWidget(buCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
}

// Loads the dialog and has to be called before it is shown. m_model.Show comes before WriteBoxes
// and the two refills because they present what it has loaded.
void TfmRestrReg::FormShow(TCallRestrCond& settings)
{
    PageControl1->setCurrentIndex(0);
    SrcAliasCmb->clear();
    SrcAliasCmb->addItems(TSession::Default().GetAliasNames());
    m_model.Show(settings, m_pack);
    // WriteBoxes leaves the combo box alone, so it is set here. An alias that the session does not
    // list gives index -1: the box shows nothing, and ReadBoxes then reads an empty name.
    SrcAliasCmb->setCurrentIndex(SrcAliasCmb->findText(settings.LoadSourceAlias));
    WriteBoxes();
    m_tables.Refill();
    m_procs.Refill();
}

void TfmRestrReg::WriteBoxes()
{
    const TCallRestrCond& e = m_model.Edit;
    for (int i = 0; i < 6; ++i)
        SetCheckedSilently(cbCond[i], e.*CondFields[i]);
    // Regim has to lie in 0 to 2, the indexes of the three buttons.
    rgRegims[m_model.Regim]->setChecked(true);
    SetCheckedSilently(cbCrQuestion, e.CrQuestion);
    SetCheckedSilently(cbMessage, e.Message);
    SetCheckedSilently(cbResult, e.Result);
    SetCheckedSilently(cbDeleteData, e.DeleteData);
    SetCheckedSilently(cbAll, e.All);
    SetCheckedSilently(cbRecreateTriggers, e.RecreateTriggers);
    SetCheckedSilently(cbMoreFld, e.MoreFld);
    SetCheckedSilently(cbSelect, e.Select);
    SetCheckedSilently(cbSelectProc, e.SelectProc);
    // The group has buttons for 0 to 3; for a greater value it keeps the state it had.
    if (e.TmpTblExist < 4)
        rgTmpTblExist[e.TmpTblExist]->setChecked(true);
}

// The reverse of WriteBoxes with two differences: the regime is not read, since RegimClicked has
// already passed it to the model, and the source alias is.
void TfmRestrReg::ReadBoxes()
{
    TCallRestrCond& e = m_model.Edit;
    for (int i = 0; i < 6; ++i)
        e.*CondFields[i] = cbCond[i]->isChecked();
    e.CrQuestion = cbCrQuestion->isChecked();
    e.Message = cbMessage->isChecked();
    e.Result = cbResult->isChecked();
    e.DeleteData = cbDeleteData->isChecked();
    e.All = cbAll->isChecked();
    e.RecreateTriggers = cbRecreateTriggers->isChecked();
    e.MoreFld = cbMoreFld->isChecked();
    e.Select = cbSelect->isChecked();
    e.SelectProc = cbSelectProc->isChecked();
    // The checked button's index becomes the value, so the third button gives 2. With none checked
    // TmpTblExist keeps its former value.
    for (int i = 0; i < 4; ++i)
        if (rgTmpTblExist[i]->isChecked())
            e.TmpTblExist = std::uint8_t(i);
    e.LoadSourceAlias = SrcAliasCmb->currentText();
}

void TfmRestrReg::ShowMarks(bool procs)
{
    (procs ? lSelProc : sbSelect)->setText(m_model.Counter(procs));
    // The switch is repainted together with the counter, from Edit and not from the box, so the
    // first page agrees with the model after the marks have changed.
    SetCheckedSilently(procs ? cbSelectProc : cbSelect, procs ? m_model.Edit.SelectProc : m_model.Edit.Select);
}

void TfmRestrReg::buOKClick(TCallRestrCond& settings)
{
    // Comes before Store because boxes such as cbMessage and cbAll have no handler of their own,
    // and their last state would otherwise be missing from Edit.
    ReadBoxes();
    m_model.Store(settings, m_pack);
}

// ---------------------------------------------------------------- the service

namespace {

class TBatchWindows : public IBatchOperationsWindow {
public:
    // An exception from the load goes on to the caller, unlike in ShowBatchOperations, which shows
    // it.
    void LoadSystemTblCatalog() override { GlobalTblMan().LoadCatalog(); }
    void ShowBatchOperations() override
    {
        try {
            GlobalTblMan().ReleaseUnusedTables();
            // The window works from the catalogue as its files now stand: a
            // master of this run may have added or deleted descriptions since
            // the first logon read it, and the logon's own question opens the
            // window before the command reads it again.
            GlobalTblMan().Reload();
        } catch (const std::exception& e) {
            // A failure in either step ends the command here, so the window does not open over a
            // catalogue that could not be read again.
            ShowMessageBox(QString::fromUtf8(e.what()), QString(), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        // activeWindow is null when no window of the program is active; the dialog then simply has
        // no parent.
        TfmPack window(QApplication::activeWindow());
        window.Prepare();
        ExecModal(window);
    }
};
// Registered by address, so it needs static lifetime, and unregistering has to name this same
// object.
TBatchWindows g_batchWindows;

}  // namespace

void RegisterBatchWindows() { TService<IBatchOperationsWindow>::Register(&g_batchWindows); }
void ReleaseBatchWindows() { TService<IBatchOperationsWindow>::Unregister(&g_batchWindows); }
