/*
 * Edits one band of a report and its items in a dialog, with a TXRBandEditModel behind it that
 * holds the data and decides what may be stored. ShowLine fills the widgets, ItemsListClick makes
 * the chosen row the model's Current item and shows it, and LineInput and ItemInput read the
 * widgets back for the model to store. When the model refuses a value, Refused leads the user to
 * the field. Rows of ItemsList stand for the items of WorkLine by index, so whatever adds, moves
 * or removes one must do the same to the other.
 */
#include "reportswin/XRBandEditForm.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "commonwin/Help.h"
#include "commonwin/PlatformHelpers.h"
#include "reports/XRInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Asks for the text of a text item; the caller runs it and reads Memo afterwards, since the dialog
// itself hands nothing back but the result code.
TGetTextForm::TGetTextForm(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Введите текст элемента"));
    resize(360, 200);
    auto* layout = new QVBoxLayout(this);
    Memo = new QPlainTextEdit;
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Memo, 1);
    auto* buttons = new QHBoxLayout;
    OkButton = new QPushButton(QStringLiteral("OK"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"));
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Centred on the primary screen, not on the owner. The size set above is needed here: half of
    // it is taken from the screen's centre to get the top left corner.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// ---------------------------------------------------------------------------

TXREditForm2::TXREditForm2(TXRBandEditModel& model, QWidget* owner) : QDialog(owner), m_model(model)
{
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget;
    layout->addWidget(Pages, 1);

    // "Определение полосы"
    auto* linePage = new QWidget;
    auto* lineForm = new QFormLayout(linePage);
    NameEdit = new QLineEdit;
    lineForm->addRow(QStringLiteral("Название:"), NameEdit);
    chbSeparators = new QCheckBox(QStringLiteral("печатать разделительные линии"));
    chbFrame = new QCheckBox(QStringLiteral("печатать рамку таблицы"));
    chbTopLine = new QCheckBox(QStringLiteral("печатать линию сверху"));
    chbBottomLine = new QCheckBox(QStringLiteral("печатать линию снизу"));
    for (QCheckBox* c : {chbSeparators, chbFrame, chbTopLine, chbBottomLine})
        lineForm->addRow(c);
    // The order counts: ShowLine fills these switches and LineInput reads them by the same indexes
    // 0 to 4.
    const char* footer[5] = {"итоги по всем записям  (без учета фильтра)", "не подводить итоги под группой из одной строки",
                             "не подводить итоги под пустой группой", "не подводить итоги в конце отчета",
                             "не подводить итоги если все суммы нулевые"};
    for (int i = 0; i < 5; ++i) {
        FooterSwitches[i] = new QCheckBox(QString::fromUtf8(footer[i]));
        lineForm->addRow(FooterSwitches[i]);
    }
    Pages->addTab(linePage, QStringLiteral("Определение полосы"));

    // "Список элементов полосы"
    auto* itemsPage = new QWidget;
    auto* itemsLayout = new QHBoxLayout(itemsPage);
    auto* listBox = new QVBoxLayout;
    ItemsList = new QListWidget;
    listBox->addWidget(ItemsList, 1);
    NewItemBtn = new QPushButton(QStringLiteral("Новый"));
    DelItemBtn = new QPushButton(QStringLiteral("Удалить"));
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(NewItemBtn);
    listButtons->addWidget(DelItemBtn);
    listBox->addLayout(listButtons);
    itemsLayout->addLayout(listBox, 2);

    ItemPages = new QTabWidget;
    auto* itemDef = new QWidget;
    auto* itemDefForm = new QFormLayout(itemDef);
    ItemNameEdit = new QLineEdit;
    itemDefForm->addRow(QStringLiteral("Название:"), ItemNameEdit);
    auto* sourceRow = new QHBoxLayout;
    ItemDataColRbtn = new QRadioButton(QStringLiteral("колонка отчета"));
    ItemDataExprRbtn = new QRadioButton(QStringLiteral("выражение"));
    sourceRow->addWidget(ItemDataColRbtn);
    sourceRow->addWidget(ItemDataExprRbtn);
    itemDefForm->addRow(sourceRow);
    auto* exprRow = new QHBoxLayout;
    ItemExprEdit = new QLineEdit;
    ItemExprWizardBtn = new QToolButton;
    ItemExprWizardBtn->setText(QStringLiteral("f(x)"));
    ItemExprWizardBtn->setToolTip(QStringLiteral("Конструктор"));
    ItemExprCheckBtn = new QToolButton;
    ItemExprCheckBtn->setText(QStringLiteral("✓"));
    ItemExprCheckBtn->setToolTip(QStringLiteral("Проверить"));
    exprRow->addWidget(ItemExprEdit, 1);
    exprRow->addWidget(ItemExprWizardBtn);
    exprRow->addWidget(ItemExprCheckBtn);
    itemDefForm->addRow(exprRow);
    auto* calc = new QGroupBox(QStringLiteral(" Вычисление "));
    auto* calcLayout = new QVBoxLayout(calc);
    // The index of a button is the item's Method. Methods 3 and 4 can be chosen just for an
    // expression, so they are enabled and disabled together with the expression field.
    const char* calcTexts[5] = {"итог по всем записям группы", "по произвольной записи группы",
                                "по первым записям из каждой строки", "по колонкам", "по итогам"};
    for (int i = 0; i < 5; ++i) {
        // The group box becomes the parent of these five, which makes them exclusive among
        // themselves and apart from the column/expression pair above.
        CalcRbtn[i] = new QRadioButton(QString::fromUtf8(calcTexts[i]));
        calcLayout->addWidget(CalcRbtn[i]);
    }
    itemDefForm->addRow(calc);
    ItemPages->addTab(itemDef, QStringLiteral("Определение элемента"));
    auto* itemView = new QWidget;
    auto* itemViewForm = new QFormLayout(itemView);
    AlignCmb = new QComboBox;
    // The position in the list is the item's AlignCode; with no item shown the index is -1.
    for (const char* text : {"по умолчанию", "влево", "вправо", "по центру"})
        AlignCmb->addItem(QString::fromUtf8(text));
    itemViewForm->addRow(QStringLiteral("Выравнивание:"), AlignCmb);
    FmtEdit = new QLineEdit;
    FmtForNullEdit = new QLineEdit;
    FmtForNegEdit = new QLineEdit;
    itemViewForm->addRow(QStringLiteral("Основной:"), FmtEdit);
    itemViewForm->addRow(QStringLiteral("Для нул. знач.:"), FmtForNullEdit);
    itemViewForm->addRow(QStringLiteral("Для отрицат.:"), FmtForNegEdit);
    ColDecLabel = new QCheckBox(QStringLiteral("Округлять:"));
    DecEdit = new QLineEdit;
    DecEdit->setMaximumWidth(50);
    itemViewForm->addRow(ColDecLabel, DecEdit);
    chbBold = new QCheckBox(QStringLiteral("жирный"));
    chbItalic = new QCheckBox(QStringLiteral("курсив"));
    chbUnderline = new QCheckBox(QStringLiteral("подчеркнутый"));
    auto* fonts = new QHBoxLayout;
    for (QCheckBox* c : {chbBold, chbItalic, chbUnderline})
        fonts->addWidget(c);
    itemViewForm->addRow(fonts);
    ItemPages->addTab(itemView, QStringLiteral("Вид на печати"));
    auto* itemSpecial = new QWidget;
    auto* itemSpecialForm = new QFormLayout(itemSpecial);
    ItemIDEdit = new QLineEdit;
    itemSpecialForm->addRow(QStringLiteral("ID элемента:"), ItemIDEdit);
    ItemPages->addTab(itemSpecial, QStringLiteral("Спец. настройка"));
    itemsLayout->addWidget(ItemPages, 3);

    ColumnsGrBx = new QGroupBox(QStringLiteral(" Колонки отчета "));
    auto* columnsLayout = new QVBoxLayout(ColumnsGrBx);
    ColumnsList = new QListWidget;
    columnsLayout->addWidget(ColumnsList, 1);
    CheckColmBtn = new QPushButton(QStringLiteral("Присоединить"));
    ClearColmBtn = new QPushButton(QStringLiteral("Освободить"));
    CreatTotalByColmBtn = new QPushButton(QStringLiteral("Добавить итог по колонке"));
    CreatTextByColmBtn = new QPushButton(QStringLiteral("Вставить текстовый элемент"));
    for (QPushButton* b : {CheckColmBtn, ClearColmBtn, CreatTotalByColmBtn, CreatTextByColmBtn}) {
        // They come alive through SetColumnButtons, once the column group has the focus and the
        // model has said what the selected column allows.
        b->setEnabled(false);
        columnsLayout->addWidget(b);
    }
    itemsLayout->addWidget(ColumnsGrBx, 2);
    Pages->addTab(itemsPage, QStringLiteral("Список элементов полосы"));

    auto* special = new QWidget;
    auto* specialForm = new QFormLayout(special);
    LineIDEdit = new QLineEdit;
    specialForm->addRow(QStringLiteral("Идентификатор полосы:"), LineIDEdit);
    Pages->addTab(special, QStringLiteral("Спец. настройка"));

    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("OK"));
    CancelBtn = new QPushButton(QStringLiteral("Отмена"));
    CancelBtn->setProperty("ModalResult", 2);
    HelpBtn = new QPushButton(QStringLiteral("Справка"));
    buttons->addStretch();
    for (QPushButton* b : {OkBtn, CancelBtn, HelpBtn}) {
        // Keeps Enter pressed in a field from setting off one of these three buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    resize(860, 520);

    connect(OkBtn, &QPushButton::clicked, this, &TXREditForm2::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TXREditForm2::CancelBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this,
            [this] { OpenHtmlHelp(this, FrameworkHelpFileName(), HH_HELP_CONTEXT, 56); });
    // This fires for row changes made by code as well as by the user. Code that changes rows and
    // calls ItemsListClick itself blocks the signal first, or the item would be shown twice or
    // from a half-changed list.
    connect(ItemsList, &QListWidget::currentRowChanged, this, [this] { ItemsListClick(); });
    connect(NewItemBtn, &QPushButton::clicked, this, &TXREditForm2::NewItemBtnClick);
    // The button has the deletion confirmed; CreatTextByColmBtnClick passes false to take back an
    // item it has just made.
    connect(DelItemBtn, &QPushButton::clicked, this, [this] { DelItemBtnClick(true); });
    connect(ColumnsList, &QListWidget::currentRowChanged, this, [this] { ColumnsListClick(); });
    connect(ColumnsList, &QListWidget::itemDoubleClicked, this, [this] { ToggleColumn(); });
    connect(CheckColmBtn, &QPushButton::clicked, this, &TXREditForm2::ToggleColumn);
    connect(ClearColmBtn, &QPushButton::clicked, this, &TXREditForm2::ToggleColumn);
    connect(CreatTotalByColmBtn, &QPushButton::clicked, this, &TXREditForm2::CreatTotalByColmBtnClick);
    connect(CreatTextByColmBtn, &QPushButton::clicked, this, &TXREditForm2::CreatTextByColmBtnClick);
    // The signals used from here on for marking changes (textEdited, clicked, activated) come from
    // the user and not from setText or setChecked, so filling the form does not mark the band as
    // changed. A connection to textChanged would break that.
    connect(ItemNameEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (ItemsList->currentItem())
            ItemsList->currentItem()->setText(text);
        DataChanged();
    });
    for (QLineEdit* e : {NameEdit, LineIDEdit, ItemExprEdit, FmtEdit, FmtForNullEdit, FmtForNegEdit, ItemIDEdit, DecEdit})
        connect(e, &QLineEdit::textEdited, this, [this] { DataChanged(); });
    for (QCheckBox* c : {chbSeparators, chbFrame, chbTopLine, chbBottomLine, chbBold, chbItalic, chbUnderline})
        connect(c, &QCheckBox::clicked, this, [this] { DataChanged(); });
    for (QCheckBox* c : FooterSwitches)
        connect(c, &QCheckBox::clicked, this, [this] { DataChanged(); });
    for (QRadioButton* r : CalcRbtn)
        connect(r, &QRadioButton::clicked, this, [this] { DataChanged(); });
    connect(AlignCmb, &QComboBox::activated, this, [this] { DataChanged(); });
    connect(ColDecLabel, &QCheckBox::clicked, this, [this](bool on) {
        // Ticking brings back the number of decimals held by the item, so 2 shows as "2";
        // unticking empties the field.
        DecEdit->setEnabled(on && ColDecLabel->isEnabled());
        DecEdit->setText(on && m_model.Current ? QString::number(m_model.Current->Decimals) : QString());
        DataChanged();
    });
    // Going from expression to column. The typed expression is kept in the item while the field is
    // emptied, so that going back can put it in again. A click on the button already chosen finds
    // Source 0 and leaves the item as it is.
    connect(ItemDataColRbtn, &QRadioButton::clicked, this, [this] {
        TXRTotalItem* item = m_model.Current;
        if (item && item->Source == 1) {
            item->Expression = ItemExprEdit->text().trimmed();
            item->Source = 0;
            // Methods 3 and 4 do not go with a column, so the choice falls back to 2 while the
            // item remembers the old one. With 4 checked, the button moves to 2 and Method becomes
            // 4; the expression button then checks 4 again.
            for (int kind : {3, 4})
                if (CalcRbtn[kind]->isChecked()) {
                    CalcRbtn[2]->setChecked(true);
                    item->Method = uint8_t(kind);
                }
        }
        ItemExprEdit->clear();
        for (QWidget* w : std::initializer_list<QWidget*>{ItemExprEdit, ItemExprWizardBtn, ItemExprCheckBtn, CalcRbtn[3],
                                                          CalcRbtn[4]})
            w->setEnabled(false);
        DataChanged();
    });
    // The way back: the fields are enabled first, then the expression and a method of 3 or 4 are
    // restored from the item. Other methods need no restoring, as their buttons stay usable for
    // both sources.
    connect(ItemDataExprRbtn, &QRadioButton::clicked, this, [this] {
        for (QWidget* w : std::initializer_list<QWidget*>{ItemExprEdit, ItemExprWizardBtn, ItemExprCheckBtn, CalcRbtn[3],
                                                          CalcRbtn[4]})
            w->setEnabled(!m_model.ViewOnly);
        TXRTotalItem* item = m_model.Current;
        if (item && item->Source == 0) {
            ItemExprEdit->setText(item->Expression);
            item->Source = 1;
            if (item->Method == 3 || item->Method == 4)
                CalcRbtn[item->Method]->setChecked(true);
        }
        DataChanged();
    });
    connect(ItemExprWizardBtn, &QToolButton::clicked, this, [this] {
        if (!m_model.Current)
            return;
        m_model.Current->Name = ItemNameEdit->text();
        // The method is read from the buttons and not from the item, because the choice on the
        // screen may not be stored yet; with none checked it counts as 0.
        int method = 0;
        for (int i = 0; i < 5; ++i)
            if (CalcRbtn[i]->isChecked())
                method = i;
        // The scope object has to live until EditFormula returns, since the call uses its Mode and
        // its group. When it has no group of its own, the model's group serves.
        TMakeTempGroup scope(m_model.Info, m_model.Group, m_model.WorkLine, method);
        QString text = ItemExprEdit->text();
        if (m_model.Info.EditFormula(m_model.Source, text, this, scope.Mode,
                                     scope.Group() ? scope.Group() : &m_model.Group))
            ItemExprEdit->setText(text);
    });
    // An empty expression is not checked. A formula that fails gets the focus back, and one that
    // passes marks the model as changed even if nothing was typed, so that OK goes on to store the
    // item.
    connect(ItemExprCheckBtn, &QToolButton::clicked, this, [this] {
        const QString text = ItemExprEdit->text().trimmed();
        if (text.isEmpty() || !m_model.Current)
            return;
        int method = 0;
        for (int i = 0; i < 5; ++i)
            if (CalcRbtn[i]->isChecked())
                method = i;
        // The same scope as for the wizard, so both judge the formula against the same group and
        // method.
        TMakeTempGroup scope(m_model.Info, m_model.Group, m_model.WorkLine, method);
        int type = 255;
        if (m_model.Info.CheckFormula(m_model.Source, text, &type, nullptr, scope.Mode,
                                      scope.Group() ? scope.Group() : &m_model.Group)) {
            // Worked out again when the item is stored.
            if (m_model.Current->ValueType != 255)
                m_model.Current->ValueType = 255;
            m_model.Changed = true;
        } else {
            ItemExprEdit->setFocus();
        }
    });
    // The filter stores the shown item when the items list gets the focus and handles the keys of
    // both lists.
    ItemsList->installEventFilter(this);
    ColumnsList->installEventFilter(this);
    // The column group as a whole gains and loses the focus: moving between
    // the list and its buttons is neither; another window taking the focus
    // (a dialog of this one) is not leaving the group either.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Switching to another program gives no new widget, which is not leaving; coming back
        // gives no old one, which counts as entering, so the buttons are worked out anew.
        const bool wasIn = old && ColumnsGrBx->isAncestorOf(old);
        const bool isIn = now && ColumnsGrBx->isAncestorOf(now);
        if (isIn && !wasIn && (!old || old->window() == this))
            ColumnsGrBxEnter();
        else if (wasIn && !isIn && now && now->window() == this)
            ColumnsGrBxExit();
    });

    ShowLine();
    // The page is the one Finish left in the model; a number outside the three pages is brought to
    // the nearest, so 5 opens page 2.
    Pages->setCurrentIndex(std::clamp(m_model.PageIndex, 0, 2));
    if (m_model.PageIndex == 0)
        NameEdit->setFocus();
    if (m_model.ViewOnly) {
        // Done after ShowLine, so the lock falls on a filled form. Cancel and help are enabled
        // again because a viewer still has to close the window and read the help.
        SetFormReadOnly(this);
        CancelBtn->setEnabled(true);
        HelpBtn->setEnabled(true);
        for (QPushButton* b : {CheckColmBtn, ClearColmBtn, CreatTotalByColmBtn, CreatTextByColmBtn})
            b->hide();
        // Without the filters Delete, Enter and Space no longer change anything in the lists, and
        // dropping the double click closes the last way to attach a column from the list.
        ColumnsList->removeEventFilter(this);
        ItemsList->removeEventFilter(this);
        ColumnsList->disconnect(SIGNAL(itemDoubleClicked(QListWidgetItem*)));
    }
}

void TXREditForm2::DataChanged()
{
    m_model.MarkChanged();
}

// Fills the whole form from the model. The model prepares itself first, because the settings,
// items and columns are read from it afterwards; Loaded stays false until the form is complete.
void TXREditForm2::ShowLine()
{
    m_model.ShowLine();
    m_model.Loaded = false;
    setWindowTitle(m_model.Caption());
    const TXRLineInput line = m_model.LineSettings();
    NameEdit->setText(line.Name);
    LineIDEdit->setText(line.ID);
    chbSeparators->setChecked(line.Separators);
    chbFrame->setChecked(line.Frame);
    chbTopLine->setChecked(line.TopLine);
    chbBottomLine->setChecked(line.BottomLine);
    const bool values[5] = {line.AllRecords, line.NoOneLine, line.NoEmpty, line.NoAtEnd, line.NoWhenZero};
    for (int i = 0; i < 5; ++i) {
        // Shown for a footer band alone, but filled for the other kinds too, since LineInput reads
        // them regardless of the kind.
        FooterSwitches[i]->setVisible(m_model.IsFooter());
        FooterSwitches[i]->setChecked(values[i]);
    }
    {
        // Emptying the list changes its current row, which would call ItemsListClick while rows
        // and items do not match.
        const QSignalBlocker block(ItemsList);
        ItemsList->clear();
        for (int i = 0; i < m_model.WorkLine.Count(); ++i)
            ItemsList->addItem(m_model.WorkLine.GetItem(i)->Name);
    }
    PaintColumns();
    if (ItemsList->count()) {
        // The row is set in silence and the handler called by hand, so the first item is shown
        // exactly once.
        const QSignalBlocker block(ItemsList);
        ItemsList->setCurrentRow(0);
        ItemsListClick();
    } else {
        // A band without items has no current one; StoreItem and the OK and cancel handlers test
        // for this null.
        m_model.Current = nullptr;
        EnableItemControls(false);
    }
    m_model.Loaded = true;
}

// Builds the column list anew from Columns and Occupant, which run in parallel. The arrow marks a
// column of the current item, the tick a column taken by some item. With A held by the current
// item, B by another and C free, the lines are "► A  ✓", "   B  ✓" and "   C". It must be called
// after a change of Current or of an occupant.
void TXREditForm2::PaintColumns()
{
    const QSignalBlocker block(ColumnsList);
    // Read before clearing, which loses the selection; a -1 here selects nothing again at the end.
    const int row = ColumnsList->currentRow();
    ColumnsList->clear();
    for (std::size_t i = 0; i < m_model.Columns.size(); ++i) {
        const TXRTotalItem* occupant = m_model.Occupant[i];
        const QString mark = occupant && occupant == m_model.Current ? QStringLiteral("► ") : QStringLiteral("   ");
        auto* item = new QListWidgetItem(mark + m_model.Columns[i]->HeaderItem->Description +
                                             (occupant ? QStringLiteral("  ✓") : QString()),
                                         ColumnsList);
        if (occupant)
            item->setBackground(palette().alternateBase());
    }
    ColumnsList->setCurrentRow(row);
}

// Turning off also empties the fields, so a caller that still has an item to show, as in view
// mode, must call ShowItem afterwards.
void TXREditForm2::EnableItemControls(bool on)
{
    if (!on) {
        for (QLineEdit* e : {ItemNameEdit, ItemIDEdit, ItemExprEdit, FmtEdit, FmtForNullEdit, FmtForNegEdit, DecEdit})
            e->clear();
        for (QRadioButton* r : {ItemDataColRbtn, ItemDataExprRbtn, CalcRbtn[0], CalcRbtn[1], CalcRbtn[2], CalcRbtn[3],
                                CalcRbtn[4]}) {
            // An exclusive radio button cannot be unchecked from code while it is the checked one,
            // so exclusiveness is lifted for a moment.
            r->setAutoExclusive(false);
            r->setChecked(false);
            r->setAutoExclusive(true);
        }
        AlignCmb->setCurrentIndex(-1);
        for (QCheckBox* c : {chbBold, chbItalic, chbUnderline, ColDecLabel})
            c->setChecked(false);
        for (QWidget* w : std::initializer_list<QWidget*>{ItemExprEdit, ItemExprWizardBtn, ItemExprCheckBtn,
                                                          CalcRbtn[3], CalcRbtn[4]})
            w->setEnabled(false);
    }
    // The expression fields and methods 3 and 4 are left out on purpose: whether they may be used
    // depends on the item's source, which ShowItem knows.
    for (QWidget* w : std::initializer_list<QWidget*>{ItemDataColRbtn, ItemDataExprRbtn, CalcRbtn[0], CalcRbtn[1],
                                                      CalcRbtn[2], ItemNameEdit, ItemIDEdit, FmtEdit, FmtForNullEdit,
                                                      FmtForNegEdit, ColDecLabel, AlignCmb, chbBold, chbItalic,
                                                      chbUnderline, DelItemBtn})
        w->setEnabled(on);
    DecEdit->setEnabled(on && ColDecLabel->isChecked());
}

// Puts the values the model gives for the item into the fields. The enabled state is settled here
// too where it hangs on the item: expression fields by its source, decimals by its rounding.
void TXREditForm2::ShowItem(TXRTotalItem* item)
{
    const TXRTotalItemInput input = m_model.ShowItem(*item);
    ItemIDEdit->setText(input.ID);
    ItemNameEdit->setText(input.Name);
    (input.Source == 1 ? ItemDataExprRbtn : ItemDataColRbtn)->setChecked(true);
    ItemExprEdit->setText(input.Expression);
    for (QWidget* w : std::initializer_list<QWidget*>{ItemExprEdit, ItemExprWizardBtn, ItemExprCheckBtn, CalcRbtn[3],
                                                      CalcRbtn[4]})
        w->setEnabled(input.Source == 1 && !m_model.ViewOnly);
    // A method outside the five buttons is brought to the nearest, so 7 checks button 4 and the
    // array is not overrun.
    CalcRbtn[std::clamp(input.Method, 0, 4)]->setChecked(true);
    AlignCmb->setCurrentIndex(input.AlignCode);
    FmtEdit->setText(input.Format);
    FmtForNullEdit->setText(input.ZeroFormat);
    FmtForNegEdit->setText(input.NegativeFormat);
    ColDecLabel->setChecked(input.Round);
    ColDecLabel->setEnabled(!m_model.ViewOnly);
    DecEdit->setText(input.DecimalsText);
    DecEdit->setEnabled(input.Round && !m_model.ViewOnly);
    chbBold->setChecked(input.Bold);
    chbItalic->setChecked(input.Italic);
    chbUnderline->setChecked(input.Underline);
}

// Makes the selected row the current item and shows it. It overwrites the fields without storing
// them, so unsaved input has to be stored before the row changes; a row with no item behind it is
// ignored.
void TXREditForm2::ItemsListClick()
{
    const int row = ItemsList->currentRow();
    if (row < 0 || row >= m_model.WorkLine.Count())
        return;
    // The old value is put back at the end instead of true, because ShowLine calls this while its
    // own loading is still going on.
    const bool loaded = m_model.Loaded;
    m_model.Loaded = false;
    EnableItemControls(!m_model.ViewOnly);
    m_model.Current = m_model.WorkLine.GetItem(row);
    ShowItem(m_model.Current);
    // Needs the new Current, which decides where the arrow goes.
    PaintColumns();
    const int first = m_model.FirstIndex(m_model.Current);
    // An item tied to no column gives a negative index and leaves the column selection where it
    // was. The signal is blocked so that the column buttons are not worked out by this move.
    if (first >= 0) {
        const QSignalBlocker block(ColumnsList);
        ColumnsList->setCurrentRow(first);
    }
    m_model.Loaded = loaded;
}

TXRLineInput TXREditForm2::LineInput() const
{
    TXRLineInput line;
    line.ID = LineIDEdit->text();
    line.Name = NameEdit->text();
    line.Separators = chbSeparators->isChecked();
    line.Frame = chbFrame->isChecked();
    line.TopLine = chbTopLine->isChecked();
    line.BottomLine = chbBottomLine->isChecked();
    // The indexes follow the order in which the constructor made the switches.
    line.AllRecords = FooterSwitches[0]->isChecked();
    line.NoOneLine = FooterSwitches[1]->isChecked();
    line.NoEmpty = FooterSwitches[2]->isChecked();
    line.NoAtEnd = FooterSwitches[3]->isChecked();
    line.NoWhenZero = FooterSwitches[4]->isChecked();
    return line;
}

// Reads the fields as they stand, without checks. With no item shown, Source, Method and AlignCode
// come out as -1, the state EnableItemControls(false) leaves behind.
TXRTotalItemInput TXREditForm2::ItemInput() const
{
    TXRTotalItemInput item;
    item.ID = ItemIDEdit->text();
    item.Name = ItemNameEdit->text();
    item.Source = ItemDataExprRbtn->isChecked() ? 1 : ItemDataColRbtn->isChecked() ? 0 : -1;
    item.Expression = ItemExprEdit->text();
    item.Method = -1;
    for (int i = 0; i < 5; ++i)
        if (CalcRbtn[i]->isChecked())
            item.Method = i;
    item.AlignCode = AlignCmb->currentIndex();
    item.Format = FmtEdit->text();
    item.ZeroFormat = FmtForNullEdit->text();
    item.NegativeFormat = FmtForNegEdit->text();
    item.Round = ColDecLabel->isChecked();
    item.DecimalsText = DecEdit->text();
    item.Bold = chbBold->isChecked();
    item.Italic = chbItalic->isChecked();
    item.Underline = chbUnderline->isChecked();
    return item;
}

// Leads the user to the field the model refused. The pages are turned before the focus is set, as
// a field on a hidden page could not show it. An ID proposed by the model is put into the field
// and marked as a change, but not stored: the user has to confirm again.
void TXREditForm2::Refused(const TXRPageStore& stored)
{
    switch (TXRBandControl(stored.Control)) {
    case TXRBandControl::LineID:
        Pages->setCurrentIndex(int(TXRBandPage::Special));
        if (!stored.ProposedID.isEmpty()) {
            LineIDEdit->setText(stored.ProposedID);
            DataChanged();
        }
        LineIDEdit->setFocus();
        break;
    // The other refusals concern the current item; its inner page comes with the answer, and a
    // control that is neither the ID nor the decimals means the expression.
    default:
        Pages->setCurrentIndex(int(TXRBandPage::Items));
        ItemPages->setCurrentIndex(stored.Page);
        if (!stored.ProposedID.isEmpty()) {
            ItemIDEdit->setText(stored.ProposedID);
            DataChanged();
        }
        (stored.Control == int(TXRBandControl::ItemID)       ? ItemIDEdit
         : stored.Control == int(TXRBandControl::Decimals) ? DecEdit
                                                             : ItemExprEdit)
            ->setFocus();
        break;
    }
}

// Hands the shown item to the model. True also when there is nothing to store, with no item or in
// view mode. On false the user has already been led to the field, so callers simply stop.
bool TXREditForm2::StoreItem()
{
    if (!m_model.Current || m_model.ViewOnly)
        return true;
    const TXRPageStore stored = m_model.StoreItem(ItemInput());
    if (!stored.Ok)
        Refused(stored);
    return stored.Ok;
}

void TXREditForm2::NewItemBtnClick()
{
    // The shown item is stored first, because the fields are about to be filled with the new one.
    if (!StoreItem())
        return;
    m_model.NewItem();
    ItemsList->addItem(m_model.Current->Name);
    // The row change calls ItemsListClick, which fills the fields; no call by hand is needed here.
    ItemsList->setCurrentRow(ItemsList->count() - 1);
    ItemPages->setCurrentIndex(0);
    ItemNameEdit->setFocus();
}

void TXREditForm2::DelItemBtnClick(bool ask)
{
    const int row = ItemsList->currentRow();
    if (row < 0)
        return;
    bool deleted = false;
    // The model may leave the item in place, and then the list must stay untouched as well.
    m_model.DeleteItem(m_model.Current, ask, &deleted);
    if (!deleted)
        return;
    {
        const QSignalBlocker block(ItemsList);
        // takeItem gives up ownership of the row, so it is deleted here. The signal is blocked
        // because taking the row out moves the selection.
        delete ItemsList->takeItem(row);
    }
    if (!ItemsList->count()) {
        EnableItemControls(false);
        PaintColumns();
        return;
    }
    // The next item takes the place of the deleted one, or the last if there is none after it:
    // deleting row 3 of 4 leaves 3 rows and selects min(3, 2) = 2.
    ItemsList->setCurrentRow(std::min(row, ItemsList->count() - 1));
    // Called by hand because the row number may be the same as before, and then no signal comes
    // although the item is another.
    ItemsListClick();
}

void TXREditForm2::SetColumnButtons(const TXRBandEditModel::ColumnButtons& buttons)
{
    CheckColmBtn->setEnabled(buttons.Attach);
    ClearColmBtn->setEnabled(buttons.Release);
    CreatTotalByColmBtn->setEnabled(buttons.Total);
    CreatTextByColmBtn->setEnabled(buttons.Text);
}

void TXREditForm2::ColumnsGrBxEnter()
{
    ColumnsFocused = true;
    // The selected row has not changed on entering, so the list sends no signal and the buttons
    // are worked out here.
    ColumnsListClick();
}

void TXREditForm2::ColumnsGrBxExit()
{
    ColumnsFocused = false;
    PaintColumns();
    // An empty set of buttons: outside the group the column actions are not offered.
    SetColumnButtons({});
}

void TXREditForm2::ColumnsListClick()
{
    if (m_model.ViewOnly)
        return;
    // The model decides from the row what can be done with the column; the row may be -1 when none
    // is selected.
    SetColumnButtons(m_model.ColumnClick(ColumnsList->currentRow()));
}

// Attaches the selected column to the current item or frees it, whichever the model finds fitting.
// Both buttons, the double click and the keys end here, so the conditions are tested again. A
// refusal beeps, and the buttons are refreshed either way.
void TXREditForm2::ToggleColumn()
{
    if (m_model.ViewOnly || !m_model.Current)
        return;
    const int n = ColumnsList->currentRow();
    TXRBandEditModel::ColumnButtons buttons;
    // Taken before the call, since afterwards the item no longer tells which row it came from.
    const int before = m_model.Current->Index();
    if (!m_model.ToggleColumn(n, &buttons))
        QApplication::beep();
    SetColumnButtons(buttons);
    // The item may have moved among the others.
    const int after = m_model.Current->Index();
    if (after != before) {
        const QSignalBlocker block(ItemsList);
        // The row is taken out and put in at the new index, which already counts the list without
        // it: from 1 to 3, row 1 is removed and the row inserted at 3 ends up at 3. The fields
        // need no refilling, as the item shown is the same.
        QListWidgetItem* row = ItemsList->takeItem(before);
        ItemsList->insertItem(after, row);
        ItemsList->setCurrentRow(after);
    }
    PaintColumns();
}

void TXREditForm2::CreatTotalByColmBtnClick()
{
    if (!StoreItem())
        return;
    // The column is noted before the new item is shown, because ItemsListClick can move the column
    // selection.
    const int n = ColumnsList->currentRow();
    ColumnsList->setFocus();
    if (!m_model.CreateTotalByColumn(n))
        return;
    // The model chooses the place of the new item, which need not be the last, so the row is put
    // at the item's own index.
    ItemsList->insertItem(m_model.Current->Index(), m_model.Current->Name);
    {
        const QSignalBlocker block(ItemsList);
        ItemsList->setCurrentRow(m_model.Current->Index());
    }
    ItemsListClick();
    ItemPages->setCurrentIndex(0);
    SetColumnButtons({false, true, false, false});
}

// The item is made first and its text asked for afterwards, so a cancelled text means deleting the
// item again.
void TXREditForm2::CreatTextByColmBtnClick()
{
    if (!StoreItem())
        return;
    const int n = ColumnsList->currentRow();
    TXRTotalItem* item = m_model.CreateTextByColumn(n);
    if (!item)
        return;
    {
        const QSignalBlocker block(ItemsList);
        ItemsList->insertItem(item->Index(), item->Name);
        ItemsList->setCurrentRow(item->Index());
    }
    // Makes the new item the current one. The taking back below relies on this, as DelItemBtnClick
    // removes the selected row and the model's current item.
    ItemsListClick();
    ItemPages->setCurrentIndex(0);
    QString text;
    bool accepted = false;
    // When AskText is set it supplies the text in place of the dialog.
    if (AskText) {
        accepted = AskText(text);
    } else {
        TGetTextForm dialog(this);
        accepted = dialog.exec() == QDialog::Accepted;
        text = dialog.Memo->toPlainText();
    }
    // A cancelled text, or one the formula cannot hold, takes the item back.
    if (!accepted || !m_model.SetItemText(item, text)) {
        // No question is asked, since the user has just cancelled or given a text that cannot be
        // used.
        DelItemBtnClick(false);
        // Deleting has shown another item and may have moved the column selection, so the column
        // the user started from is selected again and its buttons refreshed.
        ColumnsList->setCurrentRow(n);
        ColumnsListClick();
        return;
    }
    // The row was added before the text was known; it now takes the name the item has after
    // SetItemText, and the fields are filled again.
    ItemsList->currentItem()->setText(item->Name);
    ItemsListClick();
    SetColumnButtons({false, true, false, false});
}

// The one way out of the dialog. The flag goes up before done, so that reject and closeEvent do
// not start the cancel question again; the open page is left in the model for the constructor to
// use.
void TXREditForm2::Finish(int result)
{
    m_closing = true;
    m_model.PageIndex = std::min(Pages->currentIndex(), 2);
    done(result);
}

void TXREditForm2::OkBtnClick()
{
    // With nothing changed the fields are not read or checked, and the dialog still answers
    // Accepted.
    if (!m_model.Changed || m_model.ViewOnly) {
        Finish(QDialog::Accepted);
        return;
    }
    TXRTotalItemInput item = ItemInput();
    // The band and its shown item go to the model together, the item as null when there is none. A
    // refusal keeps the dialog open.
    const TXRPageStore stored = m_model.StoreLine(LineInput(), m_model.Current ? &item : nullptr);
    if (stored.Ok)
        Finish(QDialog::Accepted);
    else
        Refused(stored);
}

void TXREditForm2::CancelBtnClick()
{
    if (m_model.ViewOnly) {
        Finish(QDialog::Rejected);
        return;
    }
    TXRTotalItemInput item = ItemInput();
    TXRPageStore refusal;
    // True means the dialog may close. Its result then depends on whether the model still counts
    // as changed: Accepted if so, Rejected if not. On false the window stays, and a refused value
    // is shown as it is after OK.
    if (m_model.AskSave(LineInput(), m_model.Current ? &item : nullptr, &refusal)) {
        Finish(m_model.Changed ? QDialog::Accepted : QDialog::Rejected);
        return;
    }
    if (!refusal.Ok)
        Refused(refusal);
}

// Escape comes here in a QDialog; it is sent through the cancel button so that changes are asked
// about and not dropped. Finish closes with done and does not come back through here.
void TXREditForm2::reject()
{
    if (!m_closing)
        CancelBtnClick();
}

void TXREditForm2::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // The event is refused first, as the user may choose to stay; if the answer is to leave,
    // Finish closes the dialog itself.
    event->ignore();
    CancelBtnClick();
}

// Returning true keeps a handled key from going further, so Enter in the column list toggles the
// column and does not reach the dialog.
bool TXREditForm2::eventFilter(QObject* watched, QEvent* event)
{
    // The list gets the focus before a click in it selects another row, so the edits are stored
    // while their item is still the current one.
    if (event->type() == QEvent::FocusIn && watched == ItemsList)
        StoreItem();
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The key follows the button: with no item to delete the button is disabled and the key
        // goes on to the list.
        if (watched == ItemsList && key == Qt::Key_Delete && DelItemBtn->isEnabled()) {
            DelItemBtnClick(true);
            return true;
        }
        if (watched == ColumnsList && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
            ToggleColumn();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
