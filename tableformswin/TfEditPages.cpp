// The table-form editor's list pages: "Фильтр/поиск", "Сортировки",
// "Итоги" and "Инструменты" with "Реакция на события". The rules are the
// page editors' (tableforms/TfEditPages); these handlers copy their views to
// and from the controls.
#include "tableformswin/TfEditForm.h"

#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "platform/PlainFile.h"
#include "common/Service.h"
#include "commonwin/AskChoice.h"
#include "commonwin/Clipboard.h"
#include "commonwin/Glyphs.h"
#include "evaluator/FormulaNames.h"
#include "procedures/BPInfo.h"
#include "procedures/BPMan.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "queries/TfQueryUtils.h"
#include "querieswin/AskQueryParams.h"
#include "querieswin/QuerySmallWindows.h"
#include "querieswin/SelectQueryField.h"
#include "tableforms/TTypeEdit.h"
#include "tableforms/TTypeMan.h"
#include "tableforms/TfButtonRun.h"
#include "tableforms/TfDataSet.h"
#include "tableforms/TfLinkEdit.h"
#include "tableformswin/TTypeEditForm.h"
#include "tables/TblDescOps.h"
#include "tables/TblEdit.h"
#include "tables/XTable.h"
#include "tableswin/TblFieldChooser.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Title of the boxes in CondDrawBtnClick and in the hot key question of CommitToolButton; the
// other message boxes here pass a title of their own.
const QString kPageCaption = QStringLiteral("Мастер табличных форм");

// A list with the four buttons under it, as every list page has.
QVBoxLayout* ListColumn(QListWidget*& list, QPushButton*& add, const QString& addText, QPushButton*& del,
                        QPushButton*& up, QPushButton*& down)
{
    // The list and button pointers come in by reference, so the form's own members are filled
    // here. The new widgets have no parent until the returned layout is put into a page's layout;
    // at that point Qt gives them to the page, which then owns and deletes them. The callers may
    // add more widgets under the buttons before doing so.
    auto* box = new QVBoxLayout;
    list = new QListWidget;
    box->addWidget(list, 1);
    auto* buttons = new QGridLayout;
    add = new QPushButton(addText);
    del = new QPushButton(QStringLiteral("&Удалить"));
    up = new QPushButton(QStringLiteral("▲"));
    down = new QPushButton(QStringLiteral("▼"));
    buttons->addWidget(add, 0, 0);
    buttons->addWidget(del, 0, 1);
    buttons->addWidget(up, 1, 0);
    buttons->addWidget(down, 1, 1);
    box->addLayout(buttons);
    return box;
}

// Rebuilds a list from the description and puts the highlight on the given row; -1 leaves no row
// current, which is what an empty list gets.
void FillLines(QListWidget* list, const QStringList& lines, int row)
{
    // clear() and setCurrentRow() would raise currentRowChanged, and the page handlers answer that
    // by saving the controls and showing another row. Blocked, the refill cannot write old control
    // text into an item that has just moved or been deleted. The caller therefore refreshes the
    // controls itself, with the matching Put...View.
    QSignalBlocker block(list);
    list->clear();
    list->addItems(lines);
    list->setCurrentRow(row);
}

// Sets text without raising textChanged. That matters most for the totals expression, whose
// handler listens to textChanged and would otherwise take a mere display of the stored expression
// for typing.
void PutText(QLineEdit* edit, const QString& text)
{
    QSignalBlocker block(edit);
    edit->setText(text);
}

void PutChecked(QCheckBox* box, bool on)
{
    QSignalBlocker block(box);
    box->setChecked(on);
}

// Gives a chooser its starting name from a field's text. If AliasOfDisplayText finds no name in
// the text, the whole text is used, so a name typed by hand without a caption still works as the
// starting point.
QString NameBeforeCaption(const QString& text)
{
    const QString name = AliasOfDisplayText(text);
    return name.isEmpty() ? text : name;
}

// The field appended to an edit's list after ";".
void AppendToEdit(QLineEdit* edit, const QString& name)
{
    // An empty name stands for a cancelled choice and leaves the edit as it was.
    if (name.isEmpty())
        return;
    // The signals are left on here, but setText raises textChanged and not textEdited. Callers
    // whose edit is wired to textEdited must therefore mark the change themselves, as
    // ChooseSortField and ChooseMasterKey do; the totals expression is wired to textChanged and
    // needs no such call.
    edit->setText(TfAppendKeyField(edit->text(), name));
    edit->setCursorPosition(int(edit->text().size()));
}

} // namespace

// ---- Construction

QWidget* TTfEditForm::BuildConditions()
{
    // The page is built without a parent and handed to the caller. UseServerFilter is not created
    // here but merely placed, so it has to exist before this method runs.
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* left = ListColumn(CondList, NewCondBtn, QStringLiteral("&Новое условие"), DelCondBtn, CondMovUpBtn,
                            CondMovDownBtn);
    cbAllColumnFilter = new QCheckBox(QStringLiteral("Поиск фильтр по всем колонкам"));
    left->addWidget(cbAllColumnFilter);
    // The server-filter switch lives on this page.
    left->addWidget(UseServerFilter);
    CondDrawBtn = new QPushButton(QStringLiteral("Раскраска строк"));
    left->addWidget(CondDrawBtn);
    layout->addLayout(left, 2);

    CondPage = new QTabWidget;
    CondDefSheet = new QWidget;
    auto* grid = new QGridLayout(CondDefSheet);
    grid->addWidget(new QLabel(QStringLiteral("Название условия:")), 0, 0);
    CondNameEdit = new QLineEdit;
    grid->addWidget(CondNameEdit, 0, 1, 1, 2);
    CondFieldsLabel = new QLabel(QStringLiteral("Список полей: "));
    grid->addWidget(CondFieldsLabel, 1, 0);
    CondFieldsEdit = new QLineEdit;
    grid->addWidget(CondFieldsEdit, 1, 1);
    CondFieldsBtn = new QPushButton(QStringLiteral("Поля таблицы"));
    grid->addWidget(CondFieldsBtn, 1, 2);
    IsDopCallLookup = new QCheckBox(QStringLiteral("связь со справочником"));
    grid->addWidget(IsDopCallLookup, 2, 0, 1, 3);

    DopPanel = new QWidget;
    auto* dop = new QGridLayout(DopPanel);
    dop->setContentsMargins(0, 0, 0, 0);
    DopTFormRBtn = new QRadioButton(QStringLiteral("табличная форма"));
    DopQFormRBtn = new QRadioButton(QStringLiteral("запросная форма"));
    auto* sources = new QHBoxLayout;
    sources->addWidget(DopTFormRBtn);
    sources->addWidget(DopQFormRBtn);
    sources->addStretch();
    dop->addLayout(sources, 0, 0, 1, 3);
    DopLinkTfLabel = new QLabel;
    DopLinkTfEdit = new QLineEdit;
    DopLinkTfEdit->setReadOnly(true);
    DopLinkTfBtn = new QPushButton(QStringLiteral("..."));
    dop->addWidget(DopLinkTfLabel, 1, 0);
    dop->addWidget(DopLinkTfEdit, 1, 1);
    dop->addWidget(DopLinkTfBtn, 1, 2);
    DopLinkFieldLabel = new QLabel;
    DopLinkFieldEdit = new QLineEdit;
    DopLinkFieldEdit->setReadOnly(true);
    DopLinkFieldBtn = new QPushButton(QStringLiteral("..."));
    dop->addWidget(DopLinkFieldLabel, 2, 0);
    dop->addWidget(DopLinkFieldEdit, 2, 1);
    dop->addWidget(DopLinkFieldBtn, 2, 2);

    DopSourceStack = new QStackedWidget;
    DopExprPages = new QTabWidget;
    // Builds one formula tab. The edit pointer is a reference to the form's member and is filled
    // here, while "which" is copied into the click handlers because they outlive this call. The
    // number also ends the buttons' object names (1 gives DopExprWizardBtn1 and DopExprCheckBtn1)
    // and picks the edit in DopFormula, so the 0, 1, 2 passed below must keep the order of that
    // method's array.
    auto exprSheet = [this](QLineEdit*& edit, int which, QWidget* extra) {
        auto* sheet = new QWidget;
        auto* v = new QVBoxLayout(sheet);
        edit = new QLineEdit;
        v->addWidget(edit);
        auto* row = new QHBoxLayout;
        if (extra)
            row->addWidget(extra);
        row->addStretch();
        auto* build = new QPushButton(QStringLiteral("Конструктор"));
        auto* check = new QPushButton(QStringLiteral("Проверить"));
        build->setObjectName(QStringLiteral("DopExprWizardBtn%1").arg(which));
        check->setObjectName(QStringLiteral("DopExprCheckBtn%1").arg(which));
        row->addWidget(build);
        row->addWidget(check);
        v->addLayout(row);
        v->addStretch();
        connect(build, &QPushButton::clicked, this, [this, which] { DopFormula(which, true); });
        connect(check, &QPushButton::clicked, this, [this, which] { DopFormula(which, false); });
        connect(edit, &QLineEdit::textEdited, this, [this] { MarkModified(); });
        return sheet;
    };
    DopLookupRestrictPrefixChkBx = new QCheckBox(QStringLiteral("проверка по префиксу"));
    DopExprPages->addTab(exprSheet(DopLookupRestrictExprEdit, 0, DopLookupRestrictPrefixChkBx),
                         QStringLiteral("Ограничение по ключу"));
    DopExprPages->addTab(exprSheet(DopLookupFilterExprEdit, 1, nullptr), QStringLiteral("Фильтр"));
    DopExprPages->addTab(exprSheet(DopFormCaptionEdit, 2, nullptr), QStringLiteral("Заголовок"));
    // The order of the two addWidget calls on this stack is a rule: PutCondView shows page 0 for a
    // form and page 1 for a query.
    DopSourceStack->addWidget(DopExprPages);
    DopQueryBox = new QGroupBox(QStringLiteral(" Настройка параметров запроса "));
    auto* q = new QGridLayout(DopQueryBox);
    DopParamsLabel = new QLabel;
    DopMacrosLabel = new QLabel;
    DopParamsBtn = new QPushButton(QStringLiteral("Параметры"));
    DopMacrosBtn = new QPushButton(QStringLiteral("Макропараметры"));
    DopQueryEditBtn = new QPushButton(QStringLiteral("Редактировать"));
    DopQueryTestBtn = new QPushButton(QStringLiteral("Тест запроса"));
    q->addWidget(DopParamsLabel, 0, 0);
    q->addWidget(DopParamsBtn, 0, 1);
    q->addWidget(DopMacrosLabel, 1, 0);
    q->addWidget(DopMacrosBtn, 1, 1);
    q->addWidget(DopQueryEditBtn, 2, 0);
    q->addWidget(DopQueryTestBtn, 2, 1);
    q->setRowStretch(3, 1);
    DopSourceStack->addWidget(DopQueryBox);
    dop->addWidget(DopSourceStack, 3, 0, 1, 3);
    grid->addWidget(DopPanel, 3, 0, 1, 3);
    grid->setRowStretch(4, 1);
    CondPage->addTab(CondDefSheet, QStringLiteral("Описание условия"));
    auto* special = new QWidget;
    auto* sv = new QVBoxLayout(special);
    CallDopLookupEvent = new QCheckBox(QStringLiteral("реакция на вызов справочника"));
    sv->addWidget(CallDopLookupEvent);
    sv->addStretch();
    CondPage->addTab(special, QStringLiteral("Спец. настройка"));
    layout->addWidget(CondPage, 5);

    // By the time the signal arrives the list is already on the new row, but m_cond still holds
    // the old item. So the controls are saved first, into the old condition, and only then is the
    // new one shown. Swapped round, the old condition's last edits would be lost.
    connect(CondList, &QListWidget::currentRowChanged, this, [this](int row) {
        SaveCond();
        SelectCond(row);
    });
    connect(NewCondBtn, &QPushButton::clicked, this, [this] { CondListKey(Qt::Key_Insert); });
    connect(DelCondBtn, &QPushButton::clicked, this, [this] { CondListKey(Qt::Key_Delete); });
    for (auto [button, delta] : {std::pair{CondMovUpBtn, -1}, std::pair{CondMovDownBtn, 1}})
        connect(button, &QPushButton::clicked, this, [this, delta] {
            // Saving first lets text still sitting in the controls travel with its condition. Move
            // returns false when nothing was moved, and then the list needs no refill.
            SaveCond();
            if (m_cond.Move(delta)) {
                FillLines(CondList, TfCondLines(m_info), m_cond.Current);
                PutCondView();
                MarkModified();
            }
        });
    // textEdited comes from typing alone, so the list line follows the user's keystrokes but not
    // PutCondView, which relies on FillLines for the lines.
    connect(CondNameEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (QListWidgetItem* line = CondList->currentItem())
            line->setText(text);
        MarkModified();
    });
    connect(CondFieldsEdit, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    connect(CondFieldsBtn, &QPushButton::clicked, this, [this] { ChooseCondField(); });
    ChooseOnRightPress(CondFieldsEdit, [this] { ChooseCondField(); });
    connect(IsDopCallLookup, &QCheckBox::clicked, this, [this](bool on) {
        // The controls are read before the view is changed because PutCondView below writes the
        // whole view back; without this, names and formulas typed since the last save would vanish
        // from the screen. The other handlers that change the view and then show it follow the
        // same order.
        ReadCondView();
        m_cond.V.Lookup = on;
        // Switching the link on resolves the form and field named in the controls again, so that
        // the labels and choosers below match them.
        if (on)
            m_cond.ShowLinkForm(AliasOfDisplayText(m_cond.V.AliasText), AliasOfDisplayText(m_cond.V.FieldText));
        PutCondView();
        MarkModified();
    });
    // The source numbers are those of m_cond.V.Source: 2 is a query form, and the rest of the page
    // treats what is not 2 as a table form for display. SwitchSource is the way a click reaches
    // V.Source, since ReadCondView does not read these two buttons.
    for (auto [button, source] : {std::pair{DopTFormRBtn, 0}, std::pair{DopQFormRBtn, 2}})
        connect(button, &QRadioButton::clicked, this, [this, source] {
            ReadCondView();
            m_cond.SwitchSource(source);
            PutCondView();
            MarkModified();
        });
    connect(DopLinkTfBtn, &QPushButton::clicked, this, [this] { DopLinkTfBtnClick(); });
    ChooseOnRightPress(DopLinkTfEdit, [this] { DopLinkTfBtnClick(); });
    connect(DopLinkFieldBtn, &QPushButton::clicked, this, [this] { DopLinkFieldBtnClick(); });
    ChooseOnRightPress(DopLinkFieldEdit, [this] { DopLinkFieldBtnClick(); });
    connect(DopLookupRestrictPrefixChkBx, &QCheckBox::clicked, this, [this] { MarkModified(); });
    connect(DopParamsBtn, &QPushButton::clicked, this, [this] { EditQueryValues(m_cond.Query.get(), false, false); });
    connect(DopMacrosBtn, &QPushButton::clicked, this, [this] { EditQueryValues(m_cond.Query.get(), true, false); });
    connect(DopQueryTestBtn, &QPushButton::clicked, this, [this] {
        if (!m_cond.Query)
            return;
        try {
            // Both the evaluation and the test are given the copy, not the query object held by
            // the condition.
            auto copy = std::make_shared<TQueryInfo>();
            copy->Assign(*m_cond.Query);
            // The condition's values have no record to read: formulas over constants only.
            EvalQueryValues(*copy, nullptr, nullptr);
            GlobalQueryMan().TestQuery(copy, false);
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    });
    connect(DopQueryEditBtn, &QPushButton::clicked, this, [this] {
        if (!m_cond.Query)
            return;
        // The field is taken before the query editor opens, so that the same field can be looked
        // up again in the edited query by ShowLinkForm. If the editor is cancelled, the method
        // leaves before the view is touched.
        ReadCondView();
        const QString field = AliasOfDisplayText(m_cond.V.FieldText);
        QString name;
        if (!EditQueryOf(AliasOfDisplayText(DopLinkTfEdit->text()), m_cond.Query, name))
            return;
        m_cond.ShowLinkForm(name, field);
        PutCondView();
    });
    connect(CallDopLookupEvent, &QCheckBox::clicked, this, [this](bool on) {
        // This flag goes straight into the item as well as the view, because ReadCondView does not
        // collect this check box and SaveCond would therefore not pick it up from the control.
        if (TCondItem* item = m_cond.Item())
            item->LookupEvent = on;
        m_cond.V.CallEvent = on;
        MarkModified();
    });
    connect(cbAllColumnFilter, &QCheckBox::clicked, this, [this] { AllColumnFilterClicked(); });
    connect(CondDrawBtn, &QPushButton::clicked, this, [this] { CondDrawBtnClick(); });
    return page;
}

// Builds the sort order page. It differs from the conditions page in one rule: an order can be
// refused by SaveOrder, so adding, moving and changing rows all ask it first and stop when it
// returns false.
QWidget* TTfEditForm::BuildOrders()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(
        ListColumn(OrderList, NewOrderBtn, QStringLiteral("&Добавить"), DelOrderBtn, OrderMovUpBtn, OrderMovDownBtn), 2);
    auto* tabs = new QTabWidget;
    OrderDefSheet = new QWidget;
    auto* grid = new QGridLayout(OrderDefSheet);
    grid->addWidget(new QLabel(QStringLiteral("Индекс:")), 0, 0);
    OrderIndexCmb = new QComboBox;
    grid->addWidget(OrderIndexCmb, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Наименование сортировки:")), 1, 0);
    OrderNameEdit = new QLineEdit;
    grid->addWidget(OrderNameEdit, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Список полей, задающих ключ: ")), 2, 0);
    IndexKeysEdit = new QLineEdit;
    IndexKeyBtn = new QPushButton(QStringLiteral("..."));
    grid->addWidget(IndexKeysEdit, 2, 1);
    grid->addWidget(IndexKeyBtn, 2, 2);
    OrderDefault = new QCheckBox(QStringLiteral("устанавливается по умолчанию"));
    PrefSearch = new QCheckBox(QStringLiteral("подстрочный поиск"));
    grid->addWidget(OrderDefault, 3, 0, 1, 3);
    grid->addWidget(PrefSearch, 4, 0, 1, 3);
    RadioSearch = new QGroupBox;
    auto* rs = new QVBoxLayout(RadioSearch);
    // The position in RadioSearchBtn is the stored SearchMode: 0 searches after each character, 1
    // after ENTER. PutOrderView and ReadOrderView depend on it.
    RadioSearchBtn[0] = new QRadioButton(QStringLiteral("искать после ввода каждого символа"));
    RadioSearchBtn[1] = new QRadioButton(QStringLiteral("искать после нажатия клавиши ENTER"));
    rs->addWidget(RadioSearchBtn[0]);
    rs->addWidget(RadioSearchBtn[1]);
    grid->addWidget(RadioSearch, 5, 0, 1, 3);
    grid->setRowStretch(6, 1);
    tabs->addTab(OrderDefSheet, QStringLiteral("Описание сортировки"));
    layout->addWidget(tabs, 5);

    connect(OrderList, &QListWidget::currentRowChanged, this, [this](int row) {
        // The order already on screen needs neither checking nor loading again.
        if (row == m_ord.Current)
            return;
        // A refused order stays in the controls, so the highlight must go back from the row just
        // clicked to the order still being edited. Otherwise the list would point at one order
        // while the controls showed another.
        if (!SaveOrder()) {
            QSignalBlocker block(OrderList);
            OrderList->setCurrentRow(m_ord.Current);
            return;
        }
        SelectOrder(row);
    });
    // The order on screen must be accepted before Add makes another one current, because Add moves
    // m_ord away from it and its unsaved text would have nowhere to go.
    connect(NewOrderBtn, &QPushButton::clicked, this, [this] {
        if (!SaveOrder())
            return;
        m_ord.Add();
        FillLines(OrderList, TfOrderLines(m_info), m_ord.Current);
        PutOrderView();
        OrderIndexCmb->setFocus();
        MarkModified();
    });
    connect(DelOrderBtn, &QPushButton::clicked, this, [this] {
        if (!m_ord.Item() || !DelOrderBtn->isEnabled())
            return;
        // The text of the box is the name as it stands in the edit, and the question is its title.
        // There is no SaveOrder before Delete: an order about to go does not have to be valid, so
        // a half-filled one can still be removed.
        if (ShowOwnedMessageBox(this, OrderNameEdit->text(), QStringLiteral("Удалить сортировку?"),
                                MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL) != IDYES)
            return;
        m_ord.Delete();
        FillLines(OrderList, TfOrderLines(m_info), m_ord.Current);
        PutOrderView();
        MarkModified();
    });
    for (auto [button, delta] : {std::pair{OrderMovUpBtn, -1}, std::pair{OrderMovDownBtn, 1}})
        connect(button, &QPushButton::clicked, this, [this, delta] {
            // The order of the test matters: if SaveOrder refuses, Move is not called at all and
            // the faulty order keeps its place and its controls.
            if (!SaveOrder() || !m_ord.Move(delta))
                return;
            FillLines(OrderList, TfOrderLines(m_info), m_ord.Current);
            PutOrderView();
            MarkModified();
        });
    // activated is raised by the user's choice and not by setCurrentIndex, so filling the page
    // does not come through here. The controls are read first, then IndexChosen adapts the view to
    // the new index, and the list line is renamed by hand because the edit's textEdited does not
    // fire for text set by the program.
    connect(OrderIndexCmb, &QComboBox::activated, this, [this](int entry) {
        ReadOrderView();
        m_ord.IndexChosen(entry);
        PutOrderView();
        if (QListWidgetItem* line = OrderList->currentItem())
            line->setText(m_ord.V.Name);
        MarkModified();
    });
    connect(OrderNameEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (QListWidgetItem* line = OrderList->currentItem())
            line->setText(text);
        MarkModified();
    });
    connect(IndexKeysEdit, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    connect(IndexKeyBtn, &QPushButton::clicked, this, [this] { ChooseSortField(); });
    ChooseOnRightPress(IndexKeysEdit, [this] { ChooseSortField(); });
    // The click is passed on to the editor at once instead of waiting for SaveOrder.
    connect(OrderDefault, &QCheckBox::clicked, this, [this](bool on) {
        m_ord.DefaultClicked(on);
        MarkModified();
    });
    // The choice of when to search has a meaning only with substring search on, so its box follows
    // this check box directly, without a full PutOrderView.
    connect(PrefSearch, &QCheckBox::clicked, this, [this](bool on) {
        RadioSearch->setEnabled(on && !m_readOnly);
        MarkModified();
    });
    for (QRadioButton* b : RadioSearchBtn)
        connect(b, &QRadioButton::clicked, this, [this] { MarkModified(); });
    return page;
}

// Builds the totals page. The widget passed in is placed under the list as it is; the TotalsMode
// combo box that is connected at the end is a member made elsewhere and must exist before this
// call.
QWidget* TTfEditForm::BuildTotals(QWidget* totalsMode)
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* left =
        ListColumn(TotlList, NewTotlBtn, QStringLiteral("&Новый итог"), DelTotlBtn, TotlMovUpBtn, TotlMovDownBtn);
    auto* mode = new QGroupBox(QStringLiteral("Вычисление итогов"));
    auto* mv = new QVBoxLayout(mode);
    mv->addWidget(totalsMode);
    left->addWidget(mode);
    layout->addLayout(left, 2);
    auto* tabs = new QTabWidget;
    TotlDefSheet = new QWidget;
    auto* grid = new QGridLayout(TotlDefSheet);
    grid->addWidget(new QLabel(QStringLiteral("Название итога:")), 0, 0);
    TotlNameEdit = new QLineEdit;
    grid->addWidget(TotlNameEdit, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Вычисляемое выражение : ")), 1, 0);
    TotlExprEdit = new QLineEdit;
    grid->addWidget(TotlExprEdit, 1, 1, 1, 3);
    TotlExprWizardBtn = new QPushButton(QStringLiteral("Конструктор"));
    TotlExprCheckBtn = new QPushButton(QStringLiteral("Проверить"));
    grid->addWidget(TotlExprWizardBtn, 2, 2);
    grid->addWidget(TotlExprCheckBtn, 2, 3);
    auto* formats = new QGroupBox(QStringLiteral(" Шаблоны вывода "));
    auto* fg = new QGridLayout(formats);
    TotlFormatEdit = new QLineEdit;
    TotlFormatForNullEdit = new QLineEdit;
    TotlFormatForNegEdit = new QLineEdit;
    fg->addWidget(new QLabel(QStringLiteral("Основной:")), 0, 0);
    fg->addWidget(TotlFormatEdit, 0, 1);
    fg->addWidget(new QLabel(QStringLiteral("Для нулевого значения:")), 1, 0);
    fg->addWidget(TotlFormatForNullEdit, 1, 1);
    fg->addWidget(new QLabel(QStringLiteral("Для отриц. значений:")), 2, 0);
    fg->addWidget(TotlFormatForNegEdit, 2, 1);
    grid->addWidget(formats, 3, 0, 1, 4);
    grid->setRowStretch(4, 1);
    tabs->addTab(TotlDefSheet, QStringLiteral("Описание итога"));
    layout->addWidget(tabs, 5);

    // As with conditions, the save goes into the total that m_tot still holds, before SelectTotl
    // replaces it. SaveTotl cannot refuse, so the row is never put back.
    connect(TotlList, &QListWidget::currentRowChanged, this, [this](int row) {
        SaveTotl();
        SelectTotl(row);
    });
    connect(NewTotlBtn, &QPushButton::clicked, this, [this] {
        SaveTotl();
        m_tot.Add();
        FillLines(TotlList, TfTotalLines(m_info), m_tot.Current);
        PutTotlView();
        TotlNameEdit->setFocus();
        MarkModified();
    });
    connect(DelTotlBtn, &QPushButton::clicked, this, [this] {
        if (!m_tot.Item() || !DelTotlBtn->isEnabled())
            return;
        if (ShowOwnedMessageBox(this, TotlNameEdit->text(), QStringLiteral("Удалить итог?"),
                                MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL) != IDYES)
            return;
        m_tot.Delete();
        FillLines(TotlList, TfTotalLines(m_info), m_tot.Current);
        PutTotlView();
        MarkModified();
    });
    for (auto [button, delta] : {std::pair{TotlMovUpBtn, -1}, std::pair{TotlMovDownBtn, 1}})
        connect(button, &QPushButton::clicked, this, [this, delta] {
            SaveTotl();
            if (!m_tot.Move(delta))
                return;
            FillLines(TotlList, TfTotalLines(m_info), m_tot.Current);
            PutTotlView();
            MarkModified();
        });
    connect(TotlNameEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (QListWidgetItem* line = TotlList->currentItem())
            line->setText(text);
        MarkModified();
    });
    // textChanged is used here, unlike the other edits, because the expression is also set by the
    // program: the field chooser below and the formula wizard both call setText. This one handler
    // then updates the check button and marks the form changed for typing and for choosing alike.
    // The isEnabled test keeps the check button off while the sheet is disabled.
    connect(TotlExprEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_tot.ExpressionTyped(text);
        TotlExprCheckBtn->setEnabled(m_tot.V.CheckEnabled && TotlExprEdit->isEnabled());
        MarkModified();
    });
    // The field is inserted in its formula form, together with the table's alias. AppendToEdit
    // sets the text with signals on, so the handler above does the marking.
    ChooseOnRightPress(TotlExprEdit, [this] {
        if (const TTblField* f = SelectTableField(m_tblInfo, this, QString()))
            AppendToEdit(TotlExprEdit, FieldInFormula(m_tblInfo.Alias, f->Alias));
    });
    connect(TotlExprWizardBtn, &QPushButton::clicked, this, [this] { TotlFormula(true); });
    connect(TotlExprCheckBtn, &QPushButton::clicked, this, [this] { TotlFormula(false); });
    for (QLineEdit* e : {TotlFormatEdit, TotlFormatForNullEdit, TotlFormatForNegEdit})
        connect(e, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    connect(TotalsMode, &QComboBox::activated, this, [this] { MarkModified(); });
    return page;
}

// Builds the tool button page with the events group under it. Edits of a button are not stored row
// by row as on the other pages: they are marked as pending through ToolChanged and written by
// CommitToolButton, which may refuse them.
QWidget* TTfEditForm::BuildTools()
{
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    auto* layout = new QHBoxLayout;
    layout->addLayout(ListColumn(ToolsList, NewToolBtn, QStringLiteral("&Добавить"), DelToolBtn, UpToolBtn,
                                 DownToolBtn),
                      2);
    ToolPropPage = new QTabWidget;
    // "Кнопка".
    auto* button = new QWidget;
    auto* bg = new QGridLayout(button);
    bg->addWidget(new QLabel(QStringLiteral("Идентификатор:")), 0, 0);
    ToolIDEdit = new QLineEdit;
    ToolIDBtn = new QPushButton(QStringLiteral("Стандартные кнопки"));
    bg->addWidget(ToolIDEdit, 0, 1);
    bg->addWidget(ToolIDBtn, 0, 2);
    bg->addWidget(new QLabel(QStringLiteral("Текст подсказки:")), 1, 0);
    ToolHintEdit = new QLineEdit;
    bg->addWidget(ToolHintEdit, 1, 1, 1, 2);
    auto* pict = new QGroupBox(QStringLiteral(" Рисунок "));
    auto* pg = new QGridLayout(pict);
    PictBtn = new QPushButton;
    PictBtn->setIconSize(QSize(32, 16));
    PictBtn->setFixedSize(48, 28);
    pg->addWidget(PictBtn, 0, 0, 2, 1);
    pg->addWidget(new QLabel(QStringLiteral("Вариантов:")), 0, 1);
    PictNumGlyphsEdit = new QLineEdit;
    PictNumGlyphsEdit->setMaximumWidth(50);
    pg->addWidget(PictNumGlyphsEdit, 0, 2);
    PictLoadBtn = new QPushButton(QStringLiteral("Загрузить"));
    PictCopyBtn = new QPushButton(QStringLiteral("Копировать"));
    PictPasteBtn = new QPushButton(QStringLiteral("Вставить"));
    pg->addWidget(PictLoadBtn, 1, 1);
    pg->addWidget(PictCopyBtn, 1, 2);
    pg->addWidget(PictPasteBtn, 1, 3);
    bg->addWidget(pict, 2, 0, 1, 3);
    ToolDisableChkBx = new QCheckBox(QStringLiteral("не показывать в панели инструментов"));
    cbHideWhenReadOnly = new QCheckBox(QStringLiteral("скрыть, если форма открыта только  для чтения"));
    bg->addWidget(ToolDisableChkBx, 3, 0, 1, 3);
    bg->addWidget(cbHideWhenReadOnly, 4, 0, 1, 3);
    bg->setRowStretch(5, 1);
    ToolPropPage->addTab(button, QStringLiteral("Кнопка"));
    // "Действие".
    auto* action = new QWidget;
    auto* av = new QVBoxLayout(action);
    auto* kinds = new QHBoxLayout;
    // The order of these names, of the pages added to ActionNoteBook below and of the
    // TTfToolAction values must agree, since one number serves for all three: button 3, "таблица",
    // is cast to the action with value 3 and opens page 3, DetailTabs.
    const QString kindNames[] = {QStringLiteral("нет"), QStringLiteral("процедура"), QStringLiteral("программа"),
                                 QStringLiteral("таблица")};
    for (int k = 0; k < 4; ++k) {
        ActionBtn[k] = new QRadioButton(kindNames[k]);
        kinds->addWidget(ActionBtn[k]);
    }
    kinds->addStretch();
    av->addLayout(kinds);
    ActionNoteBook = new QStackedWidget;
    ActionNoteBook->addWidget(new QWidget); // "BPNull"
    auto* alias = new QWidget;              // "BPAlias"
    auto* ag = new QGridLayout(alias);
    edBPName = new QLineEdit;
    edBPName->setReadOnly(true);
    btBPName = new QPushButton(QStringLiteral("..."));
    btnEdit = new QPushButton(QStringLiteral("Редактировать"));
    ag->addWidget(new QLabel(QStringLiteral("Процедура:")), 0, 0);
    ag->addWidget(edBPName, 0, 1);
    ag->addWidget(btBPName, 0, 2);
    ag->addWidget(btnEdit, 1, 2);
    ag->setRowStretch(2, 1);
    ActionNoteBook->addWidget(alias);
    Memo1 = new QPlainTextEdit; // "BPText"
    ActionNoteBook->addWidget(Memo1);
    DetailTabs = new QTabWidget; // "BPDetail"
    auto* choose = new QWidget;
    auto* cg = new QGridLayout(choose);
    LinkTFDetail = new QLineEdit;
    LinkTFDetail->setReadOnly(true);
    btTFDetail = new QPushButton(QStringLiteral("..."));
    cg->addWidget(new QLabel(QStringLiteral("Подчиненная табл. форма:")), 0, 0);
    cg->addWidget(LinkTFDetail, 0, 1);
    cg->addWidget(btTFDetail, 0, 2);
    cbDetailReadonly = new QCheckBox(QStringLiteral("всегда открывать только для чтения"));
    cbInheritReadOnly = new QCheckBox(QStringLiteral("наследовать режим от основной формы"));
    cg->addWidget(cbDetailReadonly, 1, 0, 1, 3);
    cg->addWidget(cbInheritReadOnly, 2, 0, 1, 3);
    cg->addWidget(new QLabel(QStringLiteral("Формула для вычисления заголовка")), 3, 0, 1, 3);
    DetailCaptionEdit = new QLineEdit;
    cg->addWidget(DetailCaptionEdit, 4, 0, 1, 3);
    cg->setRowStretch(5, 1);
    // This tab is index 0 and the key fields tab is index 1; CommitToolButton and ChooseDetailKey
    // open them by these numbers.
    DetailTabs->addTab(choose, QStringLiteral("Выбор формы"));
    auto* keys = new QWidget;
    auto* kg = new QGridLayout(keys);
    kg->addWidget(new QLabel(QStringLiteral("Ключевые поля в основной табл.форме")), 0, 0, 1, 2);
    MasterKeyEdit = new QLineEdit;
    btMasterKey = new QPushButton(QStringLiteral("..."));
    kg->addWidget(MasterKeyEdit, 1, 0);
    kg->addWidget(btMasterKey, 1, 1);
    kg->addWidget(new QLabel(QStringLiteral("Ключевые поля в подчиненной табл.форме")), 2, 0, 1, 2);
    DetailKeyEdit = new QLineEdit;
    btDetailKey = new QPushButton(QStringLiteral("..."));
    kg->addWidget(DetailKeyEdit, 3, 0);
    kg->addWidget(btDetailKey, 3, 1);
    kg->setRowStretch(4, 1);
    DetailTabs->addTab(keys, QStringLiteral("Ключевые поля"));
    ActionNoteBook->addWidget(DetailTabs);
    av->addWidget(ActionNoteBook, 1);
    ToolPropPage->addTab(action, QStringLiteral("Действие"));
    // "Пункт меню".
    auto* menu = new QWidget;
    auto* mg = new QGridLayout(menu);
    LocalMenuChkBox = new QCheckBox(QStringLiteral("Локальное меню"));
    HotKeyLabel = new QLabel(QStringLiteral("Горячая клавиша"));
    HotKeyCmb = new QKeySequenceEdit;
    mg->addWidget(LocalMenuChkBox, 0, 0, 1, 2);
    mg->addWidget(HotKeyLabel, 1, 0);
    mg->addWidget(HotKeyCmb, 1, 1);
    mg->setRowStretch(2, 1);
    ToolPropPage->addTab(menu, QStringLiteral("Пункт меню"));
    layout->addWidget(ToolPropPage, 5);
    outer->addLayout(layout, 3);
    outer->addWidget(BuildEvents(), 2);

    // The highlight has already moved when this runs, while m_tool still holds the old button. If
    // that button is refused, the row is put back without a signal, so the list again agrees with
    // the property tabs.
    connect(ToolsList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row == m_tool.Current)
            return;
        if (!CommitToolButton()) {
            QSignalBlocker block(ToolsList);
            ToolsList->setCurrentRow(m_tool.Current);
            return;
        }
        SelectTool(row);
    });
    // Leaving the property tabs for another control of the editor commits the
    // button. The list, its buttons, the page tabs and the frame's buttons
    // commit (or, for delete, drop) it themselves; other windows are no exit.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // The first test drops what is no real exit: focus going to or coming from no widget (as
        // when another program is activated), another window such as a chooser opened from these
        // tabs, a move within the tabs, and a click on a tab bar.
        if (!now || !old || m_committingOnExit || now->window() != this || !ToolPropPage->isAncestorOf(old) ||
            ToolPropPage->isAncestorOf(now) || qobject_cast<QTabBar*>(now))
            return;
        for (QWidget* own : {static_cast<QWidget*>(ToolsList), static_cast<QWidget*>(NewToolBtn),
                             static_cast<QWidget*>(DelToolBtn), static_cast<QWidget*>(UpToolBtn),
                             static_cast<QWidget*>(DownToolBtn), static_cast<QWidget*>(OkBtn),
                             static_cast<QWidget*>(CancelBtn), static_cast<QWidget*>(SaveBtn),
                             static_cast<QWidget*>(TestBtn), static_cast<QWidget*>(HelpBtn)})
            if (now == own)
                return;
        // CommitToolButton can open a box and move the focus, and each of these raises
        // focusChanged again. The flag keeps such a nested call from starting a second commit. The
        // result is not needed here, because a refused commit has already led the user back to the
        // control at fault.
        m_committingOnExit = true;
        CommitToolButton();
        m_committingOnExit = false;
    });
    // The pending button must be accepted before Add, which makes the new button current and would
    // leave the old one's edits behind.
    connect(NewToolBtn, &QPushButton::clicked, this, [this] {
        if (!CommitToolButton())
            return;
        m_tool.Add();
        FillLines(ToolsList, TfToolLines(m_info), m_tool.Current);
        PutToolView();
        ToolPropPage->setCurrentIndex(0);
        ToolHintEdit->setFocus();
        MarkModified();
    });
    connect(DelToolBtn, &QPushButton::clicked, this, [this] {
        if (!m_tool.Item() || !DelToolBtn->isEnabled())
            return;
        // Deleting does not commit first, so a button whose settings would be refused can still be
        // removed. This is also why the focus handler above leaves DelToolBtn out.
        if (ShowOwnedMessageBox(this, QStringLiteral("Удалить описание кнопки?"), QStringLiteral("Внимание"),
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        m_tool.Delete();
        FillLines(ToolsList, TfToolLines(m_info), m_tool.Current);
        PutToolView();
        MarkModified();
    });
    for (auto [b, delta] : {std::pair{UpToolBtn, -1}, std::pair{DownToolBtn, 1}})
        connect(b, &QPushButton::clicked, this, [this, delta] {
            if (!CommitToolButton() || !m_tool.Move(delta))
                return;
            FillLines(ToolsList, TfToolLines(m_info), m_tool.Current);
            PutToolView();
            MarkModified();
        });
    connect(ToolHintEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The list line and the tooltip follow the typing at once, although the hint itself
        // reaches the description only with the commit.
        if (QListWidgetItem* line = ToolsList->currentItem())
            line->setText(text);
        PictBtn->setToolTip(text + u'|');
        ToolChanged(true);
    });
    connect(ToolIDEdit, &QLineEdit::textEdited, this, [this] { ToolChanged(true); });
    connect(ToolIDBtn, &QPushButton::clicked, this, [this] { ChooseStandardButton(); });
    connect(PictNumGlyphsEdit, &QLineEdit::textEdited, this, [this] { ToolChanged(true); });
    // Typing merely marks the button as changed; the count is taken and the picture cut anew when
    // the edit is finished, so a half-typed number does not redraw the picture.
    connect(PictNumGlyphsEdit, &QLineEdit::editingFinished, this, [this] {
        m_tool.V.GlyphCount = TfGlyphCountOfText(PictNumGlyphsEdit->text());
        ShowPicture();
    });
    connect(PictLoadBtn, &QPushButton::clicked, this, [this] { LoadPicture(); });
    connect(PictCopyBtn, &QPushButton::clicked, this, [this] { CopyGlyphToClipboard(PictBtn); });
    connect(PictPasteBtn, &QPushButton::clicked, this, [this] { PastePicture(); });
    connect(ToolDisableChkBx, &QCheckBox::clicked, this, [this] { ToolChanged(true); });
    connect(cbHideWhenReadOnly, &QCheckBox::clicked, this, [this] { ToolChanged(false); });
    for (int k = 0; k < 4; ++k)
        connect(ActionBtn[k], &QRadioButton::clicked, this, [this, k] {
            // The typed values are collected first, so that ActionChosen works on what is on
            // screen. The radio buttons themselves are not read by ReadToolView: the action enters
            // the view through this call.
            ReadToolView();
            if (m_tracking)
                m_tool.ActionChosen(static_cast<TTfToolAction>(k));
            ActionNoteBook->setCurrentIndex(k);
            DetailTabs->setCurrentIndex(0);
            MarkModified();
        });
    connect(btBPName, &QPushButton::clicked, this, [this] { ChooseProcedure(edBPName); });
    ChooseOnRightPress(edBPName, [this] { ChooseProcedure(edBPName); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { EditProcedure(edBPName); });
    // QPlainTextEdit has no signal for typing alone, so this also fires when the program sets the
    // text. PutToolView blocks it for that reason, and ToolChanged ignores it while m_tracking is
    // off.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { ToolChanged(true); });
    connect(btTFDetail, &QPushButton::clicked, this, [this] { ChooseDetailForm(); });
    ChooseOnRightPress(LinkTFDetail, [this] { ChooseDetailForm(); });
    // The "inherit" box depends on this one. Just that box is refreshed from the view instead of
    // the whole page; its enabled state also takes in cbDetailReadonly, which is disabled together
    // with the tabs.
    connect(cbDetailReadonly, &QCheckBox::clicked, this, [this](bool on) {
        ReadToolView();
        m_tool.DetailReadOnlyClicked(on);
        PutChecked(cbInheritReadOnly, m_tool.V.InheritReadOnly);
        cbInheritReadOnly->setEnabled(m_tool.V.InheritEnabled && cbDetailReadonly->isEnabled());
        MarkModified();
    });
    connect(cbInheritReadOnly, &QCheckBox::clicked, this, [this] { ToolChanged(false); });
    connect(btMasterKey, &QPushButton::clicked, this, [this] { ChooseMasterKey(false); });
    ChooseOnRightPress(MasterKeyEdit, [this] { ChooseMasterKey(true); });
    connect(btDetailKey, &QPushButton::clicked, this, [this] { ChooseDetailKey(); });
    ChooseOnRightPress(DetailKeyEdit, [this] { ChooseDetailKey(); });
    for (QLineEdit* e : {MasterKeyEdit, DetailKeyEdit, DetailCaptionEdit})
        connect(e, &QLineEdit::textEdited, this, [this] { ToolChanged(true); });
    // LocalMenuClicked may change what the view says about the hot key, so the page is shown again
    // in full. Reading the controls first keeps the other edits through that refresh.
    connect(LocalMenuChkBox, &QCheckBox::clicked, this, [this](bool on) {
        ReadToolView();
        m_tool.LocalMenuClicked(on);
        PutToolView();
        MarkModified();
    });
    // ReadToolView does not read the hot key, so this handler is how a key typed by the user gets
    // into the view that CommitToolButton works on.
    connect(HotKeyCmb, &QKeySequenceEdit::editingFinished, this, [this] {
        m_tool.V.HotKey = ShortCutOfSequence(HotKeyCmb->keySequence());
        ToolChanged(false);
    });
    return page;
}

// Builds the events group. The events are a fixed list: there is nothing to add, delete or move,
// and the row number in EvList is the event number given to m_ev.Show.
QWidget* TTfEditForm::BuildEvents()
{
    auto* group = new QGroupBox(QStringLiteral("Реакция на события"));
    auto* layout = new QHBoxLayout(group);
    EvList = new QListWidget;
    EvList->addItems(TfEventNames());
    layout->addWidget(EvList, 2);
    auto* right = new QVBoxLayout;
    auto* kinds = new QHBoxLayout;
    // The kind's number is both the position of the radio button and the page of EventOptNoteBook:
    // 0 nothing, 1 a procedure by its alias, 2 the procedure's text.
    const QString names[] = {QStringLiteral("нет"), QStringLiteral("псевдоним"), QStringLiteral("текст")};
    for (int k = 0; k < 3; ++k) {
        EventKindBtn[k] = new QRadioButton(names[k]);
        kinds->addWidget(EventKindBtn[k]);
    }
    kinds->addStretch();
    right->addLayout(kinds);
    EventOptNoteBook = new QStackedWidget;
    EventOptNoteBook->addWidget(new QWidget); // "PageNull"
    auto* alias = new QWidget;                // "AliasBP"
    auto* ag = new QGridLayout(alias);
    edEventBPName = new QLineEdit;
    edEventBPName->setReadOnly(true);
    btEventBPName = new QPushButton(QStringLiteral("..."));
    btnEventEdit = new QPushButton(QStringLiteral("Редактировать"));
    ag->addWidget(edEventBPName, 0, 0);
    ag->addWidget(btEventBPName, 0, 1);
    ag->addWidget(btnEventEdit, 1, 1);
    ag->setRowStretch(2, 1);
    EventOptNoteBook->addWidget(alias);
    Memo2 = new QPlainTextEdit; // "SourceBP"
    EventOptNoteBook->addWidget(Memo2);
    right->addWidget(EventOptNoteBook, 1);
    RadioError = new QGroupBox(QStringLiteral(" При ошибке "));
    auto* re = new QHBoxLayout(RadioError);
    RadioErrorBtn[0] = new QRadioButton(QStringLiteral("игнорировать"));
    RadioErrorBtn[1] = new QRadioButton(QStringLiteral("блокировать"));
    re->addWidget(RadioErrorBtn[0]);
    re->addWidget(RadioErrorBtn[1]);
    right->addWidget(RadioError);
    layout->addLayout(right, 5);

    // SaveEvent writes to the event m_ev still holds, so it has to come before SelectEvent moves
    // on to the new row.
    connect(EvList, &QListWidget::currentRowChanged, this, [this](int row) {
        SaveEvent();
        SelectEvent(row);
    });
    for (int k = 0; k < 3; ++k)
        connect(EventKindBtn[k], &QRadioButton::clicked, this, [this, k] {
            // The alias and text on screen are taken into the view before the kind changes, since
            // PutEventView then rewrites all of the group's controls from that view.
            ReadEventView();
            m_ev.KindChosen(k, m_tracking);
            PutEventView();
            MarkModified();
        });
    // The error choice is stored at the click, without waiting for the next SaveEvent.
    for (QRadioButton* b : RadioErrorBtn)
        connect(b, &QRadioButton::clicked, this, [this] {
            ReadEventView();
            m_ev.StoreErrorChoice();
            MarkModified();
        });
    connect(btEventBPName, &QPushButton::clicked, this, [this] { ChooseProcedure(edEventBPName); });
    ChooseOnRightPress(edEventBPName, [this] { ChooseProcedure(edEventBPName); });
    connect(btnEventEdit, &QPushButton::clicked, this, [this] { EditProcedure(edEventBPName); });
    connect(Memo2, &QPlainTextEdit::textChanged, this, [this] { MarkModified(); });
    return group;
}

// ---- Loading and storing

void TTfEditForm::LoadListPages()
{
    // Fills all the list pages from m_info. Each page goes the same way: the editor's Show picks
    // the first item, or -1 when there is none, FillLines draws the list with the editor's
    // Current, and Put...View copies the view to the controls. m_tracking is off throughout, so
    // that the filling does not count as the user's change, and gets its earlier value back at the
    // end.
    const bool tracking = m_tracking;
    m_tracking = false;
    // Set before the first Show, so that the views are made with the right mode from the start.
    m_cond.ReadOnlyMode = m_ord.ReadOnlyMode = m_tot.ReadOnlyMode = m_tool.ReadOnlyMode = m_readOnly;
    PutChecked(cbAllColumnFilter, m_info.FilterAllColumns);
    m_cond.SetAllColumns(m_info.FilterAllColumns, false);
    m_cond.Show(m_info.Conds.Count() ? 0 : -1);
    FillLines(CondList, TfCondLines(m_info), m_cond.Current);
    PutCondView();

    // The table has to be given before the index list is read and before an order is shown:
    // m_ord.Indexes is used right below to fill the combo box. Without a table item the editor
    // gets null.
    m_ord.SetTable(m_tblItem ? &m_tblInfo : nullptr);
    {
        QSignalBlocker block(OrderIndexCmb);
        OrderIndexCmb->clear();
        // The entries go in with the order of m_ord.Indexes, so the combo box position can serve
        // directly as V.Entry in PutOrderView, ReadOrderView and IndexChosen.
        for (const auto& entry : m_ord.Indexes)
            OrderIndexCmb->addItem(entry.Text);
    }
    m_ord.Show(m_info.Orders.Count() ? 0 : -1);
    FillLines(OrderList, TfOrderLines(m_info), m_ord.Current);
    PutOrderView();

    m_tot.Show(m_info.Totals.Count() ? 0 : -1);
    FillLines(TotlList, TfTotalLines(m_info), m_tot.Current);
    PutTotlView();

    m_tool.ReservedKeys = ReservedTfKeys();
    m_tool.KeyPurposes = TfKeyPurposes();
    // Looks up a procedure's caption for the two editors. For an alias the procedure manager does
    // not know it returns false and leaves the caption untouched.
    auto procCaption = [](const QString& alias, QString& caption) {
        const auto info = GlobalBPMan().FindInfo(alias);
        if (!info)
            return false;
        caption = info->Caption;
        return true;
    };
    // Both editors receive the lookup before their first Show below, so it is at hand when those
    // views are made.
    m_tool.ProcCaption = m_ev.ProcCaption = procCaption;
    m_ev.Show(0);
    {
        // m_ev already stands on event 0 here, but the controls do not show it yet. With signals
        // on, the row handler would run SaveEvent and store whatever the controls held before into
        // that event.
        QSignalBlocker block(EvList);
        EvList->setCurrentRow(0);
    }
    PutEventView();
    m_tool.Show(m_info.ToolBar.Count() ? 0 : -1);
    FillLines(ToolsList, TfToolLines(m_info), m_tool.Current);
    PutToolView();
    m_tracking = tracking;
}

// Writes the edits still in the controls to the description. Orders and tool buttons are left out
// because their saving can be refused: SaveOrder and CommitToolButton report that by their result,
// which this method has no way to pass on.
void TTfEditForm::StoreListPages()
{
    SaveCond();
    SaveTotl();
    SaveEvent();
}

void TTfEditForm::SetReadOnlyListPages()
{
    // The four item lists and the events list are not among these widgets, so a read-only form can
    // still be browsed row by row; it is the property sheets and the buttons that change something
    // which go off.
    for (QWidget* w : {static_cast<QWidget*>(CondDefSheet), static_cast<QWidget*>(OrderDefSheet),
                       static_cast<QWidget*>(TotlDefSheet), static_cast<QWidget*>(NewCondBtn),
                       static_cast<QWidget*>(DelCondBtn), static_cast<QWidget*>(CondMovUpBtn),
                       static_cast<QWidget*>(CondMovDownBtn), static_cast<QWidget*>(NewOrderBtn),
                       static_cast<QWidget*>(DelOrderBtn), static_cast<QWidget*>(OrderMovUpBtn),
                       static_cast<QWidget*>(OrderMovDownBtn), static_cast<QWidget*>(NewTotlBtn),
                       static_cast<QWidget*>(DelTotlBtn), static_cast<QWidget*>(TotlMovUpBtn),
                       static_cast<QWidget*>(TotlMovDownBtn), static_cast<QWidget*>(NewToolBtn),
                       static_cast<QWidget*>(DelToolBtn), static_cast<QWidget*>(UpToolBtn),
                       static_cast<QWidget*>(DownToolBtn), static_cast<QWidget*>(cbAllColumnFilter),
                       static_cast<QWidget*>(ToolPropPage), static_cast<QWidget*>(EventKindBtn[0]),
                       static_cast<QWidget*>(EventKindBtn[1]), static_cast<QWidget*>(EventKindBtn[2]),
                       static_cast<QWidget*>(btEventBPName), static_cast<QWidget*>(btnEventEdit)})
        w->setEnabled(false);
    Memo1->setReadOnly(true);
    // The event text is made read-only and not disabled, so a long procedure can still be scrolled
    // and copied.
    Memo2->setReadOnly(true);
}

// ---- Conditions

void TTfEditForm::PutCondView()
{
    // The old value is kept and put back instead of setting true, because this method is also
    // called from SelectCond and LoadListPages, which have switched tracking off for longer than
    // this call.
    const bool tracking = m_tracking;
    m_tracking = false;
    const TTfCondView& v = m_cond.V;
    const bool edit = !m_readOnly;
    // With no condition selected V.On is false and both tabs go grey; ReadCondView then refuses to
    // read them, so their empty contents cannot reach an item.
    CondPage->setEnabled(v.On);
    PutText(CondNameEdit, v.Name);
    PutText(CondFieldsEdit, v.Fields);
    CondFieldsEdit->setCursorPosition(int(v.Fields.size()));
    CondFieldsEdit->setEnabled(v.FieldsEnabled);
    CondFieldsLabel->setEnabled(v.FieldsEnabled);
    CondFieldsBtn->setEnabled(v.FieldsEnabled && edit);
    PutChecked(IsDopCallLookup, v.Lookup);
    DopPanel->setVisible(v.Lookup);
    {
        // The two buttons share a parent and exclude each other. Qt ignores unchecking the checked
        // one of such a pair; it is checking the other that clears it, so exactly one ends up on
        // whichever line comes first.
        QSignalBlocker a(DopTFormRBtn), b(DopQFormRBtn);
        DopTFormRBtn->setChecked(v.Source != 2);
        DopQFormRBtn->setChecked(v.Source == 2);
    }
    DopLinkTfLabel->setText(v.FormLabel);
    DopLinkFieldLabel->setText(v.FieldLabel);
    PutText(DopLinkTfEdit, v.AliasText);
    PutText(DopLinkFieldEdit, v.FieldText);
    DopSourceStack->setCurrentIndex(v.Source == 2 ? 1 : 0);
    // A newly shown form link starts on the key restriction tab; for a query the tabs are hidden
    // and left as they are.
    if (v.Source != 2)
        DopExprPages->setCurrentIndex(0);
    PutText(DopLookupRestrictExprEdit, v.Restriction);
    PutChecked(DopLookupRestrictPrefixChkBx, v.Prefix);
    PutText(DopLookupFilterExprEdit, v.Filter);
    PutText(DopFormCaptionEdit, v.Caption);
    DopParamsLabel->setText(v.ParamsCount);
    DopMacrosLabel->setText(v.MacrosCount);
    DopQueryBox->setEnabled(v.QueryBox);
    DopParamsBtn->setEnabled(v.ParamsButton);
    DopMacrosBtn->setEnabled(v.MacrosButton);
    DopQueryEditBtn->setEnabled(v.QueryButtons);
    DopQueryTestBtn->setEnabled(v.QueryButtons);
    DopLinkTfBtn->setEnabled(edit);
    DopLinkFieldBtn->setEnabled(edit);
    PutChecked(CallDopLookupEvent, v.CallEvent);
    DelCondBtn->setEnabled(v.DeleteEnabled);
    CondMovUpBtn->setEnabled(v.MoveEnabled);
    CondMovDownBtn->setEnabled(v.MoveEnabled);
    m_tracking = tracking;
}

void TTfEditForm::ReadCondView()
{
    TTfCondView& v = m_cond.V;
    // Copies the controls into the view, not yet into the item; Store does that. The source and
    // the "реакция на вызов справочника" flag are not read here, since their own click handlers
    // keep them up to date. With nothing selected the view is left alone.
    if (!v.On)
        return;
    v.Name = CondNameEdit->text();
    v.Fields = CondFieldsEdit->text();
    v.Lookup = IsDopCallLookup->isChecked();
    v.AliasText = DopLinkTfEdit->text();
    v.FieldText = DopLinkFieldEdit->text();
    v.Restriction = DopLookupRestrictExprEdit->text();
    v.Prefix = DopLookupRestrictPrefixChkBx->isChecked();
    v.Filter = DopLookupFilterExprEdit->text();
    v.Caption = DopFormCaptionEdit->text();
}

// Shows another condition and opens its description tab. It does not save the previous one: the
// caller must run SaveCond first, as the list handler does.
void TTfEditForm::SelectCond(int row)
{
    const bool tracking = m_tracking;
    m_tracking = false;
    m_cond.Show(row);
    CondPage->setCurrentIndex(0);
    PutCondView();
    m_tracking = tracking;
}

void TTfEditForm::SaveCond()
{
    // Without a selected item there is nothing to store into, and a read-only form must not change
    // its description. SaveCond never refuses, so callers go on without checking.
    if (m_readOnly || !m_cond.Item())
        return;
    ReadCondView();
    m_cond.Store();
}

void TTfEditForm::CondListKey(int key)
{
    if (m_readOnly)
        return;
    // The new condition becomes current inside Add, so the one on screen is saved before it. The
    // focus then goes to the name, ready to be typed.
    if (key == Qt::Key_Insert) {
        SaveCond();
        m_cond.Add();
        FillLines(CondList, TfCondLines(m_info), m_cond.Current);
        PutCondView();
        CondNameEdit->setFocus();
        MarkModified();
        return;
    }
    // What is not Insert is taken as Delete, so callers must pass just these two keys. The
    // button's state is tested too, because it carries the editor's decision on whether this
    // condition may be deleted.
    if (!DelCondBtn->isEnabled() || !m_cond.Item())
        return;
    if (ShowOwnedMessageBox(this, m_cond.Item()->Caption, QStringLiteral("Удалить условие?"),
                            MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL) != IDYES)
        return;
    // Delete also picks the item that becomes current, so the list is refilled with the new
    // Current and the controls are shown afterwards. No SaveCond in between: it would write the
    // deleted condition's text into its successor.
    m_cond.Delete();
    FillLines(CondList, TfCondLines(m_info), m_cond.Current);
    PutCondView();
    MarkModified();
}

void TTfEditForm::DopLinkTfBtnClick()
{
    if (m_readOnly || !m_cond.V.On)
        return;
    // Taken before the chooser because PutCondView at the end rewrites the page from the view.
    ReadCondView();
    DopLinkTfEdit->setFocus();
    if (m_cond.V.Source == 2) {
        try {
            // If the ChooseQueryName hook is set, it supplies the name in place of the dialog.
            const QString name = ChooseQueryName ? ChooseQueryName(this) : ChooseLookupQueryForm(this);
            if (name.isEmpty())
                return;
            // The query is loaded into a new object and given to the condition only once loading
            // has succeeded. An exception from LoadQuery thus leaves the condition with the query
            // it had.
            auto info = std::make_shared<TQueryInfo>();
            GlobalQueryMan().LoadQuery(name, *info);
            m_cond.QueryChosen(name, info);
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
            return;
        }
    } else {
        // The current link is passed as the starting selection. A cancelled choice gives a null
        // item and changes nothing.
        const TTfItemPtr item =
            m_man.SelectTableForm(this, m_info.Alias, true, AliasOfDisplayText(DopLinkTfEdit->text()));
        if (!item)
            return;
        m_cond.FormChosen(item);
    }
    PutCondView();
    MarkModified();
}

void TTfEditForm::DopLinkFieldBtnClick()
{
    if (m_readOnly || !m_cond.V.On)
        return;
    ReadCondView();
    const QString shown = DopLinkFieldEdit->text();
    const QString current = NameBeforeCaption(shown);
    // The fields offered depend on what the link leads to. A table form that can be found offers
    // its own columns, and this branch ends the method even on cancel, so no second chooser opens.
    // If the form is not found, the fields of the lookup table kept by the editor are offered;
    // with a query source, the fields of the query.
    if (m_cond.V.Source == 0)
        if (const TTfItemPtr item = m_man.FindItem(AliasOfDisplayText(DopLinkTfEdit->text()))) {
            QString caption;
            const QString name = SelectTfField(item, current, false, this, &caption, &m_man);
            if (!name.isEmpty()) {
                DopLinkFieldEdit->setText(TfDisplayText(name, caption));
                MarkModified();
            }
            return;
        }
    QString chosen;
    if (m_cond.V.Source == 0) {
        if (const TTblField* f = SelectTableField(m_cond.LookupTbl, this, current))
            chosen = f->Alias + FormatFieldCaptionSuffix(m_cond.LookupTbl, f->Alias);
    } else if (m_cond.Query) {
        if (const auto f = SelectQueryField(this, *m_cond.Query))
            chosen = TfDisplayText(f->Name, f->Description);
    }
    if (chosen.isEmpty())
        return;
    // The edit is read-only, so this text cannot come from typing and no textEdited follows; the
    // change is marked by hand. SaveCond later reads the field from this edit.
    DopLinkFieldEdit->setText(chosen);
    MarkModified();
}

void TTfEditForm::DopFormula(int which, bool build)
{
    // 0 restriction, 1 filter (over the lookup table's fields), 2 caption;
    // none of them sees the form's own table.
    QLineEdit* edits[] = {DopLookupRestrictExprEdit, DopLookupFilterExprEdit, DopFormCaptionEdit};
    if (which == 1)
        ExpressionTool(edits[which], &m_cond.LookupTbl, false, 3,
                       QStringLiteral("Формула должна возвращать логический тип."), build);
    else
        ExpressionTool(edits[which], nullptr, false, 1, QStringLiteral("Формула должна возвращать строковый тип."),
                       build);
}

// Serves the wizard and the check buttons of all formula edits. With build set it opens the
// formula editor and takes its text if it was accepted; otherwise it checks the text already in
// the edit. A caller gives the table whose fields may be used besides, whether the form's own
// fields count, and the result type with the message for a wrong one.
void TTfEditForm::ExpressionTool(QLineEdit* edit, const TTblInfo* second, bool ownFields, int required,
                                 const QString& wrongType, bool build)
{
    QString text = edit->text();
    int type = -1;
    if (build) {
        // The text and type are filled by the editor; on cancel the edit keeps its old formula.
        // The result type is passed on to the editor, so this branch does not compare it again.
        if (EditTblExpression(m_tblInfo, text, &type, this, second, ownFields, &m_info, m_man.Tables, required)) {
            edit->setText(text);
            MarkModified();
        }
        return;
    }
    text = text.trimmed();
    // An empty formula is not reported as a fault: there is nothing to check.
    if (text.isEmpty())
        return;
    // No message is shown on this path here; the focus merely returns to the formula.
    if (!CheckTblExpression(m_tblInfo, text, &type, nullptr, second, ownFields, &m_info, m_man.Tables)) {
        edit->setFocus();
        return;
    }
    // A formula can be correct and still unfit for its place. For example, the filter requires 3;
    // a valid formula that yields type 1 gets here and brings up the text about the logical type
    // instead of "Ошибок нет".
    if (type != required) {
        ShowOwnedMessageBox(this, wrongType, QStringLiteral("Ошибка"), MB_OK | MB_ICONHAND);
        edit->setFocus();
        return;
    }
    ShowOwnedMessageBox(this, QStringLiteral("Ошибок нет"), QStringLiteral("Проверка формулы"),
                        MB_OK | MB_ICONINFORMATION);
}

void TTfEditForm::ChooseCondField()
{
    // A right press on the edit also leads here, so the state that would disable the button is
    // tested again.
    if (m_readOnly || !CondFieldsEdit->isEnabled())
        return;
    CondFieldsEdit->setFocus();
    QString caption;
    QString name;
    // The columns as they are being edited, not as stored.
    TTblInfo fields;
    BuildTfFieldTable(m_tblInfo, m_info, fields, true);
    // The returned field belongs to the local table, so its name and caption are copied out. A
    // cancelled choice leaves the name empty and ends the method below.
    if (const TTblField* f = SelectTableField(fields, this, NameBeforeCaption(CondFieldsEdit->text()))) {
        name = f->FieldName;
        caption = f->Caption;
    }
    if (name.isEmpty())
        return;
    ReadCondView();
    // FieldChosen updates the field list in the view and says whether it named the condition as
    // well. In that case the name edit and the list line are both set by hand, because PutText
    // raises no signal that would carry the name to the list.
    const bool named = m_cond.FieldChosen(name, caption);
    PutText(CondFieldsEdit, m_cond.V.Fields);
    CondFieldsEdit->setCursorPosition(int(m_cond.V.Fields.size()));
    if (named) {
        PutText(CondNameEdit, m_cond.V.Name);
        CondNameEdit->setFocus();
        if (QListWidgetItem* line = CondList->currentItem())
            line->setText(m_cond.V.Name);
    }
    MarkModified();
}

void TTfEditForm::AllColumnFilterClicked()
{
    // Saved before SetAllColumns, which may change the set of conditions and with it the item the
    // controls belong to. The list is then refilled from the description, not patched.
    SaveCond();
    m_cond.SetAllColumns(cbAllColumnFilter->isChecked(), m_tracking);
    FillLines(CondList, TfCondLines(m_info), m_cond.Current);
    PutCondView();
    MarkModified();
}

void TTfEditForm::ColumnsChanged(int mode, const QString& oldName, const QString& newName)
{
    // Column changes concern the conditions only while the filter over all columns is on;
    // otherwise the user's own conditions stay as they are.
    if (!m_info.FilterAllColumns)
        return;
    // The edits on screen go into their condition before the editor reworks the list for the
    // changed column, and the refill afterwards shows the result with the editor's new Current.
    SaveCond();
    m_cond.ColumnsChanged(mode, oldName, newName);
    FillLines(CondList, TfCondLines(m_info), m_cond.Current);
    PutCondView();
}

// Opens the row colour settings. They are edited over a data set that is opened for this call
// alone, since the colour groups need real fields to be bound to.
void TTfEditForm::CondDrawBtnClick()
{
    if (m_info.Conds.Count() == 0) {
        ShowOwnedMessageBox(this, QStringLiteral("Для раскраски необходимо описать условия"), kPageCaption,
                            MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The colourings depend on the conditions, so the last edits are stored and the two are
    // brought into line before the copy is taken.
    SaveCond();
    TfRealignRowColors(m_info);
    try {
        // Declared before the data set on purpose: SetTfInfo receives the address of this copy,
        // and locals are destroyed in reverse order, so the copy outlives the table.
        TTfInfo copy;
        copy.Assign(m_info);
        TXTable table;
        table.SetTableAlias(copy.TblAlias);
        SetTfInfo(table, &copy);
        // Only the fields are wanted: no row is read.
        table.ServFilters.Add(QStringLiteral("1=2"));
        table.Open();
        // The pointer does not own the group. It points either at the table's first colour group
        // or, if there is none, at the one made below, which "made" keeps alive until the window
        // has closed.
        TCondGroup* templ = table.FormColorGroups[0].get();
        std::unique_ptr<TCondGroup> made;
        if (!templ) {
            made = std::make_unique<TCondGroup>();
            made->Assign(table.InitialGroup);
            // The substitute starts from the initial group but with the conditions switched off
            // and their values cleared, so it carries no filter of its own into the window as a
            // template.
            for (const auto& item : *made) {
                item->SwitchOff();
                item->Values.Clear();
            }
            made->BindFields(&table);
            templ = made.get();
        }
        // The description's colourings are edited over the data set's
        // fields, and let go of them before the data set goes, also when
        // the window fails.
        struct TUnbind {
            TTfInfo& Info;
            ~TUnbind()
            {
                for (auto& group : Info.RowColors)
                    if (group)
                        for (const auto& item : *group) {
                            item->Fields.fill(nullptr);
                            item->FieldCount = 0;
                        }
            }
        } unbind{m_info};
        // The guard above is already in place when the first group is bound, so even a failure
        // halfway through this loop leaves no field pointer in m_info. Being declared after the
        // table, the guard also runs before the table is destroyed.
        for (auto& group : m_info.RowColors)
            if (group)
                group->BindFields(&table);
        const bool changed =
            templ->EditColorSettings(table.SettingsBase, m_info.Alias + QStringLiteral("\\ROW_COLORS\\"),
                                     table.UserColorGroups, &m_info.RowColors, &table, templ, nullptr);
        if (changed)
            MarkModified();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

// ---- Sort orders

void TTfEditForm::PutOrderView()
{
    const bool tracking = m_tracking;
    m_tracking = false;
    const TTfOrderView& v = m_ord.V;
    // The delete and move buttons need both a selected order and an editable form; a new order
    // needs no selection, but there must be at least one index entry to build it on.
    const bool edit = v.On && !m_readOnly;
    OrderDefSheet->setEnabled(v.On && !m_readOnly);
    {
        QSignalBlocker block(OrderIndexCmb);
        OrderIndexCmb->setCurrentIndex(v.Entry);
    }
    PutText(OrderNameEdit, v.Name);
    PutText(IndexKeysEdit, v.Keys);
    PutChecked(OrderDefault, v.Default);
    PutChecked(PrefSearch, v.PrefSearch);
    RadioSearch->setEnabled(v.SearchEnabled && !m_readOnly);
    {
        QSignalBlocker a(RadioSearchBtn[0]), b(RadioSearchBtn[1]);
        // Any mode but 1 is shown as the first choice. Checking one button clears the other, so
        // one call is enough.
        RadioSearchBtn[v.SearchMode == 1 ? 1 : 0]->setChecked(true);
    }
    NewOrderBtn->setEnabled(!m_ord.Indexes.empty() && !m_readOnly);
    for (QPushButton* b : {DelOrderBtn, OrderMovUpBtn, OrderMovDownBtn})
        b->setEnabled(edit);
    m_tracking = tracking;
}

void TTfEditForm::ReadOrderView()
{
    TTfOrderView& v = m_ord.V;
    // With no order selected the view is left as it is. SearchMode is read back as 0 or 1, the
    // positions set up in BuildOrders.
    if (!v.On)
        return;
    v.Entry = OrderIndexCmb->currentIndex();
    v.Name = OrderNameEdit->text();
    v.Keys = IndexKeysEdit->text();
    v.Default = OrderDefault->isChecked();
    v.PrefSearch = PrefSearch->isChecked();
    v.SearchMode = RadioSearchBtn[1]->isChecked() ? 1 : 0;
}

// Shows an order without storing the one before it; callers go through SaveOrder first.
void TTfEditForm::SelectOrder(int row)
{
    const bool tracking = m_tracking;
    m_tracking = false;
    m_ord.Show(row);
    PutOrderView();
    m_tracking = tracking;
}

// Stores the order on screen and returns whether the caller may go on. A read-only form or an
// empty selection counts as success, because there is nothing that could be refused.
bool TTfEditForm::SaveOrder()
{
    if (m_readOnly || !m_ord.Item())
        return true;
    ReadOrderView();
    QString warning;
    // When Store refuses, the fault found by Check is reported and the focus goes to the index.
    // The caller must then stay on this order.
    if (!m_ord.Store(&warning)) {
        Report(m_ord.Check());
        OrderIndexCmb->setFocus();
        return false;
    }
    // A warning does not stop the saving. The controls are shown again before the box appears, so
    // that behind it the user sees the order as Store left it.
    if (!warning.isEmpty()) {
        PutOrderView();
        ShowOwnedMessageBox(this, warning, QString(), MB_OK | MB_ICONEXCLAMATION);
    }
    return true;
}

// Checks the sort orders against each other, not one at a time as SaveOrder does. On a fault it
// leads the user to the order concerned and returns false.
bool TTfEditForm::CheckOrderKeys()
{
    int first = -1, second = -1;
    const QString fault = TfOrderKeyFault(m_info.Orders, &first, &second);
    if (fault.isEmpty())
        return true;
    {
        // The page is switched without its signal, so whatever answers that signal does not run.
        // m_lastPage has to be set here by hand to agree with the page now shown.
        QSignalBlocker block(TfPage);
        TfPage->setCurrentIndex(static_cast<int>(TTfEditPage::Orders));
        m_lastPage = TfPage->currentIndex();
    }
    // Goes to the later of the two rows named by the fault, or to the first if there is just one:
    // with first 1 and second 3 it is row 3, with second -1 it is row 1. The list's signal is left
    // on here, because its handler is what loads the order into the controls.
    OrderList->setCurrentRow(second >= 0 ? second : first);
    ShowOwnedMessageBox(this, fault, QStringLiteral("Ошибка"), MB_OK | MB_ICONHAND);
    OrderNameEdit->setFocus();
    return false;
}

void TTfEditForm::ChooseSortField()
{
    if (m_readOnly || !m_ord.V.On)
        return;
    IndexKeysEdit->setFocus();
    // Besides the table's fields the chooser offers columns of the form itself. The entries hold
    // pointers to the columns in m_info, so they serve for this call and must not be kept.
    std::vector<TSortFieldEntry> further;
    for (const TTfColumn* column : TfSortFieldColumns(m_info))
        further.emplace_back(column->CalcName, column);
    const QString name = SelectSortField(m_tblInfo, this, NameBeforeCaption(IndexKeysEdit->text()), further);
    if (name.isEmpty())
        return;
    // The chosen field is added to the key list and does not replace it, so a key over several
    // fields is made by choosing several times.
    AppendToEdit(IndexKeysEdit, name);
    MarkModified();
}

// ---- Totals

void TTfEditForm::PutTotlView()
{
    const bool tracking = m_tracking;
    // Tracking is off and PutText blocks the signals, so showing an expression does not run the
    // handler that calls ExpressionTyped and marks the form changed.
    m_tracking = false;
    const TTfTotalView& v = m_tot.V;
    TotlDefSheet->setEnabled(v.On && !m_readOnly);
    PutText(TotlNameEdit, v.Name);
    PutText(TotlExprEdit, v.Expression);
    TotlExprEdit->setCursorPosition(int(v.Expression.size()));
    PutText(TotlFormatEdit, v.Main);
    PutText(TotlFormatForNullEdit, v.Zero);
    PutText(TotlFormatForNegEdit, v.Negative);
    TotlExprWizardBtn->setEnabled(v.On && !m_readOnly);
    TotlExprCheckBtn->setEnabled(v.CheckEnabled);
    for (QPushButton* b : {DelTotlBtn, TotlMovUpBtn, TotlMovDownBtn})
        b->setEnabled(v.On && !m_readOnly);
    m_tracking = tracking;
}

void TTfEditForm::ReadTotlView()
{
    TTfTotalView& v = m_tot.V;
    // Nothing is read while no total is selected, so blank controls do not overwrite the view.
    if (!v.On)
        return;
    v.Name = TotlNameEdit->text();
    v.Expression = TotlExprEdit->text();
    v.Main = TotlFormatEdit->text();
    v.Zero = TotlFormatForNullEdit->text();
    v.Negative = TotlFormatForNegEdit->text();
}

void TTfEditForm::SelectTotl(int row)
{
    const bool tracking = m_tracking;
    m_tracking = false;
    m_tot.Show(row);
    PutTotlView();
    m_tracking = tracking;
}

// Stores the total on screen if there is one and the form may be changed. It has no way to refuse,
// in contrast to SaveOrder.
void TTfEditForm::SaveTotl()
{
    if (m_readOnly || !m_tot.Item())
        return;
    ReadTotlView();
    m_tot.Store();
}

void TTfEditForm::TotlFormula(bool build)
{
    // A total works over the form's own fields, hence the true, and needs a numeric result, for
    // which the required type is 0.
    ExpressionTool(TotlExprEdit, nullptr, true, 0, QStringLiteral("Формула должна возвращать числовой тип."), build);
}

// ---- Tool buttons

void TTfEditForm::ShowPicture()
{
    // Draws the button's picture from the view, or from the stored item while the view has none of
    // its own.
    QImage image;
    const TTfToolItem* b = m_tool.Item();
    // The last branch makes a temporary, so the whole expression gives a temporary copy. Binding
    // it to a const reference keeps it alive to the end of the method.
    const QByteArray& data = !m_tool.V.Glyph.isEmpty() ? m_tool.V.Glyph : b ? b->Glyph : QByteArray();
    if (!data.isEmpty())
        image.loadFromData(data, "BMP");
    if (image.isNull()) {
        PictBtn->setIcon(QIcon());
    } else {
        // The first variant is the picture the button shows.
        const int n = std::max(1, m_tool.V.GlyphCount);
        PictBtn->setIcon(QPixmap::fromImage(image.copy(0, 0, image.width() / n, image.height())));
    }
    PictCopyBtn->setEnabled(!image.isNull() && image.height() > 0 && !m_readOnly);
}

void TTfEditForm::PutToolView()
{
    const bool tracking = m_tracking;
    m_tracking = false;
    // The button editor has a tracking flag of its own, switched off along with the form's, so
    // that filling the controls does not make the button pending. Unlike m_tracking it is simply
    // set to true at the end, not restored.
    m_tool.Tracking = false;
    const TTfToolView& v = m_tool.V;
    const bool edit = v.On && !m_readOnly;
    ToolPropPage->setEnabled(v.On && !m_readOnly);
    PutText(ToolIDEdit, v.Id);
    PutText(ToolHintEdit, v.Hint);
    ToolIDEdit->setEnabled(v.IdEnabled);
    ToolIDBtn->setEnabled(v.IdEnabled);
    PictBtn->setToolTip(v.On ? v.Hint + u'|' : QString());
    // Without a selected button the count is left blank, where a number would suggest that there
    // is a picture to divide.
    PutText(PictNumGlyphsEdit, v.On ? QString::number(v.GlyphCount) : QString());
    ShowPicture();
    PutChecked(ToolDisableChkBx, v.Hidden);
    PutChecked(cbHideWhenReadOnly, v.HideWhenReadOnly);
    // The action's value is used as the index of both the radio button and the notebook page; see
    // the order set up in BuildTools.
    const int kind = static_cast<int>(v.Action);
    for (int k = 0; k < 4; ++k) {
        QSignalBlocker block(ActionBtn[k]);
        ActionBtn[k]->setChecked(k == kind);
    }
    ActionNoteBook->setCurrentIndex(kind);
    PutText(edBPName, v.AliasText);
    {
        // setPlainText raises textChanged, and the handler on this memo would report a change.
        QSignalBlocker block(Memo1);
        Memo1->setPlainText(v.ProcText);
    }
    PutText(LinkTFDetail, v.DetailText);
    PutText(MasterKeyEdit, v.MasterKeys);
    PutText(DetailKeyEdit, v.DetailKeys);
    PutText(DetailCaptionEdit, v.DetailCaption);
    PutChecked(cbDetailReadonly, v.DetailReadOnly);
    PutChecked(cbInheritReadOnly, v.InheritReadOnly);
    cbInheritReadOnly->setEnabled(v.InheritEnabled && edit);
    PutChecked(LocalMenuChkBox, v.LocalMenu);
    {
        QSignalBlocker block(HotKeyCmb);
        HotKeyCmb->setKeySequence(SequenceOfShortCut(v.HotKey));
    }
    HotKeyCmb->setEnabled(v.HotKeyEnabled && edit);
    HotKeyLabel->setEnabled(v.HotKeyEnabled && edit);
    DelToolBtn->setEnabled(v.DeleteEnabled);
    UpToolBtn->setEnabled(edit);
    DownToolBtn->setEnabled(edit);
    PictLoadBtn->setEnabled(edit);
    PictPasteBtn->setEnabled(edit);
    m_tool.Tracking = true;
    m_tracking = tracking;
}

void TTfEditForm::ReadToolView()
{
    TTfToolView& v = m_tool.V;
    // Copies the controls into the view without storing them in the button. The action, the hot
    // key and the picture are not read: they enter the view from their own handlers. Code that
    // sets a view field itself must call this first, or the control's old value would overwrite
    // it.
    if (!v.On)
        return;
    v.Id = ToolIDEdit->text();
    v.Hint = ToolHintEdit->text();
    v.GlyphCount = TfGlyphCountOfText(PictNumGlyphsEdit->text());
    v.Hidden = ToolDisableChkBx->isChecked();
    v.HideWhenReadOnly = cbHideWhenReadOnly->isChecked();
    v.AliasText = edBPName->text();
    v.ProcText = Memo1->toPlainText();
    v.DetailText = LinkTFDetail->text();
    v.MasterKeys = MasterKeyEdit->text();
    v.DetailKeys = DetailKeyEdit->text();
    v.DetailCaption = DetailCaptionEdit->text();
    v.DetailReadOnly = cbDetailReadonly->isChecked();
    v.InheritReadOnly = cbInheritReadOnly->isChecked();
    v.LocalMenu = LocalMenuChkBox->isChecked();
}

// Shows another button. Pending edits of the one before must have been committed already, since
// Show replaces the view that holds them.
void TTfEditForm::SelectTool(int row)
{
    const bool tracking = m_tracking;
    m_tracking = false;
    m_tool.Show(row);
    PutToolView();
    m_tracking = tracking;
}

void TTfEditForm::ToolChanged(bool raise)
{
    // Signals that come while the program itself fills the page stop here, so they neither make
    // the button pending nor mark the form changed.
    if (!m_tracking)
        return;
    m_tool.Changed(raise);
    MarkModified();
}

// Writes the pending button to the description and returns whether the caller may leave it. On a
// refusal it opens the page and tab where the fault lies, shows the message and puts the focus on
// the control.
bool TTfEditForm::CommitToolButton()
{
    if (m_readOnly || !m_tool.Pending)
        return true;
    ReadToolView();
    // The function passed in is the question Commit can ask about the hot key. It first brings the
    // hot key into view, so that the user sees what the question is about; a ConfirmHotKey hook
    // answers in place of the box if it is set. In the box Cancel is the default, so a hasty Enter
    // does not accept the key.
    const TTfToolFault f = m_tool.Commit([this](const QString& text) {
        {
            QSignalBlocker block(TfPage);
            TfPage->setCurrentIndex(static_cast<int>(TTfEditPage::Tools));
            m_lastPage = TfPage->currentIndex();
        }
        ToolPropPage->setCurrentIndex(2);
        HotKeyCmb->setFocus();
        if (ConfirmHotKey)
            return ConfirmHotKey(text);
        return ShowOwnedMessageBox(this, text, kPageCaption, MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDOK;
    });
    // The identifier in the view is shown again after Commit whether it succeeded or not, so the
    // edit agrees with what Commit left there.
    PutText(ToolIDEdit, m_tool.V.Id);
    if (!f) {
        // The line is found by the editor's Current and not by the list's current item: when the
        // commit is caused by a click on another row, the list already stands on that other row
        // and the wrong line would be renamed.
        if (QListWidgetItem* line = ToolsList->item(m_tool.Current))
            line->setText(m_tool.V.Hint);
        return true;
    }
    {
        // As in CheckOrderKeys, the page changes without its signal and m_lastPage is kept in step
        // by hand.
        QSignalBlocker block(TfPage);
        TfPage->setCurrentIndex(static_cast<int>(TTfEditPage::Tools));
        m_lastPage = TfPage->currentIndex();
    }
    // The tabs stand in the order button, action, menu item; a fault that names neither of the
    // first two belongs to the third.
    const int tab = f.Tab == TTfToolTab::Button ? 0 : f.Tab == TTfToolTab::Action ? 1 : 2;
    ToolPropPage->setCurrentIndex(tab);
    // The fields of the subordinate form lie on inner tabs. These must be opened as well, or the
    // focus set below would go to a control that is not visible.
    if (f.Focus == TTfToolFocus::DetailForm)
        DetailTabs->setCurrentIndex(0);
    else if (f.Focus == TTfToolFocus::MasterKeys || f.Focus == TTfToolFocus::DetailKeys)
        DetailTabs->setCurrentIndex(1);
    // A fault may come without a text. Then no box appears, but the tab and the focus are still
    // set and the commit still counts as refused.
    if (!f.Text.isEmpty())
        ShowOwnedMessageBox(this, f.Text, f.Caption, MB_OK | (f.Information ? MB_ICONINFORMATION : MB_ICONHAND));
    // The focus is set after the box has closed, so the closing box cannot take it back to where
    // it was before.
    QWidget* focus = nullptr;
    switch (f.Focus) {
    case TTfToolFocus::Id: focus = ToolIDEdit; break;
    case TTfToolFocus::HotKey: focus = HotKeyCmb; break;
    case TTfToolFocus::DetailForm: focus = LinkTFDetail; break;
    case TTfToolFocus::MasterKeys: focus = MasterKeyEdit; break;
    case TTfToolFocus::DetailKeys: focus = DetailKeyEdit; break;
    default: break;
    }
    if (focus)
        focus->setFocus();
    return false;
}

void TTfEditForm::ChooseStandardButton()
{
    if (m_readOnly || !m_tool.V.On)
        return;
    // The dialog starts from the identifier now in the edit. The table type stays empty when the
    // form has no table item.
    TStdButtonChoice choice;
    choice.Id = ToolIDEdit->text();
    QString typeName;
    if (m_tblItem)
        typeName = m_tblInfo.TableType;
    if (!SelectStandardButton(GlobalTTypeMan(), TfAliasEdit->text(), typeName, choice))
        return;
    // The order counts here: first the controls into the view, then the button made pending, then
    // the chosen values over them. Reading the controls later would bring back the old identifier
    // and hint.
    ReadToolView();
    m_tool.Changed(true);
    m_tool.V.Id = choice.Id;
    // A standard button without a hint leaves the user's own hint in place. The list line is set
    // here because PutToolView does not touch the list.
    if (!choice.Hint.isEmpty()) {
        m_tool.V.Hint = choice.Hint;
        if (QListWidgetItem* line = ToolsList->currentItem())
            line->setText(choice.Hint);
    }
    // A picture that comes with the choice has priority; otherwise it is fetched by its name from
    // the program's own bitmaps. If neither gives readable bitmap data, the button keeps the
    // picture it had.
    const QByteArray picture = !choice.Glyph.isEmpty() ? choice.Glyph : ProgramBitmap(choice.PictureName);
    QImage image;
    if (!picture.isEmpty() && image.loadFromData(picture, "BMP"))
        m_tool.PictureTaken(picture, image.width(), image.height());
    PutToolView();
    MarkModified();
}

void TTfEditForm::LoadPicture()
{
    if (m_readOnly || !m_tool.V.On)
        return;
    QString fileName;
    if (!ShowOpenFileDialog(fileName, QString(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, m_pictureFolder,
                            QStringLiteral("Bitmap files (*.bmp)|*.bmp"), 1, QStringLiteral("bmp")))
        return;
    // The folder is remembered as soon as a file has been picked, even if the file then turns out
    // to be unusable, so the next dialog opens in the same place.
    m_pictureFolder = QFileInfo(fileName).absolutePath();
    QByteArray data;
    try {
        data = ReadPlainFileBytes(fileName);
    } catch (const EFileRead& e) {
        // The old picture stays.
        ShowOwnedMessageBox(this, e.Message(), QStringLiteral("Ошибка"), MB_OK | MB_ICONHAND);
        return;
    }
    QImage image;
    // Both tests are needed: the first looks at whether the data is a bitmap at all, the second at
    // whether it can be decoded, which also gives the size passed on below.
    if (!IsBitmapData(data) || !image.loadFromData(data, "BMP")) {
        // The old picture stays.
        ShowOwnedMessageBox(this, QStringLiteral("Файл '%1' не является точечным рисунком (BMP)").arg(fileName),
                            QStringLiteral("Ошибка"), MB_OK | MB_ICONHAND);
        return;
    }
    ReadToolView();
    m_tool.PictureTaken(data, image.width(), image.height());
    PutToolView();
    MarkModified();
}

void TTfEditForm::PastePicture()
{
    if (m_readOnly || !m_tool.V.On)
        return;
    // The paste works on the button's icon and returns nothing here, so success is told from the
    // icon's cache key: if it is the same as before, nothing was pasted and the method ends.
    const qint64 before = PictBtn->icon().cacheKey();
    PasteGlyphFromClipboard(PictBtn);
    const QIcon icon = PictBtn->icon();
    if (icon.cacheKey() == before || icon.isNull() || icon.availableSizes().isEmpty())
        return;
    // The icon is turned back into an image and then into bitmap data, the form in which pictures
    // are kept. ShowPicture, called through PutToolView, then replaces the pasted icon with the
    // first variant cut from that data.
    const QImage image = icon.pixmap(icon.availableSizes().first()).toImage();
    ReadToolView();
    m_tool.PictureTaken(BitmapData(image), image.width(), image.height());
    if (TTfToolItem* b = m_tool.Item())
        b->Glyph = m_tool.V.Glyph;
    PutToolView();
    MarkModified();
}

// Lets the user pick a procedure for a tool button or for an event; the edit passed in tells
// which. The procedure chooser is reached as a service, and a cancelled choice leaves the edit
// alone.
void TTfEditForm::ChooseProcedure(QLineEdit* edit)
{
    if (m_readOnly)
        return;
    edit->setFocus();
    try {
        QString alias;
        if (!TService<IBPChooser>::Get().Call(this, alias))
            return;
        const auto info = GlobalBPMan().FindInfo(alias);
        // An alias the procedure manager does not know is still shown, in the form for missing
        // items, so the user can see what is linked.
        edit->setText(info ? TfDisplayText(alias, info->Caption) : TfMissingDisplayText(alias));
        // A procedure for a tool button must also make the button pending, or CommitToolButton
        // would return early and not store it. Events have no pending state; SaveEvent reads their
        // edit whenever the row changes or the form is stored.
        if (edit == edBPName)
            ToolChanged(true);
        MarkModified();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTfEditForm::EditProcedure(QLineEdit* edit)
{
    if (m_readOnly)
        return;
    try {
        const QString before = AliasOfDisplayText(edit->text());
        QString alias = before;
        if (!TService<IBPWizard>::Get().Call(this, alias))
            return;
        // The wizard can give back another alias, for example after a different name was entered;
        // only then has the link changed and needs marking.
        if (alias != before) {
            if (edit == edBPName)
                ToolChanged(true);
            MarkModified();
        }
        // The text is rebuilt even with the same alias, because the caption may have been edited
        // in the wizard. PutText is quiet, so this refresh alone does not count as a change.
        const auto info = GlobalBPMan().FindInfo(alias);
        PutText(edit, info ? TfDisplayText(alias, info->Caption) : TfMissingDisplayText(alias));
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTfEditForm::ChooseDetailForm()
{
    if (m_readOnly || !m_tool.V.On)
        return;
    LinkTFDetail->setFocus();
    // The form linked now is passed as the starting selection; without a choice the link stays.
    const TTfItemPtr item = m_man.SelectTableForm(this, QString(), false, AliasOfDisplayText(LinkTFDetail->text()));
    if (!item)
        return;
    LinkTFDetail->setText(TfDisplayText(item->Alias.trimmed(), item->Caption));
    ToolChanged(true);
}

void TTfEditForm::ChooseDetailKey()
{
    if (m_readOnly || !m_tool.V.On)
        return;
    const QString alias = AliasOfDisplayText(LinkTFDetail->text());
    // Key fields can be chosen only from a known form. Without one the user is led back to the tab
    // and edit where it is entered.
    if (alias.isEmpty()) {
        ShowOwnedMessageBox(this, QStringLiteral("Не указана подчиненная табличная форма"), QStringLiteral("Ошибка"),
                            MB_OK | MB_ICONHAND);
        ToolPropPage->setCurrentIndex(1);
        DetailTabs->setCurrentIndex(0);
        LinkTFDetail->setFocus();
        return;
    }
    try {
        const TTfItemPtr item = m_man.FindItem(alias);
        // Thrown here to be caught just below, so a missing form is reported in the same way as a
        // failure to load its table.
        if (!item)
            throw ETfError::ResFmt(TFS_NoTfInfo, alias);
        // The field chooser needs the subordinate form's table, not this form's. It is read from
        // the form manager's own table manager if it has one, otherwise from the global one.
        TTblInfo detail;
        (m_man.Tables ? *m_man.Tables : GlobalTblMan()).LoadTblInfo(item->TblAlias, detail, 0);
        DetailKeyEdit->setFocus();
        if (const TTblField* f = SelectTableField(detail, this, NameBeforeCaption(DetailKeyEdit->text()))) {
            AppendToEdit(DetailKeyEdit, f->Alias);
            ToolChanged(true);
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTfEditForm::ChooseMasterKey(bool fromMouse)
{
    if (m_readOnly || !m_tool.V.On)
        return;
    // The right press offers a choice between a field and a formula, while the "..." button passes
    // false and goes straight to the fields. Choice 0 falls through to the field chooser below, 1
    // builds a formula, and a negative value is a cancel.
    if (fromMouse) {
        const int choice = AskChoice(QStringLiteral("Настройка таблицы"),
                                     QStringLiteral("Ключевые поля в основной табл.форме"),
                                     QStringLiteral("выбрать поле табличной формы\nвставить формулу вместо поля"), 0);
        if (choice < 0)
            return;
        if (choice == 1) {
            // The form's columns are added to a copy, so the formula can use them without their
            // turning up in m_tblInfo, which the rest of the editor shares.
            TTblInfo scope;
            scope.Assign(m_tblInfo);
            AddFormColumnFields(scope, m_info);
            QString text;
            int type = -1;
            // The key list is separated by semicolons, so a formula containing one would later be
            // read as two keys: "F(a;b)" would fall apart into "F(a" and "b)". The user is sent
            // back to the editor with the text kept, until the semicolon is gone or the editing is
            // given up; in the latter case nothing is added.
            for (;;) {
                if (!EditTblExpression(scope, text, &type, this, m_info, m_man.Tables, 1))
                    return;
                if (!text.contains(u';'))
                    break;
                if (ShowOwnedMessageBox(this,
                                        QStringLiteral("Формула не должна содержать точку с запятой.\nПродолжить "
                                                       "редактирование формулы?"),
                                        QStringLiteral("Настройка таблицы"), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
                    return;
            }
            AppendToEdit(MasterKeyEdit, text);
            ToolChanged(true);
            return;
        }
    }
    // The field, like the formula above, is appended to the list, because the key may have several
    // parts.
    MasterKeyEdit->setFocus();
    if (const TTblField* f = SelectTableField(m_tblInfo, this, NameBeforeCaption(MasterKeyEdit->text()))) {
        AppendToEdit(MasterKeyEdit, f->Alias);
        ToolChanged(true);
    }
}

// ---- Events

void TTfEditForm::PutEventView()
{
    const bool tracking = m_tracking;
    m_tracking = false;
    const TTfEventView& v = m_ev.V;
    for (int k = 0; k < 3; ++k) {
        QSignalBlocker block(EventKindBtn[k]);
        EventKindBtn[k]->setChecked(k == v.Kind);
    }
    EventOptNoteBook->setCurrentIndex(v.Kind);
    PutText(edEventBPName, v.AliasText);
    {
        // MarkModified is connected directly to this memo's textChanged, so the blocker is what
        // keeps showing an event from marking the form changed.
        QSignalBlocker block(Memo2);
        Memo2->setPlainText(v.ProcText);
    }
    RadioError->setVisible(v.ErrorVisible);
    {
        QSignalBlocker a(RadioErrorBtn[0]), b(RadioErrorBtn[1]);
        // Neither button may be on when ErrorChoice is -1, but Qt refuses to uncheck the checked
        // button of an exclusive pair. So the exclusion is lifted while the states are set and
        // restored afterwards. Without this, an event with no choice would keep showing the choice
        // of the event before it.
        RadioErrorBtn[0]->setAutoExclusive(false);
        RadioErrorBtn[1]->setAutoExclusive(false);
        RadioErrorBtn[0]->setChecked(v.ErrorChoice == 0);
        RadioErrorBtn[1]->setChecked(v.ErrorChoice == 1);
        RadioErrorBtn[0]->setAutoExclusive(true);
        RadioErrorBtn[1]->setAutoExclusive(true);
    }
    m_tracking = tracking;
}

void TTfEditForm::ReadEventView()
{
    TTfEventView& v = m_ev.V;
    if (!v.On)
        return;
    v.AliasText = edEventBPName->text();
    v.ProcText = Memo2->toPlainText();
    // Gives -1 when neither button is checked, the same value PutEventView shows as no choice, so
    // reading back does not invent a setting. The kind is not read here: it comes from KindChosen.
    v.ErrorChoice = RadioErrorBtn[1]->isChecked() ? 1 : RadioErrorBtn[0]->isChecked() ? 0 : -1;
}

void TTfEditForm::SelectEvent(int row)
{
    const bool tracking = m_tracking;
    m_tracking = false;
    // The previous event must already have been saved, since Show replaces the view. The list
    // handler sees to that.
    m_ev.Show(row);
    PutEventView();
    m_tracking = tracking;
}

void TTfEditForm::SaveEvent()
{
    // Current is below zero while no event is selected, and then there is nothing to store into.
    if (m_readOnly || m_ev.Current < 0)
        return;
    ReadEventView();
    m_ev.Store();
}
