/*
 * Asks the user for the parameters of a query or stored procedure in a two-column grid and writes
 * the answers back. The first show builds one row per parameter name from the data set and, where
 * there is one, the query description, then puts in the latest values of the history. Row numbers
 * in the grid are also indexes into the row list, which all handlers rely on. Edits are stored as
 * text in the row's properties and turned into typed values only on acceptance, when a text that
 * cannot be converted keeps the dialog open.
 */
#include "querieswin/AskParams.h"

#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "platform/db/StoredProc.h"
#include "querieswin/QueryParamHistory.h"
#include "queries/QueryInfo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QValidator>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The least number of grid rows and also the visible height; more parameters than this make the
// grid scroll.
constexpr int kStartRows = 8;
const QString kError = QStringLiteral("Ошибка");

// Accepts the words in either case with blanks around them, or an integer, where anything but zero
// is true: "-1" gives true. On failure the value is left untouched.
bool TryTextToBool(const QString& text, bool& value)
{
    const QString t = text.trimmed().toUpper();
    if (t == u"TRUE" || t == u"FALSE") {
        value = t == u"TRUE";
        return true;
    }
    int n = 0;
    if (TryStrToInt(t, n)) {
        value = n != 0;
        return true;
    }
    return false;
}

// A failure of the history: a warning, and the dialog goes on.
void ShowHistoryError(QWidget* owner, const QString& heading, const QString& caption, const std::exception& e)
{
    // The program's own exceptions carry their text in Message(); for the others the bytes of
    // what() are read in the local encoding.
    const auto* ex = dynamic_cast<const Exception*>(&e);
    ShowOwnedMessageBox(owner, heading + (ex ? ex->Message() : QString::fromLocal8Bit(e.what())), caption,
                        MB_OK | MB_ICONEXCLAMATION);
}

bool IsNumberType(int type) { return type == 0 || type == 4 || type == 5; }

// Whether the whole text is a value of the type (an empty text always is).
bool Converts(int type, const QString& text)
{
    if (text.isEmpty())
        return true;
    double d = 0;
    int i = 0;
    bool b = false;
    TDateTime dt;
    // Text, blob and unknown types have no format of their own and take any text.
    switch (type) {
    case 0:
    case 5: return TryStrToFloat(text, d);
    case 4: return TryStrToInt(text, i);
    case 2: return TryStrToDateTime(text, dt);
    case 3: return TryTextToBool(text, b);
    default: return true;
    }
}

// Refuses a keystroke that leaves a text no number can grow from.
class TTypeValidator : public QValidator {
public:
    TTypeValidator(int type, QObject* parent) : QValidator(parent), m_type(type) {}
    State validate(QString& input, int&) const override
    {
        // There is no intermediate state: a lone "-" counts as acceptable, so the editor can be
        // left with it. CheckValue and WriteValues are what catch such unfinished numbers.
        return TfmAskParamsDlg::AcceptsTyping(m_type, input) ? Acceptable : Invalid;
    }

private:
    int m_type;
};

class TValueDelegate : public QStyledItemDelegate {
public:
    TValueDelegate(TfmAskParamsDlg* dialog) : QStyledItemDelegate(dialog), m_dialog(dialog) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The validator belongs to the line edit and goes away with it. Its type is fixed when the
        // editor opens, which is enough because a row's type doesn't change after filling.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            if (const TParamProps* props = m_dialog->RowProps(index.row()))
                line->setValidator(new TTypeValidator(props->Type, line));
        return editor;
    }

private:
    TfmAskParamsDlg* m_dialog;
};

}  // namespace

bool TfmAskParamsDlg::AcceptsTyping(int type, const QString& text)
{
    if (!IsNumberType(type) || text.isEmpty())
        return true;
    // Either a number already, or one once a digit follows.
    return Converts(type, text) || Converts(type, text + u'0');
}

TfmAskParamsDlg::TfmAskParamsDlg(QWidget* owner) : TfmAskParamsDlg(nullptr, nullptr, owner) {}

// Data set and description are kept as pointers and used again when the dialog is shown and
// closed, so both must exist until then. Either may be null: without a data set there are no rows,
// without a description the names and types come from the data set's parameters.
TfmAskParamsDlg::TfmAskParamsDlg(TDataSet* dataSet, TQueryInfo* info, QWidget* owner)
    : QDialog(owner), m_dataSet(dataSet), m_info(info)
{
    setObjectName(QStringLiteral("fmAskParamsDlg"));
    setWindowTitle(QStringLiteral("Параметры запроса"));

    sgParams = new QTableWidget(kStartRows, 2, this);
    sgParams->setObjectName(QStringLiteral("sgParams"));
    sgParams->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
    sgParams->horizontalHeader()->setSectionsClickable(false);
    sgParams->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgParams->setColumnWidth(0, 200);
    sgParams->setColumnWidth(1, 236);
    sgParams->verticalHeader()->hide();
    sgParams->verticalHeader()->setDefaultSectionSize(19);
    sgParams->setSelectionMode(QAbstractItemView::SingleSelection);
    // Includes the change of the current cell, so moving to a value opens its editor without a
    // further click or key.
    sgParams->setEditTriggers(QAbstractItemView::AllEditTriggers);
    sgParams->setItemDelegateForColumn(1, new TValueDelegate(this));
    // Two columns of 200 and 236, and eight rows of 19 with 24 for the header, plus the frame on
    // both sides.
    sgParams->setFixedSize(200 + 236 + 2 * sgParams->frameWidth() + 4, 19 * kStartRows + 24 + 2 * sgParams->frameWidth());

    auto* label3 = new QLabel(QStringLiteral("Тип:"), this);
    lbType = new QLabel(QStringLiteral("символьный"), this);
    lbType->setObjectName(QStringLiteral("lbType"));
    auto* label4 = new QLabel(QStringLiteral("Обозначение:"), this);
    lbName = new QLabel(this);
    lbName->setObjectName(QStringLiteral("lbName"));
    btnOK = new QPushButton(QStringLiteral("ОК"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHistory = new QPushButton(QStringLiteral("Выбрать"), this);
    btnHistory->setObjectName(QStringLiteral("btnHistory"));

    auto* info1 = new QHBoxLayout;
    info1->addWidget(label3);
    info1->addWidget(lbType, 1);
    auto* info2 = new QHBoxLayout;
    info2->addWidget(label4);
    info2->addWidget(lbName, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHistory);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sgParams);
    layout->addLayout(info1);
    layout->addLayout(info2);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Both buttons end in done(), where acceptance can still be refused.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHistory, &QPushButton::clicked, this, &TfmAskParamsDlg::btnHistoryClick);
    connect(sgParams, &QTableWidget::cellChanged, this, &TfmAskParamsDlg::CellChanged);
    connect(sgParams, &QTableWidget::currentCellChanged, this, &TfmAskParamsDlg::CurrentCellChanged);

    IQueryParamHistory* history = TService<IQueryParamHistory>::Find();
    // Asked once here; a failed load in ProcessHistory can still switch the history off for this
    // dialog.
    m_history = history && history->IsOn();
}

TfmAskParamsDlg::~TfmAskParamsDlg() = default;

// The returned list is the data set's own, so writing to it changes the query directly. A data set
// of another class, or none, gives null.
TParams* TfmAskParamsDlg::DataSetParams() const
{
    if (auto* proc = dynamic_cast<TStoredProc*>(m_dataSet))
        return &proc->Params();
    if (auto* query = dynamic_cast<TQuery*>(m_dataSet))
        return &query->Params();
    return nullptr;
}

int TfmAskParamsDlg::GetParamCount() const
{
    const TParams* params = DataSetParams();
    return params ? params->Count() : 0;
}

TParam* TfmAskParamsDlg::GetParam(int index) const
{
    // The index must lie below GetParamCount(); there is no check here for a data set without
    // parameters.
    return DataSetParams()->Items(index);
}

int TfmAskParamsDlg::FindParamRow(const QString& name) const
{
    // The comparison is exact, including case.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->Name == name)
            return int(i);
    return -1;
}

TParamProps* TfmAskParamsDlg::RowProps(int row) const
{
    // Null stands for the filler rows below the parameters and for -1, which the grid reports when
    // no cell is current. The handlers use this as their test for a real row.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].get() : nullptr;
}

int TfmAskParamsDlg::RowCount() const
{
    return int(m_rows.size());
}

void TfmAskParamsDlg::showEvent(QShowEvent* event)
{
    // A dialog that is hidden and shown again keeps its rows and what was typed.
    if (!m_filled) {
        m_filled = true;
        FillRows();
    }
    QDialog::showEvent(event);
}

void TfmAskParamsDlg::FillRows()
{
    // Setting the items makes the grid send change signals; the flag keeps the handlers from
    // treating them as user input.
    m_filling = true;
    const int count = GetParamCount();
    btnOK->setEnabled(count >= 1);
    for (int i = 0; i < count; ++i) {
        const TParam* param = GetParam(i);
        // A procedure's outputs are its answer, not a question.
        if (param->ParamType == ptOutput || param->ParamType == ptResult)
            continue;
        // A name that occurs several times in the SQL is asked for once.
        if (FindParamRow(param->Name()) >= 0)
            continue;
        auto props = std::make_unique<TParamProps>();
        props->Name = param->Name();
        props->Value = param->Value();
        // The description takes precedence over the data set for type, caption and value. A
        // parameter it doesn't know gets its type from the field type and no caption, so its name
        // is shown instead.
        if (const TQueryParam* described = m_info ? m_info->Params.FindParam(param->Name()) : nullptr) {
            props->Caption = described->Description;
            props->Type = described->Type;
            props->ValueText = described->Value;
            props->Value = described->Value;
        } else {
            props->Type = FieldTypeToQueryType(param->DataType);
            props->ValueText = param->AsString();
        }
        m_rows.push_back(std::move(props));
    }
    const int rows = RowCount();
    sgParams->setRowCount(std::max(kStartRows, rows));
    for (int r = 0; r < sgParams->rowCount(); ++r) {
        auto* label = new QTableWidgetItem;
        auto* value = new QTableWidgetItem;
        if (const TParamProps* props = RowProps(r)) {
            label->setText(props->Caption.isEmpty() ? props->Name : props->Caption);
            label->setFlags(Qt::ItemIsEnabled);
            label->setBackground(sgParams->palette().button());
            const TParam* param = DataSetParams()->FindParam(props->Name);
            // A null parameter is shown as an empty cell, even when the row has a text for it.
            value->setText(param && param->IsNull() ? QString() : props->ValueText);
        } else {
            // Rows past the parameters cannot be chosen.
            label->setFlags(Qt::NoItemFlags);
            value->setFlags(Qt::NoItemFlags);
        }
        sgParams->setItem(r, 0, label);
        sgParams->setItem(r, 1, value);
    }
    // Cleared before the first cell is selected and the history read, so that both pass through
    // the normal handlers.
    m_filling = false;
    if (rows > 0)
        sgParams->setCurrentCell(0, 1);
    ShowParamInfo(0);
    // Must follow the creation of the items, since the latest values are written into them.
    ProcessHistory(false);
}

void TfmAskParamsDlg::ShowParamInfo(int row)
{
    const TParamProps* props = RowProps(row);
    // For a row without a parameter the labels keep their last texts.
    if (!props)
        return;
    lbName->setText(props->Name);
    lbType->setText(QueryValueTypeName(props->Type));
}

void TfmAskParamsDlg::CellChanged(int row, int column)
{
    // Column 0 holds only captions, so changes there are no values.
    if (m_filling || column != 1)
        return;
    if (TParamProps* props = RowProps(row))
        props->Value = sgParams->item(row, 1)->text();
}

void TfmAskParamsDlg::CurrentCellChanged(int row, int, int previousRow, int)
{
    if (m_filling)
        return;
    // The check only warns: its result is not used and the move to the new row stands. Moving
    // within the same row doesn't trigger it.
    if (previousRow != row && RowProps(previousRow))
        CheckValue(previousRow);
    ShowParamInfo(row);
}

bool TfmAskParamsDlg::CheckValue(int row)
{
    const TParamProps* props = RowProps(row);
    if (!props)
        return true;
    const QString text = props->Value.toString();
    if (Converts(props->Type, text))
        return true;
    QString typeText;
    if (props->Type == 3)
        typeText = QStringLiteral(" логического типa");  // the last letter is Latin, as always shown
    else
        typeText = QStringLiteral(" типа \"") + QueryValueTypeName(props->Type) + u'"';
    ShowOwnedMessageBox(this, QStringLiteral("Значение параметра ") + props->Name + QStringLiteral(" должно быть") + typeText,
                        kError, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// Called with false after filling, to replace the starting values with the latest ones, and with
// true on acceptance, to store the cell texts. An exception ends the loop for the remaining rows,
// but after the warning the dialog goes on.
void TfmAskParamsDlg::ProcessHistory(bool save)
{
    IQueryParamHistory* history = TService<IQueryParamHistory>::Find();
    if (!m_history || !history || GetParamCount() == 0) {
        btnHistory->hide();
        return;
    }
    const QString alias = m_info ? m_info->Alias : QString();
    try {
        for (int r = 0; r < RowCount(); ++r) {
            TParamProps* props = RowProps(r);
            if (save) {
                history->Add(alias, props->Name, sgParams->item(r, 1)->text());
                continue;
            }
            QString latest;
            int count = 0;
            // A refused load turns the history off as a whole, so the later saving call returns
            // early too. Rows already given a latest value keep it.
            if (!history->Load(alias, props->Name, latest, count)) {
                m_history = false;
                btnHistory->hide();
                return;
            }
            if (count > 0) {
                // Set directly as well as through the cell, because an item whose text stays the
                // same sends no change signal and CellChanged would not run.
                props->Value = latest;
                sgParams->item(r, 1)->setText(latest);
            }
        }
    } catch (const std::exception& e) {
        ShowHistoryError(this, QStringLiteral("Ошибка работы с историей значений:\n"), kError, e);
    }
}

void TfmAskParamsDlg::btnHistoryClick()
{
    const int row = sgParams->currentRow();
    TParamProps* props = RowProps(row);
    IQueryParamHistory* history = TService<IQueryParamHistory>::Find();
    // Picking needs a row with a parameter and a description that knows it; otherwise the click
    // does nothing.
    if (!props || !history || !m_info || !m_info->Params.FindParam(props->Name))
        return;
    try {
        const QString picked = history->Pick(this, m_info->Alias, props->Name, sgParams->item(row, 1)->text());
        props->Value = picked;
        sgParams->item(row, 1)->setText(picked);
    } catch (const std::exception& e) {
        ShowHistoryError(this, QStringLiteral("Ошибка вызова истории значений:\n"), QString(), e);
    }
}

// Returns the first row whose text doesn't fit its type, or -1 when all were written. The rows
// before a failed one have already been stored in the data set and the description; a new attempt
// writes them again.
int TfmAskParamsDlg::WriteValues()
{
    TParams* params = DataSetParams();
    for (int r = 0; r < RowCount(); ++r) {
        const TParamProps* props = RowProps(r);
        TParam* param = params ? params->FindParam(props->Name) : nullptr;
        const QString text = props->Value.toString();
        try {
            if (param) {
                // An empty text becomes a null of the parameter's type, not a zero or an empty
                // string.
                const bool empty = text.isEmpty();
                switch (props->Type) {
                case 0: param->SetTyped(ftFloat, empty ? QVariant() : QVariant(StrToFloat(text))); break;
                case 1: param->SetTyped(ftString, empty ? QVariant() : QVariant(text)); break;
                case 2:
                    // Only the day is passed on; a time typed with it is dropped.
                    param->SetTyped(ftDate, empty ? QVariant() : QVariant(DateTimeToQDateTime(StrToDateTime(text)).date()));
                    break;
                case 3: {
                    bool b = false;
                    // TryTextToBool reports failure by its result, so the exception is raised here
                    // to end in the same message as the other conversions.
                    if (!empty && !TryTextToBool(text, b))
                        throw EConvertError(QStringLiteral("'") + text + QStringLiteral("' is not a valid boolean value"));
                    param->SetTyped(ftBoolean, empty ? QVariant() : QVariant(b));
                    break;
                }
                case 4: param->SetTyped(ftInteger, empty ? QVariant() : QVariant(StrToInt(text))); break;
                case 5:
                    param->SetTyped(ftCurrency,
                                    empty ? QVariant() : QVariant(std::round(StrToFloat(text) * 10000.0) / 10000.0));
                    break;
                case 6: param->SetTyped(ftBlob, empty ? QVariant() : QVariant(text.toUtf8())); break;
                default: param->SetValue(props->Value); break;
                }
            }
            if (m_info)
                if (TQueryParam* described = m_info->Params.FindParam(props->Name))
                    described->Value = text;
        } catch (const Exception&) {
            ShowOwnedMessageBox(this,
                                QStringLiteral("Значение параметра ") + props->Name
                                    + QStringLiteral(" не соответствует его типу."),
                                kError, MB_OK | MB_ICONEXCLAMATION);
            return r;
        }
    }
    return -1;
}

void TfmAskParamsDlg::done(int result)
{
    // Only acceptance writes values; cancelling leaves data set and description as they were.
    if (result == QDialog::Accepted) {
        const int failed = WriteValues();
        ProcessHistory(true);
        if (failed >= 0) {
            // Returning without the base call keeps the dialog open, with the refused value
            // selected for correction.
            sgParams->setCurrentCell(failed, 1);
            return;
        }
    }
    QDialog::done(result);
}
