/*
 * Shows a table description on tabbed pages and edits a working copy of it held by m_editor. A
 * field or index goes from the copy to the controls when it is selected, and back through a check
 * before another is shown or the description is saved. The enabled state of SaveBtn doubles as the
 * mark of unsaved changes, and m_loaded is off while code fills controls, so that change handlers
 * stay idle. Saving checks the pages in turn, stops at a refusal and brings the refused control
 * forward. Commands on the real table save the description first.
 */
#include "tableswin/TblEditForm.h"

#include "admin/UserReg.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "commonwin/Help.h"
#include "database/ServerStoredObject.h"
#include "platform/db/Database.h"
#include "commonwin/MiscWidgets.h"
#include "tables/TableRestructure.h"
#include "tables/TblDescOps.h"
#include "tables/TblEditCaptions.h"
#include "tables/TblFieldTypes.h"
#include "tables/TblLoad.h"
#include "tables/TblMan.h"
#include "tables/WizardPlaces.h"
#include "tables/XTable.h"
#include "tableswin/TblFieldChooser.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString kMasterTitle = QStringLiteral("Мастер таблиц");

// The edit is created without a parent and handed to the form layout, which gives it to the widget
// the layout belongs to; that widget then owns and deletes it. AddButton relies on the same rule.
QLineEdit* AddEdit(QFormLayout* form, const QString& label)
{
    auto* edit = new QLineEdit;
    form->addRow(label, edit);
    return edit;
}

QPushButton* AddButton(QBoxLayout* row, const QString& caption)
{
    auto* button = new QPushButton(caption);
    row->addWidget(button);
    return button;
}

// The item and its line change places with the neighbour; nothing at the ends.
template <class Items, class Item>
bool MoveLine(Items& items, const Item* current, QListWidget* list, int step)
{
    // An item the collection does not hold gives from = -1 and is refused. So are both ends: the
    // first item moved up gives to = -1, and the last of three moved down gives to = 3, which
    // equals Count().
    const int from = items.IndexOf(current);
    const int to = from + step;
    if (from < 0 || to < 0 || to >= items.Count())
        return false;
    // The collection and the list widget must keep the same order, because the form uses a line's
    // row number as the index of its item.
    MoveCollectionItem([&items](int a, int b) { items.Move(a, b); }, list, from, to);
    return true;
}

} // namespace

// Builds the pages, connects the signals, fills the controls and then locks them in read-only
// mode. LoadControls needs the widgets to exist, and the read-only pass comes last because filling
// the pages sets enabled states of its own. info is const here: the caller's description changes
// in EditTblInfoInWindow, after the dialog.
TTblEditForm::TTblEditForm(TTblMan& man, const TTblInfo& info, const QStringList& databases, bool readOnly,
                           QWidget* owner)
    : QDialog(owner), m_editor(&man), m_readOnly(readOnly)
{
    m_editor.Load(info);
    const TTblEditCaptions& c = TblEditCaptions();
    auto* root = new QVBoxLayout(this);
    TblPage = new QTabWidget;
    root->addWidget(TblPage);

    // ---- "Общие сведения"
    TblSheet = new QWidget;
    auto* tblForm = new QFormLayout(TblSheet);
    TblDescEdit = AddEdit(tblForm, c.TblDescLabel);
    TblAliasEdit = AddEdit(tblForm, c.TblAliasLabel);
    auto* typeRow = new QHBoxLayout;
    TblTypeEdit = new QLineEdit;
    TblTypeEdit->setReadOnly(true);
    typeRow->addWidget(TblTypeEdit, 1);
    TblTypeBtn = AddButton(typeRow, QStringLiteral("Выбрать..."));
    tblForm->addRow(c.TblTypeLabel, typeRow);
    auto* dbGroup = new QGroupBox(QStringLiteral("Таблица в базе данных"));
    auto* dbForm = new QFormLayout(dbGroup);
    DbAliasCmb = new QComboBox;
    DbAliasCmb->setEditable(true);
    DbAliasCmb->addItems(databases);
    dbForm->addRow(c.Label1, DbAliasCmb);
    auto* nameRow = new QHBoxLayout;
    TblNameEdit = new QLineEdit;
    nameRow->addWidget(TblNameEdit, 1);
    SelTblNameBtn = AddButton(nameRow, QStringLiteral("Выбрать..."));
    dbForm->addRow(c.Label2, nameRow);
    DBMSCmb = new QComboBox;
    dbForm->addRow(c.DBMSLabel, DBMSCmb);
    auto* cmdRow = new QHBoxLayout;
    CreatTableBtn = AddButton(cmdRow, QStringLiteral("Создать таблицу"));
    LoadDataBtn = AddButton(cmdRow, QStringLiteral("Загрузить данные..."));
    RestructBtn = AddButton(cmdRow, QStringLiteral("Изменить структуру..."));
    DeleteTable = AddButton(cmdRow, QStringLiteral("Удалить таблицу"));
    dbForm->addRow(cmdRow);
    tblForm->addRow(dbGroup);
    NumFieldsLabel = new QLabel;
    NumIndexesLabel = new QLabel;
    tblForm->addRow(QStringLiteral("Полей в записи:"), NumFieldsLabel);
    tblForm->addRow(QStringLiteral("Индексов:"), NumIndexesLabel);
    TblPage->addTab(TblSheet, c.TblSheet);

    // ---- "Поля таблицы"
    FieldsSheet = new QWidget;
    auto* fldRow = new QHBoxLayout(FieldsSheet);
    auto* fldListBox = new QGroupBox(QStringLiteral(" Список полей "));
    auto* fldListLay = new QVBoxLayout(fldListBox);
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel(QStringLiteral("Найти поле")));
    edFindField = new QLineEdit;
    findRow->addWidget(edFindField, 1);
    btnFindField = AddButton(findRow, QStringLiteral("»"));
    btnFindNextField = AddButton(findRow, QStringLiteral("»»"));
    for (QPushButton* b : {btnFindField, btnFindNextField}) {
        b->setToolTip(QStringLiteral("Найти поле по контексту имени или описания"));
        b->setEnabled(false);
    }
    fldListLay->addLayout(findRow);
    FieldList = new QListWidget;
    fldListLay->addWidget(FieldList);
    auto* fldButtons = new QHBoxLayout;
    NewFldBtn = AddButton(fldButtons, QStringLiteral("&Новое поле"));
    DelFldBtn = AddButton(fldButtons, QStringLiteral("&Удалить"));
    FldMovUpBtn = AddButton(fldButtons, QStringLiteral("▲"));
    FldMovDownBtn = AddButton(fldButtons, QStringLiteral("▼"));
    fldListLay->addLayout(fldButtons);
    auto* placeRow = new QHBoxLayout;
    MestaBtn = AddButton(placeRow, QStringLiteral("Массив общих мест"));
    lbMesto = new QLabel;
    placeRow->addWidget(lbMesto, 1);
    fldListLay->addLayout(placeRow);
    fldRow->addWidget(fldListBox);
    FldPage = new QTabWidget;
    fldRow->addWidget(FldPage, 1);

    FldMainSheet = new QWidget;
    auto* fldForm = new QFormLayout(FldMainSheet);
    FldDescEdit = AddEdit(fldForm, c.FldDescLabel);
    FldAliasEdit = AddEdit(fldForm, c.FldAliasLabel);
    FieldNameEdit = AddEdit(fldForm, c.FieldNameLabel);
    auto* groupRow = new QHBoxLayout;
    FldGroupEdit = new QLineEdit;
    groupRow->addWidget(FldGroupEdit, 1);
    FldGroupBtn = AddButton(groupRow, QStringLiteral("…"));
    fldForm->addRow(c.lbGroup, groupRow);
    FldTypeCmb = new QComboBox;
    // The type code travels as the item's data because the rows are not in code order: row 2 holds
    // code 3 and row 3 holds code 2. Selection therefore goes through findData and currentData,
    // not through the row number.
    for (int code : {0, 1, 3, 2, 4})
        FldTypeCmb->addItem(FieldTypeText(code), code);
    fldForm->addRow(c.FldTypeLabel, FldTypeCmb);
    FldSubTypeCmb = new QComboBox;
    fldForm->addRow(c.FldSubTypeLabel, FldSubTypeCmb);
    FldLenEdit = AddEdit(fldForm, c.FldLenLabel);
    FldDecEdit = AddEdit(fldForm, c.FldDecLabel);
    // The form layout made this label itself; it is kept so that ApplyFieldTypeUi can hide it
    // together with the decimals edit.
    m_decLabel = fldForm->labelForField(FldDecEdit);
    // Radio buttons exclude each other within one parent widget. The pair gets a box of its own,
    // so that choosing here cannot switch off a radio button that answers another question.
    auto* nullBox = new QWidget;
    auto* nullRow = new QHBoxLayout(nullBox);
    nullRow->setContentsMargins(0, 0, 0, 0);
    FldAllowNullRbtn = new QRadioButton(QStringLiteral("допустимо"));
    FldNoNullRbtn = new QRadioButton(QStringLiteral("нет"));
    nullRow->addWidget(FldAllowNullRbtn);
    nullRow->addWidget(FldNoNullRbtn);
    fldForm->addRow(c.FldNullLabel, nullBox);
    cbMemoField = new QCheckBox(c.cbMemoField);
    fldForm->addRow(cbMemoField);
    auto* listBox = new QGroupBox(c.FldValListGrBox);
    auto* listLay = new QGridLayout(listBox);
    FldIsValListRbtn = new QRadioButton(QStringLiteral("есть"));
    FldNoValListRbtn = new QRadioButton(QStringLiteral("нет"));
    FldValListCount = new QLabel;
    FldValListMemo = new QPlainTextEdit;
    FldValListMemo->setMaximumHeight(70);
    listLay->addWidget(FldIsValListRbtn, 0, 0);
    listLay->addWidget(FldNoValListRbtn, 1, 0);
    listLay->addWidget(FldValListCount, 2, 0);
    listLay->addWidget(FldValListMemo, 0, 1, 3, 1);
    fldForm->addRow(listBox);
    auto* defBox = new QGroupBox(c.FldDefaultValGrBox);
    auto* defLay = new QVBoxLayout(defBox);
    auto* defButtons = new QHBoxLayout;
    FldIsDefaultValRbtn = new QRadioButton(QStringLiteral("есть"));
    FldNoDefaultValRbtn = new QRadioButton(QStringLiteral("нет"));
    FldIsDefDateRbtn = new QRadioButton(c.FldIsDefDateRbtn);
    FldIsDefUserRbtn = new QRadioButton(c.FldIsDefUserRbtn);
    FldIsDefUniqRbtn = new QRadioButton(QStringLiteral("уник."));
    for (QRadioButton* b : {FldIsDefaultValRbtn, FldNoDefaultValRbtn, FldIsDefDateRbtn, FldIsDefUserRbtn,
                            FldIsDefUniqRbtn})
        defButtons->addWidget(b);
    defLay->addLayout(defButtons);
    FldDefaultValCmb = new QComboBox;
    FldDefaultValCmb->setEditable(true);
    defLay->addWidget(FldDefaultValCmb);
    cbChangedVal = new QCheckBox(c.cbChangedVal);
    defLay->addWidget(cbChangedVal);
    fldForm->addRow(defBox);
    FldPage->addTab(FldMainSheet, QStringLiteral("Определение поля"));

    FldValidateSheet = new QWidget;
    auto* valLay = new QVBoxLayout(FldValidateSheet);
    auto* uniqBox = new QGroupBox(c.FldUniqGrBox);
    auto* uniqLay = new QFormLayout(uniqBox);
    auto* uniqButtons = new QHBoxLayout;
    FldUniqNoneRbtn = new QRadioButton(c.FldUniqNoneRbtn);
    FldUniqYesRbtn = new QRadioButton(c.FldUniqYesRbtn);
    FldUniqWarnRbtn = new QRadioButton(c.FldUniqWarnRbtn);
    for (QRadioButton* b : {FldUniqNoneRbtn, FldUniqYesRbtn, FldUniqWarnRbtn})
        uniqButtons->addWidget(b);
    uniqLay->addRow(uniqButtons);
    UniqErrorMsgEdit = AddEdit(uniqLay, c.UniqErrorMsgLabel);
    cbUseTrim = new QCheckBox(c.cbUseTrim);
    uniqLay->addRow(cbUseTrim);
    valLay->addWidget(uniqBox);
    auto* rangeBox = new QGroupBox(c.FldRangeGrBox);
    auto* rangeLay = new QFormLayout(rangeBox);
    FldRangeChkBx = new QCheckBox(QStringLiteral("задан"));
    rangeLay->addRow(FldRangeChkBx);
    FldRangeBeginEdit = AddEdit(rangeLay, c.FldRangeBeginLabel);
    FldRangeEndEdit = AddEdit(rangeLay, c.FldRangeEndLabel);
    RangeCheckErrorMsgEdit = AddEdit(rangeLay, c.RangeCheckErrorMsgLabel);
    valLay->addWidget(rangeBox);
    auto* verifyBox = new QGroupBox(c.FldVerifyExprGrBox);
    auto* verifyLay = new QFormLayout(verifyBox);
    FldVerifyExprChkBx = new QCheckBox(QStringLiteral("задан"));
    verifyLay->addRow(FldVerifyExprChkBx);
    auto* exprRow = new QHBoxLayout;
    FldVerifyExprEdit = new QLineEdit;
    exprRow->addWidget(FldVerifyExprEdit, 1);
    FldVerifyExprCheckBtn = AddButton(exprRow, QStringLiteral("✓"));
    FldVerifyExprCheckBtn->setToolTip(QStringLiteral("Проверить"));
    FldVerifyExprWizardBtn = AddButton(exprRow, QStringLiteral("…"));
    FldVerifyExprWizardBtn->setToolTip(QStringLiteral("Конструктор"));
    verifyLay->addRow(QStringLiteral("Выражение"), exprRow);
    FldVerifyErrMsgEdit = AddEdit(verifyLay, c.FldVerifyErrMsgLabel);
    valLay->addWidget(verifyBox);
    valLay->addStretch();
    FldPage->addTab(FldValidateSheet, QStringLiteral("Контроль валидности"));

    FldLookupSheet = new QWidget;
    BuildLookupSheet();
    FldPage->addTab(FldLookupSheet, QStringLiteral("Связь со справочником"));

    FldSpecialSheet = new QWidget;
    auto* fldSpecLay = new QVBoxLayout(FldSpecialSheet);
    NoChngFieldName = new QCheckBox(QStringLiteral("запрет на удаление поля (или изменение его имени и псевдонима)"));
    NoChngFieldType = new QCheckBox(QStringLiteral("запрет на изменение типа и подтипа поля"));
    NoChngFieldLen = new QCheckBox(QStringLiteral("запрет на изменение длины поля"));
    CanBeFake = new QCheckBox(QStringLiteral("Может не присутствовать в табличной форме"));
    NoHistory = new QCheckBox(c.NoHistory);
    for (QCheckBox* b : {NoChngFieldName, NoChngFieldType, NoChngFieldLen, CanBeFake, NoHistory})
        fldSpecLay->addWidget(b);
    fldSpecLay->addStretch();
    FldPage->addTab(FldSpecialSheet, QStringLiteral("Спец. настройка"));
    TblPage->addTab(FieldsSheet, c.FieldsSheet);

    // ---- "Индексы"
    IndexesSheet = new QWidget;
    auto* idxRow = new QHBoxLayout(IndexesSheet);
    auto* idxListBox = new QGroupBox(QStringLiteral("Список индексов"));
    auto* idxListLay = new QVBoxLayout(idxListBox);
    IndexList = new QListWidget;
    idxListLay->addWidget(IndexList);
    NewIndexBtn = AddButton(idxListLay, QStringLiteral("&Добавить"));
    DelIndexBtn = AddButton(idxListLay, QStringLiteral("&Удалить"));
    CreatIndexBtn = AddButton(idxListLay, QStringLiteral("&Создать индекс"));
    CreatAllIndexBtn = AddButton(idxListLay, QStringLiteral("Создать &все"));
    auto* idxMoveRow = new QHBoxLayout;
    IndexMovUpBtn = AddButton(idxMoveRow, QStringLiteral("▲"));
    IndexMovDownBtn = AddButton(idxMoveRow, QStringLiteral("▼"));
    idxListLay->addLayout(idxMoveRow);
    idxRow->addWidget(idxListBox);
    auto* idxRight = new QVBoxLayout;
    idxRow->addLayout(idxRight, 1);
    IndexSheets = new QTabWidget;
    idxRight->addWidget(IndexSheets, 1);

    IndexDescSheet = new QWidget;
    auto* idxForm = new QFormLayout(IndexDescSheet);
    IndexNameEdit = AddEdit(idxForm, c.IndexNameLabel);
    IndexDescEdit = AddEdit(idxForm, c.IndexDescLabel);
    auto* keyRow = new QHBoxLayout;
    IndexKeyEdit = new QLineEdit;
    keyRow->addWidget(IndexKeyEdit, 1);
    IndexKeyBtn = AddButton(keyRow, QStringLiteral("…"));
    IndexKeyBtn->setToolTip(QStringLiteral("Поля таблицы"));
    idxForm->addRow(c.IndexKeyLabel, keyRow);
    auto* options = new QGroupBox(QStringLiteral("Опции"));
    auto* optLay = new QVBoxLayout(options);
    IndexPrimary = new QCheckBox(c.IndexPrimary);
    IndexUniq = new QCheckBox(c.IndexUniq);
    IndexCaseInsensitive = new QCheckBox(c.IndexCaseInsensitive);
    for (QCheckBox* b : {IndexPrimary, IndexUniq, IndexCaseInsensitive})
        optLay->addWidget(b);
    idxForm->addRow(options);
    UniqViolMsgEdit = AddEdit(idxForm, c.UniqViolMsgLabel);
    IndexSheets->addTab(IndexDescSheet, QStringLiteral("Описание индекса"));

    IndexSpecialSheet = new QWidget;
    auto* idxSpecForm = new QFormLayout(IndexSpecialSheet);
    IndexFileNameEdit = AddEdit(idxSpecForm, QStringLiteral("Имя составного индексного файла:"));
    IndexKeyTypeRgr = new QComboBox;
    // The row number is the stored kind of key: 0 for a list of fields, 1 for an expression.
    // ApplyIndexUi falls back to row 0 where the server type leaves no choice, so the order of the
    // two lines matters.
    IndexKeyTypeRgr->addItems({QStringLiteral("списком полей"), QStringLiteral("выражением")});
    idxSpecForm->addRow(QStringLiteral("Ключ задается"), IndexKeyTypeRgr);
    IndexNoOpen = new QCheckBox(c.IndexNoOpen);
    auto* noOpenLabel = new QLabel(c.IndexNoOpenLabel);
    noOpenLabel->setWordWrap(true);
    noOpenLabel->setBuddy(IndexNoOpen);
    auto* noOpenRow = new QHBoxLayout;
    noOpenRow->addWidget(IndexNoOpen);
    noOpenRow->addWidget(noOpenLabel, 1);
    idxSpecForm->addRow(noOpenRow);
    IndexSheets->addTab(IndexSpecialSheet, QStringLiteral("Спец. настройка"));

    // The table's index creation mode and the primary-key command belong to
    // the page, not to one index.
    cbCreateIndexes = new QCheckBox(c.cbCreateIndexes);
    cbCreateIndexes1 = new QCheckBox(c.cbCreateIndexes1);
    idxRight->addWidget(cbCreateIndexes);
    idxRight->addWidget(cbCreateIndexes1);
    bPK_IndexDelete = new QPushButton(QStringLiteral("Удалить первичный индекс из индексов"));
    bPK_IndexDelete->setAutoDefault(false);
    idxRight->addWidget(bPK_IndexDelete, 0, Qt::AlignLeft);
    TblPage->addTab(IndexesSheet, c.IndexesSheet);

    tsTriggers = new QWidget;
    BuildTriggersPage();
    TblPage->addTab(tsTriggers, c.tsTriggers);

    // ---- "Спец. настройка"
    TblSpecialSheet = new QWidget;
    auto* specLay = new QVBoxLayout(TblSpecialSheet);
    auto* scriptBox = new QGroupBox(QStringLiteral("Скрипт создания"));
    auto* scriptLay = new QVBoxLayout(scriptBox);
    RichEditScript = new QTextEdit;
    RichEditScript->setReadOnly(true);
    scriptLay->addWidget(RichEditScript);
    specLay->addWidget(scriptBox, 1);
    cbCreateTable = new QCheckBox(c.cbCreateTable);
    specLay->addWidget(cbCreateTable);
    rbRefreshAfter = new QComboBox;
    // The row numbers 0, 1 and 2 are the values kept as RefreshAfterSave. A further choice would
    // belong at the end, and the bound in LoadControls would have to grow with it.
    rbRefreshAfter->addItems({QStringLiteral("не обновлять данные в таблице"),
                              QStringLiteral("обновлять одну текущую (сохраненную) запись"),
                              QStringLiteral("обновлять все записи в таблице")});
    auto* refreshBox = new QGroupBox(QStringLiteral(" Обновление после сохранения записи в табличной форме "));
    (new QVBoxLayout(refreshBox))->addWidget(rbRefreshAfter);
    specLay->addWidget(refreshBox);
    cbRefreshBeforeEdit = new QCheckBox(QStringLiteral("Обновлять запись перед редактированием"));
    specLay->addWidget(cbRefreshBeforeEdit);
    gbHistory = new QGroupBox(QStringLiteral(" Хранение истории "));
    auto* histForm = new QFormLayout(gbHistory);
    auto editWithButton = [&](const QString& label, QLineEdit*& edit, QPushButton*& button, const QString& hint) {
        auto* row = new QHBoxLayout;
        edit = new QLineEdit;
        row->addWidget(edit, 1);
        button = AddButton(row, QStringLiteral("…"));
        button->setToolTip(hint);
        histForm->addRow(label, row);
    };
    editWithButton(c.AliasTblHistoryLabel, AliasTblHistoryEdit, AliasTblHistoryBtn,
                   QStringLiteral("Таблицы"));
    editWithButton(c.FieldRealUniqLabel, FieldRealUniqEdit, FieldRealUniqBtn,
                   QStringLiteral("Поля таблицы"));
    HistoryRegimRadioGroup = new QComboBox;
    HistoryRegimRadioGroup->addItems(c.HistoryRegimItems);
    histForm->addRow(c.HistoryRegimRadioGroup, HistoryRegimRadioGroup);
    editWithButton(c.FieldDateHistoryLabel, FieldDateHistoryEdit, FieldDateHistoryBtn,
                   QStringLiteral("Поля таблицы"));
    specLay->addWidget(gbHistory);
    TblPage->addTab(TblSpecialSheet, c.TblSpecialSheet);

    // ---- buttons
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = AddButton(buttons, QStringLiteral("OK"));
    CancelBtn = AddButton(buttons, QStringLiteral("Отменить"));
    SaveBtn = AddButton(buttons, QStringLiteral("Сохранить"));
    HelpBtn = AddButton(buttons, QStringLiteral("Справка"));
    root->addLayout(buttons);
    // With autoDefault off, none of these becomes the dialog's default button by taking the focus,
    // so Enter in an edit does not confirm, close or save the form. The two search buttons are
    // made default by code while the search edit has the focus.
    for (QPushButton* b : {OkBtn, CancelBtn, SaveBtn, HelpBtn})
        b->setAutoDefault(false);

    connect(OkBtn, &QPushButton::clicked, this, &TTblEditForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TTblEditForm::CancelBtnClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TTblEditForm::SaveBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TTblEditForm::HelpBtnClick);
    connect(TblAliasEdit, &QLineEdit::textChanged, this, &TTblEditForm::TblAliasChanged);
    connect(DbAliasCmb, &QComboBox::currentTextChanged, this, &TTblEditForm::DbAliasChanged);
    connect(DBMSCmb, &QComboBox::currentIndexChanged, this, &TTblEditForm::DBMSChanged);
    connect(CreatTableBtn, &QPushButton::clicked, this, &TTblEditForm::CreatTableBtnClick);
    connect(LoadDataBtn, &QPushButton::clicked, this, &TTblEditForm::LoadDataBtnClick);
    connect(RestructBtn, &QPushButton::clicked, this, &TTblEditForm::RestructBtnClick);
    connect(DeleteTable, &QPushButton::clicked, this, &TTblEditForm::DeleteTableClick);
    connect(FieldList, &QListWidget::itemSelectionChanged, this, &TTblEditForm::SelectField);
    connect(NewFldBtn, &QPushButton::clicked, this, &TTblEditForm::NewFldBtnClick);
    connect(DelFldBtn, &QPushButton::clicked, this, &TTblEditForm::DelFldBtnClick);
    connect(FldTypeCmb, &QComboBox::currentIndexChanged, this, &TTblEditForm::FldTypeChanged);
    connect(IndexList, &QListWidget::itemSelectionChanged, this, &TTblEditForm::SelectIndex);
    connect(NewIndexBtn, &QPushButton::clicked, this, &TTblEditForm::NewIndexBtnClick);
    connect(DelIndexBtn, &QPushButton::clicked, this, &TTblEditForm::DelIndexBtnClick);
    connect(IndexPrimary, &QCheckBox::toggled, this, &TTblEditForm::IndexPrimaryClick);
    connect(CreatIndexBtn, &QPushButton::clicked, this, &TTblEditForm::CreatIndexBtnClick);
    connect(CreatAllIndexBtn, &QPushButton::clicked, this, &TTblEditForm::CreatAllIndexBtnClick);
    connect(TblTypeBtn, &QPushButton::clicked, this, &TTblEditForm::TblTypeBtnClick);
    connect(SelTblNameBtn, &QPushButton::clicked, this, &TTblEditForm::SelTblNameBtnClick);
    connect(FldGroupBtn, &QPushButton::clicked, this, &TTblEditForm::FldGroupBtnClick);
    connect(FldGroupEdit, &QLineEdit::textEdited, this, &TTblEditForm::MarkChanged);
    connect(FldMovUpBtn, &QPushButton::clicked, this, &TTblEditForm::FldMovUpBtnClick);
    connect(FldMovDownBtn, &QPushButton::clicked, this, &TTblEditForm::FldMovDownBtnClick);
    connect(IndexMovUpBtn, &QPushButton::clicked, this, &TTblEditForm::IndexMovUpBtnClick);
    connect(IndexMovDownBtn, &QPushButton::clicked, this, &TTblEditForm::IndexMovDownBtnClick);
    connect(MestaBtn, &QPushButton::clicked, this, &TTblEditForm::MestaBtnClick);
    connect(edFindField, &QLineEdit::textChanged, this, &TTblEditForm::edFindFieldChange);
    edFindField->installEventFilter(this);
    connect(btnFindField, &QPushButton::clicked, this, &TTblEditForm::btnFindFieldClick);
    connect(btnFindNextField, &QPushButton::clicked, this, &TTblEditForm::btnFindNextFieldClick);
    connect(AliasTblHistoryEdit, &QLineEdit::textChanged, this, &TTblEditForm::AliasTblHistoryEditChange);
    connect(AliasTblHistoryBtn, &QPushButton::clicked, this, &TTblEditForm::AliasTblHistoryBtnClick);
    connect(FieldRealUniqBtn, &QPushButton::clicked, this, &TTblEditForm::FieldRealUniqBtnClick);
    connect(FieldDateHistoryBtn, &QPushButton::clicked, this, &TTblEditForm::FieldDateHistoryBtnClick);
    connect(IndexKeyBtn, &QPushButton::clicked, this, &TTblEditForm::IndexKeyBtnClick);
    connect(bPK_IndexDelete, &QPushButton::clicked, this, &TTblEditForm::bPK_IndexDeleteClick);
    connect(FldIsValListRbtn, &QRadioButton::toggled, this, &TTblEditForm::FldIsValListRbtnClick);
    connect(FldValListMemo, &QPlainTextEdit::textChanged, this, &TTblEditForm::FldValListChanged);
    for (QRadioButton* b : {FldUniqNoneRbtn, FldUniqYesRbtn, FldUniqWarnRbtn})
        connect(b, &QRadioButton::toggled, this, &TTblEditForm::FldUniqRbtnClick);
    connect(FldRangeChkBx, &QCheckBox::toggled, this, &TTblEditForm::FldRangeChkBxClick);
    connect(FldVerifyExprChkBx, &QCheckBox::toggled, this, &TTblEditForm::FldVerifyExprChkBxClick);
    connect(FldVerifyExprCheckBtn, &QPushButton::clicked, this, &TTblEditForm::FldVerifyExprCheckBtnClick);
    connect(FldVerifyExprWizardBtn, &QPushButton::clicked, this, &TTblEditForm::FldVerifyExprWizardBtnClick);
    for (QCheckBox* b : {NoChngFieldName, NoChngFieldType, NoChngFieldLen, CanBeFake})
        connect(b, &QCheckBox::clicked, this, &TTblEditForm::NoChangeBoxesClick);
    connect(HistoryRegimRadioGroup, &QComboBox::currentIndexChanged, this, &TTblEditForm::MarkChanged);
    // textEdited comes from the user's typing and not from setText, so filling these edits from
    // the working copy does not count as a change.
    for (QLineEdit* e : {UniqErrorMsgEdit, FldRangeBeginEdit, FldRangeEndEdit, RangeCheckErrorMsgEdit,
                         FldVerifyExprEdit, FldVerifyErrMsgEdit, FieldRealUniqEdit, FieldDateHistoryEdit})
        connect(e, &QLineEdit::textEdited, this, &TTblEditForm::MarkChanged);
    for (QCheckBox* b : {cbUseTrim, NoChngFieldName, NoChngFieldType, NoChngFieldLen, NoHistory})
        connect(b, &QCheckBox::toggled, this, &TTblEditForm::MarkChanged);
    connect(FldNoValListRbtn, &QRadioButton::toggled, this, &TTblEditForm::MarkChanged);
    // Typing changes the working copy only: nothing is saved until asked.
    for (QLineEdit* e : {TblDescEdit, TblNameEdit, FldDescEdit, FldAliasEdit, FieldNameEdit, FldLenEdit, FldDecEdit,
                         IndexNameEdit, IndexDescEdit, IndexKeyEdit, IndexFileNameEdit, UniqViolMsgEdit})
        connect(e, &QLineEdit::textEdited, this, &TTblEditForm::MarkChanged);
    for (QCheckBox* b : {cbCreateTable, cbRefreshBeforeEdit, cbMemoField, cbChangedVal, CanBeFake, IndexUniq,
                         IndexCaseInsensitive, IndexNoOpen, cbCreateIndexes, cbCreateIndexes1})
        connect(b, &QCheckBox::toggled, this, &TTblEditForm::MarkChanged);
    for (QRadioButton* b : {FldAllowNullRbtn, FldNoNullRbtn, FldIsDefaultValRbtn, FldNoDefaultValRbtn,
                            FldIsDefDateRbtn, FldIsDefUserRbtn, FldIsDefUniqRbtn})
        connect(b, &QRadioButton::toggled, this, &TTblEditForm::MarkChanged);
    connect(FldDefaultValCmb, &QComboBox::editTextChanged, this, &TTblEditForm::MarkChanged);
    connect(TblNameEdit, &QLineEdit::editingFinished, this, &TTblEditForm::ChangeScript);
    // ChangeScript stores and checks the field on display first, so it waits for editingFinished;
    // run at each key it would judge half-typed names.
    connect(FieldNameEdit, &QLineEdit::editingFinished, this, &TTblEditForm::ChangeScript);
    // clicked comes from the user and not from setChecked, so showing a field does not raise this
    // message. The choice goes back to "нет" at once, before the field can be stored as one that
    // allows empty values.
    connect(FldAllowNullRbtn, &QRadioButton::clicked, this, [this] {
        // A field of the primary key cannot allow empty values.
        if (m_loaded && m_curField && IsPrimaryKeyField(&m_editor.Info(), *m_curField)) {
            ShowOwnedMessageBox(this,
                                QStringLiteral("Поле ") + FldAliasEdit->text() +
                                    QStringLiteral(" не может быть пустым, т.к. входит в первичный индекс."),
                                QString(), MB_ICONINFORMATION);
            FldNoNullRbtn->setChecked(true);
            FldNoNullRbtn->setFocus();
        }
    });

    resize(760, 560);
    LoadControls();
    if (m_readOnly) {
        // The type tests below leave the lists enabled, and the children that a tab widget holds
        // directly are skipped, so in read-only mode the pages can still be turned and the fields
        // and indexes looked through.
        for (QWidget* w : findChildren<QWidget*>())
            if (w != CancelBtn && w != HelpBtn && w != TblPage && !qobject_cast<QTabWidget*>(w->parentWidget()))
                if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w) ||
                    qobject_cast<QPlainTextEdit*>(w) ||
                    qobject_cast<QRadioButton*>(w) || qobject_cast<QComboBox*>(w))
                    w->setEnabled(false);
        CancelBtn->setFocus();
    } else {
        TblAliasEdit->setFocus();
    }
}

TTblEditForm::~TTblEditForm()
{
    // Hiding on destruction moves the focus: no handler may reach the
    // working copy once it is gone.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    m_curField = nullptr;
    m_curIndex = nullptr;
}

// Fills the pages from the working copy with m_loaded off, so that none of it counts as an edit,
// and turns m_loaded on at the end. Handlers that return early while it is off skip their
// follow-up work, so the server type list and the history group are brought up to date here by
// hand.
void TTblEditForm::LoadControls()
{
    m_loaded = false;
    const TTblInfo& info = m_editor.Info();
    TblAliasEdit->setText(info.Alias);
    TblAliasChanged();
    if (!info.TableType.isEmpty())
        ShowTableType(info.TableType);
    TblDescEdit->setText(info.Caption);
    TblNameEdit->setText(info.TableName);
    cbCreateIndexes->setChecked(IndexModeAtOpening(info.IndexCreation));
    cbCreateIndexes1->setChecked(IndexModeAtCreation(info.IndexCreation));
    int found = -1;
    for (int i = DbAliasCmb->count() - 1; i >= 0 && found < 0; --i)
        if (DbAliasCmb->itemText(i).compare(info.DbAlias, Qt::CaseInsensitive) == 0)
            found = i;
    if (found >= 0) {
        DbAliasCmb->setCurrentIndex(found);
    } else {
        // A name that is not in the list is reported but kept: it is shown as typed text, so
        // saving does not replace it with another database. An empty name gives no message.
        if (!info.DbAlias.isEmpty())
            ShowOwnedMessageBox(this, QStringLiteral("Неизвестная база данных '%1'").arg(info.DbAlias),
                                QStringLiteral("Предупреждение"), MB_ICONEXCLAMATION);
        DbAliasCmb->setCurrentText(info.DbAlias);
    }
    FillDbmsCombo(TrimText(DbAliasCmb->currentText()));
    // The type list depends on the database, so it is built before the stored type is looked up in
    // it. A type the list does not offer gives -1, which leaves nothing selected.
    DBMSCmb->setCurrentIndex(DBMSCmb->findData(int(info.ServerType)));
    cbCreateTable->setChecked(info.AutoCreate);
    // A stored value outside the rows is brought to the nearest one: 5 is shown as row 2. The
    // history mode below is bounded in the same way to 0 and 1.
    rbRefreshAfter->setCurrentIndex(qBound(0, int(info.RefreshAfterSave), 2));
    SetRefreshBeforeEditBox(info.TableType.compare(QLatin1String("REE"), Qt::CaseInsensitive) == 0,
                            info.RefreshBeforeEdit);
    AliasTblHistoryEdit->setText(info.HistoryAlias);
    FieldRealUniqEdit->setText(info.HistoryKeyFields);
    HistoryRegimRadioGroup->setCurrentIndex(qBound(0, int(info.HistoryMode), 1));
    FieldDateHistoryEdit->setText(info.HistoryDateField);
    // Called by hand because an empty alias raises no textChanged, and the controls that depend on
    // it have to be switched off in that case too.
    AliasTblHistoryEditChange();
    ShowHistoryGroup(SelectedServerType());

    FieldList->clear();
    for (int i = 0; i < info.Fields.Count(); ++i)
        FieldList->addItem(info.Fields.GetItem(i)->Caption);
    NumFieldsLabel->setText(QString::number(info.Fields.Count()));
    IndexList->clear();
    for (int i = 0; i < info.Indexes.Count(); ++i)
        IndexList->addItem(info.Indexes.GetItem(i)->Caption);
    NumIndexesLabel->setText(QString::number(info.Indexes.Count()));
    TriggersList->clear();
    for (int i = 0; i < info.Triggers.Count(); ++i)
        TriggersList->addItem(info.Triggers.GetItem(i)->TriggerName);
    m_curTrigger = nullptr;
    EnableTriggerCommands(false);
    bCreateAllTriggers->setEnabled(!m_readOnly);
    bNewTrigger->setEnabled(!m_readOnly);
    m_curImport = nullptr;
    // With no current field, the selection made below finds nothing to store first. Otherwise
    // StoreField would write controls that are not yet filled into a field.
    m_curField = nullptr;
    m_curIndex = nullptr;
    // Selecting row 0 runs SelectField, which shows the field. An empty list raises no signal, so
    // the blank and disabled page is shown directly; the index list works the same way.
    if (FieldList->count() > 0)
        FieldList->setCurrentRow(0);
    else
        ShowField(nullptr);
    if (IndexList->count() > 0)
        IndexList->setCurrentRow(0);
    else
        ShowIndex(nullptr);
    ChangeScript();
    SaveBtn->setEnabled(m_editor.Changed() && !m_readOnly);
    OkBtn->setEnabled(!m_readOnly);
    m_loaded = true;
}

// Rebuilds the list of server types for a database name. The type selected before the list is
// emptied goes to FillDbmsList together with what the session knows about the alias, and the list
// comes back with the type to select. For a name the session does not know, no driver type is
// asked for.
void TTblEditForm::FillDbmsCombo(const QString& dbAlias)
{
    const int kept = SelectedServerType();
    TDbAliasFacts facts;
    facts.Known = TSession::Default().IsAlias(dbAlias);
    if (facts.Known)
        facts.DriverType = TSession::Default().GetAliasDriverName(dbAlias);
    const TDbmsList list = FillDbmsList(facts, kept);
    // Emptying and refilling the combo changes its index, and DBMSChanged would take that for a
    // choice of the user. The old value is restored, not set to true, because LoadControls calls
    // this while it is still loading.
    const bool loaded = m_loaded;
    m_loaded = false;
    DBMSCmb->clear();
    for (const TDbmsChoice& c : list.Items)
        DBMSCmb->addItem(c.Text, c.Code);
    DBMSCmb->setCurrentIndex(DBMSCmb->findData(list.Selected));
    m_loaded = loaded;
    // DBMSChanged stayed idle, so the history group is brought up to date here. Where the new list
    // selects nothing, the type selected before decides.
    ShowHistoryGroup(list.Selected >= 0 ? list.Selected : kept);
}

int TTblEditForm::SelectedServerType() const
{
    // No selection has to be told apart from code 0, which is a real server type: the data of a
    // missing item would convert to 0 as well.
    return DBMSCmb->currentIndex() < 0 ? -1 : DBMSCmb->currentData().toInt();
}

void TTblEditForm::MarkChanged()
{
    // SaveBtn is the mark of unsaved changes, so the first edit after a save enables it and tells
    // the editor, and further edits have nothing to do. SaveDescription disables it again. Changes
    // made while loading or in read-only mode are ignored.
    if (m_loaded && !m_readOnly && !SaveBtn->isEnabled()) {
        SaveBtn->setEnabled(true);
        m_editor.MarkChanged();
    }
}

void TTblEditForm::TblAliasChanged()
{
    const QString text = TblAliasEdit->text();
    setWindowTitle(QStringLiteral("Описание таблицы:  ") + (TrimText(text).isEmpty() ? QStringLiteral("???") : text));
    MarkChanged();
}

void TTblEditForm::DbAliasChanged()
{
    if (!m_loaded)
        return;
    FillDbmsCombo(TrimText(DbAliasCmb->currentText()));
    MarkChanged();
}

void TTblEditForm::DBMSChanged()
{
    if (!m_loaded)
        return;
    const int type = SelectedServerType();
    // 400 stands for version 4.0, as the message says. The user is told, but the choice is not
    // undone.
    if (type == 2 && EngineVersion() < 400)
        ShowOwnedMessageBox(this, QStringLiteral("Для работы с индексами FoxPro нужен BDE 4.0 (или выше)"), QString(),
                            MB_ICONINFORMATION);
    ShowHistoryGroup(type);
    // Paradox and FoxPro keys are field lists only.
    if (type == 0 || type == 2)
        for (int i = 0; i < m_editor.Info().Indexes.Count(); ++i)
            m_editor.Info().Indexes.GetItem(i)->KeyIsExpression = false;
    // Fits the controls of the index on display to the new type: what the type does not support is
    // emptied or reset, so the next StoreIndex does not write the former setting back.
    ApplyIndexUi();
    // A server type change is an edit like any other: it is saved with the rest.
    m_editor.Info().ServerType = static_cast<uint8_t>(type);
    // The script is built from the working copy, so the new type has to be stored there first.
    ChangeScript();
    MarkChanged();
}

// Gathers the table page as plain values, without checking them; SaveDescription calls it after
// its checks have passed. Texts go over as shown, so TypeText is the code together with its
// caption, as ShowTableType composed it.
TTblPageInput TTblEditForm::TablePage() const
{
    TTblPageInput page;
    page.Alias = TblAliasEdit->text();
    page.TypeText = TblTypeEdit->text();
    page.Caption = TblDescEdit->text();
    page.DbAlias = DbAliasCmb->currentText();
    page.TableName = TblNameEdit->text();
    page.ServerType = SelectedServerType();
    page.IndexAtOpening = cbCreateIndexes->isChecked();
    page.IndexAtCreation = cbCreateIndexes1->isChecked();
    page.AutoCreate = cbCreateTable->isChecked();
    page.RefreshAfterSave = rbRefreshAfter->currentIndex();
    page.RefreshBeforeEdit = cbRefreshBeforeEdit->isChecked();
    page.HistoryAlias = AliasTblHistoryEdit->text();
    page.HistoryKeyFields = FieldRealUniqEdit->text();
    page.HistoryDateField = FieldDateHistoryEdit->text();
    page.HistoryMode = HistoryRegimRadioGroup->currentIndex();
    return page;
}

// Brings up the place of a refused value: first the page of the form, then the sheets inside it,
// then the focus. LookupGroup names no control and turns the page without moving the focus; None
// leaves everything as it is.
void TTblEditForm::FocusRefused(const TTblEditCheck& check)
{
    QWidget* control = nullptr;
    QWidget* page = TblSheet;
    switch (check.Control) {
    case TTblEditControl::TblAlias: control = TblAliasEdit; break;
    case TTblEditControl::TblName: control = TblNameEdit; break;
    case TTblEditControl::DbAlias: control = DbAliasCmb; break;
    case TTblEditControl::FieldName: control = FieldNameEdit; page = FieldsSheet; break;
    case TTblEditControl::FieldAlias: control = FldAliasEdit; page = FieldsSheet; break;
    case TTblEditControl::DefaultValue: control = FldDefaultValCmb; page = FieldsSheet; break;
    case TTblEditControl::FieldType: control = FldTypeCmb; page = FieldsSheet; break;
    case TTblEditControl::LookupGroup: page = FieldsSheet; break;
    case TTblEditControl::IndexName: control = IndexNameEdit; page = IndexesSheet; break;
    case TTblEditControl::None: page = nullptr; break;
    }
    // The loop below walks from the control up to the page. A sheet sits in the inner stack of its
    // tab widget, so the tab widget is the sheet's grandparent: from FldAliasEdit the walk reaches
    // FldMainSheet, finds FldPage two levels up and selects the sheet there.
    if (page)
        TblPage->setCurrentWidget(page);
    // The sheets inside the page that hold the control come up as well.
    for (QWidget* w = control; w && w != page; w = w->parentWidget())
        if (auto* tabs = w->parentWidget() ? qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()) : nullptr;
            tabs && tabs != TblPage && tabs->indexOf(w) >= 0)
            tabs->setCurrentWidget(w);
    if (control)
        control->setFocus();
}

// Shows a failed check and moves to its control; false tells the caller to stop. The kind of check
// sets the icon and nothing else: a refusal marked as information stops the caller as an error
// does.
bool TTblEditForm::Accepted(const TTblEditCheck& check)
{
    if (check.Ok)
        return true;
    ShowOwnedMessageBox(this, check.Message, check.Title,
                        check.Kind == TTblEditCheck::Error ? MB_ICONHAND : MB_ICONINFORMATION);
    FocusRefused(check);
    return false;
}

// Stores and saves the whole description. False means that a check or the user refused; errors of
// the saving come out as exceptions. The field and index on display go first, since their edits
// may still be in the controls alone. The table page is stored after the checks, so a refused
// alias or name does not reach the working copy.
bool TTblEditForm::SaveDescription()
{
    if (!StoreField() || !StoreIndex())
        return false;
    QString alias = TblAliasEdit->text();
    // The edit is set from alias after the check and before its result is looked at, so the user
    // sees the text that was judged, also when it is refused. The table name is handled alike.
    TTblEditCheck check = m_editor.CheckTableAlias(alias);
    TblAliasEdit->setText(alias);
    if (!Accepted(check))
        return false;
    QString name = TblNameEdit->text();
    check = m_editor.CheckTableName(name, cbCreateTable->isChecked());
    TblNameEdit->setText(name);
    if (!Accepted(check))
        return false;
    QString db = DbAliasCmb->currentText();
    // Unlike the checks above, this one leaves the decision to the user: OK saves the description
    // with the doubtful database name, and any other answer stops.
    check = m_editor.CheckDatabase(db);
    if (!check.Ok &&
        ShowOwnedMessageBox(this, check.Message, check.Title, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
        FocusRefused(check);
        return false;
    }
    m_editor.StoreTablePage(TablePage());
    m_editor.Save();  // a catalogue error passes on and leaves SaveBtn enabled
    SaveBtn->setEnabled(false);
    return true;
}

// True means that the form may close. After a yes that depends on the description really being
// saved: a refused check keeps the form open, as cancelling the question does.
bool TTblEditForm::AskSaveChanges()
{
    if (!SaveBtn->isEnabled())
        return true;
    switch (ShowOwnedMessageBox(this, QStringLiteral("Сохранить изменения?"), QStringLiteral("Внимание"),
                                MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return SaveDescription();
    case IDNO: return true;
    default: return false;
    }
}

void TTblEditForm::OkBtnClick()
{
    try {
        // With nothing to save the form closes at once. m_closing is set before accept(), so that
        // a close event sent on the way is let through and does not ask again.
        if (!SaveBtn->isEnabled() || SaveDescription()) {
            m_closing = true;
            accept();
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTblEditForm::CancelBtnClick()
{
    try {
        if (AskSaveChanges()) {
            m_closing = true;
            // The base class is named because this class's own reject() leads back to
            // CancelBtnClick.
            QDialog::reject();
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTblEditForm::reject()
{
    // Esc in the field search belongs to the search, not to "Отменить".
    if (edFindField->hasFocus())
        return;
    CancelBtnClick();
}

bool TTblEditForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edFindField) {
        // While the search edit has the focus, Enter is to search: the default button is the one
        // for the next match if it is enabled, else the one for the first match. Leaving the edit
        // takes the role away from both.
        if (event->type() == QEvent::FocusIn) {
            QPushButton* button = btnFindNextField->isEnabled() ? btnFindNextField
                                : btnFindField->isEnabled()     ? btnFindField
                                                                : nullptr;
            if (button)
                button->setDefault(true);
        } else if (event->type() == QEvent::FocusOut) {
            btnFindField->setDefault(false);
            btnFindNextField->setDefault(false);
        }
    }
    // The event type is tested before the cast, since the event has to be a mouse event to be read
    // as one. A disabled chooser button also blocks the right click; the event then goes on to the
    // base class.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // A right click on a chooser's edit chooses.
        if (watched == FldLookupTfEdit && FldLookupTfBtn->isEnabled())
            FldLookupTfBtnClick();
        else if (watched == FldLookupFieldEdit && FldLookupFieldBtn->isEnabled())
            FldLookupFieldBtnClick();
        else if (watched == LinkFieldReeEdit && LinkFieldReeBtn->isEnabled())
            LinkFieldReeBtnClick();
        else if (watched == ImportFieldEdit && ImportFieldBtn->isEnabled())
            ImportFieldBtnClick();
        else
            return QDialog::eventFilter(watched, event);
        return true;
    }
    // A right click has already left through the branch above, so this answers the other mouse
    // buttons. The event is not consumed, here or at the focus test below.
    if (watched == FldLookupAddLabel && event->type() == QEvent::MouseButtonPress)
        FldLookupAddLabelClick();
    if (watched == TriggersList && event->type() == QEvent::FocusIn)
        SelectTrigger();
    if (watched == TriggersList && event->type() == QEvent::KeyPress && !m_readOnly) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            bNewTriggerClick();
            return true;
        }
        if (key == Qt::Key_Delete && bDropTrigger->isEnabled()) {
            bDropTriggerClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TTblEditForm::showEvent(QShowEvent* event)
{
    // Restructuring works on a configuration's DAT paths only.
    RestructBtn->setEnabled(!m_readOnly && UserRegApplied());
    QDialog::showEvent(event);
}

void TTblEditForm::closeEvent(QCloseEvent* event)
{
    // The title bar's close asks like "Отменить" instead of dropping changes.
    if (m_closing) {
        event->accept();
        return;
    }
    // The event is refused first and the question asked after it: if the answer allows closing,
    // CancelBtnClick sets m_closing and closes the form itself.
    event->ignore();
    CancelBtnClick();
}

void TTblEditForm::HelpBtnClick()
{
    // The topic follows the page; the field page has one topic for its definition.
    QWidget* page = TblPage->currentWidget();
    const int topic = page == TblSheet ? 8 : page == FieldsSheet ? 11 : page == IndexesSheet ? 15 : 6;
    OpenHtmlHelp(this, QStringLiteral("../help/Talvek2.chm"), 15, topic);
}

void TTblEditForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        HelpBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TTblEditForm::SaveBtnClick()
{
    if (!SaveBtn->isEnabled())
        return;
    try {
        SaveDescription();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTblEditForm::ChangeScript()
{
    // The script is built from the working copy, so the field on display has to be stored first.
    // If it is refused, the old script stays and the user is taken to the refused control.
    if (!StoreField())
        return;
    const TTblEditor::TScript script = m_editor.BuildScript();
    RichEditScript->setTextColor(script.Ok ? Qt::black : Qt::red);
    RichEditScript->setPlainText(QString());
    RichEditScript->setTextColor(script.Ok ? Qt::black : Qt::red);
    RichEditScript->insertPlainText(script.Text);
}

// ---- fields

TFieldPageInput TTblEditForm::FieldPage() const
{
    // Starts from the stored field, so that whatever is not read from a control keeps its value.
    // This matters for the parts below that are read conditionally: with a check switched off its
    // edits are empty, while its texts live on in the field.
    TFieldPageInput in = m_curField ? TFieldPageInput::Of(*m_curField) : TFieldPageInput();
    in.Caption = FldDescEdit->text();
    in.Alias = FldAliasEdit->text();
    in.FieldName = FieldNameEdit->text();
    in.FieldType = FldTypeCmb->currentData().toInt();
    // No chosen subtype is passed as -1, since missing data would convert to 0, and 0 is a code
    // that FldTypeChanged selects.
    in.SubType = FldSubTypeCmb->currentIndex() < 0 ? -1 : FldSubTypeCmb->currentData().toInt();
    in.LengthText = FldLenEdit->text();
    in.DecimalsText = FldDecEdit->text();
    in.NotNull = FldNoNullRbtn->isChecked();
    in.CanBeFake = CanBeFake->isChecked();
    in.Memo = cbMemoField->isChecked();
    in.Default = FldIsDefaultValRbtn->isChecked() ? TFieldDefaultKind::Value
               : FldIsDefDateRbtn->isChecked()    ? TFieldDefaultKind::Date
               : FldIsDefUserRbtn->isChecked()    ? TFieldDefaultKind::Author
               : FldIsDefUniqRbtn->isChecked()    ? TFieldDefaultKind::Unique
                                                  : TFieldDefaultKind::None;
    in.DefaultText = FldDefaultValCmb->currentText();
    in.ChangedVal = cbChangedVal->isChecked();
    in.HasValueList = FldIsValListRbtn->isChecked();
    // The memo is disabled and empty while the list is closed; reading it then would wipe the
    // values kept in the field.
    if (FldValListMemo->isEnabled())
        in.ValueList = FldValListMemo->toPlainText();
    in.UniqueMode = FldUniqYesRbtn->isChecked() ? 1 : FldUniqWarnRbtn->isChecked() ? 2 : 0;
    if (in.UniqueMode != 0) {
        in.UniqueMessage = UniqErrorMsgEdit->text();
        in.UniqueTrim = cbUseTrim->isChecked();
    }
    in.RangeCheck = FldRangeChkBx->isChecked();
    if (in.RangeCheck) {
        in.RangeFrom = FldRangeBeginEdit->text();
        in.RangeTo = FldRangeEndEdit->text();
        in.RangeMessage = RangeCheckErrorMsgEdit->text();
    }
    in.VerifyCheck = FldVerifyExprChkBx->isChecked();
    if (in.VerifyCheck) {
        in.VerifyExpr = FldVerifyExprEdit->text();
        in.VerifyMessage = FldVerifyErrMsgEdit->text();
    }
    in.NoRename = NoChngFieldName->isChecked();
    in.NoRetype = NoChngFieldType->isChecked();
    in.NoResize = NoChngFieldLen->isChecked();
    in.NoHistory = NoHistory->isChecked();
    in.Group = FldGroupEdit->text();
    in.LookupType = m_curField ? m_curField->LookupLink : 0;
    in.LookupGroupText = FldLookupGroupNomEdit->text();
    return in;
}

bool TTblEditForm::StoreField()
{
    // Without a field, or in read-only mode, there is nothing to write, and that counts as success
    // so that callers can go on.
    if (!m_curField || m_readOnly)
        return true;
    TFieldPageInput in = FieldPage();
    if (in.LookupType != 0 && CheckedLookupSource() != 1) {
        // The group number stands on the lookup sheet.
        bool ok = true;
        // An empty group number is accepted because ok stays true; "12" passes, and "1a" makes
        // toInt clear ok and is refused before anything is stored.
        if (!TrimText(in.LookupGroupText).isEmpty())
            TrimText(in.LookupGroupText).toInt(&ok);
        if (!ok) {
            ShowOwnedMessageBox(this, QStringLiteral("Неверный номер группы"), QStringLiteral("Ошибка"), MB_ICONHAND);
            TblPage->setCurrentWidget(FieldsSheet);
            FldPage->setCurrentWidget(FldLookupSheet);
            LookupPage->setCurrentWidget(MainLinkPage);
            FldLookupGroupNomEdit->setFocus();
            return false;
        }
    }
    if (CheckedLookupSource() == 1)
        in.LookupGroupText.clear();
    // The leading :: calls the free function, which the member of the same name hides here. The
    // two names are then read back from in, even after a refusal, so the edits show them as they
    // were judged; m_loaded is off while they are set.
    const TTblEditCheck check = ::StoreField(m_editor.Info(), *m_curField, in);
    const bool loaded = m_loaded;
    m_loaded = false;
    FieldNameEdit->setText(in.FieldName);
    FldAliasEdit->setText(in.Alias);
    m_loaded = loaded;
    if (!Accepted(check))
        return false;
    StoreLookup(true, true);
    StoreImport();
    if (QListWidgetItem* line = FieldList->item(m_editor.Info().Fields.IndexOf(m_curField)))
        line->setText(m_curField->Caption);
    return true;
}

// Fits the page to the type and subtype chosen. A control is enabled if the type allows it and a
// field is open for editing; visibility depends on the type alone. Length and decimals are emptied
// where the type does not take them, so that StoreField does not store leftovers of the former
// type.
void TTblEditForm::ApplyFieldTypeUi()
{
    const int type = FldTypeCmb->currentData().toInt();
    const int subType = FldSubTypeCmb->currentIndex() < 0 ? 0 : FldSubTypeCmb->currentData().toInt();
    const TFieldTypeUi ui = ApplyFieldType(type, subType);
    const bool edit = !m_readOnly && m_curField;
    FldLenEdit->setEnabled(edit && ui.LengthEnabled);
    if (!ui.LengthEnabled)
        FldLenEdit->clear();
    FldDecEdit->setVisible(ui.DecimalsVisible);
    m_decLabel->setVisible(ui.DecimalsVisible);
    FldDecEdit->setEnabled(edit && ui.DecimalsEnabled);
    if (!ui.DecimalsEnabled)
        FldDecEdit->clear();
    cbMemoField->setVisible(ui.MemoVisible);
    FldSubTypeCmb->setEnabled(edit && ui.SubtypeEnabled);
    FldIsDefUserRbtn->setEnabled(edit && ui.AuthorEnabled);
    FldIsDefDateRbtn->setEnabled(edit && ui.DateEnabled);
    FldIsDefUniqRbtn->setEnabled(edit && ui.UniqueEnabled);
    FldIsDefDateRbtn->setText(ui.DateCaption);
}

// Shows one field, or a blank and disabled page for null, and makes it the current one. It stores
// nothing: edits of the previous field have to be stored by the caller before. The general
// enabling comes first, and ApplyFieldTypeUi and ShowValidity then take away what the type or the
// field's own locks forbid, so the order must stay.
void TTblEditForm::ShowField(TTblField* field)
{
    // Saved and restored because the call can come from LoadControls, where m_loaded has to stay
    // off.
    const bool loaded = m_loaded;
    m_loaded = false;
    m_curField = field;
    const bool edit = field && !m_readOnly;
    for (QWidget* w : std::initializer_list<QWidget*>{
             FldDescEdit, FldAliasEdit, FieldNameEdit, FldTypeCmb, FldAllowNullRbtn, FldNoNullRbtn,
             FldIsDefaultValRbtn, FldNoDefaultValRbtn, FldDefaultValCmb, cbChangedVal, CanBeFake, DelFldBtn,
             cbMemoField, FldMovUpBtn, FldMovDownBtn, MestaBtn, FldIsValListRbtn, FldNoValListRbtn, FldUniqNoneRbtn,
             FldUniqYesRbtn, FldUniqWarnRbtn, FldRangeChkBx, FldVerifyExprChkBx, NoChngFieldName, NoChngFieldType,
             NoChngFieldLen, NoHistory})
        w->setEnabled(edit);
    // A page without fields cannot leave its definition sheet.
    if (!field)
        FldPage->setCurrentWidget(FldMainSheet);
    for (QWidget* sheet : {FldValidateSheet, FldSpecialSheet})
        FldPage->setTabEnabled(FldPage->indexOf(sheet), field != nullptr);
    lbMesto->setText(field ? field->Place : QString());
    // A new selection ends a running search; SearchField enables the button again after it has
    // moved to a match.
    btnFindNextField->setEnabled(false);
    const TFieldPageInput in = field ? TFieldPageInput::Of(*field) : TFieldPageInput();
    FldDescEdit->setText(field ? in.Caption : QString());
    FldAliasEdit->setText(field ? in.Alias : QString());
    FieldNameEdit->setText(field ? in.FieldName : QString());
    FldGroupEdit->setText(field ? in.Group : QString());
    FldGroupEdit->setEnabled(edit);
    FldGroupBtn->setEnabled(edit);
    FldTypeCmb->setCurrentIndex(field ? FldTypeCmb->findData(in.FieldType) : -1);
    FldSubTypeCmb->clear();
    // The table of subtypes ends with an entry whose Text is null. A type without subtypes gives
    // no table, and the combo stays empty.
    if (const TCodeText* table = FieldSubtypeTable(in.FieldType))
        for (; table->Text; ++table)
            FldSubTypeCmb->addItem(QString::fromUtf8(table->Text), table->Code);
    FldSubTypeCmb->setCurrentIndex(FldSubTypeCmb->findData(in.SubType));
    FldLenEdit->setText(field ? in.LengthText : QString());
    FldDecEdit->setText(field ? in.DecimalsText : QString());
    ApplyFieldTypeUi();
    (in.NotNull ? FldNoNullRbtn : FldAllowNullRbtn)->setChecked(field != nullptr);
    CanBeFake->setChecked(field && in.CanBeFake);
    cbMemoField->setChecked(field && in.Memo);
    QRadioButton* def = FldNoDefaultValRbtn;
    switch (in.Default) {
    case TFieldDefaultKind::Value: def = FldIsDefaultValRbtn; break;
    case TFieldDefaultKind::Date: def = FldIsDefDateRbtn; break;
    case TFieldDefaultKind::Author: def = FldIsDefUserRbtn; break;
    case TFieldDefaultKind::Unique: def = FldIsDefUniqRbtn; break;
    case TFieldDefaultKind::None: break;
    }
    def->setChecked(true);
    FldDefaultValCmb->setCurrentText(in.DefaultText);
    cbChangedVal->setChecked(field && in.ChangedVal);
    // Has to follow both the default text, around which it rebuilds the combo's list, and
    // ApplyFieldTypeUi, which would enable again what the field's locks have disabled.
    ShowValidity(field);
    ShowFieldLookup(field);
    m_loaded = loaded;
}

void TTblEditForm::SelectField()
{
    const int row = FieldList->currentRow();
    TTblField* field = m_editor.Info().Fields.GetItem(row);
    if (field == m_curField)
        return;
    // The old field is stored while its values are still in the controls. If it is refused, the
    // list goes back to its row with signals blocked, so that moving back is not taken for another
    // selection.
    if (!StoreField()) {
        const QSignalBlocker block(FieldList);
        FieldList->setCurrentRow(m_editor.Info().Fields.IndexOf(m_curField));
        return;
    }
    ShowField(field);
}

void TTblEditForm::FldTypeChanged()
{
    if (!m_loaded || !m_curField)
        return;
    const int type = FldTypeCmb->currentData().toInt();
    FldSubTypeCmb->clear();
    if (const TCodeText* table = FieldSubtypeTable(type))
        for (; table->Text; ++table)
            FldSubTypeCmb->addItem(QString::fromUtf8(table->Text), table->Code);
    // Type 3 starts at subtype 0. For the others the field's stored subtype is tried, and if the
    // new type does not have that code, findData gives -1 and nothing is selected.
    FldSubTypeCmb->setCurrentIndex(FldSubTypeCmb->findData(type == 3 ? 0 : int(m_curField->SubType)));
    ApplyFieldTypeUi();
    MarkChanged();
}

void TTblEditForm::NewFldBtnClick()
{
    if (!StoreField())
        return;
    // Item first, line second: the selection below reads the field by its row number, so both must
    // exist and be last. SelectField then shows the new field.
    m_editor.Info().Fields.Add();
    FieldList->addItem(QString());
    NumFieldsLabel->setText(QString::number(m_editor.Info().Fields.Count()));
    FieldList->setCurrentRow(FieldList->count() - 1);
    TblPage->setCurrentWidget(FieldsSheet);
    FldDescEdit->setFocus();
    MarkChanged();
}

void TTblEditForm::DelFldBtnClick()
{
    if (!m_curField || ShowOwnedMessageBox(this, QStringLiteral("Удалить поле?"), QStringLiteral("Внимание"),
                                           MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const int row = m_editor.Info().Fields.IndexOf(m_curField);
    // Forgotten before it is deleted, so that no StoreField on the way can write to it.
    m_curField = nullptr;
    {
        // Between the two removals rows and indexes do not match, so SelectField must not run.
        // takeItem hands the line over to the caller, hence the delete.
        const QSignalBlocker block(FieldList);
        delete FieldList->takeItem(row);
        m_editor.Info().Fields.Delete(row);
    }
    NumFieldsLabel->setText(QString::number(m_editor.Info().Fields.Count()));
    if (FieldList->count() == 0) {
        ShowField(nullptr);
    } else {
        const QSignalBlocker block(FieldList);
        // The row that moved up takes the place of the deleted one: after row 1 goes, the former
        // row 2 is shown. If row 4, the last of five, goes, min(4, 3) selects row 3. Signals are
        // blocked, so ShowField is called directly.
        FieldList->setCurrentRow(qMin(row, FieldList->count() - 1));
        ShowField(m_editor.Info().Fields.GetItem(FieldList->currentRow()));
    }
    ChangeScript();
    MarkChanged();
}

// ---- indexes

TIndexPageInput TTblEditForm::IndexPage() const
{
    TIndexPageInput in;
    in.Name = IndexNameEdit->text();
    in.Caption = IndexDescEdit->text();
    in.KeyFields = IndexKeyEdit->text();
    in.IndexFile = IndexFileNameEdit->text();
    in.KeyKind = IndexKeyTypeRgr->currentIndex();
    in.Primary = IndexPrimary->isChecked();
    in.Unique = IndexUniq->isChecked();
    in.UniqueMessage = UniqViolMsgEdit->text();
    in.CaseInsensitive = IndexCaseInsensitive->isChecked();
    in.NoOpen = IndexNoOpen->isChecked();
    return in;
}

bool TTblEditForm::StoreIndex()
{
    if (!m_curIndex || m_readOnly)
        return true;
    TIndexPageInput in = IndexPage();
    // Works like StoreField: the free function of the same name checks and writes, and the name is
    // read back from in with m_loaded off before the result is looked at.
    const TTblEditCheck check = ::StoreIndex(m_editor.Info(), *m_curIndex, in);
    const bool loaded = m_loaded;
    m_loaded = false;
    IndexNameEdit->setText(in.Name);
    m_loaded = loaded;
    if (!Accepted(check))
        return false;
    if (QListWidgetItem* line = IndexList->item(m_editor.Info().Indexes.IndexOf(m_curIndex)))
        line->setText(m_curIndex->Caption);
    return true;
}

void TTblEditForm::ApplyIndexUi()
{
    // Called when an index is shown and when the server type changes. Whatever the type does not
    // support is emptied or reset as well as disabled, because StoreIndex reads the controls
    // whether they are enabled or not.
    const bool edit = m_curIndex && !m_readOnly;
    const TIndexPageUi ui = IndexPageUi(SelectedServerType());
    IndexFileNameEdit->setEnabled(edit && ui.FileEnabled);
    IndexKeyTypeRgr->setEnabled(edit && ui.KeyKindEnabled);
    if (!ui.FileEnabled)
        IndexFileNameEdit->clear();
    if (!ui.KeyKindEnabled)
        IndexKeyTypeRgr->setCurrentIndex(0);
    IndexCaseInsensitive->setEnabled(edit && ui.CaseEnabled);
    if (!ui.CaseEnabled)
        IndexCaseInsensitive->setChecked(false);
}

void TTblEditForm::ShowIndex(TTblIndex* index)
{
    const bool loaded = m_loaded;
    m_loaded = false;
    // With no current index IndexPrimaryClick returns at once, so the box can be cleared without
    // running a check for the index shown before.
    m_curIndex = nullptr;
    IndexPrimary->setChecked(false);
    m_curIndex = index;
    const bool edit = index && !m_readOnly;
    for (QWidget* w : std::initializer_list<QWidget*>{IndexNameEdit, IndexDescEdit, IndexKeyEdit, IndexPrimary,
                                                      IndexUniq, IndexNoOpen, DelIndexBtn, CreatIndexBtn,
                                                      CreatAllIndexBtn, UniqViolMsgEdit})
        w->setEnabled(edit);
    const TIndexPageInput in = index ? TIndexPageInput::Of(*index, m_editor.Info().ServerType) : TIndexPageInput();
    IndexNameEdit->setText(in.Name);
    IndexDescEdit->setText(in.Caption);
    IndexKeyEdit->setText(in.KeyFields);
    IndexFileNameEdit->setText(in.IndexFile);
    IndexKeyTypeRgr->setCurrentIndex(index ? in.KeyKind : -1);
    IndexUniq->setChecked(in.Unique);
    UniqViolMsgEdit->setText(in.UniqueMessage);
    IndexNoOpen->setChecked(in.NoOpen);
    IndexPrimary->setChecked(in.Primary);
    IndexCaseInsensitive->setChecked(in.CaseInsensitive);
    ApplyIndexUi();
    // Called by hand because a box that stays unchecked raises no toggled. For a primary index it
    // also locks the unique box, which the loop above had enabled.
    if (index)
        IndexPrimaryClick();
    m_loaded = loaded;
}

void TTblEditForm::SelectIndex()
{
    TTblIndex* index = m_editor.Info().Indexes.GetItem(IndexList->currentRow());
    if (index == m_curIndex)
        return;
    if (!StoreIndex()) {
        const QSignalBlocker block(IndexList);
        IndexList->setCurrentRow(m_editor.Info().Indexes.IndexOf(m_curIndex));
        return;
    }
    ShowIndex(index);
}

// A primary index has to be unique, so ticking the box ticks and locks the unique one, and
// unticking frees it. The toggled signal also comes from changes made by code; MarkChanged ignores
// those made while loading.
void TTblEditForm::IndexPrimaryClick()
{
    if (!m_curIndex)
        return;
    if (IndexPrimary->isChecked()) {
        const TTblEditCheck check = CheckPrimaryIndex(m_editor.Info(), m_curIndex);
        if (!check.Ok) {
            ShowOwnedMessageBox(this, check.Message, check.Title, MB_ICONHAND);
            // Unticking raises toggled and runs this slot again through the other branch, which
            // unlocks the unique box and marks the change; the outer call therefore has nothing
            // left to do.
            IndexPrimary->setChecked(false);
            return;
        }
        IndexUniq->setChecked(true);
        IndexUniq->setEnabled(false);
    } else {
        IndexUniq->setEnabled(!m_readOnly);
    }
    MarkChanged();
}

void TTblEditForm::NewIndexBtnClick()
{
    if (!StoreIndex())
        return;
    m_editor.Info().Indexes.Add();
    IndexList->addItem(QString());
    NumIndexesLabel->setText(QString::number(m_editor.Info().Indexes.Count()));
    IndexList->setCurrentRow(IndexList->count() - 1);
    IndexDescEdit->setFocus();
    MarkChanged();
}

void TTblEditForm::DelIndexBtnClick()
{
    if (!m_curIndex ||
        ShowOwnedMessageBox(this, QStringLiteral("Удалить описание индекса?"), QStringLiteral("Внимание"),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const int row = m_editor.Info().Indexes.IndexOf(m_curIndex);
    // As with a field, the pointer is dropped first, and the list stays silent until both removals
    // are done.
    m_curIndex = nullptr;
    {
        const QSignalBlocker block(IndexList);
        delete IndexList->takeItem(row);
        m_editor.Info().Indexes.Delete(row);
    }
    NumIndexesLabel->setText(QString::number(m_editor.Info().Indexes.Count()));
    if (IndexList->count() == 0) {
        ShowIndex(nullptr);
    } else {
        const QSignalBlocker block(IndexList);
        IndexList->setCurrentRow(qMin(row, IndexList->count() - 1));
        ShowIndex(m_editor.Info().Indexes.GetItem(IndexList->currentRow()));
    }
    ChangeScript();
    MarkChanged();
}

// ---- commands on the physical table

bool TTblEditForm::SaveBeforeCommand()
{
    // The commands work on the saved description, so unsaved edits are saved first. False means
    // that the saving was refused, and the command is then dropped without a further message, as
    // the check has shown its own.
    return !SaveBtn->isEnabled() || SaveDescription();
}

void TTblEditForm::ShowCommandError(const std::exception& e)
{
    ShowOwnedMessageBox(this, QString::fromUtf8(e.what()), kMasterTitle, MB_ICONHAND);
}

void TTblEditForm::CreatTableBtnClick()
{
    try {
        if (!SaveBeforeCommand())
            return;
        if (m_editor.Man()->CreateTable(m_editor.Info(), true))
            ShowOwnedMessageBox(this, QStringLiteral("Таблица успешно создана"), kMasterTitle, MB_ICONINFORMATION);
    } catch (const std::exception& e) {
        ShowCommandError(e);
    }
}

void TTblEditForm::LoadDataBtnClick()
{
    try {
        if (!SaveBeforeCommand())
            return;
        if (!m_editor.Man()->TableExists(m_editor.Info())) {
            ShowOwnedMessageBox(this,
                                QStringLiteral("Таблица ") + m_editor.Info().TableName +
                                    QStringLiteral(" отсутствует в базе"),
                                QString(), MB_OK);
            return;
        }
        TXTable& table = m_editor.Man()->GetWorkTable();
        // The work table belongs to the manager and may still be open from another use, so it is
        // closed before it is given this form's description.
        table.Close();
        table.SetTblInfo(&m_editor.Info());
        RunTableLoading(&table, false, QString(), nullptr);
        ResetTableServerObject(table);
    } catch (const std::exception& e) {
        ShowCommandError(e);
    }
}

void TTblEditForm::RestructBtnClick()
{
    try {
        if (!SaveBeforeCommand())
            return;
        TXTable& table = m_editor.Man()->GetWorkTable();
        table.Close();
        table.SetTblInfo(&m_editor.Info());
        const bool done = CheckTableStructure(table, nullptr);
        ResetTableServerObject(table);
        // The restructuring may have changed the table name in the working copy. The edit has to
        // follow, since SaveDescription reads the name from the edit and would put the old one
        // back.
        if (done) {
            const bool loaded = m_loaded;
            m_loaded = false;
            TblNameEdit->setText(m_editor.Info().TableName);
            m_loaded = loaded;
        }
    } catch (const std::exception& e) {
        ShowCommandError(e);
    }
}

void TTblEditForm::DeleteTableClick()
{
    try {
        if (!SaveBeforeCommand())
            return;
        if (ShowOwnedMessageBox(this, QStringLiteral("Удалить таблицу?"), QStringLiteral("Предупреждение"),
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        if (m_editor.Man()->DropTable(m_editor.Info()))
            ShowOwnedMessageBox(this, QStringLiteral("Таблица успешно удалена"), kMasterTitle, MB_ICONINFORMATION);
    } catch (const std::exception& e) {
        ShowCommandError(e);
    }
}

void TTblEditForm::CreatIndexBtnClick()
{
    try {
        if (!SaveBeforeCommand() || !m_curIndex)
            return;
        if (m_editor.Man()->CreateIndex(m_editor.Info(), m_curIndex))
            ShowOwnedMessageBox(this, QStringLiteral("Индекс успешно создан."), kMasterTitle, MB_ICONINFORMATION);
    } catch (const std::exception& e) {
        ShowCommandError(e);
    }
}

void TTblEditForm::CreatAllIndexBtnClick()
{
    try {
        if (!SaveBeforeCommand())
            return;
        if (m_editor.Man()->CreateIndexes(m_editor.Info(), true))
            ShowOwnedMessageBox(this, QStringLiteral("Все индексы успешно созданы."), kMasterTitle,
                                MB_ICONINFORMATION);
    } catch (const std::exception& e) {
        ShowCommandError(e);
    }
}

// ---- the table type, the history and the refresh box

void TTblEditForm::ShowTableType(const QString& type)
{
    if (type.isEmpty()) {
        TblTypeEdit->clear();
        return;
    }
    bool known = false;
    QString caption;
    if (ITableChoosers* choosers = TService<ITableChoosers>::Find())
        caption = choosers->TableTypeCaption(type, known);
    TblTypeEdit->setText(type + QStringLiteral(" - [") + (known ? caption : QStringLiteral("???")) + u']');
}

void TTblEditForm::TblTypeBtnClick()
{
    ITableChoosers* choosers = TService<ITableChoosers>::Find();
    if (!choosers)
        return;
    QString type = AliasOfDisplayText(TblTypeEdit->text());
    if (!choosers->SelectTableType(this, type))
        return;
    ShowTableType(type);
    SetRefreshBeforeEditBox(type.compare(QLatin1String("REE"), Qt::CaseInsensitive) == 0,
                            cbRefreshBeforeEdit->isChecked());
    MarkChanged();
}

void TTblEditForm::SetRefreshBeforeEditBox(bool registerType, bool stored)
{
    // A table of type REE has the box ticked and locked, whatever was stored. For other types the
    // stored value shows and can be changed, unless the form is read-only.
    cbRefreshBeforeEdit->setChecked(registerType || stored);
    cbRefreshBeforeEdit->setEnabled(!registerType && !m_readOnly);
}

void TTblEditForm::ShowHistoryGroup(int serverType)
{
    // The group shows for server types 3 and 7; -1, for no type, hides it. Its edits keep their
    // texts while hidden, and TablePage still reads them.
    gbHistory->setVisible(serverType == 3 || serverType == 7);
}

void TTblEditForm::AliasTblHistoryEditChange()
{
    // The rest of the group has a meaning only with a history table named; spaces alone count as
    // no name. LoadControls calls this as well, and m_loaded then keeps it from marking a change.
    const bool on = !TrimText(AliasTblHistoryEdit->text()).isEmpty() && !m_readOnly;
    for (QWidget* w : std::initializer_list<QWidget*>{FieldRealUniqEdit, FieldRealUniqBtn, HistoryRegimRadioGroup,
                                                      FieldDateHistoryEdit, FieldDateHistoryBtn})
        w->setEnabled(on);
    MarkChanged();
}

void TTblEditForm::AliasTblHistoryBtnClick()
{
    AliasTblHistoryEdit->setFocus();
    const TTblItemPtr chosen = m_editor.Man()->SelectTable(this, m_editor.Info().Alias, QString());
    if (chosen && chosen->TblInfo) {
        AliasTblHistoryEdit->setText(chosen->TblInfo->Alias);
        MarkChanged();
    }
    AliasTblHistoryEdit->setFocus();
}

// Appends a field name chosen from the table to the list in an edit. With 1 as button the edit
// first gets the focus, and the cursor goes to the end of the selection or, as selectionEnd() is
// -1 without one, of the text. The callers here pass 1.
void TTblEditForm::ChooseTblField(QLineEdit* edit, int button)
{
    if (button == 1) {
        edit->setFocus();
        edit->setCursorPosition(edit->selectionEnd() >= 0 ? edit->selectionEnd() : edit->text().size());
    }
    const TTblField* field = SelectTableField(m_editor.Info(), this, QString());
    if (!field)
        return;
    // end(false) drops a selection, so nothing is overwritten. An edit with "ID" and the chosen
    // field NAME gives "ID;NAME"; an empty edit gives "NAME" without a separator.
    if (!edit->text().isEmpty()) {
        edit->end(false);
        edit->insert(QStringLiteral(";"));
    }
    edit->insert(field->FieldName);
    MarkChanged();
}

void TTblEditForm::FieldRealUniqBtnClick()
{
    ChooseTblField(FieldRealUniqEdit, 1);
    FieldRealUniqEdit->setFocus();
}

void TTblEditForm::FieldDateHistoryBtnClick()
{
    ChooseTblField(FieldDateHistoryEdit, 1);
    FieldDateHistoryEdit->setFocus();
}

// ---- field list commands and the search

void TTblEditForm::MoveField(int step)
{
    // The field is stored first, so that its line carries the current caption when it moves.
    // MoveLine refuses at the ends of the list, and then neither the script nor the mark of
    // changes is touched.
    if (!m_curField || m_readOnly || !StoreField())
        return;
    if (!MoveLine(m_editor.Info().Fields, m_curField, FieldList, step))
        return;
    ChangeScript();
    MarkChanged();
}

void TTblEditForm::FldMovUpBtnClick() { MoveField(-1); }
void TTblEditForm::FldMovDownBtnClick() { MoveField(1); }

void TTblEditForm::MestaBtnClick()
{
    if (!m_curField || !StoreField())
        return;
    if (IWizardPlaces* wizard = TService<IWizardPlaces>::Find()) {
        // No result of EditTablePlaces is used, so the places are noted before and compared after;
        // the first difference, or a field that was not there before, marks the change.
        QStringList before;
        for (int i = 0; i < m_editor.Info().Fields.Count(); ++i)
            before << m_editor.Info().Fields.GetItem(i)->Place;
        wizard->EditTablePlaces(m_editor.Info());
        for (int i = 0; i < m_editor.Info().Fields.Count(); ++i)
            if (i >= before.size() || before[i] != m_editor.Info().Fields.GetItem(i)->Place) {
                MarkChanged();
                break;
            }
    } else
        ShowOwnedMessageBox(this, QStringLiteral("Редактор массива общих мест в этой программе недоступен."),
                            kMasterTitle, MB_ICONINFORMATION);
    lbMesto->setText(m_curField->Place);
}

void TTblEditForm::edFindFieldChange()
{
    // Another text makes the last match meaningless, so the search for the next one is closed
    // until a search from the start has found something.
    btnFindNextField->setDefault(false);
    btnFindNextField->setEnabled(false);
    const bool any = !TrimText(edFindField->text()).isEmpty();
    btnFindField->setEnabled(any);
    btnFindField->setDefault(any);
}

void TTblEditForm::SearchField(bool fromStart)
{
    // With row 4 selected the next search starts at 5; with nothing selected currentRow() is -1
    // and it starts at 0.
    const int from = fromStart ? 0 : FieldList->currentRow() + 1;
    const int found = FindTblField(m_editor.Info(), edFindField->text(), from);
    if (found < 0) {
        ShowOwnedMessageBox(this,
                            QStringLiteral("Нет ") + (fromStart ? QString() : QStringLiteral("больше ")) +
                                QStringLiteral("полей, соответствующих условию поиска"),
                            kMasterTitle, MB_ICONINFORMATION);
        btnFindNextField->setEnabled(false);
        btnFindNextField->setDefault(false);
        return;
    }
    // Selecting the row runs SelectField, which may refuse to leave the present field and put the
    // row back; that is why the row is read again below.
    FieldList->setCurrentRow(found);
    if (FieldList->currentRow() != found)
        return;  // the shown field was refused
    // ShowField has disabled this button on the way, so it is enabled after the selection and not
    // before.
    btnFindNextField->setEnabled(true);
    if (edFindField->hasFocus()) {
        btnFindField->setDefault(false);
        btnFindNextField->setDefault(true);
    }
}

void TTblEditForm::btnFindFieldClick() { SearchField(true); }
void TTblEditForm::btnFindNextFieldClick() { SearchField(false); }

// ---- the validity sheet and the special sheet of a field

void TTblEditForm::ShowValidity(const TTblField* field)
{
    // Shows the check settings of a field. Signals are blocked because the click handlers write
    // the controls back into m_curField, and ShowField has already set that to the new field: a
    // box switched off here would put the previous field's texts into it.
    const bool edit = field && !m_readOnly;
    {
        const QSignalBlocker a(FldIsValListRbtn), b(FldNoValListRbtn), c(FldValListMemo);
        (field && field->HasValueList ? FldIsValListRbtn : FldNoValListRbtn)->setChecked(true);
        if (!field)
            FldNoValListRbtn->setChecked(false);
        // A closed list shows empty even if the field still keeps values; FldIsValListRbtnClick
        // brings them back when the list is opened.
        const bool open = field && field->HasValueList;
        FldValListMemo->setPlainText(open ? field->ValueList : QString());
        FldValListMemo->setEnabled(open && edit);
        FldValListCount->setText(open ? QStringLiteral("Кол-во: %1").arg(FldValListMemo->blockCount())
                                      : QString());
        // The values before their tabs are the defaults offered.
        const QString text = FldDefaultValCmb->currentText();
        const QSignalBlocker d(FldDefaultValCmb);
        FldDefaultValCmb->clear();
        // From a line made of 1, a tab and a caption the combo offers 1; a line without a tab is
        // offered whole, and empty lines are skipped.
        if (open)
            for (const QString& line : field->ValueList.split(u'\n', Qt::SkipEmptyParts))
                FldDefaultValCmb->addItem(line.section(u'\t', 0, 0));
        FldDefaultValCmb->setCurrentText(text);
    }
    {
        const QSignalBlocker a(FldUniqNoneRbtn), b(FldUniqYesRbtn), c(FldUniqWarnRbtn);
        // Without a field the mode is 0, so the tests of mode below also guard the reads through
        // field.
        const int mode = field ? field->UniqueCheck : 0;
        (mode == 1 ? FldUniqYesRbtn : mode == 2 ? FldUniqWarnRbtn : FldUniqNoneRbtn)->setChecked(true);
        UniqErrorMsgEdit->setText(mode != 0 ? field->UniqueMessage : QString());
        cbUseTrim->setChecked(mode != 0 && field->UniqueTrim);
        UniqErrorMsgEdit->setEnabled(edit && mode != 0);
        cbUseTrim->setEnabled(edit && mode != 0);
    }
    {
        const QSignalBlocker a(FldRangeChkBx);
        // Texts of a check that is off are not shown but stay in the field; the formula check
        // below works the same way.
        const bool on = field && field->RangeCheck;
        FldRangeChkBx->setChecked(on);
        FldRangeBeginEdit->setText(on ? field->RangeFrom : QString());
        FldRangeEndEdit->setText(on ? field->RangeTo : QString());
        RangeCheckErrorMsgEdit->setText(on ? field->RangeMessage : QString());
        for (QWidget* w : {FldRangeBeginEdit, FldRangeEndEdit, RangeCheckErrorMsgEdit})
            w->setEnabled(on && edit);
    }
    {
        const QSignalBlocker a(FldVerifyExprChkBx);
        const bool on = field && field->VerifyCheck;
        FldVerifyExprChkBx->setChecked(on);
        FldVerifyExprEdit->setText(on ? field->VerifyExpr : QString());
        FldVerifyErrMsgEdit->setText(on ? field->VerifyMessage : QString());
        for (QWidget* w : std::initializer_list<QWidget*>{FldVerifyExprEdit, FldVerifyErrMsgEdit,
                                                          FldVerifyExprCheckBtn, FldVerifyExprWizardBtn})
            w->setEnabled(on && edit);
    }
    NoChngFieldName->setChecked(field && field->NoRename);
    NoChngFieldType->setChecked(field && field->NoRetype);
    NoChngFieldLen->setChecked(field && field->NoResize);
    NoHistory->setChecked(field && field->NoHistory);
    if (!field)
        return;
    // What the field forbids to change is locked on the page.
    if (field->NoRename)
        for (QWidget* w : std::initializer_list<QWidget*>{FieldNameEdit, FldAliasEdit, DelFldBtn})
            w->setEnabled(false);
    if (field->NoRetype)
        for (QWidget* w : std::initializer_list<QWidget*>{FldTypeCmb, FldSubTypeCmb})
            w->setEnabled(false);
    if (field->NoResize)
        for (QWidget* w : std::initializer_list<QWidget*>{FldLenEdit, FldDecEdit})
            w->setEnabled(false);
}

// Opens or closes the list of values; it runs for both directions of the toggle. A disabled memo
// tells that the list was closed, so the values kept in the field are brought back; an enabled one
// holds the user's text and is left alone.
void TTblEditForm::FldIsValListRbtnClick()
{
    if (!m_curField)
        return;
    QStringList values;
    if (FldIsValListRbtn->isChecked()) {
        if (!FldValListMemo->isEnabled()) {
            const QSignalBlocker block(FldValListMemo);
            FldValListMemo->setPlainText(m_curField->ValueList);
        }
        FldValListMemo->setEnabled(!m_readOnly);
        FldValListChanged();
        for (const QString& line : FldValListMemo->toPlainText().split(u'\n', Qt::SkipEmptyParts))
            values << line.section(u'\t', 0, 0);
    } else {
        // Closing keeps the list typed so far in the field.
        if (FldValListMemo->isEnabled()) {
            // Written straight into the field, because FieldPage does not read a disabled memo; it
            // has to happen before the memo is cleared.
            m_curField->ValueList = FldValListMemo->toPlainText();
            m_curField->HasValueList = false;
        }
        const QSignalBlocker block(FldValListMemo);
        FldValListMemo->clear();
        FldValListMemo->setEnabled(false);
        FldValListCount->clear();
    }
    // The default typed or chosen so far survives the new list, whether the list contains it or
    // not.
    const QString text = FldDefaultValCmb->currentText();
    const QSignalBlocker block(FldDefaultValCmb);
    FldDefaultValCmb->clear();
    FldDefaultValCmb->addItems(values);
    FldDefaultValCmb->setCurrentText(text);
    MarkChanged();
}

void TTblEditForm::FldValListChanged()
{
    // An empty QPlainTextEdit still has one block, so 0 is given apart from blockCount().
    FldValListCount->setText(QStringLiteral("Кол-во: %1").arg(FldValListMemo->toPlainText().isEmpty()
                                                                   ? 0
                                                                   : FldValListMemo->blockCount()));
    MarkChanged();
}

// Keeps the message and the trim option in the field while the check is off. The enabled state of
// the message edit tells whether the check was on before: texts are fetched when it goes on, put
// away when it goes off, and kept when the user switches between yes and warn.
void TTblEditForm::FldUniqRbtnClick()
{
    if (!m_curField)
        return;
    const bool control = FldUniqYesRbtn->isChecked() || FldUniqWarnRbtn->isChecked();
    if (control && !UniqErrorMsgEdit->isEnabled()) {
        UniqErrorMsgEdit->setText(m_curField->UniqueMessage);
        cbUseTrim->setChecked(m_curField->UniqueTrim);
    } else if (!control && UniqErrorMsgEdit->isEnabled()) {
        m_curField->UniqueMessage = UniqErrorMsgEdit->text();
        m_curField->UniqueTrim = cbUseTrim->isChecked();
        UniqErrorMsgEdit->clear();
    }
    UniqErrorMsgEdit->setEnabled(control && !m_readOnly);
    cbUseTrim->setEnabled(control && !m_readOnly);
    MarkChanged();
}

void TTblEditForm::FldRangeChkBxClick()
{
    if (!m_curField)
        return;
    const QList<QLineEdit*> edits{FldRangeBeginEdit, FldRangeEndEdit, RangeCheckErrorMsgEdit};
    // Ticking fetches the limits and the message from the field; unticking puts the edits away
    // there before emptying them. FieldPage skips these texts while the box is off, so they come
    // back unchanged at the next tick.
    if (FldRangeChkBx->isChecked()) {
        FldRangeBeginEdit->setText(m_curField->RangeFrom);
        FldRangeEndEdit->setText(m_curField->RangeTo);
        RangeCheckErrorMsgEdit->setText(m_curField->RangeMessage);
    } else if (FldRangeBeginEdit->isEnabled()) {
        m_curField->RangeFrom = FldRangeBeginEdit->text();
        m_curField->RangeTo = FldRangeEndEdit->text();
        m_curField->RangeMessage = RangeCheckErrorMsgEdit->text();
        for (QLineEdit* e : edits)
            e->clear();
    }
    for (QLineEdit* e : edits)
        e->setEnabled(FldRangeChkBx->isChecked() && !m_readOnly);
    MarkChanged();
}

void TTblEditForm::FldVerifyExprChkBxClick()
{
    if (!m_curField)
        return;
    // The same exchange as for the range: the field keeps the formula and its message while the
    // box is off.
    if (FldVerifyExprChkBx->isChecked()) {
        FldVerifyExprEdit->setText(m_curField->VerifyExpr);
        FldVerifyErrMsgEdit->setText(m_curField->VerifyMessage);
    } else if (FldVerifyExprEdit->isEnabled()) {
        m_curField->VerifyExpr = FldVerifyExprEdit->text();
        m_curField->VerifyMessage = FldVerifyErrMsgEdit->text();
        FldVerifyExprEdit->clear();
        FldVerifyErrMsgEdit->clear();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{FldVerifyExprEdit, FldVerifyErrMsgEdit, FldVerifyExprCheckBtn,
                                                      FldVerifyExprWizardBtn})
        w->setEnabled(FldVerifyExprChkBx->isChecked() && !m_readOnly);
    MarkChanged();
}

void TTblEditForm::FldVerifyExprCheckBtnClick()
{
    const QString expression = FldVerifyExprEdit->text();
    if (expression.isEmpty())
        return;
    try {
        // The expression has to be logical, which is type 3. That case returns and leaves the
        // focus alone; a wrong type, a failed check or an exception goes on to the last line,
        // which takes the user back to the expression.
        int type = -1;
        if (CheckTblExpression(m_editor.Info(), expression, &type, nullptr)) {
            if (type == 3) {
                ShowOwnedMessageBox(this, QStringLiteral("Ошибок нет"), QStringLiteral("Проверка формулы"),
                                    MB_ICONINFORMATION);
                return;
            }
            QApplication::beep();
            ShowOwnedMessageBox(this, QStringLiteral("Формула должна возвращать логический тип"),
                                QStringLiteral("Ошибка"), MB_ICONHAND);
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    FldVerifyExprEdit->setFocus();
}

void TTblEditForm::FldVerifyExprWizardBtnClick()
{
    QString expression = FldVerifyExprEdit->text();
    if (EditTblExpression(m_editor.Info(), expression, nullptr, this, 3 /* logical */))
        FldVerifyExprEdit->setText(expression);
}

void TTblEditForm::NoChangeBoxesClick()
{
    if (!m_loaded || !m_curField || m_readOnly)
        return;
    DelFldBtn->setEnabled(!NoChngFieldName->isChecked());
    // Opens again what the type allows before the boxes take away from it, so that unticking a box
    // frees its controls and a box still ticked keeps its own locked.
    ApplyFieldTypeUi();
    FldTypeCmb->setEnabled(!NoChngFieldType->isChecked());
    if (NoChngFieldType->isChecked())
        FldSubTypeCmb->setEnabled(false);
    if (NoChngFieldLen->isChecked())
        for (QWidget* w : std::initializer_list<QWidget*>{FldLenEdit, FldDecEdit})
            w->setEnabled(false);
    if (CanBeFake->isChecked())
        CanBeFake->setEnabled(false);
    MarkChanged();
}

// ---- index list commands

void TTblEditForm::MoveIndex(int step)
{
    // A refused index stays where it is, since the check comes before the move.
    if (!m_curIndex || m_readOnly || !StoreIndex())
        return;
    if (MoveLine(m_editor.Info().Indexes, m_curIndex, IndexList, step))
        MarkChanged();
}

void TTblEditForm::IndexMovUpBtnClick() { MoveIndex(-1); }
void TTblEditForm::IndexMovDownBtnClick() { MoveIndex(1); }

void TTblEditForm::IndexKeyBtnClick()
{
    ChooseTblField(IndexKeyEdit, 1);
    IndexKeyEdit->setFocus();
}

void TTblEditForm::bPK_IndexDeleteClick()
{
    // Edits of the shown index are stored first, so the command works on the current keys. A false
    // result of the second call ends the command with no change marked.
    if (!StoreIndex() || !RemovePrimaryKeyFromIndexes(m_editor.Info()))
        return;
    MarkChanged();
    if (m_curIndex) {
        const bool loaded = m_loaded;
        m_loaded = false;
        // The command may have changed the key of the index on display; left as it was, the edit
        // would put the old key back at the next StoreIndex.
        IndexKeyEdit->setText(m_curIndex->KeyFields);
        m_loaded = loaded;
    }
}

// Runs the form on a copy and gives the result to the caller's info if the description was saved.
// Saved() decides and not the result of exec(), because SaveBtn saves without closing and the form
// may be left by "Отменить" afterwards.
bool EditTblInfoInWindow(TTblMan& man, TTblInfo& info, const QStringList& databases, bool readOnly, QWidget* owner)
{
    TTblEditForm form(man, info, databases, readOnly, owner);
    form.exec();
    if (form.Saved())
        info.Assign(form.Editor().Info());
    return form.Saved();
}
