/*
 * Rereads the rows of open table-form windows after data has changed, or puts that off while a
 * window's database is in a transaction. RefreshTableForms sorts the request into one of four
 * kinds, gathers the items with windows, and then for each window either skips it, leaves a mark
 * in the shared pending map or refreshes it. Marks used up in a pass are erased only after the
 * loop, because several windows can share one alias. Code that reaches the refresh through a
 * service gets it from g_lender, which has to be registered first.
 */
#include "tableforms/TfRefresh.h"

#include "common/TableFormsRefresh.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QMap>

namespace {

enum class TWhat { Commit, Rollback, All, Table };

// Form table alias -> mark; lives for the program's run.
QMap<QString, QChar>& Pending()
{
    // Keys are compared with case, so a mark is found only under the spelling of the item's
    // TblAlias.
    static QMap<QString, QChar> pending;
    return pending;
}

// Null when the item has no open window or its window is of another kind; callers test for that.
ITfComWindow* WindowOf(const TTfItemPtr& item) { return dynamic_cast<ITfComWindow*>(item->OpenWindow.data()); }

// Picks the database whose transaction holds a refresh back. A private database counts first, but
// only while it is in a transaction; null means nothing holds the refresh back.
TDatabase* DatabaseToTest(TDataSet* dataSet)
{
    if (auto* table = dynamic_cast<TXTable*>(dataSet)) {
        if (table->GetPrivateDatabase() && table->GetPrivateDatabase()->InTransaction())
            return table->GetPrivateDatabase();
        if (table->KeepsOriginalTblInfo()) {
            try {
                return TTblMan::OpenDatabase(table->GetTblInfo()->DbAlias);
            } catch (const std::exception&) {
                // If the alias's database cannot be opened, the table's own one is tested instead,
                // so the pass goes on to the other windows.
                return table->GetDatabase();
            }
        }
        return table->GetDatabase();
    }
    if (auto* query = dynamic_cast<TQuery*>(dataSet))
        return query->Database();
    return nullptr;
}

class TRefreshLender : public IRefreshTableForms {
public:
    void Call(const QString& what, TDataSet* except) override { RefreshTableForms(what, except); }
};
TRefreshLender g_lender;

}  // namespace

QString PendingRefreshMark(const QString& tableAlias)
{
    const auto it = Pending().constFind(tableAlias);
    return it == Pending().constEnd() ? QStringLiteral("0") : QString(*it);
}

void ClearPendingRefreshes() { Pending().clear(); }

void RefreshDataSet(TDataSet* dataSet)
{
    if (!dataSet)
        return;
    if (auto* table = dynamic_cast<TXTable*>(dataSet)) {
        // A window that owns such a table refreshes itself by its menu command; a bare Requery is
        // left for tables without one.
        if (table->KeepsOriginalTblInfo() && table->OwnerForm) {
            if (auto* window = dynamic_cast<ITfComWindow*>(table->OwnerForm->Window.data())) {
                window->RefreshByMenu();
                return;
            }
        }
        table->Requery();
        return;
    }
    if (dynamic_cast<TQuery*>(dataSet)) {
        dataSet->Close();
        dataSet->Open();
    }
}

void RefreshTableForms(const QString& what, TDataSet* except)
{
    RefreshTableForms(what, except, GlobalTfMan(), GlobalTblMan());
}

void RefreshTableForms(const QString& what, TDataSet* except, TTfMan& forms, TTblMan& tables)
{
    TWhat kind = TWhat::Table;
    // The two commands are matched exactly, case included; any other non-empty text is taken for a
    // table alias.
    if (what == QLatin1String("commit tran"))
        kind = TWhat::Commit;
    else if (what == QLatin1String("rollback tran"))
        kind = TWhat::Rollback;
    else if (what.isEmpty())
        kind = TWhat::All;
    TTblItemPtr tableItem;
    QString tableName;
    if (kind == TWhat::Table) {
        // A catalogue that cannot be read still lets the forms of the alias
        // be found by their own table alias.
        try {
            tableItem = tables.FindItem(what);
            if (tableItem)
                tableName = tables.GetTblInfo(what)->TableName;
        } catch (const std::exception&) {
            // A tableItem found before the failure is kept, so its lookup table is still handled
            // at the end.
            tableName.clear();
        }
    }
    auto& pending = Pending();
    // Windows are gathered first: a refresh may open or close others.
    std::vector<TTfItemPtr> items;
    for (int i = 0; i < forms.GetItems().Count(); ++i)
        if (TTfItemPtr item = forms.GetItems().GetItem(i); item && WindowOf(item))
            items.push_back(item);
    for (const TTfItemPtr& item : items) {
        // Asked again, since refreshing an earlier window may have closed this one.
        ITfComWindow* window = WindowOf(item);
        if (!window)
            continue;
        TDataSet* dataSet = window->ShownDataSet();
        // A data set being edited is passed over without leaving a mark.
        if (!dataSet || dataSet == except || dataSet->State() != dsBrowse)
            continue;
        auto* table = dynamic_cast<TXTable*>(dataSet);
        if (kind == TWhat::Table) {
            const bool sameAlias = item->TblAlias.compare(what, Qt::CaseInsensitive) == 0;
            // Forms with another alias over the same physical table show the same rows, so they
            // match too.
            const bool sameTable = !tableName.isEmpty() && table &&
                                   table->GetPhysicalName().compare(tableName, Qt::CaseInsensitive) == 0;
            if (!sameAlias && !sameTable)
                continue;
        }
        const QString alias = item->TblAlias;
        TDatabase* database = DatabaseToTest(dataSet);
        if (database && database->InTransaction()) {
            // A window still in a transaction keeps its mark through a commit or rollback and
            // waits for a later one.
            if (kind == TWhat::Commit || kind == TWhat::Rollback)
                continue;
            const QChar old = pending.value(alias, u'0');
            if (kind == TWhat::All) {
                // A general request does not weaken a "2" already waiting.
                if (old < u'1')
                    pending[alias] = u'1';
            } else {
                pending[alias] = u'2';
            }
            continue;
        }
        // "1" becomes "3" and "2" becomes "4", meaning taken up in this pass. A second window of
        // the same alias then still sees a mark and is refreshed too.
        QChar mark = pending.value(alias, u'0');
        if (mark == u'1')
            mark = u'3';
        else if (mark == u'2')
            mark = u'4';
        // Only an existing entry is rewritten, so windows without a mark add nothing to the map.
        if (pending.contains(alias))
            pending[alias] = mark;
        if (kind == TWhat::Rollback)
            continue;
        if (kind == TWhat::Commit && mark < u'1')
            continue;
        // With mark "3" a commit just requeries a table; with "4" it goes through RefreshDataSet,
        // which may hand the work to the window.
        if ((kind == TWhat::All || kind == TWhat::Commit) && mark != u'2' && mark != u'4' && table)
            table->Requery();
        else
            RefreshDataSet(dataSet);
    }
    // Drops the marks "3" and "4"; "1" and "2" belong to windows still waiting.
    for (auto it = pending.begin(); it != pending.end();) {
        if (*it > u'2')
            it = pending.erase(it);
        else
            ++it;
    }
    // tableItem is set only for a table request, so the other kinds skip this step.
    if (kind == TWhat::Table && tableItem && tableItem->LookupTable) {
        if (tableItem->UseCount > 0)
            tableItem->LookupTable->Requery();
        else
            tables.ReleaseUnusedTables();
    }
}

void RegisterTableFormsRefresh() { TService<IRefreshTableForms>::Register(&g_lender); }

void ReleaseTableFormsRefresh() { TService<IRefreshTableForms>::Unregister(&g_lender); }
