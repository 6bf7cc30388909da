// Long texts kept in the bytes the file stores them in: what is read is the
// text the plain read gives, whatever the property's type; a text written
// back is stored as it was; equality is that of the texts.
#include "FacadeTestUtil.h"

#include "configbase/CfgRecord.h"
#include "configbase/StoredText.h"
#include "platform/CodePage.h"

#include <QFile>

#include <functional>

namespace {

struct TStoredRecord {
    TStoredText Text;
    TStoredText Empty;
    TStoredText Number;
    TStoredText Absent = QStringLiteral("как было");
};

const TCfgRecordTable<TStoredRecord>& StoredRecordProps()
{
    using S = TCfgStore;
    static const TCfgRecordTable<TStoredRecord> table{
        {1, S::Str, &TStoredRecord::Text}, {2, S::Str, &TStoredRecord::Empty}, {3, S::Str, &TStoredRecord::Number}, {4, S::Str, &TStoredRecord::Absent}};
    return table;
}

const QString kStoredText = QStringLiteral("Процедура:\r\n    A1 = A2 + 3  \r\n' ёЁ №§ «»\r\nend");

class StoredTextTest : public FacadeFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.Create(Path("BP.DAT"), 256));
        const int c = base.OpenPath(-1, "P\\PROP", true, true);
        base.WriteString(c, 1, kStoredText);
        base.WriteString(c, 2, QString());
        base.WriteLong(c, 3, 1234);
        base.CloseCollection(c);
        base.Close();
    }
    // The record as read from the file opened anew, and the plain texts.
    TStoredRecord ReadBack(QStringList& plain)
    {
        EXPECT_TRUE(base.Open(Path("BP.DAT"), false, QString(), 0));
        const int c = base.OpenPath(-1, "P\\PROP", true, false);
        TStoredRecord r;
        {
            TCfgProps p(base, c);
            ReadRecord(StoredRecordProps(), p, r);
        }
        for (int n : {1, 2, 3}) {
            QString v;
            base.ReadString(c, n, v);
            plain << v;
        }
        base.CloseCollection(c);
        base.Close();
        return r;
    }
    TConfigBaseFile base;
};

TEST_F(StoredTextTest, ReadsAsThePlainReadAndWritesBackTheSameBytes)
{
    QStringList plain;
    const TStoredRecord r = ReadBack(plain);
    EXPECT_EQ(r.Text.ToString(), plain[0]);
    EXPECT_EQ(r.Text.ToString(), kStoredText);
    // A text read takes the room it needs, not a block grown for more.
    EXPECT_EQ(plain[0].capacity(), plain[0].size());
    EXPECT_TRUE(r.Empty.IsEmpty());
    EXPECT_EQ(r.Empty.ToString(), plain[1]);
    EXPECT_EQ(r.Number.ToString(), QStringLiteral("1234"));
    EXPECT_EQ(r.Absent.ToString(), QStringLiteral("как было"));

    // Written into another collection: the same stored bytes.
    ASSERT_TRUE(base.Open(Path("BP.DAT"), false, QString(), 0));
    const int copy = base.OpenPath(-1, "Q\\PROP", true, true);
    {
        TCfgProps p(base, copy);
        WriteRecord(StoredRecordProps(), p, r);
    }
    base.CloseCollection(copy);
    QStringList described;
    DescribePart(base, -1, QString(), described);
    base.Close();
    const qsizetype p = described.indexOf(QStringLiteral("PART P")), q = described.indexOf(QStringLiteral("PART Q"));
    ASSERT_GE(p, 0);
    ASSERT_GE(q, 0);
    // Property 3 was a number and is written as its text; 1 and 2 as read.
    EXPECT_EQ(described.mid(q + 2, 2), described.mid(p + 2, 2));
}

TEST_F(StoredTextTest, EqualWhenTheTextsAre)
{
    QStringList plain;
    const TStoredRecord stored = ReadBack(plain);
    TStoredText one, other;
    one.SetStored(reinterpret_cast<const uint8_t*>("12345"), 5);
    other.SetStored(reinterpret_cast<const uint8_t*>("12346"), 5);
    struct {
        const char* What;
        TStoredText A, B;
        bool Equal;
    } cases[] = {
        {"stored and stored", stored.Text, stored.Text, true},
        {"stored and set", stored.Text, TStoredText(kStoredText), true},
        {"set and stored", TStoredText(kStoredText), stored.Text, true},
        {"stored and another set", stored.Text, TStoredText(kStoredText + QLatin1Char(' ')), false},
        {"stored, other lengths", stored.Text, stored.Number, false},
        {"empty stored and empty set", stored.Empty, TStoredText(QString()), true},
        {"empty and a text", stored.Empty, stored.Number, false},
        {"stored, same length, other bytes", one, other, false},
        {"stored and set, same length", one, TStoredText(QStringLiteral("12346")), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.A == c.B, c.Equal) << c.What;
        EXPECT_EQ(c.A == c.B.ToString(), c.Equal) << c.What;
    }
    // A text set after a read is the text kept.
    TStoredText replaced = stored.Text;
    replaced = QStringLiteral("новый");
    EXPECT_EQ(replaced.ToString(), QStringLiteral("новый"));
}

// Texts read from the image of a whole file keep their place in it instead
// of a copy: they must read, compare and outlive the file as a copy would.
const QString kLongText = [] {
    QString t;
    for (int i = 0; i < 12; ++i)
        t += QStringLiteral("    Строка %1: A%1 = B%1 + «ё»\r\n").arg(i);
    return t;
}();

class StoredTextInImageTest : public FacadeFixture {
protected:
    // Small blocks, so that a text runs over several of them.
    static constexpr int kBlock = 128;

    void WriteFile(const QString& name, const std::function<void(TConfigBaseFile&)>& fill)
    {
        TConfigBaseFile file;
        ASSERT_TRUE(file.Create(Path(name), kBlock));
        fill(file);
        file.Close();
    }
    static void WriteTexts(TConfigBaseFile& file, const QString& path, const QStringList& texts)
    {
        const int c = file.OpenPath(-1, path, true, true);
        for (int n = 0; n < texts.size(); ++n)
            file.WriteString(c, n + 1, texts[n]);
        file.CloseCollection(c);
    }
    // Property n of the collection as a stored text, read where the base
    // reads its whole file; the plain read beside it.
    static TStoredText ReadText(TConfigBaseFile& file, const QString& path, int n, QString* plain = nullptr,
                                bool fromImage = true)
    {
        const int c = file.OpenPath(-1, path, true, false);
        if (fromImage)
            EXPECT_TRUE(file.GetHandleInfo(c)->FromImage) << qPrintable(path) << " was not read from the image";
        TStoredText text;
        {
            TCfgProps p(file, c);
            const TCfgPlainRead read{n, TCfgPlainRead::TKind::Stored, &text};
            p.ReadPlain(&read, 1);
        }
        if (plain)
            file.ReadString(c, n, *plain);
        file.CloseCollection(c);
        return text;
    }
    bool OpenWhole(TConfigBaseFile& file, const QString& name)
    {
        return file.Open(Path(name), false, QString(), 0) && file.ShareWholeFile();
    }
};

TEST_F(StoredTextInImageTest, ReadsTheTextWhereverItStartsInTheChain)
{
    // A text after a lead of every length up to past two blocks starts at
    // every offset of the first blocks, their ends included.
    constexpr int kLeads = 2 * kBlock + 8;
    WriteFile("A.DAT", [](TConfigBaseFile& f) {
        for (int lead = 0; lead <= kLeads; ++lead)
            WriteTexts(f, QStringLiteral("L\\C%1").arg(lead), {QString(lead, QLatin1Char('x')), kLongText});
    });
    TConfigBaseFile file;
    ASSERT_TRUE(OpenWhole(file, "A.DAT"));
    for (int lead = 0; lead <= kLeads; ++lead) {
        QString plain;
        const TStoredText text = ReadText(file, QStringLiteral("L\\C%1").arg(lead), 2, &plain);
        ASSERT_EQ(text.ToString(), kLongText) << "lead " << lead;
        ASSERT_EQ(plain, kLongText) << "lead " << lead;
    }
    file.Close();
}

TEST_F(StoredTextInImageTest, ComparesAndCopiesAcrossTwoFiles)
{
    QString sameLength = kLongText;
    sameLength[sameLength.size() - 3] = QLatin1Char('#');  // in the last block
    QString firstBlock = kLongText;
    firstBlock[0] = QLatin1Char('#');
    WriteFile("A.DAT", [&](TConfigBaseFile& f) { WriteTexts(f, QStringLiteral("P\\PROP"), {kLongText, QString()}); });
    // The same text at another place of its chain in the other file.
    WriteFile("B.DAT", [&](TConfigBaseFile& f) {
        WriteTexts(f, QStringLiteral("P\\PROP"), {QStringLiteral("lead"), kLongText, sameLength, firstBlock,
                                                  kLongText.chopped(1), QString()});
    });
    TConfigBaseFile a, b;
    ASSERT_TRUE(OpenWhole(a, "A.DAT"));
    ASSERT_TRUE(OpenWhole(b, "B.DAT"));
    const TStoredText text = ReadText(a, QStringLiteral("P\\PROP"), 1);
    const TStoredText empty = ReadText(a, QStringLiteral("P\\PROP"), 2);
    const TStoredText same = ReadText(b, QStringLiteral("P\\PROP"), 2);
    const TStoredText lastDiffers = ReadText(b, QStringLiteral("P\\PROP"), 3);
    const TStoredText firstDiffers = ReadText(b, QStringLiteral("P\\PROP"), 4);
    const TStoredText shorter = ReadText(b, QStringLiteral("P\\PROP"), 5);
    const TStoredText otherEmpty = ReadText(b, QStringLiteral("P\\PROP"), 6);
    a.Close();
    b.Close();
    const TStoredText copy = text;
    TStoredText assigned;
    assigned = same;
    TStoredText copied;
    copied.SetStored(reinterpret_cast<const uint8_t*>(ToCp1251(kLongText).constData()), size_t(kLongText.size()));
    struct {
        const char* What;
        TStoredText A, B;
        bool Equal;
    } cases[] = {
        {"the same text in two files", text, same, true},
        {"a copy", text, copy, true},
        {"an assigned copy of the other file's", text, assigned, true},
        {"bytes copied out", text, copied, true},
        {"bytes copied out, the other way", copied, same, true},
        {"set by the program", text, TStoredText(kLongText), true},
        {"differs in the last block", text, lastDiffers, false},
        {"differs in the first block", text, firstDiffers, false},
        {"differs from a copy", lastDiffers, copied, false},
        {"one character shorter", text, shorter, false},
        {"empty in both", empty, otherEmpty, true},
        {"empty and set empty", empty, TStoredText(QString()), true},
        {"empty and a text", empty, text, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.A == c.B, c.Equal) << c.What;
        EXPECT_EQ(c.B == c.A, c.Equal) << c.What;
        EXPECT_EQ(c.A.ToString() == c.B.ToString(), c.Equal) << c.What;
    }
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.ToString().isNull());
    EXPECT_EQ(lastDiffers.ToString(), sameLength);
    EXPECT_EQ(shorter.ToString(), kLongText.chopped(1));

    // Set by the program, the text is the one given.
    TStoredText replaced = text;
    replaced = QStringLiteral("новый");
    EXPECT_EQ(replaced.ToString(), QStringLiteral("новый"));
    EXPECT_FALSE(replaced == text);
    EXPECT_EQ(text.ToString(), kLongText);
}

TEST_F(StoredTextInImageTest, StaysTheTextLoadedWhenTheFileChanges)
{
    const QString other = QString(kLongText).replace(QLatin1Char('A'), QLatin1Char('Z'));
    WriteFile("A.DAT", [&](TConfigBaseFile& f) { WriteTexts(f, QStringLiteral("P\\PROP"), {kLongText}); });
    TConfigBaseFile file;
    ASSERT_TRUE(OpenWhole(file, "A.DAT"));
    const TStoredText text = ReadText(file, QStringLiteral("P\\PROP"), 1);
    file.Close();

    // Rewritten in place by another writer, then gone.
    TConfigBaseFile writer;
    ASSERT_TRUE(writer.Open(Path("A.DAT"), false, QString(), 0));
    WriteTexts(writer, QStringLiteral("P\\PROP"), {other});
    writer.Close();
    ASSERT_TRUE(OpenWhole(file, "A.DAT"));
    EXPECT_EQ(ReadText(file, QStringLiteral("P\\PROP"), 1).ToString(), other);
    file.Close();
    EXPECT_EQ(text.ToString(), kLongText);
    ASSERT_TRUE(QFile::remove(Path("A.DAT")));
    EXPECT_EQ(text.ToString(), kLongText);
    EXPECT_TRUE(text == TStoredText(kLongText));
}

TEST_F(StoredTextInImageTest, ACollectionChangedHereReadsItsOwnBytes)
{
    WriteFile("A.DAT", [&](TConfigBaseFile& f) { WriteTexts(f, QStringLiteral("P\\PROP"), {kLongText, kLongText}); });
    TConfigBaseFile file;
    ASSERT_TRUE(OpenWhole(file, "A.DAT"));
    const int c = file.OpenPath(-1, QStringLiteral("P\\PROP"), true, false);
    ASSERT_TRUE(file.GetHandleInfo(c)->FromImage);
    file.WriteString(c, 1, QStringLiteral("короче"));
    TStoredText first, second;
    {
        TCfgProps p(file, c);
        const TCfgPlainRead reads[] = {{1, TCfgPlainRead::TKind::Stored, &first},
                                       {2, TCfgPlainRead::TKind::Stored, &second}};
        p.ReadPlain(reads, 2);
    }
    file.CloseCollection(c);
    EXPECT_EQ(first.ToString(), QStringLiteral("короче"));
    EXPECT_EQ(second.ToString(), kLongText);
    // Written and read again: the new bytes, not the image's.
    EXPECT_EQ(ReadText(file, QStringLiteral("P\\PROP"), 1, nullptr, false).ToString(), QStringLiteral("короче"));
    EXPECT_EQ(ReadText(file, QStringLiteral("P\\PROP"), 2, nullptr, false).ToString(), kLongText);
    file.Close();
    EXPECT_EQ(second.ToString(), kLongText);
}

}  // namespace
