/*
 * Implements the dialogs that edit the main menu, the program's titles and the preparatory and
 * concluding operations. The dialogs handle controls, while TMenuEditModel and TActEditModel
 * decide what may be stored: a Read method copies the controls into a field structure, a model
 * call checks or changes it, and a Show or Load method writes it back. TKindControls, the choice
 * of what an item calls, serves both editors. The flag m_filling is set while code fills the
 * controls, so that handlers do not take this for the user's edits. The end registers the editors.
 */
#include "adminwin/MenuEditorWindow.h"

#include "commonwin/FileDialogWindow.h"
#include "admin/Activator.h"
#include "admin/AdmUser.h"
#include "adminwin/AccessWindows.h"
#include "adminwin/ItemSeq.h"
#include "adminwin/MainMenuWindow.h"
#include "adminwin/WindowKeys.h"
#include "common/MessageBox.h"
#include "platform/PlainFile.h"
#include "common/Service.h"
#include "procedures/BPMan.h"
#include "queries/QueryMan.h"
#include "reports/ReportMan.h"
#include "reportswin/ReportCombo.h"
#include "tableforms/TTypeEdit.h"
#include "tableforms/TfMan.h"

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kHelpContext = 2;
// The index in both arrays is the kind kept in TMenuItemFields::Kind, so their order must match
// that of Radios and Groups. Kind 0 is captioned as not set, yet its group offers the system
// procedure.
const char* const kKindCaptions[7] = {"не задан", "табличная форма", "активатор", "отчет",
                                      "запрос",   "процедура",      "надстройка"};
const char* const kGroupCaptions[7] = {" Системная процедура ", " Табличная форма ", " Активатор / параметр ",
                                       " Отчет ", " Запрос ", " Бизнес-процедура ", " Надстройка "};

template <class W>
W* Named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QToolButton* ArrowButton(QWidget* parent, QStyle::StandardPixmap pixmap, const QString& name)
{
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(pixmap));
    button->setObjectName(name);
    return button;
}

QLineEdit* LabelledEdit(QGridLayout* grid, int row, const QString& caption, QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    grid->addWidget(new QLabel(caption, parent), row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

// The line of a combo whose alias part equals the text's, without regard to case.
void SelectByAliasPart(QComboBox* combo, const QString& text)
{
    // Cleared first, so a text that matches no line leaves nothing selected. Comparing only the
    // alias lets a stored text find its line even when the caption part differs.
    combo->setCurrentIndex(-1);
    const QString alias = TQueryMan::AliasFromListText(text);
    for (int i = 0; i < combo->count(); ++i)
        if (TQueryMan::AliasFromListText(combo->itemText(i)).compare(alias, Qt::CaseInsensitive) == 0) {
            combo->setCurrentIndex(i);
            return;
        }
}

// A catalogue that cannot be read knows no name: the text then shows "???".
QString TableFormCaption(const QString& alias)
{
    // An unknown alias gives a null string, and callers test isNull before they build the display
    // text.
    try {
        const TTfItemPtr item = GlobalTfMan().FindItem(alias);
        return item ? item->Caption : QString();
    } catch (const std::exception&) {
        return QString();
    }
}

QString ProcedureCaption(const QString& alias)
{
    try {
        const auto info = GlobalBPMan().FindInfo(alias);
        return info ? info->Caption : QString();
    } catch (const std::exception&) {
        return QString();
    }
}

// The table-form chooser over every form, the alias preselected; the
// display text of the chosen one, empty when none.
QString PickTableForm(QWidget* owner, const QString& current, QString* caption)
{
    const TTfItemPtr item = GlobalTfMan().SelectTableForm(owner, QString(), false, AliasFromDisplayText(current));
    if (!item)
        return QString();
    if (caption)
        *caption = item->Caption;
    // For an alias ORD with the caption Orders the text is "ORD - [Orders]". TActEditForm::Show
    // looks for the bracket to tell such a display text from a bare alias.
    return item->Alias + u" - ["_s + item->Caption + u']';
}

}  // namespace

// ---------------------------------------------------------------- kinds

void TKindControls::Build(QWidget* parent, bool procedureList)
{
    // The groups are only created here and stay hidden: the form puts them into its own layout,
    // and ShowKind then reveals the one that belongs to the chosen kind.
    KindBox = new QGroupBox(u" Вызываемый объект "_s, parent);
    auto* radios = new QGridLayout(KindBox);
    for (int k = 0; k < 7; ++k) {
        Radios[static_cast<size_t>(k)] = new QRadioButton(QString::fromUtf8(kKindCaptions[k]), KindBox);
        // Four buttons to a row: kind 5 lands in row 5 / 4 = 1 and column 5 % 4 = 1.
        radios->addWidget(Radios[static_cast<size_t>(k)], k / 4, k % 4);
    }
    Radios[0]->setObjectName(u"NoneRbtn"_s);
    Radios[1]->setObjectName(u"TfRbtn"_s);
    Radios[2]->setObjectName(u"ActivatorRbtn"_s);
    Radios[3]->setObjectName(u"ReportRbtn"_s);
    Radios[4]->setObjectName(u"QueryBtn"_s);
    Radios[5]->setObjectName(u"ScriptBtn"_s);
    Radios[6]->setObjectName(u"PlugInsBtn"_s);
    for (int k = 0; k < 7; ++k) {
        Groups[static_cast<size_t>(k)] = new QGroupBox(QString::fromUtf8(kGroupCaptions[k]), parent);
        Groups[static_cast<size_t>(k)]->hide();
    }
    auto* sys = new QHBoxLayout(Groups[0]);
    SysProcCmb = Named(new QComboBox(Groups[0]), u"SysProcCmb"_s);
    // Editable, so a procedure can be typed by its caption. Read accepts the text only when it
    // equals one of the lines.
    SysProcCmb->setEditable(true);
    sys->addWidget(SysProcCmb);

    auto* tf = new QHBoxLayout(Groups[1]);
    LinkTfEdit = Named(new QLineEdit(Groups[1]), u"LinkTfEdit"_s);
    // Read-only, so the user can set the form only through the chooser, which both the button and
    // a right click open.
    LinkTfEdit->setReadOnly(true);
    LinkTfEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    LinkTfBtn = Named(new QToolButton(Groups[1]), u"LinkTfBtn"_s);
    LinkTfBtn->setText(u"..."_s);
    tf->addWidget(LinkTfEdit);
    tf->addWidget(LinkTfBtn);

    auto* act = new QGridLayout(Groups[2]);
    ActivatorCmb = Named(new QComboBox(Groups[2]), u"ActivatorCmb"_s);
    ActivatorParamEdit = Named(new QComboBox(Groups[2]), u"ActivatorParamEdit"_s);
    ActivatorParamEdit->setEditable(true);
    ActivatorParamEdit->view()->setMinimumWidth(350);
    act->addWidget(ActivatorCmb, 0, 0);
    act->addWidget(ActivatorParamEdit, 1, 0);

    auto* rep = new QHBoxLayout(Groups[3]);
    RepCmb = Named(new QComboBox(Groups[3]), u"RepCmb"_s);
    rep->addWidget(RepCmb);

    auto* query = new QHBoxLayout(Groups[4]);
    QueryCmb = Named(new QComboBox(Groups[4]), u"QueryCmb"_s);
    query->addWidget(QueryCmb);

    auto* bp = new QHBoxLayout(Groups[5]);
    // The two editors differ here: one picks the procedure from a list, the other through a
    // chooser beside a read-only field. FillLists, Load and Read test ScriptCmb for null to know
    // which of the two they have.
    if (procedureList) {
        ScriptCmb = Named(new QComboBox(Groups[5]), u"ScriptCmb"_s);
        bp->addWidget(ScriptCmb);
    } else {
        edEventBPName = Named(new QLineEdit(Groups[5]), u"edEventBPName"_s);
        edEventBPName->setReadOnly(true);
        edEventBPName->setContextMenuPolicy(Qt::CustomContextMenu);
        btEventBPName = Named(new QToolButton(Groups[5]), u"btEventBPName"_s);
        btEventBPName->setText(u"..."_s);
        btEventBPName->setToolTip(u"Выбрать бизнес-процедуру"_s);
        BPEditBtn = Named(new QPushButton(u"Редактировать"_s, Groups[5]), u"BPEditBtn"_s);
        bp->addWidget(edEventBPName);
        bp->addWidget(btEventBPName);
        bp->addWidget(BPEditBtn);
    }

    auto* plug = new QGridLayout(Groups[6]);
    ePlugIns = Named(new QLineEdit(Groups[6]), u"ePlugIns"_s);
    ePIFunc = Named(new QLineEdit(Groups[6]), u"ePIFunc"_s);
    auto* moduleLabel = new QLabel(u"&Модуль"_s, Groups[6]);
    moduleLabel->setBuddy(ePlugIns);
    auto* functionLabel = new QLabel(u"&Функция"_s, Groups[6]);
    functionLabel->setBuddy(ePIFunc);
    plug->addWidget(moduleLabel, 0, 0);
    plug->addWidget(ePlugIns, 0, 1);
    plug->addWidget(functionLabel, 1, 0);
    plug->addWidget(ePIFunc, 1, 1);
}

void TKindControls::ShowKind(int kind)
{
    // A kind outside 0 to 6, such as -1, hides all the groups.
    for (int k = 0; k < 7; ++k)
        Groups[static_cast<size_t>(k)]->setVisible(k == kind);
}

void TKindControls::FillLists()
{
    SysProcCmb->clear();
    // The line number in this box is the procedure number, from 0 up to and including
    // MaxSystemProcedure. Load and Read use the index as the value, so this list must not be
    // sorted or filtered.
    for (int n = 0; n <= MaxSystemProcedure; ++n)
        SysProcCmb->addItem(SystemProcedureCaption(n));
    FillActivatorCombo(ActivatorCmb);
    // A catalogue that cannot be read leaves its list empty and says why.
    const auto guarded = [](const std::function<void()>& fill) {
        try {
            fill();
        } catch (const std::exception& e) {
            ShowExceptionMessage(&e);
        }
    };
    guarded([this] {
        if (!GetReportMan())
            InitReportMan();
        FillReportCombo(RepCmb, *GetReportMan(), false);
    });
    guarded([this] {
        QueryCmb->clear();
        TQueryList queries;
        GlobalQueryMan().FillAliasList(queries, true, false);
        for (const TQueryListEntry& entry : queries)
            QueryCmb->addItem(entry.Text);
        // Sorting is harmless here, because Load finds a query by its alias and not by its line
        // number.
        QueryCmb->model()->sort(0);
        // Qt makes the first line added to an empty box current. Without the reset a query nobody
        // chose would appear as selected.
        QueryCmb->setCurrentIndex(-1);
    });
    if (ScriptCmb)
        guarded([this] {
            TBPList procedures;
            GlobalBPMan().FillList(procedures, true);
            for (const TBPListEntry& entry : procedures)
                ScriptCmb->addItem(entry.Text);
            ScriptCmb->model()->sort(0);
            ScriptCmb->setCurrentIndex(-1);
        });
}

void TKindControls::Load(const TMenuItemFields& fields)
{
    // ConnectPickers treats a change of text in the editable boxes as a choice by the user.
    // Without the blocking, loading an item would rename it or mark it as changed.
    for (QComboBox* combo : {SysProcCmb, ActivatorCmb, ActivatorParamEdit, RepCmb, QueryCmb})
        combo->blockSignals(true);
    // A stored number beyond the last line selects nothing; a box with 40 lines accepts numbers up
    // to 39.
    SysProcCmb->setCurrentIndex(fields.SystemProcedure < SysProcCmb->count() ? fields.SystemProcedure : -1);
    LinkTfEdit->setText(fields.TableFormText);
    // The parameter text is set only after the lines are in. Lines added to the emptied box make
    // the first one current, which would overwrite a text set earlier. The text need not be one of
    // the lines.
    ActivatorParamEdit->clear();
    if (TActivator* activator = SelectActivator(fields.ActivatorName, ActivatorCmb)) {
        ActivatorParamEdit->addItems(activator->Params);
        ActivatorParamEdit->setEnabled(true);
    }
    ActivatorParamEdit->setCurrentText(fields.ActivatorParam);
    SelectInList(fields.ReportAlias, RepCmb);
    SelectByAliasPart(QueryCmb, fields.QueryText);
    if (ScriptCmb)
        SelectByAliasPart(ScriptCmb, fields.ProcedureText);
    else
        edEventBPName->setText(fields.ProcedureText);
    ePlugIns->setText(fields.ModuleText);
    ePIFunc->setText(fields.FunctionText);
    for (QComboBox* combo : {SysProcCmb, ActivatorCmb, ActivatorParamEdit, RepCmb, QueryCmb})
        combo->blockSignals(false);
    // An exclusive radio button cannot be unchecked alone.
    for (int k = 0; k < 7; ++k) {
        // With auto-exclusion off each button takes its own state, so a kind outside 0 to 6 leaves
        // the whole row unchecked.
        QRadioButton* radio = Radios[static_cast<size_t>(k)];
        radio->setAutoExclusive(false);
        radio->setChecked(k == fields.Kind);
        radio->setAutoExclusive(true);
    }
    ShowKind(fields.Kind);
}

void TKindControls::Read(TMenuItemFields& fields) const
{
    // Stays -1 when no radio button is checked, and Load and ShowKind accept that value back.
    fields.Kind = -1;
    for (int k = 0; k < 7; ++k)
        if (Radios[static_cast<size_t>(k)]->isChecked())
            fields.Kind = k;
    // Typed text that names no line selects none.
    const int line = SysProcCmb->findText(SysProcCmb->currentText(), Qt::MatchExactly);
    // For an empty text a search would stop at the first line with an empty caption, whichever
    // line is current, so the index is taken as it stands.
    fields.SystemProcedure = SysProcCmb->currentText().isEmpty() ? SysProcCmb->currentIndex() : line;
    fields.TableFormText = LinkTfEdit->text();
    fields.ActivatorName = SelectedActivator(ActivatorCmb);
    fields.ActivatorParam = ActivatorParamEdit->currentText();
    fields.ReportAlias = SelectedAlias(RepCmb);
    fields.QueryText = QueryCmb->currentIndex() >= 0 ? QueryCmb->currentText() : QString();
    fields.ProcedureText = ScriptCmb ? (ScriptCmb->currentIndex() >= 0 ? ScriptCmb->currentText() : QString())
                                     : edEventBPName->text();
    fields.ModuleText = ePlugIns->text();
    fields.FunctionText = ePIFunc->text();
}

void TKindControls::ConnectPickers(QWidget* owner, const std::function<void(const QString& name)>& pick)
{
    // The editable boxes report each change of text, typed or picked, and code changes reach pick
    // as well, hence the blocked signals in Load and the m_filling tests in the forms. The other
    // boxes use activated, which comes only from the user. What pick receives is a caption that
    // the form may take as the item's name.
    QObject::connect(SysProcCmb, &QComboBox::currentTextChanged, owner, pick);
    QObject::connect(RepCmb, &QComboBox::activated, owner, [this, pick](int) { pick(RepCmb->currentText()); });
    for (QComboBox* combo : {QueryCmb, ScriptCmb})
        if (combo)
            QObject::connect(combo, &QComboBox::activated, owner,
                             [combo, pick](int) { pick(TQueryMan::CaptionFromListText(combo->currentText())); });
    QObject::connect(ActivatorCmb, &QComboBox::activated, owner, [this, pick](int) {
        // Selects the line that is already selected; the call serves to turn the name into the
        // activator object.
        TActivator* activator = SelectActivator(SelectedActivator(ActivatorCmb), ActivatorCmb);
        if (!activator)
            return;
        // Refilling the editable box can fire currentTextChanged and so call pick with a
        // parameter. The description is sent after that, which makes it the last name the form
        // receives.
        ActivatorParamEdit->clear();
        ActivatorParamEdit->addItems(activator->Params);
        pick(activator->Description);
    });
    QObject::connect(ActivatorParamEdit, &QComboBox::currentTextChanged, owner, pick);
    const auto pickForm = [this, owner, pick] {
        QString caption;
        const QString text = PickTableForm(owner, LinkTfEdit->text(), &caption);
        // An empty text means that no form was chosen, and the field keeps its value.
        if (text.isEmpty())
            return;
        LinkTfEdit->setText(text);
        pick(caption);
    };
    QObject::connect(LinkTfBtn, &QToolButton::clicked, owner, pickForm);
    QObject::connect(LinkTfEdit, &QLineEdit::customContextMenuRequested, owner, pickForm);
}

// ---------------------------------------------------------------- titles

TApplTitle::TApplTitle(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(u"Заголовки"_s);
    setObjectName(u"ApplTitle"_s);
    edCaption = Named(new QLineEdit(this), u"edCaption"_s);
    edTitle = Named(new QLineEdit(this), u"edTitle"_s);
    RxSBDefCaption = Named(new QPushButton(u"Восстановить\nумолчание"_s, this), u"RxSBDefCaption"_s);
    RxSBDefTitle = Named(new QPushButton(u"Восстановить\nумолчание"_s, this), u"RxSBDefTitle"_s);
    OkBtn = Named(new QPushButton(u"OK"_s, this), u"OkBtn"_s);
    OkBtn->setDefault(true);
    CancelBtn = Named(new QPushButton(u"Отмена"_s, this), u"CancelBtn"_s);
    HelpBtn = Named(new QPushButton(u"Справка"_s, this), u"HelpBtn"_s);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u"Заголовок главного окна программы"_s, this), 0, 0);
    grid->addWidget(edCaption, 1, 0);
    grid->addWidget(RxSBDefCaption, 1, 1);
    grid->addWidget(new QLabel(u"Имя приложения в панели задач"_s, this), 2, 0);
    grid->addWidget(edTitle, 3, 0);
    grid->addWidget(RxSBDefTitle, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    grid->addLayout(buttons, 4, 0, 1, 2);
    edCaption->setMinimumWidth(320);
    // The fixed size is taken from the layout, so it has to follow the last widget added.
    setFixedSize(sizeHint());

    // Taken is filled by FormActivate at the end of the constructor, before any click can arrive.
    connect(RxSBDefCaption, &QPushButton::clicked, this, [this] { edCaption->setText(Taken.DefaultCaption); });
    connect(RxSBDefTitle, &QPushButton::clicked, this, [this] { edTitle->setText(Taken.DefaultTitle); });
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        // The dialog closes with OK even when storing fails.
        accept();
        try {
            OkBtnClick();
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowFrameworkHelp(this, kHelpContext); });
    FormActivate();
}

void TApplTitle::FormActivate()
{
    TAdmUser& users = AdmUser();
    Taken.DefaultCaption = users.ConfiguredCaption;
    Taken.DefaultTitle = users.ConfiguredTitle;
    // The title shown at present has priority over the configured one.
    Taken.Caption = users.ShownCaption.isEmpty() ? users.ConfiguredCaption : users.ShownCaption;
    Taken.Title = users.ShownTitle.isEmpty() ? users.ConfiguredTitle : users.ShownTitle;
    edCaption->setText(Taken.Caption);
    // A title empty in both places is locked together with its default button. If only the
    // configured caption is set, the edit opens with it and stays usable.
    edCaption->setEnabled(!Taken.Caption.isEmpty());
    RxSBDefCaption->setEnabled(!Taken.Caption.isEmpty());
    edTitle->setText(Taken.Title);
    edTitle->setEnabled(!Taken.Title.isEmpty());
    RxSBDefTitle->setEnabled(!Taken.Title.isEmpty());
}

void TApplTitle::OkBtnClick()
{
    // Taken goes along with the edited texts, so both the values the dialog opened with and the
    // defaults are at hand when storing.
    StoreApplicationTitles(Taken, edCaption->text(), edTitle->text(), AdmUser());
}

// ---------------------------------------------------------------- menu editor

TMnuAdmForm::TMnuAdmForm(TMenuAdmin& menu, QWidget* owner)
    : QDialog(owner), m_menu(menu), m_model(std::make_unique<TMenuEditModel>(*menu.GetItems()))
{
    // The lookups are in place before the first item is selected below. Build has to precede
    // Connect, which wires the controls it creates, and FillLists, which fills them.
    m_model->Owner = this;
    m_model->TableFormCaption = TableFormCaption;
    m_model->ProcedureCaption = ProcedureCaption;
    Build();
    Connect();
    BindHelpKey(this, kHelpContext);

    // Opening.
    TAdmUser& users = AdmUser();
    CaptionBtn->setVisible(!users.ConfiguredCaption.isEmpty() || !users.ConfiguredTitle.isEmpty());
    Kinds.FillLists();
    FillMainItemsList();
    if (MainItemsList->count() > 0)
        SelectMainLine(0);
    else {
        // SelectMainLine normally shows both halves. With no line to select they are put into
        // their empty state by hand; CurrentMain is null then, so the main fields come out
        // disabled.
        ShowMainFields(TMenuItemFields());
        ShowSubmenuTree();
    }
    const bool any = MainItemsList->count() > 0;
    AddSubItemBtn->setEnabled(any);
    Button1->setEnabled(any);
    Button2->setEnabled(false);
    m_model->Tracking = true;
    // Filling the window may have touched the button; a freshly opened editor has nothing to save.
    SaveBtn->setEnabled(false);
}

TMnuAdmForm::~TMnuAdmForm() = default;

void TMnuAdmForm::Build()
{
    setWindowTitle(u"Администратор главного меню"_s);
    setObjectName(u"MnuAdmForm"_s);
    auto* top = new QGridLayout(this);

    // The main items.
    auto* mainBox = new QGroupBox(u"Горизонтальное меню"_s, this);
    auto* mainGrid = new QGridLayout(mainBox);
    MainItemsList = Named(new QListWidget(mainBox), u"MainItemsList"_s);
    MainItemsList->setContextMenuPolicy(Qt::CustomContextMenu);
    AddMainItemBtn = Named(new QPushButton(u"Добавить"_s, mainBox), u"AddMainItemBtn"_s);
    DelMainItemBtn = Named(new QPushButton(u"Удалить"_s, mainBox), u"DelMainItemBtn"_s);
    UpMainItemBtn = ArrowButton(mainBox, QStyle::SP_ArrowUp, u"UpMainItemBtn"_s);
    DownMainItemBtn = ArrowButton(mainBox, QStyle::SP_ArrowDown, u"DownMainItemBtn"_s);
    mainGrid->addWidget(MainItemsList, 0, 0, 4, 1);
    mainGrid->addWidget(AddMainItemBtn, 0, 1);
    mainGrid->addWidget(DelMainItemBtn, 1, 1);
    mainGrid->addWidget(UpMainItemBtn, 2, 1);
    mainGrid->addWidget(DownMainItemBtn, 3, 1);
    MainPages = new QTabWidget(mainBox);
    auto* mainDesc = new QWidget;
    auto* mainDescGrid = new QGridLayout(mainDesc);
    MainItemCaptionEdit = LabelledEdit(mainDescGrid, 0, u"Заголовок:"_s, mainDesc, u"MainItemCaptionEdit"_s);
    WindowMenuChkBx = Named(new QCheckBox(u"подменю MDI-окон"_s, mainDesc), u"WindowMenuChkBx"_s);
    mainDescGrid->addWidget(WindowMenuChkBx, 1, 1);
    Button1 = Named(new QPushButton(u"Разграничение доступа"_s, mainDesc), u"Button1"_s);
    mainDescGrid->addWidget(Button1, 2, 1);
    mainDescGrid->setRowStretch(3, 1);
    MainPages->addTab(mainDesc, u"Описание пункта"_s);
    auto* mainSpecial = new QWidget;
    auto* mainSpecialGrid = new QGridLayout(mainSpecial);
    MainItemCodeEdit = LabelledEdit(mainSpecialGrid, 0, u"Код пункта:"_s, mainSpecial, u"MainItemCodeEdit"_s);
    // Never shown, yet needed: the prefix travels in this edit from ShowMainFields to ReadMain, so
    // storing an item hands it back unchanged.
    EditPrefixMain = Named(new QLineEdit(mainSpecial), u"EditPrefixMain"_s);
    EditPrefixMain->hide();
    MainItemNoDeleteChkBx = Named(new QCheckBox(u"запрет на удаление"_s, mainSpecial), u"MainItemNoDeleteChkBx"_s);
    cbMainItemHide = Named(new QCheckBox(u"скрывать"_s, mainSpecial), u"cbMainItemHide"_s);
    mainSpecialGrid->addWidget(MainItemNoDeleteChkBx, 1, 1);
    mainSpecialGrid->addWidget(cbMainItemHide, 2, 1);
    mainSpecialGrid->setRowStretch(3, 1);
    MainPages->addTab(mainSpecial, u"Спец. настройка"_s);
    mainGrid->addWidget(MainPages, 4, 0, 1, 2);
    top->addWidget(mainBox, 0, 0);

    // The submenu.
    auto* subBox = new QGroupBox(u"Выпадающее подменю"_s, this);
    auto* subGrid = new QGridLayout(subBox);
    SubMnuTreeView = Named(new QTreeWidget(subBox), u"SubMnuTreeView"_s);
    SubMnuTreeView->setHeaderHidden(true);
    SubMnuTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    AddSubItemBtn = Named(new QPushButton(u"Добавить пункт"_s, subBox), u"AddSubItemBtn"_s);
    CreatSubMnuBtn = Named(new QPushButton(u"Создать подменю"_s, subBox), u"CreatSubMnuBtn"_s);
    DelSubItemBtn = Named(new QPushButton(u"Удалить"_s, subBox), u"DelSubItemBtn"_s);
    UpSubItemBtn = ArrowButton(subBox, QStyle::SP_ArrowUp, u"UpSubItemBtn"_s);
    DownSubItemBtn = ArrowButton(subBox, QStyle::SP_ArrowDown, u"DownSubItemBtn"_s);
    subGrid->addWidget(SubMnuTreeView, 0, 0, 6, 1);
    subGrid->addWidget(AddSubItemBtn, 0, 1);
    subGrid->addWidget(CreatSubMnuBtn, 1, 1);
    subGrid->addWidget(DelSubItemBtn, 2, 1);
    subGrid->addWidget(UpSubItemBtn, 3, 1);
    subGrid->addWidget(DownSubItemBtn, 4, 1);
    SubPages = new QTabWidget(subBox);
    auto* subDesc = new QWidget;
    auto* subDescGrid = new QGridLayout(subDesc);
    SubItemCaptionEdit = LabelledEdit(subDescGrid, 0, u"Заголовок:"_s, subDesc, u"SubItemCaptionEdit"_s);
    ShortCutEdit = LabelledEdit(subDescGrid, 1, u"Акселератор:"_s, subDesc, u"ShortCutEdit"_s);
    // False selects the form with a chooser field. Connect uses edEventBPName, btEventBPName and
    // BPEditBtn without a test, and these exist only in that form.
    Kinds.Build(subDesc, false);
    subDescGrid->addWidget(Kinds.KindBox, 2, 0, 1, 2);
    // All the groups share one cell. They do not cover each other, because ShowKind leaves at most
    // one of them visible.
    auto* stack = new QGridLayout;
    for (QGroupBox* group : Kinds.Groups)
        stack->addWidget(group, 0, 0);
    subDescGrid->addLayout(stack, 3, 0, 1, 2);
    subDescGrid->setRowStretch(4, 1);
    SubPages->addTab(subDesc, u"Описание пункта"_s);
    auto* subSpecial = new QWidget;
    auto* subSpecialGrid = new QGridLayout(subSpecial);
    SubItemCodeEdit = LabelledEdit(subSpecialGrid, 0, u"Код пункта:"_s, subSpecial, u"SubItemCodeEdit"_s);
    // Carries the submenu item's prefix from ShowSubFields to ReadSub, as EditPrefixMain does for
    // the main item.
    EditPrefixSub = Named(new QLineEdit(subSpecial), u"EditPrefixSub"_s);
    EditPrefixSub->hide();
    SubItemNoDeleteChkBx = Named(new QCheckBox(u"запрет на удаление"_s, subSpecial), u"SubItemNoDeleteChkBx"_s);
    cbSubItemHide = Named(new QCheckBox(u"скрывать"_s, subSpecial), u"cbSubItemHide"_s);
    lbInfo = Named(new QLabel(subSpecial), u"lbInfo"_s);
    lbInfo->setWordWrap(true);
    subSpecialGrid->addWidget(SubItemNoDeleteChkBx, 1, 1);
    subSpecialGrid->addWidget(cbSubItemHide, 2, 1);
    subSpecialGrid->addWidget(lbInfo, 3, 0, 1, 2);
    subSpecialGrid->setRowStretch(4, 1);
    SubPages->addTab(subSpecial, u"Спец. настройка"_s);
    auto* tools = new QWidget;
    auto* toolsGrid = new QGridLayout(tools);
    cbExistToolButton = Named(new QCheckBox(u"Назначить кнопку на панели инструментов"_s, tools), u"cbExistToolButton"_s);
    rgTBcode = Named(new QGroupBox(u"Панель"_s, tools), u"rgTBcode"_s);
    rbUpperPanel = new QRadioButton(u"Верхняя панель"_s, rgTBcode);
    rbLowerPanel = new QRadioButton(u"Нижняя панель"_s, rgTBcode);
    auto* panels = new QHBoxLayout(rgTBcode);
    panels->addWidget(rbUpperPanel);
    panels->addWidget(rbLowerPanel);
    btnBmp = Named(new QToolButton(tools), u"btnBmp"_s);
    btnBmp->setIconSize(QSize(32, 32));
    btnBmp->setMinimumSize(40, 40);
    btnLoadBmp = Named(new QPushButton(u"Загрузить"_s, tools), u"btnLoadBmp"_s);
    btnCopyBmp = Named(new QPushButton(u"Копировать"_s, tools), u"btnCopyBmp"_s);
    btnPasteBmp = Named(new QPushButton(u"Вставить"_s, tools), u"btnPasteBmp"_s);
    btnClearBmp = Named(new QPushButton(u"Очистить"_s, tools), u"btnClearBmp"_s);
    ebNumGlyphs = Named(new QLineEdit(tools), u"ebNumGlyphs"_s);
    // One character limits the number of picture variants that can be typed to 9.
    ebNumGlyphs->setMaxLength(1);
    ebNumGlyphs->setMaximumWidth(30);
    Button3 = Named(new QPushButton(u"Порядок кнопок"_s, tools), u"Button3"_s);
    toolsGrid->addWidget(cbExistToolButton, 0, 0, 1, 4);
    toolsGrid->addWidget(rgTBcode, 1, 0, 1, 4);
    toolsGrid->addWidget(btnBmp, 2, 0, 2, 1);
    toolsGrid->addWidget(btnLoadBmp, 2, 1);
    toolsGrid->addWidget(btnCopyBmp, 2, 2);
    toolsGrid->addWidget(btnPasteBmp, 3, 1);
    toolsGrid->addWidget(btnClearBmp, 3, 2);
    toolsGrid->addWidget(new QLabel(u"Вариантов:"_s, tools), 4, 1);
    toolsGrid->addWidget(ebNumGlyphs, 4, 2);
    toolsGrid->addWidget(Button3, 5, 0, 1, 2);
    toolsGrid->setRowStretch(6, 1);
    SubPages->addTab(tools, u"Инструменты"_s);
    subGrid->addWidget(SubPages, 6, 0, 1, 2);
    Button2 = Named(new QPushButton(u"Разграничение доступа"_s, subBox), u"Button2"_s);
    subGrid->addWidget(Button2, 7, 0, 1, 2);
    top->addWidget(subBox, 0, 1);

    cbShowHiddenItems = Named(new QCheckBox(u"Показывать \"скрытые\" пункты меню"_s, this), u"cbShowHiddenItems"_s);
    CaptionBtn = Named(new QPushButton(u"Заголовки"_s, this), u"CaptionBtn"_s);
    OkBtn = Named(new QPushButton(u"OK"_s, this), u"OkBtn"_s);
    OkBtn->setDefault(true);
    CancelBtn = Named(new QPushButton(u"Отменить"_s, this), u"CancelBtn"_s);
    SaveBtn = Named(new QPushButton(u"Сохранить"_s, this), u"SaveBtn"_s);
    HelpBtn = Named(new QPushButton(u"Справка"_s, this), u"HelpBtn"_s);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cbShowHiddenItems);
    bottom->addWidget(CaptionBtn);
    bottom->addStretch();
    for (QPushButton* b : {OkBtn, CancelBtn, SaveBtn, HelpBtn})
        bottom->addWidget(b);
    top->addLayout(bottom, 1, 0, 1, 2);
    resize(980, 640);
}

void TMnuAdmForm::Changed()
{
    // The button mirrors the model's flag, and the OK handler reads the button to decide whether
    // to save. A handler that changes the model therefore has to call this afterwards, or OK would
    // close without saving.
    SaveBtn->setEnabled(m_model->Changed);
}

TCustMenuItem* TMnuAdmForm::NodeItem(QTreeWidgetItem* node) const
{
    // The root node carries the main item itself, so callers that need a submenu item compare the
    // result with CurrentMain. No node gives null.
    return node ? node->data(0, Qt::UserRole).value<TCustMenuItem*>() : nullptr;
}

QTreeWidgetItem* TMnuAdmForm::NodeOf(const TCustMenuItem* item) const
{
    // Nodes are found by item pointer, because ShowSubmenuTree builds new nodes each time and
    // older node pointers do not survive it.
    for (QTreeWidgetItemIterator it(SubMnuTreeView); *it; ++it)
        if (NodeItem(*it) == item)
            return *it;
    return nullptr;
}

// Handlers that add or move items share one pattern: store the edited fields and stop on a
// refusal, call the model, rebuild the list or tree, select the item again by its pointer, and
// finish with Changed.
void TMnuAdmForm::Connect()
{
    // Entering the list stores what the main side shows; a refusal does not
    // keep the user from choosing another item.
    MainItemsList->installEventFilter(this);
    connect(MainItemsList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* line) { SelectMainLine(MainItemsList->row(line)); });
    connect(MainItemsList, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The event gives a position within the viewport, so it is mapped to the screen. The shift
        // by two pixels puts the pointer just inside the menu's corner.
        ClipboardMenu(false, MainItemsList->viewport()->mapToGlobal(at - QPoint(2, 2)));
    });
    connect(SubMnuTreeView, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ClipboardMenu(true, SubMnuTreeView->viewport()->mapToGlobal(at - QPoint(2, 2)));
    });
    connect(AddMainItemBtn, &QPushButton::clicked, this, [this] {
        // A refused store leaves the user at the field in question, and no item is added.
        if (!StoreMain())
            return;
        TCustMenuItem* item = m_model->AddMainItem();
        auto* line = new QListWidgetItem(QString(), MainItemsList);
        line->setData(Qt::UserRole, QVariant::fromValue(item));
        // Selecting the new line loads its fields through the model. The flag is put back
        // afterwards, so that the selection itself neither adds nor loses a change.
        const bool changed = m_model->Changed;
        SelectMainLine(MainItemsList->row(line));
        m_model->Changed = changed;
        Button1->setEnabled(true);
        AddSubItemBtn->setEnabled(true);
        MainPages->setCurrentIndex(0);
        MainItemCaptionEdit->setFocus();
    });
    connect(DelMainItemBtn, &QPushButton::clicked, this, [this] {
        // Asked before the tree selection moves, so that a forbidden deletion leaves the window as
        // it was.
        if (!m_model->CurrentMain || !m_model->CanDeleteItem(*m_model->CurrentMain, MainItemNoDeleteChkBx->isChecked()))
            return;
        // The submenu side is cleared first, storing what it shows.
        if (QTreeWidgetItem* root = SubMnuTreeView->topLevelItem(0)) {
            // Moving to the root makes the currentItemChanged handler store the submenu item
            // shown. If the store is refused, the handler returns to the previous node; the
            // comparison below notices this and the deletion stops.
            SubMnuTreeView->setCurrentItem(root);
            if (SubMnuTreeView->currentItem() != root)
                return;
        }
        TCustMenuItem* shown = nullptr;
        if (!m_model->DeleteMainItem(MainItemNoDeleteChkBx->isChecked(), shown))
            return;
        FillMainItemsList();
        // The model names the item to show next. Null means there is none, so both halves are
        // emptied and no submenu item can be added.
        if (!shown) {
            SubMnuTreeView->clear();
            ShowMainFields(TMenuItemFields());
            AddSubItemBtn->setEnabled(false);
        } else {
            for (int i = 0; i < MainItemsList->count(); ++i)
                if (MainItemsList->item(i)->data(Qt::UserRole).value<TCustMenuItem*>() == shown)
                    MainItemsList->setCurrentRow(i);
            m_filling = true;
            ShowMainFields(m_model->SelectMain(shown));
            m_filling = false;
            ShowSubmenuTree();
        }
        Changed();
    });
    for (auto [button, step] : {std::pair{UpMainItemBtn, -1}, {DownMainItemBtn, +1}})
        connect(button, &QToolButton::clicked, this, [this, step] {
            if (!StoreMain())
                return;
            TCustMenuItem* item = m_model->CurrentMain;
            if (!m_model->MoveMainItem(step))
                return;
            // The rebuild leaves no current row, so the moved item is searched for by its pointer.
            FillMainItemsList();
            for (int i = 0; i < MainItemsList->count(); ++i)
                if (MainItemsList->item(i)->data(Qt::UserRole).value<TCustMenuItem*>() == item)
                    MainItemsList->setCurrentRow(i);
            Changed();
        });
    connect(MainItemCaptionEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (QListWidgetItem* line = MainItemsList->currentItem()) {
            // A temporary item takes the typed text through MenuItemDisplayText, so the list line
            // and the tree root look as they would for a stored caption, while the real item waits
            // for the store.
            TCustMenuItem probe;
            probe.Caption = text;
            line->setText(MenuItemDisplayText(probe));
            if (QTreeWidgetItem* root = SubMnuTreeView->topLevelItem(0))
                root->setText(0, MenuItemDisplayText(probe));
        }
        m_model->MarkItemChanged();
        Changed();
    });
    // Checkboxes and edits are wired through clicked and textEdited, which setChecked and setText
    // do not fire. The toggled signal of cbExistToolButton also fires from code, and for it the
    // m_filling test is essential.
    const auto mark = [this] {
        if (m_filling)
            return;
        m_model->MarkItemChanged();
        Changed();
    };
    for (QCheckBox* box : {WindowMenuChkBx, MainItemNoDeleteChkBx, cbMainItemHide, SubItemNoDeleteChkBx, cbSubItemHide})
        connect(box, &QCheckBox::clicked, this, mark);
    for (QLineEdit* edit : {MainItemCodeEdit, EditPrefixMain, ShortCutEdit, SubItemCodeEdit, EditPrefixSub,
                            Kinds.ePlugIns, Kinds.ePIFunc})
        connect(edit, &QLineEdit::textEdited, this, mark);
    // An error of a rights window is shown; the window is gone by then.
    for (auto [button, subSide] : {std::pair{Button1, false}, {Button2, true}})
        connect(button, &QPushButton::clicked, this, [this, subSide] {
            try {
                EditAccess(subSide);
            } catch (const std::exception& e) {
                ShowExceptionMessage(this, &e);
            }
        });

    connect(SubMnuTreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node, QTreeWidgetItem* previous) {
                if (m_filling)
                    return;
                // Leaving a node stores its fields. On a refusal the selection returns with
                // signals blocked; otherwise this handler would run again and load the stored
                // values over what the user typed.
                if (previous && node != previous && m_model->CurrentSub && !StoreSub()) {
                    const QSignalBlocker quiet(SubMnuTreeView);
                    SubMnuTreeView->setCurrentItem(previous);
                    return;
                }
                ShowNode(node);
            });
    connect(AddSubItemBtn, &QPushButton::clicked, this, [this] {
        if (!StoreSub())
            return;
        // The root stands for the main item, which is no submenu item, so a selection of the root
        // is passed to the model as null.
        TCustMenuItem* item = m_model->AddSubItem(NodeItem(SubMnuTreeView->currentItem()) == m_model->CurrentMain
                                                      ? nullptr
                                                      : NodeItem(SubMnuTreeView->currentItem()));
        if (!item)
            return;
        ShowSubmenuTree();
        // ShowSubmenuTree ends with the root selected. Selecting the new node loads its fields
        // through currentItemChanged, after which the caption can be typed at once.
        if (QTreeWidgetItem* node = NodeOf(item))
            SubMnuTreeView->setCurrentItem(node);
        SubPages->setCurrentIndex(0);
        SubItemCaptionEdit->setFocus();
        Changed();
    });
    connect(CreatSubMnuBtn, &QPushButton::clicked, this, [this] {
        if (!StoreSub())
            return;
        QTreeWidgetItem* node = SubMnuTreeView->currentItem();
        TCustMenuItem* selected = NodeItem(node) == m_model->CurrentMain ? nullptr : NodeItem(node);
        TCustMenuItem* first = m_model->CreateSubmenu(selected);
        // Null means that no submenu was created; the selected node is merely opened to show what
        // it holds.
        if (!first) {
            if (node)
                node->setExpanded(true);
            return;
        }
        ShowSubmenuTree();
        if (QTreeWidgetItem* child = NodeOf(first))
            SubMnuTreeView->setCurrentItem(child);
        SubPages->setCurrentIndex(0);
        SubItemCaptionEdit->setFocus();
        Changed();
    });
    connect(DelSubItemBtn, &QPushButton::clicked, this, [this] {
        TCustMenuItem* next = nullptr;
        // No store comes first, since the fields belong to the item that is going. The checkbox is
        // read directly, so a deletion ban just ticked or unticked counts without being stored.
        if (!m_model->DeleteSubItem(SubItemNoDeleteChkBx->isChecked(), next))
            return;
        ShowSubmenuTree();
        // Without a next item the selection falls back to the root, the main item.
        if (QTreeWidgetItem* node = next ? NodeOf(next) : SubMnuTreeView->topLevelItem(0))
            SubMnuTreeView->setCurrentItem(node);
        Changed();
    });
    for (auto [button, step] : {std::pair{UpSubItemBtn, -1}, {DownSubItemBtn, +1}})
        connect(button, &QToolButton::clicked, this, [this, step] {
            if (!StoreSub())
                return;
            TCustMenuItem* moved = m_model->MoveSubItem(step);
            if (!moved)
                return;
            ShowSubmenuTree();
            if (QTreeWidgetItem* node = NodeOf(moved))
                SubMnuTreeView->setCurrentItem(node);
            Changed();
        });
    connect(SubItemCaptionEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Only typing sets the mark. The check on leaving the edit relies on it: an item whose
        // caption was never typed may be left empty without a message.
        if (!text.isEmpty())
            m_model->CaptionFixed = true;
        SubCaptionChanged(text);
    });
    connect(SubItemCaptionEdit, &QLineEdit::editingFinished, this, [this] {
        SubItemCaptionEdit->setText(SubItemCaptionEdit->text().trimmed());
        if (m_model->CurrentSub && m_model->CaptionFixed && SubItemCaptionEdit->text().isEmpty()) {
            ShowOwnedMessageBox(this, u"Наименование пункта не может быть пустым."_s, u"Ошибка"_s,
                                MB_OK | MB_ICONEXCLAMATION);
            SubItemCaptionEdit->setFocus();
        }
    });
    for (int k = 0; k < 7; ++k)
        connect(Kinds.Radios[static_cast<size_t>(k)], &QRadioButton::clicked, this, [this, k] {
            if (m_filling || !m_model->CurrentSub)
                return;
            // The current fields go through the model, which may adjust them for the new kind, and
            // Load shows the outcome. m_filling keeps signals fired by the loading from counting
            // as picks.
            TMenuItemFields fields = ReadSub();
            m_model->ChooseKind(k, fields);
            m_filling = true;
            Kinds.Load(fields);
            m_filling = false;
            Changed();
        });
    const auto pick = [this](const QString& name) {
        if (m_filling)
            return;
        TMenuItemFields fields = ReadSub();
        // If the model takes the name as the caption, SubCaptionChanged does the marking. setText
        // does not fire textEdited, so the handler that marks a caption as typed by hand stays out
        // of this.
        if (!name.isEmpty() && m_model->PickCaption(fields, name)) {
            SubItemCaptionEdit->setText(fields.Caption);
            SubCaptionChanged(fields.Caption);
            return;
        }
        m_model->MarkItemChanged();
        Changed();
    };
    Kinds.ConnectPickers(this, pick);
    const auto pickProcedure = [this] {
        Kinds.edEventBPName->setFocus();
        QString alias;
        try {
            // A false answer or an empty alias leaves the field as it is.
            if (!TService<IBPChooser>::Get().Call(this, alias) || alias.isEmpty())
                return;
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
            return;
        }
        const QString caption = ProcedureCaption(alias);
        // A procedure without a known caption is passed as a null pointer, so DisplayText can tell
        // it from one whose caption was found.
        Kinds.edEventBPName->setText(TMenuEditModel::DisplayText(alias, caption.isNull() ? nullptr : &caption));
        m_model->MarkItemChanged();
        Changed();
    };
    connect(Kinds.btEventBPName, &QToolButton::clicked, this, pickProcedure);
    connect(Kinds.edEventBPName, &QLineEdit::customContextMenuRequested, this, pickProcedure);
    connect(Kinds.BPEditBtn, &QPushButton::clicked, this, [this] {
        const QString taken = AliasFromDisplayText(Kinds.edEventBPName->text());
        QString alias = taken;
        try {
            // The wizard may hand back another alias than it was given, and only then does the
            // field change and count as an edit. A difference in case alone is no change.
            if (!TService<IBPWizard>::Get().Call(this, alias) || alias.compare(taken, Qt::CaseInsensitive) == 0)
                return;
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
            return;
        }
        const QString caption = ProcedureCaption(alias);
        Kinds.edEventBPName->setText(TMenuEditModel::DisplayText(alias, caption.isNull() ? nullptr : &caption));
        m_model->MarkItemChanged();
        Changed();
    });

    // Uses toggled and not clicked, so the panel choice follows the box also when code sets it.
    connect(cbExistToolButton, &QCheckBox::toggled, this, [this, mark](bool on) {
        rgTBcode->setEnabled(on);
        mark();
    });
    connect(rbUpperPanel, &QRadioButton::clicked, this, mark);
    connect(rbLowerPanel, &QRadioButton::clicked, this, mark);
    connect(btnLoadBmp, &QPushButton::clicked, this, [this] {
        // When ChoosePictureFile is set it supplies the file name in place of the dialog.
        const QString file = ChoosePictureFile
                                 ? ChoosePictureFile()
                                 : ChooseOpenFileName(this, u"Выбор изображения"_s, QString(),
                                                                u"Картинки (*.bmp)"_s);
        if (file.isEmpty())
            return;
        QByteArray bytes;
        try {
            bytes = ReadPlainFileBytes(file);
        } catch (const EFileRead& e) {
            ShowExceptionMessage(this, &e);
            return;
        }
        TMenuItemFields fields = ReadSub();
        // The model judges the bytes and returns the picture and its number of variants in the
        // fields. On a refusal the form keeps the picture it had.
        if (!m_model->LoadPicture(bytes, fields))
            return;
        m_picture = fields.Picture;
        m_numGlyphs = fields.NumGlyphs;
        ShowPicture();
        Changed();
    });
    connect(btnCopyBmp, &QPushButton::clicked, this, [this] {
        auto* data = new QMimeData;
        // Offered in two forms: the stored bytes unchanged, and a decoded image for programs that
        // accept only pictures. The clipboard takes ownership of the data object.
        data->setData(u"image/bmp"_s, m_picture);
        data->setImageData(QImage::fromData(m_picture, "BMP"));
        QApplication::clipboard()->setMimeData(data);
    });
    connect(btnPasteBmp, &QPushButton::clicked, this, [this] {
        const QImage image = QApplication::clipboard()->image();
        if (image.isNull())
            return;
        // LoadPicture takes the bytes of a BMP file, so the clipboard's image is first written as
        // one into memory and then follows the same path as a loaded file.
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        TMenuItemFields fields = ReadSub();
        if (!m_model->LoadPicture(data, fields))
            return;
        m_picture = fields.Picture;
        m_numGlyphs = fields.NumGlyphs;
        ShowPicture();
        Changed();
    });
    connect(btnClearBmp, &QPushButton::clicked, this, [this] {
        m_picture.clear();
        m_numGlyphs = 0;
        ShowPicture();
        m_model->MarkItemChanged();
        Changed();
    });
    connect(ebNumGlyphs, &QLineEdit::textEdited, this, mark);
    connect(ebNumGlyphs, &QLineEdit::editingFinished, this, [this] {
        // toInt gives 0 for text that is no number, so an empty field, "x" and "0" all become 1,
        // while "4" stays 4.
        const int value = ebNumGlyphs->text().trimmed().toInt();
        m_numGlyphs = value > 0 ? value : 1;
        ebNumGlyphs->setText(QString::number(m_numGlyphs));
    });
    connect(Button3, &QPushButton::clicked, this, [this] {
        // Stored first, so that a tool button just assigned to the current item is among the items
        // the order window works on.
        StoreSub();
        if (EditToolButtonOrder(m_model->WorkItems(), this)) {
            m_model->MarkItemChanged();
            Changed();
        }
    });
    connect(cbShowHiddenItems, &QCheckBox::clicked, this, [this](bool on) {
        m_model->ShowHidden = on;
        // Clearing the tree fires currentItemChanged, whose handler would try to store fields in
        // the middle of the rebuild.
        m_filling = true;
        SubMnuTreeView->clear();
        m_filling = false;
        // With CurrentMain left in place SelectMainLine would return early when the first line
        // holds the same item, and the tree would stay empty.
        m_model->CurrentMain = nullptr;
        m_model->CurrentSub = nullptr;
        FillMainItemsList();
        if (MainItemsList->count() > 0)
            SelectMainLine(0);
    });
    connect(CaptionBtn, &QPushButton::clicked, this, [this] {
        try {
            TApplTitle dialog(this);
            dialog.exec();
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    });
    connect(SaveBtn, &QPushButton::clicked, this, [this] {
        if (SaveBtn->isEnabled())
            SaveMenu();
    });
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        // A disabled Save button means there is nothing to save. m_asked tells closeEvent that the
        // question about changes is settled; a failed save leaves the window open.
        if (!SaveBtn->isEnabled() || SaveMenu()) {
            m_asked = true;
            accept();
        }
    });
    connect(CancelBtn, &QPushButton::clicked, this, &TMnuAdmForm::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowFrameworkHelp(this, kHelpContext); });
}

void TMnuAdmForm::FillMainItemsList()
{
    const QSignalBlocker quiet(MainItemsList);
    MainItemsList->clear();
    // The lines are those the model chooses to list, so a row number need not equal the item's
    // index in the menu. Other code goes by the item pointer stored in the line.
    for (TCustMenuItem* item : m_model->ListedMainItems()) {
        auto* line = new QListWidgetItem(MenuItemDisplayText(*item), MainItemsList);
        line->setData(Qt::UserRole, QVariant::fromValue(item));
    }
}

void TMnuAdmForm::SelectMainLine(int row)
{
    QListWidgetItem* line = MainItemsList->item(row);
    if (!line)
        return;
    MainItemsList->setCurrentRow(row);
    TCustMenuItem* item = line->data(Qt::UserRole).value<TCustMenuItem*>();
    // Choosing the current line again reloads nothing, so typed fields survive. A caller that
    // needs a reload has to clear CurrentMain first.
    if (item == m_model->CurrentMain)
        return;
    m_filling = true;
    const bool tracking = m_model->Tracking;
    ShowMainFields(m_model->SelectMain(item));
    m_model->Tracking = tracking;
    lbInfo->setText(TMenuEditModel::LayerText(*item));
    // Follows ShowMainFields, which enables the button for any current item; here it is narrowed
    // to items that may be deleted.
    DelMainItemBtn->setEnabled(m_model->Deletable(item));
    m_filling = false;
    ShowSubmenuTree();
    m_model->Tracking = true;
    Changed();
}

void TMnuAdmForm::ShowMainFields(const TMenuItemFields& fields)
{
    // The controls open according to CurrentMain and not to the fields passed. SelectMain runs as
    // the argument of this call, so the model's selection is already up to date here.
    const bool on = m_model->CurrentMain != nullptr;
    MainItemCodeEdit->setText(fields.Code);
    MainItemCaptionEdit->setText(fields.Caption);
    EditPrefixMain->setText(fields.Prefix);
    MainItemNoDeleteChkBx->setChecked(fields.NoDelete);
    WindowMenuChkBx->setChecked(fields.WindowMenu);
    cbMainItemHide->setChecked(fields.Hidden);
    for (QWidget* w : std::initializer_list<QWidget*>{MainItemCodeEdit, MainItemCaptionEdit, EditPrefixMain,
                                                      MainItemNoDeleteChkBx, WindowMenuChkBx, DelMainItemBtn,
                                                      UpMainItemBtn, DownMainItemBtn, AddSubItemBtn, cbMainItemHide})
        w->setEnabled(on);
}

void TMnuAdmForm::ShowSubmenuTree()
{
    // Handlers stay silent during the rebuild, and ShowNode is called by hand at the end in place
    // of the suppressed signal. CurrentSub is cleared meanwhile, so no item of the old tree
    // remains current.
    m_filling = true;
    SubMnuTreeView->setUpdatesEnabled(false);
    SubMnuTreeView->clear();
    m_model->CurrentSub = nullptr;
    TCustMenuItem* main = m_model->CurrentMain;
    if (main) {
        auto* root = new QTreeWidgetItem(SubMnuTreeView, {MenuItemDisplayText(*main)});
        root->setData(0, Qt::UserRole, QVariant::fromValue(main));
        if (main->SubItems)
            AddSubmenuNodes(root, *main->SubItems);
        root->setExpanded(true);
        SubMnuTreeView->setCurrentItem(root);
    }
    SubMnuTreeView->setUpdatesEnabled(true);
    m_filling = false;
    ShowNode(SubMnuTreeView->currentItem());
}

void TMnuAdmForm::AddSubmenuNodes(QTreeWidgetItem* node, const TCustMenuItems& level)
{
    // Items the model does not list are left out together with everything below them.
    for (TCustMenuItem* item : m_model->ListedItems(level)) {
        auto* child = new QTreeWidgetItem(node, {MenuItemDisplayText(*item)});
        child->setData(0, Qt::UserRole, QVariant::fromValue(item));
        if (item->SubItems)
            AddSubmenuNodes(child, *item->SubItems);
    }
}

void TMnuAdmForm::EnableSubItemControls(bool on, bool keep)
{
    // keep leaves the code, caption and other common fields alone and touches only what belongs to
    // an item that runs something. ShowNode passes (false, false) for the root and (true, false)
    // for an item; for one with a submenu it adds (false, true), which leaves its name editable
    // but closes its action.
    m_filling = true;
    if (!keep)
        for (QWidget* w : std::initializer_list<QWidget*>{SubItemCodeEdit, SubItemCaptionEdit, EditPrefixSub,
                                                          SubItemNoDeleteChkBx, DelSubItemBtn, UpSubItemBtn,
                                                          DownSubItemBtn, cbSubItemHide})
            w->setEnabled(on);
    for (QWidget* w : std::initializer_list<QWidget*>{cbExistToolButton, btnBmp, rgTBcode, btnLoadBmp, btnPasteBmp,
                                                      ebNumGlyphs, ShortCutEdit, Kinds.KindBox})
        w->setEnabled(on);
    if (!on) {
        // Closing the controls also empties them, so that ReadSub does not pick up values of the
        // item shown before.
        ShortCutEdit->clear();
        Kinds.Load(TMenuItemFields());
        CreatSubMnuBtn->setEnabled(false);
        m_picture.clear();
        m_numGlyphs = 0;
        cbExistToolButton->setChecked(false);
        if (!keep) {
            SubItemCodeEdit->clear();
            SubItemCaptionEdit->clear();
            EditPrefixSub->clear();
            SubItemNoDeleteChkBx->setChecked(false);
        }
    }
    // Must follow the enabling above, because ShowPicture derives the copy and clear buttons from
    // the state of btnLoadBmp.
    ShowPicture();
    m_filling = false;
}

void TMnuAdmForm::ShowPicture()
{
    int width = 0;
    int height = 0;
    const bool has = BitmapSize(m_picture, width, height) && height > 0;
    QImage image = has ? QImage::fromData(m_picture, "BMP") : QImage();
    // Only the first variant is shown: a picture of 96 by 32 pixels with 3 variants gives an icon
    // of 32 by 32.
    if (!image.isNull() && m_numGlyphs > 1)
        image = image.copy(0, 0, image.width() / m_numGlyphs, image.height());
    btnBmp->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    ebNumGlyphs->setText(has ? QString::number(m_numGlyphs) : QString());
    btnCopyBmp->setEnabled(has && btnLoadBmp->isEnabled());
    btnClearBmp->setEnabled(btnCopyBmp->isEnabled());
}

void TMnuAdmForm::ShowNode(QTreeWidgetItem* node)
{
    TCustMenuItem* item = NodeItem(node);
    if (item)
        lbInfo->setText(TMenuEditModel::LayerText(*item));
    // The root is edited on the main side, so for the submenu side it counts as no selection and
    // the controls are emptied and closed.
    if (!node || item == m_model->CurrentMain) {
        m_model->SelectSub(nullptr);
        EnableSubItemControls(false, false);
        Button2->setEnabled(false);
        return;
    }
    const TMenuItemFields fields = m_model->SelectSub(item);
    EnableSubItemControls(true, false);
    if (item->SubItems)
        EnableSubItemControls(false, true);
    ShowSubFields(fields);
    // This line and the next refine what EnableSubItemControls has set: the rights button needs an
    // access record, and an item that may not be deleted loses its delete button again.
    Button2->setEnabled(m_model->AccessRecord(item) != nullptr);
    DelSubItemBtn->setEnabled(m_model->Deletable(item));
}

void TMnuAdmForm::ShowSubFields(const TMenuItemFields& fields)
{
    m_filling = true;
    TCustMenuItem* item = m_model->CurrentSub;
    SubItemCodeEdit->setText(fields.Code);
    SubItemCaptionEdit->setText(fields.Caption);
    EditPrefixSub->setText(fields.Prefix);
    SubItemNoDeleteChkBx->setChecked(fields.NoDelete);
    cbSubItemHide->setChecked(fields.Hidden);
    // An item with a submenu skips this part; its action controls were already emptied and closed
    // by EnableSubItemControls.
    if (item && !item->SubItems) {
        ShortCutEdit->setText(fields.ShortCut);
        Kinds.Load(fields);
        m_picture = fields.Picture;
        m_numGlyphs = fields.NumGlyphs;
        ShowPicture();
        // setChecked fires toggled only on a change of state. Setting the opposite first ensures
        // that the handler sees the final value, and m_filling keeps it from counting as an edit.
        cbExistToolButton->setChecked(!fields.ToolButton);
        cbExistToolButton->setChecked(fields.ToolButton);
        rgTBcode->setEnabled(fields.ToolButton);
        (fields.Panel == 1 ? rbLowerPanel : rbUpperPanel)->setChecked(true);
        // A caption of a single dash makes the item a separator, which can have neither a submenu
        // nor a tool button.
        const bool separator = fields.Caption == u"-"_s;
        CreatSubMnuBtn->setEnabled(!separator);
        cbExistToolButton->setEnabled(!separator);
    }
    m_filling = false;
}

TMenuItemFields TMnuAdmForm::ReadMain() const
{
    // Fields the main side has no control for keep their defaults.
    TMenuItemFields fields;
    fields.Code = MainItemCodeEdit->text();
    fields.Caption = MainItemCaptionEdit->text();
    fields.Prefix = EditPrefixMain->text();
    fields.NoDelete = MainItemNoDeleteChkBx->isChecked();
    fields.WindowMenu = WindowMenuChkBx->isChecked();
    fields.Hidden = cbMainItemHide->isChecked();
    return fields;
}

TMenuItemFields TMnuAdmForm::ReadSub() const
{
    TMenuItemFields fields;
    fields.Code = SubItemCodeEdit->text();
    fields.Caption = SubItemCaptionEdit->text();
    fields.Prefix = EditPrefixSub->text();
    fields.NoDelete = SubItemNoDeleteChkBx->isChecked();
    fields.Hidden = cbSubItemHide->isChecked();
    fields.ShortCut = ShortCutEdit->text();
    Kinds.Read(fields);
    fields.ToolButton = cbExistToolButton->isChecked();
    fields.Panel = rbLowerPanel->isChecked() ? 1 : 0;
    // No control holds the picture's bytes, so they come from the members that loading, pasting
    // and clearing maintain.
    fields.Picture = m_picture;
    fields.NumGlyphs = m_numGlyphs;
    return fields;
}

void TMnuAdmForm::Focus(TMenuEditFocus focus, bool subSide)
{
    QTabWidget* pages = subSide ? SubPages : MainPages;
    switch (focus) {
    case TMenuEditFocus::Code:
        // The tab page is brought to the front first, since an edit on a hidden page cannot show
        // the focus. The code is on page 1, the caption and the accelerator on page 0.
        pages->setCurrentIndex(1);
        (subSide ? SubItemCodeEdit : MainItemCodeEdit)->setFocus();
        break;
    case TMenuEditFocus::Caption:
        pages->setCurrentIndex(0);
        SubItemCaptionEdit->setFocus();
        break;
    case TMenuEditFocus::ShortCut:
        pages->setCurrentIndex(0);
        ShortCutEdit->setFocus();
        break;
    case TMenuEditFocus::None:
        break;
    }
}

bool TMnuAdmForm::eventFilter(QObject* watched, QEvent* event)
{
    // The focus arrives before the click is reported, so CurrentMain is still the item whose
    // fields are shown when they are stored.
    if (watched == MainItemsList && event->type() == QEvent::FocusIn && !m_filling)
        StoreMain();
    return QDialog::eventFilter(watched, event);
}

void TMnuAdmForm::SubCaptionChanged(const QString& text)
{
    if (QTreeWidgetItem* node = SubMnuTreeView->currentItem()) {
        TCustMenuItem probe;
        probe.Caption = text;
        node->setText(0, MenuItemDisplayText(probe));
    }
    TCustMenuItem* item = m_model->CurrentSub;
    if (text == u"-"_s) {
        CreatSubMnuBtn->setEnabled(false);
        // Clicking the first button in code runs the same handler as the user's click, so a
        // separator gets kind 0 and its fields are reloaded.
        Kinds.Radios[0]->click();
    } else if (item && !item->SubItems) {
        CreatSubMnuBtn->setEnabled(true);
    }
    m_model->MarkItemChanged();
    Changed();
}

bool TMnuAdmForm::StoreSub()
{
    TMenuItemFields sub = ReadSub();
    TMenuEditFocus focus = TMenuEditFocus::None;
    // False means that the model refused the fields. It may have put another code into them, so
    // the code is shown again before the focus moves to the field it names.
    const bool stored = m_model->StoreSubItem(sub, focus);
    if (!stored) {
        SubItemCodeEdit->setText(sub.Code);
        Focus(focus, true);
    }
    Changed();
    return stored;
}

bool TMnuAdmForm::StoreMain()
{
    TMenuItemFields main = ReadMain();
    TMenuItemFields sub = ReadSub();
    TMenuEditFocus focus = TMenuEditFocus::None;
    // Both halves go to the model together, because the submenu item on display belongs to the
    // main item being stored.
    const bool stored = m_model->StoreMainItem(main, sub, focus);
    if (!stored)
        ShowRefusal(main, sub, focus);
    Changed();
    return stored;
}

void TMnuAdmForm::ShowRefusal(const TMenuItemFields& main, const TMenuItemFields& sub, TMenuEditFocus focus)
{
    // A code check answered Yes left a new code in the fields.
    MainItemCodeEdit->setText(main.Code);
    SubItemCodeEdit->setText(sub.Code);
    // RefusedSub tells which half of the window holds the refused field, and so which set of tabs
    // to turn.
    Focus(focus, m_model->RefusedSub);
}

bool TMnuAdmForm::SaveMenu()
{
    TMenuItemFields main = ReadMain();
    TMenuItemFields sub = ReadSub();
    TMenuEditFocus focus = TMenuEditFocus::None;
    bool saved = false;
    try {
        // An exception is shown and leaves saved false, so the OK handler keeps the window open
        // with the edits in it.
        saved = m_model->SaveMenu(m_menu, main, sub, focus);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    if (!saved && focus != TMenuEditFocus::None)
        ShowRefusal(main, sub, focus);
    Changed();
    return saved;
}

void TMnuAdmForm::EditAccess(bool subSide)
{
    TCustMenuItem* item = subSide ? m_model->CurrentSub : m_model->CurrentMain;
    if (!item)
        return;
    // A refusal ends the command here, before a rights window opens over fields that cannot be
    // stored.
    if (subSide && !StoreSub())
        return;
    TAccessMenuIt* record = m_model->AccessRecord(item);
    if (!record)
        return;
    // The kind is taken from the group on display. isHidden is used because isVisible would also
    // be false when another tab page covers the group.
    const bool activator = subSide && !Kinds.Groups[makActivator]->isHidden();
    const bool tableForm = subSide && !Kinds.Groups[makTableForm]->isHidden();
    QStringList access;
    if (activator)
        if (TActivator* a = GlobalMenuAdmin().FindActivator(SelectedActivator(Kinds.ActivatorCmb)))
            access = a->Access;
    const bool roleModel = NewRightsModel();
    // A RunAccessWindow that is set replaces the modal run for both kinds of rights window.
    const auto run = [this](QDialog& window) { return RunAccessWindow ? RunAccessWindow(window) : window.exec(); };
    if (roleModel) {
        TFAccessNew window(this);
        window.Edit.ItemCaption = item->Caption;
        // The window works on a copy of the record. Only when it reports Applied does ApplyAccess
        // take the result over, so leaving it otherwise changes nothing.
        CopyAccessRecordWithBans(*record, *window.Edit.Access);
        window.Edit.HasActivator = activator;
        window.Edit.NotTableForm = !subSide || !tableForm;
        window.Edit.HasTableForm = tableForm;
        window.Edit.Activators = access;
        window.FormShow();
        run(window);
        if (window.Edit.Applied)
            m_model->ApplyAccess(item, *window.Edit.Access, window.Edit.Events, true);
    } else {
        TFAccess window(this);
        window.Edit.ItemCaption = item->Caption;
        // The same exchange with the other window and its own record; the last argument of
        // ApplyAccess tells the model which of the two was used.
        CopyAccessRecordWithBans(*record, *window.Edit.Record);
        window.Edit.ActivatorItem = activator;
        window.Edit.NotTableForm = !subSide || !tableForm;
        window.Edit.AuthAllowed = tableForm;
        window.Edit.Activators = access;
        window.FormShow();
        run(window);
        if (window.Edit.Applied)
            m_model->ApplyAccess(item, *window.Edit.Record, window.Edit.Events, false);
    }
    Changed();
}

QMenu* TMnuAdmForm::BuildPopupMenu(bool fromTree)
{
    // Remembered for ClipboardCommand, which runs later from the menu and has to know which side
    // was clicked.
    ClipboardFromTree = fromTree;
    // One menu object is found by name and refilled, so repeated right clicks do not pile up
    // menus, and the paste line follows the present ClipMode.
    auto* menu = findChild<QMenu*>(u"ClipboardMenu"_s, Qt::FindDirectChildrenOnly);
    if (!menu) {
        menu = Named(new QMenu(this), u"ClipboardMenu"_s);
    }
    menu->clear();
    menu->addAction(u"Вырезать"_s, this, [this] { ClipboardCommand(1); });
    menu->addAction(u"Копировать"_s, this, [this] { ClipboardCommand(2); });
    menu->addAction(u"Вставить"_s, this, [this] { ClipboardCommand(3); })
        ->setEnabled(m_model->ClipMode != TMenuEditModel::cmNone);
    return menu;
}

void TMnuAdmForm::ClipboardMenu(bool fromTree, const QPoint& at)
{
    BuildPopupMenu(fromTree)->exec(at);
}

void TMnuAdmForm::ClipboardCommand(int tag)
{
    TCustMenuItem* target = nullptr;
    if (ClipboardFromTree)
        target = NodeItem(SubMnuTreeView->currentItem());
    else if (QListWidgetItem* line = MainItemsList->currentItem())
        target = line->data(Qt::UserRole).value<TCustMenuItem*>();
    // Tag 1 cuts and tag 2 copies: both only tell the model the item and leave the list and tree
    // as they are. Any other tag goes on to paste.
    switch (tag) {
    case 1:
        m_model->SetCut(target);
        return;
    case 2:
        m_model->SetCopy(target);
        return;
    default:
        break;
    }
    // What the tree shows is stored before the paste may take it away.
    if (!StoreSub())
        return;
    // Taken before the paste, because refilling the list loses the current row.
    const int row = MainItemsList->currentRow();
    if (!m_model->PasteMenuItem(target, ClipboardFromTree))
        return;
    m_filling = true;
    SubMnuTreeView->clear();
    m_filling = false;
    FillMainItemsList();
    // A paste into the tree returns to the same main line, capped in case the list became shorter:
    // with row 4 and four lines left, min(4, 3) gives 3. A paste into the main list selects the
    // last line.
    SelectMainLine(ClipboardFromTree ? std::min(row, MainItemsList->count() - 1) : MainItemsList->count() - 1);
    // Set after the selection, so that nothing done while selecting can lose the mark.
    m_model->Changed = true;
    Changed();
}

void TMnuAdmForm::reject()
{
    TMenuItemFields main = ReadMain();
    TMenuItemFields sub = ReadSub();
    TMenuEditFocus focus = TMenuEditFocus::None;
    bool close = false;
    try {
        // The model settles whether the window may close. An exception leaves close false, so the
        // window stays open with its edits; Esc and the cancel button both arrive here.
        close = m_model->AskSaveChanges(m_menu, main, sub, focus);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    if (!close && focus != TMenuEditFocus::None)
        ShowRefusal(main, sub, focus);
    Changed();
    if (close) {
        m_asked = true;
        QDialog::reject();
    }
}

void TMnuAdmForm::closeEvent(QCloseEvent* event)
{
    // The close box asks as "Отменить" does, so changes are never dropped unasked.
    if (m_asked) {
        event->accept();
        return;
    }
    // The event itself is refused, and reject closes the window on its own once the model agrees.
    event->ignore();
    reject();
}

// ---------------------------------------------------------------- operations

TActEditForm::TActEditForm(QWidget* owner)
    : QDialog(owner), m_model(std::make_unique<TActEditModel>(GlobalVspActions(true), GlobalVspActions(false)))
{
    m_model->Owner = this;
    setWindowTitle(u"Подготовительно-заключительные действия"_s);
    setObjectName(u"ActEditForm"_s);
    pgAction = Named(new QTabWidget(this), u"pgAction"_s);
    // Page 0 holds the preparatory operations and page 1 the concluding ones. The same index
    // selects the tab, the entry of Pages and the model's working list, so the pages must be built
    // in this order.
    BuildPage(0);
    BuildPage(1);
    OkBtn = Named(new QPushButton(u"OK"_s, this), u"OkBtn"_s);
    OkBtn->setDefault(true);
    CancelBtn = Named(new QPushButton(u"Отменить"_s, this), u"CancelBtn"_s);
    SaveBtn = Named(new QPushButton(u"Сохранить"_s, this), u"SaveBtn"_s);
    HelpBtn = Named(new QPushButton(u"Справка"_s, this), u"HelpBtn"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgAction);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {OkBtn, CancelBtn, SaveBtn, HelpBtn})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    resize(760, 560);

    connect(pgAction, &QTabWidget::currentChanged, this, [this](int page) {
        if (m_filling || page == m_model->BoundPage)
            return;
        // The tab has already turned when this signal comes, but Read still uses BoundPage and so
        // takes the fields of the page being left. If the model refuses them, the tab is turned
        // back with signals blocked.
        m_fields = Read();
        if (!m_model->BindPage(page, Pages[static_cast<size_t>(page)].List->currentRow(), m_fields)) {
            const QSignalBlocker quiet(pgAction);
            pgAction->setCurrentIndex(m_model->BoundPage);
            Bound().Name->setFocus();
            return;
        }
        Show(m_fields);
    });
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        if (!SaveBtn->isEnabled() || Save())
            QDialog::accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &TActEditForm::reject);
    connect(SaveBtn, &QPushButton::clicked, this, [this] { Save(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowFrameworkHelp(this, kHelpContext); });

    // The boxes are filled before an operation is shown, because Load can only select among lines
    // that exist.
    for (TPageControls& page : Pages)
        page.Kinds.FillLists();
    Refill(0);
    Refill(1);
    for (TPageControls& page : Pages)
        if (page.List->count() > 0)
            page.List->setCurrentRow(0);
    // Selecting the rows above may already have run SelectAction. The explicit call settles the
    // window on page 0, also when its list is empty and no signal came.
    m_model->BoundPage = 0;
    SelectAction();
    SaveBtn->setEnabled(false);
    if (Pages[0].List->count() > 0)
        Pages[0].List->setFocus();
    else
        Pages[0].Add->setFocus();
}

TActEditForm::~TActEditForm()
{
    // Hiding the dialog below takes the focus from an edit, whose handlers
    // read the pages of a form already half gone.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

void TActEditForm::BuildPage(int index)
{
    TPageControls& page = Pages[static_cast<size_t>(index)];
    // Both pages have the same controls; this part keeps their object names apart.
    const QString end = index == 0 ? u"Beg"_s : u"End"_s;
    auto* sheet = new QWidget;
    auto* grid = new QGridLayout(sheet);
    page.List = Named(new QListWidget(sheet), end + u"ActionList"_s);
    page.Add = Named(new QPushButton(u"Добавить"_s, sheet), u"AddActionBtn"_s + end);
    page.Del = Named(new QPushButton(u"Удалить"_s, sheet), u"DelActionBtn"_s + end);
    page.Up = ArrowButton(sheet, QStyle::SP_ArrowUp, u"UpActionBtn"_s + end);
    page.Down = ArrowButton(sheet, QStyle::SP_ArrowDown, u"DownActionBtn"_s + end);
    grid->addWidget(page.List, 0, 0, 5, 1);
    grid->addWidget(page.Add, 0, 1);
    grid->addWidget(page.Del, 1, 1);
    grid->addWidget(page.Up, 2, 1);
    grid->addWidget(page.Down, 3, 1);
    page.Description = new QTabWidget(sheet);
    auto* desc = new QWidget;
    auto* descGrid = new QGridLayout(desc);
    page.Name = LabelledEdit(descGrid, 0, u"Операция"_s, desc, index == 0 ? u"edBegAction"_s : u"edEndAction"_s);
    // True builds the procedure choice as a list, so ScriptCmb exists here and the chooser field
    // does not.
    page.Kinds.Build(desc, true);
    page.Kinds.SysProcCmb->setObjectName(u"SysProcCmb"_s + end);
    descGrid->addWidget(page.Kinds.KindBox, 1, 0, 1, 2);
    auto* stack = new QGridLayout;
    for (QGroupBox* group : page.Kinds.Groups)
        stack->addWidget(group, 0, 0);
    descGrid->addLayout(stack, 2, 0, 1, 2);
    page.ChangeOperator = Named(new QGroupBox(u"Действия при смене пользователя"_s, desc), u"rgChangeOperator"_s + end);
    auto* modes = new QVBoxLayout(page.ChangeOperator);
    const QString modeCaptions[3] = {u"Должна выполняться"_s, u"Не должна выполняться"_s,
                                     u"Должна выполняться только при смене пользователя"_s};
    for (int m = 0; m < 3; ++m) {
        page.Modes[static_cast<size_t>(m)] = new QRadioButton(modeCaptions[m], page.ChangeOperator);
        modes->addWidget(page.Modes[static_cast<size_t>(m)]);
    }
    descGrid->addWidget(page.ChangeOperator, 3, 0, 1, 2);
    // Only the concluding page has this box. On the other page the pointer is null, which Read and
    // Show test before they use it.
    if (index == 1) {
        page.RunOnce = Named(new QCheckBox(u"Выполняется один раз"_s, desc), u"cbExecOnlyOne"_s);
        descGrid->addWidget(page.RunOnce, 4, 0, 1, 2);
    }
    descGrid->setRowStretch(5, 1);
    page.Description->addTab(desc, u"Описание операции"_s);
    grid->addWidget(page.Description, 5, 0, 1, 2);
    pgAction->addTab(sheet, index == 0 ? u"Подготовительные операции"_s : u"Заключительные операции"_s);

    const auto mark = [this] {
        if (m_filling)
            return;
        m_model->MarkActionChanged();
        Changed();
    };
    const auto pick = [this, mark](const QString& name) {
        if (m_filling)
            return;
        // A picked name replaces the operation's name only until the user types one. setText does
        // not fire textEdited, so a pick does not set NameFixed, and a later pick may rename the
        // operation again.
        if (!m_model->NameFixed && !name.isEmpty()) {
            Bound().Name->setText(name);
            if (QListWidgetItem* line = Bound().List->currentItem())
                line->setText(name);
        }
        mark();
    };
    page.List->installEventFilter(this);
    // Clicking the line that is already current changes no row, so currentRowChanged stays silent
    // and itemClicked is needed beside it.
    connect(page.List, &QListWidget::itemClicked, this, [this] { SelectAction(); });
    connect(page.List, &QListWidget::currentRowChanged, this, [this] {
        if (!m_filling)
            SelectAction();
    });
    connect(page.Add, &QPushButton::clicked, this, [this] {
        m_fields = Read();
        const int line = m_model->AddAction(m_fields);
        // A negative line means that the fields of the current operation were refused and nothing
        // was added.
        if (line < 0) {
            ShowNameRefusal();
            return;
        }
        // The model has already made the new operation current. Without the flag the row change
        // would call SelectAction and read controls that do not show it yet.
        m_filling = true;
        Bound().List->addItem(QString());
        Bound().List->setCurrentRow(line);
        m_filling = false;
        Show(m_fields);
        Bound().Description->setCurrentIndex(0);
        Bound().Name->setFocus();
        Changed();
    });
    connect(page.Del, &QPushButton::clicked, this, [this] {
        m_fields = Read();
        int next = -1;
        if (!m_model->DeleteAction(m_fields, next))
            return;
        Refill(m_model->BoundPage);
        m_filling = true;
        // next is -1 when no operation is left; that clears the selection, and Show disables the
        // page.
        Bound().List->setCurrentRow(next);
        m_filling = false;
        Show(m_fields);
        if (next >= 0)
            Bound().Name->setFocus();
        Changed();
    });
    for (auto [button, step] : {std::pair{page.Up, -1}, {page.Down, +1}})
        connect(button, &QToolButton::clicked, this, [this, step] {
            m_fields = Read();
            // Worked out before the move, which may change the model. A negative line has more
            // than one cause, and only an empty name of an edited operation sends the user back to
            // the name field.
            const bool named = !m_model->Current || !m_model->Edited || !m_fields.Caption.isEmpty();
            const int line = m_model->MoveAction(step, m_fields);
            if (line < 0) {
                if (!named)
                    ShowNameRefusal();
                return;
            }
            Refill(m_model->BoundPage);
            m_filling = true;
            Bound().List->setCurrentRow(line);
            m_filling = false;
            Changed();
        });
    connect(page.Name, &QLineEdit::textEdited, this, [this, mark](const QString& text) {
        if (!text.isEmpty())
            m_model->NameFixed = true;
        if (QListWidgetItem* line = Bound().List->currentItem())
            line->setText(text);
        mark();
    });
    connect(page.Name, &QLineEdit::editingFinished, this, [this] {
        m_fields = Read();
        // On a refusal the user returns to the line and its name. The caption is written back in
        // either case, since the model may have changed it.
        if (!m_model->LeaveName(m_fields)) {
            Bound().List->setCurrentRow(m_model->RememberedLine);
            Bound().Name->setFocus();
        }
        Bound().Name->setText(m_fields.Caption);
    });
    for (int k = 0; k < 7; ++k)
        connect(page.Kinds.Radios[static_cast<size_t>(k)], &QRadioButton::clicked, this, [this, k] {
            if (m_filling)
                return;
            m_fields = Read();
            m_model->ChooseKind(k, m_fields);
            // Only the visible group changes. Unlike the menu editor this does not reload the
            // fields, so what was entered in the other groups stays there.
            Bound().Kinds.ShowKind(k);
            Changed();
        });
    page.Kinds.ConnectPickers(this, pick);
    for (QRadioButton* mode : page.Modes)
        connect(mode, &QRadioButton::clicked, this, mark);
    if (page.RunOnce)
        connect(page.RunOnce, &QCheckBox::clicked, this, mark);
}

TActionFields TActEditForm::Read() const
{
    // The bound page is read and not the one in front: while the user turns the tab the two
    // differ, and the edits belong to the bound one.
    const TPageControls& page = Pages[static_cast<size_t>(m_model->BoundPage)];
    TActionFields fields;
    fields.Caption = page.Name->text();
    page.Kinds.Read(fields);
    for (int m = 0; m < 3; ++m)
        if (page.Modes[static_cast<size_t>(m)]->isChecked())
            fields.ChangeUserMode = m;
    fields.RunOnce = page.RunOnce && page.RunOnce->isChecked();
    return fields;
}

void TActEditForm::Show(const TActionFields& fields)
{
    m_filling = true;
    TPageControls& page = Bound();
    const bool any = page.List->count() > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{page.Name, page.Kinds.KindBox, page.ChangeOperator, page.Del})
        w->setEnabled(any);
    if (page.RunOnce)
        page.RunOnce->setEnabled(any);
    page.Up->setEnabled(page.List->count() > 1);
    page.Down->setEnabled(page.List->count() > 1);
    page.Name->setText(fields.Caption);
    TMenuItemFields shown = fields;
    // A text without a bracket is a bare alias and is turned into display text for the field. This
    // is done on a copy, so the operation's own fields keep the alias.
    if (!shown.TableFormText.isEmpty() && !shown.TableFormText.contains(u'[')) {
        const QString caption = TableFormCaption(shown.TableFormText);
        shown.TableFormText = TMenuEditModel::DisplayText(shown.TableFormText, caption.isNull() ? nullptr : &caption);
    }
    page.Kinds.Load(any ? shown : TMenuItemFields());
    // Load leaves the group of some kind visible; an empty list should show none.
    if (!any)
        page.Kinds.ShowKind(-1);
    // Brings a mode outside the three buttons to the nearest one, so that the index stays valid:
    // -1 becomes 0 and 7 becomes 2.
    page.Modes[static_cast<size_t>(std::clamp(fields.ChangeUserMode, 0, 2))]->setChecked(true);
    if (page.RunOnce)
        page.RunOnce->setChecked(fields.RunOnce);
    // Disabling the tab widget overrides the controls enabled above, so a read-only operation can
    // be looked at in the list but not edited.
    page.Description->setEnabled(any && !m_model->CurrentReadOnly());
    m_filling = false;
}

void TActEditForm::Refill(int index)
{
    m_filling = true;
    TPageControls& page = Pages[static_cast<size_t>(index)];
    page.List->clear();
    TVspActItems& list = m_model->Work(index);
    // Every operation gets a line, so here a row number is also the index in the model's list and
    // can be passed to it directly.
    for (int i = 0; i < list.Count(); ++i)
        page.List->addItem(list.GetItem(i)->Caption);
    m_filling = false;
}

void TActEditForm::SelectAction()
{
    m_fields = Read();
    const bool focused = Bound().List->hasFocus();
    // The model gets the edits of the operation being left together with the wanted row, and on
    // success m_fields holds the new operation for Show. On a refusal the list returns to the line
    // it came from, with the handler silenced.
    if (!m_model->SelectAction(Bound().List->currentRow(), m_fields, focused)) {
        m_filling = true;
        Bound().List->setCurrentRow(m_model->RememberedLine);
        m_filling = false;
        return;
    }
    Show(m_fields);
}

bool TActEditForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        for (TPageControls& page : Pages)
            if (watched == page.List) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                // Insert and Delete act as the page's buttons, so they follow the same checks. A
                // handled key is consumed; Delete goes on to the list when its button is disabled.
                if (key == Qt::Key_Insert) {
                    page.Add->click();
                    return true;
                }
                if (key == Qt::Key_Delete && page.Del->isEnabled()) {
                    page.Del->click();
                    return true;
                }
            }
    return QDialog::eventFilter(watched, event);
}

void TActEditForm::Changed()
{
    SaveBtn->setEnabled(m_model->Changed);
}

bool TActEditForm::Save()
{
    m_fields = Read();
    bool saved = false;
    try {
        // False stands for a refused name, an exception for a failed save. Both leave saved false,
        // so OK does not close the window.
        saved = m_model->SaveActions(m_fields);
        if (!saved)
            ShowNameRefusal();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    Changed();
    return saved;
}

void TActEditForm::ShowNameRefusal()
{
    // The flag keeps the return to the refused line from calling SelectAction, which would offer
    // the same refused name to the model again.
    m_filling = true;
    Bound().List->setCurrentRow(m_model->RememberedLine);
    m_filling = false;
    Bound().Description->setFocus();
    Bound().Name->setFocus();
}

void TActEditForm::reject()
{
    m_fields = Read();
    bool close = false;
    try {
        // An exception is shown and leaves close false, so the operations are not lost when saving
        // them fails.
        close = m_model->AskSaveActions(m_fields);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    Changed();
    if (close)
        QDialog::reject();
}

void TActEditForm::closeEvent(QCloseEvent* event)
{
    // Refused unless the dialog has already ended with OK. In other cases reject asks about the
    // changes and closes the window itself.
    event->ignore();
    if (result() == QDialog::Accepted)
        event->accept();
    else
        reject();
}

// ---------------------------------------------------------------- registration

namespace {

class TMenuEditorService : public IMenuEditor {
public:
    // Modal, so it returns only after the editor has closed. Exceptions pass on to the caller.
    void EditMenu(TMenuAdmin& menu) override
    {
        TMnuAdmForm window(menu);
        window.exec();
    }
};
TMenuEditorService g_editor;

TRegistrations MenuEditorProcedures()
{
    return RegisterSystemProcedures({
        {1, [] { GlobalMenuAdmin().RunEditor(); }},
        {23,
         [] {
             // The block also covers the constructor, which reads the operations and fills the
             // lists before anything is on screen.
             try {
                 TActEditForm window;
                 window.exec();
             } catch (const std::exception& e) {
                 ShowExceptionMessage(&e);
             }
         }},
    });
}

}  // namespace

void RegisterMenuEditorWindows()
{
    TService<IMenuEditor>::Register(&g_editor);
    TStartupTokens<MenuEditorProcedures>::Register();
}

void ReleaseMenuEditorWindows()
{
    // In reverse order of registration: the procedures that open the editors go before the
    // service.
    TStartupTokens<MenuEditorProcedures>::Release();
    TService<IMenuEditor>::Unregister(&g_editor);
}
