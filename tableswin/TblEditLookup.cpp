// The table editor's field sheet "Связь со справочником": the main link,
// the value imports and the linked fields, and the accounting-group button.
#include "tableswin/TblEditForm.h"

#include "common/MessageBox.h"
#include "tables/WizardPlaces.h"
#include "common/TextUtils.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"
#include "queries/TfQueryUtils.h"
#include "querieswin/QuerySmallWindows.h"
#include "querieswin/SelectQueryField.h"
#include "tableforms/FieldGroupMan.h"
#include "tableforms/TfMan.h"
#include "tables/TblDescOps.h"
#include "tables/TblEditCaptions.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"
#include "tableswin/TblFieldChooser.h"
#include "tableforms/ValList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The group choosers are the value-list window with their own titles; the
// row chosen, -1 for none.
int ChooseGroupLine(const QStringList& texts, int selected, const QString& caption, const QString& valueTitle,
                    const QString& commentTitle)
{
    // The lines are shown as given, and the result is a row of that same list, so callers can use
    // it as an index once they have checked its range.
    TValListRequest request;
    request.Lines = texts;
    request.Header.Caption = caption;
    request.Header.ValueTitle = valueTitle;
    request.Header.CommentTitle = commentTitle;
    request.WidthHint = 95;
    request.ValueWidth = 95;
    request.CommentWidth = 260;
    request.Selected = selected;
    return TService<IValListWindow>::Get().Choose(request);
}

const QString kUnknown = QStringLiteral(" - [???]");
// The number is appended straight after the text, so the trailing blanks are part of the layout.
// Shown without a number it means that no query is chosen.
const QString kParamsCount = QStringLiteral("Кол-во параметров в запросе            -  ");
const QString kMacrosCount = QStringLiteral("Кол-во макропараметров в запросе -  ");

// For example, name "ID" and caption "Код" give "ID - [Код]". Readers take the name back with
// AliasOfDisplayText and test for " - [" to see whether a caption was found.
QString ShownAs(const QString& name, const QString& caption)
{
    return name + QStringLiteral(" - [") + caption + u']';
}

QPushButton* ExprButton(QHBoxLayout* row, const QString& text, const QString& hint)
{
    auto* b = new QPushButton(text);
    b->setToolTip(hint);
    // Push buttons in a QDialog are auto-default, so without this Enter in an edit could press one
    // of them.
    b->setAutoDefault(false);
    b->setMaximumWidth(32);
    row->addWidget(b);
    return b;
}

// An edit with its wizard and check buttons on a sheet.
QWidget* ExprSheet(QLineEdit*& edit, QPushButton*& wizard, QPushButton*& check, QVBoxLayout*& lay,
                   const QString& label = QString())
{
    // Returns the sheet without a parent; the caller's addTab gives it one. The layout is handed
    // back through lay so that the caller can append its own check boxes under the row.
    auto* sheet = new QWidget;
    lay = new QVBoxLayout(sheet);
    if (!label.isEmpty())
        lay->addWidget(new QLabel(label));
    auto* row = new QHBoxLayout;
    edit = new QLineEdit;
    row->addWidget(edit, 1);
    wizard = ExprButton(row, QStringLiteral("…"), QStringLiteral("Конструктор"));
    check = ExprButton(row, QStringLiteral("✓"), QStringLiteral("Проверить"));
    lay->addLayout(row);
    return sheet;
}

QString CaptionOfObject(int source, const QString& object)
{
    if (source == 0) {
        if (const TTfItemPtr item = GlobalTfMan().FindItem(object))
            return item->Caption;
        return QStringLiteral("???");
    }
    if (source == 2) {
        try {
            if (const auto info = GlobalQueryMan().FindQueryInfo(object, 0))
                return info->Caption;
        } catch (const std::exception&) {
        }
    }
    return QStringLiteral("???");
}

} // namespace

// ---- building

void TTblEditForm::BuildLookupSheet()
{
    // Creates the widgets, then makes the connections, then fills the type combo. The order
    // matters because the connections and the event filters take the pointers as they are at that
    // moment.
    const TTblEditCaptions& c = TblEditCaptions();
    auto* root = new QVBoxLayout(FldLookupSheet);
    LookupPage = new QTabWidget;
    root->addWidget(LookupPage);

    MainLinkPage = new QWidget;
    auto* main = new QVBoxLayout(MainLinkPage);
    auto* top = new QGridLayout;
    FldLookupTypeLabel = new QLabel(c.FldLookupTypeLabel);
    FldLookupTypeCmb = new QComboBox;
    top->addWidget(FldLookupTypeLabel, 0, 0);
    top->addWidget(FldLookupTypeCmb, 0, 1, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("Источник выбора:")), 1, 0);
    auto* sources = new QHBoxLayout;
    TFormRBtn = new QRadioButton(c.TFormRBtn);
    ReeRBtn = new QRadioButton(c.ReeRBtn);
    QFormRBtn = new QRadioButton(c.QFormRBtn);
    for (QRadioButton* b : {TFormRBtn, ReeRBtn, QFormRBtn})
        sources->addWidget(b);
    top->addLayout(sources, 1, 1, 1, 3);
    FldLookupTfLabel = new QLabel(c.FldLookupTfLabel);
    FldLookupTfEdit = new QLineEdit;
    // Names get here through the choosers, not by typing, so the text keeps the "name - [caption]"
    // shape that the reading code expects.
    FldLookupTfEdit->setReadOnly(true);
    FldLookupTfEdit->setContextMenuPolicy(Qt::NoContextMenu);
    FldLookupTfBtn = new QPushButton(QStringLiteral("…"));
    top->addWidget(FldLookupTfLabel, 2, 0);
    top->addWidget(FldLookupTfEdit, 2, 1, 1, 2);
    top->addWidget(FldLookupTfBtn, 2, 3);
    FldLookupFieldLabel = new QLabel(c.FldLookupFieldLabel);
    FldLookupFieldEdit = new QLineEdit;
    FldLookupFieldEdit->setReadOnly(true);
    FldLookupFieldEdit->setContextMenuPolicy(Qt::NoContextMenu);
    FldLookupFieldBtn = new QPushButton(QStringLiteral("…"));
    LinkFieldReeEdit = new QLineEdit;
    LinkFieldReeEdit->setContextMenuPolicy(Qt::NoContextMenu);
    LinkFieldReeBtn = new QPushButton(QStringLiteral("…"));
    // Both link edits, and below both buttons, sit in one cell; ShowFieldLookup and the radio
    // handlers hide the pair that does not fit the source, and the rest takes the room.
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(FldLookupFieldEdit, 1);
    linkRow->addWidget(LinkFieldReeEdit, 1);
    top->addWidget(FldLookupFieldLabel, 3, 0);
    top->addLayout(linkRow, 3, 1, 1, 2);
    auto* linkButtons = new QHBoxLayout;
    linkButtons->addWidget(FldLookupFieldBtn);
    linkButtons->addWidget(LinkFieldReeBtn);
    top->addLayout(linkButtons, 3, 3);
    // The caption is written with a "\r\n" break; with '\r' removed the label wraps at '\n' and
    // does not get a stray control character.
    FldLookupGroupLabel = new QLabel(QStringLiteral("Номер группы \r\nполей").remove(u'\r'));
    FldLookupGroupNomEdit = new QLineEdit;
    FldLookupGroupNomEdit->setMaximumWidth(60);
    btnGroup = new QPushButton(QStringLiteral("…"));
    FldLookupAddLabel = new QLabel(QStringLiteral("Автозаброс\r\nзначений").remove(u'\r'));
    FldLookupAutoAddChkBx = new QCheckBox(c.FldLookupAutoAddChkBx);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(FldLookupGroupNomEdit);
    groupRow->addWidget(btnGroup);
    groupRow->addSpacing(20);
    groupRow->addWidget(FldLookupAddLabel);
    groupRow->addWidget(FldLookupAutoAddChkBx);
    groupRow->addStretch();
    top->addWidget(FldLookupGroupLabel, 4, 0);
    top->addLayout(groupRow, 4, 1, 1, 3);
    // Keeps Enter from pressing one of these small buttons, as QDialog would otherwise make them
    // candidates for its default button.
    for (QPushButton* b : {FldLookupTfBtn, FldLookupFieldBtn, LinkFieldReeBtn, btnGroup}) {
        b->setAutoDefault(false);
        b->setMaximumWidth(32);
    }
    main->addLayout(top);

    LookupOptions = new QTabWidget;
    // One variable serves the sheets in turn: each ExprSheet call points it at the new sheet's
    // layout. Extra widgets for a sheet must therefore be added before the next call.
    QVBoxLayout* lay = nullptr;
    TabSheet3 = ExprSheet(FldLookupRestrictExprEdit, FldLookupRestrictExprWizardBtn, FldLookupRestrictExprCheckBtn, lay);
    FldLookupRestrictPrefixChkBx = new QCheckBox(c.FldLookupRestrictPrefixChkBx);
    FldLookupRestrictValidateChkBx = new QCheckBox(c.FldLookupRestrictValidateChkBx);
    lay->addWidget(FldLookupRestrictPrefixChkBx);
    lay->addWidget(FldLookupRestrictValidateChkBx);
    lay->addStretch();
    LookupOptions->addTab(TabSheet3, c.TabSheet3);
    TabSheet4 = ExprSheet(FldLookupFilterExprEdit, FldLookupFilterExprWizardBtn, FldLookupFilterExprCheckBtn, lay);
    FldLookupFilterValidateChkBx = new QCheckBox(c.FldLookupFilterValidateChkBx);
    lay->addWidget(FldLookupFilterValidateChkBx);
    lay->addStretch();
    LookupOptions->addTab(TabSheet4, c.TabSheet4);
    tsFldLookupSFilter =
        ExprSheet(FldLookupSFilterExprEdit, FldLookupSFilterExprWizardBtn, FldLookupSFilterExprCheckBtn, lay);
    FldLookupSFilterValidateChkBx = new QCheckBox(c.FldLookupSFilterValidateChkBx);
    FldLookupSHideEditButtonChkBx = new QCheckBox(c.FldLookupSHideEditButtonChkBx);
    lay->addWidget(FldLookupSFilterValidateChkBx);
    lay->addWidget(FldLookupSHideEditButtonChkBx);
    lay->addStretch();
    LookupOptions->addTab(tsFldLookupSFilter, c.tsFldLookupSFilter);
    TabSheet1 = ExprSheet(FormCaptionEdit, FormCaptionExprWizardBtn, FormCaptionExprCheckBtn, lay, c.lbFormCaptionExpr);
    lay->addStretch();
    LookupOptions->addTab(TabSheet1, QStringLiteral("Заголовок"));
    tsMsgText = new QWidget;
    auto* msgLay = new QVBoxLayout(tsMsgText);
    lbMsgText = new QLabel(QStringLiteral("Текст сообщения, выдаваемого при поиске в справочнике, если запись "
                                          "найдена, но не соответствует заданному фильтру"));
    lbMsgText->setWordWrap(true);
    mmMsgText = new QPlainTextEdit;
    msgLay->addWidget(lbMsgText);
    msgLay->addWidget(mmMsgText, 1);
    LookupOptions->addTab(tsMsgText, c.tsMsgText);
    main->addWidget(LookupOptions, 1);

    // Sits under LookupOptions on the same page; EnableLookupControls decides which of the two is
    // visible.
    QueryParamsBox = new QGroupBox(QStringLiteral("Настройка параметров запроса"));
    auto* qLay = new QGridLayout(QueryParamsBox);
    QFormParamsCountLabel = new QLabel(kParamsCount);
    QFormMParamsCountLabel = new QLabel(kMacrosCount);
    QParamsEditBitBtn = new QPushButton(c.QParamsEditBitBtn);
    MacroParamsBitBtn = new QPushButton(c.MacroParamsBitBtn);
    QueryTestBitBtn = new QPushButton(QStringLiteral("Тест запроса"));
    QueryEditBtn = new QPushButton(QStringLiteral("Редактировать"));
    qLay->addWidget(QFormParamsCountLabel, 0, 0);
    qLay->addWidget(QParamsEditBitBtn, 0, 1);
    qLay->addWidget(QFormMParamsCountLabel, 1, 0);
    qLay->addWidget(MacroParamsBitBtn, 1, 1);
    qLay->addWidget(QueryTestBitBtn, 2, 0, Qt::AlignLeft);
    qLay->addWidget(QueryEditBtn, 2, 1);
    for (QPushButton* b : {QParamsEditBitBtn, MacroParamsBitBtn, QueryTestBitBtn, QueryEditBtn})
        b->setAutoDefault(false);
    main->addWidget(QueryParamsBox);
    LookupPage->addTab(MainLinkPage, QStringLiteral("Основная связь"));

    // "Забор значения"
    ImportLinkPage = new QWidget;
    auto* imp = new QHBoxLayout(ImportLinkPage);
    auto* impForm = new QGridLayout;
    ImportGroupNoLabel = new QLabel(QStringLiteral("Номер группы колонок"));
    ImportGroupNoEdit = new QLineEdit;
    // The number is picked with btnImportGroup together with the object it belongs to, so typing
    // it alone is not allowed.
    ImportGroupNoEdit->setReadOnly(true);
    ImportGroupNoEdit->setMaximumWidth(60);
    btnImportGroup = new QPushButton(QStringLiteral("…"));
    btnImportGroup->setMaximumWidth(32);
    auto* gRow = new QHBoxLayout;
    gRow->addWidget(ImportGroupNoEdit);
    gRow->addWidget(btnImportGroup);
    gRow->addStretch();
    impForm->addWidget(ImportGroupNoLabel, 0, 0);
    impForm->addLayout(gRow, 0, 1);
    LabelIstVib = new QLabel(QStringLiteral("Источник выбора"));
    LabLookupSource = new QLabel;
    impForm->addWidget(LabelIstVib, 1, 0);
    impForm->addWidget(LabLookupSource, 1, 1);
    ImportTfLabel = new QLabel;
    ImportTfEdit = new QLineEdit;
    ImportTfEdit->setReadOnly(true);
    impForm->addWidget(ImportTfLabel, 2, 0);
    impForm->addWidget(ImportTfEdit, 2, 1);
    ImportFieldLabel = new QLabel;
    ImportFieldEdit = new QLineEdit;
    ImportFieldEdit->setReadOnly(true);
    ImportFieldEdit->setContextMenuPolicy(Qt::NoContextMenu);
    ImportFieldBtn = new QPushButton(QStringLiteral("…"));
    ImportFieldBtn->setMaximumWidth(32);
    auto* fRow = new QHBoxLayout;
    fRow->addWidget(ImportFieldEdit, 1);
    fRow->addWidget(ImportFieldBtn);
    impForm->addWidget(ImportFieldLabel, 3, 0);
    impForm->addLayout(fRow, 3, 1);
    CheckOwnLink = new QCheckBox(c.CheckOwnLink);
    impForm->addWidget(CheckOwnLink, 4, 0, 1, 2);
    LabelAbsent = new QLabel(c.LabelAbsent);
    ComboAbsent = new QComboBox;
    // The order is data: ShowImport uses OnAbsent as the row and StoreImport passes the row back.
    // A variant with OnAbsent 2 shows the third line, "Не изменять поле, зависимые без изменений".
    ComboAbsent->addItems({QStringLiteral("Заполнить поле значением, зависимые без изменений"),
                           QStringLiteral("Заполнить поле значением, очистить зависимые"),
                           QStringLiteral("Не изменять поле, зависимые без изменений"),
                           QStringLiteral("Очистить поле, очистить зависимые")});
    impForm->addWidget(LabelAbsent, 5, 0, 1, 2);
    impForm->addWidget(ComboAbsent, 6, 0, 1, 2);
    impForm->setRowStretch(7, 1);
    imp->addLayout(impForm, 1);
    auto* variants = new QGroupBox(QStringLiteral("Список вариантов"));
    auto* vLay = new QVBoxLayout(variants);
    ListImport = new QListWidget;
    vLay->addWidget(ListImport, 1);
    auto* vButtons = new QHBoxLayout;
    btnAddImported = new QPushButton(QStringLiteral("Добавить"));
    btnDelImported = new QPushButton(QStringLiteral("Удалить"));
    vButtons->addWidget(btnAddImported);
    vButtons->addWidget(btnDelImported);
    vLay->addLayout(vButtons);
    imp->addWidget(variants);
    for (QPushButton* b : {btnImportGroup, ImportFieldBtn, btnAddImported, btnDelImported})
        b->setAutoDefault(false);
    LookupPage->addTab(ImportLinkPage, c.ImportLinkPage);

    // "Связанные поля"
    ChildLinkPage = new QWidget;
    auto* child = new QVBoxLayout(ChildLinkPage);
    Label16 = new QLabel(QStringLiteral("Заполнение связанных полей задается на закладке \"Основная связь\" или "
                                        "\"Забор значения\" каждого из связанных полей"));
    Label16->setWordWrap(true);
    LabelMainField = new QLabel;
    LabelMainField->setWordWrap(true);
    ListChildren = new QListWidget;
    child->addWidget(Label16);
    child->addWidget(LabelMainField);
    child->addWidget(ListChildren, 1);
    LookupPage->addTab(ChildLinkPage, QStringLiteral("Связанные поля"));

    // activated comes from the user's choice and not from setCurrentIndex, so refilling the combo
    // does not run the handler; code that changes the type calls it by hand.
    connect(FldLookupTypeCmb, &QComboBox::activated, this, &TTblEditForm::FldLookupTypeCmbClick);
    // clicked is not emitted by setChecked, so showing a field does not start a source switch. The
    // table form and the query form share one handler, which tells them apart by
    // CheckedLookupSource.
    connect(TFormRBtn, &QRadioButton::clicked, this, &TTblEditForm::TFormRBtnClick);
    connect(QFormRBtn, &QRadioButton::clicked, this, &TTblEditForm::TFormRBtnClick);
    connect(ReeRBtn, &QRadioButton::clicked, this, &TTblEditForm::ReeRBtnClick);
    connect(FldLookupTfBtn, &QPushButton::clicked, this, &TTblEditForm::FldLookupTfBtnClick);
    connect(FldLookupFieldBtn, &QPushButton::clicked, this, &TTblEditForm::FldLookupFieldBtnClick);
    connect(LinkFieldReeBtn, &QPushButton::clicked, this, &TTblEditForm::LinkFieldReeBtnClick);
    // textChanged is needed here because the text also arrives through setText from the element
    // chooser, and the list of types has to follow in that case too.
    connect(LinkFieldReeEdit, &QLineEdit::textChanged, this, &TTblEditForm::LinkFieldReeEditChange);
    connect(btnGroup, &QPushButton::clicked, this, &TTblEditForm::btnGroupClick);
    connect(QParamsEditBitBtn, &QPushButton::clicked, this, &TTblEditForm::QParamsEditBitBtnClick);
    connect(MacroParamsBitBtn, &QPushButton::clicked, this, &TTblEditForm::MacroParamsBitBtnClick);
    connect(QueryTestBitBtn, &QPushButton::clicked, this, &TTblEditForm::QueryTestBitBtnClick);
    connect(QueryEditBtn, &QPushButton::clicked, this, &TTblEditForm::QueryEditBtnClick);
    // The numbers are the ones LookupExpressionEdit and ExprRule switch on: 0 restriction, 1
    // filter, 2 server filter, 3 form caption. The wizard table below has to use the same ones.
    const std::pair<QPushButton*, int> checks[] = {
        {FldLookupRestrictExprCheckBtn, 0}, {FldLookupFilterExprCheckBtn, 1},
        {FldLookupSFilterExprCheckBtn, 2}, {FormCaptionExprCheckBtn, 3}};
    // The init-capture copies the number under its own name, since a structured binding cannot be
    // captured directly before C++20.
    for (const auto& [button, which] : checks)
        connect(button, &QPushButton::clicked, this, [this, which = which] { CheckLookupExpression(which); });
    const std::pair<QPushButton*, int> wizards[] = {
        {FldLookupRestrictExprWizardBtn, 0}, {FldLookupFilterExprWizardBtn, 1},
        {FldLookupSFilterExprWizardBtn, 2}, {FormCaptionExprWizardBtn, 3}};
    for (const auto& [button, which] : wizards)
        connect(button, &QPushButton::clicked, this, [this, which = which] { LookupExpressionWizard(which); });
    // textEdited is sent for typing and not for setText, so filling these edits does not mark a
    // change. The price is that handlers which set them from code must call MarkChanged
    // themselves.
    for (QLineEdit* e : {FldLookupGroupNomEdit, FldLookupRestrictExprEdit, FldLookupFilterExprEdit,
                         FldLookupSFilterExprEdit, FormCaptionEdit})
        connect(e, &QLineEdit::textEdited, this, &TTblEditForm::MarkChanged);
    // QPlainTextEdit has no textEdited signal, so loading a field also arrives here; the loading
    // code keeps m_loaded off meanwhile.
    connect(mmMsgText, &QPlainTextEdit::textChanged, this, &TTblEditForm::MarkChanged);
    for (QCheckBox* b : {FldLookupAutoAddChkBx, FldLookupRestrictPrefixChkBx, FldLookupRestrictValidateChkBx,
                         FldLookupFilterValidateChkBx, FldLookupSFilterValidateChkBx, FldLookupSHideEditButtonChkBx})
        connect(b, &QCheckBox::clicked, this, &TTblEditForm::MarkChanged);
    connect(ListImport, &QListWidget::itemClicked, this, &TTblEditForm::ListImportClick);
    connect(btnAddImported, &QPushButton::clicked, this, &TTblEditForm::btnAddImportedClick);
    connect(btnDelImported, &QPushButton::clicked, this, &TTblEditForm::btnDelImportedClick);
    connect(btnImportGroup, &QPushButton::clicked, this, &TTblEditForm::btnImportGroupClick);
    connect(ImportFieldBtn, &QPushButton::clicked, this, &TTblEditForm::ImportFieldBtnClick);
    connect(CheckOwnLink, &QCheckBox::clicked, this, &TTblEditForm::CheckOwnLinkClick);
    connect(ComboAbsent, &QComboBox::activated, this, &TTblEditForm::MarkChanged);
    // With textChanged a field put in by one of the choosers counts as a change as well, which is
    // why ImportFieldBtnClick has no MarkChanged call of its own.
    connect(ImportFieldEdit, &QLineEdit::textChanged, this, &TTblEditForm::MarkChanged);
    // currentChanged arrives after the switch, so the test asks whether the page now shown is some
    // other one. StoreImport does nothing when no variant is current.
    connect(LookupPage, &QTabWidget::currentChanged, this, [this] {
        // Leaving the import sheet stores the shown variant.
        if (LookupPage->currentWidget() != ImportLinkPage)
            StoreImport();
    });
    // These widgets need mouse or key events their signals do not give; QLabel, for one, has no
    // clicked signal. The events go to the form's eventFilter.
    for (QWidget* w : std::initializer_list<QWidget*>{FldLookupTfEdit, FldLookupFieldEdit, LinkFieldReeEdit,
                                                      ImportFieldEdit, FldLookupAddLabel})
        w->installEventFilter(this);
    // No field is selected at this point, so the full list is put in as a start and replaced when
    // a field is shown.
    FillLookupTypes(false);
}

// ---- the main link

void TTblEditForm::SetLookupCaptions(int source)
{
    // Works on a copy, so the shared captions stay as they are. The two tab titles are taken from
    // the tabs first: if the global function leaves one of them alone for this source, the title
    // on screen is kept.
    TTblEditCaptions c = TblEditCaptions();
    c.TabSheet3 = LookupOptions->tabText(LookupOptions->indexOf(TabSheet3));
    c.TabSheet4 = LookupOptions->tabText(LookupOptions->indexOf(TabSheet4));
    ::SetLookupCaptions(c, source);
    LookupOptions->setTabText(LookupOptions->indexOf(TabSheet3), c.TabSheet3);
    LookupOptions->setTabText(LookupOptions->indexOf(TabSheet4), c.TabSheet4);
    FldLookupTfLabel->setText(c.FldLookupTfLabel);
    FldLookupFieldLabel->setText(c.FldLookupFieldLabel);
}

// Each row carries its type code as item data. In the reduced list row and code can differ, so
// selection and reading go through the data, not the row number.
void TTblEditForm::FillLookupTypes(bool reduced)
{
    m_lookupFull = !reduced;
    // Clearing and refilling moves the current row several times; blocked, the combo sends nothing
    // until it is complete.
    const QSignalBlocker block(FldLookupTypeCmb);
    FldLookupTypeCmb->clear();
    for (int code : LookupTypeCodes(reduced))
        FldLookupTypeCmb->addItem(LookupTypeNames().at(code), code);
    // findData gives -1 when the field's type is not in the reduced list. The combo then shows no
    // selection and CurrentLookupType reports 0; LinkFieldReeEditChange is the place that moves
    // the field to a listed type.
    if (m_curField)
        FldLookupTypeCmb->setCurrentIndex(FldLookupTypeCmb->findData(int(m_curField->LookupLink)));
}

int TTblEditForm::CurrentLookupType() const
{
    return FldLookupTypeCmb->currentIndex() < 0 ? 0 : FldLookupTypeCmb->currentData().toInt();
}

// With no button checked the answer is 0, the same as for the table form.
int TTblEditForm::CheckedLookupSource() const
{
    return ReeRBtn->isChecked() ? 1 : QFormRBtn->isChecked() ? 2 : 0;
}

// Runs from the field to the controls: source, list of types, then target and options. A null
// field still clears the import and linked lists before the sheet is disabled.
void TTblEditForm::ShowFieldLookup(TTblField* field)
{
    // The remembered texts belong to the field shown before; kept, they could turn up in this one
    // at the next source switch.
    m_sourceMemory.Clear();
    // Comes ahead of the null check so that the lists are emptied for no field as well.
    ShowImportsAndLinks();
    for (QWidget* sheet : {MainLinkPage, ImportLinkPage, ChildLinkPage})
        sheet->setEnabled(field != nullptr);
    FldPage->setTabEnabled(FldPage->indexOf(FldLookupSheet), field != nullptr);
    if (!field)
        return;
    const int source = field->LookupSource;
    // For source 1 the list depends on the register link and is filled further down, after the
    // radio button is set.
    if (source != 1)
        FillLookupTypes(false);
    // An auto-exclusive group does not let its checked button be unchecked. Exclusivity is lifted
    // for a moment so that the old choice is gone before the new button is checked.
    for (QRadioButton* b : {TFormRBtn, ReeRBtn, QFormRBtn}) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
    FldLookupFieldEdit->setVisible(source != 1);
    FldLookupFieldBtn->setVisible(source != 1);
    LinkFieldReeEdit->setVisible(source == 1);
    LinkFieldReeBtn->setVisible(source == 1);
    // Has to come before ShowLookup, which takes the query's caption, field names and parameter
    // counts from m_lookupQuery.
    if (source == 2)
        LoadLookupQuery();
    (source == 1 ? ReeRBtn : source == 2 ? QFormRBtn : TFormRBtn)->setChecked(true);
    if (source == 1)
        FillLookupTypes(ReducedLookupTypes(1, field->LookupField));
    // Type 0 means no link. Type 4 goes without the option pages for a table form: type 4 with
    // source 0 gives ShowLookup(true, false), while type 4 with source 2 gives ShowLookup(true,
    // true).
    const int type = field->LookupLink;
    if (type != 0)
        ShowLookup(true, type != 4 || source == 1 || source == 2);
    else
        EnableLookupControls(false, false);
    // A second pass, because the state code has just enabled controls. Labels and tab widgets are
    // spared, and so are the direct children of LookupOptions, its tab bar and page stack;
    // disabled, they would keep the user from turning the pages.
    if (m_readOnly) {
        for (QWidget* w : MainLinkPage->findChildren<QWidget*>())
            if (!qobject_cast<QLabel*>(w) && !qobject_cast<QTabWidget*>(w) && w->parentWidget() != LookupOptions)
                w->setEnabled(false);
        // Just the buttons are disabled here, so the list still answers clicks and the variants
        // can be looked through.
        for (QWidget* w : ImportLinkPage->findChildren<QPushButton*>())
            w->setEnabled(false);
    }
}

// Gathers the facts into a TLookupState, lets LookupControlStates decide, and then applies the
// answer to the widgets. Rules about what is enabled when belong in that function, not here.
void TTblEditForm::EnableLookupControls(bool target, bool options)
{
    if (!m_curField)
        return;
    // The clear calls below emit textChanged, which must not count as the user's edit. The old
    // value is put back at the end, so a new early return has to come before this line or restore
    // it.
    const bool loaded = m_loaded;
    m_loaded = false;
    const int source = CheckedLookupSource();
    // Renames the sheet's labels and tabs for the source first, so texts and states change
    // together.
    SetLookupCaptions(source);
    TLookupState state;
    state.Source = source;
    state.Type = m_curField->LookupLink;
    state.Target = target;
    state.Options = options;
    state.ReadOnly = m_readOnly;
    state.HasObject = !m_curField->LookupForm.isEmpty();
    // Without a loaded query the two counts keep the defaults of TLookupState.
    if (m_lookupQuery) {
        state.Params = m_lookupQuery->Params.CountActive();
        state.Macros = m_lookupQuery->MacroParams.CountActive();
    }
    const TLookupControls c = LookupControlStates(state);
    for (QRadioButton* b : {TFormRBtn, ReeRBtn, QFormRBtn})
        b->setEnabled(!m_readOnly);
    FldLookupFieldEdit->setEnabled(c.LinkEdit);
    FldLookupFieldLabel->setEnabled(c.LinkEdit);
    FldLookupFieldBtn->setEnabled(c.LinkButton);
    // Clears just the edits; the field's stored values are untouched until StoreLookup runs.
    if (c.ClearTarget) {
        FldLookupTfEdit->clear();
        FldLookupFieldEdit->clear();
    }
    FldLookupTfEdit->setVisible(c.ObjectVisible);
    FldLookupTfBtn->setVisible(c.ObjectVisible);
    for (QWidget* w : std::initializer_list<QWidget*>{FldLookupTfEdit, FldLookupTfLabel, btnGroup,
                                                      FldLookupGroupNomEdit, FldLookupGroupLabel})
        w->setEnabled(c.ObjectEdit);
    FldLookupTfBtn->setEnabled(c.ObjectButton);
    if (c.ClearGroup)
        FldLookupGroupNomEdit->clear();
    LinkFieldReeEdit->setEnabled(c.RegisterEdit);
    LinkFieldReeBtn->setEnabled(c.RegisterButton);
    if (c.ClearRegister)
        LinkFieldReeEdit->clear();
    LookupOptions->setVisible(c.OptionPagesVisible);
    QueryParamsBox->setVisible(c.QueryBoxVisible);
    // Sets the whole box first; for a query source the two parameter buttons are then set again to
    // their own states. Turned round, this loop would overwrite them.
    for (QWidget* w : QueryParamsBox->findChildren<QWidget*>())
        w->setEnabled(c.QueryControls);
    if (source == 2) {
        QParamsEditBitBtn->setEnabled(c.ParamsButton);
        MacroParamsBitBtn->setEnabled(c.MacroButton);
        FldLookupAutoAddChkBx->setEnabled(false);
        // An empty object edit also counts as no query, so numbers of an earlier one do not stay
        // on screen.
        if (c.QueryCountsBlank || FldLookupTfEdit->text().isEmpty()) {
            QFormParamsCountLabel->setText(kParamsCount);
            QFormMParamsCountLabel->setText(kMacrosCount);
        }
    } else {
        // Read before the tabs are hidden, because QTabWidget picks another current page by itself
        // when the current one disappears, and the answer would be lost.
        const int tsIndex = LookupOptions->currentIndex();
        const bool messageActive = LookupOptions->widget(tsIndex) == tsMsgText
                                   || LookupOptions->widget(tsIndex) == tsFldLookupSFilter;
        for (QLineEdit* e : {FldLookupRestrictExprEdit, FldLookupFilterExprEdit, FormCaptionEdit})
            e->setEnabled(c.Expressions);
        for (QPushButton* b : {FldLookupRestrictExprWizardBtn, FldLookupRestrictExprCheckBtn,
                               FldLookupFilterExprWizardBtn, FldLookupFilterExprCheckBtn, FormCaptionExprWizardBtn,
                               FormCaptionExprCheckBtn})
            b->setEnabled(c.ExpressionButtons);
        LookupOptions->setTabVisible(LookupOptions->indexOf(tsMsgText), c.MessageSheetVisible);
        LookupOptions->setTabVisible(LookupOptions->indexOf(tsFldLookupSFilter), c.ServerFilterSheetVisible);
        // If the user was on the message or server filter page, the caption page is opened,
        // instead of leaving the choice to the tab widget.
        if (c.ActivateCaptionSheet && messageActive)
            LookupOptions->setCurrentWidget(TabSheet1);
        if (c.ClearMessage)
            mmMsgText->clear();
        FldLookupAutoAddChkBx->setEnabled(c.AutoFill);
        FldLookupAddLabel->setEnabled(c.AutoFillLabel);
        FldLookupRestrictPrefixChkBx->setEnabled(c.Prefix);
        FldLookupRestrictPrefixChkBx->setVisible(c.PrefixVisible);
        for (QCheckBox* b : {FldLookupRestrictValidateChkBx, FldLookupFilterValidateChkBx,
                             FldLookupSFilterValidateChkBx}) {
            b->setVisible(c.ValidateVisible);
            b->setEnabled(c.ValidateEnabled);
        }
        FldLookupSFilterExprEdit->setEnabled(c.ServerFilter);
        FldLookupSFilterExprWizardBtn->setEnabled(c.ServerFilterButtons);
        FldLookupSFilterExprCheckBtn->setEnabled(c.ServerFilterButtons);
        lbMsgText->setEnabled(c.Message);
        mmMsgText->setEnabled(c.Message);
        FldLookupSHideEditButtonChkBx->setEnabled(c.HideEdit);
        // Two degrees of clearing. Either flag empties the four expression edits and the two
        // server filter boxes; ClearOptions goes on below to the message and the three remaining
        // boxes.
        if (c.ClearOptions || c.ClearRegisterOptions) {
            for (QLineEdit* e : {FldLookupRestrictExprEdit, FldLookupFilterExprEdit, FormCaptionEdit,
                                 FldLookupSFilterExprEdit})
                e->clear();
            FldLookupSFilterValidateChkBx->setChecked(false);
            FldLookupSHideEditButtonChkBx->setChecked(false);
        }
        if (c.ClearOptions) {
            mmMsgText->clear();
            for (QCheckBox* b : {FldLookupRestrictPrefixChkBx, FldLookupRestrictValidateChkBx,
                                 FldLookupFilterValidateChkBx})
                b->setChecked(false);
        }
    }
    // Puts back the value found on entry. When called from another fill that value is false, and
    // the outer caller stays in charge.
    m_loaded = loaded;
}

// The control states are computed as if target were true, whatever the argument; target decides
// only whether the object, link and group are reloaded from the field.
void TTblEditForm::ShowLookup(bool target, bool options)
{
    // Enabling comes first because it may clear edits, and the lines below then fill them from the
    // field.
    EnableLookupControls(true, options);
    const bool loaded = m_loaded;
    m_loaded = false;
    // Dereferenced without a test, so callers make sure that there is a current field.
    TTblField& f = *m_curField;
    if (target) {
        ShowLookupTarget(f.LookupForm, f.LookupField);
        FldLookupGroupNomEdit->setText(QString::number(f.LookupGroup));
    }
    FldLookupAutoAddChkBx->setChecked(f.LookupAutoFill);
    FldLookupRestrictExprEdit->setText(f.LookupRestrict);
    FldLookupRestrictPrefixChkBx->setChecked(f.LookupPrefix);
    FormCaptionEdit->setText(f.LookupCaption);
    FldLookupFilterExprEdit->setText(f.LookupFilter);
    mmMsgText->setPlainText(f.LookupMessage);
    FldLookupRestrictValidateChkBx->setChecked(f.LookupRestrictCheck);
    FldLookupFilterValidateChkBx->setChecked(f.LookupFilterCheck);
    FldLookupSFilterExprEdit->setText(f.LookupServerFilter);
    FldLookupSFilterValidateChkBx->setChecked(f.LookupServerFilterCheck);
    FldLookupSHideEditButtonChkBx->setChecked(f.LookupHideEdit);
    // A register link has no form and no group number, so those edits are blanked and the link
    // goes into its own edit.
    if (CheckedLookupSource() == 1) {
        FldLookupGroupNomEdit->clear();
        FldLookupTfEdit->clear();
        // Restored before setText, since from here on the change handler does the work.
        m_loaded = loaded;
        LinkFieldReeEdit->setText(f.LookupField);
        // setText sends textChanged only if the text differs. The direct call makes sure that the
        // type list is refreshed also when the edit already held this link.
        if (LinkFieldReeEdit->text() == f.LookupField)
            LinkFieldReeEditChange();
        return;
    }
    m_loaded = loaded;
}

// A snapshot of the page for ::StoreLookup. The object and link texts go out as displayed, caption
// included, and the three kinds of source are passed side by side with Source to choose between
// them.
TLookupPageInput TTblEditForm::LookupPageInput() const
{
    TLookupPageInput in;
    in.Source = CheckedLookupSource();
    in.ObjectText = FldLookupTfEdit->text();
    in.LinkText = FldLookupFieldEdit->text();
    in.RegisterText = LinkFieldReeEdit->text();
    in.GroupText = FldLookupGroupNomEdit->text();
    in.AutoFill = FldLookupAutoAddChkBx->isChecked();
    in.Restrict = FldLookupRestrictExprEdit->text();
    in.Prefix = FldLookupRestrictPrefixChkBx->isChecked();
    in.Caption = FormCaptionEdit->text();
    in.Filter = FldLookupFilterExprEdit->text();
    in.Message = mmMsgText->toPlainText();
    in.RestrictCheck = FldLookupRestrictValidateChkBx->isChecked();
    in.FilterCheck = FldLookupFilterValidateChkBx->isChecked();
    in.ServerFilter = FldLookupSFilterExprEdit->text();
    in.ServerFilterCheck = FldLookupSFilterValidateChkBx->isChecked();
    in.HideEdit = FldLookupSHideEditButtonChkBx->isChecked();
    // For a query form the parameter and macro settings are passed as text built from the loaded
    // query, including what the parameter editor changed in it.
    if (m_lookupQuery && !m_lookupQuery->Alias.isEmpty()) {
        in.QueryParams = QueryParamsText(*m_lookupQuery, false);
        in.QueryMacros = QueryParamsText(*m_lookupQuery, true);
    } else if (m_curField) {
        // A query that cannot be read keeps the values the field has.
        in.QueryParams = m_curField->LookupRestrict;
        in.QueryMacros = m_curField->LookupFilter;
    }
    return in;
}

void TTblEditForm::StoreLookup(bool target, bool options)
{
    // The leading :: in the call is needed: without it the name would resolve to this member, not
    // to the function that applies the rules to the field.
    if (m_curField)
        ::StoreLookup(*m_curField, LookupPageInput(), target, options);
}

void TTblEditForm::LoadLookupQuery()
{
    if (!m_curField)
        return;
    // For a query form LookupRestrict holds the parameter settings and LookupFilter the macro
    // settings, not expressions. That pairing has to match the one in LookupPageInput.
    LoadQueryInfoWithSettings(m_lookupQuery, m_curField->LookupForm, m_curField->LookupRestrict, GlobalQueryMan(),
                              m_curField->LookupFilter);
}

// Turns stored names into display texts. It changes the two edits, the counts and m_lookupInfo but
// not the field, so it can also preview another field's target, as btnGroupClick does.
void TTblEditForm::ShowLookupTarget(const QString& object, const QString& link)
{
    const bool loaded = m_loaded;
    m_loaded = false;
    // The query has to be in m_lookupQuery already; nothing is loaded in this branch.
    if (CheckedLookupSource() == 2) {
        FldLookupTfEdit->clear();
        FldLookupFieldEdit->clear();
        if (m_lookupQuery && !m_lookupQuery->Alias.isEmpty()) {
            FldLookupTfEdit->setText(ShownAs(object, m_lookupQuery->Caption));
            QFormParamsCountLabel->setText(kParamsCount + QString::number(m_lookupQuery->Params.CountActive()));
            QFormMParamsCountLabel->setText(kMacrosCount + QString::number(m_lookupQuery->MacroParams.CountActive()));
            // A field the query lacks is shown as the bare name, with no " - [" part.
            // btnGroupClick relies on that to notice that a link does not fit the query.
            const TFieldDesc* field = m_lookupQuery->Fields.FindField(link);
            FldLookupFieldEdit->setText(field ? ShownAs(link, field->Description) : link);
        } else {
            FldLookupTfEdit->setText(object + kUnknown);
            FldLookupFieldEdit->setText(link + kUnknown);
        }
        m_loaded = loaded;
        return;
    }
    // Stays null both for an empty object and for a form that was not found; the link below is
    // then captioned from the table description instead.
    TTfItemPtr item;
    if (object.isEmpty()) {
        FldLookupTfEdit->clear();
    } else if ((item = GlobalTfMan().FindItem(object))) {
        FldLookupTfEdit->setText(ShownAs(item->Alias, item->Caption));
        try {
            // Read into a local and moved over after success, so an exception cannot leave a
            // half-read description behind. The message is shown and the page is still filled.
            auto info = std::make_unique<TTblInfo>();
            m_editor.Man()->LoadTblInfo(item->TblAlias, *info, 0);
            m_lookupInfo = std::move(info);
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    } else {
        FldLookupTfEdit->setText(object + kUnknown);
    }
    if (link.isEmpty()) {
        FldLookupFieldEdit->clear();
    } else if (item) {
        QString caption;
        // The return value is not needed: a field without a caption is shown all the same, so the
        // stored link remains visible.
        GetTfFieldCaption(item, link, caption, nullptr, m_lookupInfo.get());
        FldLookupFieldEdit->setText(ShownAs(link, caption));
    } else {
        FldLookupFieldEdit->setText(link + (m_lookupInfo ? FormatFieldCaptionSuffix(*m_lookupInfo, link) : kUnknown));
    }
    m_loaded = loaded;
}

// Stores the page under the old type, changes the type, then shows the page again under the new
// one. Turned round, the redisplay would overwrite what the user typed but had not stored.
void TTblEditForm::FldLookupTypeCmbClick()
{
    if (!m_curField)
        return;
    const int type = CurrentLookupType();
    const int old = m_curField->LookupLink;
    // activated is sent even when the same row is chosen again, and that must not mark a change.
    if (type == old)
        return;
    const int source = CheckedLookupSource();
    // Type 0 had nothing on the page to store. For example, going from type 2 to 4 on a table form
    // calls StoreLookup(true, true), then ShowLookup(false, false): the options are saved and the
    // target stays on screen.
    if (old != 0)
        StoreLookup(true, old != 4 || source == 1);
    m_curField->LookupLink = static_cast<uint8_t>(type);
    // Just the register link asks for its target to be reloaded; the other sources keep the object
    // and link edits as they are.
    if (type != 0)
        ShowLookup(source == 1, type != 4 || source == 1);
    else
        EnableLookupControls(false, false);
    MarkChanged();
}

// Lets the user go from one source to another without losing the texts: what is shown is handed to
// m_sourceMemory together with the old and new source, and the page is then filled from what the
// field holds afterwards.
void TTblEditForm::SwitchLookupSource()
{
    if (!m_curField)
        return;
    // The radio button has already moved, so the field is the one place that still knows the old
    // source.
    const int old = m_curField->LookupSource;
    TLookupTexts shown;
    shown.Object = AliasOfDisplayText(FldLookupTfEdit->text());
    shown.Link = old == 1 ? LinkFieldReeEdit->text() : AliasOfDisplayText(FldLookupFieldEdit->text());
    // A query form keeps its parameters in the loaded query and not in the expression edits, so
    // the texts for the same two places are built from it.
    if (old == 2) {
        if (m_lookupQuery) {
            shown.Restrict = QueryParamsText(*m_lookupQuery, false);
            shown.Filter = QueryParamsText(*m_lookupQuery, true);
        }
    } else {
        shown.Restrict = FldLookupRestrictExprEdit->text();
        shown.Filter = FldLookupFilterExprEdit->text();
    }
    const int now = CheckedLookupSource();
    m_sourceMemory.Switch(*m_curField, old, shown, now);
    // Has to follow Switch, because it loads whatever LookupForm and its settings now name.
    if (now == 2)
        LoadLookupQuery();
    ShowLookupTarget(m_curField->LookupForm, m_curField->LookupField);
}

// Serves the table form and the query form buttons, and is also called directly by btnGroupClick
// after setChecked.
void TTblEditForm::TFormRBtnClick()
{
    // Clicking the button that is already checked sends clicked too; without this test the switch
    // would run again and mark a change.
    if (!m_curField || CheckedLookupSource() == m_curField->LookupSource)
        return;
    SwitchLookupSource();
    FldLookupFieldEdit->show();
    FldLookupFieldBtn->show();
    LinkFieldReeEdit->hide();
    LinkFieldReeBtn->hide();
    // The message page may have been hidden by the register source; EnableLookupControls can hide
    // it again for the type.
    LookupOptions->setTabVisible(LookupOptions->indexOf(tsMsgText), true);
    // These two sources take the full list, whatever the register link had reduced it to.
    FillLookupTypes(false);
    const int type = m_curField->LookupLink;
    if (type != 0)
        ShowLookup(true, type != 4 || CheckedLookupSource() == 2);
    else
        EnableLookupControls(false, false);
    MarkChanged();
}

// One button leads here, so comparing the field's own source with 1 is enough to spot a repeated
// click.
void TTblEditForm::ReeRBtnClick()
{
    if (!m_curField || m_curField->LookupSource == 1)
        return;
    SwitchLookupSource();
    FldLookupFieldEdit->hide();
    FldLookupFieldBtn->hide();
    LinkFieldReeEdit->show();
    LinkFieldReeBtn->show();
    LookupOptions->setTabVisible(LookupOptions->indexOf(tsMsgText), false);
    // The message page has just been hidden, so a page that exists for a register link is brought
    // to the front.
    LookupOptions->setCurrentWidget(TabSheet3);
    // Taken from the link that the field holds after the switch, which may be one remembered from
    // an earlier visit to this source.
    FillLookupTypes(ReducedLookupTypes(1, m_curField->LookupField));
    if (m_curField->LookupLink != 0)
        ShowLookup(true, true);
    else
        EnableLookupControls(false, false);
    MarkChanged();
}

// A chosen element goes in through setText, and the edit's textChanged handler then refreshes the
// types and marks the change. If no picker can be had, the user is told so.
void TTblEditForm::LinkFieldReeBtnClick()
{
    QString place = LinkFieldReeEdit->text();
    const auto pick = PlacePicker(PickPlace);
    if (pick) {
        if (pick(this, place))
            LinkFieldReeEdit->setText(place);
        return;
    }
    ShowOwnedMessageBox(this, QStringLiteral("Выбор элемента массива общих мест в этой программе недоступен."),
                        QStringLiteral("Мастер таблиц"), MB_ICONINFORMATION);
}

// Follows typing, the element chooser and ShowLookup. The link decides whether the reduced list
// applies, and a type that list lacks is replaced by the one LookupTypeInList returns.
void TTblEditForm::LinkFieldReeEditChange()
{
    // The edit is also cleared while other sources are shown; this test keeps such changes away
    // from their list of types.
    if (!m_curField || CheckedLookupSource() != 1)
        return;
    const bool reduced = ReducedLookupTypes(1, LinkFieldReeEdit->text());
    FillLookupTypes(reduced);
    const int kept = LookupTypeInList(m_curField->LookupLink, reduced);
    if (kept != m_curField->LookupLink) {
        {
            // The row is set silently and the handler is then called by hand, as setCurrentIndex
            // does not send activated. The handler puts the new type into the field and, for a
            // type other than 0, shows the page again, which comes back here with the types
            // already equal.
            const QSignalBlocker block(FldLookupTypeCmb);
            FldLookupTypeCmb->setCurrentIndex(FldLookupTypeCmb->findData(kept));
        }
        FldLookupTypeCmbClick();
    }
    MarkChanged();
}

// A click on the label switches the check box between usable and greyed out; its tick is left
// alone.
void TTblEditForm::FldLookupAddLabelClick()
{
    if (!m_readOnly && FldLookupAddLabel->isEnabled())
        FldLookupAutoAddChkBx->setEnabled(!FldLookupAutoAddChkBx->isEnabled());
}

void TTblEditForm::FldLookupTfBtnClick()
{
    if (CheckedLookupSource() == 2)
        ChooseLookupQuery();
    else
        ChooseLookupTf();
}

// Changes the edits and m_lookupInfo only; the form's name gets into the field later, through
// StoreLookup.
void TTblEditForm::ChooseLookupTf()
{
    FldLookupTfEdit->setFocus();
    // The present name is passed along so that the chooser can start from it; a null result means
    // nothing was chosen and the page stays as it was.
    const TTfItemPtr item =
        GlobalTfMan().SelectTableForm(this, QString(), true, AliasOfDisplayText(FldLookupTfEdit->text()));
    if (!item)
        return;
    FldLookupTfEdit->setText(ShownAs(item->Alias, item->Caption));
    try {
        auto info = std::make_unique<TTblInfo>();
        m_editor.Man()->LoadTblInfo(item->TblAlias, *info, 0);
        m_lookupInfo = std::move(info);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    // The old link is kept if the new form also has a field of that name, with the caption
    // renewed. With link "ID" and a new form lacking "ID" the edit is emptied, so the link has to
    // be chosen again.
    const QString link = AliasOfDisplayText(FldLookupFieldEdit->text());
    QString caption;
    if (!link.isEmpty() && GetTfFieldCaption(item, link, caption, nullptr, m_lookupInfo.get()))
        FldLookupFieldEdit->setText(ShownAs(link, caption));
    else
        FldLookupFieldEdit->clear();
    MarkChanged();
}

void TTblEditForm::ChooseLookupQuery()
{
    FldLookupTfEdit->setFocus();
    QString name;
    // An installed hook replaces the chooser window, so the rest of the method can run without
    // user input.
    if (ChooseLookupQueryName) {
        name = ChooseLookupQueryName(this);
    } else {
        name = ChooseLookupQueryForm(this);
    }
    if (name.isEmpty() || !m_curField)
        return;
    // Written to the field at once, unlike a table form's name, because EnableLookupControls takes
    // HasObject from LookupForm.
    m_curField->LookupForm = name;
    try {
        auto info = std::make_unique<TQueryInfo>();
        GlobalQueryMan().LoadQuery(name, *info);
        m_lookupQuery = std::move(info);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    // The link is dropped: it named a field of the query chosen before.
    ShowLookupTarget(name, QString());
    // Comes after the new query is loaded, so the parameter buttons follow its counts.
    EnableLookupControls(true, true);
    MarkChanged();
}

// Picks the link field from whatever describes the object: the table form, else the table
// description read earlier, or the query.
void TTblEditForm::FldLookupFieldBtnClick()
{
    if (!m_curField)
        return;
    const int source = CheckedLookupSource();
    const QString object = AliasOfDisplayText(FldLookupTfEdit->text());
    // Applies when the form can be found. The branch returns even if the user cancels, so a second
    // chooser does not open after the first.
    if (source == 0 && !object.isEmpty())
        if (const TTfItemPtr item = GlobalTfMan().FindItem(object)) {
            QString caption;
            const QString name =
                SelectTfField(item, AliasOfDisplayText(FldLookupFieldEdit->text()), false, this, &caption);
            if (!name.isEmpty()) {
                FldLookupFieldEdit->setText(ShownAs(name, caption));
                MarkChanged();
            }
            return;
        }
    // The edit is blank while the chooser is open, with m_loaded off so that neither blanking nor
    // restoring counts as an edit. The old text comes back if nothing is chosen.
    const QString kept = FldLookupFieldEdit->text();
    const bool loaded = m_loaded;
    m_loaded = false;
    FldLookupFieldEdit->clear();
    m_loaded = loaded;
    QString chosen;
    if (source == 0 && m_lookupInfo) {
        // The present link is passed as the start position, taken from the saved text since the
        // edit has been cleared.
        if (const TTblField* f = SelectTableField(*m_lookupInfo, this, AliasOfDisplayText(kept)))
            chosen = f->FieldName + FormatFieldCaptionSuffix(*m_lookupInfo, f->FieldName);
    } else if (source == 2 && m_lookupQuery) {
        if (const auto f = SelectQueryField(this, *m_lookupQuery))
            chosen = ShownAs(f->Name, f->Description);
    }
    if (chosen.isEmpty()) {
        m_loaded = false;
        FldLookupFieldEdit->setText(kept);
        m_loaded = loaded;
        return;
    }
    FldLookupFieldEdit->setText(chosen);
    MarkChanged();
}

// Lets the user join a field to an existing group, start a new one or leave groups. Joining may
// also change the source and the form, since the fields of a group share them.
void TTblEditForm::btnGroupClick()
{
    if (!m_curField)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const int source = CheckedLookupSource();
        // Folds the source into the three kinds LookupGroupLines takes; whatever is neither 0 nor
        // 2 counts as 1.
        const int kind = source == 0 || source == 2 ? source : 1;
        const TLookupGroupLines lines =
            LookupGroupLines(m_editor.Info(), kind, AliasOfDisplayText(FldLookupTfEdit->text()),
                             FldLookupGroupNomEdit->text(), CaptionOfObject);
        QStringList texts;
        for (const TLookupGroupLine& line : lines.Lines)
            texts << line.Text;
        // The wait cursor covers building the list and has to go before the modal window opens.
        QApplication::restoreOverrideCursor();
        const int row = ChooseGroupLine(texts, lines.Selected, QStringLiteral("Выбор группы полей"),
                                        QStringLiteral("N группы и поле"),
                                        QStringLiteral("Табличная или запросная форма справочника"));
        if (row < 0 || row >= int(lines.Lines.size()))
            return;
        const TLookupGroupLine& line = lines.Lines[size_t(row)];
        QString number;
        // The last row offers a new group and row 0 means no group; what lies between are existing
        // ones. With four rows and NextFree 3, row 3 gives "3", row 0 gives "0", and row 1 gives
        // the first word of its line. The last row is tested first, so it wins in a list of one.
        if (row == int(lines.Lines.size()) - 1) {
            number = QString::number(lines.NextFree);
        } else if (row == 0) {
            number = QStringLiteral("0");
        } else {
            // Existing groups have a representative field whose source and form stand for the
            // group. The pointer is used without a test, so LookupGroupLines must set it for the
            // middle rows.
            const TTblField& rep = *line.Field;
            // Nothing but the number changes if the field already uses the group's source and
            // form.
            if (rep.LookupSource != source || rep.LookupForm != AliasOfDisplayText(FldLookupTfEdit->text())) {
                QRadioButton* button = rep.LookupSource == 2 ? QFormRBtn : TFormRBtn;
                if (!button->isChecked()) {
                    // setChecked does not send clicked, so the source switch is started by the
                    // direct call below.
                    button->setChecked(true);
                    TFormRBtnClick();
                }
                if (rep.LookupSource == 2) {
                    // Loads the group's query but with this field's own parameter and macro
                    // settings, as just the query is shared.
                    LoadQueryInfoWithSettings(m_lookupQuery, rep.LookupForm, m_curField->LookupRestrict,
                                              GlobalQueryMan(), m_curField->LookupFilter);
                }
                ShowLookupTarget(rep.LookupForm, AliasOfDisplayText(FldLookupFieldEdit->text()));
                const QString link = FldLookupFieldEdit->text();
                if ((rep.LookupSource == 0 && link.contains(QStringLiteral("???")))
                    || (rep.LookupSource == 2 && !link.contains(QStringLiteral(" - ["))))
                    FldLookupFieldEdit->clear();
                MarkChanged();
            }
            // Relies on the line text starting with the group number followed by a blank.
            number = line.Text.section(u' ', 0, 0);
        }
        if (FldLookupGroupNomEdit->text() != number) {
            // The edit reports typing only, so the change is marked by hand, and just when the
            // number really differs.
            FldLookupGroupNomEdit->setText(number);
            MarkChanged();
        }
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        ShowExceptionMessage(this, &e);
    }
    // Takes off wait cursors that are still stacked, for instance after an exception; once the
    // stack is empty, the loop ends.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// ---- expressions

QLineEdit* TTblEditForm::LookupExpressionEdit(int which) const
{
    // Anything other than 0 to 2 falls to the form caption, which is number 3 in the connection
    // tables.
    switch (which) {
    case 0: return FldLookupRestrictExprEdit;
    case 1: return FldLookupFilterExprEdit;
    case 2: return FldLookupSFilterExprEdit;
    default: return FormCaptionEdit;
    }
}

namespace {

// What an expression has to return and what it may refer to. Word is the type's name for the error
// message; NeedsForm means that it also uses fields of the lookup table, so a form must be chosen
// first.
struct TExprRule {
    int Type;
    QString Word;
    bool NeedsForm;
};

// The same edit has different meanings by source. Number 1 on a table form is a filter: logical,
// type 3, with the lookup table's fields. On a register link it must be numeric, type 0, and needs
// no form.
TExprRule ExprRule(int which, int source)
{
    const bool reg = source == 1;
    switch (which) {
    case 0: return reg ? TExprRule{0, QStringLiteral("числовой"), false} : TExprRule{1, QStringLiteral("символьный"), false};
    case 1: return reg ? TExprRule{0, QStringLiteral("числовой"), false} : TExprRule{3, QStringLiteral("логический"), true};
    case 2: return {1, QStringLiteral("текстовый"), false};
    default: return {1, QStringLiteral("строковый"), false};
    }
}

// The table's own fields and, for the filter, the lookup table's ones.
std::unique_ptr<TTblInfo> ExpressionTable(const TTblInfo& own, const TTblInfo* second)
{
    // A merged copy, so the description being edited gains no fields. On equal names the table's
    // own field stays: with own "ID, NAME" and lookup "ID, CODE" the result is "ID, NAME, CODE".
    auto table = std::make_unique<TTblInfo>();
    table->Assign(own);
    if (second)
        for (int i = 0; i < second->Fields.Count(); ++i)
            if (!table->FindField(second->Fields.GetItem(i)->FieldName))
                table->Fields.Add()->Assign(*second->Fields.GetItem(i));
    return table;
}

} // namespace

bool TTblEditForm::LookupFormNamed(const QString& caption)
{
    const QString object = FldLookupTfEdit->text();
    // The marker at the end is the one ShowLookupTarget adds when the form is not found, so this
    // works from the displayed text and does not search again.
    if (!object.isEmpty() && !object.endsWith(kUnknown))
        return true;
    ShowOwnedMessageBox(this,
                        object.isEmpty() ? QStringLiteral("Сначала укажите табличную форму справочника")
                                         : QStringLiteral("Табличная форма справочника не найдена"),
                        caption, MB_ICONINFORMATION);
    return false;
}

// Checks one expression without changing it, and gives the focus back to its edit on each path
// out.
void TTblEditForm::CheckLookupExpression(int which)
{
    QLineEdit* edit = LookupExpressionEdit(which);
    // Blank text counts as no expression and passes without a message.
    const QString text = TrimText(edit->text());
    const TExprRule rule = ExprRule(which, CheckedLookupSource());
    if (rule.NeedsForm && !LookupFormNamed(QStringLiteral("Конструктор формул"))) {
        edit->setFocus();
        return;
    }
    if (!text.isEmpty()) {
        try {
            // The lookup table's fields join in for the table form's filter alone; elsewhere a
            // name from that table should be reported, not accepted.
            const auto table = ExpressionTable(m_editor.Info(), rule.NeedsForm ? m_lookupInfo.get() : nullptr);
            // Starts at a value that none of the rules uses, so a type left unset cannot pass for
            // the right one.
            int type = -1;
            if (CheckTblExpression(*table, text, &type, nullptr)) {
                if (type == rule.Type)
                    ShowOwnedMessageBox(this, QStringLiteral("Ошибок нет"), QStringLiteral("Проверка формулы"),
                                        MB_ICONINFORMATION);
                else
                    ShowOwnedMessageBox(this,
                                        which == 3 ? QStringLiteral("Формула должна возвращать строковый тип.")
                                                   : QStringLiteral("Формула должна возвращать ") + rule.Word
                                                         + QStringLiteral(" тип."),
                                        QStringLiteral("Ошибка"), MB_ICONHAND);
            }
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    }
    edit->setFocus();
}

// Edits a copy of the text and writes it back only when the wizard reports success, so cancelling
// leaves the edit alone.
void TTblEditForm::LookupExpressionWizard(int which)
{
    QLineEdit* edit = LookupExpressionEdit(which);
    const TExprRule rule = ExprRule(which, CheckedLookupSource());
    if (rule.NeedsForm && !LookupFormNamed(QStringLiteral("Проверка формулы")))
        return;
    // Built in the same way as for the check, so the wizard offers the fields that the check will
    // accept.
    const auto table = ExpressionTable(m_editor.Info(), rule.NeedsForm ? m_lookupInfo.get() : nullptr);
    QString expression = edit->text();
    int type = rule.Type;
    if (EditTblExpression(*table, expression, &type, this, rule.Type)) {
        edit->setText(expression);
        // setText does not send textEdited, which is the signal wired to MarkChanged for these
        // edits.
        MarkChanged();
    }
}

// ---- the query form's commands

void TTblEditForm::QParamsEditBitBtnClick()
{
    EditLookupQueryParams(false);
}

void TTblEditForm::MacroParamsBitBtnClick()
{
    EditLookupQueryParams(true);
}

void TTblEditForm::EditLookupQueryParams(bool macros)
{
    // A query without active parameters of the requested kind has nothing to edit, so no window
    // opens.
    if (!m_lookupQuery
        || (macros ? m_lookupQuery->MacroParams.CountActive() : m_lookupQuery->Params.CountActive()) == 0)
        return;
    // The editor is an optional service: Find may give null, and the user is then told so.
    IQueryParamsEditor* editor = TService<IQueryParamsEditor>::Find();
    if (!editor) {
        ShowOwnedMessageBox(this, QStringLiteral("Редактор параметров запроса в этой программе недоступен."),
                            QStringLiteral("Мастер таблиц"), MB_ICONINFORMATION);
        return;
    }
    // The editor works on m_lookupQuery itself. The new values reach the field when
    // LookupPageInput turns that query into text.
    if (editor->Edit(this, *m_lookupQuery, macros, m_editor.Info()))
        MarkChanged();
}

void TTblEditForm::QueryTestBitBtnClick()
{
    if (!m_lookupQuery)
        return;
    try {
        // Evaluation fills values into the query it is given, so it runs on a copy, and the
        // settings kept for the field stay as they were entered.
        auto copy = std::make_shared<TQueryInfo>();
        copy->Assign(*m_lookupQuery);
        // The query's values are evaluated against a table object made from the description being
        // edited, with its fields created from the unsaved working copy.
        TXTable table;
        table.SetTblInfo(&m_editor.Info());
        CreateFieldsOn(table, m_editor.Info());
        EvalQueryValues(*copy, &table, nullptr);
        GlobalQueryMan().TestQuery(copy, false);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

// Opens the chosen query in its wizard, then reloads it, since its name, fields and parameters may
// have changed there.
void TTblEditForm::QueryEditBtnClick()
{
    const QString name = AliasOfDisplayText(FldLookupTfEdit->text());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        TQueryInfo info;
        bool found = false;
        try {
            // An empty name, a false result and an exception on loading are treated alike: the
            // user gets one message that the description was not found.
            found = !name.isEmpty() && GlobalQueryMan().LoadQuery(name, info);
        } catch (const std::exception&) {
            found = false;
        }
        // Done before the message box or the wizard opens, so neither runs under the wait cursor.
        QApplication::restoreOverrideCursor();
        if (!found) {
            ShowOwnedMessageBox(this, QStringLiteral("Описание запроса не найдено"), QString(), MB_ICONINFORMATION);
            return;
        }
        QStringList groups;
        if (!EditQueryInWizard(GlobalQueryMan(), info, &groups, 0))
            return;
        // Group and alias can be edited in the wizard, so the name is built again. The field
        // counts as changed only if that name differs.
        const QString alias = LookupQueryName(info.Group, info.Alias);
        if (alias != name)
            MarkChanged();
        const bool loaded = m_loaded;
        m_loaded = false;
        FldLookupTfEdit->setText(alias);
        // Taken as text before the reload replaces m_lookupQuery, so the values set for this field
        // are applied to the new version of the query instead of being lost.
        const QString params = m_lookupQuery ? QueryParamsText(*m_lookupQuery, false) : QString();
        const QString macros = m_lookupQuery ? QueryParamsText(*m_lookupQuery, true) : QString();
        LoadQueryInfoWithSettings(m_lookupQuery, alias, params, GlobalQueryMan(), macros);
        // Renews both captions with the link's name kept, as the wizard may have changed the
        // descriptions.
        ShowLookupTarget(alias, AliasOfDisplayText(FldLookupFieldEdit->text()));
        m_loaded = loaded;
    } catch (const std::exception& e) {
        // The exception may come before or after the cursor was restored, so the stack is unwound
        // by testing it, not by counting.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        ShowExceptionMessage(this, &e);
    }
}

// ---- the accounting group

void TTblEditForm::FldGroupBtnClick()
{
    // The chooser starts from the group already entered or, failing that, from the field's alias.
    const QString start = FldGroupEdit->text().isEmpty() ? FldAliasEdit->text() : FldGroupEdit->text();
    QString code;
    if (!GlobalFieldGroupMan().ChooseGroup(code, true, start, this))
        return;
    FldGroupEdit->setText(code);
    MarkChanged();
}

// ---- value imports and linked fields

void TTblEditForm::SetImportSourceCaptions(int source)
{
    // The source text placed in LabLookupSource is later read back by GetImportSource, so it
    // serves as the shown variant's source and not just as a caption.
    const TImportCaptions c = ImportSourceCaptions(source);
    ImportTfLabel->setText(c.Object);
    ImportFieldLabel->setText(c.Link);
    LabLookupSource->setText(c.Source);
}

int TTblEditForm::GetImportSource() const
{
    // Depends on ImportSourceOf knowing the same texts that ImportSourceCaptions hands out; the
    // two have to change together.
    return ImportSourceOf(LabLookupSource->text());
}

// Rebuilds the import list and the list of linked fields for the current field and shows the first
// variant, if there is one.
void TTblEditForm::ShowImportsAndLinks()
{
    // Saves the variant on screen before the list is cleared. If m_curField has already moved to
    // another field, the ownership test in StoreImport makes this a no-op.
    StoreImport();
    const bool loaded = m_loaded;
    m_loaded = false;
    ListImport->clear();
    // Reset before the refill, so that a field without variants does not leave a pointer to an
    // earlier one.
    m_curImport = nullptr;
    TTblField* field = m_curField;
    if (field)
        for (int i = 0; i < field->ImportedLookups.Count(); ++i)
            ListImport->addItem(ImportLineText(*field->ImportedLookups.GetItem(i)));
    if (ListImport->count() == 0) {
        EnableImportControls(false);
    } else {
        ListImport->setCurrentRow(0);
        // The field cannot be null here, because lines are added to the list for an existing field
        // only.
        ShowImport(field->ImportedLookups.GetItem(0));
        EnableImportControls(true);
        // Builds the line again from the controls, the same way as after an edit, so the list
        // agrees with what the page shows.
        UpdateImportLine();
    }
    LabelMainField->setText(field ? MainLinkText(*field) : QString());
    ListChildren->clear();
    if (field)
        ListChildren->addItems(LinkedFieldLines(m_editor.Info(), *field));
    m_loaded = loaded;
}

// Makes the variant current and fills the controls from it. Callers store the previous variant
// beforehand, since its values exist only in these controls until then.
void TTblEditForm::ShowImport(TImportedLookup* lookup)
{
    const bool loaded = m_loaded;
    m_loaded = false;
    m_curImport = lookup;
    ImportGroupNoEdit->setText(QString::number(lookup->GroupNo));
    SetImportSourceCaptions(lookup->Source);
    ShowImportTarget(lookup->Source, lookup->Form, lookup->Field);
    CheckOwnLink->setChecked(lookup->UseOwnLink);
    // OnAbsent is limited to the four rows of the combo: a stored 7 is shown as row 3, and that is
    // the value stored next time.
    ComboAbsent->setCurrentIndex(std::clamp(int(lookup->OnAbsent), 0, 3));
    m_loaded = loaded;
}

// Fills the two import edits without writing to the variant, so the group chooser can use it to
// show another field's target.
void TTblEditForm::ShowImportTarget(int source, const QString& object, const QString& link)
{
    ImportTfEdit->clear();
    ImportFieldEdit->clear();
    // A register import shows its two texts bare, with no caption part, so the reading code must
    // not strip anything for source 1.
    if (source == 1) {
        ImportTfEdit->setText(object);
        ImportFieldEdit->setText(link);
        return;
    }
    // Without an object there is nothing to look the link up in, and both edits stay empty.
    if (object.isEmpty())
        return;
    if (source == 0) {
        if (const TTfItemPtr item = GlobalTfMan().FindItem(object)) {
            ImportTfEdit->setText(ShownAs(item->Alias, item->Caption));
            // Says whether m_importInfo was read for this form just now. If not, the caption
            // lookup gets a null description instead of one that belongs to another form.
            bool read = false;
            try {
                auto info = std::make_unique<TTblInfo>();
                m_editor.Man()->LoadTblInfo(item->TblAlias, *info, 0);
                m_importInfo = std::move(info);
                read = true;
            } catch (const std::exception& e) {
                ShowExceptionMessage(this, &e);
            }
            if (!link.isEmpty()) {
                QString caption;
                GetTfFieldCaption(item, link, caption, nullptr, read ? m_importInfo.get() : nullptr);
                ImportFieldEdit->setText(ShownAs(link, caption));
            }
        } else {
            // The form is missing but the link is kept visible, captioned from the description at
            // hand or marked as unknown.
            ImportTfEdit->setText(object + kUnknown);
            if (!link.isEmpty())
                ImportFieldEdit->setText(link + (m_importInfo ? FormatFieldCaptionSuffix(*m_importInfo, link)
                                                              : kUnknown));
        }
        return;
    }
    // A local query is enough, as just its captions are needed; the main link's m_lookupQuery has
    // to stay untouched.
    TQueryInfo info;
    bool read = false;
    try {
        read = GlobalQueryMan().LoadQuery(object, info);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    if (read && !info.Alias.isEmpty()) {
        ImportTfEdit->setText(ShownAs(object, info.Caption));
        const TFieldDesc* field = info.Fields.FindField(link);
        // A link the query lacks appears as the bare name, which btnImportGroupClick takes as a
        // sign to clear it.
        ImportFieldEdit->setText(field ? ShownAs(link, field->Description) : link);
    } else {
        ImportTfEdit->setText(object + kUnknown);
        ImportFieldEdit->setText(link.isEmpty() ? link : link + kUnknown);
    }
}

void TTblEditForm::StoreImport()
{
    // The membership test guards against writing the controls into a variant of another field,
    // since m_curField can change before m_curImport is reset. The pointer is compared, not
    // followed.
    if (!m_curImport || !m_curField || m_curField->ImportedLookups.IndexOf(m_curImport) < 0)
        return;
    ::StoreImport(*m_curImport, {LabLookupSource->text(), ImportGroupNoEdit->text(), ImportTfEdit->text(),
                                 ImportFieldEdit->text(), CheckOwnLink->isChecked(), ComboAbsent->currentIndex()});
}

// Keeps the selected line of the list in step with the controls. For sources 0 and 2 the caption
// is stripped, so "CLIENTS - [Клиенты]" goes into the line as "CLIENTS"; a register's texts go in
// as they are.
void TTblEditForm::UpdateImportLine()
{
    QListWidgetItem* line = ListImport->currentItem();
    if (!line)
        return;
    const int source = GetImportSource();
    const QString text = ImportLineText(source, ImportGroupNoEdit->text(),
                                        source == 1 ? ImportTfEdit->text() : AliasOfDisplayText(ImportTfEdit->text()),
                                        source == 1 ? ImportFieldEdit->text()
                                                    : AliasOfDisplayText(ImportFieldEdit->text()));
    if (line->text() != text) {
        line->setText(text);
        // Lets the list repaint at once. It also delivers other waiting events, so handlers of
        // this form may run inside this call.
        QApplication::processEvents();
    }
}

void TTblEditForm::EnableImportControls(bool on)
{
    // Read-only use still shows a variant's values but blocks the controls that depend on edit.
    const bool edit = on && !m_readOnly;
    for (QWidget* w : std::initializer_list<QWidget*>{ImportFieldEdit, ImportFieldLabel, ImportGroupNoLabel,
                                                      ImportTfLabel, LabelIstVib, btnImportGroup, LabLookupSource,
                                                      CheckOwnLink})
        w->setEnabled(on);
    ImportFieldBtn->setEnabled(edit);
    ImportGroupNoEdit->setEnabled(edit);
    // Depends on the tick of CheckOwnLink, so the variant has to be shown before this method is
    // called.
    ComboAbsent->setEnabled(on && CheckOwnLink->isChecked());
    LabelAbsent->setEnabled(on && CheckOwnLink->isChecked());
    btnDelImported->setEnabled(on && ListImport->count() > 0 && !m_readOnly);
    // Independent of the argument, because the first variant is added while none is shown.
    btnAddImported->setEnabled(m_curField && CanAddImport(*m_curField) && !m_readOnly);
    if (!on) {
        const bool loaded = m_loaded;
        m_loaded = false;
        // With no variant the label goes blank too, so the page does not report the source of one
        // that is gone.
        LabLookupSource->clear();
        ImportGroupNoEdit->clear();
        ImportTfEdit->clear();
        ImportFieldEdit->clear();
        ComboAbsent->setCurrentIndex(-1);
        CheckOwnLink->setChecked(false);
        // The clearing above is not the user's edit, so the earlier value is restored only now.
        m_loaded = loaded;
    }
}

// Selecting a line stores the variant shown before, then shows the one at the same position in the
// field's list.
void TTblEditForm::ListImportClick()
{
    const int row = ListImport->currentRow();
    if (row < 0 || !m_curField) {
        EnableImportControls(false);
        return;
    }
    StoreImport();
    ShowImport(m_curField->ImportedLookups.GetItem(row));
    EnableImportControls(true);
}

void TTblEditForm::btnAddImportedClick()
{
    if (!m_curField || m_readOnly || !CanAddImport(*m_curField))
        return;
    StoreImport();
    // The new item belongs to the field's list; the pointer returned is just borrowed as the
    // current variant.
    TImportedLookup* lookup = m_curField->ImportedLookups.Add();
    // A placeholder, replaced by UpdateImportLine once a group or field is chosen. Rows and list
    // items grow together, so the last row is the new variant.
    ListImport->addItem(QStringLiteral("<новый>"));
    ListImport->setCurrentRow(ListImport->count() - 1);
    // setCurrentRow does not send itemClicked, so the variant is shown by a direct call.
    ShowImport(lookup);
    EnableImportControls(true);
    MarkChanged();
}

void TTblEditForm::btnDelImportedClick()
{
    if (!m_curField || !m_curImport || ListImport->count() == 0 || m_readOnly)
        return;
    // The position comes from the variant itself and is then used for both the list and the
    // widget, so the same entry leaves each of them.
    const int row = m_curField->ImportedLookups.IndexOf(m_curImport);
    m_curField->ImportedLookups.Delete(row);
    // Cleared right after the deletion, before anything can call StoreImport with a pointer to an
    // object that is gone.
    m_curImport = nullptr;
    // takeItem removes the line and hands over its ownership, so it has to be deleted here.
    delete ListImport->takeItem(row);
    if (ListImport->count() > 0) {
        // The line before the deleted one becomes current: after deleting row 2 it is row 1, after
        // deleting row 0 it is the new row 0.
        const int next = row > 0 ? row - 1 : 0;
        ListImport->setCurrentRow(next);
        ShowImport(m_curField->ImportedLookups.GetItem(next));
        EnableImportControls(true);
    } else {
        // Runs after the removal so that the "add" button is judged by the shortened list.
        EnableImportControls(false);
        btnDelImported->setEnabled(false);
    }
    MarkChanged();
}

void TTblEditForm::CheckOwnLinkClick()
{
    // The choice for an absent value makes sense only with the own link in use, so both controls
    // follow the tick, as in EnableImportControls.
    LabelAbsent->setEnabled(CheckOwnLink->isChecked());
    ComboAbsent->setEnabled(CheckOwnLink->isChecked());
    MarkChanged();
}

// Takes the source, object and group number of a described group over into the shown variant,
// keeping the link if the new object has it.
void TTblEditForm::btnImportGroupClick()
{
    if (!m_curImport)
        return;
    try {
        const int source = GetImportSource();
        const QString group = ImportGroupNoEdit->text();
        QString object = AliasOfDisplayText(ImportTfEdit->text());
        // A text without a caption part may give an empty alias, as with a register's bare text;
        // the text itself is then the name.
        if (object.isEmpty())
            object = ImportTfEdit->text();
        QString link = AliasOfDisplayText(ImportFieldEdit->text());
        if (link.isEmpty())
            link = ImportFieldEdit->text();
        const TImportGroupLines lines = ImportGroupLines(m_editor.Info(), source, object, group, CaptionOfObject);
        // Unlike the main link's chooser there is no "no group" or "new group" row here, so an
        // empty list means that there is nothing to choose.
        if (lines.Lines.empty()) {
            ShowOwnedMessageBox(this, QStringLiteral("Не описаны подходящие группы для забора значения."),
                                QApplication::applicationName(), MB_OK);
            return;
        }
        QStringList texts;
        for (const TImportGroupLine& line : lines.Lines)
            texts << line.Text;
        const int row = ChooseGroupLine(texts, lines.Selected, QStringLiteral("Выбор группы колонок"),
                                        QStringLiteral("№ группы и поле"), QStringLiteral("Форма справочника"));
        if (row < 0 || row >= int(lines.Lines.size()))
            return;
        const TImportGroupLine& line = lines.Lines[size_t(row)];
        // Each row is a real group and leads to the field that defines it; the pointer is followed
        // without a test.
        const TTblField& def = *line.Field;
        SetImportSourceCaptions(def.LookupSource);
        // For a register the object is found in LookupRestrict, for the other sources in
        // LookupForm.
        ShowImportTarget(def.LookupSource, def.LookupSource == 1 ? def.LookupRestrict : def.LookupForm, link);
        const QString shown = ImportFieldEdit->text();
        if ((def.LookupSource == 0 && shown.contains(QStringLiteral("???")))
            || (def.LookupSource == 2 && !shown.contains(QStringLiteral(" - ["))))
            ImportFieldEdit->clear();
        // The line begins with the group number up to the first blank; "3 ID" gives "3".
        ImportGroupNoEdit->setText(line.Text.section(u' ', 0, 0));
        MarkChanged();
        UpdateImportLine();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

// Chooses the field whose value is taken over. The edit's textChanged marks the change, so just
// the list line has to be refreshed here.
void TTblEditForm::ImportFieldBtnClick()
{
    if (!m_curImport)
        return;
    const int source = GetImportSource();
    // The present name is given to the choosers as their start; a bare text serves as the name
    // itself.
    QString current = AliasOfDisplayText(ImportFieldEdit->text());
    if (current.isEmpty())
        current = ImportFieldEdit->text();
    QString chosen;
    if (source == 0) {
        // With the form found, its own chooser is used and the method ends here, also after a
        // cancel.
        if (const TTfItemPtr item = GlobalTfMan().FindItem(AliasOfDisplayText(ImportTfEdit->text()))) {
            QString caption;
            const QString name = SelectTfField(item, current, false, this, &caption);
            if (!name.isEmpty())
                ImportFieldEdit->setText(ShownAs(name, caption));
            UpdateImportLine();
            return;
        }
        // The form is not found but a table description is at hand, so its fields can still be
        // offered.
        if (m_importInfo)
            if (const TTblField* f = SelectTableField(*m_importInfo, this, current))
                chosen = f->FieldName + FormatFieldCaptionSuffix(*m_importInfo, f->FieldName);
    } else if (source == 2) {
        try {
            // Loaded anew for the chooser, because ShowImportTarget does not keep the query it
            // read.
            TQueryInfo info;
            if (GlobalQueryMan().LoadQuery(AliasOfDisplayText(ImportTfEdit->text()), info))
                if (const auto f = SelectQueryField(this, info))
                    chosen = ShownAs(f->Name, f->Description);
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    } else {
        // Here for a register: the picker starts from the current element, and the edit changes
        // only if it confirms a choice.
        QString place = ImportFieldEdit->text();
        const auto pick = PlacePicker(PickPlace);
        if (pick && pick(this, place))
            ImportFieldEdit->setText(place);
        else if (!pick)
            ShowOwnedMessageBox(this, QStringLiteral("Выбор элемента массива общих мест в этой программе недоступен."),
                                QStringLiteral("Мастер таблиц"), MB_ICONINFORMATION);
    }
    if (!chosen.isEmpty())
        ImportFieldEdit->setText(chosen);
    UpdateImportLine();
}
