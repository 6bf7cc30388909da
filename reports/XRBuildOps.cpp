// What columns, grouping levels and total items do while a report is built:
// compiling their formulas, taking the values of the current source record,
// detecting group changes, accumulating totals and writing the group lines.
#include "reports/XRBuildOps.h"

#include "common/NumUtils.h"
#include "common/SysUtils.h"
#include "evaluator/EvError.h"
#include "evaluator/Evaluate.h"
#include "platform/db/DataSet.h"
#include "reports/EvConstMan.h"
#include "reports/ReportMan.h"
#include "reports/XRInfo.h"
#include "reports/XRLookup.h"
#include "reports/XReport.h"

#include <cmath>

namespace {

// A blank formula holds only characters up to the blank.
bool IsBlankFormula(const QString& text)
{
    // An empty text is blank too, as are tabs and line breaks; a no-break space, code 160, counts
    // as content.
    for (const QChar ch : text)
        if (ch.unicode() > 32)
            return false;
    return true;
}

// Turns an evaluator error into a report error that names the formula, which BuildReport's own
// handler then shows. The formula must have come from CompileFormula.
void Calculate(TEvaluate& evaluator)
{
    try {
        evaluator.CalculateSelf();
    } catch (const EEvExcept& e) {
        throw EXReportError(15032, QStringList{evaluator.GetText(), e.Message()});
    }
}

// The evaluator's result as a variant of the value type.
QVariant ResultAs(const TEvaluate& evaluator, int valueType)
{
    // The result is converted to the type asked for, which need not be the type the formula
    // produced.
    const Number_Value& result = evaluator.GetResult();
    switch (valueType) {
    case xvtNumber: return result.AsFloat();
    case xvtText: return result.AsString();
    case xvtDate: {
        // A null date becomes an empty variant, and ValueToCell then leaves the cell blank.
        const TNullDate date = result.AsDate();
        return date.IsNull() ? QVariant() : VarFromDate(date.GetValue());
    }
    case xvtLogical: return result.AsBool();
    default: return QVariant::fromValue(result.AsString());
    }
}

// False when a key blocks the value or names another value than the
// current record's.
bool KeysMatch(const TXColumnKeys& keys)
{
    // A column without keys matches each record. A generated column keyed to month 3 takes values
    // from records of month 3 and stays empty for the rest, which is how records are spread across
    // columns.
    for (int i = 0; i < keys.Count(); ++i) {
        const TXColumnKey* key = keys.Items(i);
        if (key->Flag)
            return false;
        // A key without a field is compared as an empty value, so it matches only an empty key.
        const TMValue current = key->Field ? TMValue(*key->Field) : TMValue();
        if (!(current == key->Value))
            return false;
    }
    return true;
}

QString DisplayFormatOf(uint8_t valueType, const QString& format, const QString& negative, const QString& zero)
{
    switch (valueType) {
    // The sections stand for positive, negative and zero numbers. With "0.00" and two blank parts
    // the result is "0.00;;"; with all three blank it is ";;", which FormatReportNumber prints
    // plainly.
    case xvtNumber: return format + u';' + negative + u';' + zero;
    case xvtDate: return format.isEmpty() ? FormatSettings().ShortDateFormat : format;
    default: return format;
    }
}

// The value's text and typed value for kinds that show a value.
void ValueToCell(TXRCell& cell, const QVariant& value, uint8_t valueType, const QString& format, bool round,
                 int decimals)
{
    switch (valueType) {
    case xvtNumber: {
        double number = VarToDouble(value);
        // The text and the stored value both come from the rounded number, so what is shown and
        // what is kept agree.
        if (round)
            number = RoundValue(number, decimals);
        cell.Text = FormatReportNumber(format, number);
        cell.Value = TMValue(number);
        break;
    }
    case xvtText: {
        const QString text = VarToString(value);
        // A mask changes the displayed text alone; the cell's value keeps the text without it.
        cell.Text = format.isEmpty() ? text : FormatMaskText(format, text);
        cell.Value = TMValue(text);
        break;
    }
    case xvtDate:
        if (VarIsEmpty(value)) {
            cell.Text.clear();
            cell.Value = TMValue();
            break;
        }
        cell.Text = FormatDateTime(format, VarToDate(value));
        cell.Value = TMValue(VarToDate(value));
        break;
    case xvtLogical: {
        const bool flag = VarToBool(value);
        cell.Text = flag ? QStringLiteral("true") : QStringLiteral("false");
        cell.Value = TMValue(flag);
        break;
    }
    default:
        cell.Text = VarToString(value);
        cell.Value = TMValue(cell.Text);
    }
}

// Turns an attribute's number into its bit: Attr(3) is 8.
constexpr uint16_t Attr(int member)
{
    return uint16_t(1u << member);
}

}  // namespace

int ReportValueType(int fieldType)
{
    switch (fieldType) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftFloat:
    case ftBCD:
    case ftCurrency: return xvtNumber;
    case ftDate:
    case ftDateTime: return xvtDate;
    case ftBoolean: return xvtLogical;
    // Whatever is not a number, date or logical is shown as text, unknown field kinds included.
    default: return xvtText;
    }
}

QString FormatReportNumber(const QString& format, double number)
{
    // ";;" means plain, and so does a display format made of it with blank
    // negative and zero sections (";;;;"): only separators.
    if (!format.isEmpty() && format.count(u';') == format.size())
        return FloatToStr(number);
    return FormatFloat(format, number);
}

std::unique_ptr<TEvaluate> TXRInfo::CompileFormula(TXRInfo& info, const QString& formula, TDataSet* dataSet,
                                                   const TXRGroup* level, TEvConstMan* constants, int* resultType,
                                                   const QString& sourceAlias)
{
    // Null stands for "no formula"; callers test for it, so a blank condition places no
    // restriction.
    if (IsBlankFormula(formula))
        return nullptr;
    // The first calculation below only compiles, which brings out errors and the result type
    // before any record is read.
    auto evaluator = std::make_unique<TEvaluate>(formula, TEvaluate::efDotInNames | TEvaluate::efCompileOnly, false);
    TEvConstMan temporary(evaluator.get(), false);
    // Formulas over columns or totals need constants that are refilled for each line, so the
    // caller supplies a manager that outlives this call. For others a temporary one is enough.
    TEvConstMan* manager = constants ? constants : &temporary;
    manager->SetEvaluator(evaluator.get());
    const QString name = info.SourceKind == 1 && !info.QueryAlias.isEmpty() ? info.QueryAlias : sourceAlias;
    TRepQueryInfo* query = info.SourceKind == 1 && info.MainQuery.Description() ? &info.MainQuery : nullptr;
    info.PrepareEvaluator(*manager, false, dataSet, name, query, nullptr, level ? 4 : 3, level);
    try {
        evaluator->CalculateSelf();
    } catch (const EEvExcept& e) {
        throw EXReportError(15032, QStringList{formula, e.Message()});
    }
    if (resultType) {
        // The report has a single number type, so an integer result is counted as a number.
        const int type = evaluator->GetResult().GetType();
        *resultType = type == vtInteger ? xvtNumber : type;
    }
    // Switches from compiling to real calculation and keeps the compiled program, so that later
    // CalculateSelf calls for each record need not parse the text again.
    evaluator->SetFlags((evaluator->GetFlags() & ~TEvaluate::efCompileOnly) | TEvaluate::efKeepProgram);
    return evaluator;
}

// ---------------------------------------------------------------------------
// Columns

void TXRColumn::Prepare(TXRInfo& info, TDataSet* dataSet, const QString& sourceAlias)
{
    TXRColumnRun& r = Run();
    switch (SourceKind) {
    case 1:
        r.Formula.reset();
        r.FormulaConstants.reset();
        // The same test as in BuildReport's second pass. These formulas get no data set, since
        // they work on column values, and they keep their own constants for BuildReport to refill
        // before each evaluation.
        if (SumKind == 3 || ByColumns) {
            auto constants = std::make_unique<TEvConstMan>();
            r.Formula = TXRInfo::CompileFormula(info, Expression, nullptr, nullptr, constants.get(), nullptr,
                                                sourceAlias);
            if (r.Formula)
                r.FormulaConstants = std::move(constants);
        } else {
            r.Formula = TXRInfo::CompileFormula(info, Expression, dataSet, nullptr, nullptr, nullptr, sourceAlias);
        }
        break;
    case 2:
        r.Lookup = std::make_unique<TXRColumnLookup>();
        r.Lookup->Open(LookupTable, LookupFields, ValueType, dataSet, ResultField, KeyFields);
        break;
    case 0:
    case 3: {
        TField* field = dataSet ? dataSet->FindField(FieldName) : nullptr;
        // A missing field ends the build, because the column would have nothing to show.
        if (!field)
            throw EXReportError(13015, FieldName);
        r.SourceField = field;
        // The field's real type replaces the one in the template, so that formatting and merging
        // suit the data.
        ValueType = uint8_t(ReportValueType(field->DataType()));
        if (SourceKind == 3) {
            // What is shown is the description found in the value list, not the field's code, so
            // the column becomes text.
            ValueType = xvtText;
            const TTblField* described = info.TblInfo.FindField(FieldName);
            r.ValueList = described ? described->ValueList : QString();
        }
        break;
    }
    default:
        break;
    }
    // Has to follow the switch, because the value type may have changed there.
    r.DisplayFormat = DisplayFormatOf(ValueType, Format, NegativeFormat, ZeroFormat);
    r.Merged = 0;
    // A running total makes sense for numbers alone; for other types it is turned off so that
    // Evaluate does not try to add them.
    if (RunningTotal) {
        if (ValueType == xvtNumber)
            r.RunningSum = 0;
        else
            RunningTotal = false;
    }
}

void TXRColumn::Unprepare()
{
    Keys.Clear();
    // Checks m_run directly because BuildReport calls this for all columns, also for those that
    // Prepare had not reached.
    if (SourceKind == 2 && m_run && m_run->Lookup)
        m_run->Lookup->Close();
}

void TXRColumn::Evaluate(const TXRLineCounter& counter)
{
    TXRColumnRun& r = Run();
    // The record belongs to another key column: the value is emptied, and the early return also
    // keeps it out of the running total.
    if (!KeysMatch(Keys)) {
        r.Raw = QVariant();
        return;
    }
    switch (SourceKind) {
    case 0:
        r.Raw = !r.SourceField || r.SourceField->IsNull() ? VarNull() : r.SourceField->Value();
        break;
    case 2:
        if (r.Lookup)
            r.Lookup->Lookup(r.Raw);
        break;
    case 3: {
        if (!r.SourceField)
            break;
        const QString wanted = r.SourceField->AsString() + u'\t';
        const qsizetype found = r.ValueList.indexOf(wanted);
        if (found < 0)
            break;
        const qsizetype start = found + wanted.size();
        qsizetype end = start;
        // The description ends at a carriage return, a line feed or the end of the list, so either
        // style of line ending works.
        while (end < r.ValueList.size() && r.ValueList[end] != u'\r' && r.ValueList[end] != u'\n')
            ++end;
        r.Raw = r.ValueList.mid(start, end - start);
        break;
    }
    case 1:
        // The counter does not yet include the current line, hence the + 1. With numbering per
        // table, 12 lines so far and a base of 10, the line gets number 3; Close moves the base.
        if (LineNumbers)
            r.Raw = int(NumberPerTable ? counter.Lines - counter.NumberingBase + 1 : counter.Lines + 1);
        else if (r.Formula) {
            Calculate(*r.Formula);
            r.Raw = ResultAs(*r.Formula, ValueType);
        } else
            r.Raw = QVariant();
        break;
    default:
        break;
    }
    if (RunningTotal && !VarIsNull(r.Raw))
        r.RunningSum += VarToDouble(r.Raw);
}

// Puts Raw into the cell. Without merge it starts a line; with merge it adds a further record to
// the line already there. Evaluate must have run for the same record.
void TXRColumn::UpdateText(bool merge)
{
    TXRColumnRun& r = Run();
    if (VarIsNull(r.Raw) || (ValueType == xvtDate && VarIsEmpty(r.Raw))) {
        // At the start of a line a null clears the cell and the sum; inside a merged run it
        // changes nothing. So 3, null, 4 still gives 7 in a summing column.
        if (!merge) {
            Cell.Text.clear();
            Cell.Value = TMValue();
            r.Merged = 0;
        }
        return;
    }
    const bool firstValue = !merge || (SumKind == 0 && Cell.Value.IsEmpty());
    switch (ValueType) {
    case xvtNumber: {
        const double value = VarToDouble(r.Raw);
        // When merging, a column with SumKind 0 adds up while the others take the latest value: 3
        // and 4 give 7 in the first case and 4 in the second.
        if (!merge || SumKind != 0)
            r.Merged = value;
        else
            r.Merged += value;
        // Rounding touches the shown value alone. Merged stays exact, so errors do not build up
        // over a run and the grand total adds exact figures.
        const double shown = Round ? RoundValue(r.Merged, Decimals) : r.Merged;
        Cell.Text = FormatReportNumber(r.DisplayFormat, shown);
        Cell.Value = LineNumbers ? TMValue(int(std::trunc(shown))) : TMValue(shown);
        break;
    }
    case xvtText:
        // Texts are not joined: in a merged run the first one found stays, and later records fill
        // the cell only while it holds no text.
        if (firstValue || Cell.Value.GetType() != vtText)
            ValueToCell(Cell, r.Raw, ValueType, r.DisplayFormat, false, 0);
        break;
    case xvtDate:
        if (firstValue || Cell.Value.GetType() != vtDate)
            ValueToCell(Cell, r.Raw, ValueType, r.DisplayFormat, false, 0);
        break;
    case xvtLogical:
        if (!merge || Cell.Value.GetType() != vtLogical)
            ValueToCell(Cell, r.Raw, ValueType, r.DisplayFormat, false, 0);
        break;
    default:
        break;
    }
    Cell.Attrs |= StyleAttrs(Bold, Italic, Underline);
}

// ---------------------------------------------------------------------------
// Total items

void TXRTotalItem::Prepare(TXRInfo& info, TDataSet* dataSet, TXRGroup* level, const QString& sourceAlias)
{
    if (Source == 0) {
        if (FirstColumn) {
            // Copied from the column, which must be prepared already; an alignment code of 0 means
            // "as in the column".
            ValueType = FirstColumn->ValueType;
            if (AlignCode == 0)
                AlignCode = FirstColumn->AlignCode;
        }
    } else {
        Formula.reset();
        FormulaConstants.reset();
        int type = ValueType;
        std::unique_ptr<TEvConstMan> constants;
        // Method 3 computes over the finished line and method 4 over the group's totals. Both read
        // their inputs from constants, which Step and Close refill before evaluating.
        if (Method == 3 || Method == 4)
            constants = std::make_unique<TEvConstMan>();
        if (Method == 3)
            Formula = TXRInfo::CompileFormula(info, Expression, nullptr, nullptr, constants.get(), &type, sourceAlias);
        else if (Method == 4)
            Formula = TXRInfo::CompileFormula(info, Expression, nullptr, level, constants.get(), &type, sourceAlias);
        else
            Formula = TXRInfo::CompileFormula(info, Expression, dataSet, nullptr, nullptr, &type, sourceAlias);
        if (Formula) {
            ValueType = uint8_t(type);
            FormulaConstants = std::move(constants);
        }
    }
    DisplayFormat = DisplayFormatOf(ValueType, Format, NegativeFormat, ZeroFormat);
    // The item has no format of its own, so it looks like the column it sums.
    if (Source == 0 && ValueType == xvtNumber && DisplayFormat == QStringLiteral(";;") && FirstColumn)
        DisplayFormat = FirstColumn->Run().DisplayFormat;
    // These methods add up in a double, so a text or date would have no meaning there. Methods 1
    // and 4 just show a value and may have another type.
    if ((Method == 0 || Method == 2 || Method == 3) && ValueType != xvtNumber) {
        const TXRTotalLine* line = Line();
        throw EXReportError(13014, QStringList{Name, line ? line->Name : QString(),
                                               line && line->Group ? line->Group->Name : QString()});
    }
}

void TXRTotalItem::Evaluate()
{
    if (Source == 0) {
        // Takes the current record's value, not the cell, so merging and rounding in the line do
        // not affect the total.
        Value = FirstColumn ? FirstColumn->Run().Raw : QVariant();
        return;
    }
    if (!Formula) {
        Value = QVariant();
        return;
    }
    // The item counts only records that belong to its key column. Method 4 is exempt because it is
    // evaluated at closing, when the source may already stand on the next group's record.
    if (FirstColumn && Method != 4 && !KeysMatch(FirstColumn->Keys)) {
        Value = QVariant();
        return;
    }
    Calculate(*Formula);
    Value = ResultAs(*Formula, ValueType);
}

void TXRTotalItem::Reset()
{
    // Open calls this with the source on the group's first record, so method 1 keeps that record's
    // value until the group closes. Method 4 has nothing to reset, as Close computes it.
    if (Method == 1)
        Evaluate();
    else if (Method != 4)
        Sum = 0;
}

void TXRTotalItem::Accumulate()
{
    Evaluate();
    // A null adds nothing: 5, null, 2 gives 7.
    if (!VarIsNull(Value))
        Sum += VarToDouble(Value);
}

void TXRTotalItem::UpdateText()
{
    // These two methods show a single value and the rest show the sum. Rounding is applied to the
    // shown figure and leaves Sum exact.
    if (Method == 1 || Method == 4) {
        if (VarIsNull(Value)) {
            Cell.Text.clear();
            Cell.Value = TMValue();
        } else {
            ValueToCell(Cell, Value, ValueType, DisplayFormat, Round, Decimals);
        }
    } else {
        const double shown = Round ? RoundValue(Sum, Decimals) : Sum;
        Cell.Text = FormatReportNumber(DisplayFormat, shown);
        Cell.Value = TMValue(shown);
    }
    Cell.Attrs |= StyleAttrs(Bold, Italic, Underline);
}

// ---------------------------------------------------------------------------
// Grouping levels

void TXRGroup::Prepare(TXRInfo& info, TDataSet* dataSet, const QString& sourceAlias)
{
    Compiled.reset();
    // The type that CompileFormula reports is kept, because IsBreak compares results converted to
    // it.
    ResultType = xvtText;
    Compiled = TXRInfo::CompileFormula(info, Expression, dataSet, nullptr, nullptr, &ResultType, sourceAlias);
    // A blank text gives null, which Open reads as "header wanted" and Close as "totals allowed".
    // A formula that does not give a logical is refused here, before any record is read.
    const auto condition = [&](const QString& text) -> std::unique_ptr<TEvaluate> {
        int type = xvtLogical;
        auto compiled = TXRInfo::CompileFormula(info, text, dataSet, nullptr, nullptr, &type, sourceAlias);
        if (compiled && type != xvtLogical)
            throw EXReportError(15034, text);
        return compiled;
    };
    FooterCondition = condition(TotalsCondition);
    HeaderConditionFormula = condition(HeaderCondition);
    HasAllRecordsLine = false;
    for (const auto& line : Lines)
        HasAllRecordsLine = HasAllRecordsLine || line->AllRecords;
    // Items over the level's totals come last, so that those are ready.
    for (const bool overTotals : {false, true})
        for (const auto& line : Lines)
            for (int i = 0; i < line->Count(); ++i)
                if ((line->GetItem(i)->Method == 4) == overTotals)
                    line->GetItem(i)->Prepare(info, dataSet, this, sourceAlias);
    // Starting closed makes the first record open the group and keeps IsBreak from reporting a
    // change when there is no earlier value.
    Closed = true;
    FooterMet = false;
}

bool TXRGroup::IsBreak()
{
    // A level without an expression does not break and so runs until the end of the report.
    if (!Compiled)
        return false;
    Calculate(*Compiled);
    const QVariant value = ResultAs(*Compiled, ResultType);
    const bool changed = !Closed && !VarEquals(LastValue, value);
    // The new value is stored even when nothing changed or the group is closed; Open relies on
    // this. For A, A, B the third record reports the break.
    LastValue = value;
    return changed;
}

// Phase 0 is the first record of a line, phase 1 a further record merged into it, and phase 2 the
// finished line. When three accepted records make one line, method 0 adds three times, method 2
// once, and method 3 once, from the finished values.
void TXRGroup::Step(bool accepted, int phase)
{
    bool allRecords = false;
    for (const auto& line : Lines) {
        if (line->BandKind != 1)
            continue;
        if (line->AllRecords)
            allRecords = true;
        if (!accepted && Compiled && !line->AllRecords)
            continue;
        for (int i = 0; i < line->Count(); ++i) {
            TXRTotalItem* item = line->GetItem(i);
            switch (item->Method) {
            case 0:
                if (phase == 0 || phase == 1)
                    item->Accumulate();
                break;
            case 2:
                if (phase == 0 && accepted)
                    item->Accumulate();
                break;
            case 3:
                if (phase == 2) {
                    // The constants must hold this line's column values before the formula runs,
                    // or it would count the line before.
                    if (item->FormulaConstants && Report)
                        SetColumnConstants(*Report, *item->FormulaConstants);
                    item->Accumulate();
                }
                break;
            default:
                break;
            }
        }
    }
    // One matching record is enough, as the flag stays set until Close. Phase 2 is left out
    // because merging may have moved the source on to the next line's record.
    if (FooterCondition && (accepted || allRecords) && phase != 2) {
        Calculate(*FooterCondition);
        if (FooterCondition->GetResult().AsBool())
            FooterMet = true;
    }
}

void TXRGroup::Open(bool& written)
{
    written = false;
    TXReport& report = *Report;
    bool headerWanted = true;
    if (HeaderConditionFormula) {
        Calculate(*HeaderConditionFormula);
        headerWanted = HeaderConditionFormula->GetResult().AsBool();
    }
    bool pending = false;
    // The items of all lines are reset, also when the header is not wanted, because the totals of
    // the new group have to start fresh in either case.
    for (const auto& line : Lines) {
        for (int i = 0; i < line->Count(); ++i)
            line->GetItem(i)->Reset();
        if (line->BandKind == 1 || !headerWanted)
            continue;
        // A header line is added when the next one begins or after the loop, so attributes set in
        // between belong to the line in hand. The page break therefore goes on the first header
        // line.
        if (!pending) {
            if (NewPage)
                report.LineAttrs |= Attr(11);
        } else {
            report.AddRecord();
        }
        if (line->TopLine)
            report.LineAttrs |= Attr(2);
        report.StartTotalRecord(line.get());
        for (int i = 0; i < line->Count(); ++i)
            line->GetItem(i)->UpdateText();
        if (report.TableBreakPending) {
            report.LineAttrs |= Attr(10);
            report.TableBreakPending = false;
        }
        if (line->BottomLine)
            report.LineAttrs |= Attr(3);
        pending = true;
    }
    // With no header line the page break falls to the data line that follows.
    if (!pending && NewPage)
        report.LineAttrs |= Attr(11);
    if (pending) {
        report.AddRecord();
        written = true;
    }
    if (!headerWanted)
        written = true;
    // Called for its side effect: it stores this record's group value, with which the next records
    // are compared. The result is of no use, since the group still counts as closed.
    IsBreak();
    StartLine = report.Counter.Lines;
    Closed = false;
}

void TXRGroup::Close(bool& written, bool final)
{
    written = false;
    TXReport& report = *Report;
    // A group opened at 7 lines and closed at 10 has 3. The last data line is already in the
    // counter.
    LineCount = report.Counter.Lines - StartLine;
    const bool noSeparateGroups = report.GetPageGroupMode() == 0;
    // Lines numbered per table start again from 1 after this group.
    if (Separate || noSeparateGroups)
        report.Counter.NumberingBase = report.Counter.Lines;
    if (!FooterCondition || FooterMet) {
        const bool horizontal = report.GetPrtInfo().HorizontalLines;
        bool first = true;
        bool ruleBelow = false;
        bool writtenAny = false;
        for (const auto& line : Lines) {
            if (line->BandKind != 1)
                continue;
            // No lines at all can occur when the group was opened by a rejected record for the
            // sake of its totals over all records.
            if ((LineCount == 0 && !line->EmptyGroupTotals) || (LineCount == 1 && !line->OneLineTotals) ||
                (final && !line->ReportEndTotals))
                continue;
            if (!line->ZeroTotals) {
                bool nonZero = false;
                for (int i = 0; i < line->Count() && !nonZero; ++i) {
                    const TXRTotalItem* item = line->GetItem(i);
                    // Sums below 0.00005 in size count as zero, so a leftover such as 0.00001 from
                    // adding doubles does not bring up an empty totals line. Items that show a
                    // single value do not count here.
                    nonZero = (item->Method == 0 || item->Method == 2 || item->Method == 3) &&
                              item->ValueType == xvtNumber && std::fabs(item->Sum) >= 0.00005;
                }
                if (!nonZero)
                    continue;
            }
            ruleBelow = false;
            writtenAny = true;
            // The previous totals line is handed over when another one follows. The last one waits
            // until after the loop, where the rule below it can still be added.
            if (!first)
                report.AddRecord();
            report.StartTotalRecord(line.get());
            if (line->TopLine)
                report.LineAttrs |= Attr(2);
            else if (first && horizontal)
                report.LineAttrs |= Attr(0);
            first = false;
            // Formulas over totals are computed now that the group's sums are complete, and before
            // any text of the line is made.
            for (int i = 0; i < line->Count(); ++i) {
                TXRTotalItem* item = line->GetItem(i);
                if (item->Method != 4)
                    continue;
                if (item->FormulaConstants)
                    SetTotalLineConstants(Lines, *item->FormulaConstants);
                item->Evaluate();
            }
            for (int i = 0; i < line->Count(); ++i)
                line->GetItem(i)->UpdateText();
            if (line->BottomLine)
                report.LineAttrs |= Attr(3);
            else if (!final)
                ruleBelow = horizontal;
        }
        if (writtenAny) {
            // Reflects the last totals line written: one with a bottom line of its own needs no
            // further rule, and at the end of the report none is added.
            if (ruleBelow)
                report.LineAttrs |= Attr(1);
            report.AddRecord();
            written = true;
        }
    } else {
        // No totals line appears, yet the group is reported as written, so BuildReport does not
        // add its own top rule to the next line.
        written = true;
    }
    if (Separate || noSeparateGroups)
        report.TableBreakPending = true;
    // BuildReport opens the group again at the next record that counts for it, and the footer
    // condition must be met anew.
    Closed = true;
    FooterMet = false;
}
