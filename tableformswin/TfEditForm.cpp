#include "tableformswin/TfEditForm.h"
#include "tableformswin/TfTreePage.h"

#include "common/MessageBox.h"
#include "tableforms/TfEditCaptions.h"
#include "common/MiscUtils.h"
#include "common/PlatformInfo.h"
#include "common/Service.h"
#include "common/TextUtils.h"
#include "commonwin/AskChoice.h"
#include "commonwin/Help.h"
#include "commonwin/PlatformHelpers.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfWindowServices.h"
#include "tableformswin/FBAccess.h"
#include "tableformswin/TfReportList.h"
#include "tables/TblDescOps.h"
#include "tables/TblEdit.h"
#include "tableswin/TableCombos.h"
#include "tableswin/TblFieldChooser.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeySequenceEdit>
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
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString TableDisplayText(const TTblItem& item)
{
    return item.TblInfo->Alias + QStringLiteral(" - [") + item.TblInfo->Caption + QStringLiteral("]");
}

void SetCombo(QComboBox* combo, int code)
{
    const int index = combo->findData(code);
    combo->setCurrentIndex(index);
}

int ComboCode(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
}

} // namespace

TTfEditForm::TTfEditForm(TTfMan& man, TTfInfo& info, bool readOnly, QWidget* owner)
    : QDialog(owner), m_man(man), m_info(info), m_readOnly(readOnly),
      m_link(man, man.Tables ? *man.Tables : GlobalTblMan()), m_imp(man, man.Tables ? *man.Tables : GlobalTblMan()),
      m_cond(info, man, man.Tables ? *man.Tables : GlobalTblMan()), m_ord(info), m_tot(info), m_tool(info, man),
      m_ev(info)
{
    m_link.ReadOnlyMode = m_imp.ReadOnlyMode = readOnly;
    setWindowTitle(QStringLiteral("Табличная форма"));
    auto* layout = new QVBoxLayout(this);
    TfPage = new QTabWidget;
    layout->addWidget(TfPage);
    BuildGeneral();
    BuildColumns();
    TfPage->addTab(BuildConditions(), TfEditCaptions().CondSheet);
    TfPage->addTab(BuildOrders(), TfEditCaptions().OrderSheet);
    TotalsMode = new QComboBox;
    TotalsMode->addItem(QStringLiteral("через SQL-запрос"), 0);
    TotalsMode->addItem(QStringLiteral("цикл по записям"), 1);
    connect(TotalsMode, &QComboBox::activated, this, [this] { MarkModified(); });
    TfPage->addTab(BuildTotals(TotalsMode), TfEditCaptions().TotlSheet);
    TfPage->addTab(BuildTools(), TfEditCaptions().TfSpecSheet);
    TreePage = new TTfTreePage(m_info, m_man, m_man.Tables ? *m_man.Tables : GlobalTblMan());
    TreePage->OnModified = [this] { MarkModified(); };
    TfPage->addTab(TreePage, TfEditCaptions().TfTreeSheet);

    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("OK"));
    CancelBtn = new QPushButton(QStringLiteral("Отменить"));
    SaveBtn = new QPushButton(QStringLiteral("Сохранить"));
    HelpBtn = new QPushButton(QStringLiteral("Справка"));
    TestBtn = new QPushButton(QStringLiteral("Тест..."));
    SaveBtn->setEnabled(false);
    buttons->addWidget(TestBtn);
    buttons->addStretch();
    for (QPushButton* b : {OkBtn, CancelBtn, SaveBtn, HelpBtn})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    OkBtn->setDefault(true);

    connect(OkBtn, &QPushButton::clicked, this, [this] {
        if (!IsModified() && !m_info.IsNew()) {
            accept();
            return;
        }
        if (CheckAndSave())
            accept();
    });
    connect(SaveBtn, &QPushButton::clicked, this, [this] {
        if (SaveBtn->isEnabled())
            CheckAndSave();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        if (m_readOnly || ConfirmClose())
            reject();
    });
    connect(HelpBtn, &QPushButton::clicked, this,
            [this] { OpenHtmlHelp(this, FrameworkHelpFileName(), HH_HELP_CONTEXT, HelpContext()); });
    connect(TestBtn, &QPushButton::clicked, this, [this] {
        if (!Report(CheckTfBeforeTest(!TblAliasEdit->text().isEmpty(), PageChecks())))
            return;
        LeaveColumn(false);
        const bool modified = IsModified();
        StorePages();
        TTfInfo copy;
        copy.Assign(m_info);
        copy.Restrict.NumKeyVals = 0;
        copy.Restrict.UpdateCounts();
        if (ShowTest)
            ShowTest(copy);
        else
            m_man.ShowFormModal(this, copy, false, QString(), false, TTfOpenCaller{});
        SaveBtn->setEnabled(modified);
    });
    connect(TfPage, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_readOnly || index == m_lastPage) {
            m_lastPage = index;
            return;
        }
        const TTfEditFault f = CheckTfPageLeave(static_cast<TTfEditPage>(m_lastPage),
                                                !TblAliasEdit->text().isEmpty(), PageChecks());
        if (f) {
            QSignalBlocker block(TfPage);
            TfPage->setCurrentIndex(m_lastPage);
            Report(f);
            return;
        }
        if (m_lastPage == static_cast<int>(TTfEditPage::Columns))
            LeaveColumn(false);
        StoreListPages();
        m_lastPage = index;
    });
    resize(760, 560);
}

TTfEditForm::~TTfEditForm()
{
    // The pages' widgets go before QObject would drop the connection.
    disconnect(m_focusWatch);
    // QDialog's destructor hides the window: the key edit then loses the
    // focus and finishes its editing, when this form's members are gone.
    HotKeyCmb->disconnect(this);
}

// ---- Construction of the pages ---------------------------------------------

void TTfEditForm::BuildGeneral()
{
    TfSheet = new QWidget;
    auto* grid = new QGridLayout(TfSheet);
    int row = 0;
    auto addRow = [&](const QString& caption, QWidget* w, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(caption), row, 0);
        grid->addWidget(w, row, 1, 1, extra ? 1 : 2);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    TfTitleEdit = new QLineEdit;
    addRow(TfEditCaptions().TfTitleLabel, TfTitleEdit);
    TblAliasEdit = new QLineEdit;
    TblAliasEdit->setReadOnly(true);
    TblAliasBtn = new QPushButton(QStringLiteral("..."));
    addRow(TfEditCaptions().TblAliasLabel, TblAliasEdit, TblAliasBtn);
    TfAliasEdit = new QLineEdit;
    addRow(QStringLiteral("Псевдоним табл. формы:"), TfAliasEdit);
    HelpIDEdit = new QLineEdit;
    addRow(TfEditCaptions().HelpIDLabel, HelpIDEdit);
    CanLookup = new QCheckBox(TfEditCaptions().CanLookup);
    grid->addWidget(CanLookup, row++, 0, 1, 3);

    auto* keys = new QGroupBox(QStringLiteral(" Ограничение таблицы по ключу "));
    auto* keysGrid = new QGridLayout(keys);
    keysGrid->addWidget(new QLabel(QStringLiteral("Поля, составляющие ключ:")), 0, 0, 1, 2);
    keysGrid->addWidget(new QLabel(QStringLiteral("Значения для полей:")), 0, 3);
    for (int k = 0; k < 4; ++k) {
        keysGrid->addWidget(new QLabel(QStringLiteral("%1.").arg(k + 1)), k + 1, 0);
        KeyFieldCmb[k] = new QComboBox;
        KeyFieldCmb[k]->setEditable(true);
        keysGrid->addWidget(KeyFieldCmb[k], k + 1, 1);
        keysGrid->addWidget(new QLabel(QStringLiteral("=")), k + 1, 2);
        ValueEdit[k] = new QLineEdit;
        keysGrid->addWidget(ValueEdit[k], k + 1, 3);
        connect(KeyFieldCmb[k], &QComboBox::currentTextChanged, this, [this, k] { KeyFieldChanged(k); });
        connect(ValueEdit[k], &QLineEdit::textEdited, this, [this] { MarkModified(); });
    }
    keysGrid->addWidget(new QLabel(QStringLiteral("Режимы работы ограничения:")), 5, 0, 1, 2);
    HideKeyColumns = new QCheckBox(TfEditCaptions().HideKeyColumns);
    KeyPrefixChkBx = new QCheckBox(TfEditCaptions().KeyPrefixChkBx);
    keysGrid->addWidget(HideKeyColumns, 6, 0, 1, 4);
    keysGrid->addWidget(KeyPrefixChkBx, 7, 0, 1, 4);
    grid->addWidget(keys, row++, 0, 1, 3);

    auto* formButtons = new QHBoxLayout;
    ScrFormBtn = new QPushButton(TfEditCaptions().ScrFormBtn);
    TblInfoBtn = new QPushButton(QStringLiteral("Описание..."));
    PrtFormBtn = new QPushButton(TfEditCaptions().PrtFormBtn);
    RepFormBtn = new QPushButton(TfEditCaptions().RepFormBtn);
    bnAccess = new QPushButton(QStringLiteral("Права на выгрузку"));
    for (QPushButton* b : {ScrFormBtn, TblInfoBtn, PrtFormBtn, RepFormBtn, bnAccess})
        formButtons->addWidget(b);
    grid->addLayout(formButtons, row++, 0, 1, 3);

    edCLDDateField = new QLineEdit;
    btCLDDateField = new QPushButton(QStringLiteral("..."));
    addRow(TfEditCaptions().lbCLDDateField, edCLDDateField, btCLDDateField);
    cbNoLoadAllFields = new QCheckBox(
        QStringLiteral("при открытии заполнять значениями только поля, присутствующие в табличной форме"));
    grid->addWidget(cbNoLoadAllFields, row++, 0, 1, 3);
    cbLookupCompatibility =
        new QCheckBox(QStringLiteral("режим совместимости с 10 версией для полей, вычисляемых по другой таблице"));
    grid->addWidget(cbLookupCompatibility, row++, 0, 1, 3);
    cbFilterReg =
        new QCheckBox(TfEditCaptions().cbFilterReg);
    grid->addWidget(cbFilterReg, row++, 0, 1, 3);
    UseServerFilter = new QCheckBox(TfEditCaptions().cbServerFilter);
    grid->addWidget(UseServerFilter, row++, 0, 1, 3);
    edMemoField = new QLineEdit;
    btMemoField = new QPushButton(QStringLiteral("..."));
    addRow(TfEditCaptions().lbMemoField, edMemoField, btMemoField);
    edMemoCaption = new QLineEdit;
    addRow(TfEditCaptions().lbMemoCaption, edMemoCaption);
    grid->setRowStretch(row, 1);
    TfPage->addTab(TfSheet, TfEditCaptions().TfSheet);

    connect(TfTitleEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        setWindowTitle(TfEditWindowCaption(text));
        MarkModified();
    });
    for (QLineEdit* e : {TfAliasEdit, HelpIDEdit, edCLDDateField, edMemoField, edMemoCaption})
        connect(e, &QLineEdit::textChanged, this, [this] { MarkModified(); });
    for (QCheckBox* b : {CanLookup, HideKeyColumns, KeyPrefixChkBx, cbNoLoadAllFields, cbLookupCompatibility,
                         UseServerFilter})
        connect(b, &QCheckBox::toggled, this, [this] { MarkModified(); });
    connect(CanLookup, &QCheckBox::toggled, this, [this](bool on) {
        m_info.CanLookup = on ? 1 : 0;
        if (m_col.C.On)
            ColLookupVisibleChkBx->setEnabled(on && !m_readOnly);
    });
    connect(cbNoLoadAllFields, &QCheckBox::toggled, this, [this](bool on) { m_info.LoadAllFields = !on; });
    connect(cbLookupCompatibility, &QCheckBox::toggled, this, [this](bool on) { m_info.LookupCompat = on; });
    connect(cbFilterReg, &QCheckBox::clicked, this, [this] { FilterRequestClicked(); });
    connect(TblAliasBtn, &QPushButton::clicked, this, [this] { ChooseTable(); });
    connect(TblInfoBtn, &QPushButton::clicked, this, [this] {
        if (!m_tblItem)
            return;
        if (m_man.Tables ? m_man.Tables->EditTblInfo(this, m_tblItem, nullptr, false)
                         : GlobalTblMan().EditTblInfo(this, m_tblItem, nullptr, false)) {
            m_fieldsPending = true;
            StorePages();
            LoadPages();
            TblInfoBtn->setFocus();
            MarkModified();
        }
    });
    connect(RepFormBtn, &QPushButton::clicked, this, [this] { EditReports(); });
    connect(ScrFormBtn, &QPushButton::clicked, this, [this] { ChooseScreenForm(); });
    connect(PrtFormBtn, &QPushButton::clicked, this, [this] { ChoosePrintForms(); });
    connect(bnAccess, &QPushButton::clicked, this, [this] { EditExportRights(); });
    connect(btCLDDateField, &QPushButton::clicked, this, [this] { ChooseCalendarField(); });
    connect(btMemoField, &QPushButton::clicked, this, [this] { ChooseMemoField(); });
    // Chooser edits open their chooser on the right button, as their small buttons do.
    const std::pair<QLineEdit*, void (TTfEditForm::*)()> choosers[] = {
        {TblAliasEdit, &TTfEditForm::ChooseTable},
        {edCLDDateField, &TTfEditForm::ChooseCalendarField},
        {edMemoField, &TTfEditForm::ChooseMemoField}};
    for (const auto& [edit, choose] : choosers) {
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QLineEdit::customContextMenuRequested, this, [this, choose] {
            if (!m_readOnly)
                (this->*choose)();
        });
    }
}

void TTfEditForm::BuildColumns()
{
    ColumnSheet = new QWidget;
    auto* layout = new QHBoxLayout(ColumnSheet);
    auto* left = new QVBoxLayout;
    ColumnList = new QListWidget;
    left->addWidget(ColumnList, 1);
    auto* listButtons = new QGridLayout;
    NewColBtn = new QPushButton(QStringLiteral("&Новая"));
    DelColBtn = new QPushButton(QStringLiteral("&Удалить"));
    AddAllColBtn = new QPushButton(QStringLiteral("&Добавить все"));
    DelAllColBtn = new QPushButton(QStringLiteral("Удалить &все"));
    ColMovUpBtn = new QPushButton(QStringLiteral("▲"));
    ColMovDownBtn = new QPushButton(QStringLiteral("▼"));
    listButtons->addWidget(NewColBtn, 0, 0);
    listButtons->addWidget(DelColBtn, 0, 1);
    listButtons->addWidget(AddAllColBtn, 1, 0);
    listButtons->addWidget(DelAllColBtn, 1, 1);
    listButtons->addWidget(ColMovUpBtn, 2, 0);
    listButtons->addWidget(ColMovDownBtn, 2, 1);
    left->addLayout(listButtons);
    FixedColGroup = new QGroupBox(TfEditCaptions().ColFixedGrBox);
    auto* fixedLayout = new QHBoxLayout(FixedColGroup);
    FixedColEdit = new QSpinBox;
    fixedLayout->addWidget(FixedColEdit);
    left->addWidget(FixedColGroup);
    layout->addLayout(left, 1);

    ColumnPage = new QTabWidget;
    // All five sub-pages in sight: the window grows rather than scroll its tabs.
    ColumnPage->setUsesScrollButtons(false);
    ColumnPage->addTab(BuildColumnDescription(), QStringLiteral("Описание колонки"));
    ColumnPage->addTab(BuildColumnLook(), QStringLiteral("Вид на экране"));
    ColumnPage->addTab(BuildColumnValidity(), QStringLiteral("Контроль валидности"));
    ColumnPage->addTab(BuildColumnLink(), QStringLiteral("Связь со справочником"));
    ColumnPage->addTab(BuildColumnSpecial(), QStringLiteral("Спец. настройка"));
    layout->addWidget(ColumnPage, 3);
    TfPage->addTab(ColumnSheet, TfEditCaptions().ColumnSheet);

    connect(ColumnList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_tracking && !m_shown)
            return;
        ShowColumn(row);
    });
    connect(NewColBtn, &QPushButton::clicked, this, [this] { NewColumn(); });
    connect(DelColBtn, &QPushButton::clicked, this, [this] { DeleteColumn(); });
    connect(AddAllColBtn, &QPushButton::clicked, this, [this] { AddAllColumns(); });
    connect(DelAllColBtn, &QPushButton::clicked, this, [this] { DeleteAllColumns(); });
    connect(ColMovUpBtn, &QPushButton::clicked, this, [this] { MoveColumn(-1); });
    connect(ColMovDownBtn, &QPushButton::clicked, this, [this] { MoveColumn(1); });
    connect(FixedColEdit, &QSpinBox::valueChanged, this, [this] { MarkModified(); });
    connect(ColumnPage, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_info.Columns.Count() == 0 && index != 0) {
            QSignalBlocker block(ColumnPage);
            ColumnPage->setCurrentIndex(0);
        }
    });
}

QWidget* TTfEditForm::BuildColumnDescription()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    ColNameEdit = new QLineEdit;
    form->addRow(TfEditCaptions().ColNameLabel, ColNameEdit);
    layout->addLayout(form);
    auto* kinds = new QGroupBox(TfEditCaptions().GroupBox13);
    auto* kindsLayout = new QVBoxLayout(kinds);
    const QString kindNames[] = {TfEditCaptions().TblFieldRbtn, TfEditCaptions().CalcFieldRbtn,
                                 TfEditCaptions().LookupFieldRbtn,
                                 TfEditCaptions().DictionaryRBtn};
    for (int k = 0; k < 4; ++k) {
        KindBtn[k] = new QRadioButton(kindNames[k]);
        kindsLayout->addWidget(KindBtn[k]);
        connect(KindBtn[k], &QRadioButton::clicked, this, [this, k] { KindClicked(k); });
    }
    layout->addWidget(kinds);
    auto* field = new QFormLayout;
    ColFieldNameCmb = new QComboBox;
    field->addRow(TfEditCaptions().ColFieldNameLabel, ColFieldNameCmb);
    ReadOnlyChkBx = new QCheckBox(TfEditCaptions().ReadOnlyChkBx);
    LVChkBx = new QCheckBox(TfEditCaptions().LVChkBx);
    field->addRow(ReadOnlyChkBx);
    field->addRow(LVChkBx);
    FldCalcExprEdit = new QLineEdit;
    FldCalcExprWizardBtn = new QPushButton(QStringLiteral("Конструктор"));
    FldCalcExprCheckBtn = new QPushButton(QStringLiteral("Проверить"));
    auto* formulaRow = new QHBoxLayout;
    formulaRow->addWidget(FldCalcExprEdit, 1);
    formulaRow->addWidget(FldCalcExprWizardBtn);
    formulaRow->addWidget(FldCalcExprCheckBtn);
    field->addRow(QStringLiteral("Формула:"), formulaRow);
    FldCalcTypeCmb = new QComboBox;
    for (auto [code, text] : {std::pair{0, "Числовой"}, {1, "Символьный"}, {3, "Логический"}, {2, "Дата"},
                              {4, "Специальный"}})
        FldCalcTypeCmb->addItem(QString::fromUtf8(text), code);
    field->addRow(TfEditCaptions().FldCalcTypeLabel, FldCalcTypeCmb);
    FldCalcLenEdit = new QLineEdit;
    field->addRow(TfEditCaptions().FldCalcLenLabel, FldCalcLenEdit);
    layout->addLayout(field);
    LookupTblGroup = new QGroupBox(TfEditCaptions().LookupFieldGrBx);
    auto* lookup = new QGridLayout(LookupTblGroup);
    auto chooser = [](const QString& hint) {
        auto* b = new QPushButton(QStringLiteral("..."));
        b->setFixedWidth(28);
        b->setToolTip(hint);
        return b;
    };
    LookupFieldTblEdit = new QLineEdit;
    LookupFieldTblEdit->setReadOnly(true);
    LookupFieldTblBtn = chooser(QStringLiteral("Выбрать"));
    KeyFieldsEdit = new QLineEdit;
    btKeyFields = chooser(QStringLiteral("Выбрать"));
    LookupKeyFieldsEdit = new QLineEdit;
    btLookupKeyFields = chooser(QStringLiteral("Выбрать"));
    LookupResultFieldCmb = new QComboBox;
    cbLookupReadOnly = new QCheckBox(TfEditCaptions().ReadOnlyChkBx);
    cbHypeLinkToCard = new QCheckBox(QStringLiteral("гиперссылка на карточку для табличной формы:"));
    edHyperLinkToCard = new QLineEdit;
    edHyperLinkToCard->setReadOnly(true);
    btnHyperLinkToCard = chooser(QStringLiteral("Выбрать"));
    btnHyperLinkTFClear = new QPushButton(QStringLiteral("×"));
    btnHyperLinkTFClear->setFixedWidth(28);
    btnHyperLinkTFClear->setToolTip(QStringLiteral("Очистить"));
    int row = 0;
    auto addRow = [&](const QString& label, QWidget* edit, QWidget* button) {
        lookup->addWidget(new QLabel(label), row, 0);
        lookup->addWidget(edit, row, 1);
        if (button)
            lookup->addWidget(button, row, 2);
        ++row;
    };
    addRow(QStringLiteral("Таблица:"), LookupFieldTblEdit, LookupFieldTblBtn);
    addRow(TfEditCaptions().KeyFieldsLabel, KeyFieldsEdit, btKeyFields);
    addRow(TfEditCaptions().LookupKeyFieldsLabel, LookupKeyFieldsEdit, btLookupKeyFields);
    addRow(TfEditCaptions().LookupResultFieldLabel, LookupResultFieldCmb, nullptr);
    lookup->addWidget(cbLookupReadOnly, row++, 0, 1, 3);
    lookup->addWidget(cbHypeLinkToCard, row++, 0, 1, 3);
    auto* card = new QHBoxLayout;
    card->addWidget(edHyperLinkToCard, 1);
    card->addWidget(btnHyperLinkToCard);
    card->addWidget(btnHyperLinkTFClear);
    lookup->addLayout(card, row++, 0, 1, 3);
    lookup->setColumnStretch(1, 1);
    layout->addWidget(LookupTblGroup);
    ColLookupVisibleChkBx = new QCheckBox(TfEditCaptions().ColLookupVisibleChkBx);
    ColHiddenChkBx = new QCheckBox(TfEditCaptions().ColHiddenChkBx);
    layout->addWidget(ColLookupVisibleChkBx);
    layout->addWidget(ColHiddenChkBx);
    layout->addStretch();

    connect(ColNameEdit, &QLineEdit::textEdited, this, [this](const QString& name) {
        m_col.C.TitleLines = ColTitleEdit->toPlainText().split(QLatin1Char('\n'));
        m_col.NameTyped(name);
        if (QListWidgetItem* item = ColumnList->currentItem())
            item->setText(name);
        if (!m_col.C.TitleByHand) {
            QSignalBlocker block(ColTitleEdit);
            ColTitleEdit->setPlainText(m_col.C.TitleLines.join(QLatin1Char('\n')));
        }
        MarkModified();
    });
    connect(ColFieldNameCmb, &QComboBox::activated, this, [this] { FieldChosen(); });
    auto typeChanged = [this] {
        const bool text = ComboCode(FldCalcTypeCmb) == 1;
        FldCalcLenEdit->setEnabled(text && !m_readOnly);
        if (!text)
            FldCalcLenEdit->clear();
        MarkModified();
    };
    connect(FldCalcTypeCmb, &QComboBox::activated, this, typeChanged);
    connect(FldCalcExprWizardBtn, &QPushButton::clicked, this, [this, typeChanged] {
        QString text = FldCalcExprEdit->text();
        int type = -1;
        if (!FormulaTool(true, text, &type))
            return;
        FldCalcExprEdit->setText(text);
        if (type >= 0 && type <= 3)
            SetCombo(FldCalcTypeCmb, type);
        typeChanged();
    });
    connect(FldCalcExprCheckBtn, &QPushButton::clicked, this, [this, typeChanged] {
        QString text = FldCalcExprEdit->text().trimmed();
        if (text.isEmpty())
            return;
        int type = -1;
        if (!FormulaTool(false, text, &type)) {
            FldCalcExprEdit->setFocus();
            return;
        }
        if (type >= 0 && type <= 3)
            SetCombo(FldCalcTypeCmb, type);
        typeChanged();
        ShowOwnedMessageBox(this, QStringLiteral("Ошибок нет"), QStringLiteral("Проверка формулы"),
                            MB_OK | MB_ICONINFORMATION);
    });
    for (QCheckBox* b : {ReadOnlyChkBx, LVChkBx, ColLookupVisibleChkBx, ColHiddenChkBx})
        connect(b, &QCheckBox::clicked, this, [this] { MarkModified(); });
    connect(LookupFieldTblBtn, &QPushButton::clicked, this, [this] { ChooseLookupTable(); });
    ChooseOnRightPress(LookupFieldTblEdit, [this] { ChooseLookupTable(); });
    ChooseOnRightPress(KeyFieldsEdit, [this] { ChooseKeyField(KeyFieldsEdit, m_tblInfo); });
    ChooseOnRightPress(LookupKeyFieldsEdit, [this] { ChooseKeyField(LookupKeyFieldsEdit, m_lookupTbl); });
    ChooseOnRightPress(edHyperLinkToCard, [this] { ChooseCardForm(); });
    connect(btKeyFields, &QPushButton::clicked, this, [this] { ChooseKeyField(KeyFieldsEdit, m_tblInfo); });
    connect(btLookupKeyFields, &QPushButton::clicked, this, [this] { ChooseKeyField(LookupKeyFieldsEdit, m_lookupTbl); });
    connect(LookupResultFieldCmb, &QComboBox::activated, this, [this] {
        // The link page's field follows the result while its form is of the lookup table.
        const TTfItemPtr item = m_man.FindItem(AliasOfDisplayText(LinkTfEdit->text()));
        if (item && item->TblAlias == AliasOfDisplayText(LookupFieldTblEdit->text()))
            LinkFieldEdit->setText(LookupResultFieldCmb->currentText());
        MarkModified();
    });
    connect(cbLookupReadOnly, &QCheckBox::clicked, this, [this] { LookupReadOnlyClicked(); });
    connect(cbHypeLinkToCard, &QCheckBox::clicked, this, [this] { MarkModified(); });
    connect(btnHyperLinkToCard, &QPushButton::clicked, this, [this] { ChooseCardForm(); });
    connect(btnHyperLinkTFClear, &QPushButton::clicked, this, [this] {
        edHyperLinkToCard->clear();
        MarkModified();
    });
    for (QLineEdit* e : {FldCalcExprEdit, FldCalcLenEdit, KeyFieldsEdit, LookupKeyFieldsEdit})
        connect(e, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    return page;
}

QWidget* TTfEditForm::BuildColumnLook()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    ColWidthEdit = new QLineEdit;
    form->addRow(TfEditCaptions().ColWidthLabel, ColWidthEdit);
    ColAlignCmb = new QComboBox;
    for (auto [code, text] : {std::pair{0, "по умолчанию"}, {1, "влево"}, {2, "вправо"}, {3, "по центру"}})
        ColAlignCmb->addItem(QString::fromUtf8(text), code);
    form->addRow(TfEditCaptions().ColAlignLabel, ColAlignCmb);
    auto* title = new QGroupBox(TfEditCaptions().ColTitleGrBox);
    auto* titleLayout = new QVBoxLayout(title);
    ColTitleEdit = new QPlainTextEdit;
    ColTitleEdit->setFixedHeight(70);
    titleLayout->addWidget(ColTitleEdit);
    auto* align = new QHBoxLayout;
    align->addWidget(new QLabel(TfEditCaptions().ColTitleAlignLabel));
    const char* alignNames[] = {"влево", "вправо", "по центру"};
    for (int i = 0; i < 3; ++i) {
        TitleAlignBtn[i] = new QRadioButton(QString::fromUtf8(alignNames[i]));
        align->addWidget(TitleAlignBtn[i]);
        connect(TitleAlignBtn[i], &QRadioButton::clicked, this, [this] { MarkModified(); });
    }
    titleLayout->addLayout(align);
    form->addRow(title);
    auto* formats = new QGroupBox(TfEditCaptions().GroupBox8);
    auto* formatsLayout = new QFormLayout(formats);
    ColFormatEdit = new QLineEdit;
    ColFormatForNullEdit = new QLineEdit;
    ColFormatForNegEdit = new QLineEdit;
    formatsLayout->addRow(TfEditCaptions().ColFormatLabel, ColFormatEdit);
    formatsLayout->addRow(TfEditCaptions().ColFormatForNullLabel, ColFormatForNullEdit);
    formatsLayout->addRow(TfEditCaptions().ColFormatForNegLabel, ColFormatForNegEdit);
    form->addRow(formats);
    ColEditFormatEdit = new QLineEdit;
    form->addRow(TfEditCaptions().ColEditFormatLabel, ColEditFormatEdit);
    cbLongTextAsHint = new QCheckBox(TfEditCaptions().cbLongTextAsHint);
    form->addRow(cbLongTextAsHint);

    connect(ColTitleEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_tracking)
            return;
        m_col.C.TitleByHand = true;
        MarkModified();
    });
    for (QLineEdit* e : {ColWidthEdit, ColFormatEdit, ColFormatForNullEdit, ColFormatForNegEdit, ColEditFormatEdit})
        connect(e, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    connect(ColAlignCmb, &QComboBox::activated, this, [this] { MarkModified(); });
    connect(cbLongTextAsHint, &QCheckBox::clicked, this, [this] { MarkModified(); });
    return page;
}

QWidget* TTfEditForm::BuildColumnValidity()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* uniq = new QGroupBox(TfEditCaptions().ColUniqGrBox);
    auto* uniqLayout = new QFormLayout(uniq);
    const char* uniqNames[] = {"не задан", "строгий контроль", "на уровне предупреждения"};
    auto* uniqButtons = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        UniqBtn[i] = new QRadioButton(QString::fromUtf8(uniqNames[i]));
        uniqButtons->addWidget(UniqBtn[i]);
        connect(UniqBtn[i], &QRadioButton::clicked, this, [this, i] {
            if (!m_shown)
                return;
            ReadColumnControls();
            m_col.UniqueClicked(*m_shown, i);
            PutColumnControls();
            MarkModified();
        });
    }
    uniqLayout->addRow(uniqButtons);
    UniqErrorMsgEdit = new QLineEdit;
    uniqLayout->addRow(TfEditCaptions().UniqErrorMsgLabel, UniqErrorMsgEdit);
    cbUseTrim = new QCheckBox(TfEditCaptions().cbUseTrim);
    uniqLayout->addRow(cbUseTrim);
    layout->addWidget(uniq);

    auto* range = new QGroupBox(TfEditCaptions().ColRangeGrBox);
    auto* rangeLayout = new QFormLayout(range);
    ColRangeChkBx = new QCheckBox(QStringLiteral("задан"));
    rangeLayout->addRow(ColRangeChkBx);
    ColRangeBeginEdit = new QLineEdit;
    ColRangeEndEdit = new QLineEdit;
    RangeCheckErrorMsgEdit = new QLineEdit;
    rangeLayout->addRow(TfEditCaptions().ColRangeBeginLabel, ColRangeBeginEdit);
    rangeLayout->addRow(TfEditCaptions().ColRangeEndLabel, ColRangeEndEdit);
    rangeLayout->addRow(TfEditCaptions().UniqErrorMsgLabel, RangeCheckErrorMsgEdit);
    layout->addWidget(range);

    auto* verify = new QGroupBox(TfEditCaptions().ColVerifyExprGrBox);
    auto* verifyLayout = new QFormLayout(verify);
    ColVerifyExprChkBx = new QCheckBox(QStringLiteral("задан"));
    verifyLayout->addRow(ColVerifyExprChkBx);
    ColVerifyExprEdit = new QLineEdit;
    ColVerifyErrMsgEdit = new QLineEdit;
    ColVerifyExprWizardBtn = new QPushButton(QStringLiteral("Конструктор"));
    ColVerifyExprCheckBtn = new QPushButton(QStringLiteral("Проверить"));
    auto* verifyRow = new QHBoxLayout;
    verifyRow->addWidget(ColVerifyExprEdit, 1);
    verifyRow->addWidget(ColVerifyExprWizardBtn);
    verifyRow->addWidget(ColVerifyExprCheckBtn);
    verifyLayout->addRow(QStringLiteral("Выражение"), verifyRow);
    verifyLayout->addRow(TfEditCaptions().UniqErrorMsgLabel, ColVerifyErrMsgEdit);
    layout->addWidget(verify);
    layout->addStretch();

    connect(ColRangeChkBx, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_shown)
            return;
        ReadColumnControls();
        m_col.RangeClicked(*m_shown, on);
        PutColumnControls();
        MarkModified();
    });
    connect(ColVerifyExprChkBx, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_shown)
            return;
        ReadColumnControls();
        m_col.VerifyClicked(*m_shown, on);
        PutColumnControls();
        MarkModified();
    });
    for (QLineEdit* e : {UniqErrorMsgEdit, ColRangeBeginEdit, ColRangeEndEdit, RangeCheckErrorMsgEdit,
                         ColVerifyExprEdit, ColVerifyErrMsgEdit})
        connect(e, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    connect(cbUseTrim, &QCheckBox::clicked, this, [this] { MarkModified(); });
    connect(ColVerifyExprWizardBtn, &QPushButton::clicked, this, [this] {
        QString text = ColVerifyExprEdit->text();
        int type = 3;  // logical
        if (EditTblExpression(m_tblInfo, text, &type, this, type)) {
            ColVerifyExprEdit->setText(text);
            MarkModified();
        }
    });
    connect(ColVerifyExprCheckBtn, &QPushButton::clicked, this, [this] {
        const QString text = ColVerifyExprEdit->text();
        if (text.isEmpty())
            return;
        int type = -1;
        if (!CheckTblExpression(m_tblInfo, text, &type, nullptr)) {
            ColVerifyExprEdit->setFocus();
            return;
        }
        if (type == 3) {
            ShowOwnedMessageBox(this, QStringLiteral("Ошибок нет"), QStringLiteral("Проверка формулы"),
                                MB_OK | MB_ICONINFORMATION);
            return;
        }
        ShowErrorBox(QStringLiteral("Формула должна возвращать логический тип"), QStringLiteral("Ошибка"), true);
        ColVerifyExprEdit->setFocus();
    });
    return page;
}

QWidget* TTfEditForm::BuildColumnSpecial()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* own = new QGroupBox(QStringLiteral("События, обрабатываемые программистом"));
    auto* ownLayout = new QVBoxLayout(own);
    auto* procs = new QGroupBox(QStringLiteral("События, обрабатываемые бизнес-процедурами"));
    auto* procsLayout = new QVBoxLayout(procs);
    const char* names[] = {"реакция на вызов справочника", "реакция на изменение значения поля",
                           "проверка введенного значения", "обработка вычисляемого поля",
                           "реакция на вызов справочника", "реакция на изменение значения поля",
                           "проверка введенного значения", "переход по гиперссылке"};
    for (int i = 0; i < 8; ++i) {
        EventBox[i] = new QCheckBox(QString::fromUtf8(names[i]));
        (i < 4 ? ownLayout : procsLayout)->addWidget(EventBox[i]);
        connect(EventBox[i], &QCheckBox::clicked, this, [this, i](bool checked) {
            if (i == 0 || i == 4) {
                ReadColumnControls();
                m_col.LookupEventClicked(i == 4, checked);
                QSignalBlocker a(EventBox[0]), b(EventBox[4]);
                EventBox[0]->setChecked(m_col.C.LookupEvent);
                EventBox[4]->setChecked(m_col.C.ProcLookupEvent);
            }
            MarkModified();
        });
    }
    layout->addWidget(own);
    layout->addWidget(procs);
    auto* form = new QFormLayout;
    CustCalcFieldNameEdit = new QLineEdit;
    form->addRow(TfEditCaptions().CustCalcFieldNameLabel, CustCalcFieldNameEdit);
    layout->addLayout(form);
    layout->addStretch();
    connect(CustCalcFieldNameEdit, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    return page;
}

// ---- Filling and storing ------------------------------------------------------

void TTfEditForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_tracking || m_loadedOnce)
        return;
    m_loadedOnce = true;
    LoadPages();
    (m_readOnly ? static_cast<QWidget*>(CancelBtn) : TfAliasEdit)->setFocus();
}

void TTfEditForm::LoadPages()
{
    m_tracking = false;
    TTblMan& tables = m_man.Tables ? *m_man.Tables : GlobalTblMan();
    TfAliasEdit->setText(m_info.Alias);
    TfTitleEdit->setText(m_info.Caption);
    setWindowTitle(TfEditWindowCaption(m_info.Caption));
    CanLookup->setChecked(m_info.CanLookup != 0);
    cbNoLoadAllFields->setChecked(!m_info.LoadAllFields);
    cbLookupCompatibility->setChecked(m_info.LookupCompat);
    m_tblItem = m_info.TblAlias.isEmpty() ? nullptr : tables.FindItem(m_info.TblAlias);
    TblAliasEdit->setText(m_tblItem ? TableDisplayText(*m_tblItem) : QString());
    if (m_tblItem)
        LoadTableFields();
    else if (!m_info.TblAlias.isEmpty())
        ShowMessageBox(FormatTexts(TfEditMessage(11026), {m_info.TblAlias}), QStringLiteral(" "),
                       MB_OK | MB_ICONEXCLAMATION);

    TTfGeneralValues values;
    values.Load(m_info, m_tblItem ? &m_tblInfo : nullptr);
    m_keys = values.Keys;
    ShowKeys();
    HelpIDEdit->setText(m_info.HelpId);
    SetCombo(TotalsMode, m_info.TotalsByLoop ? 1 : 0);
    UseServerFilter->setChecked(values.UseServerFilter);
    // Shown as stored: only a click on the request forces SQL totals and the
    // server filter, so a save of an untouched page keeps what it read.
    cbFilterReg->setChecked(values.AskServerFilter);

    m_shown = nullptr;
    ColumnList->clear();
    for (int i = 0; i < m_info.Columns.Count(); ++i)
        ColumnList->addItem(m_info.Columns.GetItem(i)->Caption);
    if (ColumnList->count() > 0) {
        QSignalBlocker block(ColumnList);
        ColumnList->setCurrentRow(0);
        ShowColumn(0);
    } else {
        ShowColumn(-1);
    }
    {
        QSignalBlocker block(FixedColEdit);
        FixedColEdit->setMaximum(std::max(0, m_info.Columns.Count() - 1));
        FixedColEdit->setValue(m_info.FixedColumns);
    }
    UpdateFixedColumns();
    edCLDDateField->setText(m_info.Calendar.DateField);
    edMemoField->setText(m_info.MemoField);
    edMemoCaption->setText(m_info.MemoCaption);
    LoadListPages();
    TreePage->Load(m_readOnly, m_tblItem ? &m_tblInfo : nullptr, windowTitle());
    m_tracking = true;
    SaveBtn->setEnabled(m_info.IsNew());
    TfPage->setCurrentIndex(0);
    m_lastPage = 0;
    if (m_readOnly) {
        TfSheet->setEnabled(false);
        OkBtn->setEnabled(false);
        SaveBtn->setEnabled(false);
        TestBtn->setEnabled(false);
        for (QWidget* w : {static_cast<QWidget*>(NewColBtn), static_cast<QWidget*>(DelColBtn),
                           static_cast<QWidget*>(AddAllColBtn), static_cast<QWidget*>(DelAllColBtn),
                           static_cast<QWidget*>(ColMovUpBtn), static_cast<QWidget*>(ColMovDownBtn),
                           static_cast<QWidget*>(FixedColGroup), static_cast<QWidget*>(TotalsMode),
                           static_cast<QWidget*>(UseServerFilter), static_cast<QWidget*>(cbFilterReg)})
            w->setEnabled(false);
        for (int i = 0; i < ColumnPage->count(); ++i)
            ColumnPage->widget(i)->setEnabled(false);
        SetReadOnlyListPages();
        SetFormReadOnly(this);
        CancelBtn->setEnabled(true);
        HelpBtn->setEnabled(true);
    }
}

void TTfEditForm::LoadTableFields()
{
    if (!m_fieldsPending || !m_tblItem)
        return;
    m_fieldsPending = false;
    TTblMan& tables = m_man.Tables ? *m_man.Tables : GlobalTblMan();
    try {
        tables.FillTblInfo(m_tblItem->TblInfo->Alias, m_tblInfo, 0);
    } catch (const std::exception& e) {
        ShowTableError(&tables, m_tblItem->TblInfo->Alias, QString::fromUtf8(e.what()));
    }
    TFieldLines plain, detailed;
    m_tblInfo.FillFieldList(plain, false);
    m_tblInfo.FillFieldList(detailed, true);
    for (QComboBox* combo : KeyFieldCmb) {
        QSignalBlocker block(combo);
        const QString text = combo->currentText();
        combo->clear();
        for (int i = 0; i < plain.Count(); ++i)
            combo->addItem(plain.Objects[static_cast<size_t>(i)]->FieldName);
        combo->setCurrentIndex(-1);
        combo->setEditText(text);
    }
    QSignalBlocker block(ColFieldNameCmb);
    ColFieldNameCmb->clear();
    for (int i = 0; i < detailed.Count(); ++i)
        ColFieldNameCmb->addItem(detailed.Lines.at(i), detailed.Objects[static_cast<size_t>(i)]->FieldName);
    AddAllColBtn->setEnabled(m_tblInfo.Fields.Count() > 0 && !m_readOnly);
}

TTfGeneralValues TTfEditForm::GeneralValues() const
{
    TTfGeneralValues v;
    v.Alias = TfAliasEdit->text();
    v.Caption = TfTitleEdit->text();
    v.TableAlias = m_tblItem ? m_tblItem->TblInfo->Alias : QString();
    v.CanLookup = CanLookup->isChecked();
    v.LoadOnlyFormFields = cbNoLoadAllFields->isChecked();
    v.Compatibility = cbLookupCompatibility->isChecked();
    v.FixedColumnsText = QString::number(FixedColEdit->value());
    v.HelpId = HelpIDEdit->text();
    v.TotalsMode = ComboCode(TotalsMode) == 1 ? 1 : 0;
    v.UseServerFilter = UseServerFilter->isChecked();
    v.AskServerFilter = cbFilterReg->isChecked();
    v.CalendarField = edCLDDateField->text();
    v.MemoField = edMemoField->text();
    v.MemoCaption = edMemoCaption->text();
    v.Keys = m_keys;
    for (int k = 0; k < 4; ++k)
        v.Keys.Rows[static_cast<size_t>(k)].Value = ValueEdit[k]->text();
    v.Keys.HideKeyColumns = HideKeyColumns->isChecked();
    v.Keys.Prefix = KeyPrefixChkBx->isChecked();
    return v;
}

void TTfEditForm::StorePages()
{
    QString user, stamp;
    GetUserAndTimeStamp(user, stamp);
    StoreTfGeneral(m_info, GeneralValues(), user, stamp);
    StoreListPages();
    TreePage->Store();
}

void TTfEditForm::ShowKeys()
{
    for (int k = 0; k < 4; ++k) {
        const TTfKeyPanel::TRow& row = m_keys.Rows[static_cast<size_t>(k)];
        QSignalBlocker block(KeyFieldCmb[k]);
        const int index = row.Found ? KeyFieldCmb[k]->findText(row.Text) : -1;
        KeyFieldCmb[k]->setCurrentIndex(index);
        KeyFieldCmb[k]->setEditText(row.Text);
        KeyFieldCmb[k]->setEnabled(row.Enabled && !m_readOnly);
        QSignalBlocker blockValue(ValueEdit[k]);
        ValueEdit[k]->setText(row.Value);
        ValueEdit[k]->setEnabled(row.ValueEnabled && !m_readOnly);
    }
    HideKeyColumns->setChecked(m_keys.HideKeyColumns);
    HideKeyColumns->setEnabled(m_keys.ModesEnabled);
    KeyPrefixChkBx->setChecked(m_keys.Prefix);
    KeyPrefixChkBx->setEnabled(m_keys.PrefixEnabled);
}

void TTfEditForm::KeyFieldChanged(int k)
{
    for (int j = 0; j < 4; ++j)
        m_keys.Rows[static_cast<size_t>(j)].Value = ValueEdit[j]->text();
    m_keys.Prefix = KeyPrefixChkBx->isChecked();
    m_keys.HideKeyColumns = HideKeyColumns->isChecked();
    m_keys.Rows[static_cast<size_t>(k)].Text = KeyFieldCmb[k]->currentText();
    m_keys.FieldChanged(k, m_tblItem ? &m_tblInfo : nullptr);
    ShowKeys();
    MarkModified();
}

bool TTfEditForm::IsModified() const
{
    return SaveBtn->isEnabled();
}

void TTfEditForm::MarkModified()
{
    if (m_tracking && !m_readOnly && !SaveBtn->isEnabled())
        SaveBtn->setEnabled(true);
}

TTfPageChecks TTfEditForm::PageChecks()
{
    TTfPageChecks checks;
    // The tree page shows its own message and focus: a silent fault here.
    checks.Tree = [this] {
        TTfEditFault f;
        if (!TreePage->Check(false)) {
            f.Failed = true;
            f.Page = TTfEditPage::Trees;
            f.Focus = TTfEditFocus::PageOwn;
        }
        return f;
    };
    checks.Column = [this] {
        ReadColumnControls();
        return m_col.Check();
    };
    checks.OrderIndex = [this] {
        ReadOrderView();
        TTfEditFault f = m_ord.Check();
        if (f)
            QTimer::singleShot(0, OrderIndexCmb, [this] { OrderIndexCmb->setFocus(); });
        return f;
    };
    // The button check shows its own message and focus: a silent fault here.
    checks.ToolButton = [this] {
        TTfEditFault f;
        if (!CommitToolButton()) {
            f.Failed = true;
            f.Page = TTfEditPage::Tools;
            f.Focus = TTfEditFocus::PageOwn;
        }
        return f;
    };
    return checks;
}

bool TTfEditForm::Report(const TTfEditFault& fault)
{
    if (!fault)
        return true;
    {
        QSignalBlocker block(TfPage);
        TfPage->setCurrentIndex(static_cast<int>(fault.Page));
        m_lastPage = TfPage->currentIndex();
    }
    if (fault.Page == TTfEditPage::Columns)
        ColumnPage->setCurrentIndex(static_cast<int>(fault.SubPage));
    if (!fault.Text.isEmpty()) {
        if (fault.Information)
            ShowOwnedMessageBox(this, fault.Text, fault.Caption, MB_OK | MB_ICONINFORMATION);
        else
            ShowOwnedMessageBox(this, fault.Text, fault.Caption, MB_OK | MB_ICONHAND);
    }
    QWidget* focus = nullptr;
    switch (fault.Focus) {
    case TTfEditFocus::Alias: focus = TfAliasEdit; break;
    case TTfEditFocus::Table: focus = TblAliasEdit; break;
    case TTfEditFocus::CalendarField: focus = edCLDDateField; break;
    case TTfEditFocus::MemoField: focus = edMemoField; break;
    case TTfEditFocus::ColumnField: focus = ColFieldNameCmb; break;
    case TTfEditFocus::ColumnFormula: focus = FldCalcExprEdit; break;
    case TTfEditFocus::LinkGroup: focus = LookupGroupNoEdit; break;
    case TTfEditFocus::LookupTable: focus = LookupFieldTblEdit; break;
    case TTfEditFocus::KeyFields: focus = KeyFieldsEdit; break;
    case TTfEditFocus::LookupResultField: focus = LookupResultFieldCmb; break;
    case TTfEditFocus::LookupKeyFields: focus = LookupKeyFieldsEdit; break;
    default: break;
    }
    if (focus)
        focus->setFocus();
    return false;
}

bool TTfEditForm::CheckColumn()
{
    ReadColumnControls();
    return Report(m_col.Check());
}

bool TTfEditForm::CheckAndSave()
{
    TTfItemPtr own = m_info.Item.lock();
    if (!Report(CheckTfBeforeSave(GeneralValues(), !TblAliasEdit->text().isEmpty(), m_tblItem ? &m_tblInfo : nullptr,
                                  m_man, own.get(), PageChecks())))
        return false;
    LeaveColumn(false);
    if (!SaveOrder())
        return false;
    StorePages();
    if (!CheckOrderKeys())
        return false;
    try {
        m_man.SaveTfInfo(m_info, true);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
        SaveBtn->setEnabled(true);
        return false;
    }
    SaveBtn->setEnabled(false);
    m_saved = true;
    return true;
}

bool TTfEditForm::ConfirmClose()
{
    if (!IsModified())
        return true;
    TTfItemPtr item = m_info.Item.lock();
    const bool isNew = item ? item->New : m_info.IsNew();
    const int answer = ShowOwnedMessageBox(
        this, isNew ? QStringLiteral("Сохранить описание формы?") : QStringLiteral("Сохранить изменения формы?"),
        QStringLiteral("Внимание"), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDYES)
        return CheckAndSave();
    if (answer == IDNO)
        return true;
    CheckColumn();
    return false;
}

int TTfEditForm::HelpContext() const
{
    return TfEditHelpContext(static_cast<TTfEditPage>(TfPage->currentIndex()),
                             static_cast<TTfColumnSubPage>(ColumnPage->currentIndex()));
}

void TTfEditForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        OpenHtmlHelp(this, FrameworkHelpFileName(), HH_HELP_CONTEXT, HelpContext());
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        CancelBtn->click();
        return;
    }
    if (!m_readOnly && (event->key() == Qt::Key_Insert || event->key() == Qt::Key_Delete)) {
        const bool insert = event->key() == Qt::Key_Insert;
        if (CondList->hasFocus()) {
            CondListKey(event->key());
            return;
        }
        if (OrderList->hasFocus()) {
            // Insert adds even while "&Добавить" is off.
            if (insert && SaveOrder()) {
                m_ord.Add();
                OrderList->blockSignals(true);
                OrderList->clear();
                OrderList->addItems(TfOrderLines(m_info));
                OrderList->setCurrentRow(m_ord.Current);
                OrderList->blockSignals(false);
                PutOrderView();
                MarkModified();
            } else if (!insert) {
                DelOrderBtn->click();
            }
            return;
        }
        if (TotlList->hasFocus()) {
            (insert ? NewTotlBtn : DelTotlBtn)->click();
            return;
        }
    }
    if (ColumnList->hasFocus() && !m_readOnly) {
        if (event->key() == Qt::Key_Insert) {
            NewColumn();
            return;
        }
        if (event->key() == Qt::Key_Delete && DelColBtn->isEnabled()) {
            DeleteColumn();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void TTfEditForm::closeEvent(QCloseEvent* event)
{
    // The title bar's close asks nothing.
    event->accept();
    setResult(QDialog::Rejected);
    QDialog::closeEvent(event);
}

// ---- General page commands ------------------------------------------------------

void TTfEditForm::ChooseTable()
{
    TblAliasEdit->setFocus();
    TTblMan& tables = m_man.Tables ? *m_man.Tables : GlobalTblMan();
    TTblItemPtr chosen = tables.SelectTable(this, QString(), AliasOfDisplayText(TblAliasEdit->text()));
    if (!chosen)
        return;
    m_tblItem = chosen;
    TblAliasEdit->setText(TableDisplayText(*chosen));
    m_fieldsPending = true;
    LeaveColumn(false);
    TTfGeneralValues v = GeneralValues();
    TakeTfTable(v, m_info.IsNew(), chosen->TblInfo->Alias, chosen->TblInfo->Caption);
    TfTitleEdit->setText(v.Caption);
    TfAliasEdit->setText(v.Alias);
    StorePages();
    LoadPages();
    m_tracking = true;
    SaveBtn->setEnabled(true);
}

void TTfEditForm::EditReports()
{
    QString text = m_info.ReportTemplates;
    if (EditReportTemplateList(this, text, m_info.TblAlias, m_info.Alias, QString())) {
        m_info.ReportTemplates = text;
        MarkModified();
    }
}

void TTfEditForm::ChooseScreenForm()
{
    try {
        QString name = m_info.ScreenForms;
        if (TService<ITfScreenFormChooser>::Get().Call(name)) {
            m_info.ScreenForms = name;
            MarkModified();
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTfEditForm::ChoosePrintForms()
{
    try {
        QString list = m_info.PrintForms;
        if (TService<ITfPrintFormsChooser>::Get().Call(list, m_info, QString())) {
            m_info.PrintForms = list;
            MarkModified();
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTfEditForm::EditExportRights()
{
    const int kind = AskChoice(QStringLiteral("Разграничение доступа"), QString(),
                               QStringLiteral("выгрузка в Excel\nвыгрузка в DBF\nвыгрузка в CSV"), 0, 0,
                               QStringLiteral(" Выберите вид выгрузки "));
    if (kind < 0)
        return;
    const TTfExportRight right = TfExportRight(m_info, kind);
    QString list = *right.List;
    const int mode = EditAccessList(TfExportRightsCaption(TfAliasEdit->text()), right.Feature, *right.Mode, list);
    if (mode == -1)
        return;
    *right.Mode = mode;
    *right.List = list;
    MarkModified();
}

void TTfEditForm::ChooseCalendarField()
{
    if (!m_tblItem)
        return;
    TTblField* field = SelectTableField(m_tblInfo, this, edCLDDateField->text());
    if (!field)
        return;
    if (field->FieldType != 2) {
        ShowErrorBox(QStringLiteral("Допускается использовать только поля типа Дата"), QStringLiteral("Ошибка"));
        return;
    }
    edCLDDateField->setText(field->FieldName);
}

void TTfEditForm::ChooseMemoField()
{
    try {
        PickMemoField();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTfEditForm::PickMemoField()
{
    if (!m_tblItem)
        return;
    QStringList pieces;
    const QString text = edMemoField->text();
    if (!text.trimmed().isEmpty())
        SplitText(text, pieces, QStringLiteral(";"));
    TTblField* field = SelectTableField(m_tblInfo, this, pieces.size() > 1 ? pieces.last() : text);
    if (!field)
        return;
    if (!IsTfMemoFieldType(*field)) {
        ShowOwnedMessageBox(this, QStringLiteral("Допускается указывать только тестовые поля"), QStringLiteral(" "),
                            MB_OK | MB_ICONHAND);
        return;
    }
    bool listed = false;
    for (const QString& p : pieces)
        listed = listed || p.compare(field->FieldName, Qt::CaseInsensitive) == 0;
    if (listed) {
        if (pieces.size() > 1)
            ShowOwnedMessageBox(this, QStringLiteral("Выбранное поле уже есть в списке"), QStringLiteral(" "),
                                MB_OK | MB_ICONHAND);
        return;
    }
    if (pieces.isEmpty()) {
        edMemoField->setText(field->FieldName);
        return;
    }
    const int choice = AskChoice(QStringLiteral("Выбрано поле с расшифовкой"), QString(),
                                 QStringLiteral("добавить поле в список полей\nзаменить список этим полем"), 0);
    if (choice == 0)
        edMemoField->setText(text + QStringLiteral(";") + field->FieldName);
    else if (choice == 1)
        edMemoField->setText(field->FieldName);
}

void TTfEditForm::FilterRequestClicked()
{
    if (cbFilterReg->isChecked()) {
        SetCombo(TotalsMode, 0);
        TotalsMode->setEnabled(false);
        UseServerFilter->setChecked(true);
        UseServerFilter->setEnabled(false);
    } else {
        if (!TotalsMode->isEnabled()) {
            TotalsMode->setEnabled(true);
            SetCombo(TotalsMode, m_info.TotalsByLoop ? 1 : 0);
        }
        UseServerFilter->setEnabled(true);
        UseServerFilter->setChecked(false);
    }
    MarkModified();
}

// ---- Columns ----------------------------------------------------------------------

void TTfEditForm::PutColumnControls()
{
    const bool tracking = m_tracking;
    m_tracking = false;
    const TTfColumnControls& c = m_col.C;
    const bool on = c.On;
    const bool edit = on && !m_readOnly;
    ColNameEdit->setText(c.Name);
    ColNameEdit->setEnabled(on);
    for (int k = 0; k < 4; ++k) {
        QSignalBlocker block(KindBtn[k]);
        KindBtn[k]->setAutoExclusive(false);
        KindBtn[k]->setChecked(on && c.Kind == k);
        KindBtn[k]->setAutoExclusive(true);
        KindBtn[k]->setEnabled(on);
    }
    const bool fieldKind = on && (c.Kind == 0 || c.Kind == 3);
    ColFieldNameCmb->setCurrentIndex(fieldKind ? ColFieldNameCmb->findData(c.FieldName) : -1);
    ColFieldNameCmb->setEnabled(fieldKind);
    ReadOnlyChkBx->setChecked(on && c.ReadOnly);
    ReadOnlyChkBx->setEnabled(on && (c.Kind == 0 || c.Kind == 2));
    LVChkBx->setVisible(c.Kind == 3);
    LVChkBx->setChecked(c.Kind == 3 && c.AllowedValueChoice);
    FldCalcExprEdit->setText(c.Kind == 1 ? c.Formula : QString());
    FldCalcExprEdit->setEnabled(on && c.Kind == 1);
    FldCalcExprWizardBtn->setEnabled(edit && c.Kind == 1);
    FldCalcExprCheckBtn->setEnabled(edit && c.Kind == 1);
    SetCombo(FldCalcTypeCmb, c.Kind == 1 ? c.ResultType : -1);
    FldCalcTypeCmb->setEnabled(on && c.Kind == 1);
    FldCalcLenEdit->setText(c.ResultLengthText);
    FldCalcLenEdit->setEnabled(on && c.Kind == 1 && c.ResultType == 1);
    LookupTblGroup->setVisible(c.Kind == 2);
    if (c.Kind == 2)
        ShowLookupTable();
    ColLookupVisibleChkBx->setChecked(c.LookupVisible);
    ColLookupVisibleChkBx->setEnabled(on && CanLookup->isChecked());
    ColHiddenChkBx->setChecked(c.HiddenInEdit);
    ColHiddenChkBx->setEnabled(on);
    // Look.
    ColWidthEdit->setText(c.WidthText);
    ColAlignCmb->setCurrentIndex(on ? ColAlignCmb->findData(c.Alignment) : -1);
    {
        QSignalBlocker block(ColTitleEdit);
        ColTitleEdit->setPlainText(c.TitleLines.join(QLatin1Char('\n')));
    }
    QTextOption option = ColTitleEdit->document()->defaultTextOption();
    option.setAlignment(c.TitleAlignment == 0 ? Qt::AlignLeft
                                              : (c.TitleAlignment == 1 ? Qt::AlignRight : Qt::AlignHCenter));
    ColTitleEdit->document()->setDefaultTextOption(option);
    for (int i = 0; i < 3; ++i) {
        TitleAlignBtn[i]->setAutoExclusive(false);
        TitleAlignBtn[i]->setChecked(on && c.TitleAlignment == i);
        TitleAlignBtn[i]->setAutoExclusive(true);
    }
    ColFormatEdit->setText(c.DisplayFormat);
    ColFormatForNullEdit->setText(c.NullFormat);
    ColFormatForNegEdit->setText(c.NegativeFormat);
    ColEditFormatEdit->setText(c.EditFormat);
    cbLongTextAsHint->setChecked(c.LongTextAsHint);
    for (QWidget* w : {static_cast<QWidget*>(ColWidthEdit), static_cast<QWidget*>(ColAlignCmb),
                       static_cast<QWidget*>(ColTitleEdit), static_cast<QWidget*>(ColFormatEdit),
                       static_cast<QWidget*>(ColFormatForNullEdit), static_cast<QWidget*>(ColFormatForNegEdit),
                       static_cast<QWidget*>(ColEditFormatEdit), static_cast<QWidget*>(cbLongTextAsHint),
                       static_cast<QWidget*>(TitleAlignBtn[0]), static_cast<QWidget*>(TitleAlignBtn[1]),
                       static_cast<QWidget*>(TitleAlignBtn[2])})
        w->setEnabled(on);
    // Validity: only table-field columns.
    const bool validity = on && c.ValidityOn;
    for (int i = 0; i < 3; ++i) {
        UniqBtn[i]->setAutoExclusive(false);
        UniqBtn[i]->setChecked(c.Unique == i);
        UniqBtn[i]->setAutoExclusive(true);
        UniqBtn[i]->setEnabled(validity);
    }
    UniqErrorMsgEdit->setText(c.UniqueMessage);
    UniqErrorMsgEdit->setEnabled(validity && c.UniqueMessageEnabled);
    cbUseTrim->setChecked(c.UniqueTrim);
    cbUseTrim->setEnabled(validity && c.UniqueMessageEnabled);
    ColRangeChkBx->setChecked(c.RangeCheck);
    ColRangeChkBx->setEnabled(validity);
    ColRangeBeginEdit->setText(c.RangeFrom);
    ColRangeEndEdit->setText(c.RangeTo);
    RangeCheckErrorMsgEdit->setText(c.RangeMessage);
    for (QLineEdit* e : {ColRangeBeginEdit, ColRangeEndEdit, RangeCheckErrorMsgEdit})
        e->setEnabled(validity && c.RangeCheck);
    ColVerifyExprChkBx->setChecked(c.VerifyCheck);
    ColVerifyExprChkBx->setEnabled(validity);
    ColVerifyExprEdit->setText(c.VerifyExpr);
    ColVerifyErrMsgEdit->setText(c.VerifyMessage);
    ColVerifyExprEdit->setEnabled(validity && c.VerifyCheck);
    ColVerifyErrMsgEdit->setEnabled(validity && c.VerifyCheck);
    ColVerifyExprWizardBtn->setEnabled(validity && c.VerifyCheck && !m_readOnly);
    ColVerifyExprCheckBtn->setEnabled(validity && c.VerifyCheck && !m_readOnly);
    LookupGroupNoEdit->setText(c.LinkGroupText);
    LookupGroupNoEdit->setEnabled(on && c.LinkGroupEnabled);
    // Special settings by kind.
    const bool values[8] = {c.LookupEvent,     c.ChangeEvent,     c.ValidateEvent,     c.CalcEvent,
                            c.ProcLookupEvent, c.ProcChangeEvent, c.ProcValidateEvent, c.ProcHyperlinkEvent};
    for (int i = 0; i < 8; ++i) {
        EventBox[i]->setChecked(values[i]);
        bool enabled = on;
        if (c.Kind == 1)
            enabled = on && (i == 3 || i == 7);
        else if (c.Kind == 2)
            enabled = on && (i == 0 || i == 3 || i == 7);
        else if (c.Kind == 3)
            enabled = on && i == 7;
        EventBox[i]->setEnabled(enabled);
    }
    CustCalcFieldNameEdit->setText(c.CalcName);
    CustCalcFieldNameEdit->setEnabled(on);
    const bool listOn = on && !m_readOnly;
    DelColBtn->setEnabled(listOn);
    DelAllColBtn->setEnabled(listOn);
    ColMovUpBtn->setEnabled(listOn);
    ColMovDownBtn->setEnabled(listOn);
    m_tracking = tracking;
}

void TTfEditForm::ReadColumnControls()
{
    TTfColumnControls& c = m_col.C;
    if (!c.On)
        return;
    c.Name = ColNameEdit->text();
    c.FieldName = ColFieldNameCmb->currentIndex() < 0 ? QString() : ColFieldNameCmb->currentData().toString();
    c.FieldComboHasLines = ColFieldNameCmb->count() > 0;
    c.ReadOnly = ReadOnlyChkBx->isChecked();
    c.AllowedValueChoice = LVChkBx->isChecked();
    c.Formula = FldCalcExprEdit->text();
    c.ResultType = ComboCode(FldCalcTypeCmb);
    c.ResultLengthText = FldCalcLenEdit->text();
    if (c.Kind == 2) {
        c.LookupTable = AliasOfDisplayText(LookupFieldTblEdit->text());
        c.KeyFields = KeyFieldsEdit->text();
        c.LookupKeyFields = LookupKeyFieldsEdit->text();
        c.LookupResultField = GetComboField(LookupResultFieldCmb);
        c.ReadOnly = cbLookupReadOnly->isChecked();
        c.HyperlinkToCard = cbHypeLinkToCard->isChecked();
        c.HyperlinkForm = AliasOfDisplayText(edHyperLinkToCard->text());
    }
    c.LookupVisible = ColLookupVisibleChkBx->isChecked();
    c.HiddenInEdit = ColHiddenChkBx->isChecked();
    c.WidthText = ColWidthEdit->text();
    c.Alignment = ComboCode(ColAlignCmb);
    const QString title = ColTitleEdit->toPlainText();
    c.TitleLines = title.isEmpty() ? QStringList() : title.split(QLatin1Char('\n'));
    c.TitleAlignment = TitleAlignBtn[0]->isChecked() ? 0 : (TitleAlignBtn[1]->isChecked() ? 1 : 2);
    c.DisplayFormat = ColFormatEdit->text();
    c.NullFormat = ColFormatForNullEdit->text();
    c.NegativeFormat = ColFormatForNegEdit->text();
    c.EditFormat = ColEditFormatEdit->text();
    c.LongTextAsHint = cbLongTextAsHint->isChecked();
    c.Unique = UniqBtn[1]->isChecked() ? 1 : (UniqBtn[2]->isChecked() ? 2 : 0);
    c.UniqueMessage = UniqErrorMsgEdit->text();
    c.UniqueTrim = cbUseTrim->isChecked();
    c.RangeCheck = ColRangeChkBx->isChecked();
    c.RangeFrom = ColRangeBeginEdit->text();
    c.RangeTo = ColRangeEndEdit->text();
    c.RangeMessage = RangeCheckErrorMsgEdit->text();
    c.VerifyCheck = ColVerifyExprChkBx->isChecked();
    c.VerifyExpr = ColVerifyExprEdit->text();
    c.VerifyMessage = ColVerifyErrMsgEdit->text();
    c.LinkGroupText = LookupGroupNoEdit->text();
    bool* values[8] = {&c.LookupEvent,     &c.ChangeEvent,     &c.ValidateEvent,     &c.CalcEvent,
                       &c.ProcLookupEvent, &c.ProcChangeEvent, &c.ProcValidateEvent, &c.ProcHyperlinkEvent};
    for (int i = 0; i < 8; ++i)
        *values[i] = EventBox[i]->isChecked();
    c.CalcName = CustCalcFieldNameEdit->text();
}

bool TTfEditForm::LeaveColumn(bool check)
{
    if (!m_shown || m_readOnly)
        return true;
    ReadColumnControls();
    if (check && !Report(m_col.Check()))
        return false;
    m_col.Store(*m_shown);
    StoreLinkPages();
    return true;
}

void TTfEditForm::ShowColumn(int row)
{
    if (m_shown && m_shown != m_info.Columns.GetItem(row))
        LeaveColumn(false);
    const bool tracking = m_tracking;
    m_tracking = false;
    m_shown = m_info.Columns.GetItem(row);
    m_col.ReadOnlyMode = m_readOnly;
    m_col.Show(m_shown);
    m_col.C.FieldComboHasLines = ColFieldNameCmb->count() > 0;
    PutColumnControls();
    ShowLinkPages();
    if (!m_shown)
        ColumnPage->setCurrentIndex(0);
    UpdateColumnButtons();
    m_tracking = tracking;
}

void TTfEditForm::UpdateColumnButtons()
{
    const int row = ColumnList->currentRow();
    const bool edit = !m_readOnly && m_shown;
    ColMovUpBtn->setEnabled(edit && row > 0);
    ColMovDownBtn->setEnabled(edit && row >= 0 && row + 1 < ColumnList->count());
}

void TTfEditForm::UpdateFixedColumns()
{
    const TTfFixedColumns f = BoundTfFixedColumns(m_info.Columns.Count(), QString::number(FixedColEdit->value()));
    QSignalBlocker block(FixedColEdit);
    FixedColEdit->setMaximum(std::max(0, f.Maximum));
    FixedColEdit->setValue(f.Value);
    FixedColEdit->setEnabled(f.Enabled && !m_readOnly);
}

void TTfEditForm::NewColumn()
{
    LeaveColumn(false);
    m_info.Columns.Add();
    ColumnList->addItem(QString());
    ColumnList->setCurrentRow(ColumnList->count() - 1);
    ShowColumn(ColumnList->count() - 1);
    UpdateFixedColumns();
    ColumnPage->setCurrentIndex(0);
    ColFieldNameCmb->setFocus();
    MarkModified();
}

void TTfEditForm::DeleteColumn()
{
    const int row = ColumnList->currentRow();
    if (row < 0)
        return;
    if (ShowOwnedMessageBox(this, ColumnList->currentItem()->text(), QStringLiteral("Удалить колонку?"),
                            MB_YESNO | MB_ICONQUESTION) != IDYES) {
        CheckColumn();
        return;
    }
    m_shown = nullptr;
    m_imp.Forget();
    m_info.Columns.Delete(row);
    {
        QSignalBlocker block(ColumnList);
        delete ColumnList->takeItem(row);
    }
    if (ColumnList->count() == 0) {
        ColumnPage->setCurrentIndex(0);
        ShowColumn(-1);
    } else {
        const int next = std::min(row, ColumnList->count() - 1);
        QSignalBlocker block(ColumnList);
        ColumnList->setCurrentRow(next);
        ShowColumn(next);
    }
    UpdateFixedColumns();
    ColumnsChanged(2, QString(), QString());
    MarkModified();
}

void TTfEditForm::AddAllColumns()
{
    if (ShowOwnedMessageBox(this, QStringLiteral("Для каждого поля таблицы будет добавлена колонка.\nПродолжить?"),
                            QStringLiteral("Внимание"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    LeaveColumn(false);
    const int first = m_info.Columns.Count();
    const int added = AddAllTfColumns(m_info, m_tblInfo);
    {
        QSignalBlocker block(ColumnList);
        for (int i = first; i < m_info.Columns.Count(); ++i)
            ColumnList->addItem(m_info.Columns.GetItem(i)->Caption);
        // Nothing added: the column shown stays selected.
        if (added > 0)
            ColumnList->setCurrentRow(first);
    }
    if (added > 0) {
        ShowColumn(first);
        ColumnsChanged(1, QString(), QString());
    }
    UpdateFixedColumns();
    MarkModified();
}

void TTfEditForm::DeleteAllColumns()
{
    if (ShowOwnedMessageBox(this, QStringLiteral("Удалить все колонки?"), QStringLiteral("Внимание"),
                            MB_YESNO | MB_ICONQUESTION) != IDYES) {
        CheckColumn();
        return;
    }
    m_shown = nullptr;
    m_imp.Forget();
    m_info.Columns.Clear();
    {
        QSignalBlocker block(ColumnList);
        ColumnList->clear();
    }
    ShowColumn(-1);
    UpdateFixedColumns();
    ColumnsChanged(2, QString(), QString());
    MarkModified();
}

void TTfEditForm::MoveColumn(int step)
{
    const int row = ColumnList->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= ColumnList->count())
        return;
    LeaveColumn(false);
    m_info.Columns.Move(row, to);
    {
        QSignalBlocker block(ColumnList);
        QListWidgetItem* item = ColumnList->takeItem(row);
        ColumnList->insertItem(to, item);
        ColumnList->setCurrentRow(to);
    }
    m_shown = m_info.Columns.GetItem(to);
    UpdateColumnButtons();
    MarkModified();
}

void TTfEditForm::KindClicked(int kind)
{
    if (!m_shown)
        return;
    ReadColumnControls();
    StoreLinkPages();
    // A lookup-table column links to table forms only.
    if (kind == 2 && m_shown->ColumnKind != 2)
        m_shown->LookupSource = 0;
    m_col.SwitchKind(*m_shown, kind);
    PutColumnControls();
    ShowLinkPages();
    if (kind == 3 && !m_col.C.FieldName.isEmpty()) {
        const TTblField* field = m_tblInfo.FindField(m_col.C.FieldName);
        if (field && !field->HasValueList)
            ShowOwnedMessageBox(this, QStringLiteral("Данное поле не содержит списка допустимых значений"),
                                QStringLiteral("Ошибка"), MB_OK);
    }
    MarkModified();
}

bool TTfEditForm::FormulaTool(bool build, QString& text, int* type)
{
    // Outside the compatibility mode formulas also know the form's own
    // computed columns, by the names its data set gives them.
    if (m_info.LookupCompat)
        return build ? EditTblExpression(m_tblInfo, text, type, this) : CheckTblExpression(m_tblInfo, text, type, nullptr);
    return build ? EditTblExpression(m_tblInfo, text, type, this, m_info, m_man.Tables)
                 : CheckTblExpression(m_tblInfo, text, type, nullptr, m_info, m_man.Tables);
}

void TTfEditForm::FieldChosen()
{
    if (!m_shown || ColFieldNameCmb->currentIndex() < 0)
        return;
    const TTblField* field = m_tblInfo.FindField(ColFieldNameCmb->currentData().toString());
    if (!field)
        return;
    ReadColumnControls();
    const QString oldField = m_shown->FieldName;
    if (m_col.C.Kind == 3 && !field->HasValueList)
        ShowOwnedMessageBox(this, QStringLiteral("Данное поле не содержит списка допустимых значений"),
                            QStringLiteral("Ошибка"), MB_OK);
    m_col.FieldChosen(*field, [this] {
        return ShowOwnedMessageBox(this, QStringLiteral("Изменить заголовок колонки?"), QStringLiteral("Внимание"),
                                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    });
    PutColumnControls();
    if (QListWidgetItem* item = ColumnList->currentItem())
        item->setText(m_col.C.Name);
    // The automatic conditions follow the columns.
    if (oldField != field->FieldName && m_info.FilterAllColumns) {
        m_shown->FieldName = field->FieldName;
        m_shown->Caption = m_col.C.Name;
        ColumnsChanged(oldField.isEmpty() ? 1 : 0, oldField, field->FieldName);
    }
    MarkModified();
}

// ---- The catalogue's editor window ----------------------------------------------

namespace {

class TTfEditorService : public ITableFormEditor {
public:
    bool Edit(TTfMan& man, QObject* owner, TTfInfo& info, bool readOnly, bool& saved) override
    {
        TTfEditForm form(man, info, readOnly, qobject_cast<QWidget*>(owner));
        const bool accepted = form.exec() == QDialog::Accepted;
        saved = form.Saved();
        return accepted;
    }
};
TTfEditorService g_tfEditor;

// The description command of a table-form window: a change is a description
// stored, not merely a window closed with OK.
class TTfFormEditorHook : public ITfFormEditor {
public:
    bool Call(QObject* owner, const TTfItemPtr& item) override
    {
        bool saved = false;
        GlobalTfMan().EditTfInfo(owner, item, false, nullptr, &saved);
        return saved;
    }
};
TTfFormEditorHook g_formEditorHook;

} // namespace

void RegisterTfEditWindow()
{
    TService<ITableFormEditor>::Register(&g_tfEditor);
    TService<ITfFormEditor>::Register(&g_formEditorHook);
}

void ReleaseTfEditWindow()
{
    TService<ITableFormEditor>::Unregister(&g_tfEditor);
    TService<ITfFormEditor>::Unregister(&g_formEditorHook);
}
