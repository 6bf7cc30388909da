// Reading a catalogue's file in parts side by side: every part reads the
// version the base opened, whatever is saved meanwhile.
#include "common/MessageBox.h"
#include "common/Parallel.h"
#include "configbase/ConfigBase.h"
#include "configbase/ConfigBaseFile.h"
#include "database/DatCatalogue.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int Parts = 1200;  // several parts' worth

void Build(const QString& path, const QString& tag)
{
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(path, 512));
    for (int n = 0; n < Parts; ++n) {
        const int part = base.OpenPart(0, QStringLiteral("P%1").arg(n), true);
        const int coll = base.OpenCollection(part, QStringLiteral("C"), true);
        base.WriteString(coll, 1, tag + QString::number(n));
        base.CloseCollection(coll);
        base.ClosePart(part);
    }
    base.Close();
}

std::vector<QString> ReadAllParts(TConfigBase& base, const QString& path, int count = Parts)
{
    std::vector<QString> values(static_cast<std::size_t>(count), QString());
    ReadInParallel(base, path, size_t(count), [&](TConfigBase& from, std::size_t i) {
        const int part = from.OpenPart(0, QStringLiteral("P%1").arg(i), false);
        const int coll = from.OpenCollection(part, QStringLiteral("C"), false);
        from.ReadString(coll, 1, values[i]);
        from.CloseCollection(coll);
        from.ClosePart(part);
    });
    return values;
}

} // namespace

// Another program changes the file while the base is open: it puts a new
// file in its place, or writes the new bytes over the old ones in place (as
// it would a second later). The parts then read the old version throughout,
// or the run is refused with the store's message; never half and half.
TEST(DatCatalogueRead, PartsReadTheVersionTheBaseOpenedOrTheRunIsRefused)
{
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "written in place" : "replaced");
        QTemporaryDir dir;
        QStringList messages;
        TMessageBoxPresenterScope presenter([&](const TMessageBoxRequest& r) {
            messages << r.text;
            return IDOK;
        });
        const QString path = dir.filePath(QStringLiteral("tables.dat"));
        const QString next = dir.filePath(QStringLiteral("next.dat"));
        Build(path, QStringLiteral("old"));
        Build(next, QStringLiteral("new"));
        ASSERT_EQ(QFileInfo(path).size(), QFileInfo(next).size());

        TConfigBase base;
        ASSERT_TRUE(base.OpenReadOnly(true, path, false, QString(), 0));
        std::vector<QString> values = ReadAllParts(base, path);
        for (int n : {0, Parts / 2, Parts - 1})
            EXPECT_EQ(values[size_t(n)], QStringLiteral("old%1").arg(n));

        if (inPlace) {
            QFile from(next), to(path);
            ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::ReadWrite));
            ASSERT_EQ(to.write(from.readAll()), QFileInfo(next).size());
            to.close();
            const QDateTime later = QFileInfo(path).lastModified().addSecs(1);
            ASSERT_TRUE(to.open(QIODevice::ReadWrite) && to.setFileTime(later, QFileDevice::FileModificationTime));
        } else {
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QFile::rename(next, path));
        }
        try {
            values = ReadAllParts(base, path);
            // Every part reads the image the base holds.
            for (int n = 0; n < Parts; ++n)
                EXPECT_EQ(values[size_t(n)], QStringLiteral("old%1").arg(n));
            EXPECT_TRUE(messages.isEmpty());
        } catch (const EAbort&) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0], QStringLiteral("Ошибка при открытии или обработке DAT-файла\n") + path +
                                       QStringLiteral(":\nНарушена целостность раздела."));
        }
        base.Close();
    }
}

namespace {

const char* const SaverVariable = "TALVEK_CATALOGUE_SAVER";
// The catalogue: loads of this size were refused while another
// process saved it.
constexpr int LargeParts = 1700;

// Every step-th part of the file holds the round of the save that wrote it.
constexpr int SavedStep = 100;
void WriteRound(TConfigBaseFile& base, int round, int step)
{
    for (int n = 0; n < LargeParts; n += step) {
        const int part = base.OpenPart(0, QStringLiteral("P%1").arg(n), true);
        const int coll = base.OpenCollection(part, QStringLiteral("C"), true);
        base.WriteString(coll, 1, QString::number(round));
        base.CloseCollection(coll);
        base.ClosePart(part);
    }
}

}  // namespace

// The other process: saves the catalogue round after round; prints how many
// of its saves were refused.
TEST(DatCatalogueRead, DISABLED_Saver)
{
    const QStringList args = qEnvironmentVariable(SaverVariable).split(u'|');
    ASSERT_EQ(args.size(), 2);
    const int rounds = args[1].toInt();
    int refused = 0;
    TMessageBoxPresenterScope presenter([&](const TMessageBoxRequest&) { return IDOK; });
    for (int round = 1; round <= rounds; ++round) {
        TConfigBaseFile base;
        try {
            if (!base.Open(args[0], false, QString(), 0) || base.IsReadOnly()) {
                ++refused;
                continue;
            }
            WriteRound(base, round, SavedStep);
            base.Close();
        } catch (const std::exception&) {
            ++refused;
        }
    }
    std::printf("refused saves: %d\n", refused);
}

// One process saves a large catalogue over and over while this one loads it
// side by side: every load reads one version whole, none is refused, and no
// save is kept out.
TEST(DatCatalogueRead, LoadsWhileAnotherProcessSaves)
{
    // 400 saves rather than a thousand keep the test to some twenty-five
    // seconds; before, nearly every load of this size met a save.
    constexpr int Rounds = 400;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tables.dat"));
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Create(path, 512));
        WriteRound(base, 0, 1);
        base.Close();
    }
    QProcess saver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    env.insert(QString::fromLatin1(SaverVariable), path + u'|' + QString::number(Rounds));
    saver.setProcessEnvironment(env);
    saver.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DatCatalogueRead.DISABLED_Saver")});
    ASSERT_TRUE(saver.waitForStarted(10000));

    QStringList messages;
    TMessageBoxPresenterScope presenter([&](const TMessageBoxRequest& r) {
        messages << r.text;
        return IDOK;
    });
    int loads = 0, refused = 0, mixed = 0;
    while (saver.state() != QProcess::NotRunning || loads == 0) {
        ++loads;
        TConfigBase base;
        try {
            if (!base.OpenReadOnly(true, path, false, QString(), 0)) {
                ++refused;
                continue;
            }
            const std::vector<QString> values = ReadAllParts(base, path, LargeParts);
            for (int n = SavedStep; n < LargeParts; n += SavedStep)
                if (values[size_t(n)] != values[0])
                    ++mixed;
            base.Close();
        } catch (const EAbort&) {
            ++refused;
        }
        saver.waitForFinished(0);
    }
    ASSERT_TRUE(saver.state() == QProcess::NotRunning || saver.waitForFinished(60000));
    const QByteArray out = saver.readAllStandardOutput();
    EXPECT_TRUE(out.contains("refused saves: 0")) << out.toStdString() << saver.readAllStandardError().toStdString();
    EXPECT_EQ(refused, 0) << "of " << loads << " loads; " << messages.join(u'\n').toStdString();
    EXPECT_EQ(mixed, 0) << "of " << loads << " loads";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_GT(loads, 10);
}
