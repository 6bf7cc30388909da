/*
 * Turns a report's cells into packed records, keeps them in memory blocks and reads them back one
 * at a time. While m_state is 1, AddRecord packs the current cells into m_buffer and
 * StoreAssembled copies them into the last block; AddFinish sets the state to 2, and from then on
 * ReadRecord unpacks the record at m_current and m_cursor into the same cells. A report made from
 * another shares its store but has its own columns, total lines and cursor. A block is one run of
 * bytes: a header of seven integers, a directory growing up from it and record bytes growing down
 * from the end. State 6 marks a start that failed, after which adding does nothing. With
 * OutputFormat 1 the lines go to a sheet instead and no block is made.
 */
#include "reports/XReport.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/ThreadHeap.h"
#include "evaluator/Evaluate.h"
#include "platform/Exception.h"
#include "platform/KeptObjects.h"
#include "platform/db/DataSet.h"
#include "reports/PrtInfo.h"
#include "reports/RUtils.h"
#include "reports/ReportMan.h"
#include "reports/XRInfo.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace {

// Header fields of a block.
enum { bhSize, bhCount, bhData, bhBefore, bhHandle, bhPrevious, bhNext };

// Copies through memcpy because packed fields stand at unaligned places, such as an item's
// attributes at byte 13, where a direct typed read would be undefined.
template <class T>
T Get(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template <class T>
void Put(uint8_t* p, T value)
{
    std::memcpy(p, &value, sizeof(T));
}

// Offsets within a directory entry.
constexpr int kEntryPosition = 0;
constexpr int kEntryLength = 4;
constexpr int kEntryAttrs = 8;
// The line number follows a 16-bit field, so it starts at 10 and is not aligned to four: read and
// write it through Get and Put.
constexpr int kEntryLine = 10;
constexpr int kEntryBold = 14;

const QString kUserDataCaption = QStringLiteral("TXReport Error");

// Descends the heading depth first: every leaf takes the next number and
// its column the place in the collection; empty sub-levels are freed first.
void NumberLeaves(TXRHeaderLevel& level, int& counter)
{
    for (int i = 0; i < level.Count(); ++i) {
        TXRHeaderItem* item = level.GetItem(i);
        if (item->SubLevel && item->SubLevel->Count() == 0)
            item->SubLevel.reset();
        if (item->SubLevel) {
            NumberLeaves(*item->SubLevel, counter);
            continue;
        }
        TXRColumn* column = item->GetColumn();
        column->SetIndex(counter);
        // Place and number are made equal here, which lets ReadCells try GetItem(identifier)
        // before it searches by number.
        column->Number = counter++;
    }
}

// The small Cyrillic letters as wide as capitals (ж м ф ш щ ы ю) and the
// guillemets: counted as capitals, so that a text of them keeps its cell's
// padding on paper.
bool WideSign(char16_t u)
{
    switch (u) {
    case u'ж': case u'м': case u'ф': case u'ш': case u'щ': case u'ы': case u'ю': case u'«': case u'»': return true;
    default: return false;
    }
}

// The widest piece of a text cut at ";" and line feeds: its length plus half
// its capitals and wide letters. Report texts are mostly digits, Latin and
// Cyrillic letters: their capitals are told apart without asking for the
// lower case.
int TextWidth(const QString& text)
{
    const auto* begin = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype length = text.size();
    // One piece of ASCII (the common case) is counted without branches.
    unsigned other = 0;
    int capitals = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t u = begin[i];
        // Gathers any sign that the short count will not do: a character beyond ASCII or a
        // separator that cuts the text into pieces.
        other |= unsigned(u >= 0x80) | unsigned(u == u';') | unsigned(u == u'\n');
        // The unsigned subtraction wraps to a large value below 'A', so one comparison tests both
        // ends of A..Z.
        capitals += unsigned(u - u'A') < 26u;
    }
    // For "AB12" this gives 4 + 2 / 2 = 5.
    if (!other)
        return int(length) + capitals / 2;
    int width = 0;
    int piece = 0;
    capitals = 0;
    for (const char16_t* p = begin; p != begin + length; ++p) {
        const char16_t u = *p;
        if (u < 0x80) {
            if (u == u';' || u == u'\n') {
                // Capitals are halved piece by piece: "ABC;de" gives 3 + 3 / 2 = 4 for the first
                // piece and 2 for the second, so the answer is 4.
                width = std::max(width, piece + capitals / 2);
                piece = capitals = 0;
                continue;
            }
            capitals += unsigned(u - u'A') < 26u;
        } else if (u >= 0x0400 && u < 0x0460) {
            // U+0400..U+042F are capitals; from U+0430 on the letters are small and count just
            // when they are wide.
            capitals += u < 0x0430 || WideSign(u);
        } else {
            const QChar ch(u);
            capitals += ch.toLower() != ch || WideSign(u);
        }
        ++piece;
    }
    // The last piece has no separator behind it, so it is compared here.
    return std::max(width, piece + capitals / 2);
}

// A cell text takes one byte a character when all its characters have one:
// ASCII as it stands, Cyrillic U+0400..U+045F from 0x80 and the signs
// U+00A0..U+00BF (« » ° § and the like) from 0xE0. Other texts stay in
// UTF-16. Most report texts are numbers, dates and Russian words, and the
// store then holds half the bytes.
constexpr uint8_t kNarrowText = 0x80;  // in the item's alignment byte

// Tries the one-byte form: U+0416 becomes 0x96 and U+00AB becomes 0xEB. On the first character
// without such a form it answers false and leaves a partial copy in out, which the caller must
// overwrite. It writes no end mark.
bool NarrowCopy(const char16_t* text, qsizetype length, uint8_t* out)
{
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t u = text[i];
        if (u < 0x80)
            out[i] = uint8_t(u);
        else if (unsigned(u - 0x0400) < 0x60u)
            out[i] = uint8_t(0x80 + (u - 0x0400));
        else if (unsigned(u - 0x00A0) < 0x20u)
            out[i] = uint8_t(0xE0 + (u - 0x00A0));
        else
            return false;
    }
    return true;
}

// The inverse of NarrowCopy. The byte ranges 0x00..0x7F, 0x80..0xDF and 0xE0..0xFF meet without a
// gap, so each byte has exactly one meaning; a change to one function needs the same change in the
// other.
void WidenCopy(const uint8_t* text, qsizetype length, char16_t* out)
{
    for (qsizetype i = 0; i < length; ++i) {
        const uint8_t b = text[i];
        out[i] = b < 0x80 ? char16_t(b) : b < 0xE0 ? char16_t(0x0400 + (b - 0x80)) : char16_t(0x00A0 + (b - 0xE0));
    }
}

// The largest chunks that blocks are cut from.
constexpr size_t kLargestChunk = LargePageSize;

// Largest chunks that freed stores leave for the next report. Fresh memory
// is costly to fault in (the kernel zeroes it first), and reports are built
// again and again; a kept chunk's pages may still be taken back by the
// kernel (MADV_FREE), so keeping one pins nothing.
class TChunkPool {
public:
    static constexpr size_t Most = 128;  // 256 MB of address space

    // A chunk of kLargestChunk bytes, kept or new; null when none can be had.
    uint8_t* Take()
    {
        {
            // The lock covers just the look into the list and is let go before a new page is
            // mapped, so other threads need not wait for the mapping.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_kept.empty()) {
                uint8_t* chunk = m_kept.back();
                m_kept.pop_back();
                return chunk;
            }
        }
        // A page of its own: a heap block aligned to its size would leave
        // the cut-off parts in the heap, each holding a large page.
        try {
            return static_cast<uint8_t*>(MapLargePage());
        } catch (const std::bad_alloc&) {
            // NewBlock tests for null and answers handle 0, so the exception is turned into that
            // form here.
            return nullptr;
        }
    }

    // Takes back a chunk that Take gave out (this pool or one before it).
    void Give(uint8_t* chunk)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Beyond the limit the chunk goes back to the system, which bounds what an idle program
        // keeps mapped.
        if (m_kept.size() >= Most) {
            UnmapLargePage(chunk);
            return;
        }
#ifdef MADV_FREE
        // After this the old contents may vanish at any time before the next write. That does no
        // harm because a block's bytes are written before they are read.
        madvise(chunk, kLargestChunk, MADV_FREE);
#endif
        m_kept.push_back(chunk);
    }

    // Chunks still held by a store are not in m_kept, so they are left alone here.
    ~TChunkPool()
    {
        for (uint8_t* chunk : m_kept)
            UnmapLargePage(chunk);
    }

private:
    std::mutex m_mutex;
    std::vector<uint8_t*> m_kept;
};

// Released at shut-down; a report freed after that gives its chunks to a
// pool made anew, released at exit.
constinit TKept<TChunkPool> g_chunkPool;

TChunkPool& ChunkPool()
{
    return g_chunkPool.Get();
}

}  // namespace

QString XReportModule()
{
    return QStringLiteral("..\\reports\\XReport.cpp");
}

// ---------------------------------------------------------------------------
// Life

TXReport::TXReport(QObject* owner)
    : m_owner(owner),
      m_store(std::make_shared<TStore>()),
      m_info(std::make_shared<TXRInfo>()),
      m_evaluator(std::make_shared<TEvaluate>()),
      m_filters(std::make_shared<TCodeFilters>()),
      m_macroTexts(std::make_shared<QStringList>()),
      m_rootLevel(std::make_unique<TXRHeaderLevel>(nullptr, &m_columns, &m_header)),
      m_groups(this)
{
    // The header holds plain pointers to this report and its root level, so both must be set
    // before the header is used.
    m_header.Report = this;
    m_header.RootLevel = m_rootLevel.get();
    m_rootLevel->AddItem();
}

// Makes a second reader of the same records. Columns, header and total lines are copied, so that
// reading a record here does not overwrite the cells of the source. When the source is itself a
// copy, m_source is taken over from it, so the pointer leads to the primary report and one use
// count serves them all.
TXReport::TXReport(TXReport& source)
    : m_owner(source.m_owner),
      m_primary(false),
      m_source(source.m_primary ? &source : source.m_source),
      m_store(source.m_store),
      m_info(source.m_info),
      m_evaluator(source.m_evaluator),
      m_filters(source.m_filters),
      m_secondFilters(source.m_secondFilters),
      m_macroTexts(source.m_macroTexts),
      m_sheet(source.m_sheet),
      m_rootLevel(std::make_unique<TXRHeaderLevel>(nullptr, &m_columns, &m_header)),
      m_groups(this)
{
    // Keeps the primary in use while this copy lives; the destructor gives the use back through
    // Release.
    m_source->AddRef();
    RepAlias = source.RepAlias;
    Options = source.Options;
    OnMeasureBand = source.OnMeasureBand;
    OnDrawBand = source.OnDrawBand;
    OnStartPrinting = source.OnStartPrinting;
    OnStopPrinting = source.OnStopPrinting;
    OnPageBegin = source.OnPageBegin;
    OnPageEnd = source.OnPageEnd;
    OnFrgmBegin = source.OnFrgmBegin;
    OnFrgmEnd = source.OnFrgmEnd;
    OnRecordPrinted = source.OnRecordPrinted;
    OnFreeMemory = source.OnFreeMemory;
    OnFilterRecord = source.OnFilterRecord;
    OnQueryInit = source.OnQueryInit;
    m_state = source.m_state;
    Title = source.Title;
    Title2 = source.Title2;
    CallerFilled = source.CallerFilled;
    for (int i = 0; i < 4; ++i)
        BandTexts[i] = source.BandTexts[i];
    m_userDataSize = source.m_userDataSize;
    // The copy gets a zeroed buffer of its own; ReadRecord fills it from the record it reads.
    if (m_userDataSize > 0)
        m_userData.assign(size_t(m_userDataSize), 0);
    // Asks through the getter and not the field, so that settings not yet made are created in the
    // source and shared from the start.
    m_prtInfo = source.GetPrtInfoShared();
    m_sourceDataSet = source.m_sourceDataSet;
    m_titleDataSet = source.m_titleDataSet;
    OutputFormat = source.OutputFormat;
    SheetState = source.SheetState;
    PageNumber = FragmentNumber = PrintedCounter = 0;

    m_header.Report = this;
    m_header.RootLevel = m_rootLevel.get();
    m_header.HLineWidth = source.m_header.HLineWidth;
    m_header.VLineWidth = source.m_header.VLineWidth;
    RepFontTableCopy(m_header.Fonts, source.m_header.Fonts);
    // The header must be copied before the total lines are bound, since binding looks up its leaf
    // columns by name.
    m_rootLevel->Assign(*source.m_rootLevel);
    m_groups.Assign(source.m_groups);
    for (int i = 0; i < m_groups.Count(); ++i)
        BindTotalLines(m_groups.GetItem(i)->Lines);
    CopyTotalLines(source.m_totalLines, m_totalLines, nullptr);
    BindTotalLines(m_totalLines);
    // Records refer to a total line by its place in this index, so the copy must list its lines in
    // the same order as the source.
    IndexTotalLines();
    // The copies keep the numbers the records were written with.
    for (size_t l = 0; l < m_lineIndex.size() && l < source.m_lineIndex.size(); ++l)
        for (int i = 0; i < m_lineIndex[l]->Count() && i < source.m_lineIndex[l]->Count(); ++i)
            m_lineIndex[l]->GetItem(i)->Number = source.m_lineIndex[l]->GetItem(i)->Number;
    m_printable = source.m_printable;
    // Sets this report's own position to the first record; the source keeps its position. With an
    // empty store nothing happens.
    First();
}

// A primary report empties the store and deletes a sheet it owns; a copy leaves both alone and
// gives back its use of the primary.
TXReport::~TXReport()
{
    if (m_primary) {
        if (OnFreeMemory)
            OnFreeMemory(*this);
        FreeMemory();
        if (m_ownsSheet)
            delete m_sheet;
    }
    if (m_ownsSource)
        delete m_sourceDataSet;
    if (m_ownsTitle)
        delete m_titleDataSet;
    FreeStructure();
    // Comes last because Release may delete the primary when this was its last use.
    if (!m_primary)
        m_source->Release();
}

void TXReport::FreeStructure()
{
    // Total items go before the columns they are registered with.
    m_lineIndex.clear();
    // m_lineIndex holds plain pointers into these lines and those of the groups, which is why it
    // was emptied first.
    m_totalLines.clear();
    m_groups.Clear();
}

void TXReport::AddRef()
{
    if (m_primary)
        ++m_useCount;
}

// Gives back one use. When none is left, the report either deletes itself or is emptied and set
// back to state 0, ready to be filled anew. On a copy it does nothing, as the count is kept in the
// primary.
void TXReport::Release()
{
    if (!m_primary)
        return;
    if (--m_useCount > 0)
        return;
    if (Options & XROption(xoAutoDelete)) {
        delete this;
        // The object is gone after the delete, so no member may be touched on this path.
        return;
    }
    if (OnFreeMemory)
        OnFreeMemory(*this);
    FreeMemory();
    // The emptied report counts as used once again, by whoever still holds it.
    m_useCount = 1;
    m_state = 0;
    m_userDataSize = 0;
    // The next call of GetPrtInfoShared makes fresh settings.
    m_prtInfo.reset();
}

// With owned set, the destructor deletes the data set. An earlier owned one is deleted now unless
// it is the same pointer, so passing the same data set again merely changes who owns it.
void TXReport::SetSourceDataSet(TDataSet* dataSet, bool owned)
{
    if (m_ownsSource && m_sourceDataSet != dataSet)
        delete m_sourceDataSet;
    m_sourceDataSet = dataSet;
    m_ownsSource = owned;
}

// The map is shared with copies, so the deleter runs when the last report holding it lets go,
// which may be long after this call. Lent filters must therefore live at least that long.
void TXReport::SetSecondFilters(TCodeFilters* filters, bool ownsContents)
{
    m_secondFilters.reset(filters, [ownsContents](TCodeFilters* map) {
        if (!ownsContents) {
            // The filters go back to whoever lent them.
            std::vector<TCodeFilter*> lent;
            // The filters are collected first because Remove changes the map, which must not
            // happen while it is being walked.
            for (const auto& entry : *map)
                lent.push_back(entry.second);
            for (TCodeFilter* filter : lent)
                map->Remove(filter);
        }
        // The map itself is deleted in both cases; ownsContents decides just whether the filters
        // are still in it by then.
        delete map;
    });
}

// Follows the ownership rule of SetSourceDataSet, but in the destructor a primary report alone
// deletes the sheet.
void TXReport::SetSheet(TXRSheet* sheet, bool owned)
{
    if (m_ownsSheet && m_sheet != sheet)
        delete m_sheet;
    m_sheet = sheet;
    m_ownsSheet = owned;
}

void TXReport::SetTitleDataSet(TDataSet* dataSet, bool owned)
{
    if (m_ownsTitle && m_titleDataSet != dataSet)
        delete m_titleDataSet;
    m_titleDataSet = dataSet;
    m_ownsTitle = owned;
}

// ---------------------------------------------------------------------------
// Template

void TXReport::SetRepAlias(const QString& alias)
{
    // Outside loading an error passes on to the caller; during loading it is shown in a box, so
    // that one bad alias does not stop the rest from loading.
    if (!Loading) {
        LoadTemplate(alias);
        return;
    }
    try {
        LoadTemplate(alias);
    } catch (const EAbort&) {
        // A silent abort stays silent.
    } catch (const std::exception& e) {
        // The platform's own exceptions carry their message as a QString; for others the text of
        // what() is read as UTF-8.
        const auto* own = dynamic_cast<const Exception*>(&e);
        ShowErrorBox(own ? own->Message() : QString::fromUtf8(e.what()), QString(), true);
    }
}

// An empty alias leaves the present template as it is. The template is read into m_info first, and
// the columns and total lines change when ApplyTemplate copies it over.
void TXReport::LoadTemplate(const QString& alias)
{
    if (alias.isEmpty())
        return;
    TReportMan* catalogue = GetReportMan();
    if (!catalogue)
        throw EXReportError(13011, alias);
    catalogue->LoadReport(alias, *m_info, false);
    ApplyTemplate();
}

void TXReport::SetTemplate(const TXRInfo& info)
{
    m_info->Assign(info, false);
    ApplyTemplate();
}

// Rebuilds columns, groups and total lines from m_info. The order matters: old total items go
// before the columns they point to, the new header must stand before total lines are bound to it
// by name, and the index is made from the finished lines.
void TXReport::ApplyTemplate()
{
    RepAlias = m_info->Alias;
    Title = m_info->Caption;
    FreeStructure();
    m_columns.Counter = 0;
    m_rootLevel->Assign(*m_info->HeaderRootLevel());
    m_groups.Assign(m_info->Groups);
    for (int i = 0; i < m_groups.Count(); ++i)
        BindTotalLines(m_groups.GetItem(i)->Lines);
    CopyTotalLines(m_info->TotalLines, m_totalLines, nullptr);
    BindTotalLines(m_totalLines);
    IndexTotalLines();
    GetPrtInfo().Assign(m_info->PrtInfo);
}

// Lists the lines of the groups first, then those of the report: two groups with one line each and
// two report lines get the places 0, 1, 2 and 3. The place is what a stored record keeps, so this
// order must stay the same between writing and reading, and the index must be rebuilt when lines
// are replaced.
void TXReport::IndexTotalLines()
{
    m_lineIndex.clear();
    for (int g = 0; g < m_groups.Count(); ++g)
        for (const auto& line : m_groups.GetItem(g)->Lines)
            m_lineIndex.push_back(line.get());
    for (const auto& line : m_totalLines)
        m_lineIndex.push_back(line.get());
}

// Turns the cell names of each total item into column pointers. An item whose first or last name
// is empty, unknown or not that of a leaf is deleted, so the items left have both ends bound.
void TXReport::BindTotalLines(TXRTotalLines& lines)
{
    const auto leafColumn = [this](const QString& name) -> TXRColumn* {
        if (name.isEmpty())
            return nullptr;
        TXRHeaderItem* item = m_rootLevel->FindItem(name);
        // A heading with sub-levels stands over several columns and has no single one to bind to,
        // so it is turned down like the root.
        if (!item || item->IsRoot() || (item->SubLevel && item->SubLevel->Count() > 0))
            return nullptr;
        return item->GetColumn();
    };
    for (const auto& line : lines) {
        for (int i = 0; i < line->Count();) {
            TXRTotalItem* item = line->GetItem(i);
            TXRColumn* first = leafColumn(item->FirstCellName);
            TXRColumn* last = leafColumn(item->LastCellName);
            if (!first || !last) {
                // The loop counts on the item leaving its line when it is deleted: the next one
                // then stands at i, so i is not raised.
                delete item;
                continue;
            }
            item->BindColumns(first, last);
            ++i;
        }
    }
}

TXRColumn* TXReport::FindColumn(const QString& name) const
{
    return m_columns.FindByAlias(name);
}

TXRGroup* TXReport::FindGroup(const QString& name) const
{
    for (int i = 0; i < m_groups.Count(); ++i)
        if (m_groups.GetItem(i)->Name.compare(name, Qt::CaseInsensitive) == 0)
            return m_groups.GetItem(i);
    return nullptr;
}

// Compares names exactly, unlike FindGroup, and looks through the report's own lines, not those of
// the groups.
TXRTotalLine* TXReport::FindTotalLine(const QString& name) const
{
    for (const auto& line : m_totalLines)
        if (line->Name == name)
            return line.get();
    return nullptr;
}

// Answers 0 when no group is separate, 2 when every separate group has the constant expression 1,
// and 1 otherwise. Two separate groups with " 1 " and "DEPT" give 1.
int TXReport::GetPageGroupMode() const
{
    bool separate = false;
    bool grouped = false;
    for (int i = 0; i < m_groups.Count(); ++i) {
        const TXRGroup* group = m_groups.GetItem(i);
        if (!group->Separate)
            continue;
        separate = true;
        if (group->Expression.trimmed() != QStringLiteral("1"))
            grouped = true;
    }
    return !separate ? 0 : grouped ? 1 : 2;
}

// Makes the settings on first use. A copy that makes them hands them to a primary without any, so
// both work on one object; when the primary already has its own, the two stay apart.
std::shared_ptr<TPrtInfo> TXReport::GetPrtInfoShared()
{
    if (!m_prtInfo) {
        m_prtInfo = std::make_shared<TPrtInfo>();
        if (!m_primary && !m_source->m_prtInfo)
            m_source->m_prtInfo = m_prtInfo;
    }
    return m_prtInfo;
}

TPrtInfo& TXReport::GetPrtInfo()
{
    return *GetPrtInfoShared();
}

// ---------------------------------------------------------------------------
// User data

void TXReport::SetRecUserDataSize(int32_t size)
{
    // The size is not stored with the records, and ReadRecord uses the present value to find where
    // the cells begin, so it must not change once filling has started.
    if (m_state != 0) {
        ShowErrorBox(QStringLiteral("Свойство 'RecUserDataSize' может быть установлено\nтолько перед вызовом "
                                    "'AddStart'!"),
                     kUserDataCaption, true);
        return;
    }
    m_userDataSize = std::max(size, 0);
}

// The data stays in place after AddRecord and goes into the following records too, until it is set
// anew.
void TXReport::SetRecUserData(const void* data, int32_t length)
{
    if (m_state != 1) {
        ShowErrorBox(QStringLiteral("Блок пользовательских данных записи отчета может быть\nзадан только во время "
                                    "наполнения отчета!"),
                     kUserDataCaption, true);
        return;
    }
    if (m_userDataSize == 0 || !data)
        return;
    EnsureUserData();
    // A negative length stands for the whole size, so data must then hold that many bytes. With a
    // size of 8, a length of 20 copies 8 bytes, and a length of 3 copies 3 and leaves the other
    // five as they were.
    const int32_t n = length < 0 ? m_userDataSize : std::min(length, m_userDataSize);
    std::memcpy(m_userData.data(), data, size_t(n));
}

// Answers the number of bytes copied, 0 when there is no user data or no buffer. Lengths are
// treated as in SetRecUserData.
int32_t TXReport::GetRecUserData(void* buffer, int32_t length) const
{
    if (m_userDataSize == 0 || m_userData.empty() || !buffer)
        return 0;
    const int32_t n = length < 0 ? m_userDataSize : std::min(length, m_userDataSize);
    std::memcpy(buffer, m_userData.data(), size_t(n));
    return n;
}

void TXReport::EnsureUserData()
{
    // Allocates just when the size differs, so data set earlier survives repeated calls.
    if (m_userDataSize > 0 && int32_t(m_userData.size()) != m_userDataSize)
        m_userData.assign(size_t(m_userDataSize), 0);
}

// ---------------------------------------------------------------------------
// View

void TXReport::ShowView(QWidget* owner)
{
    if (m_info->TemplateKind == 3)
        return;
    if (IReportView* view = TService<IReportView>::Find())
        view->Show(*this, owner, NonModalView);
}

void TXReport::CloseView()
{
    IReportView* view = TService<IReportView>::Find();
    if (!view || !view->IsShown(*this))
        return;
    view->Close(*this);
    // Handles the events still waiting in the queue before the caller goes on; other code of the
    // program may therefore run inside this call.
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------------------
// Blocks

uint8_t* TXReport::Block(int32_t handle) const
{
    // A handle is the place in Blocks plus one, so 0 can stand for "no block". Handles out of
    // range give null.
    if (handle <= 0 || handle > int32_t(m_store->Blocks.size()))
        return nullptr;
    return m_store->Blocks[size_t(handle - 1)].Bytes;
}

int32_t TXReport::Header(int32_t handle, int field) const
{
    // The handle is not tested here, so callers must pass one that has a block.
    return Get<int32_t>(Block(handle) + field * 4);
}

void TXReport::SetHeader(int32_t handle, int field, int32_t value)
{
    Put<int32_t>(Block(handle) + field * 4, value);
}

void TXReport::TFreeChunk::operator()(uint8_t* p) const
{
    // Chunks of the largest size came from the pool and go back to it; smaller ones came from
    // aligned_alloc and must go to free.
    if (Mapped)
        ChunkPool().Give(p);
    else
        std::free(p);
}

// Makes a block and answers its handle, or 0 when there is no memory. before is the number of
// records in the blocks ahead of it. The new block points back to previous, but the forward link
// in the earlier block is left to the caller, as StoreAssembled does.
int32_t TXReport::NewBlock(int32_t size, int32_t before, int32_t previous)
{
    // Only what a record writes is read: blocks need not be zeroed.
    TBlock block;
    block.Size = size;
    TStore& store = *m_store;
    // Blocks of the ordinary size are cut from a common chunk; any other size gets an allocation
    // of its own.
    if (size == BlockSize) {
        if (store.Chunks.empty() || store.ChunkUsed + size_t(BlockSize) > store.ChunkSize) {
            // A new chunk is as large as all earlier ones together, within the limits: one block,
            // one block, two, four and so on. Small reports thus stay small, while large ones need
            // few allocations.
            const size_t chunk = std::clamp(size_t(store.ChunkBytes), size_t(BlockSize), kLargestChunk);
            auto* bytes = chunk == kLargestChunk ? ChunkPool().Take()
                                                 : static_cast<uint8_t*>(std::aligned_alloc(64, chunk));
            if (!bytes)
                return 0;
            // The flag remembers where the chunk came from, so that it is released the same way.
            store.Chunks.emplace_back(bytes, TFreeChunk{chunk == kLargestChunk});
            store.ChunkSize = chunk;
            store.ChunkUsed = 0;
            store.ChunkBytes += int64_t(chunk);
        }
        // Points into the chunk without owning it; Own stays empty, and the memory lives as long
        // as the chunk.
        block.Bytes = store.Chunks.back().get() + store.ChunkUsed;
        store.ChunkUsed += size_t(BlockSize);
    } else {
        block.Own.reset(new (std::nothrow) uint8_t[size_t(size)]);
        block.Bytes = block.Own.get();
        if (!block.Bytes)
            return 0;
    }
    // Growing the vector moves the TBlock entries but not the bytes they point to, so a pointer
    // got from Block stays good.
    m_store->Blocks.push_back(std::move(block));
    const int32_t handle = int32_t(m_store->Blocks.size());
    // The order follows the bh names: size, count, data, before, handle, previous, next.
    const int32_t header[7] = {size, 0, 0, before, handle, previous, 0};
    std::memcpy(Block(handle), header, sizeof(header));
    ++m_store->Count;
    return handle;
}

int32_t TXReport::BlockCount() const
{
    return m_store->Count;
}

int32_t TXReport::RecordCount() const
{
    return m_store->Records;
}

// Adds up the record counts of the blocks ahead of the current one, then the cursor: blocks of 40
// and 35 records and a cursor of 5 in the third give 80. Without a current block it answers 0.
int32_t TXReport::RecordIndex() const
{
    if (m_store->Count == 0 || !m_current)
        return 0;
    int32_t index = 0;
    for (int32_t handle = m_store->First; handle && handle != m_current && Block(handle);
         handle = Header(handle, bhNext))
        index += Header(handle, bhCount);
    return index + m_cursor;
}

void TXReport::PrepareLayout()
{
    for (TXRTotalLine* line : m_lineIndex)
        line->ViewLayout = nullptr;
    TXRHeaderItemList items;
    m_rootLevel->ListItems(items, false);
    m_rootLevel->ListItems(items, true);
    for (auto& entry : items)
        entry.second->Layout.fill(0);
    if (TXRHeaderItem* root = HeaderRoot())
        root->Layout.fill(0);
}

// Chunks count whole, including room not yet cut into blocks. Blocks cut from them are skipped, as
// they would be counted twice.
int64_t TXReport::StoredBytes() const
{
    int64_t total = m_store->ChunkBytes;
    for (const TBlock& block : m_store->Blocks)
        if (block.Own)
            total += block.Size;
    return total;
}

bool TXReport::IsEmpty() const
{
    return m_store->Count == 0;
}

// Makes the block current but leaves m_cursor alone, so callers must set a cursor that fits the
// new block. Handle 0 is ignored and the current block stays.
void TXReport::SelectBlock(int32_t handle)
{
    if (handle == 0)
        return;
    if (!Block(handle)) {
        ReportInternalError(XReportModule(), 5701);
        return;
    }
    m_current = handle;
    // Each block carries its own handle; a mismatch shows that its header was overwritten.
    if (Header(handle, bhHandle) != handle)
        ReportInternalError(XReportModule(), 5707);
}

// Empties the store, and with it the records of every report sharing it. The columns and total
// lines stay, so the report can be filled again.
void TXReport::FreeMemory()
{
    m_userData.clear();
    m_userData.shrink_to_fit();
    if (m_store->Count > 0) {
        m_buffer.clear();
        m_buffer.shrink_to_fit();
        m_used = 0;
        int32_t freed = 0;
        for (int32_t handle = m_store->First; handle != 0 && Block(handle);) {
            // The link lies in the block's own header, so it must be read before the block is
            // dropped.
            const int32_t next = Header(handle, bhNext);
            m_store->Blocks[size_t(handle - 1)] = TBlock();
            ++freed;
            handle = next;
        }
        // The chain must have led through all blocks counted; otherwise a link was broken.
        if (freed != m_store->Count)
            ReportInternalError(XReportModule(), 5745);
        m_store->Blocks.clear();
        // Cleared after the blocks, since these point into the chunks; each chunk is released
        // through TFreeChunk.
        m_store->Chunks.clear();
        m_store->ChunkSize = m_store->ChunkUsed = 0;
        m_store->ChunkBytes = 0;
    }
    m_store->Count = 0;
    m_store->Records = 0;
    m_store->First = m_store->Last = 0;
    m_current = 0;
    m_cursor = 0;
}

// Grows the buffer and keeps what it holds, so it may be called midway through a record. The bytes
// may move: take pointers into the buffer afterwards, not before.
void TXReport::ReserveBuffer(int32_t length)
{
    if (int32_t(m_buffer.size()) >= length)
        return;
    // Rounds up to whole steps, so a length one above BufferStep gets two of them and the next few
    // items need no new allocation.
    const int32_t size = (length + BufferStep - 1) / BufferStep * BufferStep;
    m_buffer.resize(size_t(size), 0);
}

// ---------------------------------------------------------------------------
// Adding

void TXReport::NumberColumns()
{
    int counter = 0;
    if (TXRHeaderItem* root = HeaderRoot(); root && root->SubLevel)
        NumberLeaves(*root->SubLevel, counter);
    for (TXRTotalLine* line : m_lineIndex) {
        // Sorting comes first, so that an item's number follows its place from left to right.
        line->SortByColumns();
        for (int i = 0; i < line->Count(); ++i)
            line->GetItem(i)->Number = i;
    }
}

bool TXReport::AddStart()
{
    // PreparePrint is asked just when one of the two band handlers is missing. Its refusal sets
    // state 6, so the caller may go on adding without any effect.
    if (!(OnMeasureBand && OnDrawBand) && PreparePrint && !PreparePrint(*this)) {
        m_state = 6;
        return false;
    }
    m_state = 1;
    NumberColumns();
    m_printable = 0;
    for (int i = 0; i < m_columns.Count(); ++i) {
        TXRColumn* column = m_columns.GetItem(i);
        // Visible columns are counted from 1 and hidden ones get 0: with the middle one of three
        // hidden the numbers are 1, 0 and 2, and m_printable is 2.
        column->PrintNumber = column->IsHidden() ? 0 : ++m_printable;
    }
    if (OutputFormat == 1) {
        // The sheet writer takes the lines; nothing is stored.
        if (!StartExcelOutput()) {
            m_state = 6;
            return false;
        }
        ExcelRun = TExcelRun();
        ExcelRun.CaptionWidths.assign(size_t(m_printable), 0);
        for (int i = 0; i < m_columns.Count(); ++i)
            m_columns.GetItem(i)->Cell.LongestText = 0;
        LayoutExcelHeader(HeaderRoot(), -1);
        // Pending from the start just when no group is separate.
        ExcelRun.HeadsPending = GetPageGroupMode() == 0;
        if (Template().HasTitle() && OnDrawBand)
            OnDrawBand(*this, xbReportTitle, 0, SheetState.CurrentRow);
        ClearCurrentRecord();
        SetExcelColumnWidths(false);
        m_sheet->SetColumnCount(m_printable);
        return true;
    }
    // A second start over records already stored is reported, then they are discarded and filling
    // begins anew.
    if (m_store->Count > 0) {
        ShowMessageBox(QStringLiteral("TXReport::AddStart()\nПовторный вызов."), QStringLiteral("User program error"),
                       MB_ICONHAND);
        FreeMemory();
    }
    EnsureUserData();
    m_buffer.assign(size_t(BufferStep), 0);
    m_used = 0;
    // The first block has no records ahead of it and no neighbour, hence the two zeros. AddFinish
    // frees it again if it stays empty.
    const int32_t first = NewBlock(BlockSize, 0, 0);
    if (!first) {
        ReportInternalError(XReportModule(), 5091);
        m_state = 6;
        return false;
    }
    m_store->First = m_store->Last = m_current = first;
    m_cursor = 0;
    ClearCurrentRecord();
    return true;
}

void TXReport::ClearCurrentRecord()
{
    for (int i = 0; i < m_columns.Count(); ++i)
        m_columns.GetItem(i)->ClearCell();
    ClearRecordState();
}

// Kept apart from ClearCurrentRecord because WriteDataLine has already emptied the columns by the
// time AddRecord needs this. A line number of -1 marks a record as an ordinary data line.
void TXReport::ClearRecordState()
{
    LineAttrs = 0;
    CurrentTotalLine = nullptr;
    CurrentLineNumber = -1;
    BoldLine = 0;
    m_used = 0;
}

// Makes the next AddRecord write this total line instead of the columns. The line must be in
// m_lineIndex; if it is not, an error is reported and the record stays a data line.
void TXReport::StartTotalRecord(TXRTotalLine* line)
{
    const auto found = std::find(m_lineIndex.begin(), m_lineIndex.end(), line);
    if (!line || found == m_lineIndex.end()) {
        ReportInternalError(XReportModule(), 6219);
        return;
    }
    CurrentLineNumber = int32_t(found - m_lineIndex.begin());
    CurrentTotalLine = line;
    for (int i = 0; i < line->Count(); ++i)
        line->GetItem(i)->ClearCell();
    // The two flags are added to what LineAttrs already holds, so bits set earlier remain.
    if (line->NoSeparators)
        LineAttrs |= uint16_t(1u << 7);
    if (line->NoFrame)
        LineAttrs |= uint16_t(1u << 8);
}

// Adds one cell to the record in m_buffer: text length with end mark, data length, identifier,
// alignment byte and attributes, then the text and right behind it the data. ReadCells takes the
// same layout apart, so both must change together.
void TXReport::AppendItem(int32_t identifier, uint8_t alignment, uint16_t attrs, const QString& text, int dataLength,
                          const void* dataBytes)
{
    const qsizetype length = text.size();
    const int32_t textLength = int32_t(length) + 1;
    // Room is taken for two bytes a character, because the narrow form is known to fit only after
    // it has been tried. What it saves is used by the next item, as m_used grows by the bytes
    // really written.
    ReserveBuffer(m_used + ItemHeaderSize + textLength * int32_t(sizeof(char16_t)) + dataLength);
    uint8_t* p = m_buffer.data() + m_used;
    uint8_t* out = p + ItemHeaderSize;
    const auto* units = reinterpret_cast<const char16_t*>(text.constData());
    int32_t textBytes = textLength;
    if (NarrowCopy(units, length, out)) {
        out[length] = 0;
        // The top bit of the alignment byte tells the reader which form the text has.
        alignment |= kNarrowText;
    } else {
        textBytes = textLength * int32_t(sizeof(char16_t));
        // Takes one unit more than the text has, the zero QString keeps behind it, and so brings
        // the end mark along.
        std::memcpy(out, units, size_t(textBytes));
    }
    // This length counts characters, not bytes; the reader multiplies it by two unless the text is
    // narrow. "12" is stored as 3.
    Put<int32_t>(p, textLength);
    Put<int32_t>(p + 4, dataLength);
    Put<int32_t>(p + 8, identifier);
    p[12] = alignment;
    Put<uint16_t>(p + 13, attrs);
    if (dataLength > 0)
        std::memcpy(out + textBytes, dataBytes, size_t(dataLength));
    m_used += ItemHeaderSize + textBytes + dataLength;
}

void TXReport::WriteTotalLine()
{
    std::vector<uint8_t> data;
    for (int i = CurrentTotalLine->Count() - 1; i >= 0; --i) {
        TXRTotalItem* item = CurrentTotalLine->GetItem(i);
        const int length = item->DataLength();
        // An item without text and data is left out; ReadCells clears all items of the line first,
        // so it comes back empty.
        if (item->Cell.Text.isEmpty() && length == 0)
            continue;
        data.resize(size_t(length));
        if (length > 0)
            item->GetData(data.data(), length);
        AppendItem(item->Number, uint8_t(item->GetAlignment()), item->Cell.Attrs, item->Cell.Text, length,
                   data.data());
        item->Cell.LongestText = std::max(item->Cell.LongestText, int32_t(item->Cell.Text.size()) + 1);
        // An item across several columns says nothing about the width one of them needs, so just
        // single-column items are noted.
        if (item->FirstColumn && item->FirstColumn == item->LastColumn)
            NoteTextWidth(*item->FirstColumn, item->Cell.Text, uint16_t(LineAttrs | item->Cell.Attrs), true);
    }
}

void TXReport::WriteDataLine()
{
    // Each column is emptied as soon as it is written, while it is at hand.
    std::vector<uint8_t> data;
    const int count = m_columns.Count();
    for (int i = 0; i < count; ++i) {
        TXRColumn* column = m_columns.GetItem(i);
        const int length = column->DataLength();
        if (!column->Cell.Text.isEmpty() || length > 0) {
            const void* bytes = nullptr;
            if (length > 0) {
                data.resize(size_t(length));
                column->GetData(data.data(), length);
                bytes = data.data();
            }
            AppendItem(column->Number, uint8_t(column->GetAlignment()), column->Cell.Attrs, column->Cell.Text,
                       length, bytes);
            // Gathers the maximum over all records, counting the end mark; AddFinish takes it as
            // the content width. ClearCell below must therefore leave LongestText alone.
            column->Cell.LongestText = std::max(column->Cell.LongestText, int32_t(column->Cell.Text.size()) + 1);
            NoteTextWidth(*column, column->Cell.Text, uint16_t(LineAttrs | column->Cell.Attrs), BoldLine != 0);
        }
        column->ClearCell();
    }
}

// Puts the bytes in m_buffer into the last block as one record. When they do not fit, a new block
// is linked behind it; if there is no memory for that, the error is reported and the record is
// dropped without being counted.
void TXReport::StoreAssembled()
{
    int32_t current = m_store->Last;
    const int32_t length = m_used;
    int32_t count = Header(current, bhCount);
    int32_t used = Header(current, bhData);
    int32_t size = Header(current, bhSize);
    // Directory and records grow towards each other, so the test asks whether they would still not
    // overlap with one more entry and the new bytes.
    if (HeaderSize + (count + 1) * EntrySize + used + length > size) {
        // A record no ordinary block holds gets a block sized to hold it.
        const int32_t needed = std::max(BlockSize, HeaderSize + EntrySize + length);
        // An empty block too small for the record is replaced under the same handle, so the links
        // to it stay good. Its header is copied for the same reason, with the size put right
        // afterwards.
        if (count == 0) {
            TBlock grown;
            grown.Own.reset(new (std::nothrow) uint8_t[size_t(needed)]);
            grown.Bytes = grown.Own.get();
            if (!grown.Bytes) {
                ReportInternalError(XReportModule(), 5517);
                return;
            }
            std::memcpy(grown.Bytes, Block(current), size_t(HeaderSize));
            grown.Size = needed;
            m_store->Blocks[size_t(current - 1)] = std::move(grown);
            SetHeader(current, bhSize, needed);
        } else {
            // The records ahead of the new block are those ahead of this one plus its own.
            const int32_t next = NewBlock(needed, Header(current, bhBefore) + count, current);
            if (!next) {
                ReportInternalError(XReportModule(), 5499);
                return;
            }
            SetHeader(current, bhNext, next);
            m_store->Last = m_current = current = next;
        }
        // The block now in use holds nothing yet, so counting restarts before the position is
        // worked out.
        count = 0;
        used = 0;
        size = needed;
    }
    // Fetched this late because the block may have been replaced or followed by a new one above.
    uint8_t* block = Block(current);
    // Each record is placed just below the one before: in a block of 4096 bytes with 300 in use, a
    // record of 50 starts at 3746 and ends where the previous one begins, at 3796.
    const int32_t position = size - (used + length);
    uint8_t* entry = block + HeaderSize + count * EntrySize;
    Put<int32_t>(entry + kEntryPosition, position);
    Put<int32_t>(entry + kEntryLength, length);
    Put<uint16_t>(entry + kEntryAttrs, LineAttrs);
    Put<int32_t>(entry + kEntryLine, CurrentLineNumber);
    entry[kEntryBold] = BoldLine;
    if (length > 0)
        std::memcpy(block + position, m_buffer.data(), size_t(length));
    SetHeader(current, bhCount, count + 1);
    SetHeader(current, bhData, used + length);
    ++m_store->Records;
}

// Stores the current cells as one record and leaves them empty for the next. Outside filling the
// cells are dropped, except in state 6, where they are not even cleared.
void TXReport::AddRecord()
{
    if (m_state == 6)
        return;
    if (OutputFormat == 1) {
        if (m_state == 1 && m_sheet)
            WriteExcelLine();
        ClearCurrentRecord();
        return;
    }
    if (m_state != 1 || m_store->Count == 0) {
        ClearCurrentRecord();
        return;
    }
    m_used = 0;
    // User data stands at the front of every record, data line or total line, at a fixed size,
    // which is how ReadRecord knows where to cut.
    if (m_userDataSize > 0) {
        EnsureUserData();
        ReserveBuffer(m_userDataSize);
        std::memcpy(m_buffer.data(), m_userData.data(), size_t(m_userDataSize));
        m_used = m_userDataSize;
    }
    if (CurrentTotalLine) {
        WriteTotalLine();
        StoreAssembled();
        // A total line clears the columns too, so values set in them before it do not reach the
        // next data line.
        ClearCurrentRecord();
    } else {
        WriteDataLine();
        StoreAssembled();
        ClearRecordState();
    }
}

void TXReport::AddFinish()
{
    if (m_state == 6)
        return;
    // State 2 is what lets ReadRecord work; in state 1 the cells belong to the record being built.
    m_state = 2;
    if (OutputFormat == 1) {
        if (!m_sheet)
            return;
        if (Template().HasFooter() && OnDrawBand) {
            ++SheetState.CurrentRow;
            OnDrawBand(*this, xbReportFooter, 0, SheetState.CurrentRow);
        }
        SetExcelColumnWidths(true);
        return;
    }
    // A view sizes each cell's content by the longest text written.
    for (int i = 0; i < m_columns.Count(); ++i)
        m_columns.GetItem(i)->ContentWidth = m_columns.GetItem(i)->Cell.LongestText;
    for (TXRTotalLine* line : m_lineIndex)
        for (int i = 0; i < line->Count(); ++i)
            line->GetItem(i)->ContentWidth = line->GetItem(i)->Cell.LongestText;
    // StoreAssembled puts a record into each new block at once, so an empty last block means that
    // nothing was stored. Freeing it makes IsEmpty answer true. Otherwise no block is current, and
    // First, Last or GotoBookmark must be called before reading.
    if (m_store->Count > 0 && Header(m_store->Last, bhCount) == 0)
        FreeMemory();
    else
        m_current = 0;
}

// Keeps the widest text for each font style in the column's table. An entry holds the style code
// in its low byte and the width in its high byte: code 6 with width 12 is 6 + 12 * 256 = 3078.
void TXReport::NoteTextWidth(TXRColumn& column, const QString& text, uint16_t attrs, bool totalsFont)
{
    int width = TextWidth(text);
    // One character is added as a margin, and the cap of 255 keeps the width within its byte.
    if (width > 0)
        width = std::min(width + 1, 255);

    const int styles = ((attrs & xaBold) ? 1 : 0) + ((attrs & xaItalic) ? 2 : 0) + ((attrs & xaUnderline) ? 4 : 0);
    int code = 0;
    // Plain text gets 0 or 6, styled text 8 to 14 in the totals font and 15 to 21 otherwise, so no
    // two cases share a code. Bold italic is style 3 and gives 10 or 17.
    if (styles == 0)
        code = totalsFont ? 6 : 0;
    else
        code = totalsFont ? styles + 7 : styles + 8 + 6;

    auto& table = column.TextWidths;
    for (size_t i = 0; i < table.size(); ++i) {
        const int entryCode = table[i] & 0xFF;
        const int entryWidth = table[i] >> 8;
        // A zero entry reads as code 0 with width 0, so plain text finds its place in an untouched
        // first slot without a separate case.
        if (entryCode == code) {
            if (entryWidth < width)
                table[i] = uint16_t(code | (width << 8));
            return;
        }
        // A new code goes into the first zero slot after the entries in use. When the table is
        // full, the width goes unrecorded.
        if (i + 1 < table.size() && table[i + 1] == 0) {
            table[i + 1] = uint16_t(code | (width << 8));
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Reading

bool TXReport::ReadEntry(int32_t& position, int32_t& length) const
{
    const uint8_t* block = Block(m_current);
    if (!block)
        return false;
    const int32_t size = Header(m_current, bhSize);
    const int32_t count = Header(m_current, bhCount);
    if (m_cursor < 0 || m_cursor >= count || HeaderSize + count * EntrySize > size)
        return false;
    const uint8_t* entry = block + HeaderSize + m_cursor * EntrySize;
    position = Get<int32_t>(entry + kEntryPosition);
    length = Get<int32_t>(entry + kEntryLength);
    // A record may not reach into the directory or past the block. The length is compared with
    // size - position because position + length could overflow on damaged values. An empty record
    // may start right at the end of the block.
    return length >= 0 && position >= HeaderSize + count * EntrySize && position <= size &&
           length <= size - position;
}

// Loads the record at the cursor into the cells. Moving the cursor does not do this, so it must be
// called after each move. Nothing happens during filling, after a failed start or without a
// current block.
void TXReport::ReadRecord()
{
    if (m_state == 1 || m_state == 6 || !m_current)
        return;
    int32_t position = 0;
    int32_t length = 0;
    if (!ReadEntry(position, length)) {
        ReportInternalError(XReportModule(), 5610);
        return;
    }
    const uint8_t* block = Block(m_current);
    const uint8_t* entry = block + HeaderSize + m_cursor * EntrySize;
    LineAttrs = Get<uint16_t>(entry + kEntryAttrs);
    const uint8_t* record = block + position;
    if (m_userDataSize > 0) {
        // Tested before the copy, which would otherwise read beyond the record.
        if (length < m_userDataSize) {
            ReportInternalError(XReportModule(), 5610);
            return;
        }
        EnsureUserData();
        std::memcpy(m_userData.data(), record, size_t(m_userDataSize));
        record += m_userDataSize;
        length -= m_userDataSize;
    }
    CurrentLineNumber = Get<int32_t>(entry + kEntryLine);
    CurrentTotalLine = nullptr;
    if (CurrentLineNumber >= 0) {
        // The number comes from the stored bytes, so it is tested against this report's own index
        // before use.
        if (CurrentLineNumber >= int32_t(m_lineIndex.size())) {
            ReportInternalError(XReportModule(), 5674);
            return;
        }
        CurrentTotalLine = m_lineIndex[size_t(CurrentLineNumber)];
    }
    BoldLine = entry[kEntryBold];
    ReadCells(record, length);
}

// Clears the cells of the line and then fills those the record holds, since empty cells were left
// out when it was written. On a damaged item it reports the error and stops; cells read up to
// there keep their values.
void TXReport::ReadCells(const uint8_t* record, int32_t length)
{
    TXRTotalLine* line = CurrentTotalLine;
    if (line) {
        for (int i = 0; i < line->Count(); ++i)
            line->GetItem(i)->ClearCell();
    } else {
        for (int i = 0; i < m_columns.Count(); ++i)
            m_columns.GetItem(i)->ClearCell();
    }
    while (length > 0) {
        if (length < ItemHeaderSize) {
            ReportInternalError(XReportModule(), 5610);
            return;
        }
        const int32_t textLength = Get<int32_t>(record);
        const int32_t dataLength = Get<int32_t>(record + 4);
        const int32_t identifier = Get<int32_t>(record + 8);
        const bool narrow = record[12] & kNarrowText;
        const uint8_t alignment = record[12] & uint8_t(~kNarrowText);
        const uint16_t attrs = Get<uint16_t>(record + 13);
        // Worked out in 64 bits, so that a damaged length cannot overflow and slip through the
        // test below.
        const int64_t textBytes = int64_t(textLength) * (narrow ? 1 : int64_t(sizeof(char16_t)));
        // The stored length includes the end mark, so even a cell with data and no text has at
        // least 1.
        if (textLength < 1 || dataLength < 0 || ItemHeaderSize + textBytes + dataLength > length) {
            ReportInternalError(XReportModule(), 5610);
            return;
        }
        const uint8_t* text = record + ItemHeaderSize;
        const uint8_t* data = record + ItemHeaderSize + textBytes;
        // Generic because columns and total items are different types with the same members used
        // here.
        const auto fill = [&](auto* target) {
            target->Cell.Empty = false;
            target->SetAlignment(alignment);
            target->Cell.Attrs = attrs;
            // The end mark is left off, as QString keeps one of its own.
            target->Cell.Text.resize(textLength - 1);
            auto* units = reinterpret_cast<char16_t*>(target->Cell.Text.data());
            if (narrow)
                WidenCopy(text, textLength - 1, units);
            else  // the record is not aligned for 16-bit reads: copy the units
                std::memcpy(units, text, size_t(textLength - 1) * sizeof(char16_t));
            target->SetData(data, dataLength);
        };
        if (line) {
            TXRTotalItem* found = nullptr;
            for (int i = 0; i < line->Count() && !found; ++i)
                if (line->GetItem(i)->Number == identifier)
                    found = line->GetItem(i);
            if (!found) {
                ReportInternalError(XReportModule(), 5674);
                return;
            }
            fill(found);
        } else {
            // The number normally equals the place in the collection, so this finds the column at
            // once. If the columns have been moved since the records were written, the search
            // below goes by number.
            TXRColumn* found = m_columns.GetItem(identifier);
            if (!found || found->Number != identifier) {
                found = nullptr;
                for (int i = 0; i < m_columns.Count() && !found; ++i)
                    if (m_columns.GetItem(i)->Number == identifier)
                        found = m_columns.GetItem(i);
            }
            if (!found) {
                ReportInternalError(XReportModule(), 5623);
                return;
            }
            fill(found);
        }
        const int32_t step = int32_t(ItemHeaderSize + textBytes + dataLength);
        record += step;
        length -= step;
    }
}

// Looks at the directory alone and leaves the cells as they are. With user data a record has at
// least those bytes and does not count as empty. An entry that cannot be read answers false.
bool TXReport::IsRecordEmpty() const
{
    if (m_state == 6)
        return true;
    int32_t position = 0;
    int32_t length = 0;
    return ReadEntry(position, length) && length == 0;
}

void TXReport::First()
{
    if (m_store->Count == 0)
        return;
    SelectBlock(m_store->First);
    m_cursor = 0;
}

void TXReport::Last()
{
    if (m_store->Count == 0)
        return;
    SelectBlock(m_store->Last);
    // During filling the last block may still be empty; the cursor then stays at 0 instead of -1.
    m_cursor = std::max(Header(m_current, bhCount) - 1, 0);
}

// Moves n records on, or back when n is negative, and answers how many it really moved, as a
// positive number. From cursor 7 in a block of 10 a move by 5 takes 2 to the block's end, 1 into
// the next block and 2 more there, ending at cursor 2.
int TXReport::MoveBy(int n)
{
    if (m_store->Count == 0 || !m_current)
        return 0;
    const bool forward = n > 0;
    const int count = n < 0 ? -n : n;
    int moved = 0;
    for (;;) {
        const int32_t records = Header(m_current, bhCount);
        const int reachable = forward ? records - m_cursor - 1 : m_cursor;
        const int remaining = count - moved;
        if (reachable >= remaining) {
            m_cursor += forward ? remaining : -remaining;
            return count;
        }
        moved += reachable;
        const int32_t neighbour = Header(m_current, forward ? bhNext : bhPrevious);
        if (!neighbour || !Block(neighbour)) {
            // No neighbour: the cursor stops at the first or last record, and the answer is
            // smaller than asked.
            m_cursor = forward ? records - 1 : 0;
            return moved;
        }
        SelectBlock(neighbour);
        m_cursor = forward ? 0 : Header(m_current, bhCount) - 1;
        // Stepping across into the neighbour is itself a move by one record.
        ++moved;
    }
}

// A bookmark is the block's handle and the place in it, so it holds until FreeMemory empties the
// store.
int32_t TXReport::GetBookmark(TXRBookmark& bookmark) const
{
    bookmark.Block = m_current;
    bookmark.Index = m_cursor;
    return m_cursor;
}

// Both parts are tested before anything changes, so a bookmark that does not fit leaves the report
// where it stands. The cells are not read; that takes a ReadRecord.
void TXReport::GotoBookmark(const TXRBookmark& bookmark)
{
    if (m_store->Count == 0)
        return;
    if (!Block(bookmark.Block)) {
        ReportInternalError(XReportModule(), 5701);
        return;
    }
    if (bookmark.Index < 0 || bookmark.Index >= Header(bookmark.Block, bhCount)) {
        ReportInternalError(XReportModule(), 5842);
        return;
    }
    SelectBlock(bookmark.Block);
    m_cursor = bookmark.Index;
}

bool TXReport::IsAtBookmark(const TXRBookmark& bookmark) const
{
    return bookmark.Block == m_current && bookmark.Index == m_cursor;
}

// False without a current block. During filling it means the last record stored so far.
bool TXReport::IsLastRecord() const
{
    return m_current && Header(m_current, bhNext) == 0 && m_cursor == Header(m_current, bhCount) - 1;
}
