// Archives in memory: a changed one written anew apart from the bytes it was
// read from, whatever its shape, and parts read within what memory allows.
#include "../ChildAnswer.h"
#include "../HugeClaim.h"

#include "platform/Zip.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

QByteArray PartBytes(int i)
{
    return QByteArray(300 + i, char('a' + i));
}

// An archive of that many parts, each packed by the method.
QByteArray Archive(int parts, zip_int32_t method)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("a.zip")));
    std::vector<QByteArray> contents;
    for (int i = 0; i < parts; ++i)
        contents.push_back(PartBytes(i));
    int error = 0;
    zip_t* zip = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (int i = 0; i < parts; ++i) {
        const QByteArray name = "part" + QByteArray::number(i) + ".xml";
        zip_source_t* source = zip_source_buffer(zip, contents[size_t(i)].constData(), zip_uint64_t(contents[size_t(i)].size()), 0);
        const zip_int64_t index = zip_file_add(zip, name.constData(), source, 0);
        zip_set_file_compression(zip, zip_uint64_t(index), method, 0);
    }
    zip_close(zip);
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The archive's parts by name, in its order.
std::vector<std::pair<QByteArray, QByteArray>> Parts(const QByteArray& bytes)
{
    std::vector<std::pair<QByteArray, QByteArray>> parts;
    TZipBuffer zip(bytes, ZIP_RDONLY | ZIP_CHECKCONS);
    if (!zip.Archive())
        return parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip.Archive(), 0); ++i)
        parts.emplace_back(zip_get_name(zip.Archive(), zip_uint64_t(i), 0),
                           ReadZipPart(zip.Archive(), zip_uint64_t(i), zip.Size()).Bytes);
    return parts;
}

// A part replaced in an archive read from memory: stored or deflated, the
// changed part first, in the middle or last, one part or many. The archive
// is written anew into bytes of its own; the bytes it was read from stay as
// they were, never written over or freed (libzip's own buffer, written back
// with only its last stored part changed, freed memory of its caller's).
TEST(Zip, AChangedArchiveIsWrittenApartFromTheBytesItWasReadFrom)
{
    struct Case {
        const char* What;
        zip_int32_t Method;
        int Parts;
        int Changed;  // -1: none
    };
    const Case cases[] = {
        {"stored, its one part", ZIP_CM_STORE, 1, 0},
        {"deflated, its one part", ZIP_CM_DEFLATE, 1, 0},
        {"stored, the first of three", ZIP_CM_STORE, 3, 0},
        {"stored, the middle one", ZIP_CM_STORE, 3, 1},
        {"stored, the last one", ZIP_CM_STORE, 3, 2},
        {"deflated, the first of three", ZIP_CM_DEFLATE, 3, 0},
        {"deflated, the middle one", ZIP_CM_DEFLATE, 3, 1},
        {"deflated, the last one", ZIP_CM_DEFLATE, 3, 2},
        {"stored, none changed", ZIP_CM_STORE, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QByteArray bytes = Archive(c.Parts, c.Method);
        ASSERT_FALSE(bytes.isEmpty());
        const QByteArray copy(bytes.constData(), bytes.size());
        const QByteArray changed = "changed " + QByteArray(c.What);
        QByteArray written;
        {
            // The archive shares the test's bytes: written over, they would
            // change here too; freed, the sanitizers and valgrind tell.
            TZipBuffer zip(bytes, 0);
            ASSERT_NE(zip.Archive(), nullptr);
            if (c.Changed >= 0) {
                const QByteArray name = "part" + QByteArray::number(c.Changed) + ".xml";
                zip_source_t* source =
                    zip_source_buffer(zip.Archive(), changed.constData(), zip_uint64_t(changed.size()), 0);
                ASSERT_GE(zip_file_add(zip.Archive(), name.constData(), source, ZIP_FL_OVERWRITE), 0);
            }
            ASSERT_TRUE(zip.Close()) << ZipErrorText(zip.Error()).toStdString();
            ASSERT_TRUE(zip.Written(written));
        }
        EXPECT_EQ(bytes, copy);
        if (c.Changed < 0)
            EXPECT_EQ(written, bytes);
        const auto parts = Parts(written);
        ASSERT_EQ(int(parts.size()), c.Parts);
        for (int i = 0; i < c.Parts; ++i) {
            EXPECT_EQ(parts[size_t(i)].first, "part" + QByteArray::number(i) + ".xml");
            EXPECT_EQ(parts[size_t(i)].second, i == c.Changed ? changed : PartBytes(i)) << i;
        }
    }
}

// A part is bound by what memory the process may still take, besides the
// archive's size: under 400 MB of address space more than it holds, a
// stored part of 64 MB is refused unread; the new archive that cannot be
// held is told in the user's words. In a child process, not under the
// address sanitizer (whose shadow memory suits no such bound).
TEST(Zip, MemoryBoundsAPart)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "no address-space bound under the address sanitizer";
#endif
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("large.zip")));
    const QByteArray large(64 << 20, 'x');
    int error = 0;
    zip_t* archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    const zip_int64_t index = zip_file_add(
        archive, "large.xml", zip_source_buffer(archive, large.constData(), zip_uint64_t(large.size()), 0), 0);
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    ASSERT_EQ(zip_close(archive), 0);
    QFile file(QFile::decodeName(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    {
        // Unbound (a machine with some memory free), it is read whole.
        TZipBuffer zip(bytes, ZIP_RDONLY);
        ASSERT_GT(ZipPartBound(), qint64(large.size()));
        EXPECT_EQ(ReadZipPart(zip.Archive(), 0, zip.Size()).Result, TZipPart::Whole);
    }
    const TChildAnswer child = AnswerOfAChild([&] {
        QByteArray answer;
        const TMemoryBound bound(rlim_t(400) << 20);
        answer += QByteArray::number(MemoryLeft() <= (qint64(400) << 20)) + ' ';
        answer += QByteArray::number(ZipPartBound() <= (qint64(50) << 20)) + ' ';
        TZipBuffer zip(bytes, 0);
        TZipPart part = ReadZipPart(zip.Archive(), 0, zip.Size());
        answer += QByteArray::number(part.Result) + ' ' + QByteArray::number(part.Bytes.size()) + ' ';
        answer += QByteArray::number(OversizeZipPart(zip.Archive(), zip.Size()).Result) + '\n';
        // A copy of the large part written anew: more than the bound leaves.
        zip_source_t* source = zip_source_buffer(zip.Archive(), bytes.constData() + 100, zip_uint64_t(large.size()), 0);
        zip_file_add(zip.Archive(), "copy.xml", source, 0);
        zip_set_file_compression(zip.Archive(), 1, ZIP_CM_STORE, 0);
        const TMemoryBound tighter(rlim_t(96) << 20);
        if (!zip.Close())
            answer += ZipErrorText(zip.Error()).toUtf8();
        return answer;
    });
    EXPECT_TRUE(child.ExitedNormally()) << child.Status;
    EXPECT_EQ(QString::fromUtf8(child.Answer),
              QStringLiteral("1 1 %1 0 %1\nНедостаточно памяти.").arg(int(TZipPart::OverBound)));
}

}  // namespace
