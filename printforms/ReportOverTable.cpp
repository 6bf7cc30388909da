/*
 * Prints a report template over a table or over a data set. For a template made for the given
 * table there are two routes: the table itself is walked when its order and filter allow it,
 * otherwise the report is built without the table and gets the code filters, key restriction and
 * server filters as a filter set and a condition. Other templates take no rows from the table. The
 * filter question is a hook shared by all calls, and printing follows only a successful build.
 */
#include "printforms/ReportOverTable.h"

#include "admin/BranchData.h"
#include "common/FmtSQL.h"
#include "common/MessageBox.h"
#include "common/Service.h"
#include "common/WaitBox.h"
#include "commonwin/AskChoice.h"
#include "filters/CodeFilters.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "queries/TfQueryUtils.h"
#include "reports/XRInfo.h"
#include "reports/XReport.h"
#include "tableforms/BranchFilter.h"
#include "tables/BranchStamp.h"
#include "tables/DataSetTools.h"
#include "tables/XTable.h"

#include <QRegularExpression>

namespace {

TFilterQuestion g_question = nullptr;

int AskFilter()
{
    if (g_question)
        return g_question();
    return AskChoice(QStringLiteral("Печать"), QStringLiteral("На таблицу наложен фильтр для отбора строк"),
                     QStringLiteral("Сохранить фильтр при печати\nНа время печати фильтр снять"), 0, 0, QString(),
                     QStringLiteral("Печать"));
}

// The order names a key field of the restriction at another place, or no
// index covers it: the report cannot simply walk the table.
bool OrderConflicts(TXTable& table, const QString& order)
{
    const QStringList fields = order.split(u';');
    const TRestrictInfo& r = table.Restriction;
    // Only the places both lists have are compared: under a restriction on A;B the order A passes,
    // while B;A conflicts at the first place.
    const int places = std::min(int(r.NumKeyFields), int(fields.size()));
    for (int i = 0; i < places; ++i) {
        if (fields[i].trimmed().isEmpty())
            break;
        if (fields[i].trimmed().compare(r.KeyFields[size_t(i)], Qt::CaseInsensitive) != 0)
            return true;
    }
    const auto* info = dynamic_cast<const TTblInfo*>(table.GetTblInfo());
    if (!info)
        return true;
    // The index found is not used; what counts is whether the lookup throws.
    try {
        FindIndexByFields(*info, order);
        return false;
    } catch (const Exception&) {
        return true;
    }
}

// The window's filters name the table MAIN; the report reads it under its
// own name.
QString WithoutMainQualifier(const QString& text)
{
    QString out;
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Quoted text is copied as it stands, so 'MAIN.X' inside a literal keeps its prefix. A
        // doubled quote closes and reopens the literal, so it needs no case of its own.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (QStringView(text).mid(i, 5).compare(u"MAIN.", Qt::CaseInsensitive) == 0 &&
                   (i == 0 || !(text.at(i - 1).isLetterOrNumber() || text.at(i - 1) == u'_' || text.at(i - 1) == u'.'))) {
            // With the loop's own step this passes the five characters of the prefix: MAIN.CODE
            // becomes CODE, while DOMAIN.CODE stays because a letter stands before the match.
            i += 4;
            continue;
        }
        out += c;
    }
    return out;
}

// A filter's parameters, as its query would get them, go in as literals.
QString WithParameterValues(const TServFilter& filter)
{
    if (!filter.OnBeforeQuery)
        return filter.Condition;
    // This query only gives the filter's handler parameters to fill; it is not opened here, and
    // the values are read back from it below.
    TQuery query;
    query.SetSQL(QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE ") + filter.Condition);
    filter.OnBeforeQuery(&query);
    QString text = filter.Condition;
    // Longer names first, so that :A does not eat the start of :AB.
    std::vector<TParam*> params;
    for (int i = 0; i < query.Params().Count(); ++i)
        params.push_back(query.Params().Items(i));
    std::sort(params.begin(), params.end(),
              [](const TParam* a, const TParam* b) { return a->Name().size() > b->Name().size(); });
    for (const TParam* p : params)
        text.replace(u':' + p->Name(), VariantToSqlText(p->Value()), Qt::CaseInsensitive);
    return text;
}

// The table's filter expression in force: its server filters but the key
// restriction, which the report gets on its own.
QString FilterExpressionOf(TXTable& table)
{
    QString expression;
    for (const auto& filter : table.ServFilters) {
        // A blank condition must be skipped, as it would leave empty brackets in the SQL.
        if (!filter->Active || filter->Condition.trimmed().isEmpty() ||
            filter.get() == table.RestrictionFilters[TXTable::ofRestriction])
            continue;
        const QString condition = WithoutMainQualifier(WithParameterValues(*filter));
        // Each condition keeps its own brackets so that an OR inside cannot reach past the AND:
        // A=1 OR B=2 with C=3 gives (A=1 OR B=2) AND (C=3).
        expression += (expression.isEmpty() ? QStringLiteral("(") : QStringLiteral(" AND (")) + condition + u')';
    }
    return expression;
}

// Filters copied from elsewhere belong there: the set lets go of them.
struct TBorrowedFilters {
    TCodeFilters Set;
    std::vector<TCodeFilter*> Borrowed;
    std::vector<std::unique_ptr<TCodeFilter>> Own;
    ~TBorrowedFilters()
    {
        // Both kinds leave the set before the members are destroyed: Own is declared after Set and
        // so is freed first, which would leave Set with pointers to dead filters.
        for (TCodeFilter* f : Borrowed)
            Set.Remove(f);
        for (auto& f : Own)
            Set.Remove(f.get());
    }
    void Borrow(const TCodeFilters& from)
    {
        for (const auto& [name, filter] : from) {
            Set.Add(name, filter);
            Borrowed.push_back(filter);
        }
    }
    void Take(const QString& name, std::unique_ptr<TCodeFilter> filter)
    {
        // The set gets a bare pointer while Own keeps the ownership, so the filter lives as long
        // as this object.
        Set.Add(name, filter.get());
        Own.push_back(std::move(filter));
    }
    bool Has(const QString& name) const
    {
        for (const auto& entry : Set)
            if (entry.first == name)
                return true;
        return false;
    }
};

}  // namespace

void SetReportFilterQuestion(TFilterQuestion question)
{
    // Null brings the choice dialog back.
    g_question = question;
}

std::unique_ptr<TBranchFilter> CreateBranchFilter(TXTable* table)
{
    if (!table || !table->GetTblInfo() || !table->GetTblInfo()->FindField(QLatin1String(kBranchField)))
        return nullptr;
    ITableFormBranches* branches = TService<ITableFormBranches>::Find();
    if (!branches || !branches->Enabled())
        return nullptr;
    const QString code = branches->CurrentBranchCode();
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Only digits reach toInt: 007 gives branch 7, while 12a, -1 and an empty code give no filter.
    if (code == QLatin1String(kAllBranchesCode) || !digits.match(code).hasMatch())
        return nullptr;
    return std::make_unique<TBranchFilter>(code.toInt());
}

void PrintReportOverTable(TXTable* table, TXReport& report)
{
    // The state at entry decides whether the wait window is shown again after the question and
    // after the build.
    const bool waitShown = IsWaitWindowShown();
    TXRInfo& info = report.Template();
    // An engine template takes the row's values for parameters named like
    // the table's fields, without asking, whichever way it is built.
    if (table && info.TemplateKind == 3)
        for (int i = 0; i < info.Params.Count(); ++i) {
            TXRParam* p = info.Params.GetItem(i);
            if (TField* field = table->FieldByAlias(p->Name)) {
                p->Value = field->AsString();
                p->Visible = false;
            }
        }
    bool built = false;
    // Only a template made for this very table can use its order, filter and restriction.
    if (table && info.SourceKind == 0 && info.TableAlias == table->GetTblInfo()->Alias) {
        const QString order = info.SortFields.trimmed();
        const bool conflict = !order.isEmpty() && OrderConflicts(*table, order);
        // 1 means lifted, so without a filter keep is false and the route is decided by
        // HasConditions alone.
        int answer = 1;
        if (table->FilterGroup.HasConditions()) {
            if (waitShown)
                HideWaitWindow();
            answer = AskFilter();
            if (answer < 0)
                return;
            if (waitShown)
                ShowWaitWindow(true);
        }
        const bool keep = answer == 0;
        // Walking the table leaves its filter in force, so a filter to be lifted sends the report
        // down the other route even when the order fits.
        if (!conflict && (!table->FilterGroup.HasConditions() || keep)) {
            // Stays in scope past the catch, so it outlives the changes of order and restriction
            // below whether the build succeeds or throws.
            TSaveArea saved(table, saGoBack);
            try {
                if (!order.isEmpty()) {
                    SetOrderByIndexFields(*table, order);
                    if (table->Restriction.NumKeyFields > 0)
                        table->SetRestriction(nullptr);
                }
                QString source = table->GetTblInfo()->Alias;
                built = report.BuildReport(table, source, nullptr, QString());
            } catch (const std::exception& e) {
                // An error on this route is shown here and printing is skipped; on the other
                // routes it passes to the caller.
                ShowMessageBox(QString::fromUtf8(e.what()), QString(), MB_OK | MB_ICONHAND);
                built = false;
            }
        } else {
            TBorrowedFilters filters;
            filters.Borrow(table->CodeFilters);
            if (keep) {
                // The report does not see the table on this route, so the user's conditions travel
                // as one more code filter.
                auto user = std::make_unique<TCondGroupFilter>(&table->FilterGroup);
                user->Bind(table);
                filters.Take(QStringLiteral("UserFilter"), std::move(user));
            }
            // A branch filter copied from the table takes precedence, and no second one is made.
            if (!filters.Has(QStringLiteral("BranchFilter")))
                if (auto branch = CreateBranchFilter(table)) {
                    // Macro texts already set are left alone. The condition is read before the
                    // move below, which empties branch.
                    if (report.MacroTexts().isEmpty())
                        report.MacroTexts() << branch->GetSqlCondition(table->TableName);
                    filters.Take(QStringLiteral("BranchFilter"), std::move(branch));
                }
            QString condition;
            if (table->Restriction.NumKeyFields > 0)
                condition = table->Restriction.BuildWhere(QString(),
                                                          dynamic_cast<const TTblInfo*>(table->GetTblInfo()));
            const QString expression = FilterExpressionOf(*table);
            if (!expression.isEmpty()) {
                const QString rewritten = RewriteNullComparisons(expression);
                // With a restriction K=1 and server filters A and B the result is K=1 AND ((A) AND
                // (B)).
                condition = condition.isEmpty() ? rewritten : condition + QStringLiteral(" AND (") + rewritten + u')';
            }
            QString source;
            built = report.BuildReport(nullptr, source, &filters.Set, condition);
        }
    } else {
        // On this route the table only helps to decide the branch filter; its order, filters and
        // restriction are not passed on.
        TBorrowedFilters filters;
        TCodeFilters* set = nullptr;
        if (info.SourceKind == 1 && report.Filters().Count() > 0) {
            filters.Borrow(report.Filters());
            if (!filters.Has(QStringLiteral("BranchFilter")))
                if (auto branch = CreateBranchFilter(table))
                    filters.Take(QStringLiteral("BranchFilter"), std::move(branch));
            // Without filters of its own the report gets a null set, not an empty one.
            set = &filters.Set;
        }
        QString source;
        built = report.BuildReport(nullptr, source, set, QString());
    }
    if (waitShown)
        ShowWaitWindow(true);
    if (built)
        report.Print(report.Owner(), 0);
}

void PrintReportOverDataSet(TDataSet* dataSet, TXReport* report)
{
    if (!report)
        return;
    const bool waitShown = IsWaitWindowShown();
    bool built = false;
    if (dataSet) {
        // Controls are off while the build moves through the rows. Both ways out, normal and by
        // exception, must restore the position first and then switch the controls on again.
        dataSet->DisableControls();
        const TBookmark mark = dataSet->GetBookmark();
        try {
            QString source;
            built = report->BuildReport(dataSet, source, nullptr, QString());
        } catch (...) {
            // An empty data set has no row to go back to.
            if (dataSet->RecordCount() > 0)
                dataSet->GotoBookmark(mark);
            dataSet->EnableControls();
            throw;
        }
        if (dataSet->RecordCount() > 0)
            dataSet->GotoBookmark(mark);
        dataSet->EnableControls();
    }
    if (waitShown)
        ShowWaitWindow(true);
    if (built)
        report->Print(report->Owner(), 0);
}
