// Long texts kept in the bytes the file stores them in: what is read is the
// text the plain read gives, whatever the property's type; a text written
// back is stored as it was; equality is that of the texts.
#include "FacadeTestUtil.h"

#include "configbase/CfgRecord.h"
#include "configbase/StoredText.h"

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

}  // namespace
