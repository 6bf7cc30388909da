// Telling the kinds of files apart before anything is written into one.
#include "platform/Exception.h"
#include "platform/FileKind.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class FileKindTest : public ::testing::Test {
protected:
    // Returns the full path. The local QFile closes when the function returns, so the bytes are on
    // disk before the caller looks at them.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(FileKindTest, KindsAreToldFromTheFirstBytes)
{
    QDir(dir.path()).mkdir("folder");
    // Binary samples carry their length because they contain zero bytes. The ELF literal is split
    // after \x7f, since the E would otherwise be read as one more hex digit. In cb.txt the third
    // byte is the character 2, not the value 2 of the DAT sample.
    const struct {
        const char* name;
        QByteArray bytes;
        TFileKind kind;
    } cases[] = {
        {"TBLMAN.DAT", QByteArray("CB\x02\x00\x80\x00\x01\x00\x00\x00", 10), TFileKind::Dat},
        {"main.cfg", "; paths\r\n[DATPATH]\r\nDB1=paths.ini\r\n", TFileKind::Configuration},
        {"paths.ini", "[NAME]\nTBLMAN.DAT=Таблицы\n[PATH]\nTBLMAN.DAT=dat\\\n", TFileKind::Configuration},
        {"Protocol.txt", "Перечень измененных объектов и свойств\nТаблица X: добавлен.\n", TFileKind::Text},
        {"lines.txt", "a=b\nc=d\n", TFileKind::Text},  // key lines without a section
        {"empty.cfg", "", TFileKind::Empty},
        {"other.bin", QByteArray("\x7f" "ELF\x02\x01\x00", 7), TFileKind::Other},
        // Text that merely begins like a DAT header is text.
        {"cb.txt", "CB2 is a name\n", TFileKind::Text},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectFileKind(Write(c.name, c.bytes)), c.kind) << c.name;
    // A folder and a missing path are answers of their own and raise no error.
    EXPECT_EQ(DetectFileKind(dir.filePath("folder")), TFileKind::Folder);
    EXPECT_EQ(DetectFileKind(dir.filePath("gone.cfg")), TFileKind::Missing);
}

TEST_F(FileKindTest, AWriteIsRefusedOverAnotherKindAndAllowedOverItsOwn)
{
    QDir(dir.path()).mkdir("folder");
    const QString dat = Write("TBLMAN.DAT", QByteArray("CB\x02\x00\x80\x00\x01\x00\x00\x00", 10));
    const QString cfg = Write("main.cfg", "[DATPATH]\r\nDB1=a.ini\r\n");
    const QString prot = Write("Protocol.txt", "строка протокола\n");
    const QString empty = Write("new.cfg", "");
    // Writing is allowed over the same kind, over an empty file and where no file exists yet. A
    // folder or a file of another kind is refused.
    const struct {
        QString path;
        TFileKind writes;
        bool allowed;
    } cases[] = {
        {dat, TFileKind::Configuration, false},
        {dat, TFileKind::Text, false},
        {cfg, TFileKind::Text, false},
        {cfg, TFileKind::Dat, false},
        {prot, TFileKind::Configuration, false},
        {dir.filePath("folder"), TFileKind::Configuration, false},
        {cfg, TFileKind::Configuration, true},
        {prot, TFileKind::Text, true},
        {empty, TFileKind::Configuration, true},
        {dir.filePath("missing.cfg"), TFileKind::Configuration, true},
    };
    for (const auto& c : cases) {
        if (c.allowed) {
            EXPECT_NO_THROW(CheckWriteTarget(c.path, c.writes)) << c.path.toStdString();
            continue;
        }
        try {
            CheckWriteTarget(c.path, c.writes);
            // ADD_FAILURE records the case and lets the loop go on, where FAIL would end the test
            // at the first one.
            ADD_FAILURE() << "allowed: " << c.path.toStdString();
        } catch (const Exception& e) {
            // The message has to name the path; the words for the kind found, which follow this
            // beginning, are not compared.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Файл ") + c.path + QStringLiteral(" не записан: это ")))
                << e.Message().toStdString();
        }
    }
}

}  // namespace
