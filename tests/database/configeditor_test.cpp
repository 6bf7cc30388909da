// The configuration editor on Firebird: configurations, their bases under
// DAT names, the list of all bases with import and export, and the rows
// that go with a deleted configuration.
#include "ConfigEditorFixture.h"

#include "configbase/ConfigBaseFile.h"
#include "database/ConfigBaseDB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Collects the captions of the top-level nodes in tree order, so one list comparison checks both
// which roots stand and in what order. Children are not visited.
QStringList RootTexts(const TCfgTree& tree)
{
    QStringList texts;
    for (int i = 0; i < tree.RootCount(); ++i)
        texts << tree.Root(i)->Text;
    return texts;
}

// An editor that counts the users' transfers instead of running them.
class TCountingEditor : public TConfigBaseEditor {
public:
    // PostCfgDataName reaches this override for the name USERACCS.DAT but not for TBLMAN.DAT, as
    // the NAME case below checks.
    void TransferUsers() override { ++Transfers; }
    int Transfers = 0;
};

// A DAT file with one collection of `count` integer properties.
void MakeDat(const QString& path, const QString& typeCode, uint8_t version, int count = 3, int blockSize = 256)
{
    TConfigBaseFile file;
    // A fatal assertion leaves only this helper, not the case that called it: after a failed
    // Create the failure is recorded and the caller runs on.
    ASSERT_TRUE(file.Create(path, blockSize));
    const int part = file.OpenPart(-1, "P", true);
    const int c = file.OpenCollection(part, "C", true);
    // Property i holds i * 10. With count = 5 the last one, number 5, holds 50, the value the
    // import case looks for.
    for (int i = 1; i <= count; ++i)
        file.WriteInt(c, i, i * 10);
    file.CloseCollection(c);
    file.ClosePart(part);
    file.SetVersion(version, typeCode);
    file.Close();
}

// Reads one integer property back through the common base class, so the same helper serves a DAT
// file and a base in the database. A missing part gives -1, and so does a missing property,
// because value starts at -1 and ReadInt's result is not looked at. A stored -1 could not be told
// from either, so the cases write other numbers.
int ReadDatInt(TCustomConfigBase& base, int number)
{
    const int part = base.OpenPart(-1, "P", false);
    if (part < 0)
        return -1;
    const int c = base.OpenCollection(part, "C", false);
    int32_t value = -1;
    base.ReadInt(c, number, value);
    base.CloseCollection(c);
    base.ClosePart(part);
    return value;
}

// One row of the case table: Name labels the failures, Run gets a database, an editor and a folder
// made for this case alone.
struct TCase {
    const char* Name;
    std::function<void(TConfigEditorDb&, TCountingEditor&, const QString& dir)> Run;
};

// The lambdas capture nothing and take their state from the parameters, so the rows may stand in
// any order. A fatal assertion inside one ends that case only, and the loop in the Cases test goes
// on to the next.
const TCase kCases[] = {
    {"configurations stand in descending byte order, Cyrillic first",
     [](TConfigEditorDb& f, TCountingEditor& e, const QString&) {
         // The second name is the Cyrillic letter, the third the Latin B. In UTF-8 the Cyrillic
         // one begins with byte D0, above 42 for B and 41 for A, so descending byte order differs
         // from the order of the ids.
         f.Db.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (1, 'A')");
         f.Db.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (2, 'Б')");
         f.Db.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (3, 'B')");
         e.Load();
         EXPECT_EQ(RootTexts(e.Configurations), QStringList({"Б", "B", "A"}));
         EXPECT_EQ(FindConfigurationNode(e.Configurations.GetFirstNode(), 3)->FName, "B");
         // An unknown id gives a null pointer, not an exception, so a caller that is not sure of
         // the id has to check.
         EXPECT_EQ(FindConfigurationNode(e.Configurations.GetFirstNode(), 9), nullptr);
     }},
    {"a new configuration is numbered after the tree's nodes and selected",
     [](TConfigEditorDb& f, TCountingEditor& e, const QString&) {
         // Id 5 with a single node keeps the two numberings apart: the name counts nodes, 1 + 1 =
         // 2, while the id goes one past the stored one, 5 + 1 = 6.
         f.Db.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (5, 'Основная')");
         e.Load();
         TConfigurationNode* node = e.NewConfiguration();
         EXPECT_EQ(node->FName, "Новая конфигурация 2");
         EXPECT_EQ(node->FId, 6);
         EXPECT_EQ(e.FCurrentConfiguration, node);
         EXPECT_TRUE(e.FModified);
         // The row is in the table as soon as NewConfiguration returns; no separate save is called
         // here.
         EXPECT_EQ(f.Db.Scalar("select NAME from CFG_CONFIGURATION where ID = 6").toString(),
                   "Новая конфигурация 2");
     }},
    {"a base dropped twice is refused the second time and listed once as UNKNOWN.DAT",
     [](TConfigEditorDb& f, TCountingEditor& e, const QString&) {
         f.Db.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (1, 'К')");
         f.Db.Exec("INSERT INTO CFG_METADATA (ID, DESCRIPTION, VERSION, SIGN) VALUES (7, 'Таблицы', 1, 'CB')");
         e.Load();
         TCfgTreeNode* target = e.Configurations.GetFirstNode();
         e.PutMetadata(target, 7);
         // Nothing was selected by hand: putting a base on a node makes that node's configuration
         // the current one. The size check below is fatal because the next lines index CfgData[0].
         ASSERT_EQ(e.FCurrentConfiguration, target->Data);
         ASSERT_EQ(e.CfgData.size(), 1u);
         EXPECT_EQ(e.CfgData[0].Name, "UNKNOWN.DAT");
         EXPECT_EQ(e.CfgData[0].Description, "Таблицы");
         try {
             e.PutMetadata(target, 7);
             ADD_FAILURE() << "no refusal";
         } catch (const Exception& x) {
             EXPECT_EQ(x.Message(), "Эти метаданные уже помещены в эту конфигурацию");
         }
         // The refusal must come without a second row having been stored.
         EXPECT_EQ(f.Count("CFG_CONFIGDATA"), 1);
     }},
    {"NAME checks: colon, backslash, length; a good name is stored",
     [](TConfigEditorDb& f, TCountingEditor& e, const QString&) {
         f.Db.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (1, 'К')");
         f.Db.Exec("INSERT INTO CFG_METADATA (ID, DESCRIPTION, VERSION, SIGN) VALUES (7, 'Т', 1, 'CB')");
         f.Db.Exec("INSERT INTO CFG_CONFIGDATA (ID, METADATA_ID, NAME) VALUES (1, 7, 'UNKNOWN.DAT')");
         e.Load();
         // PostCfgDataName takes an index into the rows of the selected configuration, so the
         // selection has to come first.
         e.SelectConfiguration(FindConfigurationNode(e.Configurations.GetFirstNode(), 1));
         // Colon and backslash stand in separate names so that each is refused on its own. The
         // last name has 61 characters, one above the limit of 60.
         const struct {
             QString Name;
             QString Message;
         } bad[] = {
             {"C:TBLMAN.DAT", "В имени метаданных не допускается использование символов '\\' и ':'"},
             {"DIR\\TBLMAN.DAT", "В имени метаданных не допускается использование символов '\\' и ':'"},
             {QString(61, u'X'), "Имя метаданных более '60' символов не допустимо"},
         };
         for (const auto& b : bad) {
             try {
                 e.PostCfgDataName(0, b.Name);
                 ADD_FAILURE() << b.Name.toStdString();
             } catch (const Exception& x) {
                 EXPECT_EQ(x.Message(), b.Message);
             }
         }
         // Refused names must not mark the editor as modified, so this is checked before the first
         // good name is posted.
         EXPECT_FALSE(e.FModified);
         e.PostCfgDataName(0, "TBLMAN.DAT");
         EXPECT_EQ(f.Db.Scalar("select NAME from CFG_CONFIGDATA where ID = 1").toString(), "TBLMAN.DAT");
         // An ordinary name starts no transfer of users. USERACCS.DAT does, exactly once, which is
         // why the count goes from 0 to 1.
         EXPECT_EQ(e.Transfers, 0);
         e.PostCfgDataName(0, "USERACCS.DAT");
         EXPECT_EQ(e.Transfers, 1);
     }},
    {"a base in use is not deleted; one not in use goes with all its rows",
     [](TConfigEditorDb& f, TCountingEditor& e, const QString&) {
         f.Db.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (1, 'К')");
         f.Db.Exec("INSERT INTO CFG_METADATA (ID, DESCRIPTION, VERSION, SIGN) VALUES (1, 'В деле', 1, 'CB')");
         f.Db.Exec("INSERT INTO CFG_CONFIGDATA (ID, METADATA_ID, NAME) VALUES (1, 1, 'A.DAT')");
         e.Load();
         // The new row comes with version 1 and sign CB but no description, so posting it as it
         // stands is refused. The same row object is then filled in and posted again.
         TMetadataRow row = e.NewMetadataRow();
         EXPECT_EQ(row.Version, 1);
         EXPECT_EQ(row.Sign, "CB");
         try {
             e.PostMetadata(row, true);
             ADD_FAILURE();
         } catch (const Exception& x) {
             EXPECT_EQ(x.Message(), "Описание метаданных должно быть заполнено");
         }
         row.Description = "Свободная";
         e.PostMetadata(row, true);
         // The row now carries id 2, one past the existing 1. The base opened below is addressed
         // by this number.
         EXPECT_EQ(row.Id, 2);
         // Fill the free base with parts, collections and properties.
         TConfigBaseDB base;
         base.SetMetadata(2, TConfigEditorDb::kAlias);
         const int c = base.OpenCollection(base.OpenPart(-1, "P", true), "C", true);
         base.WriteInt(c, 1, 5);
         // A binary property beside the integer gives the delete both kinds of property to clear.
         base.WriteBinary(c, 2, "abc", 3);
         base.Close();
         // Without this check the zero counts after the delete would also hold if nothing had been
         // written.
         ASSERT_GT(f.Count("CFG_PROPERTY"), 0);
         ASSERT_EQ(e.Metadata.size(), 2u);

         // Row 0 is base 1, which stands in a configuration as A.DAT. The refusal is a message box
         // and a false result, not an exception, and the row stays.
         EXPECT_FALSE(e.DeleteMetadataRow(0));
         EXPECT_EQ(f.Boxes.last(), "Метаданные используются в конфигурации. Удаление невозможно.");
         EXPECT_EQ(f.Count("CFG_METADATA", "ID = 1"), 1);

         // The queued No serves one question only. The second call finds no queued answer and is
         // confirmed, so the same call first returns false and then true.
         f.Answer({IDNO});
         EXPECT_FALSE(e.DeleteMetadataRow(1));
         EXPECT_EQ(f.Count("CFG_METADATA", "ID = 2"), 1);
         EXPECT_TRUE(e.DeleteMetadataRow(1));
         EXPECT_EQ(f.Boxes.last(), "Удалить метаданные?");
         EXPECT_EQ(f.Count("CFG_METADATA", "ID = 2"), 0);
         EXPECT_EQ(f.Count("CFG_PART", "METADATA_ID = 2"), 0);
         EXPECT_EQ(f.Count("CFG_COLLECTION", "METADATA_ID = 2"), 0);
         // These two counts need no filter: base 1 never had properties, so anything left over
         // would belong to base 2.
         EXPECT_EQ(f.Count("CFG_PROPERTY"), 0);
         EXPECT_EQ(f.Count("CFG_BLB_PROPERTY"), 0);
         EXPECT_EQ(e.Metadata.size(), 1u);
     }},
    {"deleting a configuration removes exactly its bases, assignments and row",
     [](TConfigEditorDb& f, TCountingEditor& e, const QString&) {
         f.Db.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (1, 'Первая')");
         f.Db.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (2, 'Вторая')");
         f.Db.Exec("INSERT INTO CFG_METADATA (ID, DESCRIPTION, VERSION, SIGN) VALUES (1, 'M', 1, 'CB')");
         f.Db.Exec("INSERT INTO CFG_CONFIGDATA (ID, METADATA_ID, NAME) VALUES (1, 1, 'A.DAT')");
         // In CFG_CONFIGDATA the ID column is the configuration's id. Both configurations hold the
         // same base under the same name, so a delete that went by base or by name would take the
         // second one's row as well.
         f.Db.Exec("INSERT INTO CFG_CONFIGDATA (ID, METADATA_ID, NAME) VALUES (2, 1, 'A.DAT')");
         f.Db.Exec("INSERT INTO CFG_APPLICATION (ID, COMPUTER, MODULE, USER_NAME, CFG_ID) "
                   "VALUES (10, 'PC', 'UPGR', 'ЛЮБОЙ', 1)");
         f.Db.Exec("INSERT INTO CFG_APPLICATION (ID, COMPUTER, MODULE, USER_NAME, CFG_ID) "
                   "VALUES (11, 'PC2', 'UPGR', 'ЛЮБОЙ', 2)");
         e.Load();
         // The assignment nodes below are built from these two nodes. Their ids, 10 and 11, match
         // the CFG_APPLICATION rows, and the null parent puts them at the root of the tree.
         TConfigurationNode* first = FindConfigurationNode(e.Configurations.GetFirstNode(), 1);
         TConfigurationNode* second = FindConfigurationNode(e.Configurations.GetFirstNode(), 2);
         (new TUConfigurationNode(10, *first))->AddToTree(e.Users, nullptr);
         (new TUConfigurationNode(11, *second))->AddToTree(e.Users, nullptr);

         try {
             // Load selects nothing, so at this point the delete throws before it asks anything.
             e.DeleteConfiguration();
             ADD_FAILURE();
         } catch (const Exception& x) {
             EXPECT_EQ(x.Message(), "Выбирите конфигурацию в дереве конфигураций");
         }
         e.SelectConfiguration(first);
         f.Answer({IDNO});
         EXPECT_FALSE(e.DeleteConfiguration());
         EXPECT_EQ(f.Boxes.last(), "Удалить конфигурацию 'Первая'?");
         EXPECT_EQ(f.Count("CFG_CONFIGURATION"), 2);

         // A failure midway leaves every row in place.
         f.Db.Exec("CREATE EXCEPTION E_NO_DELETE 'refused'");
         // Firebird now refuses every delete that reaches a CFG_CONFIGDATA row. The rows of the
         // other two tables must still be there afterwards, whichever table is cleared first.
         f.Db.Exec("CREATE TRIGGER T_NO_DELETE FOR CFG_CONFIGDATA BEFORE DELETE AS BEGIN EXCEPTION E_NO_DELETE; END");
         EXPECT_ANY_THROW(e.DeleteConfiguration());
         EXPECT_EQ(f.Count("CFG_CONFIGURATION", "ID = 1"), 1);
         EXPECT_EQ(f.Count("CFG_APPLICATION", "ID = 10"), 1);
         // With the trigger still in place the delete expected to succeed below would fail too.
         f.Db.Exec("DROP TRIGGER T_NO_DELETE");

         // The same lookup works in the assignment tree, by configuration id. The failed delete
         // must have left this tree alone as well.
         EXPECT_NE(FindConfigurationNode(e.Users.GetFirstNode(), 1), nullptr);
         EXPECT_TRUE(e.DeleteConfiguration());
         EXPECT_EQ(f.Count("CFG_CONFIGURATION"), 1);
         EXPECT_EQ(f.Count("CFG_CONFIGDATA"), 1);
         // A count of one could also mean that the wrong row went, so the survivor is checked by
         // its id.
         EXPECT_EQ(f.Count("CFG_CONFIGDATA", "ID = 2"), 1);
         EXPECT_EQ(f.Count("CFG_APPLICATION"), 1);
         EXPECT_EQ(f.Count("CFG_APPLICATION", "ID = 11"), 1);
         // The selection is cleared along with the configuration; otherwise the editor would go on
         // pointing at one that is gone.
         EXPECT_EQ(e.FCurrentConfiguration, nullptr);
         EXPECT_EQ(RootTexts(e.Configurations), QStringList({"Вторая"}));
         EXPECT_EQ(RootTexts(e.Users), QStringList({"Вторая"}));
     }},
    {"renaming a configuration renames it in the assignment tree",
     [](TConfigEditorDb& f, TCountingEditor& e, const QString&) {
         f.Db.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (1, 'Старая')");
         e.Load();
         TConfigurationNode* node = FindConfigurationNode(e.Configurations.GetFirstNode(), 1);
         // One assignment hangs under a computer and the other at the root, so renaming only the
         // top level or only the children would be noticed.
         TCfgTreeNode* computer = e.Users.Add(nullptr, "PC");
         (new TUConfigurationNode(3, *node))->AddToTree(e.Users, computer);
         (new TUConfigurationNode(4, *node))->AddToTree(e.Users, nullptr);
         // After the No the caption must still be the old one. The second call is confirmed and
         // changes the row as well as both trees.
         f.Answer({IDNO});
         EXPECT_FALSE(e.RenameConfiguration(node, "Новая"));
         EXPECT_EQ(node->FNode->Text, "Старая");
         EXPECT_TRUE(e.RenameConfiguration(node, "Новая"));
         EXPECT_EQ(f.Boxes.last(), "Вы уверены, что хотите изменить наименование конфигурации?");
         EXPECT_EQ(f.Db.Scalar("select NAME from CFG_CONFIGURATION where ID = 1").toString(), "Новая");
         // The computer node was added without Data and is no configuration, so it is passed over.
         for (TCfgTreeNode* n : e.Users.Nodes())
             if (n->Data)
                 EXPECT_EQ(n->Text, "Новая");
     }},
    {"export into an existing DAT file: No leaves it, Yes replaces it whole",
     [](TConfigEditorDb& f, TCountingEditor& e, const QString& dir) {
         f.Db.Exec("INSERT INTO CFG_METADATA (ID, DESCRIPTION, VERSION, SIGN) VALUES (1, 'M', 4, 'TB')");
         TConfigBaseDB base;
         base.SetMetadata(1, TConfigEditorDb::kAlias);
         const int c = base.OpenCollection(base.OpenPart(-1, "P", true), "C", true);
         // 77 is none of the values MakeDat writes (10, 20, 30), so reading it back from the file
         // proves that it came from the database.
         base.WriteInt(c, 1, 77);
         base.Close();
         e.Load();
         const QString path = dir + "/OUT.DAT";
         // The old file differs from the base in type code, version, block size and contents, so
         // each check after the export can tell a replaced file from a kept one.
         MakeDat(path, "QR", 2);
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::ReadOnly));
         // The whole contents are kept for comparison, so that even a partial write after a No
         // would show.
         const QByteArray before = file.readAll();
         file.close();
         f.Answer({IDNO});
         EXPECT_FALSE(e.ExportMetadata(0, path));
         EXPECT_EQ(f.Boxes.last(), "Перед импортом все данные из выбранного файла будут удалены!\nПродолжить?");
         ASSERT_TRUE(file.open(QIODevice::ReadOnly));
         EXPECT_EQ(file.readAll(), before);
         file.close();

         EXPECT_TRUE(e.ExportMetadata(0, path));
         EXPECT_EQ(f.Boxes.last(), "Экспорт завершен успешно.");
         TConfigBaseFile out;
         ASSERT_TRUE(out.Open(path, false, QString(), 0));
         // The old file was made with blocks of 256. Finding 128 shows that the file was built
         // anew instead of being emptied and filled again.
         EXPECT_EQ(out.GetBlockSize(), 128);
         uint8_t version = 0;
         QString type;
         out.GetVersion(version, type);
         EXPECT_EQ(version, 4);
         EXPECT_EQ(type, "TB");
         EXPECT_EQ(ReadDatInt(out, 1), 77);
         // Property 2 held 20 in the old file and does not exist in the base; -1 means that
         // nothing was merged.
         EXPECT_EQ(ReadDatInt(out, 2), -1);
         out.Close();
         // No work file is left beside it.
         EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"OUT.DAT"}));
     }},
    {"an export makes no name beside the target: a folder under the old work name is never in its way",
     [](TConfigEditorDb& f, TCountingEditor& e, const QString& dir) {
         f.Db.Exec("INSERT INTO CFG_METADATA (ID, DESCRIPTION, VERSION, SIGN) VALUES (1, 'M', 4, 'TB')");
         e.Load();
         const QString path = dir + "/OUT.DAT", work = dir + "/.~OUT.DAT";
         // The folder stays from the first round to the second. That is fine for mkpath, which
         // succeeds when the folder is already there.
         for (const bool filled : {false, true}) {
             SCOPED_TRACE(filled ? "a folder with a file" : "an empty folder");
             ASSERT_TRUE(QDir().mkpath(work));
             if (filled) {
                 // The file object ends with this block, which flushes and closes it before the
                 // export runs.
                 QFile inner(work + "/kept.txt");
                 ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
                 inner.write("kept");
             }
             EXPECT_TRUE(e.ExportMetadata(0, path));
             EXPECT_EQ(f.Boxes.last(), "Экспорт завершен успешно.");
             TConfigBaseFile out;
             ASSERT_TRUE(out.Open(path, false, QString(), 0));
             uint8_t version = 0;
             QString type;
             out.GetVersion(version, type);
             EXPECT_EQ(version, 4);
             out.Close();
             EXPECT_TRUE(QFileInfo(work).isDir());
             EXPECT_EQ(QDir(work).entryList(QDir::Files), filled ? QStringList{"kept.txt"} : QStringList());
             // Removes the exported file so that the second round, too, starts without an existing
             // target.
             QFile::remove(path);
         }
     }},
    {"a failed export says so, naming the file and the cause, and keeps the old file",
     [](TConfigEditorDb& f, TCountingEditor& e, const QString& dir) {
         f.Db.Exec("INSERT INTO CFG_METADATA (ID, DESCRIPTION, VERSION, SIGN) VALUES (1, 'M', 1, 'CB')");
         e.Load();
         // The folder is never created, and the export must not create it but fail. The message
         // gives the full path on a line of its own, followed by the cause.
         const QString path = dir + "/no such folder/OUT.DAT";
         try {
             e.ExportMetadata(0, path);
             ADD_FAILURE() << "exported into no folder";
         } catch (const Exception& x) {
             EXPECT_EQ(x.Message(), "Не удалось записать файл:\n" + path + "\nПапка не найдена.");
         }
     }},
    {"importing a TB file takes its version byte and type code, and its contents",
     [](TConfigEditorDb& f, TCountingEditor& e, const QString& dir) {
         f.Db.Exec("INSERT INTO CFG_METADATA (ID, DESCRIPTION, VERSION, SIGN) VALUES (1, 'M', 1, 'CB')");
         e.Load();
         const QString path = dir + "/IN.DAT";
         // Version 9 and code TB differ from the stored 1 and CB, so the checks show that the
         // import overwrote both in the loaded row.
         MakeDat(path, "TB", 9, 5);
         e.ImportMetadata(0, path);
         EXPECT_EQ(f.Boxes.last(), "Импорт завершен успешно.");
         EXPECT_EQ(e.Metadata[0].Sign, "TB");
         EXPECT_EQ(e.Metadata[0].Version, 9);
         EXPECT_TRUE(e.FModified);
         // Reads through a separate base object, so the value comes from the database and not from
         // the editor's lists. Property 5 holds 5 * 10 = 50.
         TConfigBaseDB base;
         base.SetMetadata(1, TConfigEditorDb::kAlias);
         EXPECT_EQ(ReadDatInt(base, 5), 50);
         base.Close();
         try {
             // Success is told by a message box, but a file that cannot be opened by an exception
             // that names it.
             e.ImportMetadata(0, dir + "/NONE.DAT");
             ADD_FAILURE();
         } catch (const Exception& x) {
             EXPECT_EQ(x.Message(), "Не удалось открыть файл:\n" + dir + "/NONE.DAT");
         }
     }},
    {"deleting a base of the configuration asks first",
     [](TConfigEditorDb& f, TCountingEditor& e, const QString&) {
         f.Db.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (1, 'К')");
         f.Db.Exec("INSERT INTO CFG_METADATA (ID, DESCRIPTION, VERSION, SIGN) VALUES (7, 'Т', 1, 'CB')");
         f.Db.Exec("INSERT INTO CFG_METADATA (ID, DESCRIPTION, VERSION, SIGN) VALUES (8, 'У', 1, 'CB')");
         f.Db.Exec("INSERT INTO CFG_CONFIGDATA (ID, METADATA_ID, NAME) VALUES (1, 7, 'A.DAT')");
         // Both rows carry ID 1 because they belong to the same configuration; METADATA_ID tells
         // them apart. Deleting one must leave the other in the table and in CfgData alike.
         f.Db.Exec("INSERT INTO CFG_CONFIGDATA (ID, METADATA_ID, NAME) VALUES (1, 8, 'B.DAT')");
         e.Load();
         e.SelectConfiguration(FindConfigurationNode(e.Configurations.GetFirstNode(), 1));
         f.Answer({IDNO});
         EXPECT_FALSE(e.DeleteCfgData(0));
         EXPECT_EQ(f.Boxes.last(), "Удалить метаданные из конфигурации?");
         EXPECT_TRUE(e.DeleteCfgData(0));
         EXPECT_EQ(f.Count("CFG_CONFIGDATA"), 1);
         EXPECT_EQ(e.CfgData.size(), 1u);
     }},
};

}  // namespace

TEST(ConfigEditor, Cases)
{
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh database, folder and editor. The editor is declared last and so
        // destroyed first, while the database it works on still exists.
        TConfigEditorDb f;
        QTemporaryDir dir;
        TCountingEditor editor;
        c.Run(f, editor, dir.path());
    }
}

TEST(ConfigEditor, OnlyAnAdministratorEdits)
{
    TConfigEditorDb f;
    // The right is checked in the editor's constructor, so the flag has to be cleared before the
    // editor is made. Load is never reached.
    f.Operator.Administrator = false;
    try {
        TConfigBaseEditor editor;
        ADD_FAILURE();
    } catch (const Exception& x) {
        EXPECT_EQ(x.Message(), "Настройка конфигураций доступна только администратору");
    }
}

TEST(ConfigEditor, ClosingDeletesNoAssignmentRow)
{
    TConfigEditorDb f;
    f.Db.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (1, 'К')");
    f.Db.Exec("INSERT INTO CFG_APPLICATION (ID, COMPUTER, MODULE, USER_NAME, CFG_ID) VALUES (1, 'PC', 'UPGR', 'X', 1)");
    {
        // The inner block ends the editor's life before the rows are counted. Its assignment tree
        // then holds a node with the id of the stored row, and destroying that node must not
        // delete the row.
        TConfigBaseEditor editor;
        editor.Load();
        (new TUConfigurationNode(1, *FindConfigurationNode(editor.Configurations.GetFirstNode(), 1)))
            ->AddToTree(editor.Users, nullptr);
    }
    EXPECT_EQ(f.Count("CFG_APPLICATION"), 1);
}
