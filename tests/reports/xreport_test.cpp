// The report component and its record store: the block layout's edge cases,
// many mixed lines read back every way, oversized records, damaged blocks
// reported without reading outside them, second views, user data, binding
// of total items and the template's alias.
#include "NullSheet.h"
#include "ReportTestUtil.h"

#include "reports/ReportMan.h"
#include "reports/XRInfo.h"
#include "reports/XReport.h"

#include <cstring>
#include <functional>
#include <random>

namespace {

// What one line of the report held, to compare a read-back line with.
struct TLine {
    // -1 stands for a data line; 0 or more is the line's place in TotalLineIndex(). Read takes the
    // same value from CurrentLineNumber, so the two sides compare directly.
    int TotalLine = -1;
    QStringList Texts;  // per column (data) or per item (total)
    QByteArray Data;    // binary data of the first cell
    QByteArray User;
    uint16_t Attrs = 0;
    // Compares every field, so a read-back line that differs only in its attributes or user data
    // fails as surely as one with a wrong text.
    bool operator==(const TLine&) const = default;
};

// Write and Read mirror each other: Write puts a TLine into the report's own cells and adds the
// record, Read fills the cells from the record at the cursor and gathers them into a TLine. Start
// has to run before the first Write.
class XReportTest : public ReportFixture {
public:
    // A template of leaf columns C0..Cn-1 and a report-level total line
    // "TLINE1" with one item per column.
    void MakeTemplate(TXRInfo& info, int columns)
    {
        info.Alias = QStringLiteral("REP");
        info.Caption = QStringLiteral("Отчет");
        TXRHeaderItem* root = info.HeaderRoot();
        std::vector<TXRColumn*> made;
        for (int i = 0; i < columns; ++i) {
            TXRHeaderItem* item = root->AddSubItem();
            item->Name = QStringLiteral("C%1").arg(i);
            made.push_back(item->GetColumn());
        }
        // Built apart and moved into the template at the end. Each item has the same column as its
        // first and last, and its identifier counts from 1, so column 0 gets TITEM1.
        auto line = std::make_unique<TXRTotalLine>(nullptr);
        line->Identifier = QStringLiteral("TLINE1");
        line->Name = QStringLiteral("Итоги");
        for (TXRColumn* column : made)
            line->AddItem(column, column)->Identifier = QStringLiteral("TITEM%1").arg(column->Index() + 1);
        info.TotalLines.push_back(std::move(line));
    }

    // The user data size is set before AddStart because the report refuses to change it while
    // records are being added. A failed ASSERT in this helper leaves the helper only, not the test
    // that called it.
    void Start(TXReport& report, int columns, int userData = 0)
    {
        TXRInfo info;
        MakeTemplate(info, columns);
        report.SetTemplate(info);
        report.SetRecUserDataSize(userData);
        ASSERT_TRUE(report.AddStart());
    }

    // Texts beyond those given are not touched, so a line may name fewer texts than the report has
    // columns. An empty User leaves the report's user data as it stands.
    void Write(TXReport& report, const TLine& line)
    {
        report.LineAttrs = line.Attrs;
        if (!line.User.isEmpty())
            report.SetRecUserData(line.User.constData(), int32_t(line.User.size()));
        if (line.TotalLine >= 0) {
            TXRTotalLine* total = report.TotalLineIndex()[size_t(line.TotalLine)];
            // Comes before the items are filled: it opens the total record whose cells the loop
            // below writes, in place of the columns' cells used for a data line.
            report.StartTotalRecord(total);
            for (int i = 0; i < line.Texts.size(); ++i)
                total->GetItem(i)->Cell.Text = line.Texts[i];
            if (!line.Data.isEmpty())
                total->GetItem(0)->SetData(line.Data.constData(), int(line.Data.size()));
        } else {
            for (int i = 0; i < line.Texts.size(); ++i)
                report.Columns().GetItem(i)->Cell.Text = line.Texts[i];
            if (!line.Data.isEmpty())
                report.Columns().GetItem(0)->SetData(line.Data.constData(), int(line.Data.size()));
        }
        report.AddRecord();
        if (line.TotalLine < 0)
            report.LineAttrs = 0;
    }

    // Reads the record at the cursor and does not move it, so callers step with MoveBy, First or a
    // bookmark themselves.
    TLine Read(TXReport& report)
    {
        report.ReadRecord();
        TLine line;
        line.TotalLine = report.CurrentLineNumber;
        line.Attrs = report.LineAttrs;
        // A generic lambda, since total items and columns are different types with the same cell
        // members. The text is appended first, so a size of 1 means the first cell, the one Write
        // gives binary data to; data of later cells is not collected.
        const auto take = [&line](auto* cell) {
            line.Texts << cell->Cell.Text;
            if (line.Data.isEmpty() && cell->DataLength() > 0 && line.Texts.size() == 1) {
                line.Data.resize(cell->DataLength());
                cell->GetData(line.Data.data(), cell->DataLength());
            }
        };
        // CurrentTotalLine is set by the ReadRecord above and is null for a data line, which
        // chooses where the cells are taken from.
        if (report.CurrentTotalLine)
            for (int i = 0; i < report.CurrentTotalLine->Count(); ++i)
                take(report.CurrentTotalLine->GetItem(i));
        else
            for (int i = 0; i < report.Columns().Count(); ++i)
                take(report.Columns().GetItem(i));
        // With a size of 0, User stays empty and equals that of a line written without user data.
        // The length -1 asks for the whole of it.
        if (report.RecUserDataSize() > 0) {
            line.User.resize(report.RecUserDataSize());
            report.GetRecUserData(line.User.data(), -1);
        }
        return line;
    }

    // Keeps what follows the first line feed of each internal error box, so the tests compare just
    // the "Line: 5610" part. Boxes with other captions are left out.
    QStringList InternalErrors() const
    {
        QStringList lines;
        for (const TBox& box : boxes)
            if (box.Caption == QStringLiteral("Internal error"))
                lines << box.Text.section(u'\n', 1);
        return lines;
    }
};

// Lines of mixed kinds; a few cells empty, some with binary data.
std::vector<TLine> MixedLines(int count, int columns, int userData)
{
    // A fixed seed gives the same lines on every run, and two calls with equal arguments give
    // equal lists.
    std::mt19937 random(7);
    std::vector<TLine> lines;
    for (int n = 0; n < count; ++n) {
        TLine line;
        line.TotalLine = n % 7 == 6 ? 0 : -1;
        for (int c = 0; c < columns; ++c)
            line.Texts << ((n + c) % 3 == 0 ? QString() : QStringLiteral("строка %1/%2").arg(n).arg(c));
        if (n % 11 == 0)
            line.Data = QByteArray(int(random() % 50) + 1, char('a' + n % 26));
        if (userData > 0)
            line.User = QByteArray(userData, char(n % 251));
        line.Attrs = uint16_t(n % 5 == 0 ? 1u << 9 : 0);
        if (line.TotalLine == 0)
            line.Attrs |= uint16_t(1u << 7);  // the line's separators are off
        lines.push_back(line);
    }
    return lines;
}

TEST_F(XReportTest, StoreEdgeCases)
{
    // The room left for one record in an ordinary block after the block's header and the record's
    // directory entry.
    constexpr int exact = TXReport::BlockSize - TXReport::HeaderSize - TXReport::EntrySize;
    struct TCase {
        const char* Name;
        std::function<void(XReportTest&, TXReport&)> Check;
    };
    const TCase cases[] = {
        {"a record filling a fresh block but its header and one entry fits there",
         [](XReportTest& t, TXReport& r) {
             // The user data takes up the whole room by itself: the line written has no texts, and
             // the stored size comes to exactly one block, so empty cells add nothing to a record.
             t.Start(r, 2, exact);
             t.Write(r, {});
             r.AddFinish();
             EXPECT_EQ(r.BlockCount(), 1);
             EXPECT_EQ(r.StoredBytes(), TXReport::BlockSize);
         }},
        {"one byte more gets a block of its own sized to hold it",
         [](XReportTest& t, TXReport& r) {
             // Each of the two records is too long for an ordinary block, the first by one byte.
             // Two blocks in all means that no empty ordinary block is left in front of them.
             t.Start(r, 2, exact + 1);
             t.Write(r, {-1, {}, {}, QByteArray(exact + 1, 'u')});
             t.Write(r, {-1, {"x"}, {}, QByteArray(exact + 1, 'v')});
             r.AddFinish();
             EXPECT_EQ(r.BlockCount(), 2);
             r.First();
             EXPECT_EQ(t.Read(r).User, QByteArray(exact + 1, 'u'));
             EXPECT_EQ(r.MoveBy(1), 1);
             EXPECT_EQ(t.Read(r).Texts.first(), "x");
         }},
        {"nothing written frees the store",
         [](XReportTest& t, TXReport& r) {
             t.Start(r, 2);
             r.AddFinish();
             EXPECT_TRUE(r.IsEmpty());
             EXPECT_EQ(r.State(), 2);
             EXPECT_EQ(r.MoveBy(1), 0);
         }},
        {"MoveBy stops at both ends",
         [](XReportTest& t, TXReport& r) {
             t.Start(r, 1);
             for (int i = 0; i < 5; ++i)
                 t.Write(r, {-1, {QString::number(i)}});
             r.AddFinish();
             r.First();
             // The result is the number of records really passed, not the number asked for: from
             // the first of five records, a step of 10 gives 4. Steps back are also counted as
             // positive.
             EXPECT_EQ(r.MoveBy(-1), 0);
             EXPECT_EQ(t.Read(r).Texts.first(), "0");
             EXPECT_EQ(r.MoveBy(10), 4);
             EXPECT_TRUE(r.IsLastRecord());
             EXPECT_EQ(t.Read(r).Texts.first(), "4");
         }},
        {"an empty data line is stored and reads as empty",
         [](XReportTest& t, TXReport& r) {
             t.Start(r, 3);
             t.Write(r, {-1, {"", "", ""}});
             t.Write(r, {-1, {"", "b", ""}});
             r.AddFinish();
             r.First();
             // Asked without a Read first, so the answer has to come from the record at the cursor
             // and not from cells filled earlier.
             EXPECT_TRUE(r.IsRecordEmpty());
             r.MoveBy(1);
             EXPECT_FALSE(r.IsRecordEmpty());
         }},
        {"a total line restores only its written items",
         [](XReportTest& t, TXReport& r) {
             t.Start(r, 3);
             t.Write(r, {0, {"a", "", "c"}});
             r.AddFinish();
             r.First();
             EXPECT_EQ(t.Read(r).Texts, QStringList({"a", "", "c"}));
             TXRTotalLine* line = r.CurrentTotalLine;
             ASSERT_NE(line, nullptr);
             EXPECT_FALSE(line->GetItem(0)->Cell.Empty);
             EXPECT_TRUE(line->GetItem(1)->Cell.Empty);
             // The line was written with attributes 0, so this bit comes from the report.
             // MixedLines adds it to its expected total lines for that reason.
             EXPECT_EQ(r.LineAttrs & (1u << 7), 1u << 7) << "the line's separators are off";
         }},
        {"a sixteenth font code is not recorded",
         [](XReportTest&, TXReport& r) {
             TXRColumn column;
             // Fills entries 1 to 15 with codes 31 to 45, each of width 3, so no entry is free and
             // none matches the codes 6 and 15 noted below. Entry 1, for example, is 31 + 768 =
             // 799.
             for (int i = 1; i < 16; ++i)
                 column.TextWidths[size_t(i)] = uint16_t((30 + i) | (3 << 8));
             r.NoteTextWidth(column, "abc", 0, true);  // code 6
             for (int i = 1; i < 16; ++i)
                 EXPECT_EQ(column.TextWidths[size_t(i)] & 0xFF, 30 + i);
             r.NoteTextWidth(column, "Abcd", xaBold, false);  // body bold: code 15
             EXPECT_EQ(column.TextWidths[0], 0) << "entry 0 holds code 0 only";
             // The piece "AB" gives 2 + 1 + 1 = 4 and loses to "abcdefg" with 8. Body text without
             // styles still has its entry 0 when the other fifteen are taken.
             r.NoteTextWidth(column, "AB;abcdefg", 0, false);  // code 0: 7 + 1
             EXPECT_EQ(column.TextWidths[0], uint16_t(8 << 8));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXReport report;
        c.Check(*this, report);
    }
    // The boxes gather over all the cases, so this one check covers the whole table, though
    // without the name of the case at fault.
    EXPECT_TRUE(InternalErrors().isEmpty()) << InternalErrors().join(", ").toStdString();
}

TEST_F(XReportTest, TenThousandMixedLinesReadBackEveryWay)
{
    TXReport report;
    Start(report, 6, 4);
    const std::vector<TLine> lines = MixedLines(10000, 6, 4);
    for (const TLine& line : lines)
        Write(report, line);
    report.AddFinish();
    ASSERT_EQ(report.RecordCount(), 10000);
    // Makes sure that the walks below cross many block borders and do not stay inside one block.
    ASSERT_GT(report.BlockCount(), 10);

    std::vector<TXRBookmark> marks(lines.size());
    report.First();
    for (size_t i = 0; i < lines.size(); ++i) {
        // Taken before the step, so marks[i] belongs to lines[i]; the backward walk and the random
        // jumps rely on that pairing.
        report.GetBookmark(marks[i]);
        ASSERT_EQ(Read(report), lines[i]) << "forward, line " << i;
        // The step from the last line returns 0 and leaves the cursor there.
        ASSERT_EQ(report.MoveBy(1), i + 1 < lines.size() ? 1 : 0);
    }
    report.Last();
    // The index is unsigned, so it is tested before it is lowered: the body sees size - 1 down to
    // 0 and the loop ends without using a wrapped value.
    for (size_t i = lines.size(); i-- > 0;) {
        // Going back has to land on the very positions that were marked going forward, across
        // block borders as well.
        ASSERT_TRUE(report.IsAtBookmark(marks[i]));
        ASSERT_EQ(Read(report), lines[i]) << "backward, line " << i;
        report.MoveBy(-1);
    }
    std::mt19937 random(3);
    for (int n = 0; n < 500; ++n) {
        const size_t i = random() % lines.size();
        report.GotoBookmark(marks[i]);
        ASSERT_EQ(Read(report), lines[i]) << "by bookmark, line " << i;
    }
    EXPECT_TRUE(InternalErrors().isEmpty());
}

TEST_F(XReportTest, AStoreOnTheMemoryOfAFreedOneReadsBackItsOwnLines)
{
    // Enough lines for the largest chunks, which a freed store leaves for
    // the next; the second report's lines are shorter, so stale bytes of the
    // first would show.
    {
        // Lives in a scope of its own so that its store is freed before the second report begins
        // to write.
        TXReport first;
        Start(first, 6);
        for (const TLine& line : MixedLines(30000, 6, 0))
            Write(first, line);
        first.AddFinish();
        // More than 2 MiB (2,097,152 bytes) has to be stored, or the test would not reach the
        // chunk sizes it is about.
        ASSERT_GT(first.StoredBytes(), 2 << 20);
    }
    TXReport second;
    Start(second, 6, 2);
    std::vector<TLine> lines = MixedLines(30000, 6, 2);
    // "строка 5/1" becomes "стр". Attributes and binary data stay as generated, so the records
    // still differ from one another while being shorter than those of the first report.
    for (TLine& line : lines)
        for (QString& text : line.Texts)
            text = text.left(3);
    for (const TLine& line : lines)
        Write(second, line);
    second.AddFinish();
    second.First();
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(Read(second), lines[i]) << "line " << i;
        second.MoveBy(1);
    }
    EXPECT_TRUE(InternalErrors().isEmpty());
}

TEST_F(XReportTest, FortyThousandCharacterCellIsStoredAndWalked)
{
    TXReport report;
    Start(report, 2);
    const QString big(40000, u'ж');
    Write(report, {-1, {"before", ""}});
    Write(report, {-1, {big, "b"}});
    Write(report, {-1, {"after", ""}});
    report.AddFinish();
    // The long line gets a block of its own, and the line after it goes into a new block, not back
    // into the first one or behind the long text.
    EXPECT_EQ(report.BlockCount(), 3);
    report.Last();
    EXPECT_EQ(Read(report).Texts.first(), "after");
    EXPECT_EQ(report.MoveBy(-1), 1);
    EXPECT_EQ(Read(report).Texts, QStringList({big, "b"}));
    // Five steps back from the middle record pass only the one before it.
    EXPECT_EQ(report.MoveBy(-5), 1);
    EXPECT_EQ(Read(report).Texts.first(), "before");
    EXPECT_TRUE(InternalErrors().isEmpty());
}

TEST_F(XReportTest, CellTextsOfEveryCharacterRangeReadBackAsWritten)
{
    // Texts that the store keeps one byte a character, texts it keeps in
    // UTF-16, and the borders between them; each line is read back after a
    // longer one, so a cell's reused text must not keep a tail.
    const QString cases[] = {
        QStringLiteral("123 456,78"),
        QStringLiteral("Итого по счёту ЁЂЏѐџ"),
        QStringLiteral("«цена» 5° § ±"),
        QString(QChar(0x00A0)) + QChar(0x00BF) + QChar(0x0400) + QChar(0x045F) + QChar(0x7F),
        QStringLiteral("№ 5 — €"),
        QStringLiteral("abc№"),           // narrow up to its last character
        QString(QChar(0x0080)),           // C1 control: not narrow
        QString(QChar(0x00C0)),           // just past the signs
        QString(QChar(0x0460)),           // just past the Cyrillic block
        QString(QChar(0x009F)),
        QStringLiteral("смайл 😀"),
        QStringLiteral("x"),
        QString(300, u'ы'),
        QStringLiteral("y"),
        QStringLiteral("строка\nс переводом;и точкой с запятой"),
    };
    TXReport report;
    Start(report, 2);
    for (const QString& text : cases) {
        // Fills both cells with 400 characters ahead of each case, in the data columns that the
        // case then reuses; a length not cut back would show as a tail of Z or ж.
        Write(report, {-1, {QString(400, u'Z'), QString(400, u'ж')}});
        Write(report, {-1, {text, text.left(1)}});
        Write(report, {0, {text, QString()}});
    }
    report.AddFinish();
    report.First();
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        // The result is dropped: this read is made to load the long texts into the cells before
        // the case's own line is read into them.
        Read(report);
        ASSERT_EQ(report.MoveBy(1), 1);
        EXPECT_EQ(Read(report).Texts, QStringList({text, text.left(1)}));
        report.MoveBy(1);
        EXPECT_EQ(Read(report).Texts, QStringList({text, QString()})) << "total line";
        report.MoveBy(1);
    }
    EXPECT_TRUE(InternalErrors().isEmpty());

    // One byte a character shows in what a block holds: 9,000 digits fit an
    // ordinary block, 9,000 signs outside the narrow ranges do not.
    for (const auto& [text, blocks] : {std::pair{QString(9000, u'7'), 1}, std::pair{QString(9000, QChar(0x2116)), 2}}) {
        TXReport one;
        Start(one, 1);
        Write(one, {-1, {text}});
        one.AddFinish();
        // One block in both runs: the pair's second member is no block count here but marks the
        // text expected to outgrow BlockSize. At one byte a character 9,000 digits stay within it;
        // at two, the signs take 18,000 bytes and get a single larger block.
        EXPECT_EQ(one.BlockCount(), 1);
        EXPECT_EQ(one.StoredBytes() > TXReport::BlockSize, blocks == 2);
        one.First();
        EXPECT_EQ(Read(one).Texts.first(), text);
    }
}

TEST_F(XReportTest, TextWidthsPerPiece)
{
    // Width of the widest piece between ";" and line feeds: its length plus
    // half its capitals, plus one; the font code by the styles.
    struct TCase {
        const char* Name;
        QString Text;
        uint16_t Attrs;
        bool Totals;
        uint16_t Entry;  // code | width << 8, in entry 0 or the first free one
    };
    // Half the capitals is rounded down: "ИТОГО" gives 5 + 2 + 1 = 8. In "«жшо»" four of five
    // characters count as capitals, so it also gives 5 + 2 + 1 = 8. A single "x" gives 2, and 400
    // letters would give 401 but are held at 255, the most that the upper byte can take.
    const TCase cases[] = {
        {"digits", QStringLiteral("123,45"), 0, false, uint16_t(7 << 8)},
        {"Latin capitals", QStringLiteral("ABCD"), 0, false, uint16_t(7 << 8)},
        {"Cyrillic capitals", QStringLiteral("ИТОГО"), 0, false, uint16_t(8 << 8)},
        {"Ё and Ђ are capitals, ё is not", QStringLiteral("ЁЂё"), 0, false, uint16_t(5 << 8)},
        {"Greek capitals", QStringLiteral("ΣΩ"), 0, false, uint16_t(4 << 8)},
        {"wide small letters and guillemets as capitals", QStringLiteral("«жшо»"), 0, false, uint16_t(8 << 8)},
        {"pieces cut at ; and line feeds", QStringLiteral("ab;ABCDE\nxyz"), 0, false, uint16_t(8 << 8)},
        {"an empty last piece", QStringLiteral("abcd;"), 0, false, uint16_t(5 << 8)},
        {"totals font", QStringLiteral("x"), 0, true, uint16_t(6 | 2 << 8)},
        {"bold italic body", QStringLiteral("x"), uint16_t(xaBold | xaItalic), false, uint16_t(17 | 2 << 8)},
        {"underlined totals", QStringLiteral("x"), xaUnderline, true, uint16_t(11 | 2 << 8)},
        {"at most 255", QString(400, u'a'), 0, false, uint16_t(255 << 8)},
    };
    TXReport report;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new column for each case, so the first free entry for a code other than 0 is entry 1.
        TXRColumn column;
        report.NoteTextWidth(column, c.Text, c.Attrs, c.Totals);
        // A low byte of 0 means plain body text, whose width is kept in entry 0; other codes are
        // looked for in entry 1.
        const bool body = (c.Entry & 0xFF) == 0;
        EXPECT_EQ(column.TextWidths[body ? 0 : 1], c.Entry);
    }
}

TEST_F(XReportTest, DamagedBlocksAreReportedWithoutReadingOutside)
{
    struct TCase {
        const char* Name;
        int EntryOffset;  // into the first directory entry, or -1 for the first item
        // Counts from the start of the record's first item and is used only when EntryOffset is
        // -1.
        int ItemOffset;
        int32_t Value;
        const char* Line;
    };
    // Each case spoils one value of a sound record. The entry holds the record's position at byte
    // 0, its length at 4 and the total-line number at 10; the item holds its text length at 0 and
    // its identifier at 8. The index has one total line, so 9 lies outside it, and 77 belongs to
    // neither of the two columns.
    const TCase cases[] = {
        {"a record length reaching past the block", 4, 0, TXReport::BlockSize, "5610"},
        {"a record starting inside the directory", 0, 0, 4, "5610"},
        {"a text length reaching past the record", -1, 0, 100000, "5610"},
        {"an identifier matching no column", -1, 8, 77, "5623"},
        {"a total-line number outside the index", 10, 0, 9, "5674"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Leaves only this case's box to compare, since the check below wants exactly one error.
        boxes.clear();
        TXReport report;
        Start(report, 2);
        Write(report, {-1, {"a", "b"}});
        report.AddFinish();
        report.First();
        uint8_t* block = report.RawBlock(report.CurrentBlock());
        uint8_t* entry = block + TXReport::HeaderSize;
        int32_t position = 0;
        // The first four bytes of the entry give the record's offset from the start of the block.
        // They are copied out with memcpy, which does not depend on the address being aligned for
        // an int32_t.
        std::memcpy(&position, entry, 4);
        uint8_t* target = c.EntryOffset >= 0 ? entry + c.EntryOffset : block + position + c.ItemOffset;
        std::memcpy(target, &c.Value, 4);
        report.ReadRecord();
        EXPECT_EQ(InternalErrors(), QStringList({QStringLiteral("Line: ") + c.Line}));
        // This cell held "b" when the line was written, so the check also needs that text to have
        // been cleared since.
        EXPECT_NE(report.Columns().GetItem(1)->Cell.Text, "b") << "nothing after the fault is taken";
    }
    boxes.clear();
    TXReport report;
    Start(report, 1);
    Write(report, {-1, {"a"}});
    report.AddFinish();
    report.First();
    // The first bookmark names an existing block but a record it does not have, as one line was
    // written; the second names a block that does not exist. Each is reported under its own
    // number, in this order.
    report.GotoBookmark({report.CurrentBlock(), 5});
    report.GotoBookmark({99, 0});
    EXPECT_EQ(InternalErrors(), QStringList({"Line: 5842", "Line: 5701"}));
}

// The parameter chooses which of the two views is released first.
class XReportViewsTest : public XReportTest, public ::testing::WithParamInterface<bool> {};

TEST_P(XReportViewsTest, TwoSecondViewsReleasedInEitherOrder)
{
    TXReport primary;
    Start(primary, 2);
    for (int i = 0; i < 4; ++i)
        Write(primary, {-1, {QString::number(i), ""}});
    primary.AddFinish();
    auto first = std::make_unique<TXReport>(primary);
    // Copied from a view and not from the primary, yet it joins the same count: primary and two
    // views make 3.
    auto second = std::make_unique<TXReport>(*first);
    EXPECT_EQ(primary.UseCount(), 3);
    first->MoveBy(2);
    EXPECT_EQ(Read(*first).Texts.first(), "2");
    EXPECT_EQ(Read(*second).Texts.first(), "0") << "each view has its own cursor";
    EXPECT_EQ(&first->GetPrtInfo(), &primary.GetPrtInfo());
    // After the swap, first holds the later view, so the reset below releases them in the opposite
    // order. The surviving view then stands on line "2" instead of "0", which is why its text is
    // kept and not written as a constant.
    if (GetParam())
        std::swap(first, second);
    const QString kept = Read(*second).Texts.first();
    first.reset();
    EXPECT_EQ(Read(*second).Texts.first(), kept) << "the other view reads on";
    second.reset();
    EXPECT_EQ(primary.UseCount(), 1);
    EXPECT_EQ(primary.RecordCount(), 4);
    // AddRef raises the count to 2 and the first Release brings it back to 1 with the store kept.
    // The next Release is the last one: it empties the report, sets the state to 0 and leaves the
    // count at 1, not 0.
    primary.AddRef();
    primary.Release();
    EXPECT_FALSE(primary.IsEmpty());
    primary.Release();
    EXPECT_TRUE(primary.IsEmpty());
    EXPECT_EQ(primary.State(), 0);
    EXPECT_EQ(primary.UseCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Order, XReportViewsTest, ::testing::Bool());

TEST_F(XReportTest, UserDataLimitsAndMisuse)
{
    TXReport report;
    // A negative size is taken as 0, and with no room for user data the next call is refused with
    // a box.
    report.SetRecUserDataSize(-5);
    EXPECT_EQ(report.RecUserDataSize(), 0);
    report.SetRecUserData("ab", 2);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back().Caption, "TXReport Error");
    EXPECT_TRUE(boxes.back().Text.startsWith("Блок пользовательских данных"));

    Start(report, 1, 4);
    report.SetRecUserDataSize(8);
    EXPECT_EQ(report.RecUserDataSize(), 4) << "the size stays while records are added";
    EXPECT_TRUE(boxes.back().Text.startsWith("Свойство 'RecUserDataSize'"));
    // The length -1 takes as many bytes as the size set, here 4 of the 8 given. Reading 100
    // likewise yields 4, so the 8-byte buffer is enough.
    report.SetRecUserData("abcdefgh", -1);
    char buffer[8] = {};
    EXPECT_EQ(report.GetRecUserData(buffer, 100), 4);
    EXPECT_EQ(QByteArray(buffer, 4), "abcd");
    std::memset(buffer, 0, sizeof(buffer));
    // Replaces the first two bytes and leaves the others, so "abcd" becomes "xycd" and three bytes
    // read give "xyc". Neither shortened lengths nor partial writes open a box, hence still two at
    // the end.
    report.SetRecUserData("xy", 2);
    EXPECT_EQ(report.GetRecUserData(buffer, 3), 3);
    EXPECT_EQ(QByteArray(buffer, 3), "xyc");
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(XReportTest, ApplyingATemplateBindsTotalItems)
{
    TXRInfo info;
    MakeTemplate(info, 3);
    TXRTotalLine& line = *info.TotalLines.front();
    line.GetItem(1)->LastCellName = QStringLiteral("GONE");  // a column that is not there
    // Both ends name the same column, which must then list the item once and not once for each
    // end.
    line.GetItem(2)->LastCellName = line.GetItem(2)->FirstCellName;
    TXReport report;
    report.SetTemplate(info);
    EXPECT_EQ(report.RepAlias, "REP");
    EXPECT_EQ(report.Title, "Отчет");
    ASSERT_EQ(report.TotalLineIndex().size(), 1u);
    TXRTotalLine* own = report.TotalLineIndex()[0];
    ASSERT_EQ(own->Count(), 2) << "the item with a missing column is dropped";
    // Index 2 in the template has become index 1 here, because the item before it was dropped.
    TXRTotalItem* same = own->GetItem(1);
    ASSERT_NE(same->FirstColumn, nullptr);
    EXPECT_EQ(same->FirstColumn, same->LastColumn);
    EXPECT_EQ(same->FirstColumn->TotalItems()->size(), 1u) << "registered once";
    EXPECT_NE(same->FirstColumn, info.Columns.GetItem(2)) << "the report's own column";

    report.SetRepAlias(QString());
    EXPECT_EQ(report.RepAlias, "REP") << "an empty alias keeps the template";
    EXPECT_EQ(report.Columns().Count(), 3);
    try {
        report.SetRepAlias(QStringLiteral("NO_SUCH_REPORT"));
        ADD_FAILURE() << "an unknown alias accepted";
    } catch (const EXReportError& e) {
        EXPECT_EQ(e.Ident(), 13011);
    }
    EXPECT_EQ(report.RepAlias, "REP");

    // Read from a form's stored description, the same alias is told in a
    // box and the form goes on loading with the template it had.
    boxes.clear();
    // With this flag set the unknown alias no longer throws as it did above; the failure goes to a
    // box, and the alias stays "REP" either way.
    report.Loading = true;
    EXPECT_NO_THROW(report.SetRepAlias(QStringLiteral("NO_SUCH_REPORT")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Ошибка");
    EXPECT_TRUE(boxes[0].Text.contains("NO_SUCH_REPORT")) << boxes[0].Text.toStdString();
    EXPECT_EQ(report.RepAlias, "REP");
}

// A filter that counts the copies alive, to see who frees it.
class TCountedFilter : public TCodeFilter {
public:
    explicit TCountedFilter(int& alive) : TCodeFilter(QStringLiteral("f"), true, true, 0, false, 1), m_alive(alive)
    {
        ++m_alive;
    }
    ~TCountedFilter() override { --m_alive; }
    void Accept(bool& accepted) override { accepted = true; }

private:
    // A reference to the test's counter, which therefore has to outlive every filter that counts
    // in it.
    int& m_alive;
};

class TCountedSheet : public TNullSheet {
public:
    explicit TCountedSheet(int& alive) : m_alive(alive) { ++m_alive; }
    ~TCountedSheet() override { --m_alive; }

private:
    int& m_alive;
};

TEST_F(XReportTest, FiltersMacroTextsAndSheetAreSharedWithViewsAndFreedByTheirOwner)
{
    struct TCase {
        const char* Name;
        bool OwnsContents;
        bool OwnsSheet;
    };
    const TCase cases[] = {
        {"lent filters, own sheet", false, true},
        {"own filters, lent sheet", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Declared ahead of the report and the objects below, since their destructors still write
        // to these counters.
        int filters = 0;
        int sheets = 0;
        auto* lent = new TCountedFilter(filters);
        auto* sheet = new TCountedSheet(sheets);
        {
            auto primary = std::make_unique<TXReport>();
            // Belongs to the report in both cases, so it is gone after the report whatever the
            // ownership flags say.
            primary->Filters().Add(QStringLiteral("A"), new TCountedFilter(filters));
            auto* second = new TCodeFilters;
            second->Add(QStringLiteral("B"), lent);
            primary->SetSecondFilters(second, c.OwnsContents);
            primary->MacroTexts() << QStringLiteral("WHERE_MACRO=1=1");
            primary->SetSheet(sheet, c.OwnsSheet);
            primary->SheetState.ColumnOffset = 2;
            {
                // The view ends its life inside this inner block while the primary lives on, so
                // anything it freed by mistake would show in the counts that follow.
                TXReport view(*primary);
                EXPECT_EQ(&view.Filters(), &primary->Filters());
                EXPECT_EQ(view.SecondFilters(), second);
                EXPECT_EQ(view.MacroTexts(), QStringList({"WHERE_MACRO=1=1"}));
                EXPECT_EQ(view.Sheet(), sheet);
                EXPECT_EQ(view.SheetState.ColumnOffset, 2);
            }
            EXPECT_EQ(filters, 2) << "a view frees nothing it shares";
            EXPECT_EQ(sheets, 1);
        }
        // Two filters were made. The report's own one goes with it, and the lent one goes too only
        // if its contents were handed over, which leaves 0 or 1.
        EXPECT_EQ(filters, c.OwnsContents ? 0 : 1) << "the report's own filter always goes";
        EXPECT_EQ(sheets, c.OwnsSheet ? 0 : 1);
        // Frees just what the report left alive; deleting it when the report owned it would free
        // it twice.
        if (!c.OwnsContents)
            delete lent;
        if (!c.OwnsSheet)
            delete sheet;
    }
}

TEST_F(XReportTest, PageGroupModeAndTheViewHook)
{
    struct TCase {
        std::vector<std::pair<bool, const char*>> Groups;  // separate, expression
        int Mode;
    };
    // The mode is 0 when no group is separate, 2 when the separate groups have just the expression
    // 1, with blanks around it ignored, and 1 when a separate group has another expression, even
    // beside one with 1.
    const TCase cases[] = {
        {{}, 0}, {{{false, "A"}}, 0}, {{{true, " 1 "}}, 2}, {{{true, "1"}, {true, "B"}}, 1}, {{{false, "A"}, {true, "1"}}, 2},
    };
    for (const TCase& c : cases) {
        TXRInfo info;
        for (const auto& [separate, expression] : c.Groups) {
            TXRGroup* group = info.Groups.AddGroup();
            group->Separate = separate;
            group->Expression = QString::fromUtf8(expression);
        }
        TXReport report;
        report.SetTemplate(info);
        EXPECT_EQ(report.GetPageGroupMode(), c.Mode);
    }

    struct TView : IReportView {
        int Shown = 0;
        bool NonModal = false;
        void Show(TXReport&, QWidget*, bool nonModal) override
        {
            ++Shown;
            NonModal = nonModal;
        }
        bool IsShown(const TXReport&) const override { return Shown > 0; }
        void Close(TXReport&) override { Shown = 0; }
    } view;
    TServiceScope<IReportView> scope(&view);
    TXReport report;
    report.Template().TemplateKind = 3;
    report.ShowView(nullptr);
    EXPECT_EQ(view.Shown, 0) << "an engine template shows nothing";
    report.Template().TemplateKind = 1;
    report.NonModalView = true;
    report.ShowView(nullptr);
    EXPECT_EQ(view.Shown, 1);
    EXPECT_TRUE(view.NonModal);
    report.CloseView();
    EXPECT_EQ(view.Shown, 0);
}

}  // namespace
