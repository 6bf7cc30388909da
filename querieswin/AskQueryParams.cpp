/*
 * Runs a modal grid in which the user edits either the parameters of a query or its macro
 * parameters, one kind per opening. AskQueryParams gives the dialog a copy of the description; the
 * grid is filled from it in the constructor, and the texts go back into it when OK passes through
 * done and StoreValues. The formula builder, the check button and the storing compile against the
 * same Scope, so a formula meets the same names in the three places. At the end the dialog is lent
 * out as the IQueryParamsEditor service.
 */
#include "querieswin/AskQueryParams.h"

#include "common/MessageBox.h"
#include "commonwin/ModalRun.h"
#include "evaluator/NumberValue.h"
#include "evaluator/RecordScopes.h"
#include "queries/QueryInfo.h"
#include "queries/QueryParamValues.h"
#include "queries/QueryWindows.h"
#include "tables/TblDescOps.h"
#include "tables/TblInfo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

TfmAskQueryParams::TfmAskQueryParams(TQueryInfo& info, const TTblInfoBase& table, bool params, bool ownTable,
                                     QWidget* owner)
    : QDialog(owner), m_info(info), m_table(table), m_params(params), m_ownTable(ownTable)
{
    // Scope returns this fresh description in place of the table. It is given just the alias, so a
    // formula keeps that context while the table's field names do not resolve.
    if (!ownTable) {
        m_noFields = std::make_shared<TTblInfoBase>();
        m_noFields->Alias = table.Alias;
    }
    setWindowTitle(QStringLiteral("Параметры запроса"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    lbType = new QLabel;
    lbName = new QLabel;
    top->addWidget(new QLabel(QStringLiteral("Тип:")), 0, 0);
    top->addWidget(lbType, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Обозначение:")), 1, 0);
    top->addWidget(lbName, 1, 1);
    top->setColumnStretch(1, 1);
    WizardBtn = new QToolButton;
    WizardBtn->setText(QStringLiteral("f(x)"));
    WizardBtn->setToolTip(QStringLiteral("Конструктор формул"));
    CheckBtn = new QToolButton;
    CheckBtn->setText(QStringLiteral("✓"));
    CheckBtn->setToolTip(QStringLiteral("Проверить формулу"));
    top->addWidget(WizardBtn, 0, 2, 2, 1);
    top->addWidget(CheckBtn, 0, 3, 2, 1);
    layout->addLayout(top);

    sgParams = new QTableWidget(0, 2);
    sgParams->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
    sgParams->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    sgParams->setColumnWidth(0, 253);
    sgParams->setColumnWidth(1, 252);
    sgParams->horizontalHeader()->setStretchLastSection(true);
    sgParams->verticalHeader()->hide();
    sgParams->verticalHeader()->setDefaultSectionSize(19);
    sgParams->setSelectionMode(QAbstractItemView::SingleSelection);
    sgParams->setMinimumSize(530, 200);
    const std::vector<TParamRow> rows = QueryParamRows(info, !params);
    sgParams->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        auto* name = new QTableWidgetItem(rows[size_t(r)].Name);
        // Enabled, but neither editable nor selectable: the name stays a label for the value
        // beside it.
        name->setFlags(Qt::ItemIsEnabled);
        name->setBackground(palette().button());
        sgParams->setItem(r, 0, name);
        sgParams->setItem(r, 1, new QTableWidgetItem(rows[size_t(r)].Value));
    }
    layout->addWidget(sgParams, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    bnOk = new QPushButton(QStringLiteral("ОК"));
    bnCancel = new QPushButton(QStringLiteral("Отмена"));
    bnOk->setDefault(true);
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    layout->addLayout(buttons);

    connect(bnOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(bnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(WizardBtn, &QToolButton::clicked, this, [this] { WizardBtnClick(); });
    connect(CheckBtn, &QToolButton::clicked, this, [this] { CheckBtnClick(); });
    // The signal passes four numbers and the lambda takes the new row alone. A move between the
    // two columns of one row also arrives here and just writes the same labels again.
    connect(sgParams, &QTableWidget::currentCellChanged, this, [this](int row) { SelectCell(row); });
    // SelectCell returns at once for macro parameters, so their two labels are set here and stay
    // for the life of the dialog.
    if (!params) {
        lbType->setText(QStringLiteral("макропараметр"));
        lbName->setText(QStringLiteral("Нет"));
    }
    if (sgParams->rowCount() > 0)
        sgParams->setCurrentCell(0, 1);
    SelectCell(0);
}

const TTblInfoBase& TfmAskQueryParams::Scope() const
{
    return m_noFields ? *m_noFields : m_table;
}

int TfmAskQueryParams::TypeOfRow(int row) const
{
    // A grid without a current cell has current row -1. That, a row past the end and macro mode
    // share the answer -1, so the callers ask without a check of their own.
    if (!m_params || row < 0 || row >= m_info.Params.Count())
        return -1;
    return m_info.Params.GetItem(row)->Type;
}

void TfmAskQueryParams::SelectCell(int row)
{
    if (!m_params || row < 0 || row >= m_info.Params.Count())
        return;
    lbType->setText(QueryParamTypeName(TypeOfRow(row)));
    lbName->setText(m_info.Params.GetItem(row)->Name);
}

void TfmAskQueryParams::WizardBtnClick()
{
    // With no current row the item for row -1 is null, so a click over an empty grid ends here.
    QTableWidgetItem* cell = sgParams->item(sgParams->currentRow(), 1);
    if (!cell)
        return;
    QString text = cell->text();
    int type = -1;
    // The builder demands the value's type: text for a macro parameter, an
    // integer for an integer parameter.
    const int required = m_params ? ValueTypeOfTblFieldType(TypeOfRow(sgParams->currentRow()), false) : evText;
    // The cell's present text goes in and the edited one comes back in the same variable; the cell
    // changes only when the builder answers true.
    if (EditTblExpression(Scope(), text, &type, this, required))
        cell->setText(text);
}

void TfmAskQueryParams::CheckBtnClick()
{
    QTableWidgetItem* cell = sgParams->item(sgParams->currentRow(), 1);
    if (!cell)
        return;
    const TParamCheck check =
        CheckQueryParamValue(TypeOfRow(sgParams->currentRow()), !m_params, cell->text(),
                             [this](const QString& text, int& type) {
                                 return CheckTblExpression(Scope(), text, &type, nullptr);
                             });
    // A value that was not checked or not compiled gets no message, so the "Ошибок нет" below
    // speaks only of a formula that was compiled and gave no error text.
    if (!check.Checked || !check.Compiled)
        return;
    if (!check.Error.isEmpty()) {
        sgParams->setFocus();
        ShowOwnedMessageBox(this, check.Error, QStringLiteral("Ошибка"), MB_OK | MB_ICONHAND);
        return;
    }
    ShowOwnedMessageBox(this, QStringLiteral("Ошибок нет"), QStringLiteral("Проверка формулы"),
                        MB_OK | MB_ICONINFORMATION);
}

bool TfmAskQueryParams::StoreValues()
{
    // One text per row in grid order. An absent cell counts as an empty text, which keeps a
    // position in the list equal to its row number.
    QStringList values;
    for (int r = 0; r < sgParams->rowCount(); ++r)
        values << (sgParams->item(r, 1) ? sgParams->item(r, 1)->text() : QString());
    const int refused = StoreQueryParamValues(m_info, !m_params, values, [this](const QString& text, int& type) {
        return CheckTblExpression(Scope(), text, &type, nullptr);
    });
    if (refused < 0)
        return true;
    ShowOwnedMessageBox(this, RefusedParamText(m_info.Params.GetItem(refused)->Name), QStringLiteral("Ошибка"),
                        MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void TfmAskQueryParams::done(int result)
{
    // Escape and the window's close button come here too, through QDialog::reject. Returning
    // without the base call keeps the dialog open after a refused value, so the user can correct
    // it.
    if (result == QDialog::Accepted && !StoreValues())
        return;
    QDialog::done(result);
}

bool AskQueryParams(TQueryInfo& info, const TTblInfoBase& table, bool params, bool ownTable, QWidget* owner)
{
    try {
        // The dialog keeps a reference to copy, so copy is declared first and outlives it. The
        // outcome of ExecModal is not consulted: true means that the dialog ran and closed without
        // an exception, by either button.
        TQueryInfo copy;
        copy.Assign(info);
        TfmAskQueryParams dialog(copy, table, params, ownTable, owner);
        ExecModal(dialog);
        // Cancel hands the copy back too: it keeps what a refused OK had already taken.
        info.Assign(copy);
        return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(owner, &e);
        return false;
    }
}

namespace {

class TAskQueryParamsEditor : public IQueryParamsEditor {
public:
    bool Edit(QObject* owner, TQueryInfo& info, bool macros, const TTblInfoBase& table) override
    {
        // The dialog's flag means ordinary parameters, the opposite of macros, hence the negation.
        // The table counts as own, so formulas see its fields. An owner that is no widget casts to
        // null and the dialog opens without a parent.
        return AskQueryParams(info, table, !macros, true, qobject_cast<QWidget*>(owner));
    }
};

// The service is given this object's address, so the object has to exist from Register until
// Unregister.
TAskQueryParamsEditor g_editor;

} // namespace

void RegisterAskQueryParams()
{
    TService<IQueryParamsEditor>::Register(&g_editor);
}

void ReleaseAskQueryParams()
{
    TService<IQueryParamsEditor>::Unregister(&g_editor);
}
