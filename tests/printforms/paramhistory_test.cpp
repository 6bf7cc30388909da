/*
 * Checks a most-recent-first list of parameter values kept in CONFIG.DAT for each combination of
 * kind, owner and parameter. Values go in through short-lived history objects and are read back
 * through new ones, so a check sees what was stored and not what one object remembers. The
 * cfg_HRecCount setting limits the list both when adding and when loading, so tests set it before
 * the step it should affect. The last test keeps several users of the file open together and then
 * checks the file's structure.
 */
#include "PrintFormsTestUtil.h"
#include "printforms/FQPrmHist.h"
#include "printforms/ParamHistory.h"
#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "configbase/ConfigBaseFile.h"
#include "dataset/Orders.h"

#include <gtest/gtest.h>

namespace {

QStringList Values(const TParamHistory& h)
{
    QStringList v;
    for (const THistoryLine& l : h.Lines)
        v << l.Value;
    return v;
}

// Adds the values in order through fresh histories, as the dialogs do.
void AddAll(const QStringList& values, const QString& owner = QStringLiteral("F1"),
            const QString& param = QStringLiteral("Дата отчёта"))
{
    // A new history for each value means every addition starts from what the previous one stored.
    // ASSERT_TRUE leaves only this helper when it fails; the calling test runs on.
    for (const QString& v : values) {
        TParamHistory h;
        ASSERT_TRUE(h.AddValue(phPrintForm, owner, param, v));
    }
}

QStringList Stored(const QString& owner = QStringLiteral("F1"), const QString& param = QStringLiteral("Дата отчёта"),
                   int kind = phPrintForm)
{
    // EXPECT_TRUE is used because ASSERT macros need a function returning void. After a failed
    // load the lines the object holds are still returned and compared.
    TParamHistory h;
    EXPECT_TRUE(h.LoadHistory(kind, owner, param));
    return Values(h);
}

} // namespace

TEST(ParamHistory, NewestFirstAndLimitedByTheCount)
{
    const struct {
        const char* Count;
        QStringList Added;
        QStringList Expected;
    } cases[] = {
        {"20", {"a", "b", "c"}, {"c", "b", "a"}},
        {"3", {"a", "b", "c", "d"}, {"d", "c", "b"}},
        // Equal up to case and blanks: moved to the top, not listed twice.
        {"20", {"Москва", "b", " москва "}, {" москва ", "b"}},
        {"0", {"a", "b"}, {}},
    };
    for (const auto& c : cases) {
        THistoryStore store;
        // The limit has to be in place before the values are added, because this part tests
        // trimming on writing.
        store.Settings.Values[QStringLiteral("cfg_HRecCount")] = QString::fromLatin1(c.Count);
        AddAll(c.Added);
        // Raised to 20 before reading so that the load cannot hide surplus entries. With a count
        // of 3 and a, b, c, d added, a stored "a" would now show up as a fourth line.
        store.Settings.Values[QStringLiteral("cfg_HRecCount")] = QStringLiteral("20");
        QStringList expected = c.Expected;
        // Values are stored without outer blanks: " москва " comes back as "москва", so the
        // expected list is trimmed the same way.
        for (QString& e : expected)
            e = e.trimmed();
        EXPECT_EQ(Stored(), expected) << c.Count;
    }
}

TEST(ParamHistory, StoreLayoutAndSeparateOwners)
{
    THistoryStore store;
    AddAll({QStringLiteral("  x  ")});
    AddAll({QStringLiteral("y")}, QStringLiteral("F2"));
    {
        // Same owner and parameter as the first value but another kind; it must not appear in the
        // print form's list.
        TParamHistory h;
        ASSERT_TRUE(h.AddValue(phQuery, QStringLiteral("F1"), QStringLiteral("Дата отчёта"), QStringLiteral("q")));
    }
    EXPECT_EQ(Stored(), QStringList{QStringLiteral("x")});
    EXPECT_EQ(Stored(QStringLiteral("F2")), QStringList{QStringLiteral("y")});
    EXPECT_EQ(Stored(QStringLiteral("F1"), QStringLiteral("Дата отчёта"), phQuery), QStringList{QStringLiteral("q")});

    // Reads the file directly to fix its layout: a part per owner below PRNFRM_PARAMS, with the
    // dates in a collection named after the parameter plus "_DATES". Entry 0 belongs to the newest
    // value.
    TConfigBase base;
    ASSERT_TRUE(base.Open(QStringLiteral("CONFIG.DAT"), false, QString(), 0));
    const int part = base.OpenPath(-1, QStringLiteral("PRNFRM_PARAMS\\F1"), false, false);
    ASSERT_GE(part, 0);
    const int dates = base.OpenCollection(part, QStringLiteral("Дата отчёта_DATES"), false);
    QString date;
    ASSERT_TRUE(base.ReadString(dates, 0, date));
    EXPECT_EQ(date, DateToStr(Date()));
    base.Close();

    // Lowering the count loads only the newest entries.
    AddAll({QStringLiteral("z")});
    // F1 now holds z and x. With a count of 1 the load stops after z.
    store.Settings.Values[QStringLiteral("cfg_HRecCount")] = QStringLiteral("1");
    EXPECT_EQ(Stored(), QStringList{QStringLiteral("z")});
}

TEST(ParamHistory, NonNumericCountRaisesAndUnopenedStoreIsSilent)
{
    {
        THistoryStore store;
        store.Settings.Values[QStringLiteral("cfg_HRecCount")] = QStringLiteral("много");
        TParamHistory h;
        EXPECT_THROW(h.AddValue(phPrintForm, QStringLiteral("F"), QStringLiteral("P"), QStringLiteral("v")),
                     std::exception);
    }
    THistorySettings settings;
    TServiceScope<IConfigParams> scope(&settings);
    // No file can be created below /proc, so opening the store fails and every call below has to
    // cope with a closed one.
    RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), QStringLiteral("/proc/no/such/CONFIG.DAT"));
    TFQPrmHist h;
    EXPECT_FALSE(h.History.IsOpen());
    EXPECT_FALSE(h.AddValue(phPrintForm, QStringLiteral("F"), QStringLiteral("P"), QStringLiteral("v")));
    EXPECT_FALSE(h.LoadHistory(phPrintForm, QStringLiteral("F"), QStringLiteral("P")));
    EXPECT_EQ(h.OpenParamPart(phPrintForm, QStringLiteral("F")), -1);
    // Without a store the value passes through unchanged, including its blanks.
    EXPECT_EQ(h.PickValue(QStringLiteral(" v ")), QStringLiteral(" v "));
    EXPECT_EQ(h.GetLastValue(), QString());
    RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), QString());
}

TEST(ParamHistory, OnlyKnownKindsOpenAPart)
{
    THistoryStore store;
    TParamHistory h;
    // -1 means that no part was opened; a known kind gives an index from 0 up.
    EXPECT_EQ(h.OpenParamPart(3, QStringLiteral("F")), -1);
    EXPECT_GE(h.OpenParamPart(phReport, QStringLiteral("F")), 0);
}

// Stores of one process that have CONFIG.DAT open at once share it: two
// histories kept open (as the dialogs keep theirs) and the user sorts of a
// form read and write in turn, each seeing what the others wrote, and
// nobody is told the file is in use.
TEST(ParamHistory, StoresOfOneProcessTakeTurnsAtConfigDat)
{
    THistoryStore store;
    // Declared before the presenter, whose lambda writes into it by reference.
    QStringList messages;
    TMessageBoxPresenterScope boxes([&](const TMessageBoxRequest& r) {
        messages << r.text;
        return 0;
    });
    const QString param = QStringLiteral("Дата");
    auto sorts = [](const QString& caption) {
        TOrders orders;
        TOrder* o = orders.Add();
        o->Name = OrderUserSort;
        o->Caption = caption;
        o->SetOrderText("A;B DESC");
        orders.SaveUserSorts("ZAKAZ");
    };
    // Requiring exactly one order shows that a second save replaces the first and does not add to
    // it.
    auto sortCaption = [] {
        TOrders back;
        back.LoadUserSorts("ZAKAZ");
        return back.Count() == 1 ? back.GetItem(0)->Caption : QString();
    };
    {
        // Both objects stay open through the whole block, and closing them at its end precedes the
        // checks on disk.
        TParamHistory first;
        TParamHistory second;
        ASSERT_TRUE(first.IsOpen() && second.IsOpen());
        ASSERT_TRUE(first.AddValue(phQuery, QStringLiteral("Q"), param, QStringLiteral("a")));
        ASSERT_TRUE(second.LoadHistory(phQuery, QStringLiteral("Q"), param));
        EXPECT_EQ(Values(second), QStringList{"a"});
        ASSERT_TRUE(second.AddValue(phQuery, QStringLiteral("Q"), param, QStringLiteral("b")));
        ASSERT_TRUE(second.AddValue(phReport, QStringLiteral("R"), param, QStringLiteral("r")));
        sorts(QStringLiteral("Первая"));
        EXPECT_EQ(sortCaption(), QStringLiteral("Первая"));
        ASSERT_TRUE(first.AddValue(phQuery, QStringLiteral("Q"), param, QStringLiteral("c")));
        // The "b" came from the other object, so adding "c" must start from the file's current
        // content and not from the lines this object held before.
        EXPECT_EQ(Values(first), (QStringList{"c", "b", "a"}));
        sorts(QStringLiteral("Вторая"));
        ASSERT_TRUE(second.LoadHistory(phReport, QStringLiteral("R"), param));
        EXPECT_EQ(Values(second), QStringList{"r"});
        ASSERT_TRUE(second.LoadHistory(phQuery, QStringLiteral("Q"), param));
        EXPECT_EQ(Values(second), (QStringList{"c", "b", "a"}));
        ASSERT_TRUE(first.AddValue(phPrintForm, QStringLiteral("P"), param, QStringLiteral("p")));
    }
    // All of it on disk, in a sound file.
    EXPECT_EQ(Stored(QStringLiteral("Q"), param, phQuery), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(Stored(QStringLiteral("R"), param, phReport), QStringList{"r"});
    EXPECT_EQ(Stored(QStringLiteral("P"), param, phPrintForm), QStringList{"p"});
    EXPECT_EQ(sortCaption(), QStringLiteral("Вторая"));
    TConfigBaseFile file;
    ASSERT_TRUE(file.Open(QStringLiteral("CONFIG.DAT"), false, QString(), 0));
    // An empty result means the structure check found nothing to report.
    EXPECT_EQ(file.CheckStructure(), QString());
    file.Close();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}
