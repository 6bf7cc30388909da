/*
 * Extends a grid's local menu with the tool buttons configured for its table form's alias. The
 * button names come from rows read by a stored query. They are matched with the tool bar, the
 * read-only state and the shortcuts already in the menu, and each selected tool becomes an action
 * that runs its event procedure on the data set. Standard exceptions are shown in a message, both
 * while the menu is built and when an action runs.
 */
#include "screenformswin/ConfiguredButtons.h"

#include "common/MessageBox.h"
#include "common/Service.h"
#include "platform/db/DataSet.h"
#include "queries/NamedQueries.h"
#include "screenforms/BoundControls.h"
#include "tables/TblMan.h"
#include "tables/TfEventProcedures.h"
#include "tables/XTable.h"

#include <QAction>
#include <QMenu>
#include <QKeySequence>

std::vector<std::pair<QString, QString>> ReadConfiguredButtonRows()
{
    std::vector<std::pair<QString, QString>> rows;
    std::unique_ptr<TQuery> query =
        RunDatQuery(QStringLiteral("quercomm.dat"), QStringLiteral("CFG_BUTTONS"), nullptr, QString(), QString());
    for (query->First(); !query->Eof(); query->Next())
        rows.emplace_back(query->FieldByName(QStringLiteral("TF_ALIAS"))->AsString(),
                          query->FieldByName(QStringLiteral("BUTTON_LIST"))->AsString());
    return rows;
}

namespace {
void ConfiguredButtonClick(const QString& procedure, TXTable* dataSet, TMasOb* masOb, QObject* control)
{
    if (procedure.isEmpty() || !dataSet)
        return;
    // The data set's controls stay disabled while the procedure runs. Both the normal and the
    // throwing path enable them again, so the two calls stay paired.
    dataSet->DisableControls();
    try {
        TTfEventRun run;
        run.Model = masOb;
        run.Control = control;
        TService<ITfEventProcedures>::Get().RunTfEventProcedure(procedure, dataSet, run);
    } catch (...) {
        dataSet->EnableControls();
        throw;
    }
    dataSet->EnableControls();
}
}  // namespace

void AddConfiguredButtons(QMenu& menu, const QString& tfAlias, const TTfToolBar& toolBar, TXTable* dataSet,
                          TMasOb* masOb, bool readOnly)
{
    try {
        if (!GlobalTblMan().FindItem(QStringLiteral("CFG_BUTTONS")))
            return;
        const QStringList names = GlobalConfiguredButtons().ButtonsOf(tfAlias, ReadConfiguredButtonRows);
        if (names.isEmpty())
            return;
        QStringList shortcuts;
        // Gathered before the first command is added, so the selection knows which shortcuts the
        // menu had already taken.
        for (const QAction* action : menu.actions())
            if (!action->shortcut().isEmpty())
                shortcuts << action->shortcut().toString();
        const std::vector<TConfiguredTool> tools = ConfiguredToolsOf(toolBar);
        bool first = true;
        for (const TConfiguredTool* tool : SelectConfiguredTools(names, tools, readOnly, shortcuts)) {
            if (first)
                menu.addSeparator();
            first = false;
            QAction* action = menu.addAction(tool->Caption);
            if (!tool->Shortcut.isEmpty())
                action->setShortcut(QKeySequence(tool->Shortcut));
            const QString procedure = tool->Procedure;
            // The procedure's name is copied, but the data set and the array are held as bare
            // pointers and must outlive the action. The action is also the context object, so the
            // connection ends with it.
            QObject::connect(action, &QAction::triggered, action, [procedure, dataSet, masOb, action] {
                try {
                    ConfiguredButtonClick(procedure, dataSet, masOb, action);
                } catch (const std::exception& error) {
                    ShowExceptionMessage(&error);
                }
            });
        }
    } catch (const std::exception& error) {
        ShowExceptionMessage(&error);
    }
}
