/*
 * Turns the free text of a report band into its final text by evaluating the formulas between two
 * marker characters. BuildBandText, for checking, and BuildReportBandText, for a running report,
 * each gather the constants, prepare an evaluator and hand over to BuildMarkedText, which starts
 * the recursive ExpandLevel. The levels of one expansion share a TExpandState: its position moves
 * on through the text, and the first error stored there ends the levels one after another.
 * showErrors decides whether a failure is shown to the user or thrown to the caller.
 */
#include "reports/BandText.h"

#include <algorithm>

#include "common/MessageBox.h"
#include "evaluator/EvError.h"
#include "evaluator/Evaluate.h"
#include "filters/CondText.h"
#include "reports/EvConstMan.h"
#include "reports/XRInfo.h"
#include "reports/XReport.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceControls.h"
#include "tables/GroupTreeLink.h"
#include "tables/XTable.h"

#include <memory>

namespace {

// Expands one nesting level from state.Position on. The outermost level starts at position 1, so
// start is 0 there; inside a formula start is the position, counted from 1, of its opening marker.
// With [ and ] as markers, A[B] gives "A" at the outer level, then a nested call with start 2
// returns "B" and leaves the position at 4, on the closing marker.
QString ExpandLevel(const QString& text, TExpandState& state, TEvaluate& evaluator, QChar open, QChar close)
{
    const int start = state.Position - 1;
    const int length = int(text.size());
    QString result;
    const QChar* chars = text.constData();
    while (state.Position <= length && (start == 0 || chars[state.Position - 1] != close)) {
        // Plain text up to the next marker that matters here goes in as one piece.
        int end = state.Position - 1;
        // A closing marker counts only inside a formula; in the outer text it is copied like other
        // characters. If both markers are the same character, formulas still work but cannot nest,
        // because the loop above tests for the closing one first.
        while (end < length && chars[end] != open && (start == 0 || chars[end] != close))
            ++end;
        if (end > state.Position - 1) {
            result += QStringView(chars + state.Position - 1, end - (state.Position - 1));
            state.Position = end + 1;
            continue;
        }
        ++state.Position;
        const int opening = state.Position - 1;
        // Inner formulas are evaluated first, and their values become part of the outer formula's
        // text.
        const QString formula = ExpandLevel(text, state, evaluator, open, close);
        if (state.Error.isEmpty()) {
            try {
                const TEvError error = evaluator.Evaluate(formula);
                if (error.Code != 0) {
                    state.Error = error.GetMessage();
                    // opening is the marker's position counted from 1. A negative error position
                    // is raised to 0, so the result does not fall before the marker.
                    state.Position = opening + std::max(error.Position, 0);
                } else {
                    const Number_Value& value = evaluator.GetResult();
                    if (!value.GetValue().IsEmpty())
                        result += value.AsString();
                    // Steps over the closing marker, which the nested level left unread.
                    ++state.Position;
                }
            } catch (const std::exception& e) {
                const auto* own = dynamic_cast<const Exception*>(&e);
                state.Error = own ? own->Message() : QString::fromUtf8(e.what());
                state.Position = opening;
            }
        }
        if (!state.Error.isEmpty())
            return result;
    }
    // A formula is also empty when its inner formulas gave no text. This test comes first, so an
    // opening marker at the very end is reported as empty, not as unclosed. Both errors point at
    // the opening marker.
    if (start > 0) {
        if (result.isEmpty()) {
            state.Position = start;
            state.Error = QStringLiteral("Обнаружена пустая формула");
        } else if (state.Position > length || text[state.Position - 1] != close) {
            state.Position = start;
            state.Error = QStringLiteral("Отсутствует закрывающая скобка");
        }
    }
    return result;
}

// Call it only from a catch block: the bare throw passes on the exception being handled, with its
// full type.
void Rethrow(const std::exception& e, bool showErrors)
{
    if (!showErrors)
        throw;
    ShowExceptionMessage(&e);
}

}  // namespace

QString ExpandFormulas(const QString& text, TExpandState& state, TEvaluate& evaluator, QChar open, QChar close)
{
    return ExpandLevel(text, state, evaluator, open, close);
}

// "a.b.c" gives "b.c"; a text without a dot comes back whole.
QString NameAfterFirstDot(const QString& text)
{
    const qsizetype dot = text.indexOf(u'.');
    return dot < 0 ? text : text.mid(dot + 1);
}

QString QuoteFormulaText(const QString& text)
{
    const QChar apostrophe = u'\'';
    if (!text.contains(apostrophe))
        return apostrophe + text + apostrophe;
    if (!text.contains(u'"'))
        return u'"' + text + u'"';
    return apostrophe + QString(text).replace(apostrophe, QStringLiteral("''")) + apostrophe;
}

void AddPageConstants(TEvConstMan& constants, int count)
{
    static const TEvConstRecord records[] = {
        {QStringLiteral("REPORT_TITLE"), QStringLiteral("НАЗВАНИЕ_ОТЧЕТА"), 1, QString(), QStringLiteral("Название отчета")},
        {QStringLiteral("PAGE_NUM"), QStringLiteral("НОМЕР_СТР"), 1, QStringLiteral("1"), QStringLiteral("Номер страницы")},
        {QStringLiteral("FRAGM_NUM"), QStringLiteral("НОМЕР_ФРАГМ"), 1, QStringLiteral("1"),
         QStringLiteral("Номер фрагмента страницы")},
        {QStringLiteral("FILTER"), QStringLiteral("ФИЛЬТР"), 1, QString(), QStringLiteral("Фильтр источника данных")},
        {QStringLiteral("TREESELECTED"), QStringLiteral("ПУНКТ_ДЕРЕВА"), 1, QString(),
         QStringLiteral("Выделенный пункт в дереве")},
        {QStringLiteral("FILTERMODE"), QStringLiteral("РЕЖИМ_ОТБОРА"), 1, QString(), QStringLiteral("Режим отбора в дереве")},
        {QStringLiteral("REP_LINES"), QStringLiteral("СТРОК"), 0, QStringLiteral("0"), QStringLiteral("Число строк в отчете")},
    };
    // count takes the table from its start, so the order of the records matters: 3 adds
    // REPORT_TITLE, PAGE_NUM and FRAGM_NUM. Counts outside 0 to 7 are clamped.
    constants.AddConstants(records, std::clamp(count, 0, int(std::size(records))), QStringLiteral("Параметры отчета"));
}

// When the error is shown and not thrown, the text built before the failing outermost formula is
// still returned.
QString BuildMarkedText(const QStringList& lines, TEvaluate& evaluator, const TXRInfo& info, bool showErrors)
{
    TExpandState state;
    const QString result = ExpandFormulas(LinesToText(lines), state, evaluator, info.MarkerOpen, info.MarkerClose);
    if (!state.Error.isEmpty()) {
        if (!showErrors)
            throw EBuildTextError(state.Error, state.Position);
        ShowMessageBox(QStringLiteral("Ошибка при формировании текста\nзаголовка или подвала отчета:\n") + state.Error,
                       QString(), MB_ICONEXCLAMATION);
    }
    return result;
}

QString BuildBandText(const QStringList& lines, TXRInfo& info, bool showErrors)
{
    if (lines.isEmpty())
        return QString();
    TEvaluate evaluator(QString(), TEvaluate::efCompileOnly | TEvaluate::efDotInNames, false);
    TEvConstMan constants(&evaluator, false);
    TMasOb places;
    places.AddReePlaces(QString());
    constants.AddMasOb(places);
    AddPageConstants(constants);
    info.TitleQuery.Reset(info.TitleQueryAlias, info.TitleQueryPath);
    std::unique_ptr<TDataSet> title;
    if (!info.TitleQueryAlias.isEmpty())
        title = info.TitleQuery.CreateDataSet(info.TitleQueryAlias, info.TitleQueryPath, nullptr, nullptr);
    QString result;
    try {
        info.PrepareEvaluator(constants, false, nullptr, QString(), title ? &info.TitleQuery : nullptr, title.get(), 0,
                              nullptr);
        result = BuildMarkedText(lines, evaluator, info, showErrors);
    } catch (const std::exception& e) {
        // The title data set is destroyed before the message is shown or the exception passed on.
        // After a message the caller gets an empty string, since result was not assigned.
        title.reset();
        Rethrow(e, showErrors);
    }
    return result;
}

QString BuildReportBandText(const QStringList& lines, TXReport* report, bool showErrors)
{
    if (lines.isEmpty() || !report)
        return QString();
    TEvaluate& evaluator = report->Evaluator();
    TEvConstMan constants(&evaluator, true);
    AddPageConstants(constants);
    constants.SetConstValue(QStringLiteral("REPORT_TITLE"), TMValue(report->Title));
    // A report of a screen form's grid reads the form's places as they stand.
    if (const auto* grid = dynamic_cast<const IMasGridControl*>(report->Owner()))
        if (TMasOb* places = grid->Places())
            constants.AddMasOb(*places, true);
    // For this format both page constants become the text &P, so the band carries a page code in
    // place of a number fixed now.
    if (report->OutputFormat == 1) {
        constants.SetConstValue(QStringLiteral("PAGE_NUM"), TMValue(QStringLiteral("&P")));
        constants.SetConstValue(QStringLiteral("FRAGM_NUM"), TMValue(QStringLiteral("&P")));
    } else {
        constants.SetConstValue(QStringLiteral("PAGE_NUM"), TMValue(QString::number(report->PageNumber)));
        constants.SetConstValue(QStringLiteral("FRAGM_NUM"), TMValue(QString::number(report->FragmentNumber)));
    }
    // These stay empty unless the source is a table with filter conditions or with a selection
    // found in its group tree.
    for (const char* name : {"FILTER", "TREESELECTED", "FILTERMODE"})
        constants.SetConstValue(QString::fromLatin1(name), TMValue(QString()));
    TXRInfo& info = report->Template();
    if (auto* table = info.SourceKind == 0 ? dynamic_cast<TXTable*>(report->SourceDataSet()) : nullptr) {
        if (table->FilterGroup.HasConditions())
            constants.SetConstValue(QStringLiteral("FILTER"), TMValue(GetDescription(table->FilterGroup)));
        TTreeSelection selection;
        if (const ITableGroupTree* tree = TService<ITableGroupTree>::Find();
            tree && tree->FindSelection(*table, selection)) {
            constants.SetConstValue(QStringLiteral("TREESELECTED"), TMValue(selection.Text));
            constants.SetConstValue(QStringLiteral("FILTERMODE"),
                                    TMValue(selection.ThroughSubGroups ? QStringLiteral("Сквозной отбор")
                                                                       : QStringLiteral("Строгий отбор")));
        }
    }
    constants.SetConstValue(QStringLiteral("REP_LINES"), TMValue(double(report->LastLineCount)));
    QString result;
    try {
        info.PrepareEvaluator(constants, true, nullptr, QString(),
                              report->TitleDataSet() ? &info.TitleQuery : nullptr, report->TitleDataSet(), 0, nullptr);
        result = BuildMarkedText(lines, evaluator, info, showErrors);
    } catch (const std::exception& e) {
        Rethrow(e, showErrors);
    }
    return result;
}
