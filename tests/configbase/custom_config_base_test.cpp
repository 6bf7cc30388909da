// The operations every store shares: clearing a part, opening a path,
// copying a whole base. Run over the DAT store.
#include "DatTestUtil.h"

class CustomConfigBaseTest : public DatFixture {
protected:
    // Root: "Both" (a part holding collection X, and a collection with
    // property 1 = 5), parts "A".."E" each with a collection, collection "Z".
    void Fill(TConfigBaseFile& base)
    {
        const int both = base.OpenPart(-1, "Both", true);
        base.CloseCollection(base.OpenCollection(both, "X", true));
        base.ClosePart(both);
        const int bc = base.OpenCollection(-1, "Both", true);
        base.WriteInt(bc, 1, 5);
        base.CloseCollection(bc);
        for (const char* n : {"A", "B", "C", "D", "E"}) {
            const int p = base.OpenPart(-1, n, true);
            const int c = base.OpenCollection(p, "Items", true);
            base.WriteString(c, 2, QString::fromUtf8(n));
            base.CloseCollection(c);
            base.ClosePart(p);
        }
        base.CloseCollection(base.OpenCollection(-1, "Z", true));
    }
};

TEST_F(CustomConfigBaseTest, ClearPartDeletesEveryChildAndFreesTheirBlocks)
{
    const QString path = Path("clear.dat");
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(path, 128));
    Fill(base);
    base.ClearPart(-1);
    QString name;
    TCfgSearchRec rec;
    EXPECT_FALSE(base.FindFirst(-1, name, rec));
    EXPECT_EQ(base.GetHandleInfo(0)->Length, 0);
    base.Close();
    const QByteArray f = ReadAll(path);
    TDatLayout layout;
    EXPECT_TRUE(layout.Check(f)) << layout.Error.toStdString();
    // Only the root is in use: every other block is on the free list.
    int freeCount = 0;
    for (int b = U16(f, 8); b != 0; b = U16(f, qsizetype(b) * 128))
        ++freeCount;
    EXPECT_EQ(freeCount, U16(f, 6) - 1);
}

TEST_F(CustomConfigBaseTest, OpenPathCases)
{
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(Path("path.dat"), 128));
    auto openHandles = [&] {
        int n = 0;
        for (int i = 0; i < 30; ++i)
            n += base.GetHandleInfo(i)->InUse();
        return n;
    };
    // Nothing to open: the parent itself.
    EXPECT_EQ(base.OpenPath(-1, "", true, true), -1);
    EXPECT_EQ(base.OpenPath(7, "\\\\", false, false), 7);
    // Creates A and B as parts and C as a collection; only C stays open.
    const int c = base.OpenPath(-1, "\\A\\\\B\\C\\", true, true);
    ASSERT_GE(c, 0);
    EXPECT_EQ(base.GetHandleInfo(c)->Kind, cdkCollection);
    EXPECT_EQ(openHandles(), 2);
    base.WriteInt(c, 1, 9);
    base.CloseCollection(c);
    // Missing element without create: -1 and nothing left open.
    EXPECT_EQ(base.OpenPath(-1, "A\\Missing\\C", true, false), -1);
    EXPECT_EQ(openHandles(), 1);
    // Found again, as a part path from a given parent that stays open.
    const int a = base.OpenPart(-1, "a", false);
    const int c2 = base.OpenPath(a, "b\\c", true, false);
    ASSERT_GE(c2, 0);
    int32_t v = 0;
    EXPECT_TRUE(base.ReadInt(c2, 1, v));
    EXPECT_EQ(v, 9);
    EXPECT_EQ(openHandles(), 3);
    EXPECT_EQ(base.OpenPath(a, "b\\c", false, false), -1);  // C is no part
    EXPECT_EQ(openHandles(), 3);
    base.Close();
}

TEST_F(CustomConfigBaseTest, CopyFromCopiesEverythingWithVersionAndNarrowing)
{
    TConfigBaseFile source;
    ASSERT_TRUE(source.Create(Path("src.dat"), 256));
    Fill(source);
    source.SetVersion(86, "TB");
    const int p = source.OpenPart(-1, QStringLiteral("Типы"), true);
    const int c = source.OpenCollection(p, "V", true);
    source.WriteFloat(c, 1, 2.5);
    source.WriteBool(c, 2, true);
    source.WriteBinary(c, 3, "\0\1\2", 3);
    source.WriteShort(c, 4, 1000);
    source.WriteByte(c, 5, 7);
    source.WriteInt(c, 6, 70000);
    source.WriteText(c, 7, "\xCF\xF0\xE8");  // "При" in code page 1251
    source.CloseCollection(c);
    source.ClosePart(p);

    TConfigBaseFile dest;
    ASSERT_TRUE(dest.Create(Path("dst.dat"), 128));
    const int old = dest.OpenCollection(-1, "Old", true);
    dest.CloseCollection(old);
    dest.CopyFrom(source);

    uint8_t version = 0;
    QString code;
    dest.GetVersion(version, code);
    EXPECT_EQ(version, 86);
    EXPECT_EQ(code, QStringLiteral("TB"));
    EXPECT_EQ(dest.OpenCollection(-1, "Old", false), -1);

    // Same tree, same properties, in the same order.
    std::function<void(int, int)> same = [&](int sp, int dp) {
        QString sn, dn;
        TCfgSearchRec sr, dr;
        bool sf = source.FindFirst(sp, sn, sr), df = dest.FindFirst(dp, dn, dr);
        for (; sf && df; sf = source.FindNext(sp, sn, sr), df = dest.FindNext(dp, dn, dr)) {
            EXPECT_EQ(sn, dn);
            EXPECT_EQ(sr.IsPart, dr.IsPart);
            EXPECT_EQ(sr.IsCollection, dr.IsCollection);
            if (sr.IsPart) {
                const int s = source.OpenPart(sp, sn, false), d = dest.OpenPart(dp, dn, false);
                same(s, d);
                source.ClosePart(s);
                dest.ClosePart(d);
            }
            if (sr.IsCollection) {
                const int s = source.OpenCollection(sp, sn, false), d = dest.OpenCollection(dp, dn, false);
                const TCfgDescriptor* si = source.GetHandleInfo(s);
                const TCfgDescriptor* di = dest.GetHandleInfo(d);
                EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(si->Data.data()), si->Length),
                          QByteArray(reinterpret_cast<const char*>(di->Data.data()), di->Length));
                source.CloseCollection(s);
                dest.CloseCollection(d);
            }
        }
        EXPECT_EQ(sf, df);
    };
    same(-1, -1);
    const int tc = dest.OpenPath(-1, QStringLiteral("Типы\\V"), true, false);
    QString text;
    EXPECT_TRUE(dest.ReadString(tc, 7, text));
    EXPECT_EQ(text, QStringLiteral("При"));
    dest.CloseCollection(tc);
    source.Close();
    dest.Close();
    TDatLayout layout;
    EXPECT_TRUE(layout.Check(ReadAll(Path("dst.dat")))) << layout.Error.toStdString();
}

TEST_F(CustomConfigBaseTest, CopyFromStopsOnAnUnknownType)
{
    // A collection holding a type the copy does not know is reported with the
    // property's number; what was copied before stays.
    class TOddBase : public TConfigBaseFile {
    public:
        bool NextProperty(int collection, TCfgPropertyRec& rec) override
        {
            const bool more = TConfigBaseFile::NextProperty(collection, rec);
            if (more && rec.Number == 2)
                rec.Type = 9;
            return more;
        }
    };
    TOddBase source;
    ASSERT_TRUE(source.Create(Path("odd.dat"), 128));
    const int c = source.OpenCollection(-1, "C", true);
    source.WriteInt(c, 1, 1);
    source.WriteInt(c, 2, 2);
    source.CloseCollection(c);
    TConfigBaseFile dest;
    ASSERT_TRUE(dest.Create(Path("odd2.dat"), 128));
    try {
        dest.CopyFrom(source);
        ADD_FAILURE() << "no exception";
    } catch (const EConfigBase& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Неизвестный тип свойства 2"));
    }
    // Both collections were closed again; the first property was copied.
    int open = 0;
    for (int i = 0; i < 30; ++i)
        open += dest.GetHandleInfo(i)->InUse() + source.GetHandleInfo(i)->InUse();
    EXPECT_EQ(open, 2);
    const int dc = dest.OpenCollection(-1, "C", false);
    EXPECT_EQ(dest.GetBinarySize(dc, 1), 1);
    EXPECT_EQ(dest.GetBinarySize(dc, 2), -1);
    dest.Close();
    source.Close();
}
