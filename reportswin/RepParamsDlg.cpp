/*
 * Two parameter dialogs built in code. The first edits the definitions: each user edit goes at
 * once through Defs, while the list box shows the names by the same index. The second asks for
 * values before a report is built: its constructor gathers the rows and loads the last used
 * values, the grid holds the text while the user types, and done() hands it to Ask and to the
 * history on OK. AskReportParams decides whether the second dialog has to be shown.
 */
#include "reportswin/RepParamsDlg.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "printforms/FQPrmHist.h"
#include "reports/XRInfo.h"
#include "reports/XRParams.h"
#include "reports/XReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Takes the text from the program's own Exception type when the error is one; the pointer cast
// gives null for other types, whose what() is then read as UTF-8.
QString HistoryErrorText(const std::exception& e)
{
    const auto* own = dynamic_cast<const Exception*>(&e);
    return own ? own->Message() : QString::fromUtf8(e.what());
}

}  // namespace

// ---------------------------------------------------------------------------
// Definitions

TfmRepPrmsDlg::TfmRepPrmsDlg(QWidget* owner, bool readOnly, TXRParams* params)
    : QDialog(owner), Defs(params, readOnly)
{
    setWindowTitle(QStringLiteral("Параметры отчета"));
    auto* layout = new QHBoxLayout(this);
    gbList = new QGroupBox(QStringLiteral(" Список параметров "), this);
    auto* listLayout = new QVBoxLayout(gbList);
    lbParamList = new QListWidget(gbList);
    lbParamList->installEventFilter(this);
    listLayout->addWidget(lbParamList);
    layout->addWidget(gbList);

    auto* right = new QVBoxLayout();
    gbProps = new QGroupBox(QStringLiteral(" Свойства параметра "), this);
    auto* form = new QFormLayout(gbProps);
    edParamName = new QLineEdit(gbProps);
    edParamName->setMaxLength(15);
    edParamName->installEventFilter(this);
    cbParamType = new QComboBox(gbProps);
    cbParamType->addItems(ParamTypeCaptions());
    edDefaultValue = new QLineEdit(gbProps);
    edParamDesc = new QLineEdit(gbProps);
    cbVisible = new QCheckBox(QStringLiteral("Скрытый параметр"), gbProps);
    form->addRow(QStringLiteral("Имя:"), edParamName);
    form->addRow(QStringLiteral("Тип:"), cbParamType);
    form->addRow(QStringLiteral("Значение:"), edDefaultValue);
    form->addRow(QStringLiteral("Описание:"), edParamDesc);
    form->addRow(QString(), cbVisible);
    right->addWidget(gbProps);
    auto* buttons = new QHBoxLayout();
    bnNew = new QPushButton(QStringLiteral("Новый"), this);
    bnDelete = new QPushButton(QStringLiteral("Удалить"), this);
    bnOk = new QPushButton(QStringLiteral("Закрыть"), this);
    buttons->addWidget(bnNew);
    buttons->addWidget(bnDelete);
    buttons->addStretch();
    buttons->addWidget(bnOk);
    right->addStretch();
    right->addLayout(buttons);
    layout->addLayout(right);
    // Disabled until FormCreate knows whether there is a parameter to edit and a params object to
    // add to.
    for (QWidget* w : {static_cast<QWidget*>(edParamName), static_cast<QWidget*>(cbParamType),
                       static_cast<QWidget*>(edDefaultValue), static_cast<QWidget*>(edParamDesc),
                       static_cast<QWidget*>(bnNew), static_cast<QWidget*>(bnDelete)})
        w->setEnabled(false);

    connect(lbParamList, &QListWidget::itemClicked, this, &TfmRepPrmsDlg::lbParamListClick);
    connect(bnNew, &QPushButton::clicked, this, &TfmRepPrmsDlg::bnNewClick);
    connect(bnDelete, &QPushButton::clicked, this, &TfmRepPrmsDlg::bnDeleteClick);
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
    // textEdited, activated and clicked fire on user input only, so the setters called by
    // ShowParam and SetPropsEnabled don't write back into Defs. Signals such as textChanged would
    // turn every change of selection into an edit.
    connect(edParamName, &QLineEdit::textEdited, this, &TfmRepPrmsDlg::edParamNameChange);
    connect(edParamName, &QLineEdit::editingFinished, this, &TfmRepPrmsDlg::edParamNameExit);
    connect(cbParamType, &QComboBox::activated, this, &TfmRepPrmsDlg::cbParamTypeChange);
    connect(edDefaultValue, &QLineEdit::textEdited, this, &TfmRepPrmsDlg::edDefaultValueChange);
    connect(edParamDesc, &QLineEdit::textEdited, this, &TfmRepPrmsDlg::edParamDescChange);
    connect(cbVisible, &QCheckBox::clicked, this, &TfmRepPrmsDlg::cbVisibleClick);
    FormCreate();
}

// Runs at the end of the constructor, since it fills widgets that must exist by then. List rows
// are added in Defs order, and the other methods rely on row i being parameter i.
void TfmRepPrmsDlg::FormCreate()
{
    if (Defs.Count() > 0) {
        for (int i = 0; i < Defs.Count(); ++i)
            lbParamList->addItem(Defs.At(i)->Name);
        lbParamList->setCurrentRow(0);
        // setCurrentRow doesn't raise itemClicked, so the parameter is selected in Defs by hand
        // before ShowParam reads Defs.Current.
        Defs.Select(0);
        SetPropsEnabled(true);
        ShowParam();
    } else {
        SetPropsEnabled(false);
    }
    bnNew->setEnabled(Defs.Params != nullptr);
}

// Applies read-only mode over what FormCreate enabled. Disabling the group box disables the fields
// in it whatever their own state, but the two buttons lie outside it and need their own tests.
void TfmRepPrmsDlg::showEvent(QShowEvent* event)
{
    gbProps->setEnabled(!Defs.ReadOnly);
    bnNew->setEnabled(!Defs.ReadOnly && Defs.Params);
    bnDelete->setEnabled(!Defs.ReadOnly && Defs.Count() > 0);
    QDialog::showEvent(event);
}

void TfmRepPrmsDlg::SetPropsEnabled(bool enabled)
{
    // Without a parameter the fields are emptied too, so that values of a deleted one don't stay
    // in view; index -1 leaves the type box blank.
    if (!enabled) {
        edParamName->clear();
        edDefaultValue->clear();
        edParamDesc->clear();
        cbParamType->setCurrentIndex(-1);
    }
    for (QWidget* w : {static_cast<QWidget*>(bnDelete), static_cast<QWidget*>(edParamName),
                       static_cast<QWidget*>(cbParamType), static_cast<QWidget*>(edDefaultValue),
                       static_cast<QWidget*>(edParamDesc)})
        w->setEnabled(enabled);
}

void TfmRepPrmsDlg::ShowParam()
{
    const TXRParam* param = Defs.Current;
    if (!param)
        return;
    // Filling the fields is not an edit: the flag is put back to what it was before, so looking
    // through parameters doesn't mark the definitions as changed.
    const bool modified = Defs.Modified;
    edParamName->setText(param->Name);
    // The type number is used directly as the combo index, so the order of ParamTypeCaptions()
    // must follow the type numbers.
    cbParamType->setCurrentIndex(param->Type);
    edDefaultValue->setText(param->Value);
    edParamDesc->setText(param->Description);
    // The box says "hidden" while the parameter stores Visible, hence the negation: Visible =
    // false shows a tick. cbVisibleClick passes the box state unchanged because SetHidden takes
    // the same sense as the box.
    cbVisible->setChecked(!param->Visible);
    Defs.Modified = modified;
}

// Also called directly after a deletion, because only a mouse click on an item raises the signal
// it is connected to.
void TfmRepPrmsDlg::lbParamListClick()
{
    if (lbParamList->count() == 0)
        return;
    Defs.Select(lbParamList->currentRow());
    ShowParam();
}

void TfmRepPrmsDlg::bnNewClick()
{
    SetPropsEnabled(true);
    TXRParam* param = Defs.NewParam();
    if (!param)
        return;
    lbParamList->addItem(param->Name);
    // The new name goes to the end of the list and is selected there; ShowParam then shows
    // Defs.Current, which NewParam must have set to the same parameter.
    lbParamList->setCurrentRow(lbParamList->count() - 1);
    ShowParam();
    edParamName->setFocus();
}

void TfmRepPrmsDlg::bnDeleteClick()
{
    const int row = lbParamList->currentRow();
    if (row < 0)
        return;
    if (ShowOwnedMessageBox(this, QStringLiteral("Удалить параметр ") + edParamName->text() + u'?',
                            QStringLiteral("Внимание"), MB_YESNO | MB_ICONQUESTION) == IDNO)
        return;
    // DeleteAt answers the index to select next, negative when none is left. The index counts
    // after the removal, so the list row has to go before setCurrentRow(next).
    const int next = Defs.DeleteAt(row);
    // takeItem only detaches the item and passes ownership to the caller, so it must be deleted
    // here.
    delete lbParamList->takeItem(row);
    if (next < 0) {
        SetPropsEnabled(false);
        return;
    }
    lbParamList->setCurrentRow(next);
    lbParamListClick();
}

void TfmRepPrmsDlg::edParamNameChange()
{
    Defs.SetName(edParamName->text());
}

// The definition follows each keystroke through edParamNameChange, but the list caption is renewed
// only when editing ends.
void TfmRepPrmsDlg::edParamNameExit()
{
    if (QListWidgetItem* item = lbParamList->currentItem()) {
        item->setText(edParamName->text());
        lbParamList->setCurrentItem(item);
    }
}

void TfmRepPrmsDlg::cbParamTypeChange()
{
    Defs.SetType(cbParamType->currentIndex());
}

void TfmRepPrmsDlg::edDefaultValueChange()
{
    Defs.SetValue(edDefaultValue->text());
}

void TfmRepPrmsDlg::edParamDescChange()
{
    Defs.SetDescription(edParamDesc->text());
}

void TfmRepPrmsDlg::cbVisibleClick()
{
    Defs.SetHidden(cbVisible->isChecked());
}

// Insert and Delete in the list act as the two buttons and obey their enabled state, so read-only
// mode blocks the keys as well. Handled keys return true and don't reach the list.
bool TfmRepPrmsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbParamList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert && bnNew->isEnabled()) {
            bnNewClick();
            return true;
        }
        if (key == Qt::Key_Delete && bnDelete->isEnabled()) {
            bnDeleteClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Asking

TfmAskRepParams::TfmAskRepParams(QWidget* owner, TXReport& report) : QDialog(owner), Ask(report)
{
    setWindowTitle(QStringLiteral("Параметры для формирования отчета"));
    auto* layout = new QVBoxLayout(this);
    // The header stands apart from the grid, with widths of its own: sizing a
    // column of the grid leaves it as it is.
    auto* headings = new QStandardItemModel(0, 2, this);
    headings->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
    Header = new QHeaderView(Qt::Horizontal, this);
    Header->setModel(headings);
    Header->setDefaultAlignment(Qt::AlignCenter);
    Header->setSectionsClickable(false);
    Header->setStretchLastSection(false);
    Header->resizeSection(0, 202);
    Header->resizeSection(1, 240);
    Header->setEnabled(false);
    sgParams = new QTableWidget(8, 2, this);
    // As high as the grid's own header would be.
    Header->setFixedHeight(sgParams->horizontalHeader()->sizeHint().height());
    sgParams->horizontalHeader()->hide();
    sgParams->verticalHeader()->hide();
    sgParams->verticalHeader()->setDefaultSectionSize(19);
    sgParams->setColumnWidth(0, 200);
    sgParams->setColumnWidth(1, 235);
    // Room for eight rows of 19 pixels and 4 more: 156 high.
    sgParams->setMinimumSize(460, 8 * 19 + 4);
    auto* grid = new QVBoxLayout();
    grid->setSpacing(0);
    grid->addWidget(Header);
    grid->addWidget(sgParams);
    layout->addLayout(grid);
    auto* info = new QFormLayout();
    lbType = new QLabel(this);
    lbName = new QLabel(this);
    info->addRow(QStringLiteral("Тип:"), lbType);
    info->addRow(QStringLiteral("Обозначение:"), lbName);
    layout->addLayout(info);
    chbToExcel = new QCheckBox(QStringLiteral("Отчет в формате MS Excel"), this);
    layout->addWidget(chbToExcel);
    auto* buttons = new QHBoxLayout();
    btnHistory = new QPushButton(QStringLiteral("Выбрать"), this);
    bnOk = new QPushButton(QStringLiteral("ОК"), this);
    bnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    bnOk->setDefault(true);
    buttons->addWidget(btnHistory);
    buttons->addStretch();
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    layout->addLayout(buttons);
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHistory, &QPushButton::clicked, this, &TfmAskRepParams::btnHistoryClick);
    connect(sgParams, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { sgParamsSelectCell(row, column); });
    // Must be set before FormCreate, which ends by loading the history and tests this flag.
    HistoryOn = IsParamHistoryOn();
    FormCreate();
}

void TfmAskRepParams::FormCreate()
{
    Ask.Gather();
    // The grid keeps at least eight rows: 3 parameters give 3 value rows and 5 blank ones, 12
    // parameters give 12 rows.
    sgParams->setRowCount(std::max(8, RowsInUse()));
    for (int row = 0; row < sgParams->rowCount(); ++row) {
        auto* caption = new QTableWidgetItem(row < RowsInUse() ? Ask.Rows[size_t(row)].Caption : QString());
        // Without the editable flag the captions can't be changed; the value cells of blank rows
        // get the same treatment below.
        caption->setFlags(Qt::ItemIsEnabled);
        sgParams->setItem(row, 0, caption);
        auto* value = new QTableWidgetItem(row < RowsInUse() ? Ask.Rows[size_t(row)].Value : QString());
        if (row >= RowsInUse())
            value->setFlags(Qt::ItemIsEnabled);
        sgParams->setItem(row, 1, value);
    }
    if (RowsInUse() > 0) {
        sgParams->setCurrentCell(0, 1);
        sgParamsSelectCell(0, 1);
    }
    TransferHistory(true);
}

QString TfmAskRepParams::ValueAt(int row) const
{
    const QTableWidgetItem* item = sgParams->item(row, 1);
    return item ? item->text() : QString();
}

// Shows the type and name of the parameter in the current row. A blank row sends the cursor back
// to the last used one: with 3 parameters, row 5 moves it to row 2, and that move raises the
// signal again with a valid row. Row -1, meaning no current cell, is ignored.
void TfmAskRepParams::sgParamsSelectCell(int row, int column)
{
    if (row < 0 || row >= RowsInUse()) {
        if (RowsInUse() > 0 && row >= RowsInUse())
            sgParams->setCurrentCell(RowsInUse() - 1, 1);
        return;
    }
    if (column == 1) {
        const TObjectParam& object = *Ask.Rows[size_t(row)].Object;
        lbType->setText(ParamTypeName(object.Type));
        lbName->setText(object.Name);
    }
}

// Goes through the rows in one of two directions: load puts the last stored value into both the
// parameter and its cell, otherwise the cell texts are added to the history. Entries are keyed by
// the template's alias and the parameter name.
void TfmAskRepParams::TransferHistory(bool load)
{
    if (!HistoryOn || RowsInUse() == 0) {
        btnHistory->hide();
        return;
    }
    TFQPrmHist history(QApplication::activeWindow());
    const QString alias = Ask.Report().Template().Alias;
    try {
        for (int row = 0; row < RowsInUse(); ++row) {
            TObjectParam& object = *Ask.Rows[size_t(row)].Object;
            if (!load) {
                history.AddValue(phReport, alias, object.Name, ValueAt(row));
                continue;
            }
            // One failed load turns the history off for the whole dialog: the button disappears,
            // and the later call that stores values returns at the top.
            if (!history.LoadHistory(phReport, alias, object.Name)) {
                HistoryOn = false;
                btnHistory->hide();
                break;
            }
            // With an empty history the value gathered from the report stays in place.
            if (history.GetCount() > 0) {
                object.Value = history.GetLastValue();
                sgParams->item(row, 1)->setText(object.Value);
            }
        }
    } catch (const std::exception& e) {
        // A history error is only reported; the loop ends, and the dialog goes on with the values
        // it has.
        ShowMessageBox(QStringLiteral("Ошибка работы с историей значений:\n") + HistoryErrorText(e),
                       QStringLiteral("Ошибка"), MB_ICONEXCLAMATION);
    }
}

void TfmAskRepParams::btnHistoryClick()
{
    const int row = sgParams->currentRow();
    if (row < 0 || row >= RowsInUse())
        return;
    try {
        TFQPrmHist history(QApplication::activeWindow());
        TObjectParam& object = *Ask.Rows[size_t(row)].Object;
        history.LoadHistory(phReport, Ask.Report().Template().Alias, object.Name);
        // The cell text, not the stored value, is handed over, so an edit made in the grid counts
        // as the current value.
        object.Value = history.PickValue(ValueAt(row));
        sgParams->item(row, 1)->setText(object.Value);
    } catch (const std::exception& e) {
        ShowOwnedMessageBox(this, QStringLiteral("Ошибка вызова истории значений:\n") + HistoryErrorText(e), QString(),
                            MB_ICONEXCLAMATION);
    }
}

// Passes the texts in row order, so that values[i] belongs to Ask.Rows[i].
bool TfmAskRepParams::ApplyValues()
{
    QStringList values;
    for (int row = 0; row < RowsInUse(); ++row)
        values << ValueAt(row);
    return Ask.ApplyValues(values);
}

// Both accept() and reject() end here, so OK can still be held back; Cancel skips straight to the
// base class and stores nothing.
void TfmAskRepParams::done(int result)
{
    // Moving the focus to the grid makes an open cell editor commit its text. This has to come
    // before ApplyValues, which reads the cells and would otherwise get the old text.
    if (result == QDialog::Accepted) {
        // The value being typed counts.
        if (QWidget* editor = sgParams->focusWidget(); editor && editor != sgParams)
            sgParams->setFocus();
        Ask.Report().OutputFormat = chbToExcel->isChecked() ? 1 : 0;
        const bool accepted = ApplyValues();
        TransferHistory(false);
        // Returning without QDialog::done keeps the dialog open for correction.
        if (!accepted)
            return;
    }
    QDialog::done(result);
}

bool AskReportParams(TXReport& report)
{
    if (TRepParamsAsk::NothingToAsk(report))
        return true;
    // The constructor gathers the parameters, so AllHidden and HasParams can be tested only after
    // it, and the dialog may be dropped without having been shown.
    TfmAskRepParams dialog(QApplication::activeWindow(), report);
    // For this kind the box stays unticked and can't be changed, so done() sets OutputFormat to 0.
    if (report.Template().TemplateKind == 3)
        dialog.chbToExcel->setEnabled(false);
    else
        dialog.chbToExcel->setChecked(report.OutputFormat == 1);
    if (dialog.Ask.AllHidden || !dialog.Ask.HasParams)
        return true;
    // The wait window is hidden while the user types and comes back only after OK, when work goes
    // on; after Cancel it stays hidden.
    const bool waitShown = IsWaitWindowShown();
    if (waitShown)
        HideWaitWindow();
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (ok && waitShown)
        ShowWaitWindow(true);
    return ok;
}
