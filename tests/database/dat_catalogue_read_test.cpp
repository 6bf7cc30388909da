// Reading a catalogue's file in parts side by side: every part reads the
// version the base opened, and a file replaced meanwhile is refused.
#include "common/MessageBox.h"
#include "common/Parallel.h"
#include "configbase/ConfigBase.h"
#include "configbase/ConfigBaseFile.h"
#include "database/DatCatalogue.h"
#include "platform/Exception.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

std::vector<QString> ReadAllParts(TConfigBase& base, const QString& path)
{
    std::vector<QString> values(Parts);
    ReadInParallel(base, path, Parts, [&](TConfigBase& from, std::size_t i) {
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
            // Read by the base alone, from the image it holds.
            EXPECT_LT(ParallelThreads(), 2);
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
