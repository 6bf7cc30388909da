/*
 * Feeds a browse engine from plain counters, so that a test can work out each row, key and text in
 * advance. The drawing half is a base class that owns the engine and draws nothing; the template
 * above it answers the engine's questions about records from Cursor, the current record number.
 * Tests steer it through public fields: sets of refused or unreachable records, page and group
 * starts, and single row heights. Pointers handed to the engine lead to members that the next call
 * overwrites.
 */
#pragma once
// A browse data source over records in memory: an 8-byte key (the record
// number), one text cell per column ("r<n>c<column>"), every tenth record a
// total line of its own layout whose cells each cover two columns, records
// it may refuse, and counters of the texts it was asked for.
#include "reports/BrowseEngine.h"

#include <QByteArray>

#include <cstring>
#include <map>
#include <set>
#include <utility>

// The source's drawing side, empty, with an engine of its own.
class TEngineHolder : public TBrowseSource {
public:
    // The engine receives a reference to an object still under construction; the record methods of
    // the derived class take effect only after this base is complete.
    TEngineHolder(int keySize, int userDataSize) : m_engine(*this, keySize, userDataSize) {}
    TBrowseEngine& BrowseEngine() { return m_engine; }
    void BeginPage() override {}
    void DrawHeader(int, int, int, int) override {}
    void DrawNumberCell(TBrowseCellInfo&) override {}
    void DrawCell(TBrowseCellInfo&, bool, uint8_t) override {}
    void CreateFonts() override {}
    void SetWindow(QWidget*) override {}
    void LinesExtent(int, int, int) override {}

private:
    TBrowseEngine m_engine;
};

// The records of a source, over any base that owns an engine.
template <class Base>
class TMemorySource : public Base {
public:
    static constexpr int ContentSize = 12;

    // The base comes first, so its engine exists when the Engine reference is bound and the
    // columns are added. The user data must hold at least the 4 bytes of a column number, and
    // RowIds needs the default key size of 8 or more.
    template <class... Extra>
    explicit TMemorySource(int records, int columns = 3, int keySize = 8, int userDataSize = 4, Extra&&... extra)
        : Base(keySize, userDataSize, std::forward<Extra>(extra)...), Records(records), Engine(this->BrowseEngine()),
          m_columns(columns)
    {
        for (int c = 0; c < columns; ++c)
            AddMainColumn(c);
    }

    void AddMainColumn(int column)
    {
        const int32_t data = column;
        Engine.AddColumn(nullptr, ContentSize, &data, 0, 0);
    }
    // Every tenth record draws as a total line: cells over columns (0,1), (2,3) ...
    void AddTotalLayout()
    {
        // With three columns the cells cover (0,1) and (2,2), the last one being cut at the final
        // column. Their data are 1000 and 1002, and the offset of 1000 is what tells a total cell
        // from a main one.
        Total = Engine.NewLineLayout();
        for (int c = 0; c < m_columns; c += 2) {
            const int32_t data = 1000 + c;
            Engine.AddColumn(Total, ContentSize, &data, c, std::min(c + 1, m_columns - 1));
        }
    }
    static QByteArray CellText(int record, int32_t data)
    {
        // Record 5 with data 1 gives "r5c1", record 9 with data 1002 gives "t9c2". Main columns
        // must therefore stay below 1000.
        QByteArray text = data >= 1000 ? "t" + QByteArray::number(record) + "c" + QByteArray::number(data - 1000)
                                       : "r" + QByteArray::number(record) + "c" + QByteArray::number(data);
        // Zero bytes fill the text up to the fixed cell size; a longer text would be cut.
        text.resize(ContentSize, '\0');
        return text;
    }

    // The source's interface.
    TLineLayout* GetRowLayout(uint8_t& merged, uint8_t& noLines, uint8_t& headerAbove, uint8_t& rowByte) override
    {
        merged = noLines = headerAbove = 0;
        rowByte = static_cast<uint8_t>(Cursor % 256);
        // Records 9, 19, 29 and so on become total lines, but only after AddTotalLayout; before
        // that Total is null and all records use the main layout.
        if (Total && Cursor % 10 == 9) {
            merged = 1;
            return Total;
        }
        return nullptr;
    }
    const void* GetRowKey() override
    {
        if (NoKey)
            return nullptr;
        // The key is kept in a member because the engine gets its address; it holds until the next
        // call.
        m_key = Cursor;
        return &m_key;
    }
    const void* GetCellText(TBrowseCellInfo& info) override
    {
        // Counts requests, so a test can see how many texts a repaint or a scroll really fetched.
        ++TextCalls;
        int32_t data = 0;
        std::memcpy(&data, info.UserData, sizeof data);
        m_text = CellText(Cursor, data);
        return m_text.constData();
    }
    int GetHeaderHeight() override { return HeaderHeight; }
    int GetNumbersHeight() override { return NumbersHeight; }
    int GetColumnWidth(TBrowseCellInfo&) override { return ColumnWidth; }
    int GetRowHeight(TBrowseCellInfo& info) override
    {
        // Without a key, or with keys shorter than 8 bytes, the lookup runs with -1 and normally
        // ends at the common RowHeight.
        int64_t key = -1;
        if (info.Key && Engine.KeySize >= 8)
            std::memcpy(&key, info.Key, sizeof key);
        const auto tall = Heights.find(static_cast<int>(key));
        return tall != Heights.end() ? tall->second : RowHeight;
    }
    bool Step(int n) override
    {
        // Moves completely or not at all. Only the target is checked: from record 3 a step of 2
        // reaches 5 even when 4 is in BrokenSteps.
        const int target = Cursor + n;
        if (target < 0 || target >= Records || BrokenSteps.count(target))
            return false;
        Cursor = target;
        return true;
    }
    void MarkSelected() override { Selected = Cursor; }
    // Needs a MarkSelected before it, as Selected starts at -1, which is no record.
    void GotoSelected() override { Cursor = Selected; }
    bool IsSelected() override { return Cursor == Selected; }
    void LoadRecord() override { ++Loads; }
    bool IsEmpty() override { return Records == 0; }
    void SavePosition() override { Saved = Cursor; }
    void RestorePosition() override { Cursor = Saved; }
    // Refusing is separate from stepping: Step can still land on a refused record, and the engine
    // learns of it here.
    bool AcceptRecord() override { return !Refused.count(Cursor); }
    void GoFirst() override { Cursor = 0; }
    void GoLast() override { Cursor = std::max(Records - 1, 0); }
    int32_t GetScrollPosition(int, int cursorRow) override
    {
        // The range goes into the high 16 bits and the position into the low ones. With 100
        // records, Cursor 25 and cursorRow 5 the first row shown is 20, and the result is 100 *
        // 65536 + 20. A negative position becomes 0.
        const int range = std::min(Records, 65535);
        const int position = Records > 0 ? (int) int64_t(Cursor - cursorRow) * range / Records : 0;
        return range * 65536 + std::max(position, 0);
    }
    bool ScrollTo(int, int position) override
    {
        const int range = std::min(Records, 65535);
        // Scales the position back to a record: with 131070 records the range is 65535, so
        // position 10 leads to record 20.
        Cursor = range > 0 ? static_cast<int>(int64_t(position) * Records / range) : 0;
        // A position equal to the range would give Records, one past the end, and is pulled back
        // to the last record; an empty source stays at 0.
        Cursor = std::clamp(Cursor, 0, std::max(Records - 1, 0));
        return true;
    }
    void ColumnPlaced(TBrowseCellInfo&) override {}
    bool StartsPage() override { return PageStarts.count(Cursor) > 0; }
    bool StartsGroup() override { return GroupStarts.count(Cursor) > 0; }

    // The record numbers of the rows, from their keys.
    std::vector<int> RowIds() const
    {
        std::vector<int> ids;
        for (int i = 0; i < Engine.RowCount(); ++i) {
            // Copies 8 bytes from each key, so it suits sources whose rows have keys of that size.
            int64_t key = -1;
            std::memcpy(&key, Engine.RowKey(i), sizeof key);
            ids.push_back(static_cast<int>(key));
        }
        return ids;
    }

    int Records;
    int Cursor = 0;
    int Saved = 0;
    int Selected = -1;
    int RowHeight = 18;
    int HeaderHeight = 0;
    int NumbersHeight = 0;
    int ColumnWidth = 60;
    bool NoKey = false;
    int TextCalls = 0;
    int Loads = 0;
    std::set<int> Refused;
    std::set<int> BrokenSteps;
    std::set<int> PageStarts;
    std::set<int> GroupStarts;
    std::map<int, int> Heights;
    TLineLayout* Total = nullptr;
    // Refers to the engine owned by the base, so tests and the source work on the same one.
    TBrowseEngine& Engine;

private:
    int m_columns;
    int64_t m_key = 0;
    QByteArray m_text;
};

using TTestBrowseSource = TMemorySource<TEngineHolder>;
