// Files in records on a real Firebird: every operation on a BLOB field and
// on a side-table field, the side tables' keys, what a read-only grid
// offers, a first block filled to the last byte, and stored names that try
// to leave the target folder or be run.
#include "LoggedWarnings.h"
#include "SideTableFixture.h"

#include "common/ChoiceRequest.h"
#include "database/PrivateDir.h"
#include "tables/FileFields.h"
#include "tables/SideTables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Returns nothing because ASSERT_TRUE needs a void function. An older file of the same name is cut
// to zero length first, and the bytes are flushed when f goes out of scope.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The names in the folder whose rights or other attributes were changed
// while `run` ran.
QStringList AttributesChangedIn(const QString& folder, const std::function<void()>& run)
{
    // Non-blocking, so that the read loop ends once the queue is empty instead of waiting for
    // further events.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Without a watch the answer is a list with one entry, so a test expecting no changes fails
    // instead of passing unchecked.
    if (watch < 0 || ::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_ATTRIB) < 0)
        return {QStringLiteral("no watch")};
    // The watch is in place before the run. The kernel queues the events meanwhile, and they are
    // read afterwards.
    run();
    QStringList names;
    // The bytes are read as inotify_event structures, hence the alignment.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (const char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // A length of zero means the event concerns the watched folder itself and no name
            // follows.
            names << (event->len ? QFile::decodeName(event->name) : QStringLiteral("the folder"));
            // Events vary in size: a fixed head and then as many name bytes as len says. Stepping
            // by the head alone would land in the middle of a name.
            at += sizeof(inotify_event) + event->len;
        }
    ::close(watch);
    return names;
}

TEST(FileFieldNames, PlaceTagsAndStoredNames)
{
    struct TTag {
        const char* Place;
        const char* Tag;
        bool Has;
    };
    // The tag has to be the whole text after a single "@", in any letter case. "DOC@IXFILE" merely
    // ends like the tag, "XFILE" has no "@" and "A@B@XFILE" has two. The part before the sign may
    // be empty.
    for (const TTag& c : {TTag{"DOC@XFILE", "XFILE", true}, TTag{"doc@xfile", "XFILE", true},
                          TTag{"DOC@IXFILE", "XFILE", false}, TTag{"XFILE", "XFILE", false},
                          TTag{"A@B@XFILE", "XFILE", false}, TTag{"@IXFILE", "IXFILE", true}})
        EXPECT_EQ(HasPlaceTag(c.Place, c.Tag), c.Has) << c.Place;

    struct TName {
        const char* Stored;
        const char* Kept;  // empty: refused
    };
    // What counts is the part after the last slash, backslash or drive colon, on any system:
    // "D:x.txt" gives "x.txt". If that part is empty, is one or two dots or has a control
    // character, the name is refused.
    const TName names[] = {
        {"отчет.docx", "отчет.docx"},
        {"../../evil.txt", "evil.txt"},
        {"..\\..\\evil.txt", "evil.txt"},
        {"C:\\Windows\\system.ini", "system.ini"},
        {"D:x.txt", "x.txt"},
        {"/etc/passwd", "passwd"},
        {"dir/", ""},
        {"..", ""},
        {".", ""},
        {"", ""},
        {"a\tb", ""},
    };
    for (const TName& c : names) {
        if (*c.Kept) {
            EXPECT_EQ(SafeStoredFileName(QString::fromUtf8(c.Stored)), QString::fromUtf8(c.Kept)) << c.Stored;
        } else {
            EXPECT_THROW(SafeStoredFileName(QString::fromUtf8(c.Stored)), Exception) << c.Stored;
        }
    }
    // Decided by the extension alone and without regard to case. A program stored as "noext"
    // passes this check; OpenFieldFile looks at the first bytes as well.
    for (const char* program : {"run.exe", "x.BAT", "s.sh", "a.desktop", "p.py", "m.msi"})
        EXPECT_TRUE(IsProgramFileName(program)) << program;
    for (const char* document : {"a.pdf", "b.docx", "c.txt", "noext"})
        EXPECT_FALSE(IsProgramFileName(document)) << document;
}

class SideTables_ : public sidetables::TSideFixture {
protected:
    // The table F is open on its first record before each test body starts.
    SideTables_() { OpenF(Table); }
    // The argument is a C text, so the content ends at its first zero byte.
    TMValue Picture(const char* bytes)
    {
        TBlobValue blob;
        blob.SetData(bytes);
        return TMValue(blob);
    }
    TXTable Table;
};

TEST_F(SideTables_, NumericKeysFollowTheLargest)
{
    TField* pic = Table.FieldByName("PIC");
    // WritePicture stores the picture in the side table F_G and puts the row's key into the given
    // field; the key reaches F with the Post that follows.
    WritePicture("F", Picture("один"), pic);
    Table.Post();
    EXPECT_EQ(pic->AsInteger(), 1) << "an empty side table starts at 1";
    EXPECT_EQ(ScalarOf("SELECT COUNT(*) FROM F_G WHERE GID = 1").toInt(), 1);
    // Leaves gaps between 1, 7 and 12. The next key must be 13, one past the largest, and not a
    // free number in a gap.
    Db.Exec("INSERT INTO F_G (GID) VALUES (7)");
    Db.Exec("INSERT INTO F_G (GID) VALUES (12)");
    Table.Next();
    WritePicture("F", Picture("два"), pic);
    Table.Post();
    EXPECT_EQ(pic->AsInteger(), 13);
    TMValue read;
    ReadPicture("F", TMValue(13), read);
    EXPECT_EQ(read.AsBlob().Data(), QByteArray("два"));
    // A second write goes into the same row.
    WritePicture("F", Picture("снова"), pic);
    Table.Post();
    EXPECT_EQ(pic->AsInteger(), 13);
    ReadPicture("F", TMValue(13), read);
    EXPECT_EQ(read.AsBlob().Data(), QByteArray("снова"));
}

TEST_F(SideTables_, CharacterKeysAreTheNextFreeDigitText)
{
    // NAME is a text field and serves as the holder of the character key of C_G.
    TField* key = Table.FieldByName("NAME");
    struct TCase {
        std::vector<const char*> Rows;
        const char* Expected;
        const char* Why;
    };
    // The new key follows the largest one made of digits. After "00041" and "00043" comes "00044",
    // so the gap at 42 is not filled, and "ABCDE" is passed over although it sorts after the
    // digits.
    const TCase cases[] = {
        {{}, "    2", "no rows: 2 padded with blanks"},
        {{"00041", "00042"}, "00043", "leading zeros keep the width"},
        {{"00041", "00043", "ABCDE"}, "00044", "letters are passed over"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        Db.Exec("DELETE FROM C_G");
        for (const char* row : c.Rows)
            Db.Exec(QStringLiteral("INSERT INTO C_G (GKEY) VALUES ('%1')").arg(row));
        Table.Edit();
        // A key left in the field would point to an existing row, so it is cleared to force the
        // search for a new one.
        key->Clear();
        WritePicture("C", Picture("x"), key);
        // The key is in the field before any Post, so the record can be cancelled and F stays
        // unchanged for the next case.
        EXPECT_EQ(key->AsString(), c.Expected);
        Table.Cancel();
    }
    // A one-character key with every digit taken.
    Db.Exec("DELETE FROM C_G");
    for (int i = 1; i <= 9; ++i)
        Db.Exec(QStringLiteral("INSERT INTO C_G (GKEY) VALUES ('%1')").arg(i));
    // The width is taken from the catalogue's description, so changing it there is enough and the
    // column in the database stays as it is. After 9 comes 10, which does not fit one character.
    GlobalTblMan().GetTblInfo("C_G")->Fields.GetItem(0)->Length = 1;
    Table.Edit();
    key->Clear();
    try {
        WritePicture("C", Picture("x"), key);
        ADD_FAILURE() << "no free key";
    } catch (const Exception& e) {
        // The message names the side table and its key field, not the field of the record the
        // picture was meant for.
        EXPECT_EQ(e.Message(), "Ошибка при записи изображения в таблицу C_G:\n не удалось подобрать свободное значение поля GKEY");
    }
    Table.Cancel();
}

TEST_F(SideTables_, ServerKeysAreReadBackIntoTheRecord)
{
    TField* pic = Table.FieldByName("PIC");
    WritePicture("S", Picture("a"), pic);
    Table.Post();
    // The server hands out this key, so its value is not fixed in advance. The test asks only that
    // it is positive, that its row exists and that the next one is greater by one.
    const int first = pic->AsInteger();
    EXPECT_GT(first, 0);
    EXPECT_EQ(ScalarOf(QStringLiteral("SELECT COUNT(*) FROM S_G WHERE GID = %1").arg(first)).toInt(), 1);
    Table.Next();
    WritePicture("S", Picture("b"), pic);
    Table.Post();
    EXPECT_EQ(pic->AsInteger(), first + 1);
}

TEST_F(SideTables_, EmptyPicturesMissingRowsAndEmptyKeys)
{
    TField* pic = Table.FieldByName("PIC");
    // A key whose row is gone gets a new key and a new row.
    Db.Exec("UPDATE F SET PIC = 5 WHERE ID = 1");
    Table.Requery();
    WritePicture("F", Picture("новое"), pic);
    Table.Post();
    // The lost key 5 is not used again: the side table is empty, so numbering starts at 1.
    EXPECT_EQ(pic->AsInteger(), 1);
    EXPECT_EQ(ScalarOf("SELECT COUNT(*) FROM F_G").toInt(), 1);
    // An empty picture deletes the row and clears the key.
    WritePicture("F", TMValue(), pic);
    Table.Post();
    EXPECT_TRUE(pic->IsNull());
    EXPECT_EQ(ScalarOf("SELECT COUNT(*) FROM F_G").toInt(), 0);
    // Without a key nothing happens; an empty key is read without the catalogue.
    WritePicture("F", TMValue(), pic);
    // The record is not even put into edit state when there is neither a picture nor a key.
    EXPECT_EQ(Table.State(), dsBrowse);
    // Filled beforehand to show that reading an empty key clears the result and does not leave the
    // old picture in it.
    TMValue read = Picture("old");
    ReadPicture("NO_SUCH_TABLE", TMValue(QString()), read);
    EXPECT_TRUE(read.AsBlob().IsEmpty());
    // With a real key the side table has to be looked up, and an unknown name is an error.
    EXPECT_THROW(ReadPicture("NO_SUCH_TABLE", TMValue(1), read), Exception);
}

class FileFields_ : public SideTables_ {
protected:
    FileFields_()
    {
        // The private folder must exist before a file can be opened from a field. It lies under
        // Dir, and the destructor releases it while Dir is still there.
        Private.Setup();
        Source = Dir.path() + "/отчет.pdf";
        Write(Source, Content);
        Target = Dir.path() + "/out/";
        QDir().mkpath(Target);
    }
    ~FileFields_() override { Private.Release(); }
    // Stored content written past the program, as another client might.
    void StoreRaw(const QByteArray& content, int id = 1)
    {
        TQuery q;
        q.DatabaseName = Db.Alias;
        q.SetSQL(QStringLiteral("UPDATE F SET DOC = :d WHERE ID = %1").arg(id));
        // Bound as a blob so that zero bytes get through. The tests use this to store a name, a
        // zero byte and the content in a form the program itself might not write.
        q.ParamByName("d")->SetTyped(ftBlob, content);
        q.ExecSQL();
    }

    QTemporaryDir Dir;
    // Takes its path from Dir and so must be declared after it.
    TPrivateDir Private{Dir.path()};
    TServiceScope<TPrivateDir> privateScope{&Private};
    QString Source;
    QString Target;
    // Contains a zero byte of its own. The stored name also ends with one, so this shows that only
    // the first zero divides name and content.
    QByteArray Content = QByteArray("%PDF-1.4\n") + QByteArray(3000, 'z') + QByteArray(1, '\0') + "tail";
    QStringList Opened;
    // Records the path instead of starting another program.
    THookScope<IFileOpenRequest> opener{[this](const QString& path) { Opened << path; }};
    QList<TChoiceQuestion> Asked;
    // The answer to each choice; with -1 AskFileOperation returns -1.
    int Pick = -1;
    THookScope<IChoiceRequest> choice{[this](const TChoiceQuestion& q) {
        Asked << q;
        return Pick;
    }};
};

TEST_F(FileFields_, EveryOperationOnBothKindsOfField)
{
    // DOC keeps the file in the record itself, PIC keeps a key to a row of F_G. Callers must not
    // notice the difference.
    for (const char* name : {"DOC", "PIC"}) {
        SCOPED_TRACE(name);
        TField* field = Table.FieldByName(name);
        Table.First();
        RunFileOperation(Table, field, foLoad, Source);
        EXPECT_EQ(Table.State(), dsBrowse) << "posted";
        // Makes the steps below work on what the server holds and not on the record in memory.
        Table.Requery();
        field = Table.FieldByName(name);

        RunFileOperation(Table, field, foExtract, Target);
        EXPECT_EQ(Bytes(Target + "отчет.pdf"), Content);
        // Removed so that the next field cannot pass on the file extracted for the first one.
        QFile::remove(Target + "отчет.pdf");

        RunFileOperation(Table, field, foOpen, QString());
        ASSERT_EQ(Opened.size(), 1);
        // The file is opened from a copy in the private folder, not from a place the user chose,
        // and the copy must not be executable.
        EXPECT_TRUE(Opened[0].startsWith(Private.PrivateDir)) << Opened[0].toStdString();
        EXPECT_EQ(Bytes(Opened[0]), Content);
        EXPECT_FALSE(QFileInfo(Opened[0]).isExecutable());
        Opened.clear();

        RunFileOperation(Table, field, foDelete, QString());
        EXPECT_EQ(Table.State(), dsBrowse);
        try {
            ExtractFieldFile(field, Target, Table);
            ADD_FAILURE() << "the file is gone";
        } catch (const Exception& e) {
            // The message names the field, so a failed delete would show for DOC and PIC
            // separately.
            EXPECT_EQ(e.Message(), QStringLiteral("В поле '%1' нет файла").arg(name));
        }
    }
    // Deleting the file behind PIC takes its row out of the side table too and does not only clear
    // the key.
    EXPECT_EQ(ScalarOf("SELECT COUNT(*) FROM F_G").toInt(), 0);
}

// The copy handed to the opener lies under a name of the program's own:
// whatever stands there (a link, relative, absolute or dangling, or an
// empty folder) gives way to a new file, and the file a link names keeps
// its bytes and its rights. The copy is the user's alone and not to be run
// from its first moment: made so, its rights never changed afterwards (by
// its name, which another could have taken meanwhile).
TEST_F(FileFields_, TheOpenedCopyNeverGoesThroughWhatStandsUnderItsName)
{
    TField* doc = Table.FieldByName("DOC");
    RunFileOperation(Table, doc, foLoad, Source);
    Table.Requery();
    doc = Table.FieldByName("DOC");
    QTemporaryDir outside;
    const QString letter = outside.filePath("letter.txt"), missing = outside.filePath("missing.txt");
    // The copy's name can be foretold, the private folder plus the stored file name, and that is
    // what lets the cases put something there first.
    const QString copy = Private.PrivateDir + "отчет.pdf";
    const QByteArray kept("a letter of the user's own");
    auto link = [&](const QString& to) { ASSERT_TRUE(QFile::link(to, copy)); };
    const struct {
        const char* Name;
        std::function<void()> Plant;
    } cases[] = {
        {"nothing", [] {}},
        {"relative link", [&] { link(QDir(Private.PrivateDir).relativeFilePath(letter)); }},
        {"absolute link", [&] { link(letter); }},
        {"dangling link", [&] { link(missing); }},
        {"empty folder", [&] { ASSERT_TRUE(QDir().mkdir(copy)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Written anew for each case, so that damage done in one case cannot hide in the next.
        Write(letter, kept);
        const QFile::Permissions rights = QFileInfo(letter).permissions();
        c.Plant();
        Opened.clear();
        QStringList changed;
        // The whole opening runs under the watch. A change of rights that was undone again would
        // still be listed, which a look at the final rights could not show.
        EXPECT_NO_THROW(changed = AttributesChangedIn(Private.PrivateDir, [&] { OpenFieldFile(doc, Table); }));
        EXPECT_EQ(changed, QStringList());
        EXPECT_EQ(Opened, QStringList{copy});
        // Checked before the stat below, which follows links and would otherwise describe the file
        // at the other end.
        EXPECT_FALSE(QFileInfo(copy).isSymLink());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
        // The mask drops the file type and keeps the rights with the special bits: reading and
        // writing for the owner and nothing else.
        EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
        EXPECT_EQ(Bytes(copy), Content);
        EXPECT_EQ(Bytes(letter), kept);
        EXPECT_EQ(QFileInfo(letter).permissions(), rights);
        // Writing through the dangling link would have created this file.
        EXPECT_FALSE(QFileInfo::exists(missing));
        // Two calls because either a file or a folder may be lying there; the next case needs the
        // name free.
        QFile::remove(copy);
        QDir().rmdir(copy);
    }
}

// A file the system does not let be read, or a folder that does not take
// the extracted file: the file named and the reason in Russian, the
// system's English words in the log, the record as it was.
TEST_F(FileFields_, AFileTheSystemRefusesIsToldInRussian)
{
    const QString missing = Dir.path() + "/нет.pdf";
    // The common opening of both load messages; the path and the reason follow it.
    const QString fault =
        "Файл не может быть открыт по указанному пути.\nУбедитесь, что файл не используется другой программой\n\n";
    const struct {
        const char* What;
        int Operation;
        QString Path;
        QString Message;
        const char* Logged;  // the system's words, when Qt names the cause
    } cases[] = {
        {"a file not there", foLoad, missing,
         fault + QStringLiteral("Файл \"%1\" не читается: Файл или папка не найдены.").arg(missing),
         "No such file or directory"},
        {"a folder", foLoad, Dir.path() + "/out",
         fault + QStringLiteral("Файл \"%1\" не читается: Это папка, а не файл.").arg(Dir.path() + "/out"), ""},
        {"a folder not there", foExtract, Dir.path() + "/нет/", "", nullptr},
    };
    for (const char* name : {"DOC", "PIC"}) {
        Table.First();
        // A good file is stored first, so that each refused operation has something it could
        // spoil.
        RunFileOperation(Table, Table.FieldByName(name), foLoad, Source);
        Table.Requery();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.What);
            // Built anew for each case, before the operation, so the text checked belongs to this
            // failure.
            TLoggedWarnings log;
            QString message;
            try {
                RunFileOperation(Table, Table.FieldByName(name), c.Operation, c.Path);
                ADD_FAILURE() << "done";
            } catch (const Exception& e) {
                message = e.Message();
            }
            if (c.Message.isEmpty())
                EXPECT_TRUE(message.endsWith(QStringLiteral("Папка не найдена."))) << message.toStdString();
            else
                EXPECT_EQ(message, c.Message);
            // A null means the case makes no demand on the log.
            if (c.Logged)
                EXPECT_TRUE(log.Text().contains(QLatin1String(c.Logged))) << log.Text().toStdString();
            Table.Requery();
            // Extracts the stored file after each failure and compares every byte with the one
            // loaded at the start.
            EXPECT_EQ(Bytes(ExtractFieldFile(Table.FieldByName(name), Target, Table)), Content) << "kept";
        }
    }
}

// The stored name is in code page 1251: a character it lacks as its
// nearest one; a name with no nearest character is refused before the file
// is read, and the stored file stays.
TEST_F(FileFields_, StoredFileNamesTakeTheNearestCharacterOrAreRefused)
{
    TField* doc = Table.FieldByName("DOC");
    // The code page has no "é" but does have "№", so only the accented letters change: "Résumé №
    // 1.txt" is stored as "Resume № 1.txt".
    const QString fitted = Dir.path() + QStringLiteral("/Résumé № 1.txt");
    Write(fitted, "text");
    RunFileOperation(Table, doc, foLoad, fitted);
    Table.Requery();
    doc = Table.FieldByName("DOC");
    EXPECT_EQ(ExtractFieldFile(doc, Target, Table), Target + QStringLiteral("Resume № 1.txt"));
    EXPECT_EQ(Bytes(Target + QStringLiteral("Resume № 1.txt")), "text");

    const QString refused = Dir.path() + QStringLiteral("/отчет中.pdf");
    Write(refused, Content);
    try {
        RunFileOperation(Table, doc, foLoad, refused);
        ADD_FAILURE() << "done";
    } catch (const Exception& e) {
        // The message names the file and the very character that stopped it, so the user knows
        // what to rename.
        EXPECT_EQ(e.Message(), QStringLiteral("Имя файла: 'отчет中.pdf' содержит знак '中', которого нет в кодировке CP1251"));
    }
    Table.Requery();
    // Taken away so that the last extraction has to write the file again from what is stored.
    QFile::remove(Target + QStringLiteral("Resume № 1.txt"));
    EXPECT_EQ(ExtractFieldFile(Table.FieldByName("DOC"), Target, Table), Target + QStringLiteral("Resume № 1.txt"));
}

TEST_F(FileFields_, TheOperationsOffered)
{
    TField* doc = Table.FieldByName("DOC");
    // The order matters: the two operations that only read come first, so a read-only case offers
    // the first two of the same list.
    const QStringList all{"Открыть файл", "Выгрузить файл на диск", "Загрузить файл в БД", "Удалить файл"};
    struct TCase {
        bool FieldReadOnly, GridGiven, GridReadOnly, ColumnReadOnly, TableReadOnly;
        int Offered;
    };
    // A read-only field, grid or column each cuts the offer to two. A read-only table counts only
    // when a grid is given: the fifth case offers two, the sixth, without a grid, all four.
    const TCase cases[] = {
        {false, false, false, false, false, 4}, {true, false, false, false, false, 2},
        {false, true, true, false, false, 2},   {false, true, false, true, false, 2},
        {false, true, false, false, true, 2},   {false, false, false, false, true, 4},
    };
    for (const TCase& c : cases) {
        doc->ReadOnly = c.FieldReadOnly;
        Table.ReadOnly = c.TableReadOnly;
        TFileGridAccess grid{c.GridReadOnly, c.ColumnReadOnly};
        Asked.clear();
        // A null stands for a call from outside a grid. Nothing is picked, so -1 comes back and no
        // operation is started.
        EXPECT_EQ(AskFileOperation(doc, c.GridGiven ? &grid : nullptr), -1);
        ASSERT_EQ(Asked.size(), 1);
        EXPECT_EQ(Asked[0].Caption, "Файл");
        EXPECT_EQ(Asked[0].Selected, 0);
        EXPECT_EQ(Asked[0].Items, all.mid(0, c.Offered));
    }
    doc->ReadOnly = false;
    Table.ReadOnly = false;
    // Two file fields: the user picks by description.
    QStringList offered;
    // The prompt is put after the items, so one comparison covers both. The answer 1 is the
    // position in the list counted from 0, which is PIC.
    THookScope<IFileFieldListRequest> list{[&](const QStringList& items, const QString& prompt) {
        offered = items;
        offered << prompt;
        return 1;
    }};
    EXPECT_EQ(ChooseFileField(Table), Table.FieldByName("PIC"));
    EXPECT_EQ(offered, (QStringList{"Документ", "Скан", "Выберите поле:"}));
    EXPECT_TRUE(HasFileFields(Table));
}

TEST_F(FileFields_, AFullFirstBlockAndLongerFilesAreWrittenWhole)
{
    TField* doc = Table.FieldByName("DOC");
    // The name "a.bin" and its closing zero take 6 bytes of the first block. With FileBlockSize -
    // 6 bytes of content the block is exactly full, with one more a second block is needed. The
    // last two sizes are a file of several blocks and an empty one.
    for (int size : {FileBlockSize - 6, FileBlockSize - 5, 3 * FileBlockSize + 1, 0}) {
        SCOPED_TRACE(size);
        const QString path = Dir.path() + "/a.bin";
        QByteArray bytes(size, 'q');
        // Puts changing values among the letters, so a lost or repeated block shows. The first
        // byte becomes zero and lies right behind the zero that closes the name.
        for (int i = 0; i < size; i += 7)
            bytes[i] = char(i);
        Write(path, bytes);
        RunFileOperation(Table, doc, foLoad, path);
        EXPECT_EQ(ExtractFieldFile(doc, Target, Table), Target + "a.bin");
        EXPECT_EQ(Bytes(Target + "a.bin"), bytes);
    }
}

TEST_F(FileFields_, LoadingNeedsASavedRecord)
{
    TField* doc = Table.FieldByName("DOC");
    // An inserted record that has not been posted is not on the server yet, so there is nothing to
    // attach a file to.
    Table.Insert();
    try {
        LoadFileIntoField(doc, Source);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Перед сохранением файла в БД необходимо сохранить запись");
    }
    Table.Cancel();
    // With no records at all the message is another one: a record has to be created, not saved.
    Db.Exec("DELETE FROM F");
    Table.Requery();
    try {
        LoadFileIntoBlob(Table.FieldByName("DOC"), Source);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Перед сохранением файла в БД необходимо создать запись");
    }
    try {
        // The file does not exist either, but the missing record is reported. The record is
        // therefore checked before the file is touched.
        LoadFileIntoBlob(Table.FieldByName("DOC"), Dir.path() + "/missing.txt");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Перед сохранением файла"));
    }
}

TEST_F(FileFields_, StoredNamesNeverLeaveTheTargetNorRun)
{
    TField* doc = Table.FieldByName("DOC");
    struct TCase {
        QByteArray Name;
        const char* Written;  // under the target; empty: refused
    };
    // Each name is stored raw, since loading a file from disk would not produce such names. The
    // last part is kept and put under the target; where no name is left, extraction throws.
    const TCase cases[] = {
        {"../../evil.txt", "evil.txt"},
        {"..\\..\\evil2.txt", "evil2.txt"},
        {"C:\\Windows\\win.ini", "win.ini"},
        {"/tmp/abs.txt", "abs.txt"},
        {"..", ""},
        {"", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name.constData());
        StoreRaw(c.Name + QByteArray(1, '\0') + "data");
        Table.Requery();
        if (*c.Written) {
            EXPECT_EQ(ExtractFieldFile(doc, Target, Table), Target + c.Written);
            EXPECT_EQ(Bytes(Target + c.Written), "data");
        } else {
            EXPECT_THROW(ExtractFieldFile(doc, Target, Table), Exception);
        }
    }
    EXPECT_FALSE(QFile::exists(Dir.path() + "/evil.txt"));
    // Only the source lies directly in the folder. The extracted files are in its subfolder "out",
    // which this listing does not enter.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"отчет.pdf"});

    // No zero byte in the first block: no stored file.
    StoreRaw(QByteArray(FileBlockSize, 'n') + QByteArray(1, '\0'));
    Table.Requery();
    try {
        ExtractFieldFile(doc, Target, Table);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Содержимое поля 'DOC' не является сохраненным файлом");
    }

    // Programs and scripts are not handed to the opener.
    for (const QByteArray& content :
         {QByteArray("setup.exe") + '\0' + "MZ..", QByteArray("run.sh") + '\0' + "rm -rf",
          QByteArray("readme") + '\0' + "#!/bin/sh\n", QByteArray("tool") + '\0' + "\x7f" "ELF"}) {
        // The first two are told by their names. "readme" and "tool" look harmless by name and are
        // refused for how their content begins, with "#!" or the ELF mark.
        StoreRaw(content);
        Table.Requery();
        try {
            OpenFieldFile(doc, Table);
            ADD_FAILURE() << content.constData();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains("является программой или сценарием")) << e.Message().toStdString();
        }
    }
    // The refusal has to come before the opener is called and not only after it.
    EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(FileFields_, ProceduresNameTheRecordByABoundKey)
{
    TField* doc = Table.FieldByName("DOC");
    // Record 2 stays without a file, so a file appearing in the target can only have come from
    // record 1.
    RunFileOperation(Table, doc, foLoad, Source);  // record 1 only
    RunFileOperationByKey("F", "ID", "1", "DOC", foExtract, Target);
    EXPECT_EQ(Bytes(Target + "отчет.pdf"), Content);
    // Removed so that the checks below can take the mere presence of the file as proof that a
    // wrong record was reached.
    QFile::remove(Target + "отчет.pdf");
    // Pasted into the statement these would reach record 1 and its file.
    for (const char* key : {"2 OR 1=1", "2) OR (1=1"}) {
        // Such a key is not a number. Which layer refuses it is left open, hence the wide
        // exception type.
        EXPECT_THROW(RunFileOperationByKey("F", "ID", key, "DOC", foExtract, Target), std::exception) << key;
        EXPECT_FALSE(QFile::exists(Target + "отчет.pdf")) << key;
    }
    // For a text field the key is a valid value, quotes included. It matches no record, and that
    // is reported as an error.
    EXPECT_THROW(RunFileOperationByKey("F", "NAME", "x' OR ''='", "DOC", foExtract, Target), Exception);
    EXPECT_FALSE(QFile::exists(Target + "отчет.pdf"));
    try {
        // A field name cannot be bound like a value, so it is looked up among the fields of the
        // table, and an unknown one is refused.
        RunFileOperationByKey("F", "ID; DROP TABLE F", "1", "DOC", foExtract, Target);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "В таблице F нет поля ID; DROP TABLE F");
    }
    // Both records are still there, so no part of the names or keys was carried out as a
    // statement.
    EXPECT_EQ(ScalarOf("SELECT COUNT(*) FROM F").toInt(), 2);
}

TEST_F(FileFields_, ADeletedRecordTakesItsSideFilesAlong)
{
    TField* pic = Table.FieldByName("PIC");
    RunFileOperation(Table, pic, foLoad, Source);
    Table.Next();
    RunFileOperation(Table, pic, foLoad, Source);
    EXPECT_EQ(ScalarOf("SELECT COUNT(*) FROM F_G").toInt(), 2);
    Table.First();
    // Deleting through the table also removes the row of F_G that the record pointed to. The other
    // record's row must stay, hence one row left in each table.
    Table.Delete();
    EXPECT_EQ(ScalarOf("SELECT COUNT(*) FROM F").toInt(), 1);
    EXPECT_EQ(ScalarOf("SELECT COUNT(*) FROM F_G").toInt(), 1);
}

TEST_F(FileFields_, ChangesAreSavedOnlyWhenTheUserAgrees)
{
    QStringList questions;
    int answer = 7;  // No
    // The presenter reads the answer by reference, so changing the variable below changes the
    // reply to the next question.
    TMessageBoxPresenterScope asked{[&](const TMessageBoxRequest& r) {
        questions << r.text;
        return answer;
    }};
    Table.Edit();
    Table.FieldByName("NAME")->SetAsString("правка");
    RunFileOperation(Table, Table.FieldByName("DOC"), foLoad, Source);
    EXPECT_EQ(questions, QStringList{"Перед операциями с файлом изменения будут сохранены.\nПродолжить?"});
    // After a No the record is still being edited with the change in it: neither saved nor thrown
    // away.
    EXPECT_EQ(Table.State(), dsEdit) << "nothing done";
    answer = 6;  // Yes
    // After a Yes the pending change is posted first and then the file is loaded, so both the new
    // name and the file are found afterwards.
    RunFileOperation(Table, Table.FieldByName("DOC"), foLoad, Source);
    EXPECT_EQ(Table.State(), dsBrowse);
    EXPECT_EQ(ScalarOf("SELECT NAME FROM F WHERE ID = 1").toString(), "правка");
    EXPECT_EQ(ExtractFieldFile(Table.FieldByName("DOC"), Target, Table), Target + "отчет.pdf");
}

}  // namespace
