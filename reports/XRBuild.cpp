// The report build: the source opened or adopted, its records walked once
// with groups, merges and totals, every finished line handed to the record
// store or the Excel sheet; the default bands; and the step after a build,
// printing or finishing the sheet.
#include "reports/XReport.h"

#include "common/ChoiceRequest.h"
#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/WaitClick.h"
#include "database/ConfigDB.h"
#include "database/SqlNames.h"
#include "evaluator/EvError.h"
#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "evaluator/Evaluate.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "database/KQuery.h"
#include "procedures/BPMan.h"
#include "queries/QueryInfo.h"
#include "reports/BandText.h"
#include "reports/EvConstMan.h"
#include "reports/FRWrapper.h"
#include "reports/ReportMan.h"
#include "reports/ReportOutput.h"
#include "reports/XRBuildOps.h"
#include "reports/XRCrossColumns.h"
#include "reports/XRInfo.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace {


// Both placeholders are filled by one two-argument arg call, so a percent sign inside the alias is
// not taken for a marker. The title query and the main source both report through this text.
const QString kSqlError = QStringLiteral("Ошибка выполнения SQL-запроса '%1'.\n%2");

bool IsBlankText(const QString& text) { return text.trimmed().isEmpty(); }

// The project's own Exception carries a QString, which is taken as it is; other exceptions give
// bytes in the local 8-bit encoding, so Cyrillic text has to go through fromLocal8Bit.
QString BuildErrorText(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromLocal8Bit(e.what());
}

// The physical name of a sort field: by alias first, then as it stands.
QString SortFieldName(const TTblInfo& table, const QString& name)
{
    if (const TTblField* field = table.FindField(name))
        return field->FieldName;
    // The qualified call goes past TTblInfo's own FindField to the base class search, so a name
    // that the first search does not know gets a second chance.
    if (const TTblField* field = table.TTblInfoBase::FindField(name))
        return field->FieldName;
    throw Exception(QStringLiteral("Поле сортировки '%1' не найдено в таблице '%2'").arg(name, table.Alias));
}

// The formula's value as a logical, its errors as the report's.
bool Truth(TEvaluate& evaluator)
{
    try {
        evaluator.CalculateSelf();
    } catch (const EEvExcept& e) {
        // The formula's own text goes in front of the evaluator's message, so the user can tell
        // which of the template's formulas failed.
        throw EXReportError(15032, QStringList{evaluator.GetText(), e.Message()});
    }
    return evaluator.GetResult().AsBool();
}

// The key is compared as text, so records merge when their keys read the same. BuildReport
// computes it once for the line being built and once for each following record it tries.
TMValue MergeKey(TEvaluate& evaluator)
{
    try {
        evaluator.CalculateSelf();
    } catch (const EEvExcept& e) {
        throw EXReportError(15032, QStringList{evaluator.GetText(), e.Message()});
    }
    return TMValue(evaluator.GetResult().AsString());
}

}  // namespace

// Returns the value that OutputFormat takes: 0 for the standard report, 1 for Excel, 2 when the
// question is cancelled. BuildReport starts with 2 as "ask" and stops if it is still 2 afterwards.
int AskReportFormat()
{
    TChoiceQuestion question;
    question.Caption = QStringLiteral("Мастер отчетов");
    question.Question = QStringLiteral("В каком формате печатать отчет?");
    // The order of the two items is part of the result: index 0 becomes format 0 and index 1
    // becomes format 1.
    question.Items = QStringLiteral("стандартный отчет\nотчет в формате MS Excel").split(u'\n');
    question.Selected = 0;
    question.GroupCaption = QStringLiteral("Возможные варианты");
    question.OkCaption = QStringLiteral("Печать");
    const int answer = RequestChoice(question);
    if (answer < 0)
        return 2;
    return answer == 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Source

QString TXReport::BuildFilterCondition(TCodeFilters* filters, const TQueryInfo* query)
{
    // Divides the filters between the SQL text and the walk over the records. An ability of 0 goes
    // into the SQL alone, 2 is checked record by record alone, and other values go both ways. When
    // SQL is not allowed, each enabled filter that reaches this test is cloned for the record
    // check, whatever its ability.
    QString condition;
    const int macros = query ? query->MacroParams.Count() : 0;
    if (filters && filters->Count() > 0) {
        // A table source has no query and takes the condition straight into its WHERE. A query can
        // take it through its macro parameters alone, so without macros the filters must work on
        // the records.
        const bool sqlAllowed = !query || macros > 0;
        bool aliasKnown = false;
        QString alias;
        // The alias is looked up when the first SQL-capable filter needs it and then kept. A
        // TblAlias parameter of the template wins over the owner's alias because it is assigned
        // second.
        const auto tableAlias = [&]() -> const QString& {
            if (!aliasKnown) {
                aliasKnown = true;
                if (const auto* owner = dynamic_cast<const IReportOwner*>(m_owner))
                    alias = owner->ReportTableAlias();
                if (const TXRParam* param = Template().Params.FindParam(QStringLiteral("TblAlias")))
                    alias = param->Value;
            }
            return alias;
        };
        for (const auto& [name, filter] : *filters) {
            if (!filter->Enabled || filter->ReportUse == 2)
                continue;
            const int ability = filter->SqlAbility();
            if (ability != 2 && sqlAllowed) {
                const QString part = filter->GetSqlCondition(tableAlias());
                if (!part.isEmpty())
                    condition += (condition.isEmpty() ? QString() : QStringLiteral(" AND ")) + u'(' + part + u')';
            }
            if (ability != 0 || !sqlAllowed) {
                if (std::unique_ptr<TCodeFilter> copy = filter->Clone()) {
                    Filters().Add(name, copy.get());
                    // The list owns the copy from here on. Releasing after Add, not before, keeps
                    // the copy owned by the unique_ptr if Add throws.
                    copy.release();
                }
            }
        }
    }
    // Texts already present are kept. Otherwise all macros get the same text, with a leading AND:
    // filters giving (a = 1) and (b = 2) become " AND ((a = 1) AND (b = 2)) ", so the query must
    // already have a condition in front of the macro. With no condition the macros become empty
    // strings.
    if (macros > 0 && MacroTexts().isEmpty())
        for (int i = 0; i < macros; ++i)
            MacroTexts() << (condition.isEmpty() ? QString() : QStringLiteral(" AND (") + condition + QStringLiteral(") "));
    return condition;
}

QString TXReport::SourceSelectText(const QString& condition, TCodeFilters* filters)
{
    TXRInfo& info = Template();
    // The table description is filled first because the sort fields, the server type and the
    // physical table name below are all read from it.
    GlobalTblMan().FillTblInfo(info.TableAlias, info.TblInfo, 0);
    const TTblInfo& table = info.TblInfo;
    // Sort names are checked before anything runs: they go into the text.
    QStringList order;
    const QStringList names = info.SortFields.split(u';');
    for (const QString& raw : names) {
        // At most 20 sort fields are used. Blank entries, as between two semicolons, are skipped
        // and do not count towards the limit.
        if (order.size() == 20)
            break;
        QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        // A leading tilde means descending: "~Date; Name" sorts by Date DESC and then by Name ASC.
        // Blanks around the name and after the tilde are trimmed away.
        const bool descending = name.startsWith(u'~');
        if (descending)
            name = name.mid(1).trimmed();
        order << SqlColumnName(SortFieldName(table, name)) + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }

    QStringList lines{QStringLiteral("SELECT * FROM ")};
    // File-based tables are addressed by file name, so the extension is added before quoting;
    // other servers take the bare table name as an identifier.
    switch (table.ServerType) {
    case 0: lines << QuotedSqlName(table.TableName + QStringLiteral(".DB")); break;
    case 1:
    case 2: lines << QuotedSqlName(table.TableName + QStringLiteral(".DBF")); break;
    default: lines << SqlIdentifier(table.TableName); break;
    }
    // Passing no query lets the filters go into SQL freely. The caller's condition is added in its
    // own parentheses, so an OR inside it cannot loosen the filters joined before it.
    QString where = filters ? BuildFilterCondition(filters, nullptr) : QString();
    if (!condition.isEmpty())
        where += (where.isEmpty() ? QString() : QStringLiteral(" AND ")) + u'(' + condition + u')';
    if (!where.isEmpty())
        lines << QStringLiteral("WHERE ") + where;
    if (!order.isEmpty()) {
        lines << QStringLiteral(" ORDER BY ");
        for (int i = 0; i < order.size(); ++i) {
            if (i > 0)
                lines << QStringLiteral(",");
            lines << order[i];
        }
    }
    // OpenSource splits this text at the same line feeds to fill the query's SQL lines.
    return lines.join(u'\n');
}

// Gives the source to the caller, or null when there is none to walk. A query source comes back
// for BuildReport to open once the parameters have been asked, while a table source is opened
// right here. The extra condition reaches the table source alone.
std::unique_ptr<TDataSet> TXReport::OpenSource(QString& sourceAlias, const QString& condition, TCodeFilters* filters)
{
    TXRInfo& info = Template();
    if (info.SourceKind == 1)
        return info.MainQuery.CreateDataSet(info.QueryAlias, info.QueryPath, *this, filters);
    if (info.SourceKind != 0)
        return nullptr;
    try {
        const QString text = SourceSelectText(condition, filters);
        auto query = std::make_unique<TKQuery>();
        query->DatabaseName = info.TblInfo.DbAlias;
        query->SetSQL(text.split(u'\n'));
        query->Open();
        // Set after Open has succeeded, so a failed attempt leaves the caller's alias as it was.
        sourceAlias = info.TableAlias;
        return query;
    } catch (const Exception& e) {
        // The failure is shown to the user here, so the caller just stops on null without a second
        // message.
        ShowTableError(&GlobalTblMan(), info.TableAlias, e.Message());
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Default bands

bool TXReport::DefaultPreparePrint()
{
    // Handlers that the caller has set beforehand stay in place; the default ones fill the gaps.
    if (!OnMeasureBand)
        OnMeasureBand = [](TXReport& r, TXRBandType band, int& height) { r.DefaultMeasureBand(band, height); };
    if (!OnDrawBand)
        OnDrawBand = [](TXReport& r, TXRBandType band, int x, int y) { r.DefaultDrawBand(band, x, y); };
    Options |= XROption(xoNoPageNumber);
    TXRInfo& info = Template();
    try {
        // Drops the title data set of an earlier build, so that a template without a title query
        // does not go on with old data.
        SetTitleDataSet(nullptr, false);
        if (!IsBlankText(info.TitleQueryAlias)) {
            std::unique_ptr<TDataSet> title =
                info.TitleQuery.CreateDataSet(info.TitleQueryAlias, info.TitleQueryPath, *this, nullptr);
            if (!title)
                return false;
            SetTitleDataSet(title.release(), true);
        }
        IReportParamsRequest* params = TService<IReportParamsRequest>::Find();
        if (!params)
            throw Exception(QStringLiteral("Нет окна параметров отчета"));
        // A refusal in the parameters window is no error: it returns false without a message, and
        // BuildReport then marks the report as not to be printed.
        if (!params->Call(*this))
            return false;
        QCoreApplication::processEvents();
        // The title is opened after the parameters window and before the band texts are built, so
        // a text that reads the title data finds it open.
        if (TitleDataSet() && !TitleDataSet()->Active())
            TitleDataSet()->Open();

        const auto& sw = info.BandSwitches;
        if (info.HasTitle()) {
            Options |= XROption(xoTitleBand);
            BandTexts[xbReportTitle] = BuildReportBandText(info.ReportTitle, this, false);
        }
        if (info.HasPageHead()) {
            Options |= XROption(xoPageHeaderBand);
            BandTexts[xbPageHeader] = BuildReportBandText(info.PageHeader, this, false);
        }
        if (info.HasPageFooter()) {
            Options |= XROption(xoPageFooterBand);
            // These two options refine the page footer, so they are looked at only when the
            // template has one.
            if (sw[bsPageFooterAfterText])
                Options |= XROption(xoPageFooterBandAfterText);
            if (sw[bsNoPageFooterOnLast])
                Options |= XROption(xoPageFooterNoLastPage);
            BandTexts[xbPageFooter] = BuildReportBandText(info.PageFooter, this, false);
        }
        if (info.HasFooter()) {
            Options |= XROption(xoFooterBand);
            if (sw[bsFooterOwnPage])
                Options |= XROption(xoFooterSeparatePage);
            BandTexts[xbReportFooter] = BuildReportBandText(info.ReportFooter, this, false);
        }
        // Unlike the footer switches, these two are taken over whether or not the template has a
        // title.
        if (sw[bsTitleOwnSheet])
            Options |= XROption(xoTitleSeparated);
        if (sw[bsNoPageHeadBeforeTitle])
            Options |= XROption(xoTitleBeforeHeader);
        return true;
    } catch (const std::exception& e) {
        TReportMan::ReportError(kSqlError.arg(info.TitleQueryAlias, BuildErrorText(e)));
        return false;
    }
}

QRect TXReport::MeasureText(const QString& text, QRect rect)
{
    // A measurement must return a height, so a missing canvas is an error here, while DrawText and
    // DrawBar simply draw nothing.
    if (!Canvas || !Canvas->HasHandle())
        throw Exception(QStringLiteral("Не удалось определить высоту текста"));
    return Canvas->CalcText(text, rect);
}

void TXReport::DrawText(const QString& text, QRect rect)
{
    if (!Canvas || !Canvas->HasHandle())
        return;
    // Callers pass a rectangle of height 0, so the area is computed from the text before drawing;
    // otherwise there would be no room for it.
    Canvas->DrawText(text, Canvas->CalcText(text, rect));
}

void TXReport::DrawBar(int x, int y, int width, int height)
{
    if (Canvas && Canvas->HasHandle())
        Canvas->DrawBar(x, y, width, height);
}

void TXReport::DefaultMeasureBand(TXRBandType band, int& height)
{
    // The band number is used as an index into BandTexts, so values outside 0 to 3 must stop here.
    if (band < 0 || band > 3)
        throw Exception(QStringLiteral("Неизвестная полоса отчета"));
    // The width is fixed and the height starts at 0; the measured rectangle supplies the height.
    // The text is the one that DefaultPreparePrint stored.
    const QRect measured = MeasureText(BandTexts[band], QRect(0, 0, BandWidth, 0));
    height = measured.height();
}

void TXReport::DefaultDrawBand(TXRBandType band, int x, int y)
{
    // A sheet has no pages, so just the title and the report footer are written. The footer first
    // moves the current row down by one. Coordinates play no part in this branch.
    if (OutputFormat == 1) {
        if (band == xbReportTitle) {
            WriteExcelBand(SheetState.CurrentRow, false);
        } else if (band == xbReportFooter) {
            ++SheetState.CurrentRow;
            WriteExcelBand(SheetState.CurrentRow, true);
        }
        return;
    }
    TXRInfo& info = Template();
    // When a wide report is split into fragments, these switches limit the page header or footer
    // to the first one.
    if (FragmentNumber > 1 && ((band == xbPageHeader && info.BandSwitches[bsPageHeadFirstFragment]) ||
                               (band == xbPageFooter && info.BandSwitches[bsPageFooterFirstFragment])))
        return;
    const QStringList* lines = info.GetBandLines(band);
    if (!lines)
        return;
    // The text is built again from the template's lines for each draw, not taken from BandTexts.
    DrawText(BuildReportBandText(*lines, this, false), QRect(x, y, BandWidth, 0));
}

// ---------------------------------------------------------------------------
// Build

void TXReport::CheckOneLineGroup(TXRGroup* group)
{
    // True while the group holds exactly one data line: a group opened at line count 7 has
    // StartLine 7, and after its first line the count is 8. The caller must ask before it writes
    // the pending record, because the mark is meant for that record.
    if (!group || Counter.Lines != group->StartLine + 1 || !group->OneLineTotalFont)
        return;
    // A totals line that is left out for one-line groups is the reason for the emphasis: the
    // single data line then stands in for the total. One such line is enough.
    for (const auto& line : group->Lines)
        if (line->BandKind == 1 && !line->OneLineTotals) {
            BoldLine = 1;
            return;
        }
}

namespace {

// The build's own state, released whatever way the build ends.
class TBuildRun {
public:
    explicit TBuildRun(TXReport& report) : Report(report) {}
    ~TBuildRun()
    {
        // Covers all columns, including those that Prepare had not reached when the build broke
        // off.
        if (Prepared)
            for (int i = 0; i < Report.Columns().Count(); ++i)
                Report.Columns().GetItem(i)->Unprepare();
        // The formulas were compiled against the source's fields, so they go before the source is
        // closed.
        Merge.reset();
        RecordCondition.reset();
        // A data set handed in by the caller stays open, since the caller may go on using it.
        if (OwnSource && Report.SourceDataSet())
            Report.SourceDataSet()->Close();
    }

    TXReport& Report;
    bool Prepared = false;
    bool OwnSource = false;
    std::unique_ptr<TEvaluate> Merge;
    std::unique_ptr<TEvaluate> RecordCondition;
};

}  // namespace

// Builds the whole report and returns whether it is fit to print. A record's cells are filled and
// held back as pending, and written when the next record has shown whether its group ends. Thus
// the line comes before its group's totals and a one-line group can still be marked. A cancelled
// or failed walk sets state 6, for which Print does nothing.
bool TXReport::BuildReport(TDataSet* dataSet, QString& sourceAlias, TCodeFilters* filters, const QString& condition)
{
    TXRInfo& info = Template();
    if (info.TemplateKind == 3)
        return FRWrapper().BuildReport(*this);

    // Stands in when no wait service is registered, so that the loop below can test Stopped
    // without a null check.
    TWaitClick ownClick;
    TWaitClick* click = TService<TWaitClick>::Find();
    if (!click)
        click = &ownClick;
    auto box = std::make_unique<TWaitBox>(QStringLiteral("Формирование отчета..."), click->GetCancelHandler(2));
    // The wait box is taken down before an error message appears, so the two are not on the screen
    // together.
    const auto closeBox = [&] { box.reset(); };

    SetSourceDataSet(nullptr, false);
    if (m_columns.Count() == 0) {
        closeBox();
        TReportMan::ReportError(EXReportError(13020).Message());
        return false;
    }
    if (!PreparePrint)
        PreparePrint = [](TXReport& r) { return r.DefaultPreparePrint(); };

    // This kind has no records of its own: the start and finish parts make up the report, and no
    // source, formula or group is prepared.
    if (info.SourceKind == 2) {
        if (!AddStart())
            return false;
        AddFinish();
        return true;
    }

    // From here on the destructor cleans up on each return and on exceptions.
    TBuildRun run(*this);
    if (dataSet) {
        SetSourceDataSet(dataSet, false);
        // When the given table is not the one named in the template, its description replaces the
        // template's. TXRColumn::Prepare reads value lists from it and would otherwise look in the
        // wrong table. Aliases differing only in letter case count as the same.
        if (auto* table = dynamic_cast<TXTable*>(dataSet))
            if (const TTblInfoBase* described = table->GetTblInfo();
                described && described->Alias.compare(info.TblInfo.Alias, Qt::CaseInsensitive) != 0)
                if (const auto* full = dynamic_cast<const TTblInfo*>(described))
                    info.TblInfo.Assign(*full);
    } else {
        std::unique_ptr<TDataSet> opened = OpenSource(sourceAlias, condition, filters);
        if (!opened)
            return false;
        SetSourceDataSet(opened.release(), true);
        run.OwnSource = true;
    }
    TDataSet* source = SourceDataSet();

    // Must come before the source query is opened, because the parameters window is shown in here.
    if (!PreparePrint(*this)) {
        m_state = 6;
        return false;
    }
    if (OutputFormat == 2) {
        OutputFormat = uint8_t(AskReportFormat());
        if (OutputFormat == 2)
            return false;
    }

    box->SetStatus(QStringLiteral("Подготовка"));
    if (TXRHeaderItem* root = HeaderRoot(); root && root->SubLevel && root->SubLevel->Count() > 0) {
        // Columns generated by an earlier build are removed before the header is expanded again,
        // or they would pile up with each build.
        root->SubLevel->RemoveGenerated();
        if (!ExpandQueryColumns(*root->SubLevel, *this, source, nullptr))
            return false;
    }

    // Query sources are opened at this point even if already active; a table source usually comes
    // open from OpenSource or from the caller.
    if (info.SourceKind == 1 || !source->Active()) {
        try {
            box->SetStatus(QStringLiteral("Выборка данных"));
            source->Open();
            box->SetStatus(QStringLiteral("Подготовка"));
        } catch (const std::exception& e) {
            closeBox();
            TReportMan::ReportError(kSqlError.arg(info.QueryAlias, BuildErrorText(e)));
            return false;
        }
    }

    // Filters bound once, in name order; an optional one that cannot be is
    // dropped after the user agrees.
    {
        QStringList dropped;
        // The walk goes over a copy because Remove changes the filter list inside the loop.
        std::vector<std::pair<QString, TCodeFilter*>> list(Filters().begin(), Filters().end());
        for (const auto& [name, filter] : list) {
            try {
                filter->Bind(source);
            } catch (const std::exception& e) {
                // A filter with ReportUse 1 may be dropped; with another value a failed binding
                // ends the build, since the report would show records that the user excluded.
                if (filter->ReportUse != 1) {
                    TReportMan::ReportError(name + QStringLiteral("\nнеприменим к источнику данных для данного отчета:\n") +
                                            BuildErrorText(e));
                    return false;
                }
                dropped << name;
                Filters().Remove(filter);
                // Removing the filter from the list leaves the object to this code, so it is
                // deleted here.
                delete filter;
            }
        }
        if (!dropped.isEmpty()) {
            // The user is asked once for all dropped filters together, and the build goes on after
            // OK alone.
            const int answer = ShowMessageBox(
                QStringLiteral("Следующие условия отбора не будут учтены или\nбудут учтены не полностью при построении "
                               "отчета:\n") +
                    dropped.join(u'\n'),
                Title, MB_OKCANCEL | MB_ICONEXCLAMATION);
            if (answer != IDOK)
                return false;
        }
    }

    bool aborted = false;
    // Shared by cancelling and by errors: a half-filled sheet is quit, and the flag makes the
    // method end with state 6.
    const auto abortExcel = [&] {
        aborted = true;
        if (OutputFormat == 1 && m_sheet)
            m_sheet->Quit();
    };
    try {
        run.Merge = TXRInfo::CompileFormula(info, info.MergeCondition, source, nullptr, nullptr, nullptr, sourceAlias);
        // Starts as logical so that a blank filter, which compiles to null, passes the type check
        // below.
        int type = xvtLogical;
        run.RecordCondition = TXRInfo::CompileFormula(info, info.RecordFilter, source, nullptr, nullptr, &type, sourceAlias);
        if (run.RecordCondition && type != xvtLogical)
            throw EXReportError(15034, info.RecordFilter);

        if (OutputFormat != 1)
            for (int i = 0; i < m_columns.Count(); ++i) {
                TXRColumn* column = m_columns.GetItem(i);
                if (!column->IsHidden() && column->HeaderItem && column->HeaderItem->ExcelGroupColumn)
                    column->HeaderItem->Reserved = true;
            }

        std::vector<TXRColumn*> summed;
        // Set before the loop, so that columns already prepared are released when a later one
        // throws.
        run.Prepared = true;
        for (int i = 0; i < m_columns.Count(); ++i) {
            TXRColumn* column = m_columns.GetItem(i);
            column->Prepare(info, source, sourceAlias);
            if (column->SumKind == 0)
                summed.push_back(column);
            const TXRColumn* previous = i > 0 ? m_columns.GetItem(i - 1) : nullptr;
            // Columns next to each other often carry the same key names. When the previous column
            // has that name at the same position, its field is reused instead of searching the
            // source again. A field that is not found stays null, and KeysMatch then compares an
            // empty value.
            for (int k = 0; k < column->Keys.Count(); ++k) {
                TXColumnKey* key = column->Keys.Items(k);
                if (key->Field)
                    continue;
                if (previous && previous->Keys.Count() > k && previous->Keys.Items(k)->Name == key->Name)
                    key->Field = previous->Keys.Items(k)->Field;
                else
                    key->Field = source->FindField(key->Name);
            }
        }
        std::vector<double> sums(summed.size(), 0.0);
        // Groups come after the columns because their total items copy the value type and display
        // format that TXRColumn::Prepare has just settled.
        for (int i = 0; i < m_groups.Count(); ++i)
            m_groups.GetItem(i)->Prepare(info, source, sourceAlias);

        if (!AddStart())
            return false;
        if (OutputFormat == 1 && m_sheet)
            m_sheet->SetColumnCount(m_printable);

        box->SetStatus(QStringLiteral("Наполнение отчета"));
        // Counts passes of the loop, rejected records included; a run of merged records is one
        // pass. It starts at 1, so the final message shows n - 1.
        int n = 1;
        Counter = TXRLineCounter();
        TableBreakPending = false;
        SheetState.FirstDataRow = 0;
        // True while the cells hold a finished line that has not been written yet.
        bool pending = false;
        bool opened = false;
        bool closed = false;
        const int groups = m_groups.Count();
        const auto writePending = [&] {
            // The grand total adds the unrounded values: three cells of 1.004, each shown as 1.00,
            // contribute 3.012.
            for (size_t i = 0; i < summed.size(); ++i)
                sums[i] += summed[i]->Run().Merged;
            AddRecord();
            pending = false;
        };
        // Columns of this sort work on the values of other columns, so they wait until merging has
        // finished.
        const auto computed = [](const TXRColumn* c) { return c->SumKind == 3 || c->ByColumns; };
        // The template's condition decides first, and the handler is asked only about records that
        // passed it.
        const auto accept = [&](bool& accepted) {
            if (run.RecordCondition)
                accepted = Truth(*run.RecordCondition);
            if (accepted && OnFilterRecord)
                OnFilterRecord(source, accepted);
        };

        source->First();
        while (!source->Eof()) {
            if (n % 100 == 0)
                box->SetStatus(QStringLiteral("Выгружено ") + QString::number(n) + QStringLiteral(" записей"));
            if (click->Stopped) {
                aborted = true;
                break;
            }
            bool accepted = true;
            bool advance = true;
            // A record refused by the filters is passed over altogether. One refused by accept
            // below still reaches the groups that have totals over all records.
            if (Filters().Count() > 0 && !Filters().AcceptRecord(source)) {
                source->Next();
                ++n;
                continue;
            }
            accept(accepted);

            // Goes from the outermost level inwards and stops at the first change. With three
            // levels and a change in level 1, levels 2 and 1 are closed in that order and level 0
            // stays open.
            for (int g = 0; g < groups; ++g) {
                TXRGroup* group = m_groups.GetItem(g);
                if (!accepted && !group->HasAllRecordsLine)
                    continue;
                if (group->IsBreak()) {
                    // The held line belongs to the group that is ending, so it must be written
                    // before that group's totals.
                    if (pending) {
                        CheckOneLineGroup(group);
                        writePending();
                    }
                    for (int k = groups - 1; k >= g; --k) {
                        bool written = false;
                        m_groups.GetItem(k)->Close(written, false);
                        closed = closed || written;
                    }
                    break;
                }
            }
            // With no group change the held line still has to leave now, because evaluating the
            // columns overwrites its cells.
            if (pending)
                writePending();

            for (int i = 0; i < m_columns.Count(); ++i)
                if (TXRColumn* c = m_columns.GetItem(i); !computed(c))
                    c->Evaluate(Counter);
            for (int g = 0; g < groups; ++g) {
                TXRGroup* group = m_groups.GetItem(g);
                if (group->Closed && (accepted || group->HasAllRecordsLine)) {
                    bool written = false;
                    // Opening resets the totals, so it must come before Step adds the current
                    // record to them.
                    group->Open(written);
                    if (group->Separate)
                        LineAttrs |= LineAttrBit(9);
                    opened = true;
                }
                group->Step(accepted, 0);
            }
            // The groups have had their share of a rejected record; it makes no line in the
            // report.
            if (!accepted) {
                source->Next();
                ++n;
                continue;
            }
            for (int i = 0; i < m_columns.Count(); ++i)
                if (TXRColumn* c = m_columns.GetItem(i); !computed(c))
                    c->UpdateText(false);

            if (run.Merge) {
                // The merge loop ends on the first record with another key, or at the end, so the
                // source must not be moved again. With keys A, A, B the first two records make one
                // line and the source stands on B.
                advance = false;
                const TMValue key = MergeKey(*run.Merge);
                for (;;) {
                    source->Next();
                    if (source->Eof())
                        break;
                    if (!(MergeKey(*run.Merge) == key))
                        break;
                    bool merged = true;
                    accept(merged);
                    for (int i = 0; i < m_columns.Count(); ++i)
                        if (TXRColumn* c = m_columns.GetItem(i); !computed(c))
                            c->Evaluate(Counter);
                    for (int g = 0; g < groups; ++g)
                        m_groups.GetItem(g)->Step(merged, 1);
                    // A rejected record of the run adds nothing to the cells, though Step has seen
                    // it for the totals over all records.
                    if (merged)
                        for (int i = 0; i < m_columns.Count(); ++i)
                            if (TXRColumn* c = m_columns.GetItem(i); !computed(c))
                                c->UpdateText(true);
                }
            }

            // Now that the line is merged, the formulas over columns are computed from its final
            // values; their constants are refreshed first.
            for (int i = 0; i < m_columns.Count(); ++i) {
                TXRColumn* c = m_columns.GetItem(i);
                if (!computed(c))
                    continue;
                if (c->Run().FormulaConstants)
                    SetColumnConstants(*this, *c->Run().FormulaConstants);
                c->Evaluate(Counter);
                c->UpdateText(false);
            }
            // Phase 2 feeds the totals that are computed from the finished line, so the computed
            // columns must be ready.
            for (int g = 0; g < groups; ++g)
                m_groups.GetItem(g)->Step(accepted, 2);

            for (int i = 0; i < m_columns.Count(); ++i) {
                TXRColumn* c = m_columns.GetItem(i);
                if (c->Repeats == 0)
                    continue;
                // After a group has opened the text is shown in full again, even if it equals the
                // line above.
                if (opened) {
                    c->RepeatedText = c->Cell.Text;
                    continue;
                }
                // RepeatedText keeps the last full text, not the blank or the ditto mark. For A,
                // A, A with mode 1 the cells read A, blank, blank, because the third line is still
                // compared with A.
                if (c->Cell.Text == c->RepeatedText) {
                    if (c->Repeats == 1) {
                        c->Cell.Text.clear();
                    } else {
                        c->Cell.Text = QStringLiteral("- // -");
                        c->SetAlignment(2);
                    }
                } else {
                    c->RepeatedText = c->Cell.Text;
                }
            }
            // A group opened with nothing written by a closing one, so this line takes the same
            // attribute that Open gives to a header line with a rule on top.
            if (GetPageGroupMode() == 0 && !closed && opened)
                LineAttrs |= LineAttrBit(2);
            // A group that has closed asks for a table break on the next line. If Open wrote a
            // header line, that line has taken the request already.
            if (TableBreakPending) {
                LineAttrs |= LineAttrBit(10);
                TableBreakPending = false;
            }
            pending = true;
            opened = closed = false;
            // The pending line is counted before it is written. CheckOneLineGroup and the line
            // count in Close depend on this.
            ++Counter.Lines;
            if (advance)
                source->Next();
            ++n;
        }

        box->SetStatus(QStringLiteral("Выгружено ") + QString::number(n - 1) + QStringLiteral(" записей"));
        if (aborted) {
            abortExcel();
            click->Question.clear();
            m_state = 6;
            return false;
        }
        click->Question.clear();
        // No next record came to push out the last line, so it is written here, before the closing
        // totals.
        if (pending) {
            if (groups > 0)
                CheckOneLineGroup(m_groups.GetItem(groups - 1));
            writePending();
        }
        // Innermost first, as at a group change; the final flag limits the output to totals lines
        // wanted at the end of the report.
        for (int g = groups - 1; g >= 0; --g) {
            bool written = false;
            m_groups.GetItem(g)->Close(written, true);
        }
        LastLineCount = Counter.Lines;
        if (!summed.empty()) {
            // The columns' own cells carry the grand totals line, so whatever the last record left
            // in them must be cleared first.
            ClearCurrentRecord();
            for (size_t i = 0; i < summed.size(); ++i) {
                summed[i]->Cell.Text = FormatReportNumber(summed[i]->Run().DisplayFormat, sums[i]);
                summed[i]->Cell.Value = TMValue(sums[i]);
            }
            LineAttrs |= LineAttrBit(2) | LineAttrBit(kTotalsLineAttr);
            AddRecord();
        }
        AddFinish();
    } catch (const EXReportError& e) {
        TReportMan::ReportError(e.Message());
        abortExcel();
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        abortExcel();
    }
    if (aborted) {
        m_state = 6;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Print

uint8_t TXReport::Print(QObject* owner, uint8_t options)
{
    // State 6 marks a build that was cancelled or failed.
    if (m_state == 6)
        return 0;
    TXRInfo& info = Template();
    QString event;
    // The event text names the template or, failing that, the table form. With neither the text
    // stays empty and nothing is logged.
    if (!IsBlankText(info.Alias))
        event = QStringLiteral("Псевдоним ") + info.Alias + QStringLiteral(", формат: ") +
                (OutputFormat == 1 ? QStringLiteral("Excel") : QStringLiteral("принтер"));
    else if (const auto* window = dynamic_cast<const IReportOwner*>(owner);
             window && !window->ReportTableFormAlias().isEmpty())
        event = QStringLiteral("Стандартный отчет по табличной форме ") + window->ReportTableFormAlias();
    const auto writeEvent = [&] {
        if (!event.isEmpty())
            if (IConfigOperator* oper = TService<IConfigOperator>::Find())
                oper->WriteEvent(QStringLiteral("Печать отчета"), event);
    };

    if (OutputFormat != 1) {
        writeEvent();
        uint8_t result = 0;
        try {
            result = TService<IReportPrintDialog>::Get().Show(*this, owner, options);
        } catch (...) {
            // The report is released on both ways out of the dialog, and the exception then goes
            // on to the caller.
            Release();
            throw;
        }
        Release();
        return result;
    }

    if (!m_sheet)
        return 0;
    m_sheet->Finish();
    const QString fileName = m_sheet->OutputFileName();
    writeEvent();
    // Without a file name there is nothing to save: the first cell is selected and the workbook is
    // left to the user.
    if (fileName.isEmpty()) {
        m_sheet->SelectRange(SheetState.FirstRow, SheetState.ColumnOffset + 1, SheetState.FirstRow,
                             SheetState.ColumnOffset + 1);
        m_sheet->ShowAndRelease();
        return 2;
    }
    const bool saved = m_sheet->Save();
    // The final procedure works with the saved file, so Excel is quit before it runs instead of
    // being shown.
    if ((SheetState.UsePreset && SheetState.Preset.CloseAfterSaving) || !IsBlankText(info.ExcelFinalProc))
        m_sheet->Quit();
    else
        m_sheet->ShowAndRelease();
    // Requires a successful save, because the procedure receives the path of the file.
    if (saved && !IsBlankText(info.ExcelFinalProc)) {
        TEvIdsBF scope(QStringLiteral("PARAMS"), QStringLiteral("PARAMS"));
        scope.AddId(new TEvIdConst(QStringLiteral("REP_ALIAS"), QStringLiteral("АЛИАС_ОТЧЕТА"), info.Alias,
                                   QStringLiteral("АЛИАС_ОТЧЕТА")));
        scope.AddId(new TEvIdConst(QStringLiteral("REP_FILENAME"), QStringLiteral("ФАЙЛ_ОТЧЕТА"),
                                   QFileInfo(fileName).absoluteFilePath(), QStringLiteral("ФАЙЛ_ОТЧЕТА")));
        try {
            QString result;
            GlobalBPMan().ExecuteByAlias(info.ExcelFinalProc.trimmed(), nullptr, result, false, &scope, nullptr);
        } catch (const std::exception& e) {
            // A failing procedure is shown to the user but does not change the result, since the
            // report itself is already saved.
            ShowExceptionMessage(&e);
        }
    }
    return 0;
}
