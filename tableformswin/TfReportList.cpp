/*
 * Shows a dialog with two lists, the templates assigned to a table form and the ones still
 * available, and edits them through a TReportListModel. Each button handler reads the current
 * rows, asks the model for the change and then refills both widgets, so widget row i stands for
 * model line i. The entry function builds the dialog from the list text and writes the text back
 * only after OK.
 */
#include "tableformswin/TfReportList.h"

#include "common/MessageBox.h"
#include "commonwin/WindowPlacement.h"
#include "procedures/BPMan.h"
#include "reports/ReportMan.h"
#include "tableforms/TTypeEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QTreeWidget* MakeList()
{
    auto* list = new QTreeWidget;
    list->setHeaderLabels({QStringLiteral("Псевдоним"), QStringLiteral("Наименование")});
    list->setColumnWidth(0, 95);
    list->setColumnWidth(1, 195);
    list->setRootIsDecorated(false);
    // Several rows may be chosen at once for adding and deleting; the move buttons are enabled
    // only while one row is selected.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

void Fill(QTreeWidget* list, const std::vector<TReportListLine>& lines, int focus)
{
    list->clear();
    for (const TReportListLine& line : lines) {
        // The item passes to the tree widget when it is added, and the next clear() deletes it.
        auto* item = new QTreeWidgetItem({line.Caption, line.Name});
        // A line of Kind 0 is shown but cannot be selected, so it can never turn up among the rows
        // handed to Add or Delete.
        if (line.Kind == 0)
            item->setFlags(Qt::ItemIsEnabled);
        list->addTopLevelItem(item);
    }
    // A negative focus, one past the end or one on a Kind 0 line leaves the list with no current
    // row; later handlers then read row -1.
    if (focus >= 0 && focus < list->topLevelItemCount() && lines[static_cast<size_t>(focus)].Kind != 0)
        list->setCurrentItem(list->topLevelItem(focus));
}

std::vector<int> Selected(QTreeWidget* list)
{
    // Rows are gathered from top to bottom, so the result is in ascending order and is empty when
    // nothing is selected.
    std::vector<int> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            rows.push_back(i);
    return rows;
}

} // namespace

TListReports::TListReports(const QString& listText, const QString& tableAlias, const QString& formAlias,
                           const TRepCollect& catalogue, const TReportListModel::TProcedureLookup& procedures,
                           QWidget* owner)
    : QDialog(owner), m_procedures(procedures)
{
    setWindowTitle(QStringLiteral("Шаблоны отчетов"));
    setMinimumSize(633, 320);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    lvDefined = MakeList();
    tvForms = MakeList();
    auto* definedLabel = new QLabel(QStringLiteral("&Назначенные шаблоны:"));
    auto* formsLabel = new QLabel(QStringLiteral("&Существующие шаблоны:"));
    definedLabel->setBuddy(lvDefined);
    formsLabel->setBuddy(tvForms);
    grid->addWidget(definedLabel, 0, 0);
    grid->addWidget(formsLabel, 0, 2);
    // Sorting by the widget stays off, because it would reorder the rows and they would no longer
    // match the indexes of Model.Available.
    tvForms->setSortingEnabled(false);
    grid->addWidget(lvDefined, 1, 0);
    auto* arrows = new QVBoxLayout;
    sbAdd = new QPushButton(QStringLiteral("◄"));
    sbDel = new QPushButton(QStringLiteral("►"));
    sbUp = new QPushButton(QStringLiteral("▲"));
    sbDown = new QPushButton(QStringLiteral("▼"));
    arrows->addStretch();
    for (QPushButton* b : {sbAdd, sbDel, sbUp, sbDown})
        arrows->addWidget(b);
    arrows->addStretch();
    grid->addLayout(arrows, 1, 1);
    grid->addWidget(tvForms, 1, 2);
    layout->addLayout(grid, 1);
    auto* buttons = new QHBoxLayout;
    BPButton = new QPushButton(QStringLiteral("Бизнес-процедура"));
    OkBtn = new QPushButton(QStringLiteral("OK"));
    CancelBtn = new QPushButton(QStringLiteral("Отмена"));
    OkBtn->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(BPButton);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    resize(700, 380);

    Model.Fill(listText, tableAlias, formAlias, catalogue, procedures);
    // The first assigned line gets the focus only if the model holds at least two lines. This runs
    // before the selection signals are connected, so Refill sets the buttons itself.
    Refill(0, Model.Assigned.size() > 1 ? 0 : -1);

    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(sbAdd, &QPushButton::clicked, this, [this] {
        const int focus = lvDefined->currentIndex().row();
        const int at = Model.Add(Selected(tvForms), focus);
        // The former row is read before the lists are cleared and is held within the new length:
        // row 4 with 4 lines left becomes 3, and with none left becomes -1.
        Refill(std::min(tvForms->currentIndex().row(), static_cast<int>(Model.Available.size()) - 1), at);
    });
    connect(sbDel, &QPushButton::clicked, this, [this] {
        const int focus = lvDefined->currentIndex().row();
        Model.Delete(Selected(lvDefined));
        // The line that moved up into the deleted place is chosen next. With focus 2 and three
        // lines left, the last of Kind 0, next starts as 2 and steps back to 1; a lone Kind 0 line
        // gives -1.
        int next = std::min(focus, static_cast<int>(Model.Assigned.size()) - 1);
        if (next >= 0 && Model.Assigned[static_cast<size_t>(next)].Kind == 0)
            --next;
        Refill(0, next);
    });
    connect(sbUp, &QPushButton::clicked, this, [this] {
        const int at = Model.MoveUp(lvDefined->currentIndex().row());
        // A negative result means that nothing moved, so the lists and their selection stay as
        // they are.
        if (at >= 0)
            Refill(tvForms->currentIndex().row(), at);
    });
    connect(sbDown, &QPushButton::clicked, this, [this] {
        const int at = Model.MoveDown(lvDefined->currentIndex().row());
        if (at >= 0)
            Refill(tvForms->currentIndex().row(), at);
    });
    connect(tvForms->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        Model.SortAvailable(column);
        Refill(0, lvDefined->currentIndex().row());
    });
    connect(BPButton, &QPushButton::clicked, this, [this] { BPButtonClick(); });
    // Place, size and column widths are kept between runs.
    RestoreWindowPlacement(this, QStringLiteral("ListReports"));
    const QList<int> widths = RestoreWindowNumbers(QStringLiteral("ListReportsColumns"), 4);
    // The four numbers are the two columns of lvDefined followed by the two of tvForms: index 3
    // sets column 1 of tvForms. The save below must use the same order.
    for (int i = 0; i < widths.size(); ++i)
        (i < 2 ? lvDefined : tvForms)->setColumnWidth(i % 2, widths[i]);
    // finished comes after OK and after Cancel alike, so the layout is kept even when the edits
    // are dropped.
    connect(this, &QDialog::finished, this, [this] {
        SaveWindowPlacement(this, QStringLiteral("ListReports"));
        SaveWindowNumbers(QStringLiteral("ListReportsColumns"),
                          {lvDefined->columnWidth(0), lvDefined->columnWidth(1), tvForms->columnWidth(0),
                           tvForms->columnWidth(1)});
    });
    for (QTreeWidget* list : {tvForms, lvDefined})
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
}

void TListReports::BPButtonClick()
{
    try {
        QString alias;
        if (!TService<IBPChooser>::Get().Call(this, alias) || alias.isEmpty())
            return;
        QString fullAlias = alias;
        QString description;
        // A failed lookup puts the chosen alias back, in case the callback had already written to
        // fullAlias. Without a lookup the alias is used as chosen.
        if (m_procedures && !m_procedures(alias, &fullAlias, &description))
            fullAlias = alias;
        const int focus = lvDefined->currentIndex().row();
        // An empty answer means the procedure was added; other text is the reason for the refusal
        // and is shown to the user.
        const QString refusal = Model.AddProcedure(fullAlias, description, focus);
        if (!refusal.isEmpty()) {
            ShowOwnedMessageBox(this, refusal, windowTitle(), MB_OK | MB_ICONINFORMATION);
            return;
        }
        Refill(tvForms->currentIndex().row(), focus < 0 ? 0 : focus);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

// Rebuilds both lists from the model. Filling clears the current rows, so callers must work out
// both focus values beforehand.
void TListReports::Refill(int availableFocus, int assignedFocus)
{
    Fill(tvForms, Model.Available, availableFocus);
    Fill(lvDefined, Model.Assigned, assignedFocus);
    UpdateButtons();
}

void TListReports::UpdateButtons()
{
    sbAdd->setEnabled(!Selected(tvForms).empty());
    const std::vector<int> assigned = Selected(lvDefined);
    sbDel->setEnabled(!assigned.empty());
    const int focus = lvDefined->currentIndex().row();
    // Moving needs exactly one selected row, and the last assigned row cannot go up: with 4 lines,
    // row 3 is refused whatever CanMoveUp says.
    sbUp->setEnabled(assigned.size() == 1 && Model.CanMoveUp(focus) &&
                     focus < static_cast<int>(Model.Assigned.size()) - 1);
    sbDown->setEnabled(assigned.size() == 1 && Model.CanMoveDown(focus));
}

// Cancelling the dialog or an exception returns false and leaves listText untouched.
bool EditReportTemplateList(QWidget* owner, QString& listText, const QString& tableAlias, const QString& formAlias,
                            const QString& caption)
{
    try {
        // When the procedure is not found, the outputs are not written and the dialog falls back
        // to the alias it has.
        auto procedures = [](const QString& fullAlias, QString* canonical, QString* description) {
            std::shared_ptr<TBPInfo> info = GlobalBPMan().FindInfo(fullAlias);
            if (!info)
                return false;
            *canonical = info->GetFullAlias();
            *description = info->Caption;
            return true;
        };
        static const TRepCollect none;
        TReportMan* reports = GetReportMan();
        // Without a report manager the dialog still opens, with a default-constructed catalogue in
        // place of the manager's items.
        TListReports dialog(listText, tableAlias, formAlias, reports ? reports->GetItems() : none, procedures, owner);
        if (!caption.trimmed().isEmpty())
            dialog.setWindowTitle(caption);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        listText = dialog.Model.ListText();
        return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}
