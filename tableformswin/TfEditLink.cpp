// The editor's lookup pages: the lookup-table column's box on "Описание
// колонки" and "Связь со справочником" with "Основная связь", "Забор
// значения" and "Связанные поля". The rules are TfLinkEdit's; these methods
// copy its views to and from the controls and open the choosers.
#include "tableformswin/TfEditForm.h"

#include "common/MessageBox.h"
#include "tableforms/TfEditCaptions.h"
#include "tables/WizardPlaces.h"
#include "common/ValList.h"
#include "commonwin/ModalRun.h"
#include "queries/QueryBox.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"
#include "queries/TfQueryUtils.h"
#include "querieswin/AskQueryParams.h"
#include "querieswin/QuerySmallWindows.h"
#include "querieswin/SelectQueryField.h"
#include "tables/TblDescOps.h"
#include "tables/XTable.h"
#include "tableformswin/TableChoosers.h"
#include "tableswin/TableCombos.h"
#include "tableswin/TblFieldChooser.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Мастер табличных форм");

// Texts of up to three characters, such as "..." or "✓", get a fixed width of 28 pixels; longer
// ones keep the width of their size hint, so "f(x)", with four characters, takes the second
// branch. The button is created without a parent and gets one when the layout it is added to
// belongs to a page.
QPushButton* SmallButton(const QString& text, const QString& hint = QString())
{
    auto* b = new QPushButton(text);
    b->setToolTip(hint);
    b->setFixedWidth(text.size() > 3 ? b->sizeHint().width() : 28);
    return b;
}

// A formula edit with its builder and check buttons.
QHBoxLayout* FormulaRow(QLineEdit*& edit, QPushButton*& wizard, QPushButton*& check)
{
    // The three pointers are references to the form's members, so the caller's fields are filled
    // here and can be connected afterwards. The widgets have no parent until the returned row is
    // added to a page's layout; a row that is not added would leave them without an owner.
    auto* row = new QHBoxLayout;
    edit = new QLineEdit;
    wizard = SmallButton(QStringLiteral("f(x)"), QStringLiteral("Конструктор формул"));
    check = SmallButton(QStringLiteral("✓"), QStringLiteral("Проверить формулу"));
    row->addWidget(edit, 1);
    row->addWidget(wizard);
    row->addWidget(check);
    return row;
}

// Writes only a text that differs. QLineEdit::setText moves the cursor to the end and drops the
// selection, and some textEdited handlers put the whole view back on each keystroke; without the
// comparison, typing in the middle of a text would throw the caret to its end.
void SetText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

// Returns the index of the chosen line in the given list. Callers use it as an index into the
// structure they built the texts from, so both must keep the same order, and they take a negative
// result as a cancelled choice.
int ChooseLine(const QStringList& lines, int selected, const QString& valueTitle, const QString& commentTitle)
{
    TValListRequest request;
    request.Lines = lines;
    request.Header.Caption = QStringLiteral("Выбор группы колонок");
    request.Header.ValueTitle = valueTitle;
    request.Header.CommentTitle = commentTitle;
    request.WidthHint = 95;
    request.Selected = selected;
    request.ValueWidth = 95;
    request.CommentWidth = 260;
    return TService<IValListWindow>::Get().Choose(request);
}

} // namespace

// The custom policy replaces the standard context menu of the edit, so copy and paste are not
// offered there by right click. The chooser is captured by value because the callers pass
// temporary lambdas that are gone when the signal arrives.
void TTfEditForm::ChooseOnRightPress(QLineEdit* edit, const std::function<void()>& choose)
{
    // The choosers answer the right mouse button on their edits.
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QLineEdit::customContextMenuRequested, this, [this, choose] {
        // Read when the button is pressed, not when the connection is made, so a later change of
        // the read-only state is respected.
        if (!m_readOnly)
            choose();
    });
}

QWidget* TTfEditForm::BuildColumnLink()
{
    LinkPages = new QTabWidget;
    LinkPages->addTab(BuildLinkMain(), QStringLiteral("Основная связь"));
    LinkPages->addTab(BuildLinkImport(), TfEditCaptions().ImportLinkPage);
    LinkPages->addTab(BuildLinkChildren(), QStringLiteral("Связанные поля"));
    // Connected after the tabs are added, because QTabWidget emits currentChanged for the first
    // page it receives. The handler runs on a change between any two pages, not just from the
    // import page; ReadImportView leaves the view alone when no variant is on.
    connect(LinkPages, &QTabWidget::currentChanged, this, [this] {
        // Leaving "Забор значения" stores its variant.
        if (m_shown && !m_readOnly) {
            ReadImportView();
            m_imp.StoreCurrent();
        }
    });
    return LinkPages;
}

// Creates the controls first and connects them at the end, since the handlers and PutLinkView use
// nearly all of them together. The handlers rely mostly on clicked, activated and textEdited,
// which Qt emits for user actions and not for setChecked, setCurrentIndex or setText, so putting a
// view does not run them again.
QWidget* TTfEditForm::BuildLinkMain()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    LookupSourceGroupBox = new QGroupBox(QStringLiteral(" Справочник "));
    auto* sources = new QVBoxLayout(LookupSourceGroupBox);
    TFormRBtn = new QRadioButton(TfEditCaptions().TFormRBtn);
    ReeRBtn = new QRadioButton(TfEditCaptions().ReeRBtn);
    QFormRBtn = new QRadioButton(TfEditCaptions().QFormRBtn);
    for (QRadioButton* b : {TFormRBtn, ReeRBtn, QFormRBtn})
        sources->addWidget(b);
    top->addWidget(LookupSourceGroupBox);
    auto* grid = new QGridLayout;
    LinkTypeCmb = new QComboBox;
    grid->addWidget(new QLabel(QStringLiteral("Тип связи:")), 0, 0);
    grid->addWidget(LinkTypeCmb, 0, 1, 1, 2);
    LinkTfLabel = new QLabel(TfEditCaptions().LinkTfLabel);
    LinkTfEdit = new QLineEdit;
    // The text is a display form from which AliasOfDisplayText takes the alias back, so it is set
    // by the choosers and by PutLinkView and cannot be typed.
    LinkTfEdit->setReadOnly(true);
    LinkTfBtn = SmallButton(QStringLiteral("..."), QStringLiteral("Выбрать"));
    grid->addWidget(LinkTfLabel, 1, 0);
    grid->addWidget(LinkTfEdit, 1, 1);
    grid->addWidget(LinkTfBtn, 1, 2);
    LinkFieldLabel = new QLabel(TfEditCaptions().LinkFieldLabel);
    LinkFieldEdit = new QLineEdit;
    LinkFieldBtn = SmallButton(QStringLiteral("..."), QStringLiteral("Выбрать"));
    // Two edits and two buttons share one grid cell. PutLinkView shows the second pair for source
    // 1 and the first pair for the other sources, so the row looks like one field with one button.
    LinkFieldReeEdit = new QLineEdit;
    LinkFieldReeBtn = SmallButton(QStringLiteral("..."), QStringLiteral("Выбрать"));
    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(LinkFieldEdit, 1);
    fieldRow->addWidget(LinkFieldReeEdit, 1);
    fieldRow->addWidget(LinkFieldBtn);
    fieldRow->addWidget(LinkFieldReeBtn);
    grid->addWidget(LinkFieldLabel, 2, 0);
    grid->addLayout(fieldRow, 2, 1, 1, 2);
    LookupGroupNoLabel = new QLabel(QStringLiteral("Номер группы:"));
    LookupGroupNoEdit = new QLineEdit;
    LookupGroupNoEdit->setMaximumWidth(60);
    btnGroup = SmallButton(QStringLiteral("..."), QStringLiteral("Выбор группы колонок"));
    LinkAutoAddChkBx = new QCheckBox(TfEditCaptions().LinkAutoAddChkBx);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(LookupGroupNoEdit);
    groupRow->addWidget(btnGroup);
    groupRow->addSpacing(12);
    groupRow->addWidget(LinkAutoAddChkBx);
    groupRow->addStretch();
    grid->addWidget(LookupGroupNoLabel, 3, 0);
    grid->addLayout(groupRow, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    top->addLayout(grid, 1);
    layout->addLayout(top);

    FldLookupOptPage = new QTabWidget;
    FldLookupOptPage->setUsesScrollButtons(false);
    TabSheet3 = new QWidget;
    auto* restrict = new QVBoxLayout(TabSheet3);
    restrict->addLayout(FormulaRow(LookupRestrictExprEdit, LookupRestrictExprWizardBtn, LookupRestrictExprCheckBtn));
    LookupRestrictPrefixChkBx = new QCheckBox(TfEditCaptions().KeyPrefixChkBx);
    LookupRestrictValidateChkBx = new QCheckBox(QStringLiteral("учитывать при проверке по справочнику"));
    restrict->addWidget(LookupRestrictPrefixChkBx);
    restrict->addWidget(LookupRestrictValidateChkBx);
    restrict->addStretch();
    TabSheet4 = new QWidget;
    auto* filter = new QVBoxLayout(TabSheet4);
    filter->addLayout(FormulaRow(LookupFilterExprEdit, LookupFilterExprWizardBtn, LookupFilterExprCheckBtn));
    LookupFilterValidateChkBx = new QCheckBox(QStringLiteral("учитывать при проверке по справочнику"));
    filter->addWidget(LookupFilterValidateChkBx);
    filter->addStretch();
    MessageSheet = new QWidget;
    auto* message = new QVBoxLayout(MessageSheet);
    lbMsgText = new QLabel(QStringLiteral("Сообщение, если найденная запись не удовлетворяет фильтру:"));
    mmMsgText = new QPlainTextEdit;
    message->addWidget(lbMsgText);
    message->addWidget(mmMsgText, 1);
    CaptionSheet = new QWidget;
    auto* caption = new QVBoxLayout(CaptionSheet);
    caption->addLayout(FormulaRow(FormCaptionEdit, FormCaptionExprWizardBtn, FormCaptionExprCheckBtn));
    caption->addStretch();
    SFilterSheet = new QWidget;
    auto* sfilter = new QVBoxLayout(SFilterSheet);
    sfilter->addLayout(FormulaRow(LookupSFilterExprEdit, LookupSFilterExprWizardBtn, LookupSFilterExprCheckBtn));
    LookupSFilterValidateChkBx = new QCheckBox(QStringLiteral("учитывать при проверке по справочнику"));
    LookupSHideEditButtonChkBx = new QCheckBox(TfEditCaptions().LookupSHideEditButtonChkBx);
    sfilter->addWidget(LookupSFilterValidateChkBx);
    sfilter->addWidget(LookupSHideEditButtonChkBx);
    sfilter->addStretch();
    // The order of these tabs is part of the logic: PutLinkView sets the titles of tabs 0 and 1
    // and the visibility of tabs 2 and 4 by index. A page inserted before the last one would shift
    // those numbers.
    FldLookupOptPage->addTab(TabSheet3, TfEditCaptions().TabSheet3);
    FldLookupOptPage->addTab(TabSheet4, TfEditCaptions().TabSheet4);
    FldLookupOptPage->addTab(MessageSheet, QStringLiteral("Сообщение"));
    FldLookupOptPage->addTab(CaptionSheet, TfEditCaptions().TabSheet6);
    FldLookupOptPage->addTab(SFilterSheet, TfEditCaptions().tsLookupSFilter);
    layout->addWidget(FldLookupOptPage, 1);

    QueryParamsBox = new QGroupBox(QStringLiteral(" Настройка параметров запроса "));
    auto* query = new QGridLayout(QueryParamsBox);
    QFormParamsCountLabel = new QLabel;
    QFormMParamsCountLabel = new QLabel;
    QParamsEditBitBtn = new QPushButton(TfEditCaptions().QParamsEditBitBtn);
    MacroParamsBitBtn = new QPushButton(TfEditCaptions().MacroParamsBitBtn);
    QueryTestBitBtn = new QPushButton(QStringLiteral("Тест запроса"));
    QueryEditBtn = new QPushButton(QStringLiteral("Редактировать"));
    query->addWidget(QFormParamsCountLabel, 0, 0);
    query->addWidget(QParamsEditBitBtn, 0, 1);
    query->addWidget(QueryTestBitBtn, 0, 2);
    query->addWidget(QFormMParamsCountLabel, 1, 0);
    query->addWidget(MacroParamsBitBtn, 1, 1);
    query->addWidget(QueryEditBtn, 1, 2);
    query->setColumnStretch(0, 1);
    layout->addWidget(QueryParamsBox);
    // The query box keeps its height when the option pages are hidden.
    layout->addStretch(0);

    // The numbers are the source codes compared with m_link.V.Source throughout: 0 for a table
    // form, 1 for the register link, 2 for a query.
    connect(TFormRBtn, &QRadioButton::clicked, this, [this] { SourceClicked(0); });
    connect(ReeRBtn, &QRadioButton::clicked, this, [this] { SourceClicked(1); });
    connect(QFormRBtn, &QRadioButton::clicked, this, [this] { SourceClicked(2); });
    connect(LinkTypeCmb, &QComboBox::activated, this, [this](int entry) {
        if (!m_shown)
            return;
        // The pattern of the handlers here is read, change, put. Many controls merely mark the
        // form as modified while the user types, so their contents are not yet in the view;
        // without this read, PutLinkView would write the older view over them.
        ReadLinkView();
        m_link.LinkTypeChanged(*m_shown, entry);
        PutLinkView();
        MarkModified();
    });
    connect(LinkTfBtn, &QPushButton::clicked, this, [this] { LinkTfBtnClick(); });
    connect(LinkFieldBtn, &QPushButton::clicked, this, [this] { LinkFieldBtnClick(); });
    connect(LinkFieldReeBtn, &QPushButton::clicked, this, [this] { LinkFieldReeBtnClick(); });
    // Typing here changes the link itself, so each keystroke goes through the link editor and back
    // to the controls. SetText keeps the caret where it is as long as the editor leaves the text
    // unchanged.
    connect(LinkFieldReeEdit, &QLineEdit::textEdited, this, [this] {
        if (!m_shown)
            return;
        ReadLinkView();
        m_link.RegisterLinkChanged(*m_shown);
        PutLinkView();
        MarkModified();
    });
    connect(btnGroup, &QPushButton::clicked, this, [this] { GroupBtnClick(); });
    // The inner pair holds the two arguments of LinkFormula: which formula, and whether to build
    // (true) or check (false) it. For example, LookupSFilterExprCheckBtn ends in LinkFormula(2,
    // false), the check of the server filter.
    const std::pair<QPushButton*, std::pair<int, bool>> formulaButtons[] = {
        {LookupRestrictExprWizardBtn, {0, true}}, {LookupRestrictExprCheckBtn, {0, false}},
        {LookupFilterExprWizardBtn, {1, true}},   {LookupFilterExprCheckBtn, {1, false}},
        {LookupSFilterExprWizardBtn, {2, true}},  {LookupSFilterExprCheckBtn, {2, false}},
        {FormCaptionExprWizardBtn, {3, true}},    {FormCaptionExprCheckBtn, {3, false}},
    };
    // The init-capture copies the pair into the lambda. The array is local to this method, and
    // C++17 does not allow a structured binding to be captured by its name alone.
    for (const auto& [button, what] : formulaButtons)
        connect(button, &QPushButton::clicked, this, [this, what = what] { LinkFormula(what.first, what.second); });
    // These edits just mark the change; ReadLinkView collects their texts later. LinkTfEdit is
    // left out because it cannot be typed in, and LinkFieldReeEdit because it has a handler of its
    // own above.
    for (QLineEdit* e : {LinkFieldEdit, LookupGroupNoEdit, LookupRestrictExprEdit, LookupFilterExprEdit,
                         FormCaptionEdit, LookupSFilterExprEdit})
        connect(e, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    // QPlainTextEdit has no signal limited to user edits, so this one also fires when PutLinkView
    // sets the message. PutLinkView does that with m_tracking lowered and only when the text
    // differs.
    connect(mmMsgText, &QPlainTextEdit::textChanged, this, [this] { MarkModified(); });
    for (QCheckBox* b : {LinkAutoAddChkBx, LookupRestrictPrefixChkBx, LookupRestrictValidateChkBx,
                         LookupFilterValidateChkBx, LookupSFilterValidateChkBx, LookupSHideEditButtonChkBx})
        connect(b, &QCheckBox::clicked, this, [this] { MarkModified(); });
    ChooseOnRightPress(LinkTfEdit, [this] { LinkTfBtnClick(); });
    ChooseOnRightPress(LinkFieldEdit, [this] { LinkFieldBtnClick(); });
    ChooseOnRightPress(LinkFieldReeEdit, [this] { LinkFieldReeBtnClick(); });
    // The query is fetched at click time, not captured, because choosing or editing a query
    // replaces the object behind m_link.Query. EditQueryValues accepts null, so the button may be
    // pressed before a query is there.
    connect(QParamsEditBitBtn, &QPushButton::clicked, this, [this] { EditQueryValues(m_link.Query.get(), false, true); });
    connect(MacroParamsBitBtn, &QPushButton::clicked, this, [this] { EditQueryValues(m_link.Query.get(), true, true); });
    connect(QueryTestBitBtn, &QPushButton::clicked, this, [this] { TestLookupQuery(); });
    connect(QueryEditBtn, &QPushButton::clicked, this, [this] { EditLookupQuery(); });
    return page;
}

QWidget* TTfEditForm::BuildLinkImport()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Список вариантов:")));
    ListImport = new QListWidget;
    left->addWidget(ListImport, 1);
    auto* listButtons = new QHBoxLayout;
    btnAddImported = new QPushButton(QStringLiteral("Добавить"));
    btnDelImported = new QPushButton(QStringLiteral("Удалить"));
    listButtons->addWidget(btnAddImported);
    listButtons->addWidget(btnDelImported);
    left->addLayout(listButtons);
    layout->addLayout(left, 1);
    auto* grid = new QGridLayout;
    LabLookupSource = new QLabel;
    QFont bold = LabLookupSource->font();
    bold.setBold(true);
    LabLookupSource->setFont(bold);
    grid->addWidget(new QLabel(QStringLiteral("Источник выбора:")), 0, 0);
    grid->addWidget(LabLookupSource, 0, 1, 1, 2);
    ImportGroupNoLabel = new QLabel(QStringLiteral("Номер группы:"));
    ImportGroupNoEdit = new QLineEdit;
    ImportGroupNoEdit->setMaximumWidth(60);
    btnImportGroup = SmallButton(QStringLiteral("..."), QStringLiteral("Выбор группы колонок"));
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(ImportGroupNoEdit);
    groupRow->addWidget(btnImportGroup);
    groupRow->addStretch();
    grid->addWidget(ImportGroupNoLabel, 1, 0);
    grid->addLayout(groupRow, 1, 1, 1, 2);
    ImportTfLabel = new QLabel(TfEditCaptions().LinkTfLabel);
    ImportTfEdit = new QLineEdit;
    ImportTfEdit->setReadOnly(true);
    grid->addWidget(ImportTfLabel, 2, 0);
    grid->addWidget(ImportTfEdit, 2, 1, 1, 2);
    ImportFieldLabel = new QLabel(TfEditCaptions().LinkFieldLabel);
    ImportFieldEdit = new QLineEdit;
    ImportFieldEdit->setReadOnly(true);
    ImportFieldBtn = SmallButton(QStringLiteral("..."), QStringLiteral("Выбрать"));
    grid->addWidget(ImportFieldLabel, 3, 0);
    grid->addWidget(ImportFieldEdit, 3, 1);
    grid->addWidget(ImportFieldBtn, 3, 2);
    CheckOwnLink = new QCheckBox(TfEditCaptions().CheckOwnLink);
    grid->addWidget(CheckOwnLink, 4, 0, 1, 3);
    LabelAbsent = new QLabel(QStringLiteral("При отсутствии значения в справочнике:"));
    ComboAbsent = new QComboBox;
    // The position in this list is the stored value: PutImportView uses Page.Absent as the index
    // and ReadImportView stores the index back. The order of TfAbsentNames therefore has to match
    // the stored codes.
    ComboAbsent->addItems(TfAbsentNames());
    grid->addWidget(LabelAbsent, 5, 0, 1, 3);
    grid->addWidget(ComboAbsent, 6, 0, 1, 3);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid, 2);

    connect(ListImport, &QListWidget::currentRowChanged, this, [this](int row) {
        // A row equal to the view's own needs no work. For another row, the controls still show
        // the variant being left, so they are read into it before Select moves on, and then filled
        // from the new one.
        if (!m_shown || row == m_imp.V.Row)
            return;
        ReadImportView();
        m_imp.Select(row);
        PutImportView();
    });
    connect(btnAddImported, &QPushButton::clicked, this, [this] {
        // The current variant is read before Add, or its unsaved edits would be overwritten by
        // PutImportView. The view is put back even when nothing was added, but only a real
        // addition marks the form as modified.
        ReadImportView();
        if (m_imp.Add())
            MarkModified();
        PutImportView();
    });
    connect(btnDelImported, &QPushButton::clicked, this, [this] {
        if (m_imp.V.Lines.isEmpty())
            return;
        ReadImportView();
        m_imp.DeleteCurrent();
        PutImportView();
        MarkModified();
    });
    // Applies at once the rule PutImportView follows for the same two controls: the choice for an
    // absent value is open only with the own link checked. The check itself reaches the view at
    // the next ReadImportView.
    connect(CheckOwnLink, &QCheckBox::clicked, this, [this](bool on) {
        LabelAbsent->setEnabled(on);
        ComboAbsent->setEnabled(on);
        MarkModified();
    });
    connect(ComboAbsent, &QComboBox::activated, this, [this] { MarkModified(); });
    // The list line is brought up to date while the number is being typed. The count of lines
    // stays the same, so PutImportView changes the text of the item in place, and SetText spares
    // the caret in this edit.
    connect(ImportGroupNoEdit, &QLineEdit::textEdited, this, [this] {
        ReadImportView();
        m_imp.UpdateLineText();
        PutImportView();
        MarkModified();
    });
    connect(ImportFieldBtn, &QPushButton::clicked, this, [this] { ImportFieldBtnClick(); });
    ChooseOnRightPress(ImportFieldEdit, [this] { ImportFieldBtnClick(); });
    connect(btnImportGroup, &QPushButton::clicked, this, [this] { ImportGroupBtnClick(); });
    return page;
}

// Nothing is connected on this page. Its label and list are filled by PutImportView from the
// import editor's view, so they change together with the import page and are not read back.
QWidget* TTfEditForm::BuildLinkChildren()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    LabelMainField = new QLabel;
    LabelMainField->setWordWrap(true);
    ListChildren = new QListWidget;
    auto* note = new QLabel(QStringLiteral("Правила заполнения связанных полей следует указывать на закладке\r\n"
                                           "\"Основная связь\" или \"Забор значения\" для каждого связанного поля"));
    note->setWordWrap(true);
    layout->addWidget(LabelMainField);
    layout->addWidget(ListChildren, 1);
    layout->addWidget(note);
    return page;
}

// ---- the views and the controls

void TTfEditForm::PutLinkView()
{
    // The old value is saved and restored at the end instead of being set to true, so a call made
    // while tracking is already off does not switch it on early for the caller.
    const bool tracking = m_tracking;
    m_tracking = false;
    const TTfLinkView& v = m_link.V;
    const TLookupControls& c = v.Ctl;
    // Column kinds 0 and 2 can carry a link; StoreLinkPages makes the same choice. For other
    // kinds, or with no column shown, the controls are disabled, while their visibility still
    // follows the view.
    const bool on = m_shown && (m_shown->ColumnKind == 0 || m_shown->ColumnKind == 2);
    const bool edit = !m_readOnly;
    for (auto [button, source] : {std::pair{TFormRBtn, 0}, {ReeRBtn, 1}, {QFormRBtn, 2}}) {
        QSignalBlocker block(button);
        // With auto-exclusion on, Qt does not let the checked button of a group be unchecked, so a
        // page with no active link could not show all three empty. Exclusion is lifted for the
        // assignment and restored for the user's clicks.
        button->setAutoExclusive(false);
        button->setChecked(on && v.Source == source);
        button->setAutoExclusive(true);
        button->setEnabled(on && v.SourceButtons && edit);
    }
    {
        QSignalBlocker block(LinkTypeCmb);
        // The entries depend on the link, so the box is refilled on each put. Entry is an index
        // into Codes, not a type code: with codes 0, 4, 7 an Entry of 2 selects type 7. Signals
        // are blocked during the refill.
        LinkTypeCmb->clear();
        for (int code : v.Codes)
            LinkTypeCmb->addItem(LookupTypeNames().value(code), code);
        LinkTypeCmb->setCurrentIndex(v.Entry);
        LinkTypeCmb->setEnabled(on && edit);
    }
    const TLookupPageInput& p = v.Page;
    const bool reg = v.Source == 1;
    const bool query = v.Source == 2;
    LinkTfLabel->setText(v.FormLabel);
    LinkFieldLabel->setText(v.FieldLabel);
    if (!query) {
        // Tabs 0 and 1 are the restriction and filter pages, whose titles depend on the source.
        // For a query the titles are left as they were.
        FldLookupOptPage->setTabText(0, v.RestrictTab);
        FldLookupOptPage->setTabText(1, v.FilterTab);
    }
    SetText(LinkTfEdit, p.ObjectText);
    SetText(LinkFieldEdit, p.LinkText);
    SetText(LinkFieldReeEdit, p.RegisterText);
    SetText(LookupGroupNoEdit, p.GroupText);
    LinkTfEdit->setVisible(c.ObjectVisible);
    LinkTfBtn->setVisible(c.ObjectVisible);
    LinkTfLabel->setVisible(c.ObjectVisible);
    LinkTfEdit->setEnabled(on && c.ObjectEdit);
    LinkTfLabel->setEnabled(on && c.ObjectEdit);
    LinkTfBtn->setEnabled(on && c.ObjectButton);
    btnGroup->setEnabled(on && c.ObjectEdit && edit);
    LookupGroupNoEdit->setEnabled(on && c.ObjectEdit);
    LookupGroupNoLabel->setEnabled(on && c.ObjectEdit);
    // The two pairs have opposite conditions, so exactly one of them is visible. The hidden edit
    // still receives its text above, which keeps it intact when ReadLinkView reads both.
    LinkFieldEdit->setVisible(!reg);
    LinkFieldBtn->setVisible(!reg);
    LinkFieldReeEdit->setVisible(reg);
    LinkFieldReeBtn->setVisible(reg);
    LinkFieldEdit->setEnabled(on && c.LinkEdit);
    // One label serves both edits in the row, so it is enabled when either of them can be edited.
    LinkFieldLabel->setEnabled(on && (c.LinkEdit || c.RegisterEdit));
    LinkFieldBtn->setEnabled(on && c.LinkButton);
    LinkFieldReeEdit->setEnabled(on && c.RegisterEdit);
    LinkFieldReeBtn->setEnabled(on && c.RegisterButton);
    LinkAutoAddChkBx->setChecked(p.AutoFill);
    LinkAutoAddChkBx->setEnabled(on && c.AutoFill);
    FldLookupOptPage->setVisible(c.OptionPagesVisible);
    FldLookupOptPage->setEnabled(on && v.OptionPage);
    QueryParamsBox->setVisible(c.QueryBoxVisible);
    SetText(LookupRestrictExprEdit, p.Restrict);
    SetText(LookupFilterExprEdit, p.Filter);
    SetText(FormCaptionEdit, p.Caption);
    SetText(LookupSFilterExprEdit, p.ServerFilter);
    // Setting the same text again would reset the cursor and the undo history and emit
    // textChanged, so equal texts are skipped.
    if (mmMsgText->toPlainText() != p.Message)
        mmMsgText->setPlainText(p.Message);
    for (QLineEdit* e : {LookupRestrictExprEdit, LookupFilterExprEdit})
        e->setEnabled(on && c.Expressions);
    for (QPushButton* b : {LookupRestrictExprWizardBtn, LookupRestrictExprCheckBtn, LookupFilterExprWizardBtn,
                           LookupFilterExprCheckBtn})
        b->setEnabled(on && c.ExpressionButtons);
    FormCaptionEdit->setEnabled(on && v.CaptionEdit);
    FormCaptionExprWizardBtn->setEnabled(on && v.CaptionButtons);
    FormCaptionExprCheckBtn->setEnabled(on && v.CaptionButtons);
    LookupSFilterExprEdit->setEnabled(on && c.ServerFilter);
    LookupSFilterExprWizardBtn->setEnabled(on && c.ServerFilterButtons);
    LookupSFilterExprCheckBtn->setEnabled(on && c.ServerFilterButtons);
    LookupRestrictPrefixChkBx->setChecked(p.Prefix);
    LookupRestrictPrefixChkBx->setEnabled(on && c.Prefix);
    LookupRestrictPrefixChkBx->setVisible(c.PrefixVisible);
    for (auto [box, checked] : {std::pair{LookupRestrictValidateChkBx, p.RestrictCheck},
                                {LookupFilterValidateChkBx, p.FilterCheck},
                                {LookupSFilterValidateChkBx, p.ServerFilterCheck}}) {
        box->setChecked(checked);
        box->setVisible(c.ValidateVisible);
        box->setEnabled(on && c.ValidateEnabled);
    }
    // The loop above gave this box the rule shared by the three check boxes. These two lines
    // overrule it: the box stays visible and follows the server filter's own state. They have to
    // come after the loop.
    LookupSFilterValidateChkBx->setVisible(true);
    LookupSFilterValidateChkBx->setEnabled(on && c.ServerFilter);
    lbMsgText->setEnabled(on && c.Message);
    mmMsgText->setEnabled(on && c.Message);
    LookupSHideEditButtonChkBx->setChecked(p.HideEdit);
    LookupSHideEditButtonChkBx->setEnabled(on && c.HideEdit);
    // Index 2 is MessageSheet and index 4 is SFilterSheet, in the order BuildLinkMain adds them.
    FldLookupOptPage->setTabVisible(2, c.MessageSheetVisible);
    FldLookupOptPage->setTabVisible(4, c.ServerFilterSheetVisible);
    // The caption page is brought forward only when the user is on one of the two pages that can
    // be hidden just above; a user reading the restriction, filter or caption page is not moved.
    if (c.ActivateCaptionSheet
        && (FldLookupOptPage->currentWidget() == MessageSheet || FldLookupOptPage->currentWidget() == SFilterSheet))
        FldLookupOptPage->setCurrentWidget(CaptionSheet);
    QFormParamsCountLabel->setText(v.ParamsCount);
    QFormMParamsCountLabel->setText(v.MacrosCount);
    QFormParamsCountLabel->setEnabled(on && c.QueryControls);
    QFormMParamsCountLabel->setEnabled(on && c.QueryControls);
    // The general state of the query controls and the button's own flag must both hold, so
    // parameters and macros can be switched separately.
    QParamsEditBitBtn->setEnabled(on && c.QueryControls && c.ParamsButton);
    MacroParamsBitBtn->setEnabled(on && c.QueryControls && c.MacroButton);
    QueryTestBitBtn->setEnabled(on && c.QueryControls && v.QueryEdit);
    QueryEditBtn->setEnabled(on && c.QueryControls && v.QueryEdit && edit);
    m_tracking = tracking;
}

void TTfEditForm::ReadLinkView()
{
    // The reverse of PutLinkView for the page's texts and checks. Source and Entry are not read
    // here: they change through SwitchSource and LinkTypeChanged, which also adapt the rest of the
    // view. Run it before calling a method of m_link that changes the view, since PutLinkView
    // afterwards overwrites the controls.
    TLookupPageInput& p = m_link.V.Page;
    p.ObjectText = LinkTfEdit->text();
    p.LinkText = LinkFieldEdit->text();
    p.RegisterText = LinkFieldReeEdit->text();
    p.GroupText = LookupGroupNoEdit->text();
    p.AutoFill = LinkAutoAddChkBx->isChecked();
    p.Restrict = LookupRestrictExprEdit->text();
    p.Prefix = LookupRestrictPrefixChkBx->isChecked();
    p.Caption = FormCaptionEdit->text();
    p.Filter = LookupFilterExprEdit->text();
    p.Message = mmMsgText->toPlainText();
    p.RestrictCheck = LookupRestrictValidateChkBx->isChecked();
    p.FilterCheck = LookupFilterValidateChkBx->isChecked();
    p.ServerFilter = LookupSFilterExprEdit->text();
    p.ServerFilterCheck = LookupSFilterValidateChkBx->isChecked();
    p.HideEdit = LookupSHideEditButtonChkBx->isChecked();
    // A column of kind 2 also depends on the lookup table and result field, whose controls lie
    // outside the link pages. The alias is cut from the display text, while the result field is
    // passed as shown. ShowLinkPages copies the same two values.
    if (m_shown && m_shown->ColumnKind == 2) {
        m_link.V.LookupTableAlias = AliasOfDisplayText(LookupFieldTblEdit->text());
        m_link.V.LookupResultText = LookupResultFieldCmb->currentText();
    }
}

void TTfEditForm::PutImportView()
{
    // As in PutLinkView, tracking is restored to its former value. The values come from the import
    // editor's view; a variant that is off leaves the source, group and own link blank instead of
    // showing old data.
    const bool tracking = m_tracking;
    m_tracking = false;
    const TTfImportView& v = m_imp.V;
    {
        QSignalBlocker block(ListImport);
        // The list is rebuilt only when the number of variants changed. Otherwise just the
        // differing texts are replaced, which keeps the items and the scroll position while the
        // user types. The blocker keeps currentRowChanged from starting Select in the middle of
        // this.
        if (ListImport->count() != v.Lines.size()) {
            ListImport->clear();
            ListImport->addItems(v.Lines);
        } else {
            for (int i = 0; i < v.Lines.size(); ++i)
                if (ListImport->item(i)->text() != v.Lines[i])
                    ListImport->item(i)->setText(v.Lines[i]);
        }
        // Set after the lines are in place, because a rebuild clears the current row. A row of -1
        // leaves nothing selected.
        ListImport->setCurrentRow(v.Row);
    }
    const bool on = v.On;
    const bool edit = !m_readOnly;
    // The source is worked out from its caption and not kept as a number in the page, and the two
    // field labels follow from it. ImportFieldBtnClick derives it the same way to decide which
    // chooser to open.
    const int source = ImportSourceOf(v.Page.SourceCaption);
    const TImportCaptions captions = ImportSourceCaptions(source);
    LabLookupSource->setText(on ? v.Page.SourceCaption : QString());
    ImportTfLabel->setText(captions.Object);
    ImportFieldLabel->setText(captions.Link);
    SetText(ImportGroupNoEdit, on ? v.Page.GroupText : QString());
    SetText(ImportTfEdit, v.FormText);
    SetText(ImportFieldEdit, v.FieldText);
    CheckOwnLink->setChecked(on && v.Page.OwnLink);
    {
        QSignalBlocker block(ComboAbsent);
        // An index of -1 shows an empty box when no variant is on. ReadImportView leaves early in
        // that state, so the blank is not taken for a choice.
        ComboAbsent->setCurrentIndex(on ? v.Page.Absent : -1);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{ImportFieldEdit, ImportFieldLabel, ImportGroupNoLabel,
                                                      ImportTfLabel, btnImportGroup, LabLookupSource, CheckOwnLink,
                                                      ImportTfEdit})
        w->setEnabled(on);
    // The loop has just enabled this button by v.On alone; this line adds the read-only condition
    // and must stay below the loop.
    btnImportGroup->setEnabled(on && edit);
    ImportFieldBtn->setEnabled(on && edit);
    ImportGroupNoEdit->setEnabled(on && edit);
    ComboAbsent->setEnabled(on && v.Page.OwnLink);
    LabelAbsent->setEnabled(on && v.Page.OwnLink);
    btnDelImported->setEnabled(on && v.DeleteEnabled && edit);
    // Adding depends on a shown column and AddEnabled, not on v.On, so a first variant can be
    // added while the controls of the current variant are off.
    btnAddImported->setEnabled(m_shown && v.AddEnabled && edit);
    LabelMainField->setText(v.MainLabel);
    ListChildren->clear();
    ListChildren->addItems(v.Children);
    m_tracking = tracking;
}

void TTfEditForm::ReadImportView()
{
    TTfImportView& v = m_imp.V;
    // With no variant on, PutImportView has blanked several controls, and reading them would copy
    // the blanks into the view. Callers can therefore call this without checking V.On themselves.
    if (!v.On)
        return;
    v.Page.GroupText = ImportGroupNoEdit->text();
    v.FormText = ImportTfEdit->text();
    v.FieldText = ImportFieldEdit->text();
    v.Page.OwnLink = CheckOwnLink->isChecked();
    // An empty box has index -1, which is stored as 0, the first entry.
    v.Page.Absent = std::max(0, ComboAbsent->currentIndex());
}

void TTfEditForm::ShowLinkPages()
{
    // Moves both editors to the column in m_shown, which may be null, and then fills both pages
    // once. The import editor is loaded first; the link editor gets its extra inputs before
    // ColumnSelected, which works from them.
    m_imp.Forget();
    m_imp.ShowColumnImports(m_info, m_tblInfo, m_shown);
    // For kind 2 the link editor needs the lookup table and result field in its view before
    // ColumnSelected runs. They are taken from the controls, so ShowLookupTable must already have
    // filled these for the same column.
    if (m_shown && m_shown->ColumnKind == 2) {
        m_link.V.LookupTableAlias = AliasOfDisplayText(LookupFieldTblEdit->text());
        m_link.V.LookupResultText = LookupResultFieldCmb->currentText();
    }
    m_link.SourceGroupEnabled = !m_readOnly;
    m_link.ColumnSelected(m_shown);
    PutLinkView();
    PutImportView();
}

void TTfEditForm::StoreLinkPages()
{
    // The counterpart of ShowLinkPages, to be called while m_shown still points to the column
    // being left. The import variant is stored for every column kind; the link follows only for
    // kinds 0 and 2. In read-only mode nothing is written.
    if (!m_shown || m_readOnly)
        return;
    ReadImportView();
    m_imp.StoreCurrent();
    if (m_shown->ColumnKind != 0 && m_shown->ColumnKind != 2)
        return;
    // An unlinked column shown and left keeps what it stored.
    if (m_shown->LookupLink == 0 && !m_link.Touched)
        return;
    // Most edits on the page have only marked the form so far, so their texts are collected here
    // before the link editor stores them in the column.
    ReadLinkView();
    m_link.StoreColumnLink(*m_shown, true, true);
}

void TTfEditForm::SourceClicked(int source)
{
    if (!m_shown)
        return;
    // What was typed for the old source has to be in the view before SwitchSource changes it, as
    // PutLinkView then fills the controls for the new source and sets the radio buttons from the
    // view.
    ReadLinkView();
    m_link.SwitchSource(*m_shown, source);
    PutLinkView();
    MarkModified();
}

// ---- the lookup-table column

void TTfEditForm::ShowLookupTable()
{
    // The form manager may have no table manager of its own; the global one serves then.
    // ChooseLookupTable makes the same choice, so the table picked there is also looked up in the
    // same place here.
    TTblMan& tables = m_man.Tables ? *m_man.Tables : GlobalTblMan();
    const TTfColumnControls& c = m_col.C;
    const bool edit = !m_readOnly;
    // Null both for an empty alias and for a table that is not found. The two cases are shown
    // alike: the table edit and field list are emptied, and the key fields, result field and card
    // link are disabled.
    const TTblItemPtr item = c.LookupTable.isEmpty() ? nullptr : tables.FindItem(c.LookupTable);
    {
        QSignalBlocker block(LookupResultFieldCmb);
        LookupResultFieldCmb->clear();
        if (item) {
            LookupFieldTblEdit->setText(TfTableDisplay(tables, c.LookupTable));
            tables.LoadTblInfo(c.LookupTable, m_lookupTbl, 0);
            TFieldLines lines;
            m_lookupTbl.FillFieldList(lines, true);
            // Lines and Objects run in parallel: entry i of one belongs to entry i of the other.
            // The selection is made after the box is filled, as the stored field can only be found
            // among loaded entries.
            for (int i = 0; i < lines.Lines.size(); ++i)
                AddComboField(LookupResultFieldCmb, lines.Lines[i], lines.Objects[size_t(i)]);
            SelectComboField(LookupResultFieldCmb, c.LookupResultField);
        } else {
            LookupFieldTblEdit->clear();
        }
    }
    LookupFieldTblBtn->setEnabled(edit);
    LookupResultFieldCmb->setEnabled(item != nullptr);
    LookupKeyFieldsEdit->setText(c.LookupKeyFields);
    LookupKeyFieldsEdit->setEnabled(item != nullptr);
    btLookupKeyFields->setEnabled(item != nullptr && edit);
    KeyFieldsEdit->setText(c.KeyFields);
    btKeyFields->setEnabled(edit);
    cbLookupReadOnly->setChecked(c.ReadOnly);
    cbLookupReadOnly->setEnabled(edit);
    // The same ReadOnly flag has a check box in two places. Both are set here, and
    // LookupReadOnlyClicked carries the user's click from the lookup box over to this one.
    ReadOnlyChkBx->setChecked(c.ReadOnly);
    cbHypeLinkToCard->setChecked(c.HyperlinkToCard);
    cbHypeLinkToCard->setEnabled(item != nullptr);
    edHyperLinkToCard->setText(TfFormDisplay(m_man, c.HyperlinkForm));
    edHyperLinkToCard->setEnabled(item != nullptr);
    btnHyperLinkToCard->setEnabled(edit);
    btnHyperLinkTFClear->setEnabled(edit);
}

void TTfEditForm::ChooseLookupTable()
{
    if (!m_shown)
        return;
    LookupFieldTblEdit->setFocus();
    TTblMan& tables = m_man.Tables ? *m_man.Tables : GlobalTblMan();
    const TTblItemPtr item =
        tables.SelectTable(this, QString(), AliasOfDisplayText(LookupFieldTblEdit->text()));
    if (!item)
        return;
    // ShowLookupTable fills its controls from m_col.C, so the current contents are first taken
    // into it, and only then is the new table set. In the opposite order the read could bring the
    // old table back.
    ReadColumnControls();
    m_col.C.LookupTable = item->TblInfo->Alias;
    ShowLookupTable();
    const bool tracking = m_tracking;
    // The link form of another table no longer fits: the link goes.
    if (tracking && LinkTypeCmb->currentIndex() > 0
        && TfLinkFormOffTable(m_man, AliasOfDisplayText(LinkTfEdit->text()), item->TblInfo->Alias)) {
        ReadLinkView();
        m_link.LinkTypeChanged(*m_shown, 0);
        PutLinkView();
    }
    MarkModified();
}

void TTfEditForm::ChooseKeyField(QLineEdit* edit, const TTblInfo& table)
{
    if (m_readOnly)
        return;
    edit->setFocus();
    // The key fields are separated by semicolons, and the last one is offered to the chooser as
    // the current field: "A;B" gives "B", while "A;" or an empty edit gives an empty name. The
    // chosen field is then joined to the whole text by TfAppendKeyField, not put in place of it.
    const QString current = edit->text().section(u';', -1);
    if (const TTblField* f = SelectTableField(table, this, current)) {
        edit->setText(TfAppendKeyField(edit->text(), f->FieldName));
        edit->setCursorPosition(int(edit->text().size()));
        MarkModified();
    }
}

void TTfEditForm::LookupReadOnlyClicked()
{
    // The twin check box is set in code, which emits no clicked signal, so the copy does not come
    // back here. Making the column read-only needs nothing further; making it editable may need a
    // compatibility setting and a message.
    ReadOnlyChkBx->setChecked(cbLookupReadOnly->isChecked());
    MarkModified();
    if (cbLookupReadOnly->isChecked())
        return;
    bool compat = cbLookupCompatibility->isChecked();
    const QString text = TfLookupEditableMessage(compat, LinkTypeCmb->currentIndex() > 0);
    // TfLookupEditableMessage may change compat as well as return a text, so the box is compared
    // with it and updated before the message is shown. An empty text means there is nothing to
    // tell the user.
    if (compat != cbLookupCompatibility->isChecked())
        cbLookupCompatibility->setChecked(compat);
    if (!text.isEmpty())
        ShowOwnedMessageBox(this, text, kCaption, MB_OK | MB_ICONINFORMATION);
}

void TTfEditForm::ChooseCardForm()
{
    // The table comes from the edit and not from the stored column, so a table picked a moment ago
    // already counts. Without one there is nothing to filter the forms by, and the method stops
    // with a message.
    const QString table = AliasOfDisplayText(LookupFieldTblEdit->text());
    if (table.isEmpty()) {
        ShowOwnedMessageBox(this, QStringLiteral("Сначала укажите псевдоним справочной таблицы"), kCaption,
                            MB_OK | MB_ICONINFORMATION);
        return;
    }
    edHyperLinkToCard->setFocus();
    try {
        TSelTfForm picker(this);
        picker.setWindowTitle(picker.windowTitle() + QStringLiteral(" для таблицы ") + table);
        const std::vector<TTfItemPtr> forms = TfCardForms(m_man, table);
        // Checked before the picker is filled or run, so the user gets an explanation instead of
        // an empty list. The edit keeps its text here, on cancel and on an exception.
        if (forms.empty()) {
            ShowOwnedMessageBox(this, QStringLiteral("Не найдено табличных форм для справочной таблицы ") + table,
                                kCaption, MB_OK | MB_ICONINFORMATION);
            return;
        }
        for (const TTfItemPtr& item : forms)
            picker.AddRow(item);
        picker.SelectAlias(AliasOfDisplayText(edHyperLinkToCard->text()));
        if (ExecModal(picker) == QDialog::Accepted && picker.Chosen) {
            // The edit holds alias and caption together; the alias is cut out again with
            // AliasOfDisplayText, as is done above to preselect the current form.
            edHyperLinkToCard->setText(TfDisplayText(picker.Chosen->Alias, picker.Chosen->Caption));
            MarkModified();
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

// ---- "Основная связь"

void TTfEditForm::LinkTfBtnClick()
{
    if (!m_shown || m_readOnly)
        return;
    // For a query the same button opens the query chooser, which runs its own read and put of the
    // view. The other sources go on to the table form chooser.
    if (m_link.V.Source == 2) {
        ChooseQueryForm();
        return;
    }
    LinkTfEdit->setFocus();
    ReadLinkView();
    const TTfItemPtr item = m_man.SelectTableForm(this, m_info.Alias, true, AliasOfDisplayText(LinkTfEdit->text()));
    if (!item)
        return;
    m_link.FormChosen(*m_shown, item);
    // The warning about a form of another table does not cancel the choice: the form is already
    // handed to the link editor, and the link is shown with it either way. ShowLinkForm gets an
    // empty field, so no previous field name is passed on with the new form.
    if (m_shown->ColumnKind == 2) {
        if (m_link.FormOffLookupTable(item))
            ShowOwnedMessageBox(
                this,
                QStringLiteral("Вы выбрали табличную форму, связанную с таблицей отличной от таблицы,\nпо которой "
                               "вычисляется значение в колонке.\nВ случае, если ключевые поля отсутствуют в таблице "
                               "справочника,\nсвязь со справочником работать не будет."),
                kCaption, MB_OK | MB_ICONEXCLAMATION);
        m_link.ShowLinkForm(*m_shown, item->Alias, QString());
    }
    PutLinkView();
    MarkModified();
}

void TTfEditForm::ChooseQueryForm()
{
    LinkTfEdit->setFocus();
    try {
        // A chooser set in ChooseQueryName takes precedence over the standard query window. An
        // empty name means nothing was chosen.
        const QString name = ChooseQueryName ? ChooseQueryName(this) : ChooseLookupQueryForm(this);
        if (name.isEmpty() || !m_shown)
            return;
        // The query is loaded completely before the view is read or the link changed. If loading
        // throws, the message is shown and the former query stays linked. The shared pointer lets
        // the link editor keep the loaded query after this method ends.
        auto info = std::make_shared<TQueryInfo>();
        GlobalQueryMan().LoadQuery(name, *info);
        ReadLinkView();
        m_link.QueryChosen(*m_shown, name, info);
        PutLinkView();
        MarkModified();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTfEditForm::LinkFieldBtnClick()
{
    if (!m_shown || m_readOnly)
        return;
    ReadLinkView();
    const QString shown = LinkFieldEdit->text();
    // The edit may hold a display text or a bare field name typed by the user. When no alias can
    // be cut out, the whole text serves as the current field for the chooser.
    QString current = AliasOfDisplayText(shown);
    if (current.isEmpty())
        current = shown;
    const int source = m_link.V.Source;
    // With a known form the field is chosen among the form's own fields, and the method ends there
    // even on cancel. If the form is not found, the code below falls back to the fields of the
    // linked table.
    if (source == 0)
        if (const TTfItemPtr item = m_man.FindItem(AliasOfDisplayText(LinkTfEdit->text()))) {
            QString caption;
            const QString name = SelectTfField(item, current, false, this, &caption);
            if (!name.isEmpty()) {
                LinkFieldEdit->setText(TfDisplayText(name, caption));
                MarkModified();
            }
            return;
        }
    // The edit is emptied while the chooser is open and tracking is off meanwhile, so neither this
    // nor the restored text counts as an edit. A real choice is marked after tracking is back.
    const bool tracking = m_tracking;
    m_tracking = false;
    LinkFieldEdit->clear();
    QString chosen;
    if (source == 0) {
        if (const TTblField* f = SelectTableField(m_link.LookupTbl, this, current))
            chosen = f->FieldName + FormatFieldCaptionSuffix(m_link.LookupTbl, f->FieldName);
    } else if (m_link.Query) {
        if (const auto f = SelectQueryField(this, *m_link.Query))
            chosen = TfDisplayText(f->Name, f->Description);
    }
    // An empty result means a cancelled chooser, so the text shown before is put back unchanged.
    LinkFieldEdit->setText(chosen.isEmpty() ? shown : chosen);
    m_tracking = tracking;
    if (!chosen.isEmpty())
        MarkModified();
}

void TTfEditForm::LinkFieldReeBtnClick()
{
    QString place = LinkFieldReeEdit->text();
    // PickPlace is a hook that a program may leave unset. In that case there is no chooser to open
    // and the user is told so; the edit can still be typed in.
    const auto pick = PlacePicker(PickPlace);
    if (pick) {
        if (pick(this, place)) {
            // setText does not emit textEdited, so the steps of the typing handler are repeated
            // here by hand. The text goes into the edit first, because ReadLinkView takes it from
            // there.
            LinkFieldReeEdit->setText(place);
            ReadLinkView();
            if (m_shown)
                m_link.RegisterLinkChanged(*m_shown);
            PutLinkView();
            MarkModified();
        }
        return;
    }
    ShowOwnedMessageBox(this, QStringLiteral("Выбор элемента массива общих мест в этой программе недоступен."),
                        kCaption, MB_ICONINFORMATION);
}

void TTfEditForm::GroupBtnClick()
{
    if (!m_shown || m_readOnly)
        return;
    ReadLinkView();
    try {
        // The editor returns the possible groups with the one to preselect. The texts are built in
        // the same order, so the chosen row can be passed back together with the lines, and row 2
        // means lines.Lines[2].
        const TTfLinkEditor::TGroupLines lines = m_link.GroupLines(m_info, m_tblInfo, *m_shown);
        QStringList texts;
        for (const auto& line : lines.Lines)
            texts << line.Text;
        const int row = ChooseLine(texts, lines.Selected, QStringLiteral("N группы и поле"),
                                   QStringLiteral("Табличная или запросная форма справочника"));
        // On cancel the controls have been read into the view but nothing is changed or marked.
        if (row < 0)
            return;
        m_link.GroupChosen(*m_shown, lines, row);
        PutLinkView();
        MarkModified();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTfEditForm::LinkFormula(int which, bool build)
{
    // 0 restriction, 1 filter, 2 server filter, 3 caption.
    QLineEdit* edits[] = {LookupRestrictExprEdit, LookupFilterExprEdit, LookupSFilterExprEdit, FormCaptionEdit};
    QLineEdit* edit = edits[which];
    const int source = m_link.V.Source;
    const bool tableForm = source == 0;
    // The expected result type, with the word for it in the message: 1 is text, 0 a number, 3 a
    // logical value. With a table form the restriction needs 1 and the filter 3; with another
    // source both need 0. The server filter and the caption keep the 1 set here for every source.
    int required = 1;
    QString word = QStringLiteral("текстовый");
    if (which == 0 && !tableForm) {
        required = 0;
        word = QStringLiteral("числовой");
    } else if (which == 0) {
        word = QStringLiteral("символьный");
    } else if (which == 1) {
        required = tableForm ? 3 : 0;
        word = tableForm ? QStringLiteral("логический") : QStringLiteral("числовой");
    }
    const QString title = build ? QStringLiteral("Конструктор формул") : QStringLiteral("Проверка формулы");
    if (which == 1 && tableForm) {
        const QString form = LinkTfEdit->text();
        if (form.isEmpty() || form.contains(QStringLiteral(" - [???]"))) {
            ShowOwnedMessageBox(this,
                                form.isEmpty() ? QStringLiteral("Сначала укажите табличную форму справочника")
                                               : QStringLiteral("Табличная форма справочника не найдена"),
                                title, MB_OK | MB_ICONINFORMATION);
            return;
        }
    }
    // The formulas know the form's calculated columns beside the table's fields.
    QString text = edit->text();
    int type = -1;
    // The builder works on a copy of the text, and the edit changes only when it returns true. The
    // required type is passed along, so no type comparison follows here, unlike the check below.
    if (build) {
        if (EditTblExpression(m_tblInfo, text, &type, this, m_info, m_man.Tables, required)) {
            edit->setText(text);
            MarkModified();
        }
        return;
    }
    // Spaces at both ends are ignored for the check, except in the server filter, which is checked
    // exactly as typed. The edit itself is not changed.
    if (which != 2)
        text = text.trimmed();
    // An empty formula is allowed and ends the check without a message. For the server filter,
    // which is not trimmed, a text of spaces alone is still checked.
    if (text.isEmpty())
        return;
    if (!CheckTblExpression(m_tblInfo, text, &type, nullptr, m_info, m_man.Tables)) {
        edit->setFocus();
        return;
    }
    // The formula is valid but may return the wrong kind of value. A filter on a table form that
    // yields a number has type 0 against the required 3, so the message asks for a logical type
    // and the cursor goes back to the edit.
    if (type != required) {
        edit->setFocus();
        ShowOwnedMessageBox(this,
                            which == 3 ? QStringLiteral("Формула должна возвращать строковый тип.")
                                       : QStringLiteral("Формула должна возвращать ") + word + QStringLiteral(" тип."),
                            QStringLiteral("Ошибка"), MB_OK | MB_ICONHAND);
        return;
    }
    ShowOwnedMessageBox(this, QStringLiteral("Ошибок нет"), QStringLiteral("Проверка формулы"),
                        MB_OK | MB_ICONINFORMATION);
}

void TTfEditForm::EditQueryValues(TQueryInfo* query, bool macros, bool ownTable)
{
    // Without a query, or without active parameters of the requested kind, there is nothing to ask
    // and no window opens. Parameters and macros are counted separately, so one button may work
    // while the other does nothing.
    if (!query || (macros ? query->MacroParams.CountActive() : query->Params.CountActive()) == 0)
        return;
    if (AskQueryParams(*query, m_tblInfo, !macros, ownTable, this))
        MarkModified();
}

void TTfEditForm::TestLookupQuery()
{
    if (!m_link.Query)
        return;
    try {
        // The values are evaluated on a copy, so the test does not replace the formulas entered
        // for the link's query with their results.
        auto copy = std::make_shared<TQueryInfo>();
        copy->Assign(*m_link.Query);
        TXTable table;
        // The table gets its description first and then its fields; both must be there before
        // EvalQueryValues, which works out the values against this table.
        table.SetTblInfo(&m_tblInfo);
        // Formulas of the values name the table's fields.
        CreateFieldsOn(table, m_tblInfo);
        EvalQueryValues(*copy, &table, nullptr);
        GlobalQueryMan().TestQuery(copy, false);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

bool TTfEditForm::EditQueryOf(const QString& current, std::shared_ptr<TQueryInfo>& query, QString& name)
{
    try {
        // The wizard edits a freshly loaded description and not the query held by the link, so a
        // cancelled wizard leaves the link as it was.
        TQueryInfo info;
        GlobalQueryMan().LoadQuery(current, info);
        TQueryBox box(GlobalQueryMan());
        box.Refresh();
        QStringList groups = box.GetGroups();
        if (!EditQueryInWizard(GlobalQueryMan(), info, &groups, 0))
            return false;
        // The user may have changed the group or alias in the wizard, so the name is built again.
        // A different name changes what the link stores and marks the form; an edit under the same
        // name does not.
        name = LookupQueryName(info.Group, info.Alias);
        if (name != current)
            MarkModified();
        // The values typed so far stay with the edited query.
        ITfQueryLookups& queries = TService<ITfQueryLookups>::Get();
        // The values are taken out as text before the old query is replaced, then given to the
        // newly loaded one. With no query yet, empty texts are used. If Load throws, the
        // assignment does not happen and the old query stays.
        const QString params = query ? queries.ValueText(*query, false) : QString();
        const QString macros = query ? queries.ValueText(*query, true) : QString();
        query = queries.Load(name, params, macros);
        return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
        return false;
    }
}

void TTfEditForm::EditLookupQuery()
{
    if (!m_shown)
        return;
    ReadLinkView();
    // The field is remembered before the query is edited and passed to ShowLinkForm, so the link
    // keeps its field with the reloaded query. Marking the form is left to EditQueryOf, which does
    // it when the name changes.
    const QString field = AliasOfDisplayText(LinkFieldEdit->text());
    QString name;
    if (!EditQueryOf(AliasOfDisplayText(LinkTfEdit->text()), m_link.Query, name))
        return;
    m_link.ShowLinkForm(*m_shown, name, field);
    PutLinkView();
}

// ---- "Забор значения"

void TTfEditForm::ImportFieldBtnClick()
{
    if (!m_imp.V.On || m_readOnly)
        return;
    ReadImportView();
    TTfImportView& v = m_imp.V;
    // As on the main page, a text from which no alias can be cut is used whole as the current
    // field.
    QString current = AliasOfDisplayText(v.FieldText);
    if (current.isEmpty())
        current = v.FieldText;
    const int source = ImportSourceOf(v.Page.SourceCaption);
    const QString form = AliasOfDisplayText(v.FormText);
    QString chosen;
    // A form is looked up only for source 0. If it is found, its fields are offered; if not, the
    // table in m_imp.ImportTbl supplies them. A query has its fields loaded below, and the
    // remaining source uses the place picker.
    const TTfItemPtr item = source == 0 ? m_man.FindItem(form) : nullptr;
    if (item) {
        QString caption;
        const QString name = SelectTfField(item, current, false, this, &caption);
        if (!name.isEmpty())
            chosen = TfDisplayText(name, caption);
    } else if (source == 0) {
        if (const TTblField* f = SelectTableField(m_imp.ImportTbl, this, current))
            chosen = f->FieldName + FormatFieldCaptionSuffix(m_imp.ImportTbl, f->FieldName);
    } else if (source == 2) {
        // The query is loaded for its list of fields alone and dropped afterwards. An error leaves
        // chosen empty, so the field in the view stays as it was.
        try {
            TQueryInfo info;
            GlobalQueryMan().LoadQuery(form, info);
            if (const auto f = SelectQueryField(this, info))
                chosen = TfDisplayText(f->Name, f->Description);
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    } else {
        QString place = v.FieldText;
        // The picker starts from the current text and changes a local copy, so a refusal leaves
        // the view alone. The message appears when no picker is set, not when the user cancels.
        const auto pick = PlacePicker(PickPlace);
        if (pick && pick(this, place))
            chosen = place;
        else if (!pick)
            ShowOwnedMessageBox(this,
                                QStringLiteral("Выбор элемента массива общих мест в этой программе недоступен."),
                                kCaption, MB_ICONINFORMATION);
    }
    // The branches above report a choice through chosen, and an empty text means cancel or
    // failure. The field goes into the view and not into the edit, because PutImportView writes
    // the edit from there. The list line is refreshed in either case.
    if (!chosen.isEmpty()) {
        v.FieldText = chosen;
        MarkModified();
    }
    m_imp.UpdateLineText();
    PutImportView();
}

void TTfEditForm::ImportGroupBtnClick()
{
    if (!m_imp.V.On || m_readOnly)
        return;
    ReadImportView();
    try {
        const TTfImportEditor::TGroupLines lines = m_imp.GroupLines(m_info, m_tblInfo);
        // With no suitable group the user gets a message in place of an empty list. GroupBtnClick
        // has no such step and passes its lines straight to the chooser.
        if (lines.Lines.empty()) {
            ShowOwnedMessageBox(this, QStringLiteral("Не описаны подходящие группы для забора значения."), QString(),
                                MB_OK);
            return;
        }
        QStringList texts;
        for (const auto& line : lines.Lines)
            texts << line.Text;
        const int row = ChooseLine(texts, lines.Selected, QStringLiteral("№ группы и поле"),
                                   QStringLiteral("Форма справочника"));
        if (row < 0)
            return;
        // The row indexes the same lines the texts were made from. GroupChosen changes the variant
        // in the view, and the put that follows shows it in the list and the controls.
        m_imp.GroupChosen(lines, row);
        PutImportView();
        MarkModified();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}
