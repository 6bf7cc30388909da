/*
 * Turns rows of a report or a data set into the values, legends and titles of an ordinary or a
 * Gantt chart, and keeps a table's chart settings in the configuration store. Both builders see
 * their rows only through IChartRecords, so the two record classes hide how a row is reached and
 * how a cell yields its number or text. A cell's own number is preferred, and its text is parsed
 * only when there is none. Column indexes tie the parts together: the column lines, the type
 * lookups, the series list and the record classes must all count columns alike, from 0.
 */
#include "reports/ReportChart.h"

#include "common/FieldAccess.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "configbase/TblInfoBase.h"
#include "configbase/TfLayout.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "reports/XRHeader.h"
#include "reports/XReport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <map>

namespace {

// A column as the chart names it: its description, else its caption, else
// its number.
QString ColumnLine(const TXRColumn* column, int index)
{
    // A missing column and a column without a heading item are treated alike: both fall through to
    // the numbered line.
    const TXRHeaderItem* item = column ? column->HeaderItem : nullptr;
    QString line = item ? item->Description : QString();
    if (line.isEmpty() && item)
        line = item->Caption;
    // Also reached when the heading exists but both of its texts are blank. The number is the
    // zero-based index, so the fourth such column reads "Колонка 3".
    if (line.isEmpty())
        line = QStringLiteral("Колонка ") + QString::number(index);
    return line;
}

const QString kDiagramProps = QStringLiteral("DIAGRAM_PROPS");

}  // namespace

// The returned function keeps a reference to columns, not a copy, so the column list must outlive
// it. An index for which GetItem gives null yields -1, which SeriesColumnCheck refuses for both
// chart types.
TChartValueTypes ReportColumnTypes(const TXRColumns& columns)
{
    return [&columns](int column) {
        const TXRColumn* c = columns.GetItem(column);
        return c ? int(c->ValueType) : -1;
    };
}

// Holds info by reference as ReportColumnTypes does with its columns, so the table description
// must stay alive as long as the function is used.
TChartValueTypes TableFieldTypes(const TTblInfoBase& info)
{
    return [&info](int column) {
        const TTblField* f = info.Fields.GetItem(column);
        return f ? int(f->FieldType) : -1;
    };
}

QStringList ReportChartColumnLines(const TXRColumns& columns)
{
    QStringList lines;
    for (int i = 0; i < columns.Count(); ++i)
        lines << ColumnLine(columns.GetItem(i), i);
    return lines;
}

// Aliases are appended without clearing the list first. The caller has to pass an empty list if
// alias i is to belong to line i.
QStringList TableChartColumnLines(const TTblInfoBase& info, QStringList* aliases)
{
    QStringList lines;
    for (int i = 0; i < info.Fields.Count(); ++i) {
        const TTblField* f = info.Fields.GetItem(i);
        QString line = f->Caption;
        if (line.isEmpty())
            line = f->Alias;
        if (line.isEmpty())
            line = QStringLiteral("Колонка ") + QString::number(i);
        lines << line;
        if (aliases)
            *aliases << f->Alias;
    }
    return lines;
}

// Tolerates lists of unequal length: QList::value gives false past the end of Checked, and a line
// with no entry in Columns is left out.
QList<int32_t> TChartSeriesList::CheckedColumns() const
{
    QList<int32_t> columns;
    for (int i = 0; i < Count(); ++i)
        if (Checked.value(i) && i < Columns.size())
            columns << Columns[i];
    return columns;
}

// The stored lines carry no aliases, so empty ones are filled in to keep Aliases parallel to
// Lines. Columns is taken as given and may be shorter than Lines, which CheckedColumns and
// SeriesListDelete allow for.
void TChartSeriesList::Assign(const QStringList& lines, const QList<int32_t>& columns)
{
    Lines = lines;
    Checked = QList<bool>(lines.size(), true);
    Columns = columns;
    Aliases = QStringList(lines.size(), QString());
}

// The missing choice is tested first so that it gets its own message. An empty types function
// counts as type -1 and is refused like an unknown column. A Gantt chart accepts numbers (0) and
// dates (2), since its first series holds start dates; any other chart type accepts numbers only.
void SeriesColumnCheck(const TChartValueTypes& types, int column, int chartType)
{
    if (column < 0)
        throw Exception(QStringLiteral("Не указана колонка для включения в список"));
    const int type = types ? types(column) : -1;
    if (chartType == kChartGantt) {
        if (type != 0 && type != 2)
            throw Exception(QStringLiteral("Колонка может быть числового типа или типа дата"));
    } else if (type != 0) {
        throw Exception(QStringLiteral("Вы задали для оси Y колонку не числового типа"));
    }
}

void SeriesListAdd(const TChartValueTypes& types, TChartSeriesList& list, int column, const QString& columnText,
                   const QString& alias, int chartType)
{
    // Must come before the first append: it throws on refusal, and the four lists then remain
    // unchanged and in step.
    SeriesColumnCheck(types, column, chartType);
    list.Lines << columnText;
    list.Checked << true;
    list.Columns << column;
    list.Aliases << alias;
}

void SeriesListDelete(TChartSeriesList& list, int selected)
{
    if (selected < 0 || selected >= list.Count())
        throw Exception(QStringLiteral("Не указана серия для удаления из списка"));
    list.Lines.removeAt(selected);
    list.Checked.removeAt(selected);
    // Columns and Aliases can be shorter than Lines, and removing past their end is not allowed,
    // so each is checked separately. Checked has no such test and must be as long as Lines.
    if (selected < list.Columns.size())
        list.Columns.removeAt(selected);
    if (selected < list.Aliases.size())
        list.Aliases.removeAt(selected);
}

void SeriesListClear(TChartSeriesList& list)
{
    list = TChartSeriesList();
}

TChartLabels ChartTypeLabels(int chartType)
{
    if (chartType == kChartGantt)
        return {QStringLiteral("Колонка с работами"), QStringLiteral("Колонка с данными"),
                QStringLiteral("Список серий графика\n(начало работ первая)")};
    return {QStringLiteral("Колонка отчёта по оси X"), QStringLiteral("Колонка отчёта по оси Y"),
            QStringLiteral("Список серий графика\n(колонок для сравнения)")};
}

float ParseChartNumber(const QString& text, QChar decimalSeparator, bool* ok)
{
    if (ok)
        *ok = true;
    QString kept;
    bool negative = false;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            kept += c;
        else if (c == decimalSeparator)
            kept += QLatin1Char('.');
        else if (c == QLatin1Char('-') && kept.isEmpty())
            negative = true;  // a sign before the number, not a dash inside it
    }
    // Nothing numeric was found, so the cell counts as 0 and ok stays true; such a text raises no
    // warning in PointValue.
    if (kept.isEmpty())
        return 0;
    bool converted = false;
    const double value = kept.toDouble(&converted);
    if (!converted) {
        if (ok)
            *ok = false;
        return 0;
    }
    return float(negative ? -value : value);
}

void SetCellNumber(TXRColumn& column, double value)
{
    column.SetData(&value, int(sizeof value));
}

// The data length is what tells a stored number from other cell contents, so it must match what
// SetCellNumber writes. An infinity or NaN is refused too, though value has been overwritten by
// then; callers may use value only after true.
bool CellNumber(const TXRColumn& column, double& value)
{
    if (column.DataLength() != int(sizeof value))
        return false;
    column.GetData(&value, int(sizeof value));
    return std::isfinite(value);
}

// The current line must already have been read, because the test looks at its attributes. Each
// step moves and then reads before testing again, so consecutive totals are passed in one call.
// When MoveBy cannot advance, more turns false and nothing further is read.
bool TReportChartRecords::SkipTotals(bool more)
{
    // A total line fills its own items and leaves the columns as the line
    // before had them: read as a point it would repeat that line.
    while (more && (m_report.CurrentTotalLine || (m_report.LineAttrs & LineAttrBit(kTotalsLineAttr)))) {
        more = m_report.MoveBy(1) == 1;
        if (more)
            m_report.ReadRecord();
    }
    return more;
}

// The line is read before SkipTotals examines it. A report holding nothing but total lines
// therefore also ends with false.
bool TReportChartRecords::First()
{
    if (m_report.IsEmpty())
        return false;
    m_report.First();
    m_report.ReadRecord();
    return SkipTotals(true);
}

bool TReportChartRecords::Next()
{
    if (m_report.MoveBy(1) != 1)
        return false;
    m_report.ReadRecord();
    return SkipTotals(true);
}

QString TReportChartRecords::Text(int column)
{
    const TXRColumn* c = m_report.Columns().GetItem(column);
    return c ? c->Cell.Text : QString();
}

bool TReportChartRecords::Number(int column, double& value)
{
    const TXRColumn* c = m_report.Columns().GetItem(column);
    return c && CellNumber(*c, value);
}

QString TReportChartRecords::ColumnName(int column)
{
    return ColumnLine(m_report.Columns().GetItem(column), column);
}
bool TDataSetChartRecords::First()
{
    m_dataSet.First();
    return !m_dataSet.Eof();
}

bool TDataSetChartRecords::Next()
{
    m_dataSet.Next();
    return !m_dataSet.Eof();
}

QString TDataSetChartRecords::Text(int column)
{
    const TField* field = GetDataSetField(&m_dataSet, column);
    return field ? field->AsString() : QString();
}

bool TDataSetChartRecords::Number(int column, double& value)
{
    const TField* field = GetDataSetField(&m_dataSet, column);
    if (!IsNumberField(field) || field->IsNull())
        return false;
    value = field->AsFloat();
    return true;
}

// The table description is asked first, by the same index as the data set's field. Without a
// description, or without an entry at that index, the field's own name is used.
QString TDataSetChartRecords::ColumnName(int column)
{
    if (m_info)
        if (const TTblField* f = m_info->Fields.GetItem(column))
            return f->Caption.isEmpty() ? f->Alias : f->Caption;
    const TField* field = GetDataSetField(&m_dataSet, column);
    return field ? field->FieldName() : QString();
}

namespace {

void SetTitles(TChartData& data, const QString& left, const QString& right, const QString& top,
               const QString& bottom)
{
    data.Titles[ctLeft] = left;
    data.Titles[ctRight] = right;
    data.Titles[ctTop] = top;
    data.Titles[ctBottom] = bottom;
}

// The number of a cell, as the records keep it or read from its text; the
// first text that does not read becomes the chart's one warning.
float PointValue(IChartRecords& records, int column, QChar separator, TChartData& data)
{
    double number = 0;
    if (records.Number(column, number))
        return float(number);
    const QString text = records.Text(column);
    if (text.isEmpty())
        return 0;
    bool ok = true;
    const float value = ParseChartNumber(text, separator, &ok);
    if (!ok && data.Warning.isEmpty())
        data.Warning = QStringLiteral("'%1' не является правильным числом").arg(text);
    return value;
}

}  // namespace

// Every record adds one value to each series and one legend, which keeps all rows of Values
// equally long. An unreadable or empty cell still adds a 0, so later points stay aligned with
// their legends.
TChartData BuildOrdinaryChart(IChartRecords& records, int xColumn, const QList<int32_t>& series,
                              const TChartTexts& texts, QChar decimalSeparator)
{
    TChartData data;
    data.Type = kChartOrdinary;
    data.Values.resize(size_t(series.size()));
    for (int i = 0; i < series.size(); ++i)
        data.SeriesLegends << records.ColumnName(series[i]);
    for (bool more = records.First(); more; more = records.Next()) {
        for (int i = 0; i < series.size(); ++i)
            data.Values[size_t(i)].push_back(PointValue(records, series[i], decimalSeparator, data));
        data.PointLegends << records.Text(xColumn);
    }
    SetTitles(data, texts.Left, texts.Right, texts.Caption, texts.Footer);
    return data;
}

// Walks the records twice, because offsets need the earliest start, which is known only after the
// first pass. First() must therefore be able to restart the records and yield them in the same
// order. With starts on 10.03, empty and 13.03, points becomes 0, -1, 1 and the two bars get
// offsets 0 and 3 days.
TChartData BuildGanttChart(IChartRecords& records, int workColumn, const QList<int32_t>& series,
                           const TChartTexts& texts, QChar decimalSeparator)
{
    if (series.isEmpty())
        throw Exception(QStringLiteral("Не выбрано ни одной серии. Диаграмму Ганта пострить не возможно"));
    TChartData data;
    data.Type = kChartGantt;
    const int startColumn = series.front();
    // Pass 1: which records have a start, and the earliest start.
    std::vector<int> points;
    std::vector<double> starts;
    double earliest = DBL_MAX;
    double latest = std::numeric_limits<double>::min();
    int record = 0;
    int pointCount = 0;
    for (bool more = records.First(); more; more = records.Next(), ++record) {
        const QString text = records.Text(startColumn);
        if (text.isEmpty()) {
            // Both lists get an entry even for a skipped record, so they can be indexed by record
            // number in the second pass.
            points.push_back(-1);
            starts.push_back(0);
            continue;
        }
        TDateTime start;
        if (!TryStrToDateTime(text.trimmed(), start))
            throw Exception(QStringLiteral("'%1' не является правильной датой.\nСтрока %2, колонка '%3'")
                                .arg(text)
                                .arg(record + 1)
                                .arg(records.ColumnName(startColumn)));
        points.push_back(pointCount++);
        starts.push_back(start);
        earliest = std::min(earliest, double(start));
    }
    if (pointCount == 0)
        throw Exception(QStringLiteral("Во всех строках колонки '") + records.ColumnName(startColumn) +
                        QStringLiteral("' содержатся пустые значения.\nДиаграмма не может быть построена"));
    data.Values.assign(size_t(series.size()), std::vector<float>(size_t(pointCount), 0.0f));
    // One empty legend per point is added beforehand, since the second pass assigns legends by
    // index.
    for (int p = 0; p < pointCount; ++p)
        data.PointLegends << QString();
    // Pass 2: the offsets and the stacked durations.
    record = 0;
    // The bound on record keeps the lookup inside points should the second pass yield more records
    // than the first.
    for (bool more = records.First(); more && record < int(points.size()); more = records.Next(), ++record) {
        const int p = points[size_t(record)];
        if (p < 0)
            continue;
        double total = 0;
        for (int i = 0; i < series.size(); ++i) {
            double value = 0;
            // The subtraction is done in double and only the small offset is narrowed to float. A
            // whole day number near 45000 would keep steps of just 1/256 day, about 5.6 minutes,
            // as a float.
            if (i == 0)
                value = starts[size_t(record)] - earliest;
            else
                value = PointValue(records, series[i], decimalSeparator, data);
            total += value;
            data.Values[size_t(i)][size_t(p)] = float(value);
        }
        // The total is offset plus durations, so earliest + total is the bar's end: offset 3 and
        // duration 5 end 8 days after the earliest start. A bar that starts at the earliest date
        // and has no duration totals 0, so it keeps an empty legend and does not move latest.
        if (total > 0) {
            data.PointLegends[p] = records.Text(workColumn);
            latest = std::max(latest, earliest + total);
        }
    }
    for (int i = 0; i < series.size(); ++i)
        data.SeriesLegends << records.ColumnName(series[i]);
    data.FirstSeriesHidden = true;
    data.Stacked = true;
    // The texts swap axes compared with the ordinary chart: the footer goes to the left, the left
    // text to the bottom, the caption to the right and the right text to the top.
    SetTitles(data, texts.Footer, texts.Caption, texts.Right, texts.Left);
    data.Earliest = earliest;
    data.Latest = latest;
    data.DateLabels = GanttDateLabels(earliest, latest);
    return data;
}

// The year branch does not set rememberedMonth, so the label after a dated one can still show its
// month. From 25.12.23 to 15.01.24 the labels are "25.12.23", "01.01.24", "08.01" and "15". The
// end date is included, and the count is capped at 100000 to bound the loop for very distant
// dates.
QStringList GanttDateLabels(TDateTime earliest, TDateTime latest)
{
    QStringList labels;
    int lastYear = -1;
    int rememberedMonth = 0;
    for (double d = earliest; d <= latest && labels.size() < 100000; d += 7) {
        quint16 year = 0, month = 0, day = 0;
        DecodeDate(d, year, month, day);
        if (year != lastYear) {
            labels << FormatDateTime(QStringLiteral("dd.mm.yy"), d);
        } else if (month != rememberedMonth) {
            labels << FormatDateTime(QStringLiteral("dd.mm"), d);
            rememberedMonth = month;
        } else {
            labels << FormatDateTime(QStringLiteral("dd"), d);
        }
        lastYear = year;
    }
    return labels;
}

QString TChartTableSettings::PathOf(const QString& tableFormAlias)
{
    return QStringLiteral("TFORMS\\") + tableFormAlias + QStringLiteral("\\DIAGRAM");
}

// The property numbers 0 to 7 must match those in Save. A false return comes before any member is
// touched.
bool TChartTableSettings::Load(const QString& path)
{
    TConfigBase base;
    if (!base.Open(GetConfigDatName(), true, QString(), 0))
        return false;
    TCfgHandle part(base, base.OpenPath(-1, path, false, true), false);
    if (!part.IsValid())
        return false;
    TCfgHandle coll(base, base.OpenCollection(part.Get(), kDiagramProps, false), true);
    if (!coll.IsValid())
        return false;
    TCfgProps p(base, coll.Get());
    p.Str(0, XAlias);
    p.Str(1, YAlias);
    p.Str(2, Texts.Caption);
    p.Str(3, Texts.Footer);
    p.Str(4, Texts.Left);
    p.Str(5, Texts.Right);
    QString series;
    // An empty text is handled apart because split would return a list with one empty alias
    // instead of no series. If the property cannot be read, SeriesAliases keeps its former value.
    if (p.Str(6, series))
        SeriesAliases = series.isEmpty() ? QStringList() : series.split(QLatin1Char('\n'));
    p.Long(7, Type);
    return true;
}

// Unlike Load, which reports failure by returning false, this throws when the store, the section
// or the collection cannot be opened.
void TChartTableSettings::Save(const QString& path) const
{
    TConfigBase base;
    if (!base.Open(GetConfigDatName(), true, QString(), 0))
        throw Exception(QStringLiteral("Не удалось открыть файл ") + GetConfigDatName());
    {
        // The inner block destroys the property writer and both handles before base.Close() runs;
        // they all refer to base and need it open.
        TCfgHandle part(base, base.OpenPath(-1, path, false, true), false);
        if (!part.IsValid())
            throw Exception(QStringLiteral("Не удалось открыть раздел ") + path);
        TCfgHandle coll(base, base.OpenCollection(part.Get(), kDiagramProps, true), true);
        if (!coll.IsValid())
            throw Exception(QStringLiteral("Не удалось открыть раздел ") + path);
        TCfgProps p(base, coll.Get());
        p.WStr(0, XAlias);
        p.WStr(1, YAlias);
        p.WStr(2, Texts.Caption);
        p.WStr(3, Texts.Footer);
        p.WStr(4, Texts.Left);
        p.WStr(5, Texts.Right);
        // The aliases share one property, separated by line feeds, and Load splits at the same
        // character. An alias containing a line feed would come back as two.
        p.WStr(6, SeriesAliases.join(QLatin1Char('\n')));
        p.WLong(7, Type);
    }
    base.Close();
}
