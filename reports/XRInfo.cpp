/*
 * Moves report templates between the configuration store and memory, and answers questions about a
 * loaded one. TemplateKind steers both directions: kind 1 stores bands, a header tree, groups and
 * total lines, while kind 3 stores a template stream that goes through FRWrapper. LoadFromBase and
 * SaveToBase share property numbers and text formats, so a change to one needs the same change in
 * the other. Printer settings load after the template body and may come from a separate workplace
 * store. ReadStoredRecords is a shorter path that flattens a stored template into one byte
 * sequence without building a TXRInfo.
 */
#include "reports/XRInfo.h"

#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "configbase/TfLayout.h"
#include "reports/FRWrapper.h"
#include "reports/XRRecords.h"

namespace {

const QString kProperties = QStringLiteral("PROPERTIES");
const QString kHeaderPart = QStringLiteral("REP_HEADER");
const QString kGroupsPart = QStringLiteral("REP_GROUPS");
const QString kTotalLinesPart = QStringLiteral("REP_TOTALLINES");
const QString kWorkplacePrintPart = QStringLiteral("REP_PRT_INFO");
constexpr char16_t kGuillemetOpen = 0x00AB;
constexpr char16_t kGuillemetClose = 0x00BB;

QString PageHeaderLine(QChar open, QChar close)
{
    return open + QStringLiteral("НАЗВАНИЕ_ОТЧЕТА") + close + QStringLiteral(",   страница ") + open +
           QStringLiteral("НОМЕР_СТР") + close + QLatin1Char('/') + open + QStringLiteral("НОМЕР_ФРАГМ") + close;
}

// Header items in stored order, depth first: an item with a part of its own
// is a header, one without it a column. The shape holds, in the same order
// and starting with the level itself, each header's number of items and -1
// for each column.
void ReadHeaderRecords(TCustomConfigBase& base, int part, TXRRecordSink& headers, int& headerCount,
                       TXRRecordSink& columns, int& columnCount, TXRRecordSink& shape)
{
    const auto names = ListChildNames(base, part);
    // A level holding column A and header B, which in turn holds column C, gives the shape 2, -1,
    // 1, -1, with one header and two columns counted.
    shape.Count(qsizetype(names.size()));
    for (const auto& [name, hasPart] : names) {
        (hasPart ? headers : columns).Collection(base, part, name);
        ++(hasPart ? headerCount : columnCount);
        if (!hasPart) {
            shape.Count(-1);
            continue;
        }
        TCfgHandle sub(base, base.OpenPart(part, name, false), false);
        if (sub.IsValid())
            ReadHeaderRecords(base, sub.Get(), headers, headerCount, columns, columnCount, shape);
        else
            shape.Count(0);
        sub.Close();
    }
}

} // namespace

// Collects the records in a fixed order: properties, parameters, total lines, groups, header
// items, columns, shape, print settings. Where nothing is stored, zero counts or empty records
// fill the same places. Found is false when the part or its properties are missing.
TXRStoredRecords ReadStoredRecords(TCustomConfigBase& base, int parentPart, const QString& alias)
{
    TXRStoredRecords result;
    TXRRecordSink out;
    TCfgHandle part(base, base.OpenPart(parentPart, alias, false), false);
    TCfgHandle coll(base, part.IsValid() ? base.OpenCollection(part.Get(), kProperties, false) : -1, true);
    // Free bands, groups, header items and columns: none; the heading tree
    // is its root alone.
    auto noLayout = [&out] {
        for (int list = 0; list < 4; ++list)
            out.Count(0);
        TXRRecordSink shape;
        shape.Count(0);
        out.Append(shape);
    };
    if (!coll.IsValid()) {
        // Read as a template of nothing stored: equal to every other such.
        out.Record(QByteArray());
        out.Count(0);
        noLayout();
        out.Record(QByteArray());
        result.Records = out.Bytes;
        return result;
    }
    result.Found = true;
    out.Record(ReadRawCollection(base, coll.Get()));
    uint8_t kind = 1;
    {
        TCfgProps p(base, coll.Get());
        p.Str(1, result.Caption);
        p.Str(104, result.ChangedAt);
        p.ShortByte(7, kind);
    }
    coll.Close();
    TXRParams::ReadRecords(base, part.Get(), out);
    if (kind == 1) {
        out.Children(base, part.Get(), kTotalLinesPart,
                     [&](int lines, const QString& line) { TXRTotalLine::ReadRecords(base, lines, line, out); });
        TXRGroups::ReadRecords(base, part.Get(), kGroupsPart, out);
        // The walk meets headers and columns interleaved, while the output wants each list whole
        // and behind its count, so they are gathered apart and appended afterwards.
        TXRRecordSink headers, columns, shape;
        int headerCount = 0;
        int columnCount = 0;
        TCfgHandle header(base, base.OpenPart(part.Get(), kHeaderPart, false), false);
        if (header.IsValid())
            ReadHeaderRecords(base, header.Get(), headers, headerCount, columns, columnCount, shape);
        else
            shape.Count(0);
        header.Close();
        out.Count(headerCount);
        out.Bytes.append(headers.Bytes);
        out.Count(columnCount);
        out.Bytes.append(columns.Bytes);
        out.Append(shape);
    } else {
        noLayout();
    }
    out.Collection(base, part.Get(), QStringLiteral("PRINTINFO"));
    part.Close();
    result.Records = std::move(out.Bytes);
    return result;
}

// Every line, the last included, ends in a line break, so a list of one empty line gives a break
// and differs from an empty list, which gives no text. TextToLines relies on this to restore the
// same list.
QString LinesToText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// Takes CR, LF or the pair as one line end. A break at the very end adds no empty line:
// "a\r\n\r\nb\r\n" gives a, an empty line and b.
QStringList TextToLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        lines << text.mid(start, end - start);
        if (end < n && text[end] == u'\r')
            ++end;
        if (end < n && text[end] == u'\n')
            ++end;
        start = end;
    }
    return lines;
}

TXRInfo::TXRInfo()
    : MarkerOpen(kGuillemetOpen),
      MarkerClose(kGuillemetClose),
      m_rootLevel(std::make_unique<TXRHeaderLevel>(nullptr, &Columns, nullptr))
{
    // HeaderRoot is used by the other methods without a null check, so the root item must exist
    // from the start.
    m_rootLevel->AddItem();
    BandSwitches[bsHasPageHead] = true;
    PageHeader << PageHeaderLine(MarkerOpen, MarkerClose);
}

TXRInfo::~TXRInfo()
{
    // The tree frees its columns (with the items covering them) before the
    // groups and lines go.
    m_rootLevel.reset();
    Columns.Clear();
    Groups.Clear();
    TotalLines.clear();
    m_templateStream.reset();
    FreeEngineReport();
}

void TXRInfo::FreeEngineReport()
{
    if (!m_engineReport)
        return;
    // The member is emptied before the wrapper is called, so a call that comes back here finds
    // nothing left to free.
    TFastReport* report = m_engineReport;
    m_engineReport = nullptr;
    FRWrapper().FreeReport(report);
}

// Makes this object a copy of the template's contents. RawData and PrintInfoRaw are not taken
// over, and neither is the engine report: the target's own one is freed, and GetEngineReport
// builds a new one from the copied stream when asked.
void TXRInfo::Assign(const TXRInfo& source, bool dropEmpty)
{
    if (&source == this)
        return;
    IsNew = source.IsNew;
    Item = source.Item;
    Alias = source.Alias;
    Caption = source.Caption;
    TableFormAlias = source.TableFormAlias;
    TemplateKind = source.TemplateKind;
    SourceKind = source.SourceKind;
    TableAlias = source.TableAlias;
    SortFields = source.SortFields;
    QueryAlias = source.QueryAlias;
    QueryPath = source.QueryPath;
    RecordFilter = source.RecordFilter;
    MergeCondition = source.MergeCondition;
    ExcelFinalProc = source.ExcelFinalProc;
    HeaderRoot()->CopyFrom(*source.HeaderRoot(), true, dropEmpty);
    Groups.Assign(source.Groups);
    CopyTotalLines(source.TotalLines, TotalLines, nullptr);
    PrtInfo.Assign(source.PrtInfo);
    BandSwitches = source.BandSwitches;
    ReportTitle = source.ReportTitle;
    ReportFooter = source.ReportFooter;
    PageHeader = source.PageHeader;
    PageFooter = source.PageFooter;
    Params.Assign(source.Params);
    TitleQueryAlias = source.TitleQueryAlias;
    TitleQueryPath = source.TitleQueryPath;
    MarkerOpen = source.MarkerOpen;
    MarkerClose = source.MarkerClose;
    ChangedBy = source.ChangedBy;
    ChangedAt = source.ChangedAt;
    ChartTitle = source.ChartTitle;
    ChartFooter = source.ChartFooter;
    ChartLeftText = source.ChartLeftText;
    ChartRightText = source.ChartRightText;
    XColumnText = source.XColumnText;
    YColumnText = source.YColumnText;
    XColumnIndex = source.XColumnIndex;
    YColumnIndex = source.YColumnIndex;
    ChartSeries = source.ChartSeries;
    SeriesColumns = source.SeriesColumns;
    GanttChart = source.GanttChart;
    EditorMode = source.EditorMode;
    FreeEngineReport();
    if (source.m_templateStream)
        GetTemplateStream() = *source.m_templateStream;
    else
        m_templateStream.reset();
}

// Drops only the identity texts and the engine's template; header tree, groups, bands and
// parameters stay.
void TXRInfo::Clear()
{
    Alias.clear();
    Caption.clear();
    ChangedBy.clear();
    ChangedAt.clear();
    m_templateStream.reset();
    FreeEngineReport();
}

// Returns false when the part or its properties are missing, with Alias already changed by then.
// With keepRaw the stored bytes are kept beside the parsed values until FreeRawCopies drops them.
bool TXRInfo::LoadFromBase(TCustomConfigBase& base, int parentPart, bool keepRaw, const QString& alias)
{
    Alias = alias;
    TCfgHandle part(base, base.OpenPart(parentPart, alias, false), false);
    if (!part.IsValid())
        return false;
    TCfgHandle coll(base, base.OpenCollection(part.Get(), kProperties, false), true);
    if (!coll.IsValid())
        return false;
    if (keepRaw)
        RawData = ReadRawCollection(base, coll.Get());

    TCfgProps p(base, coll.Get());
    p.Str(1, Caption);
    p.Str(18, TableFormAlias);
    p.ShortByte(7, TemplateKind);
    p.Str(13, TitleQueryAlias);
    p.Str(17, TitleQueryPath);
    p.Str(103, ChangedBy);
    p.Str(104, ChangedAt);
    p.Str(105, ChartTitle);
    p.Str(106, ChartFooter);
    p.Str(107, ChartLeftText);
    p.Str(108, ChartRightText);
    p.Str(109, XColumnText);
    p.Str(110, YColumnText);
    p.Long(111, XColumnIndex);
    p.Long(112, YColumnIndex);
    QString text;
    ChartSeries = p.Str(113, text) ? TextToLines(text) : QStringList();
    // A reload replaces the series columns rather than adding to them.
    SeriesColumns.clear();
    text.clear();
    if (p.Str(114, text))
        ParseSeriesColumns(text);
    int32_t chartType = 0;
    GanttChart = p.Long(116, chartType) && chartType == 1;
    p.Str(19, ExcelFinalProc);

    Params.LoadFromBase(base, part.Get(), keepRaw);

    if (TemplateKind == 1) {
        p.ShortByte(2, SourceKind);
        p.Str(3, TableAlias);
        p.Str(4, SortFields);
        p.Str(5, QueryAlias);
        p.Str(16, QueryPath);
        p.Str(6, RecordFilter);
        p.Str(15, MergeCondition);
        QString switches;
        // One character for each switch, in index order. A shorter text leaves the remaining
        // switches as they were: "10" sets the first, clears the second and touches no other.
        if (p.Str(8, switches))
            for (int i = 0; i < bsCount && i < switches.size(); ++i)
                BandSwitches[static_cast<size_t>(i)] = switches[i] == u'1';
        QString markers;
        // The first character opens a marker and the second closes it; a text of one character
        // changes only the opening one, an empty text neither.
        if (p.Str(14, markers)) {
            if (!markers.isEmpty())
                MarkerOpen = markers[0];
            if (markers.size() > 1)
                MarkerClose = markers[1];
        } else {
            // Templates older than configurable markers used angle brackets.
            MarkerOpen = u'<';
            MarkerClose = u'>';
            if (PageHeader.isEmpty())
                PageHeader << QString();
            // Comes before the bands are read, so a page header stored under property 10 still
            // replaces this line.
            PageHeader[0] = PageHeaderLine(MarkerOpen, MarkerClose);
        }
        // The order follows property numbers 9 to 12, the ones SaveToBase writes one by one. A
        // band whose read reports nothing keeps its present lines.
        QStringList* bands[] = {&ReportTitle, &PageHeader, &PageFooter, &ReportFooter};
        for (int i = 0; i < 4; ++i) {
            text.clear();
            if (p.Str(9 + i, text))
                *bands[i] = TextToLines(text);
        }
        coll.Close();

        HeaderRoot()->Name = kHeaderPart;
        HeaderRoot()->LoadFromBase(base, part.Get(), keepRaw, true);
        Groups.LoadFromBase(base, part.Get(), keepRaw, kGroupsPart, keepRaw && KeepBandRecords);
        // A template without the part is read as one without report total
        // lines: the rest of it, printer settings included, still counts.
        TotalLines.clear();
        TCfgHandle lines(base, base.OpenPart(part.Get(), kTotalLinesPart, false), false);
        if (lines.IsValid()) {
            for (const auto& [name, hasPart] : ListChildNames(base, lines.Get())) {
                auto line = std::make_unique<TXRTotalLine>(nullptr);
                // The call below passes only the parent part, so the Identifier has to be set
                // first to tell which entry is the line's own.
                line->Identifier = name;
                line->LoadFromBase(base, lines.Get(), keepRaw);
                TotalLines.push_back(std::move(line));
            }
            lines.Close();
        }
    } else if (TemplateKind == 3) {
        FRWrapper().LoadTemplate(base, coll.Get(), GetTemplateStream(), m_engineReport);
        coll.Close();
    } else {
        coll.Close();
    }

    LoadPrinterSettings(base, part.Get());
    // These bytes come from the template itself, even when the settings just loaded came from the
    // workplace store.
    PrintInfoRaw.clear();
    if (keepRaw) {
        TCfgHandle print(base, base.OpenCollection(part.Get(), QStringLiteral("PRINTINFO"), false), true);
        if (print.IsValid())
            PrintInfoRaw = ReadRawCollection(base, print.Get());
        print.Close();
    }
    part.Close();
    IsNew = false;
    return true;
}

// Tries the workplace store first, then the template, then the defaults. In EditorMode the
// workplace store is passed over, so the editor gets the template's own settings, printer name
// included.
void TXRInfo::LoadPrinterSettings(TCustomConfigBase& base, int templatePart)
{
    if (!EditorMode) {
        TConfigBase config;
        if (config.Open(GetConfigDatName(), false, QStringLiteral("CO"), 0)) {
            // Declared outside the block so that it outlives the path handle, whose scope has to
            // end before config is closed.
            bool found = false;
            {
                // A store that opened read-only gets no new parts: reading must not fail on it.
                TCfgHandle path(config,
                                config.OpenPath(-1, kWorkplacePrintPart + QLatin1Char('\\') + Alias, false,
                                                !config.IsReadOnly()),
                                false);
                if (path.IsValid())
                    found = PrtInfo.LoadFromBase(config, path.Get());
            }
            config.Close();
            if (found)
                return;
        }
    }
    const bool fromTemplate = PrtInfo.LoadFromBase(base, templatePart);
    if (!fromTemplate)
        PrtInfo.LoadDefaults();
    else if (!EditorMode)
        PrtInfo.PrinterName.clear();  // the current default printer, unless the workplace keeps its own
}

// Creates the part and its properties when they do not exist yet, and throws if either cannot be
// opened. IsNew is cleared only at the end, so a save that throws leaves it as it was.
void TXRInfo::SaveToBase(TCustomConfigBase& base, int parentPart)
{
    TCfgHandle part(base, base.OpenPart(parentPart, Alias, true), false);
    if (!part.IsValid())
        throw EConfigBase(QStringLiteral("Не удалось записать шаблон отчета ") + Alias);
    TCfgHandle coll(base, base.OpenCollection(part.Get(), kProperties, true), true);
    if (!coll.IsValid())
        throw EConfigBase(QStringLiteral("Не удалось записать шаблон отчета ") + Alias);

    TCfgProps p(base, coll.Get());
    p.WStr(1, Caption);
    p.WStr(18, TableFormAlias);
    p.WShort(7, TemplateKind);
    p.WStr(13, TitleQueryAlias);
    p.WStr(17, TitleQueryPath);
    p.WStr(103, ChangedBy);
    p.WStr(104, ChangedAt);
    p.WStr(105, ChartTitle);
    p.WStr(106, ChartFooter);
    p.WStr(107, ChartLeftText);
    p.WStr(108, ChartRightText);
    p.WStr(109, XColumnText);
    p.WStr(110, YColumnText);
    p.WLong(111, XColumnIndex);
    p.WLong(112, YColumnIndex);
    p.WStr(113, LinesToText(ChartSeries));
    p.WStr(114, FormatSeriesColumns());
    p.WLong(116, GanttChart ? 1 : 0);
    p.WStr(19, ExcelFinalProc);

    if (TemplateKind == 1) {
        p.WShort(2, SourceKind);
        p.WStr(3, TableAlias);
        p.WStr(4, SortFields);
        p.WStr(5, QueryAlias);
        p.WStr(16, QueryPath);
        p.WStr(6, RecordFilter);
        p.WStr(15, MergeCondition);
        QString switches;
        for (bool on : BandSwitches)
            switches += on ? u'1' : u'0';
        p.WStr(8, switches);
        p.WStr(9, LinesToText(ReportTitle));
        p.WStr(10, LinesToText(PageHeader));
        p.WStr(11, LinesToText(PageFooter));
        p.WStr(12, LinesToText(ReportFooter));
        // Writes both characters each time, so a later load finds property 14 and does not fall
        // back to angle brackets.
        p.WStr(14, QString(MarkerOpen) + MarkerClose);
        coll.Close();

        HeaderRoot()->Name = kHeaderPart;
        HeaderRoot()->SaveToBase(base, part.Get());
        Groups.SaveToBase(base, part.Get(), kGroupsPart);
        // The whole part is dropped and made anew; otherwise lines removed from TotalLines would
        // stay in the store and come back on the next load.
        base.DeletePart(part.Get(), kTotalLinesPart);
        TCfgHandle lines(base, base.OpenPart(part.Get(), kTotalLinesPart, true), false);
        if (!lines.IsValid())
            throw EConfigBase(QStringLiteral("Не удалось записать шаблон отчета ") + Alias);
        for (const auto& line : TotalLines)
            if (line)
                line->SaveToBase(base, lines.Get());
        lines.Close();
    } else if (TemplateKind == 3) {
        // Tests the member rather than calling GetTemplateStream, which would create an empty
        // stream. With no stream or an empty one the wrapper is not called at all.
        if (m_templateStream && !m_templateStream->isEmpty()) {
            FRWrapper().SaveTemplate(base, coll.Get(), *m_templateStream, m_engineReport);
            // Has to come before Params.SaveToBase below, so that what the engine hands back is
            // what gets stored.
            if (m_engineReport)
                PullEngineParams();
        }
        coll.Close();
    } else {
        coll.Close();
    }

    Params.SaveToBase(base, part.Get());
    PrtInfo.SaveToBase(base, part.Get());
    part.Close();
    IsNew = false;
}

// Releases the bytes a load with keepRaw kept. The parsed values stay, so the template remains
// usable. Entries in the line lists may be null, hence the tests.
void TXRInfo::FreeRawCopies()
{
    RawData.clear();
    Params.FreeRawCopies();
    for (const auto& line : TotalLines)
        if (line)
            line->FreeRawCopies();
    for (int i = 0; i < Groups.Count(); ++i) {
        TXRGroup* group = Groups.GetItem(i);
        group->RawData.clear();
        for (const auto& line : group->Lines)
            if (line)
                line->FreeRawCopies();
    }
    HeaderRoot()->FreeRawCopies();
    PrintInfoRaw.clear();
}

// Creates the stream on first use, so the result always refers to a real object. The reference is
// good until Assign, Clear or the destructor resets the stream.
QByteArray& TXRInfo::GetTemplateStream()
{
    if (!m_templateStream)
        m_templateStream = std::make_unique<QByteArray>();
    return *m_templateStream;
}

// Builds the engine report on first request and then hands out the same one. This object keeps
// ownership: Assign and Clear free it, after which an earlier pointer must not be used.
TFastReport* TXRInfo::GetEngineReport()
{
    if (!m_engineReport)
        m_engineReport = FRWrapper().CreateReport(GetTemplateStream(), *this);
    return m_engineReport;
}

void TXRInfo::PushEngineParams()
{
    FRWrapper().PushParams(*this);
}

void TXRInfo::PullEngineParams()
{
    FRWrapper().PullParams(*this);
}

TXRHeaderItem* TXRInfo::FindItem(const QString& name) const
{
    return HeaderRoot()->FindItem(name);
}

TXRHeaderItem* TXRInfo::FindItemByKey(const QString& name, int32_t key) const
{
    return HeaderRoot()->FindItemByKey(name, key);
}

TXRHeaderItem* TXRInfo::FindItemByTextKey(const QString& name, const QString& textKey) const
{
    return HeaderRoot()->FindItemByTextKey(name, textKey);
}

TXRColumn* TXRInfo::FindColumn(const QString& alias) const
{
    return Columns.FindByAlias(alias);
}

TXRGroup* TXRInfo::FindGroup(const QString& identifier) const
{
    return Groups.FindGroup(identifier);
}

TXRTotalLine* TXRInfo::FindTotalLine(const QString& identifier) const
{
    for (const auto& line : TotalLines)
        if (line && line->Identifier == identifier)
            return line.get();
    return nullptr;
}

QString TXRInfo::NewItemName() const
{
    const TXRHeaderLevel* level = HeaderRoot()->SubLevel.get();
    return QStringLiteral("ITEM") + QString::number(level ? level->MaxNameNumber(QStringLiteral("ITEM"), 1) : 1);
}

QString TXRInfo::NewGroupName() const
{
    QStringList names;
    for (int i = 0; i < Groups.Count(); ++i)
        names << Groups.GetItem(i)->Identifier;
    return NewNumberedName(QStringLiteral("GROUP"), names);
}

void TXRInfo::ListHeaderItems(TXRHeaderItemList& list, TXRHeaderLevel* level, bool leaves) const
{
    if (level)
        level->ListItems(list, leaves);
}

void TXRInfo::ReorderColumns()
{
    if (TXRHeaderLevel* level = HeaderRoot()->SubLevel.get()) {
        int counter = 0;
        level->RenumberColumns(counter);
    }
}

QStringList* TXRInfo::GetBandLines(int band)
{
    switch (band) {
    case xbReportTitle: return &ReportTitle;
    case xbReportFooter: return &ReportFooter;
    case xbPageHeader: return &PageHeader;
    case xbPageFooter: return &PageFooter;
    default: return nullptr;
    }
}

// Adds the text as one more line and does not replace what is there; line breaks inside it are not
// split.
void TXRInfo::SetBandText(const QString& text, int band)
{
    if (QStringList* lines = GetBandLines(band))
        lines->append(text);
}

void TXRInfo::SetBandLines(const QStringList& lines, int band, bool clearFirst)
{
    QStringList* target = GetBandLines(band);
    if (!target)
        return;
    if (clearFirst)
        target->clear();
    target->append(lines);
}

// Finds the marker pair around position, a 0-based index strictly between the two marker
// characters. In ab«X»c position 3 gives position 2 and length 3, both marker characters counted.
// Length 0 means no pair, and position is then unchanged.
void TXRInfo::FindMarker(const QString& text, int& position, int& length) const
{
    length = 0;
    if (text.isEmpty())
        return;
    const int n = static_cast<int>(text.size());
    // 1-based scanning as the band editor counts.
    auto at = [&text](int index) { return text[index - 1]; };
    int open = 0;
    for (int i = std::min(position + 1, n); i >= 1; --i) {
        if (at(i) == MarkerOpen) {
            open = i;
            break;
        }
        if (at(i) == MarkerClose)
            return;
    }
    if (open == 0)
        return;
    for (int i = std::max(position + 1, 1); i <= n; ++i) {
        if (at(i) == MarkerClose) {
            position = open - 1;
            length = i - open + 1;
            return;
        }
        // A second opening marker before any closing one means the first was never closed.
        if (at(i) == MarkerOpen)
            return;
    }
}

// Reads only pieces that end in a semicolon: "3;5;" gives 3 and 5, while in "3;5" the 5 is
// ignored. It appends, so the caller clears SeriesColumns first. An empty or non-numeric piece
// throws, and the values added before it stay.
void TXRInfo::ParseSeriesColumns(const QString& text)
{
    qsizetype start = 0;
    for (qsizetype end = text.indexOf(u';'); end >= 0; end = text.indexOf(u';', start)) {
        const QString piece = text.mid(start, end - start);
        bool ok = false;
        const int value = piece.trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(piece));
        SeriesColumns.append(value);
        start = end + 1;
    }
}

// Writes one number for each entry of ChartSeries, whatever the length of SeriesColumns: missing
// ones become 0 and surplus ones are left out. Three series with columns 4 and 7 give "4;7;0;".
// The last semicolon is needed, since ParseSeriesColumns skips an unfinished piece.
QString TXRInfo::FormatSeriesColumns() const
{
    QString text;
    for (int i = 0; i < ChartSeries.size(); ++i)
        text += QString::number(i < SeriesColumns.size() ? SeriesColumns[i] : 0) + QLatin1Char(';');
    return text;
}

// A parameter value of 150 is taken as it is; 99, an empty text, a missing parameter and a number
// too large for int all give the default 320.
int32_t TXRInfo::GetExcelCoefficient() const
{
    const TXRParam* param = Params.FindParam(QStringLiteral("EXCEL_COEFF"));
    if (param) {
        const QString value = param->Value.trimmed();
        // toInt alone would accept a sign, so each character must also be a plain digit.
        bool digits = !value.isEmpty();
        for (const QChar c : value)
            digits = digits && c >= u'0' && c <= u'9';
        bool ok = false;
        const int number = value.toInt(&ok);
        if (digits && ok && number >= 100)
            return number;
    }
    return 320;
}
