// The element, column, group and band pages of "Описание шаблона отчета".
// The controls only carry values: what they show and what a store checks
// and writes is TXREditModel's.
#include "reportswin/XREditForm.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "commonwin/AskChoice.h"
#include "commonwin/SimpMemo.h"
#include "evaluator/EvError.h"
#include "evaluator/Evaluate.h"
#include "evaluator/FormulaBuilder.h"
#include "queries/QueryInfo.h"
#include "queries/QueryWindows.h"
#include "reports/BandText.h"
#include "reports/EvConstMan.h"
#include "reportswin/RepParamsDlg.h"
#include "reportswin/XRBandEditForm.h"
#include "screenforms/MasOb.h"
#include "tables/DataSetUtils.h"
#include "tables/TblMan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The button is made without a parent. It gets an owner when it is placed in a layout that belongs
// to a widget, so a button created here has to be placed.
QToolButton* Tool(const QString& text, const QString& hint)
{
    auto* button = new QToolButton;
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

// Puts widgets side by side in one container, so a form layout can treat them as a single field.
// The default stretch lets the first widget take the free width: an edit with two buttons gets
// stretches 1, 0, 0. Check boxes and equal buttons pass 0 so that none of them is favoured.
QWidget* Row(std::initializer_list<QWidget*> widgets, int stretchFirst = 1)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    bool first = true;
    for (QWidget* w : widgets) {
        layout->addWidget(w, first ? stretchFirst : 0);
        first = false;
    }
    return row;
}

// MatchFixedString compares the whole text without regard to case. When nothing matches, findText
// gives -1 and the combo shows no selection, which ElementInput and ColumnInput read back as an
// empty string. The items therefore have to be filled before this is called.
void SelectText(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text, Qt::MatchFixedString);
    combo->setCurrentIndex(index);
}

// Tags of the band pages: title, page header, page footer, report footer.
constexpr int kBandOfPage[4] = {xbReportTitle, xbPageHeader, xbPageFooter, xbReportFooter};
// Indexed by page like kBandOfPage, and in the same order as the first four band switches.
// ShowBands uses one number for the page, the switch and the memo, so these orders have to change
// together.
const char* const kBandPageCaptions[4] = {"Заголовок отчета", "Заголовок страницы", "Подвал страницы",
                                          "Подвал отчета"};
// The printer font entry of each band page.
constexpr int kBandFont[4] = {2, 3, 4, 5};

}  // namespace

// ---------------------------------------------------------------------------
// Element pages

void TXREditForm::BuildElementPages()
{
    // The tab order is part of the contract: 0 definition, 1 special settings, 2 column, 3 cross
    // table. StoreShownElement uses the page number from the model as a tab index, and
    // EnableItemControls addresses the column tab by the number 2.
    ElementPages = new QTabWidget;
    // "Определение элемента"
    auto* definition = new QWidget;
    auto* form = new QFormLayout(definition);
    ItemDescEdit = new QLineEdit;
    form->addRow(QStringLiteral("Описание элемента:"), ItemDescEdit);
    ItemCaptEdit = new QPlainTextEdit;
    // Without wrapping, each visible row is one caption line, because ElementInput splits the text
    // at the line breaks.
    ItemCaptEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    ItemCaptEdit->setMaximumHeight(70);
    form->addRow(new QLabel(QStringLiteral("Текст заголовка элемента")));
    form->addRow(ItemCaptEdit);
    auto* align = new QGroupBox(QStringLiteral(" Выравнивание "));
    auto* alignRow = new QHBoxLayout(align);
    ItemCaptAlignLeftRbtn = new QRadioButton(QStringLiteral("влево"));
    ItemCaptAlignCenterRbtn = new QRadioButton(QStringLiteral("по центру"));
    ItemCaptAlignRightRbtn = new QRadioButton(QStringLiteral("вправо"));
    chbVertText = new QCheckBox(QStringLiteral("Вертикальная надпись"));
    for (QWidget* w : std::initializer_list<QWidget*>{ItemCaptAlignLeftRbtn, ItemCaptAlignCenterRbtn,
                                                      ItemCaptAlignRightRbtn, chbVertText})
        alignRow->addWidget(w);
    form->addRow(align);
    ItemWrapCaptChkBx = new QCheckBox(QStringLiteral("Автоматическая разбивка"));
    ItemHiddenChkBx = new QCheckBox(QStringLiteral("Cкрытый элемент"));
    chbFixedCol = new QCheckBox(QStringLiteral("Печатать на каждом фрагменте"));
    form->addRow(ItemWrapCaptChkBx);
    form->addRow(ItemHiddenChkBx);
    form->addRow(chbFixedCol);
    form->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    ElementPages->addTab(definition, QStringLiteral("Определение элемента"));

    // "Спец. настройка"
    auto* special = new QWidget;
    auto* specialForm = new QFormLayout(special);
    ItemIDEdit = new QLineEdit;
    specialForm->addRow(QStringLiteral("Идентификатор элемента:"), ItemIDEdit);
    ItemNoDeleteChkBx = new QCheckBox(QStringLiteral("запрет на удаление"));
    ItemReservedChkBx = new QCheckBox(QStringLiteral("зарезервированный элемент"));
    ColGrExcelCheckBox = new QCheckBox(QStringLiteral("это колонка для группировки Excel"));
    specialForm->addRow(ItemNoDeleteChkBx);
    specialForm->addRow(ItemReservedChkBx);
    specialForm->addRow(ColGrExcelCheckBox);
    ElementPages->addTab(special, QStringLiteral("Спец. настройка"));

    // "Колонка отчета" with its own pages.
    ColumnPages = new QTabWidget;
    auto* colDef = new QWidget;
    auto* colDefLayout = new QVBoxLayout(colDef);
    auto* sourceBox = new QGroupBox(QStringLiteral(" Источник данных "));
    // Radio buttons with the same parent exclude each other in Qt. The three source buttons share
    // this box, as the alignment and duplicate buttons share theirs, so no button group object is
    // needed.
    auto* sourceRow = new QHBoxLayout(sourceBox);
    ColFieldRbtn = new QRadioButton(QStringLiteral("Поле таблицы/запроса"));
    ColExprRbtn = new QRadioButton(QStringLiteral("Выражение"));
    ColLookupRbtn = new QRadioButton(QStringLiteral("Расшифровка по справочнику"));
    for (QRadioButton* b : {ColFieldRbtn, ColExprRbtn, ColLookupRbtn})
        sourceRow->addWidget(b);
    colDefLayout->addWidget(sourceBox);
    FieldPanel = new QWidget;
    auto* fieldForm = new QFormLayout(FieldPanel);
    ColFieldCmb = new QComboBox;
    chbFieldDict = new QCheckBox(QStringLiteral("Раcшифровка значения"));
    fieldForm->addRow(QStringLiteral("Поле:"), Row({ColFieldCmb, chbFieldDict}));
    ExprPanel = new QWidget;
    auto* exprForm = new QFormLayout(ExprPanel);
    ColExprEdit = new QLineEdit;
    ColExprWizardBtn = Tool(QStringLiteral("f(x)"), QStringLiteral("Конструктор"));
    ColExprCheckBtn = Tool(QStringLiteral("✓"), QStringLiteral("Проверить"));
    exprForm->addRow(Row({ColExprEdit, ColExprWizardBtn, ColExprCheckBtn}));
    chbIsLineNum = new QCheckBox(QStringLiteral("Колонка с номерами строк"));
    chbGrLineNum = new QCheckBox(QStringLiteral("В пределах каждой таблицы"));
    exprForm->addRow(Row({chbIsLineNum, chbGrLineNum}, 0));
    LookupPanel = new QWidget;
    auto* lookupForm = new QFormLayout(LookupPanel);
    ColLookupFldsEdit = new QLineEdit;
    ColLookupFldsBtn = Tool(QStringLiteral("..."), QStringLiteral("Добавить поле"));
    lookupForm->addRow(QStringLiteral("Поле(я) для расшифровки:"), Row({ColLookupFldsEdit, ColLookupFldsBtn}));
    ColLookupTblCmb = new QComboBox;
    // The reference tables are listed while the page is built. An entry without a description has
    // no alias to offer and is skipped.
    for (const TTblItemPtr& table : GlobalTblMan().GetItems().AllItems())
        if (table && table->TblInfo)
            ColLookupTblCmb->addItem(table->TblInfo->Alias);
    lookupForm->addRow(QStringLiteral("Справочная таблица:"), ColLookupTblCmb);
    ColLookupKeyFldsEdit = new QLineEdit;
    ColLookupKeyFldsBtn = Tool(QStringLiteral("..."), QStringLiteral("Добавить поле"));
    lookupForm->addRow(QStringLiteral("Ключевое поле(я) в справ.таблице:"),
                       Row({ColLookupKeyFldsEdit, ColLookupKeyFldsBtn}));
    ColLookupResultFldCmb = new QComboBox;
    lookupForm->addRow(QStringLiteral("Поле расшифровки в справ. таблице:"), ColLookupResultFldCmb);
    // The three panels lie one below another in the same layout. ShowColumnSource and ShowElement
    // keep one of them visible, and the layout gives the hidden ones no space.
    for (QWidget* panel : {FieldPanel, ExprPanel, LookupPanel})
        colDefLayout->addWidget(panel);
    auto* sums = new QHBoxLayout;
    cbCalcType = new QCheckBox(QStringLiteral("Суммировать"));
    cbCalcType1 = new QCheckBox(QStringLiteral("По колонкам"));
    ColDecLabel = new QCheckBox(QStringLiteral("Округлять:"));
    ColDecEdit = new QLineEdit;
    ColDecEdit->setMaximumWidth(50);
    for (QWidget* w : std::initializer_list<QWidget*>{cbCalcType, cbCalcType1, ColDecLabel, ColDecEdit})
        sums->addWidget(w);
    sums->addStretch();
    colDefLayout->addLayout(sums);
    colDefLayout->addStretch();
    ColumnPages->addTab(colDef, QStringLiteral("Определение"));

    auto* view = new QWidget;
    auto* viewForm = new QFormLayout(view);
    ColAlignCmb = new QComboBox;
    // The position in this list is the alignment code that ColumnInput returns: 0 default, 1 left,
    // 2 right, 3 centre. This differs from the caption codes in ElementInput, where 0 is left.
    // Reordering the texts would change the meaning of stored codes.
    for (const char* text : {"по умолчанию", "влево", "вправо", "по центру"})
        ColAlignCmb->addItem(QString::fromUtf8(text));
    viewForm->addRow(QStringLiteral("Выравнивание:"), ColAlignCmb);
    ColWidthEdit = new QLineEdit;
    viewForm->addRow(QStringLiteral("Ширина колонки:"), ColWidthEdit);
    ColFmtEdit = new QLineEdit;
    ColFmtForNullEdit = new QLineEdit;
    ColFmtForNegEdit = new QLineEdit;
    viewForm->addRow(QStringLiteral("Основной:"), ColFmtEdit);
    viewForm->addRow(QStringLiteral("Для нул. значения:"), ColFmtForNullEdit);
    viewForm->addRow(QStringLiteral("Для отриц. значений:"), ColFmtForNegEdit);
    auto* dup = new QGroupBox(QStringLiteral(" Повторяющиеся значения "));
    auto* dupRow = new QHBoxLayout(dup);
    const QString dupTexts[3] = {QStringLiteral("печатать"), QStringLiteral("не печатать"),
                                 QStringLiteral("заменять на  \"- // -\"")};
    // The loop index becomes the Duplicates code, so the texts have to keep the order print, skip,
    // replace.
    for (int i = 0; i < 3; ++i) {
        ColDupRbtn[i] = new QRadioButton(dupTexts[i]);
        dupRow->addWidget(ColDupRbtn[i]);
    }
    viewForm->addRow(dup);
    chbFntBold = new QCheckBox(QStringLiteral("жирный"));
    chbFntItalic = new QCheckBox(QStringLiteral("курсив"));
    chbFntUnderline = new QCheckBox(QStringLiteral("подчеркнутый"));
    viewForm->addRow(Row({chbFntBold, chbFntItalic, chbFntUnderline}, 0));
    ColumnPages->addTab(view, QStringLiteral("Вид"));

    auto* colSpecial = new QWidget;
    auto* colSpecialForm = new QFormLayout(colSpecial);
    ColAliasEdit = new QLineEdit;
    ColNumberEdit = new QLineEdit;
    // Qt applies this limit to setText as well as to typing, so the field holds at most 20
    // characters whichever way it is filled.
    ColNumberEdit->setMaxLength(20);
    colSpecialForm->addRow(QStringLiteral("Псевдоним колонки:"), ColAliasEdit);
    colSpecialForm->addRow(QStringLiteral("Официальный номер:"), ColNumberEdit);
    ColumnPages->addTab(colSpecial, QStringLiteral("Спец. настройка"));
    ElementPages->addTab(ColumnPages, QStringLiteral("Колонка отчета"));

    // "Шахматка"
    auto* cross = new QWidget;
    auto* crossForm = new QFormLayout(cross);
    edCrossPath = new QLineEdit;
    crossForm->addRow(QStringLiteral("Имя DAT-файла"), edCrossPath);
    edCrossQuery = new QLineEdit;
    bnChooseCrossQ = new QPushButton(QStringLiteral("Выбрать..."));
    crossForm->addRow(new QLabel(QStringLiteral("Псевдоним SQL-запроса для размножения колонки:")));
    crossForm->addRow(Row({edCrossQuery, bnChooseCrossQ}));
    cbCrossKeyField = new QComboBox;
    crossForm->addRow(QStringLiteral("Ключевое поле таблицы"), cbCrossKeyField);
    edCaptionFormula = new QLineEdit;
    CapExprWizardBtn = Tool(QStringLiteral("f(x)"), QStringLiteral("Конструктор"));
    CapExprCheckBtn = Tool(QStringLiteral("✓"), QStringLiteral("Проверить"));
    crossForm->addRow(new QLabel(QStringLiteral("Формула для вычисления заголовка колонки:")));
    crossForm->addRow(Row({edCaptionFormula, CapExprWizardBtn, CapExprCheckBtn}));
    crossForm->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    ElementPages->addTab(cross, QStringLiteral("Шахматка"));
    CrossPage = cross;

    // Every edit marks the template changed once loading is over.
    const auto mark = [this] { MarkEdited(); };
    // textEdited, clicked and activated come from user actions, not from setText, setChecked or
    // setCurrentIndex. Code that changes one of these controls on the user's behalf therefore has
    // to call MarkEdited or MarkChanged itself, as the field chooser below does.
    for (QLineEdit* e : {ItemIDEdit, ColAliasEdit, ColNumberEdit, ColWidthEdit, ColFmtEdit, ColFmtForNullEdit,
                         ColFmtForNegEdit, ColDecEdit, ColLookupFldsEdit, ColLookupKeyFldsEdit, edCrossPath})
        connect(e, &QLineEdit::textEdited, this, mark);
    for (QCheckBox* c : {ItemWrapCaptChkBx, ItemHiddenChkBx, ItemNoDeleteChkBx, ItemReservedChkBx, ColGrExcelCheckBox,
                         chbVertText, chbFixedCol, chbGrLineNum, chbFntBold, chbFntItalic, chbFntUnderline})
        connect(c, &QCheckBox::clicked, this, mark);
    for (QRadioButton* r : ColDupRbtn)
        connect(r, &QRadioButton::clicked, this, mark);
    connect(ColAlignCmb, &QComboBox::activated, this, mark);
    connect(ColLookupResultFldCmb, &QComboBox::activated, this, mark);
    // Typing renames the tree node at once, before the description is stored. While the "follows"
    // property of the edit is true, the caption repeats the description as it is typed. TreeNode
    // is an untyped pointer to the tree widget's item and may be null, hence the check.
    connect(ItemDescEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_shown && m_shown->TreeNode)
            static_cast<QTreeWidgetItem*>(m_shown->TreeNode)->setText(0, text);
        if (ItemDescEdit->property("follows").toBool())
            ItemCaptEdit->setPlainText(text);
        MarkEdited();
    });
    ItemDescEdit->installEventFilter(this);
    // Unlike textEdited, textChanged is also emitted by setPlainText. Here it is the m_loading
    // test in MarkEdited that keeps ShowElement from marking the template changed.
    connect(ItemCaptEdit, &QPlainTextEdit::textChanged, this, mark);
    for (QRadioButton* r : {ItemCaptAlignLeftRbtn, ItemCaptAlignCenterRbtn, ItemCaptAlignRightRbtn})
        connect(r, &QRadioButton::clicked, this, [this] {
            // The option applies to the whole document, so the lines of the caption share one
            // alignment. If neither left nor right is checked, the text is centred.
            ItemCaptEdit->document()->setDefaultTextOption(QTextOption(
                ItemCaptAlignLeftRbtn->isChecked() ? Qt::AlignLeft
                : ItemCaptAlignRightRbtn->isChecked() ? Qt::AlignRight
                                                      : Qt::AlignHCenter));
            MarkEdited();
        });
    connect(ColFieldRbtn, &QRadioButton::clicked, this, [this] { ShowColumnSource(0); });
    connect(ColExprRbtn, &QRadioButton::clicked, this, [this] { ShowColumnSource(1); });
    connect(ColLookupRbtn, &QRadioButton::clicked, this, [this] { ShowColumnSource(2); });
    connect(ColFieldCmb, &QComboBox::activated, this, [this] {
        // The field stays null when there is no source or the source has no field of that name.
        const TTblField* field = m_source ? m_source->Fields.FindByName(ColFieldCmb->currentText()) : nullptr;
        chbFieldDict->setVisible(HasValueList(field));
        MarkEdited();
    });
    connect(chbFieldDict, &QCheckBox::clicked, this, mark);
    // "Суммировать" and "По колонкам" exclude each other.
    connect(cbCalcType, &QCheckBox::clicked, this, [this](bool on) {
        // Switching off the sum by columns changes the mode in which the expression is built and
        // checked (3 with it, 0 without it), so the expression counts as edited. If that box was
        // already off, the mode is the same and the flag stays as it was. setChecked emits no
        // clicked signal, so the two handlers do not call each other.
        if (on && cbCalcType1->isChecked()) {
            cbCalcType1->setChecked(false);
            m_model.ExpressionEdited = true;
        }
        MarkEdited();
    });
    connect(cbCalcType1, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            cbCalcType->setChecked(false);
        // Set for both directions of the click, since turning the box on or off changes the mode
        // of the expression.
        m_model.ExpressionEdited = true;
        MarkEdited();
    });
    connect(chbIsLineNum, &QCheckBox::clicked, this, [this](bool on) {
        // Line numbers replace the expression, so its text is cleared and the column is switched
        // to the expression source. setChecked on the radio button emits no clicked signal, which
        // is why ShowColumnSource is called explicitly.
        if (on) {
            ColExprRbtn->setChecked(true);
            ColExprEdit->clear();
            ShowColumnSource(1);
        } else {
            // Numbering within each table depends on numbering as such, so it goes off together
            // with it.
            chbGrLineNum->setChecked(false);
        }
        // A line number column cannot be summed by columns. With the box checked and on true the
        // result is false; with on false the box keeps its state.
        cbCalcType1->setChecked(cbCalcType1->isChecked() && !on);
        EnableItemControls();
        MarkEdited();
    });
    connect(ColDecLabel, &QCheckBox::clicked, this, [this](bool on) {
        // The number comes from the stored column, not from what was typed before. With Decimals
        // equal to 2, checking the box shows "2", unchecking empties the edit, and checking it
        // again brings back "2".
        ColDecEdit->setText(on && m_shown && m_shown->Column ? QString::number(m_shown->Column->Decimals) : QString());
        EnableItemControls();
        MarkEdited();
    });
    // The flag stays set until ColExprCheckBtnClick succeeds or ShowElement loads an element.
    connect(ColExprEdit, &QLineEdit::textEdited, this, [this] {
        m_model.ExpressionEdited = true;
        MarkEdited();
    });
    connect(ColExprWizardBtn, &QToolButton::clicked, this, &TXREditForm::ColExprWizardBtnClick);
    connect(ColExprCheckBtn, &QToolButton::clicked, this, &TXREditForm::ColExprCheckBtnClick);
    connect(ColLookupTblCmb, &QComboBox::activated, this, [this] {
        const QString alias = ColLookupTblCmb->currentText();
        // The old description goes before the new one is read, together with the result fields
        // taken from it. ColumnInput hands this object to the model, so it must not describe a
        // table other than the one selected.
        m_lookupDesc = std::make_unique<TTblInfo>();
        ColLookupResultFldCmb->clear();
        try {
            GlobalTblMan().LoadTblInfo(alias, *m_lookupDesc, 0);
            for (const auto& field : m_lookupDesc->Fields)
                ColLookupResultFldCmb->addItem(field->FieldName);
            // EnableItemControls leaves this button out, so it is switched here: on after a
            // successful load, unless the model is view-only, and off after a failed one.
            ColLookupKeyFldsBtn->setEnabled(!m_model.ViewOnly);
        } catch (const std::exception& e) {
            // After a failed load there is no description and the result list is empty, so the key
            // field chooser has nothing to offer. The user is told here, whereas ShowElement
            // passes over the same failure silently.
            m_lookupDesc.reset();
            ColLookupKeyFldsBtn->setEnabled(false);
            ShowTableError(&GlobalTblMan(), alias, QString::fromUtf8(e.what()));
        }
        MarkEdited();
    });
    // Shared by both "..." buttons: offers the fields of a table and appends the chosen one to the
    // list in the edit. A missing table or a negative choice leaves the edit alone. The click
    // handlers copy this lambda because it is local to the function, and they fetch the table at
    // click time because m_source and m_lookupDesc are replaced while the form lives.
    const auto addField = [this](QLineEdit* edit, const TTblInfo* table) {
        if (!table)
            return;
        QStringList names;
        for (const auto& field : table->Fields)
            names << field->FieldName;
        const int chosen = SelectFromList(names, QStringLiteral("Поля таблицы"));
        if (chosen < 0)
            return;
        edit->setText(AppendFieldToList(edit->text(), names[chosen]));
        MarkEdited();
    };
    connect(ColLookupFldsBtn, &QToolButton::clicked, this, [this, addField] { addField(ColLookupFldsEdit, m_source); });
    connect(ColLookupKeyFldsBtn, &QToolButton::clicked, this,
            [this, addField] { addField(ColLookupKeyFldsEdit, m_lookupDesc.get()); });
    // The key field belongs to the cross query, so emptying the query alias also drops the key.
    // Index -1 is read as an empty name by ElementInput.
    connect(edCrossQuery, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty())
            cbCrossKeyField->setCurrentIndex(-1);
        MarkEdited();
    });
    connect(cbCrossKeyField, &QComboBox::activated, this, mark);
    connect(edCaptionFormula, &QLineEdit::textEdited, this, [this] {
        m_model.CaptionFormulaEdited = true;
        MarkEdited();
    });
    connect(CapExprCheckBtn, &QToolButton::clicked, this, &TXREditForm::CapExprCheckBtnClick);
    connect(CapExprWizardBtn, &QToolButton::clicked, this, [this] {
        // The builder gets the query alias and path as typed, which may not have been stored yet.
        // An empty result is ignored, so the builder cannot wipe out an existing formula.
        QString text = edCaptionFormula->text();
        if (m_model.Info.EditTextFormula(text, edCrossQuery->text(), edCrossPath->text(), this) && !text.isEmpty()) {
            edCaptionFormula->setText(text);
            m_model.CaptionFormulaEdited = true;
            MarkEdited();
        }
    });
    connect(bnChooseCrossQ, &QPushButton::clicked, this, &TXREditForm::ChooseCrossQuery);
}

// The entry point for control signals. Operations that have to mark the template whatever the
// loading state call MarkChanged directly.
void TXREditForm::MarkEdited()
{
    if (!m_loading)
        MarkChanged();
}

// Reads the controls as they stand, without checks. StoreShownElement passes the result to the
// model, which decides whether the values are acceptable.
TXRElementInput TXREditForm::ElementInput() const
{
    TXRElementInput e;
    e.ID = ItemIDEdit->text();
    e.Description = ItemDescEdit->text();
    const QString caption = ItemCaptEdit->toPlainText();
    // Splitting an empty string would give a list with one empty line, so an empty caption is made
    // an empty list. "A", a line break and "B" give two lines.
    e.CaptionLines = caption.isEmpty() ? QStringList() : caption.split(u'\n');
    e.Vertical = chbVertText->isChecked();
    e.Wrap = ItemWrapCaptChkBx->isChecked();
    e.Hidden = ItemHiddenChkBx->isChecked();
    e.NoDelete = ItemNoDeleteChkBx->isChecked();
    e.Reserved = ItemReservedChkBx->isChecked();
    e.ExcelGroupColumn = ColGrExcelCheckBox->isChecked();
    // The codes are 0 left, 1 right and 2 centre, which is not the order of the buttons on the
    // page. With no button checked the result is 2. ShowElement uses the same codes in reverse.
    e.CaptionAlign = ItemCaptAlignLeftRbtn->isChecked()    ? 0
                     : ItemCaptAlignRightRbtn->isChecked() ? 1
                                                           : 2;
    // The model gets both the state of the box and whether it was available, so it can tell a box
    // the user left off from one that could not be used.
    e.FixedChecked = chbFixedCol->isChecked();
    e.FixedEnabled = chbFixedCol->isEnabled();
    e.CrossPath = edCrossPath->text();
    e.CrossAlias = edCrossQuery->text();
    e.CrossKeyField = cbCrossKeyField->currentIndex() >= 0 ? cbCrossKeyField->currentText() : QString();
    e.CaptionFormula = edCaptionFormula->text();
    return e;
}

// Takes a snapshot of the column controls for StoreShownElement and EnableItemControls. The values
// of hidden panels are included; SourceButton tells which source is chosen.
TXRColumnInput TXREditForm::ColumnInput() const
{
    TXRColumnInput c;
    c.SourceButton = ColExprRbtn->isChecked() ? 1 : ColLookupRbtn->isChecked() ? 2 : 0;
    // isHidden reports whether the box itself was hidden. isVisible would also be false whenever
    // another tab is in front, and the answer would then depend on the page the user is looking
    // at.
    c.DictVisible = !chbFieldDict->isHidden();
    c.DictChecked = chbFieldDict->isChecked();
    c.FieldName = ColFieldCmb->currentIndex() >= 0 ? ColFieldCmb->currentText() : QString();
    c.Expression = ColExprEdit->text();
    c.LineNumbers = chbIsLineNum->isChecked();
    c.LineNumbersPerTable = chbGrLineNum->isChecked();
    c.LookupFields = ColLookupFldsEdit->text();
    c.LookupTable = ColLookupTblCmb->currentIndex() >= 0 ? ColLookupTblCmb->currentText() : QString();
    c.LookupKeyFields = ColLookupKeyFldsEdit->text();
    c.LookupResultField = ColLookupResultFldCmb->currentIndex() >= 0 ? ColLookupResultFldCmb->currentText() : QString();
    // A borrowed pointer, null without a loaded reference table. It stays valid until m_lookupDesc
    // is reset or replaced.
    c.LookupDescription = m_lookupDesc.get();
    c.Sum = cbCalcType->isChecked();
    c.ByColumns = cbCalcType1->isChecked();
    c.Round = ColDecLabel->isChecked();
    c.DecimalsText = ColDecEdit->text();
    c.AlignCode = ColAlignCmb->currentIndex();
    c.WidthText = ColWidthEdit->text();
    c.Format = ColFmtEdit->text();
    c.ZeroFormat = ColFmtForNullEdit->text();
    c.NegativeFormat = ColFmtForNegEdit->text();
    c.Duplicates = ColDupRbtn[1]->isChecked() ? 1 : ColDupRbtn[2]->isChecked() ? 2 : 0;
    c.Bold = chbFntBold->isChecked();
    c.Italic = chbFntItalic->isChecked();
    c.Underline = chbFntUnderline->isChecked();
    c.Alias = ColAliasEdit->text();
    c.OfficialNumber = ColNumberEdit->text();
    return c;
}

void TXREditForm::ShowColumnSource(int button)
{
    FieldPanel->setVisible(button == 0);
    ExprPanel->setVisible(button == 1);
    LookupPanel->setVisible(button == 2);
    // A sum by columns makes sense for an expression that is not a line number. Choosing a field
    // (0) or a lookup (2) clears the box, and so does source 1 with line numbers on.
    if (button != 1 || chbIsLineNum->isChecked())
        cbCalcType1->setChecked(false);
    // Comes after the box has been changed, because the enabling rules are worked out from the
    // current state of the controls.
    EnableItemControls();
    // The radio buttons can be set without a column being shown, and then there is nothing to mark
    // as changed.
    if (!m_loading && m_shown && m_shown->Column)
        MarkChanged();
}

void TXREditForm::EnableItemControls()
{
    // The rules are the model's; this method spreads its answer over the controls. It reads the
    // controls through ColumnInput, so call it again after changing a box or a source button that
    // the rules may depend on.
    const TXRElementEnabling on = m_model.ElementEnabling(m_shown, ColumnInput());
    for (QWidget* w : std::initializer_list<QWidget*>{ItemIDEdit, ItemDescEdit, ItemCaptEdit, chbVertText,
                                                      ItemWrapCaptChkBx, ItemHiddenChkBx, ItemCaptAlignLeftRbtn,
                                                      ItemCaptAlignCenterRbtn, ItemCaptAlignRightRbtn,
                                                      ItemNoDeleteChkBx, ItemReservedChkBx, ColGrExcelCheckBox,
                                                      edCrossPath, edCrossQuery, bnChooseCrossQ, cbCrossKeyField,
                                                      edCaptionFormula, CapExprWizardBtn, CapExprCheckBtn})
        w->setEnabled(on.Element);
    chbFixedCol->setEnabled(on.Fixed);
    for (QWidget* w : std::initializer_list<QWidget*>{
             ColAliasEdit, ColNumberEdit, ColFieldCmb, chbFieldDict, ColDecLabel, ColLookupFldsEdit, ColLookupFldsBtn,
             ColLookupTblCmb, ColLookupKeyFldsEdit, ColLookupResultFldCmb, ColAlignCmb, ColWidthEdit, ColFmtEdit,
             ColFmtForNullEdit, ColFmtForNegEdit, ColDupRbtn[0], ColDupRbtn[1], ColDupRbtn[2], chbFntBold,
             chbFntItalic, chbFntUnderline})
        w->setEnabled(on.Column);
    for (QWidget* w : std::initializer_list<QWidget*>{ColFieldRbtn, ColExprRbtn, ColLookupRbtn, ColExprEdit,
                                                      ColExprWizardBtn, ColExprCheckBtn})
        w->setEnabled(on.SourceButtons);
    ColDecEdit->setEnabled(on.Decimals);
    chbIsLineNum->setEnabled(on.LineNumbers);
    chbGrLineNum->setEnabled(on.LineNumbersPerTable);
    cbCalcType->setEnabled(on.Sum);
    cbCalcType1->setEnabled(on.ByColumns);
    // Tab 2 is the column page. In view-only mode it stays open for a leaf, so its settings can be
    // read although the controls on it are disabled.
    ElementPages->setTabEnabled(2, on.Column || (m_shown && m_shown->IsLeaf() && m_model.ViewOnly));
}

void TXREditForm::ShowElement(TXRHeaderItem* item)
{
    // Both flags speak about the formulas of the element shown before, so they are dropped before
    // another one is loaded.
    m_model.ExpressionEdited = false;
    m_model.CaptionFormulaEdited = false;
    // The root of the header tree is treated like no selection: m_shown becomes null and the pages
    // are filled with default values.
    const bool element = item && !item->IsRoot();
    const bool editable = !m_model.ViewOnly;
    DelItemBtn->setEnabled(element && editable);
    ItemMovUpBtn->setEnabled(element && editable);
    ItemMovDownBtn->setEnabled(element && editable);
    NewItemBtn->setEnabled(editable);
    AddToSubLvlBtn->setEnabled(editable);
    // From here to the end of the method the controls are filled by code. Some of them, such as
    // the caption memo, signal a change even then, and this flag keeps MarkEdited quiet.
    m_loading = true;
    m_shown = element ? item : nullptr;
    TXRElementInput e;
    TXRColumnInput c;
    // The model fills both structs. Without an element they keep their defaults, and the alignment
    // code -1 leaves the three alignment buttons unchecked.
    if (element)
        m_model.ShowElement(*item, m_source, e, c);
    else
        e.CaptionAlign = -1;
    // The source's fields for the field and key-field combo boxes.
    for (QComboBox* combo : {ColFieldCmb, cbCrossKeyField}) {
        // The lists are rebuilt before the SelectText calls further down, since a name can be
        // selected only once its item exists.
        combo->clear();
        if (m_source)
            for (const auto& field : m_source->Fields)
                combo->addItem(field->FieldName);
    }
    ItemIDEdit->setText(e.ID);
    ItemDescEdit->setText(e.Description);
    ItemCaptEdit->setPlainText(e.CaptionLines.join(u'\n'));
    chbVertText->setChecked(e.Vertical);
    ItemWrapCaptChkBx->setChecked(e.Wrap);
    ItemHiddenChkBx->setChecked(e.Hidden);
    ItemNoDeleteChkBx->setChecked(e.NoDelete);
    ItemReservedChkBx->setChecked(e.Reserved);
    ColGrExcelCheckBox->setChecked(e.ExcelGroupColumn);
    // Qt refuses to uncheck the checked button of an exclusive group. Exclusivity is lifted for a
    // moment so that all three can be off, which is what an empty selection needs.
    for (QRadioButton* r : {ItemCaptAlignLeftRbtn, ItemCaptAlignCenterRbtn, ItemCaptAlignRightRbtn}) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    if (e.CaptionAlign >= 0)
        (e.CaptionAlign == 0 ? ItemCaptAlignLeftRbtn : e.CaptionAlign == 1 ? ItemCaptAlignRightRbtn
                                                                            : ItemCaptAlignCenterRbtn)
            ->setChecked(true);
    // Code -1 falls to the last branch, so an empty page gets centred text while no alignment
    // button is checked.
    ItemCaptEdit->document()->setDefaultTextOption(
        QTextOption(e.CaptionAlign == 0 ? Qt::AlignLeft : e.CaptionAlign == 1 ? Qt::AlignRight : Qt::AlignHCenter));
    chbFixedCol->setChecked(e.FixedChecked);
    edCrossPath->setText(e.CrossPath);
    edCrossQuery->setText(e.CrossAlias);
    SelectText(cbCrossKeyField, e.CrossKeyField);
    edCaptionFormula->setText(e.CaptionFormula);

    // The column.
    (c.SourceButton == 1 ? ColExprRbtn : c.SourceButton == 2 ? ColLookupRbtn : ColFieldRbtn)->setChecked(true);
    // The panels are switched directly. ShowColumnSource would also clear the sum by columns and
    // run EnableItemControls while the controls are only partly filled.
    FieldPanel->setVisible(c.SourceButton == 0);
    ExprPanel->setVisible(c.SourceButton == 1);
    LookupPanel->setVisible(c.SourceButton == 2);
    SelectText(ColFieldCmb, c.FieldName);
    chbFieldDict->setVisible(c.DictVisible);
    chbFieldDict->setChecked(c.DictChecked);
    ColExprEdit->setText(c.Expression);
    chbIsLineNum->setChecked(c.LineNumbers);
    chbGrLineNum->setChecked(c.LineNumbersPerTable);
    ColLookupFldsEdit->setText(c.LookupFields);
    ColLookupKeyFldsEdit->setText(c.LookupKeyFields);
    SelectText(ColLookupTblCmb, c.LookupTable);
    ColLookupResultFldCmb->clear();
    // The description of the previous element's table is dropped even if this element has no
    // lookup, so ColumnInput cannot pass on a stale one.
    m_lookupDesc.reset();
    // A table that is not among the combo's items is not loaded; its result list then stays empty
    // and m_lookupDesc null.
    if (!c.LookupTable.isEmpty() && ColLookupTblCmb->currentIndex() >= 0) {
        // Loaded into a local object and moved to the member after success, so m_lookupDesc is
        // either complete or null. A failure is not reported here, since merely selecting an
        // element should not open an error box.
        auto desc = std::make_unique<TTblInfo>();
        try {
            GlobalTblMan().LoadTblInfo(c.LookupTable, *desc, 0);
            for (const auto& field : desc->Fields)
                ColLookupResultFldCmb->addItem(field->FieldName);
            m_lookupDesc = std::move(desc);
        } catch (const std::exception&) {
        }
    }
    // Selected after the loop above has filled the list; with an empty list the combo shows
    // nothing.
    SelectText(ColLookupResultFldCmb, c.LookupResultField);
    cbCalcType->setChecked(c.Sum);
    cbCalcType1->setChecked(c.ByColumns);
    ColDecLabel->setChecked(c.Round);
    ColDecEdit->setText(c.DecimalsText);
    // An element without a column shows an empty alignment and width instead of the defaults,
    // which would look like real settings.
    ColAlignCmb->setCurrentIndex(element && item->Column ? c.AlignCode : -1);
    ColWidthEdit->setText(element && item->Column ? c.WidthText : QString());
    ColFmtEdit->setText(c.Format);
    ColFmtForNullEdit->setText(c.ZeroFormat);
    ColFmtForNegEdit->setText(c.NegativeFormat);
    // The clamp keeps the index inside the three buttons: 5 selects the last one and -1 the first.
    ColDupRbtn[std::clamp(c.Duplicates, 0, 2)]->setChecked(true);
    chbFntBold->setChecked(c.Bold);
    chbFntItalic->setChecked(c.Italic);
    chbFntUnderline->setChecked(c.Underline);
    ColAliasEdit->setText(c.Alias);
    ColNumberEdit->setText(c.OfficialNumber);
    // Runs when the controls are complete, because the rules are computed from them, and before
    // m_loading is cleared.
    EnableItemControls();
    m_loading = false;
}

// Translates the control code of a rejected store into a widget. The caller brings the right pages
// to the front first, so that the focus lands on something visible.
void TXREditForm::FocusElementControl(int control)
{
    QWidget* target = nullptr;
    switch (TXRElementControl(control)) {
    case TXRElementControl::ID: target = ItemIDEdit; break;
    case TXRElementControl::KeyField: target = cbCrossKeyField; break;
    case TXRElementControl::CaptionFormula: target = edCaptionFormula; break;
    case TXRElementControl::Field: target = ColFieldCmb; break;
    case TXRElementControl::Expression: target = ColExprEdit; break;
    case TXRElementControl::Decimals: target = ColDecEdit; break;
    case TXRElementControl::Width: target = ColWidthEdit; break;
    case TXRElementControl::CrossPath: target = edCrossPath; break;
    default: break;
    }
    if (target)
        target->setFocus();
}

bool TXREditForm::StoreShownElement(bool full)
{
    // Having nothing to store counts as success, otherwise the caller would be held back with no
    // element on display or in view-only mode.
    if (!m_shown || m_model.ViewOnly)
        return true;
    const TXRColumnInput column = ColumnInput();
    // Only a leaf of the header tree carries a column. For an inner element the model gets a null
    // pointer, even though the hidden column controls still hold values.
    const bool withColumn = m_shown->IsLeaf();
    const TXRPageStore stored =
        m_model.StoreElement(m_shown, ElementInput(), withColumn ? &column : nullptr, full, m_source);
    if (stored.Ok) {
        // The tree shows the description, or the name when the description is empty. The label is
        // taken from the stored element, which replaces what was shown while typing.
        if (m_shown->TreeNode)
            static_cast<QTreeWidgetItem*>(m_shown->TreeNode)
                ->setText(0, m_shown->Description.isEmpty() ? m_shown->Name : m_shown->Description);
        return true;
    }
    // The pages are opened from the outside in: the main tab, the element tab, then the column tab
    // where needed. The focus is set last.
    RepPages->setCurrentIndex(int(TXREditPage::Header));
    ElementPages->setCurrentIndex(stored.Page);
    if (stored.Page == int(TXRElementPage::Column))
        ColumnPages->setCurrentIndex(stored.Control == int(TXRElementControl::Width) ? 1 : 0);
    // The proposed identifier is put into the edit but not into the element. The method still
    // returns false, so the user sees the proposal and it is stored with the next attempt.
    if (!stored.ProposedID.isEmpty()) {
        ItemIDEdit->setText(stored.ProposedID);
        MarkChanged();
    }
    FocusElementControl(stored.Control);
    return false;
}

void TXREditForm::ColExprWizardBtnClick()
{
    // The typed description goes into the element before the builder opens, without waiting for a
    // full store.
    if (m_shown)
        m_shown->Description = ItemDescEdit->text();
    QString text = ColExprEdit->text();
    // Mode 3 is passed for a sum by columns and 0 otherwise. The edit is changed only when the
    // builder returns true, so a cancelled builder leaves the typed text as it was.
    if (m_model.Info.EditFormula(m_source, text, this, cbCalcType1->isChecked() ? 3 : 0, nullptr)) {
        ColExprEdit->setText(text);
        m_model.ExpressionEdited = true;
        MarkEdited();
    }
}

void TXREditForm::ColExprCheckBtnClick()
{
    const QString text = ColExprEdit->text().trimmed();
    // An empty expression is left unchecked, and the edited flag keeps its value.
    if (text.isEmpty())
        return;
    int type = 255;
    // The mode for sums by columns needs both the box and a merge condition that is not blank.
    // With the box on and a condition of spaces, the expression is checked in mode 0.
    const bool columns = !m_model.TypedMergeCondition.trimmed().isEmpty() && cbCalcType1->isChecked();
    if (m_model.Info.CheckFormula(m_source, text, &type, nullptr, columns ? 3 : 0, nullptr)) {
        // The check also yields the type of the result, and it is written to the column at once. A
        // failed check leaves the previous type in place.
        if (m_shown && m_shown->Column)
            m_shown->Column->ValueType = uint8_t(type);
        // Cleared by a successful check; after a failure the expression still counts as edited and
        // gets the focus.
        m_model.ExpressionEdited = false;
    } else {
        ColExprEdit->setFocus();
    }
}

void TXREditForm::CapExprCheckBtnClick()
{
    const QString text = edCaptionFormula->text().trimmed();
    if (text.isEmpty())
        return;
    // The formula is checked against the query alias and path as typed, with outer spaces removed.
    // Success clears the edited flag, while failure keeps it and returns the focus to the formula.
    if (m_model.CheckCaptionFormula(text, edCrossQuery->text().trimmed(), edCrossPath->text().trimmed(), nullptr))
        m_model.CaptionFormulaEdited = false;
    else
        edCaptionFormula->setFocus();
}

void TXREditForm::ChooseCrossQuery()
{
    if (!m_shown || m_model.ViewOnly)
        return;
    // A blank path stands for queries.dat. The default is used for choosing and comparing files;
    // the edit itself stays blank.
    const QString path = edCrossPath->text().trimmed().isEmpty() ? QStringLiteral("queries.dat") : edCrossPath->text();
    if (!IsDatFileName(path)) {
        ShowErrorBox(DatFileNameError(path), QStringLiteral("Ошибка"));
        edCrossPath->setFocus();
        return;
    }
    QString alias;
    // Nothing has been changed up to this point, so leaving the chooser without a query has no
    // effect on the element.
    if (!SelectQueryAlias(alias, path))
        return;
    // The alias goes into the element as well as into the edit, so it takes effect before the next
    // store.
    m_shown->CrossQueryAlias = alias;
    edCrossQuery->setText(alias);
    MarkChanged();
    // The chooser may have changed the queries of that file.
    if (SameQueryFile(edTitlePath->text(), path))
        m_model.Info.TitleQuery.Reset(edTitleQuery->text(), edTitlePath->text());
    // Queries may have been edited in the chooser, so the main source is refreshed too when it
    // comes from the same file.
    ReloadSourceQueryOf(path);
}

void TXREditForm::ReloadSourceQueryOf(const QString& path)
{
    // Source kind 1 is a query. Other kinds, or a query from another file, cannot be affected and
    // are left alone.
    if (m_model.Info.SourceKind == 1 && SameQueryFile(m_model.Info.QueryPath, path)) {
        // The selections are remembered by name, because positions may shift when the query's
        // fields change. A field that is gone leaves its combo without a selection.
        const QString key = cbCrossKeyField->currentText();
        const QString field = ColFieldCmb->currentText();
        LoadSourceQuery();
        // A failed reload passes null, so the form does not keep working with the description of a
        // query that could not be read.
        SetSourceTable(m_queryDescLoaded ? m_queryDesc.get() : nullptr);
        // The flag is saved and put back instead of being set to false, so a call made during a
        // larger fill does not end that fill early.
        const bool loading = m_loading;
        m_loading = true;
        for (QComboBox* combo : {ColFieldCmb, cbCrossKeyField}) {
            combo->clear();
            if (m_source)
                for (const auto& f : m_source->Fields)
                    combo->addItem(f->FieldName);
        }
        SelectText(cbCrossKeyField, key);
        SelectText(ColFieldCmb, field);
        m_loading = loading;
    }
}

// ---------------------------------------------------------------------------
// Groups page

void TXREditForm::BuildGroupsPage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* left = new QGroupBox(QStringLiteral(" Иерархия групп "));
    auto* leftLayout = new QVBoxLayout(left);
    auto* listRow = new QHBoxLayout;
    GroupList = new QListWidget;
    listRow->addWidget(GroupList, 1);
    auto* arrows = new QVBoxLayout;
    GroupMovUpBtn = Tool(QStringLiteral("▲"), QStringLiteral("Переместить вверх"));
    GroupMovDownBtn = Tool(QStringLiteral("▼"), QStringLiteral("Переместить вниз"));
    arrows->addStretch();
    arrows->addWidget(GroupMovUpBtn);
    arrows->addWidget(GroupMovDownBtn);
    arrows->addStretch();
    listRow->addLayout(arrows);
    leftLayout->addLayout(listRow);
    NewGroupBtn = new QPushButton(QStringLiteral("Новая группа"));
    DelGroupBtn = new QPushButton(QStringLiteral("Удалить"));
    TotalsGroupBtn = new QPushButton(QStringLiteral("Итоги по всем колонкам"));
    leftLayout->addWidget(Row({NewGroupBtn, DelGroupBtn}, 0));
    leftLayout->addWidget(TotalsGroupBtn);
    layout->addWidget(left, 2);

    auto* right = new QVBoxLayout;
    GroupPages = new QTabWidget;
    auto* def = new QWidget;
    auto* defLayout = new QFormLayout(def);
    GroupNameEdit = new QLineEdit;
    defLayout->addRow(QStringLiteral("Название:"), GroupNameEdit);
    // Pointers to the three members let one loop create and connect the edits. The captions, the
    // buttons and the logical flag below follow the same index.
    QLineEdit** edits[3] = {&GroupExprEdit, &GroupCondEdit, &GroupHeaderCondEdit};
    const char* captions[3] = {" Выражение, определяющее группу ", " Условие включения итоговых полос ",
                               " Условие включения полос заголовков"};
    for (int i = 0; i < 3; ++i) {
        *edits[i] = new QLineEdit;
        GroupFormulaBtns[2 * i] = Tool(QStringLiteral("f(x)"), QStringLiteral("Конструктор"));
        GroupFormulaBtns[2 * i + 1] = Tool(QStringLiteral("✓"), QStringLiteral("Проверить"));
        defLayout->addRow(new QLabel(QString::fromUtf8(captions[i]).trimmed()));
        defLayout->addRow(Row({*edits[i], GroupFormulaBtns[2 * i], GroupFormulaBtns[2 * i + 1]}));
        // The handlers live longer than the local array, so they capture a copy of the edit's
        // address and not a reference to the array.
        QLineEdit* edit = *edits[i];
        // The first edit holds the grouping expression, which may have any type; the other two are
        // conditions, and the flag tells CheckCondition so.
        const bool logical = i > 0;
        connect(GroupFormulaBtns[2 * i], &QToolButton::clicked, this, [this, edit, logical] {
            QString text = edit->text();
            if (m_model.Info.EditFormula(m_source, text, this, 0, nullptr)) {
                edit->setText(text);
                MarkEdited();
            }
            (void)logical;
        });
        connect(GroupFormulaBtns[2 * i + 1], &QToolButton::clicked, this, [this, edit, logical] {
            if (!m_model.CheckCondition(m_source, edit->text(), logical))
                edit->setFocus();
        });
        connect(edit, &QLineEdit::textEdited, this, [this] { MarkEdited(); });
    }
    chbSeparate = new QCheckBox(QStringLiteral("печатать каждую группу отдельной таблицей"));
    chbPerPage = new QCheckBox(QStringLiteral("начинать каждую группу с новой страницы"));
    chbItogFor1Line = new QCheckBox(QStringLiteral("не подводить итоги под группой из одной строки"));
    // Needed for groups whose footer lines differ in this setting. ShowGroupLines sets the state
    // from the lines, and the click handler turns the mixed state into a checked one.
    chbItogFor1Line->setTristate(true);
    chbFont1LineGrp = new QCheckBox(QStringLiteral("печатать группу из одной строки шрифтом для итогов"));
    for (QCheckBox* c : {chbSeparate, chbPerPage, chbItogFor1Line, chbFont1LineGrp})
        defLayout->addRow(c);
    GroupPages->addTab(def, QStringLiteral("Определение группы"));
    auto* special = new QWidget;
    auto* specialLayout = new QFormLayout(special);
    GroupIDEdit = new QLineEdit;
    GroupNoDeleteChkBx = new QCheckBox(QStringLiteral("запрет на удаление"));
    specialLayout->addRow(QStringLiteral("ID группы:"), GroupIDEdit);
    specialLayout->addRow(GroupNoDeleteChkBx);
    GroupPages->addTab(special, QStringLiteral("Спец. настройка"));
    right->addWidget(GroupPages, 3);

    const char* lineCaptions[2] = {" Полосы заголовка группы ", " Полосы подвала группы "};
    auto* linesRow = new QHBoxLayout;
    // Index 0 is the group header and 1 the footer. The same number goes to LinesOfKind and to the
    // line methods, so the captions and the arrays have to keep this order.
    for (int kind = 0; kind < 2; ++kind) {
        auto* box = new QGroupBox(QString::fromUtf8(lineCaptions[kind]));
        auto* boxLayout = new QGridLayout(box);
        LinesList[kind] = new QListWidget;
        boxLayout->addWidget(LinesList[kind], 0, 0, 4, 1);
        NewLineBtn[kind] = new QPushButton(QStringLiteral("Новая..."));
        SpaceLineBtn[kind] = new QPushButton(QStringLiteral("Пробел"));
        EditLineBtn[kind] = new QPushButton(QStringLiteral("Редактировать..."));
        DelLineBtn[kind] = new QPushButton(QStringLiteral("Удалить"));
        LineMovUpBtn[kind] = Tool(QStringLiteral("▲"), QStringLiteral("Переместить вверх"));
        LineMovDownBtn[kind] = Tool(QStringLiteral("▼"), QStringLiteral("Переместить вниз"));
        boxLayout->addWidget(NewLineBtn[kind], 0, 1);
        boxLayout->addWidget(SpaceLineBtn[kind], 1, 1);
        boxLayout->addWidget(EditLineBtn[kind], 2, 1);
        boxLayout->addWidget(DelLineBtn[kind], 3, 1);
        boxLayout->addWidget(Row({LineMovUpBtn[kind], LineMovDownBtn[kind]}, 0), 4, 0);
        linesRow->addWidget(box);
        connect(NewLineBtn[kind], &QPushButton::clicked, this, [this, kind] { NewLineBtnClick(kind, false); });
        connect(SpaceLineBtn[kind], &QPushButton::clicked, this, [this, kind] { NewLineBtnClick(kind, true); });
        connect(EditLineBtn[kind], &QPushButton::clicked, this, [this, kind] { EditBandLine(kind); });
        // A double click follows the state of the edit button, so it cannot open the editor where
        // the button would not.
        connect(LinesList[kind], &QListWidget::itemDoubleClicked, this, [this, kind] {
            if (EditLineBtn[kind]->isEnabled())
                EditBandLine(kind);
        });
        connect(DelLineBtn[kind], &QPushButton::clicked, this, [this, kind] { DelLineBtnClick(kind); });
        connect(LineMovUpBtn[kind], &QToolButton::clicked, this, [this, kind] { MoveLine(kind, -1); });
        connect(LineMovDownBtn[kind], &QToolButton::clicked, this, [this, kind] { MoveLine(kind, 1); });
        LinesList[kind]->installEventFilter(this);
    }
    right->addLayout(linesRow, 2);
    layout->addLayout(right, 5);
    // StoreShownGroup opens this page by the number TXREditPage::Groups, so the order in which the
    // pages are added has to agree with that enum.
    RepPages->addTab(page, QStringLiteral("Итоги / субитоги"));

    // This signal also comes from setCurrentRow in code. The operations below rely on it:
    // selecting a row after FillGroupList is enough to load that group.
    connect(GroupList, &QListWidget::currentRowChanged, this, [this] { GroupListClick(); });
    GroupList->installEventFilter(this);
    connect(NewGroupBtn, &QPushButton::clicked, this, &TXREditForm::NewGroupBtnClick);
    connect(DelGroupBtn, &QPushButton::clicked, this, &TXREditForm::DelGroupBtnClick);
    connect(GroupMovUpBtn, &QToolButton::clicked, this, [this] { MoveGroup(-1); });
    connect(GroupMovDownBtn, &QToolButton::clicked, this, [this] { MoveGroup(1); });
    connect(TotalsGroupBtn, &QPushButton::clicked, this, &TXREditForm::TotalsGroupBtnClick);
    // The list shows the new name while it is typed; the group itself gets it at a store or when a
    // line is edited.
    connect(GroupNameEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (GroupList->currentItem())
            GroupList->currentItem()->setText(text);
        MarkEdited();
    });
    connect(GroupIDEdit, &QLineEdit::textEdited, this, [this] { MarkEdited(); });
    for (QCheckBox* c : {chbSeparate, chbPerPage, chbFont1LineGrp})
        connect(c, &QCheckBox::clicked, this, [this] { MarkEdited(); });
    connect(GroupNoDeleteChkBx, &QCheckBox::clicked, this, [this](bool on) {
        // Follows the box at once, before the group is stored, so a group just protected cannot be
        // deleted with the button.
        DelGroupBtn->setEnabled(m_group && !on && !m_model.ViewOnly);
        MarkEdited();
    });
    // Qt steps a three-state box through unchecked, mixed and checked. A click on an unchecked box
    // therefore arrives here as mixed and is raised to checked, and a click on a checked box
    // arrives as unchecked. The user thus switches between two states, and the mixed one is left
    // to the lines.
    connect(chbItogFor1Line, &QCheckBox::clicked, this, [this] {
        if (!m_group)
            return;
        // A click on the grayed state checks the box.
        if (chbItogFor1Line->checkState() == Qt::PartiallyChecked)
            chbItogFor1Line->setCheckState(Qt::Checked);
        // Written to the group straight away instead of waiting for StoreShownGroup. The one-line
        // font is available only while the box is not unchecked, so its state is adjusted as well.
        m_model.SetOneLineTotals(*m_group, chbItogFor1Line->checkState() == Qt::Checked);
        chbFont1LineGrp->setEnabled(chbItogFor1Line->checkState() != Qt::Unchecked && !m_model.ViewOnly);
        ShowSaveState();
    });
}

void TXREditForm::FillGroupList()
{
    // Clearing and filling would emit row changes and load groups halfway through. The signals
    // stay blocked until the method returns, and GroupListClick is called once by hand at the end.
    const QSignalBlocker block(GroupList);
    GroupList->clear();
    for (int i = 0; i < m_model.Info.Groups.Count(); ++i)
        GroupList->addItem(m_model.Info.Groups.GetItem(i)->Name);
    // The first group is selected, or row -1 in an empty list, which makes GroupListClick blank
    // the page. A caller that wants another group selects its row afterwards, when signals work
    // again.
    GroupList->setCurrentRow(GroupList->count() ? 0 : -1);
    GroupListClick();
}

void TXREditForm::ShowGroups()
{
    FillGroupList();
}

void TXREditForm::GroupListClick()
{
    // Loads the group of the current row. Values typed for the group being left are not stored
    // here, so a caller has to run StoreShownGroup before it changes the row.
    const int row = GroupList->currentRow();
    // Rows of the list and indexes of the model's groups are the same numbers. The bounds check
    // covers row -1 as well as a list that is momentarily longer than the model.
    m_group = row >= 0 && row < m_model.Info.Groups.Count() ? m_model.Info.Groups.GetItem(row) : nullptr;
    const bool editable = m_group && !m_model.ViewOnly;
    m_loading = true;
    TXRGroupInput input;
    if (m_group)
        m_model.ShowGroup(*m_group, input);
    GroupIDEdit->setText(input.ID);
    GroupNameEdit->setText(input.Name);
    GroupExprEdit->setText(input.Expression);
    GroupCondEdit->setText(input.TotalsCondition);
    GroupHeaderCondEdit->setText(input.HeaderCondition);
    chbSeparate->setChecked(input.Separate);
    chbPerPage->setChecked(input.PerPage);
    chbFont1LineGrp->setChecked(input.OneLineFont);
    GroupNoDeleteChkBx->setChecked(input.NoDelete);
    for (QWidget* w : std::initializer_list<QWidget*>{GroupNameEdit, GroupIDEdit, GroupNoDeleteChkBx, GroupExprEdit,
                                                      GroupCondEdit, GroupHeaderCondEdit, chbSeparate, chbPerPage,
                                                      GroupMovUpBtn, GroupMovDownBtn, NewLineBtn[0], NewLineBtn[1],
                                                      SpaceLineBtn[0], SpaceLineBtn[1]})
        w->setEnabled(editable);
    for (QToolButton* b : GroupFormulaBtns)
        b->setEnabled(editable);
    // The group with the reserved identifier keeps it: the edit becomes read-only and the delete
    // protection cannot be changed. This comes after the loop above, which would otherwise enable
    // the box again.
    const bool special = m_group && m_group->Identifier == SpecialGroupID;
    GroupIDEdit->setReadOnly(special || m_model.ViewOnly);
    if (special)
        GroupNoDeleteChkBx->setEnabled(false);
    DelGroupBtn->setEnabled(m_model.CanDeleteGroup(m_group, input.NoDelete));
    m_loading = false;
    // Called after the loading flag is cleared; filling the line lists does not go through
    // MarkEdited.
    ShowGroupLines();
}

TXRGroupInput TXREditForm::GroupInput() const
{
    TXRGroupInput input;
    input.ID = GroupIDEdit->text();
    input.Name = GroupNameEdit->text();
    input.Expression = GroupExprEdit->text();
    input.TotalsCondition = GroupCondEdit->text();
    input.HeaderCondition = GroupHeaderCondEdit->text();
    input.NoDelete = GroupNoDeleteChkBx->isChecked();
    input.Separate = chbSeparate->isChecked();
    input.PerPage = chbPerPage->isChecked();
    input.OneLineFont = chbFont1LineGrp->isChecked();
    // The Qt states become 0 unchecked, 1 mixed and 2 checked, the same numbers that
    // OneLineBoxState supplies in ShowGroupLines.
    input.OneLineBox = int(chbItogFor1Line->checkState());
    return input;
}

bool TXREditForm::StoreShownGroup(bool full)
{
    // Without a group, or in view-only mode, there is nothing to write, and the caller may
    // proceed.
    if (!m_group || m_model.ViewOnly)
        return true;
    const TXRPageStore stored = m_model.StoreGroup(m_group, GroupInput(), full);
    if (stored.Ok)
        return true;
    RepPages->setCurrentIndex(int(TXREditPage::Groups));
    GroupPages->setCurrentIndex(stored.Page);
    // As with elements, a proposed identifier is only shown. The store has still failed, and the
    // next one picks the proposal up from the edit.
    if (!stored.ProposedID.isEmpty()) {
        GroupIDEdit->setText(stored.ProposedID);
        MarkChanged();
    }
    // The pages have been opened above, so the focus goes to a visible edit. A code without a case
    // leaves the focus alone.
    switch (TXRGroupControl(stored.Control)) {
    case TXRGroupControl::ID: GroupIDEdit->setFocus(); break;
    case TXRGroupControl::Expression: GroupExprEdit->setFocus(); break;
    case TXRGroupControl::TotalsCondition: GroupCondEdit->setFocus(); break;
    case TXRGroupControl::HeaderCondition: GroupHeaderCondEdit->setFocus(); break;
    default: break;
    }
    return false;
}

void TXREditForm::NewGroupBtnClick()
{
    // The refill below loads the controls from the model, so the typed values have to be stored
    // first. If they are rejected, no group is added and the user stays with the shown one.
    if (!StoreShownGroup(false))
        return;
    m_model.NewGroup();
    FillGroupList();
    // Selects the last row, where the new group is expected, and so loads it through
    // currentRowChanged.
    GroupList->setCurrentRow(GroupList->count() - 1);
    GroupPages->setCurrentIndex(0);
    GroupNameEdit->setFocus();
    ShowSaveState();
}

void TXREditForm::DelGroupBtnClick()
{
    // The method is public and can be called without a click, so the button's state is checked
    // again here.
    if (!DelGroupBtn->isEnabled())
        return;
    const int row = GroupList->currentRow();
    // Stays false when the model does not delete the group, for example when it declines, and the
    // page is then left untouched.
    bool deleted = false;
    m_model.DeleteGroup(m_group, &deleted);
    if (!deleted)
        return;
    // The pointer may refer to a group that no longer exists, so it is dropped before anything can
    // use it.
    m_group = nullptr;
    FillGroupList();
    // Keeps the selection near the deleted group. With three groups and row 2 deleted, two remain
    // and min(2, 1) selects row 1. After the last group is gone, min(0, -1) gives -1, no
    // selection.
    GroupList->setCurrentRow(std::min(row, GroupList->count() - 1));
    ShowSaveState();
}

void TXREditForm::MoveGroup(int step)
{
    // Storing comes first because the move is followed by a refill. Step -1 moves the group up and
    // 1 moves it down; a refused move leaves the list as it is.
    if (!StoreShownGroup(false) || !m_model.MoveGroup(m_group, step))
        return;
    // Read after the move, to get the new position, and before FillGroupList, which sets m_group
    // to the first group of the list.
    const int row = m_group->Index();
    FillGroupList();
    GroupList->setCurrentRow(row);
    ShowSaveState();
}

void TXREditForm::TotalsGroupBtnClick()
{
    // The shown group is stored before the model works on the groups, and nothing is refreshed
    // when the model returns false.
    if (!StoreShownGroup(false) || !m_model.TotalsByAllColumns())
        return;
    FillGroupList();
    // The code takes the last row to be the group for the totals and brings it up for naming.
    GroupList->setCurrentRow(GroupList->count() - 1);
    GroupPages->setCurrentIndex(0);
    GroupNameEdit->setFocus();
    ShowSaveState();
}

TXRTotalLine* TXREditForm::SelectedLine(int kind) const
{
    const QListWidgetItem* item = LinesList[kind]->currentItem();
    // The list item carries the address of its line as an integer. It is good as long as the lists
    // match the group, so ShowGroupLines has to run after lines are added, removed or moved.
    return item ? reinterpret_cast<TXRTotalLine*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

void TXREditForm::ShowLineButtons(int kind)
{
    const bool any = LinesList[kind]->currentRow() >= 0 && !m_model.ViewOnly;
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{DelLineBtn[kind], LineMovUpBtn[kind],
                                                                      LineMovDownBtn[kind]})
        b->setEnabled(any);
    // Editing stays possible in view-only mode, so that a line can be opened and read.
    // EditBandLine passes the mode on to the editor.
    EditLineBtn[kind]->setEnabled(LinesList[kind]->currentRow() >= 0);
}

void TXREditForm::ShowGroupLines(TXRTotalLine* select)
{
    // Both lists are rebuilt from the group, and select is compared by address. It may belong to
    // either kind or be null.
    for (int kind = 0; kind < 2; ++kind) {
        LinesList[kind]->clear();
        if (m_group) {
            for (TXRTotalLine* line : TXREditModel::LinesOfKind(*m_group, kind)) {
                auto* item = new QListWidgetItem(line->Name, LinesList[kind]);
                item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(line)));
                if (line == select)
                    LinesList[kind]->setCurrentItem(item);
            }
        }
        // Where the wanted line was not found, the first one becomes current, so a list with lines
        // always has a selection and working buttons.
        if (LinesList[kind]->count() && LinesList[kind]->currentRow() < 0)
            LinesList[kind]->setCurrentRow(0);
        ShowLineButtons(kind);
    }
    const QSignalBlocker block(chbItogFor1Line);
    // The box has no value of its own: its state is worked out from the group's lines, which is
    // why it is refreshed whenever they are shown. State 1 is the mixed one.
    const int state = m_group ? TXREditModel::OneLineBoxState(*m_group) : 0;
    chbItogFor1Line->setCheckState(Qt::CheckState(state));
    // One-line totals concern footer lines, so a group without them has the box disabled. The font
    // box further needs a state other than 0.
    const bool footers = m_group && !TXREditModel::LinesOfKind(*m_group, 1).empty();
    chbItogFor1Line->setEnabled(footers && !m_model.ViewOnly);
    chbFont1LineGrp->setEnabled(chbItogFor1Line->isEnabled() && state != 0);
}

void TXREditForm::NewLineBtnClick(int kind, bool space)
{
    if (!m_group)
        return;
    // The line joins the group before it is edited, so that the editor works on a real line of the
    // group. It is taken out again below if the editor is cancelled.
    TXRTotalLine* line = m_model.NewLine(*m_group, kind, space);
    // Makes the new line current, which is how EditBandLine finds it through SelectedLine.
    ShowGroupLines(line);
    if (space) {
        ShowSaveState();
        return;
    }
    // A new line starts on the editor's first page and not on the page left by an earlier edit.
    m_bandEditorPage = 0;
    EditBandLine(kind);
    // The test is on acceptance and not on the result of EditBandLine. An editor accepted without
    // changes returns false, yet the new line has to stay.
    if (m_bandAccepted)
        MarkChanged();
    else {
        m_model.RemoveLine(*m_group, line);
        ShowGroupLines();
    }
}

bool TXREditForm::EditBandLine(int kind)
{
    TXRTotalLine* line = SelectedLine(kind);
    if (!m_group || !line)
        return false;
    // The typed name goes into the group first, so the editor does not work with an outdated one.
    m_group->Name = GroupNameEdit->text().trimmed();
    TXRBandEditModel editor(m_model.Info, *m_group, *line, m_source, m_model.ViewOnly);
    editor.PageIndex = m_bandEditorPage;
    // A function set from outside replaces the window and has to return what the window would:
    // true for accepted.
    if (RunBandEditor) {
        m_bandAccepted = RunBandEditor(editor);
    } else {
        TXREditForm2 window(editor, this);
        window.exec();
        m_bandAccepted = window.result() == QDialog::Accepted;
    }
    const bool changed = m_bandAccepted && editor.Changed;
    // The page is remembered after a cancelled edit too.
    m_bandEditorPage = editor.PageIndex;
    // The name shown in the list may have changed, so the lists are rebuilt and the same line is
    // selected again.
    if (changed)
        ShowGroupLines(line);
    return changed;
}

void TXREditForm::DelLineBtnClick(int kind)
{
    TXRTotalLine* line = SelectedLine(kind);
    if (!m_group || !line || !DelLineBtn[kind]->isEnabled())
        return;
    bool deleted = false;
    // After a deletion the old pointer must not be used. The model names the line that should
    // become current, and the refill selects it.
    TXRTotalLine* next = m_model.DeleteLine(*m_group, line, &deleted);
    if (!deleted)
        return;
    ShowGroupLines(next);
    ShowSaveState();
}

void TXREditForm::MoveLine(int kind, int step)
{
    TXRTotalLine* line = SelectedLine(kind);
    if (!m_group || !m_model.MoveLine(*m_group, line, step))
        return;
    // A move keeps the line object, so its address still identifies it and the selection travels
    // with it.
    ShowGroupLines(line);
    ShowSaveState();
}

// ---------------------------------------------------------------------------
// Bands page

void TXREditForm::BuildBandsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* switches = new QGridLayout;
    // The order is that of the switch indexes. The first four turn the bands on and match the
    // pages; the rest are printing options.
    const char* captions[bsCount] = {"есть заголовок отчета",
                                     "есть заголовок страницы",
                                     "есть подвал страницы",
                                     "есть подвал отчета",
                                     "печатать заголовок отчета на отдельном листе",
                                     "не печатать заголовок страницы перед заголовком отчета",
                                     "печатать заголовок страницы только на первом фрагменте",
                                     "печатать подвал страницы только на первом фрагменте",
                                     "печатать подвал страницы сразу за текстом таблицы",
                                     "не печатать подвал страницы на последней странице отчета",
                                     "печатать подвал отчета на отдельной странице"};
    for (int i = 0; i < bsCount; ++i) {
        BandSwitches[i] = new QCheckBox(QString::fromUtf8(captions[i]));
        // The four band switches fill column 0. The options follow in columns of four: switch 9
        // gives (9 - 4) % 4 = 1 and 1 + 5 / 4 = 2, so it stands in row 1, column 2.
        if (i < 4)
            switches->addWidget(BandSwitches[i], i, 0);
        else
            switches->addWidget(BandSwitches[i], (i - 4) % 4, 1 + (i - 4) / 4);
    }
    layout->addLayout(switches);
    TitleBandPages = new QTabWidget;
    for (int p = 0; p < 4; ++p) {
        BandMemos[p] = new QPlainTextEdit;
        BandMemos[p]->setLineWrapMode(QPlainTextEdit::NoWrap);
        BandMemos[p]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        BandMemos[p]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Mouse events over a text edit are delivered to its viewport, so the filter is installed
        // there and not on the memo.
        BandMemos[p]->viewport()->installEventFilter(this);
        TitleBandPages->addTab(BandMemos[p], QString::fromUtf8(kBandPageCaptions[p]));
        connect(BandMemos[p], &QPlainTextEdit::textChanged, this, [this] { MarkEdited(); });
    }
    layout->addWidget(TitleBandPages, 1);
    bnEval = new QPushButton(QStringLiteral("Вставить формулу..."));
    bnCheck = new QPushButton(QStringLiteral("Проверить"));
    bnFullScr = new QPushButton(QStringLiteral("Редактировать в окне"));
    bnParams = new QPushButton(QStringLiteral("   Параметры отчета..."));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {bnEval, bnCheck, bnFullScr})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(bnParams);
    layout->addLayout(buttons);
    auto* title = new QFormLayout;
    edTitlePath = new QLineEdit;
    edTitleQuery = new QLineEdit;
    bnChoosTitleQ = new QPushButton(QStringLiteral("Выбрать..."));
    title->addRow(QStringLiteral("Имя DAT-файла"), edTitlePath);
    title->addRow(QStringLiteral("Псевдоним SQL-запроса для формирования шапки/подвала:"),
                  Row({edTitleQuery, bnChoosTitleQ}));
    layout->addLayout(title);
    RepPages->addTab(page, QStringLiteral("Шапка / подвал"));

    // Connected after the pages and buttons exist. Adding the first page changes the current tab,
    // and the handler would otherwise run before the buttons it enables were created.
    connect(TitleBandPages, &QTabWidget::currentChanged, this, [this] { TitleBandPagesChange(); });
    connect(bnEval, &QPushButton::clicked, this, &TXREditForm::bnEvalClick);
    connect(bnCheck, &QPushButton::clicked, this, &TXREditForm::bnCheckClick);
    connect(bnFullScr, &QPushButton::clicked, this, &TXREditForm::bnFullScrClick);
    connect(bnChoosTitleQ, &QPushButton::clicked, this, &TXREditForm::bnChoosTitleQClick);
    connect(bnParams, &QPushButton::clicked, this, &TXREditForm::bnParamsClick);
    for (QLineEdit* e : {edTitlePath, edTitleQuery})
        connect(e, &QLineEdit::textEdited, this, [this] { MarkEdited(); });
}

void TXREditForm::ShowBands()
{
    const TXRBandsInput input = m_model.ShowBands();
    // Needed for the memos, whose textChanged signal also comes from setPlainText.
    m_loading = true;
    for (int i = 0; i < bsCount; ++i) {
        // Set before the click handlers: loading activates no page.
        BandSwitches[i]->disconnect(this);
        BandSwitches[i]->setChecked(input.Switches[std::size_t(i)]);
    }
    for (int p = 0; p < 4; ++p) {
        // The lines are stored by band tag and the memos by page, so kBandOfPage translates
        // between them. BandsInput makes the same translation back.
        BandMemos[p]->setPlainText(input.Lines[std::size_t(kBandOfPage[p])].join(u'\n'));
        // The first four switches have the page numbers, so the switch of a band directly decides
        // whether its memo can be edited.
        BandMemos[p]->setEnabled(input.Switches[std::size_t(p)]);
    }
    edTitlePath->setText(input.TitlePath);
    edTitleQuery->setText(input.TitleAlias);
    m_loading = false;
    // The handlers were disconnected in the first loop and are attached anew here. Repeated calls
    // therefore do not pile up connections, which would run a handler several times for one click.
    for (int i = 0; i < bsCount; ++i) {
        if (i < 4)
            connect(BandSwitches[i], &QCheckBox::clicked, this, [this, i] { TitleBandCHBClick(i); });
        else
            connect(BandSwitches[i], &QCheckBox::clicked, this, [this] { MarkEdited(); });
    }
    // Comes after the memos were enabled or disabled, because the buttons take their state from
    // the current memo.
    TitleBandPagesChange();
}

TXRBandsInput TXREditForm::BandsInput() const
{
    TXRBandsInput input;
    for (int i = 0; i < bsCount; ++i)
        input.Switches[std::size_t(i)] = BandSwitches[i]->isChecked();
    for (int p = 0; p < 4; ++p) {
        const QString text = BandMemos[p]->toPlainText();
        // An empty memo means no lines; split alone would give one empty line.
        input.Lines[std::size_t(kBandOfPage[p])] = text.isEmpty() ? QStringList() : text.split(u'\n');
    }
    input.TitlePath = edTitlePath->text();
    input.TitleAlias = edTitleQuery->text();
    return input;
}

void TXREditForm::ApplyBandFonts()
{
    for (int p = 0; p < 4; ++p) {
        QFont font = BandMemos[p]->font();
        // The memos imitate the printer fonts: pages 0 to 3 use font entries 2 to 5. Face, weight
        // and styles are copied, while the size stays that of the memo.
        const TRepLogFont& entry = m_model.Info.PrtInfo.Fonts.GetItem(kBandFont[p]).Font.LogFont;
        // An entry without a face keeps the memo's present family.
        if (!entry.Face().isEmpty())
            font.setFamily(entry.Face());
        // Only weight 700, the usual bold, counts; a weight of 600 is shown as normal.
        font.setBold(entry.Weight == 700);
        font.setItalic(entry.Italic != 0);
        font.setUnderline(entry.Underline != 0);
        font.setStrikeOut(entry.StrikeOut != 0);
        BandMemos[p]->setFont(font);
    }
}

void TXREditForm::TitleBandCHBClick(int tag)
{
    const bool on = BandSwitches[tag]->isChecked();
    // Switching a band off disables its memo and keeps the text, so switching it on again brings
    // the text back.
    BandMemos[tag]->setEnabled(on);
    if (on)
        TitleBandPages->setCurrentIndex(tag);
    // Called directly, since setCurrentIndex sends no signal when the page is already in front,
    // and switching off does not change the page at all. The buttons would then keep their old
    // state.
    TitleBandPagesChange();
    if (on && m_currentMemo)
        m_currentMemo->setFocus();
    MarkEdited();
}

void TXREditForm::TitleBandPagesChange()
{
    // currentIndex is -1 when no page is current; the first memo is used then, so the pointer is
    // not left null.
    m_currentMemo = BandMemos[std::max(TitleBandPages->currentIndex(), 0)];
    const bool on = m_currentMemo->isEnabled() && !m_model.ViewOnly;
    for (QPushButton* b : {bnEval, bnCheck, bnFullScr})
        b->setEnabled(on);
}

void TXREditForm::bnEvalClick()
{
    // The button is enabled for an editable, switched-on band, so its state stands for both
    // conditions.
    if (!m_currentMemo || !bnEval->isEnabled())
        return;
    TXRInfo& info = m_model.Info;
    const int page = TitleBandPages->currentIndex();
    QTextCursor cursor = m_currentMemo->textCursor();
    const QString text = m_currentMemo->toPlainText();
    // The selection is passed as a start and a length. The answer says which stretch of the text
    // is to be replaced and which formula the builder should start with.
    const auto spot = m_model.FindFormulaSpot(text, cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
    QString built;
    try {
        // The evaluator is set up for compiling, as the formula is built here and not calculated.
        TEvaluate evaluator(spot.Formula, TEvaluate::efCompileOnly | TEvaluate::efDotInNames, false);
        TEvConstMan constants(&evaluator, false);
        TMasOb places;
        places.AddReePlaces(QString());
        constants.AddMasOb(places);
        // How many page constants are offered depends on the kind of band, so the page is
        // translated to its band tag.
        AddPageConstants(constants, TXREditModel::BandConstantCount(kBandOfPage[page]));
        std::unique_ptr<TDataSet> title;
        // With a title query the builder can offer its fields. The alias and path come from the
        // template's Info, not from the edits. The data set is held in this scope because the
        // evaluator and the builder work with a raw pointer to it.
        if (!info.TitleQueryAlias.isEmpty()) {
            info.TitleQuery.Reset(info.TitleQueryAlias, info.TitleQueryPath);
            title = info.TitleQuery.CreateDataSet(info.TitleQueryAlias, info.TitleQueryPath, nullptr, nullptr);
            if (!title)
                return;  // the query source has told
        }
        info.PrepareEvaluator(constants, true, nullptr, QString(), title ? &info.TitleQuery : nullptr, title.get(), 0,
                              nullptr);
        // The text is set again after the constants and data sets have been prepared, so the
        // builder opens with the formula found at the cursor.
        evaluator.SetText(spot.Formula);
        // Without a registered builder, or after a cancelled one, the memo stays untouched.
        IFormulaBuilder* builder = FindFormulaBuilder();
        if (!builder || !builder->EditFormula(evaluator, this, QString()))
            return;
        built = evaluator.GetText();
    } catch (const std::exception& e) {
        // The library's own exceptions carry their message as a QString; for the others the text
        // of what() is read as UTF-8.
        const auto* own = dynamic_cast<const Exception*>(&e);
        ShowErrorBox(QStringLiteral("Ошибка при инициализации конструктора формул.\nСообщение:  ") +
                         (own ? own->Message() : QString::fromUtf8(e.what())),
                     QStringLiteral("Ошибка!"));
        return;
    }
    if (built.isEmpty())
        return;
    m_currentMemo->setFocus();
    // Selects the stretch to replace, and insertText puts the marked formula in its place. With
    // start 5 and length 3, characters 5 to 7 are replaced; with length 0 the formula is inserted
    // at 5. The cursor is a copy, so it has to be given back to the memo afterwards.
    cursor.setPosition(spot.Start);
    cursor.setPosition(spot.Start + spot.Length, QTextCursor::KeepAnchor);
    cursor.insertText(m_model.MarkedFormula(built));
    m_currentMemo->setTextCursor(cursor);
    MarkChanged();
}

void TXREditForm::bnCheckClick()
{
    if (!m_currentMemo)
        return;
    const QString text = m_currentMemo->toPlainText();
    int position = 0;
    // CheckBand returns an empty string for a correct text, otherwise the message, and reports the
    // place through position.
    const QString error = m_model.CheckBand(text.isEmpty() ? QStringList() : text.split(u'\n'), &position);
    if (error.isEmpty()) {
        ShowMessageBox(QStringLiteral("Все верно"), QStringLiteral("Проверка текста"), MB_ICONINFORMATION);
        return;
    }
    ShowMessageBox(error, QStringLiteral("Проверка текста"), MB_ICONEXCLAMATION);
    // Positions count from 1, so 0 means that there is no place to show and the cursor stays where
    // it was.
    if (position > 0) {
        m_currentMemo->setFocus();
        QTextCursor cursor = m_currentMemo->textCursor();
        // The band text counts a line break as two characters.
        const int place = position - 1;
        cursor.setPosition(std::clamp(int(place - text.left(place).count(u'\n')), 0, int(text.size())));
        m_currentMemo->setTextCursor(cursor);
    }
}

void TXREditForm::bnFullScrClick()
{
    if (!m_currentMemo || m_model.ViewOnly || !m_currentMemo->isEnabled())
        return;
    const QString caption = m_model.BandWindowCaption(TitleBandPages->tabText(TitleBandPages->currentIndex()));
    QStringList lines = m_currentMemo->toPlainText().split(u'\n');
    bool accepted = false;
    // The replacement function edits the lines in place and returns whether the result is
    // accepted, like the window below.
    if (RunTextWindow) {
        accepted = RunTextWindow(lines, caption);
    } else {
        TSimpleMemoEdit window(this);
        window.setWindowTitle(caption);
        // Using the memo's font makes the text look in the window as it does on the page.
        window.Memo->setFont(m_currentMemo->font());
        window.Memo->setPlainText(lines.join(u'\n'));
        accepted = window.exec() == QDialog::Accepted;
        lines = window.Memo->toPlainText().split(u'\n');
    }
    if (!accepted)
        return;
    // Replaces the whole text, and with it the memo's cursor position and undo history. A
    // cancelled window does not get this far, so its lines are dropped.
    m_currentMemo->setPlainText(lines.join(u'\n'));
    MarkChanged();
}

void TXREditForm::bnChoosTitleQClick()
{
    if (m_model.ViewOnly)
        return;
    // A blank path means queries.dat here too. The name is checked before the chooser opens, so a
    // wrong name leads back to the edit.
    const QString path = edTitlePath->text().trimmed().isEmpty() ? QStringLiteral("queries.dat") : edTitlePath->text();
    if (!IsDatFileName(path)) {
        ShowErrorBox(DatFileNameError(path), QStringLiteral("Ошибка"));
        edTitlePath->setFocus();
        return;
    }
    QString alias;
    if (!SelectQueryAlias(alias, path))
        return;
    // Written to Info at once, because bnEvalClick takes the title query from there and should see
    // the new choice without a store.
    m_model.Info.TitleQueryAlias = alias;
    edTitleQuery->setText(alias);
    m_model.Info.TitleQuery.Reset(alias, edTitlePath->text());
    MarkChanged();
    // If the report's source is a query from the same file, it may have been changed in the
    // chooser and is read again.
    ReloadSourceQueryOf(path);
}

void TXREditForm::bnParamsClick()
{
    // The dialog gets a pointer to the template's own parameters. Whether to mark the template
    // depends on Modified and not on how the dialog was closed.
    TfmRepPrmsDlg dialog(this, m_model.ViewOnly, &m_model.Info.Params);
    dialog.exec();
    if (dialog.Modified())
        MarkChanged();
}
