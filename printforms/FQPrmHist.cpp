/*
 * Shows a parameter's remembered values in a dated two-column list and returns the one picked. The
 * rows are a copy of History.Lines made by FillList, so they are refilled whenever the history may
 * have changed. PickValue expects a history that is already open and runs the dialog itself.
 */
#include "printforms/FQPrmHist.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFQPrmHist::TFQPrmHist(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("История значений"));
    setFixedSize(290, 308);
    HistoryList = new QTreeWidget(this);
    HistoryList->setColumnCount(2);
    HistoryList->setHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Значение")});
    HistoryList->setColumnWidth(0, 80);
    HistoryList->setColumnWidth(1, 180);
    HistoryList->setRootIsDecorated(false);
    HistoryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HistoryList->header()->setSectionsClickable(false);
    Button1 = new QPushButton(QStringLiteral("Выбрать"), this);
    Button1->setEnabled(false);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(HistoryList);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(HistoryList, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    // Accepting is possible only with a row selected, and the button starts disabled to match.
    connect(HistoryList, &QTreeWidget::itemSelectionChanged, this,
            [this] { Button1->setEnabled(!HistoryList->selectedItems().isEmpty()); });
}

bool TFQPrmHist::LoadHistory(int kind, const QString& owner, const QString& param)
{
    const bool ok = History.LoadHistory(kind, owner, param);
    // Filled even when loading failed, so the rows match what History holds now.
    FillList();
    return ok;
}

void TFQPrmHist::FillList()
{
    HistoryList->clear();
    for (const THistoryLine& line : History.Lines)
        HistoryList->addTopLevelItem(new QTreeWidgetItem(QStringList{line.Date, line.Value}));
}

QString TFQPrmHist::PickValue(const QString& value)
{
    // Without an open history the value goes back as given. Otherwise it is trimmed even on
    // cancel: " 12 " becomes "12".
    if (!History.IsOpen())
        return value;
    QString result = value;
    if (GetCount() > 0) {
        // AddValue and RemoveValue change the history without touching the rows, so they are
        // rebuilt before showing.
        FillList();
        if (exec() == QDialog::Accepted) {
            const auto selected = HistoryList->selectedItems();
            // Column 1 holds the value, column 0 the date.
            if (!selected.isEmpty())
                result = selected.front()->text(1);
        }
    }
    return result.trimmed();
}
