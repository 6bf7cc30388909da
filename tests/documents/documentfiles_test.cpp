// Attached document files: where a name leads, the editor that opens it,
// creating a missing one, and the document pickers' filter from the
// file-type table read on Firebird.
#include "../ConfigParamsDouble.h"
#include "procedures/CatalogueTestUtil.h"

#include "platform/FbTestDatabase.h"

#include "documents/DocumentFiles.h"
#include "platform/Exception.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// One start of an external program as the launcher hook received it. Arguments stays a list, so a
// test can tell one argument with blanks from several.
struct TLaunched {
    QString Program;
    QStringList Arguments;
    QString Folder;
};

// Puts doubles in place of the configuration, the program launcher and the message boxes, so no
// process starts and no dialog waits. Each object is declared before the scope that refers to it,
// and reverse destruction removes the scope first.
class DocumentFilesTest : public CatalogueFixture {
protected:
    // The folder name holds a blank on purpose, so every path built in it checks that blanks
    // survive.
    DocumentFilesTest() { QDir().mkpath(Path(QStringLiteral("my docs"))); }

    QString Docs() const { return Path(QStringLiteral("my docs")); }

    TConfigParamsDouble params;
    TServiceScope<IConfigParams> paramsScope{&params};
    std::vector<TLaunched> launched;
    // The launch is recorded and nothing is run. The returned empty text counts as no error, since
    // the tests that launch expect no exception.
    THookScope<IDocumentLauncher> launcher{[this](const QString& p, const QStringList& a, const QString& f) {
        launched.push_back({p, a, f});
        return QString();
    }};
    QStringList questions;
    int answer = IDYES;
    // answer is read when a box appears, not when the hook is set, so a test can change it between
    // two calls.
    TMessageBoxPresenterScope boxesScope{[this](const TMessageBoxRequest& r) {
        questions << r.text;
        return answer;
    }};
};

}  // namespace

TEST_F(DocumentFilesTest, NamesResolveInsideTheDocumentsFolderOnly)
{
    // cfg_p_rab is the folder used for an empty or blank designation; another designation names
    // the parameter to read. MY_FOLDER leads to a folder that does not exist.
    params.Values[QStringLiteral("cfg_p_rab")] = Docs();
    params.Values[QStringLiteral("MY_FOLDER")] = Path(QStringLiteral("нет такой"));
    QFile(QDir(Docs()).filePath(QStringLiteral("акт 1.docx"))).open(QIODevice::WriteOnly);
    // The results are 1 for an existing file, 0 for an existing folder without the file, and -1
    // for a missing folder.
    struct TCase {
        const char* name;
        const char* designation;
        int result;
    } cases[] = {
        {"акт 1.docx", "", 1},
        {"акт 2.docx", " ", 0},
        {"акт 1.docx", "MY_FOLDER", -1},
    };
    for (const TCase& c : cases) {
        // The marker shows whether the function wrote to the path: with 0 and 1 it must hold the
        // full name, with -1 it must stay as it was.
        QString path = QStringLiteral("unset");
        QString folder;
        EXPECT_EQ(ResolveDocumentPath(QString::fromUtf8(c.name), path, QString::fromUtf8(c.designation), &folder),
                  c.result)
            << c.name << " " << c.designation;
        if (c.result >= 0)
            EXPECT_EQ(path, QDir(Docs()).filePath(QString::fromUtf8(c.name)));
        else
            EXPECT_EQ(path, QStringLiteral("unset"));
    }
    QString folder;
    QString path;
    ResolveDocumentPath(QStringLiteral("x.doc"), path, QString(), &folder);
    // The folder comes back with its closing slash, so a file name can be appended directly.
    EXPECT_EQ(folder, Docs() + QLatin1Char('/'));
    // a name that would leave the folder is refused
    for (const char* bad : {"../x.doc", "..\\x.doc", "/etc/passwd", "sub/x.doc", "C:\\x.doc", ".."}) {
        // The list covers both kinds of slash, an absolute path, a drive letter, a bare parent
        // folder and even a plain subfolder. A refusal throws and must leave the output argument
        // untouched.
        QString out = QStringLiteral("unset");
        EXPECT_THROW(ResolveDocumentPath(QString::fromUtf8(bad), out), Exception) << bad;
        EXPECT_EQ(out, QStringLiteral("unset"));
    }
}

TEST_F(DocumentFilesTest, UnsetFolderMeansTheCurrentFolder)
{
    params.Values[QStringLiteral("cfg_p_rab")] = QString();
    // The current folder belongs to the whole process, so it is saved here and put back at the
    // end. The checks between are EXPECT, which go on after a failure and so reach the restoring
    // line.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(Docs());
    QString path;
    EXPECT_EQ(ResolveDocumentPath(QStringLiteral("y.odt"), path), 0);
    // Both sides are made absolute, since the returned path may be relative to the current folder.
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(Docs()).absoluteFilePath());
    QDir::setCurrent(saved);
}

TEST_F(DocumentFilesTest, MissingDocumentCreatedOnYesAndNothingOnNo)
{
    params.Values[QStringLiteral("cfg_p_rab")] = Docs();
    params.Values[QStringLiteral("cfg_editor")] = QStringLiteral("1");
    const QString file = QDir(Docs()).filePath(QStringLiteral("новый.docx"));
    // With No as the answer neither a file nor a launch may follow.
    answer = IDNO;
    // The typed name has blanks at both ends, yet the question names the path without them.
    // Neither "1" nor the empty text used below leads to the file server.
    EditDocumentFile(QStringLiteral(" новый.docx "), QStringLiteral("1"));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(launched.empty());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Файл документа ") + file + QStringLiteral("\nне найден.\nСоздать пустой документ?"));
    answer = IDYES;
    // On Yes a file of zero bytes is made first and then opened, so the creation and the launch
    // are both checked after one call.
    EditDocumentFile(QStringLiteral("новый.docx"), QString());
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(QFileInfo(file).size(), 0);
    ASSERT_EQ(launched.size(), 1u);
    // With cfg_editor set to 1 the desktop's own opener is used, with the path as its single
    // argument.
    EXPECT_EQ(launched[0].Program, QStringLiteral("xdg-open"));
    EXPECT_EQ(launched[0].Arguments, QStringList{file});
}

TEST_F(DocumentFilesTest, ConfiguredEditorGetsTheDocumentAsOneArgument)
{
    params.Values[QStringLiteral("cfg_p_rab")] = Docs();
    params.Values[QStringLiteral("cfg_editor")] = QStringLiteral("3");
    // With cfg_editor set to 3 the program comes from cfg_edit. Its blank and quotes belong to the
    // name: the text must arrive whole, not split into a program and arguments.
    params.Values[QStringLiteral("cfg_edit")] = QStringLiteral("/opt/my editor/edit \"x\"");
    const QString file = QDir(Docs()).filePath(QStringLiteral("a b; rm -rf.txt"));
    QFile(file).open(QIODevice::WriteOnly);
    EditDocumentFile(QStringLiteral("a b; rm -rf.txt"), QString());
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].Program, QStringLiteral("/opt/my editor/edit \"x\""));
    // No shell takes the name apart, so the semicolon and blanks stay inside one argument.
    EXPECT_EQ(launched[0].Arguments, QStringList{file});
    EXPECT_EQ(launched[0].Folder, QFileInfo(Docs()).absoluteFilePath());
}

TEST_F(DocumentFilesTest, FailuresSpeakTheSystemsWords)
{
    // The folder does not exist, and that is reported as a path not set, before the empty editor
    // setting can matter.
    params.Values[QStringLiteral("cfg_p_rab")] = Path(QStringLiteral("нет"));
    params.Values[QStringLiteral("cfg_editor")] = QStringLiteral("3");
    params.Values[QStringLiteral("cfg_edit")] = QString();
    try {
        EditDocumentFile(QStringLiteral("x.doc"), QString());
        // Reached when no exception came; without it a silent success would pass the test.
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("В конфигурации не задан путь к файлам документов"));
    }
    params.Values[QStringLiteral("cfg_p_rab")] = Docs();
    // The file must exist now, so that the call gets past the missing-file question and fails at
    // the empty cfg_edit.
    QFile(QDir(Docs()).filePath(QStringLiteral("x.doc"))).open(QIODevice::WriteOnly);
    answer = IDNO;
    try {
        EditDocumentFile(QStringLiteral("x.doc"), QString());
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не удалось открыть документ\n") + QDir(Docs()).filePath("x.doc"));
    }
    // A single blank counts as no address. The identifier ID7 sends the call to the file server
    // although x.doc is present locally.
    params.Values[QStringLiteral("kfg_CfsAddress")] = QStringLiteral(" ");
    try {
        EditDocumentFile(QStringLiteral("x.doc"), QStringLiteral("ID7"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не задан адрес файлового сервера Талвек.\nОбратитесь к администратору системы."));
    }
    params.Values[QStringLiteral("kfg_CfsAddress")] = QStringLiteral("cfs:1");
    // Plays a server that returns no file and the code 404, which must appear in the message. The
    // address had to be set first, or the previous refusal would come again.
    THookScope<IDocumentServerFetch> fetch{[](const QString&, int& code) {
        code = 404;
        return QString();
    }};
    try {
        EditDocumentFile(QString(), QStringLiteral("ID7"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не удалось загрузить файл.\nКод ошибки: 404"));
    }
    // A missing parent folder is not created, so the result is false; a file that already exists
    // counts as success.
    EXPECT_FALSE(CreateEmptyDocument(Path(QStringLiteral("нет/x.doc"))));
    EXPECT_TRUE(CreateEmptyDocument(QDir(Docs()).filePath(QStringLiteral("x.doc"))));
}

// Adds a database and a query catalogue. A test creates the table itself and calls Catalogue
// before it builds a filter.
class DocumentFilterTest : public DocumentFilesTest {
protected:
    void Catalogue()
    {
        // Stores the description of the query under the alias CFG_FILE_EXT. ORDER BY N fixes the
        // order of the filter's entries, on which the expected texts depend.
        MakeDat(QStringLiteral("quercomm.dat"), QStringLiteral("QR"), 50, [&](TConfigBase& base) {
            TQueryInfo info;
            info.Alias = QStringLiteral("CFG_FILE_EXT");
            info.DbAlias = fb.Alias;
            info.SQL = QStringLiteral("SELECT FILE_EXT, FILE_TXT, FILE_DEF FROM CFG_FILE_EXT ORDER BY N");
            info.SaveToBase(base);
        });
        queryFolder.QueryDatFolder = dir.path();
    }
    TFbTestDatabase fb{QStringLiteral("DOCFILES")};
    TQueryDatFolder queryFolder;
    TServiceScope<TQueryDatFolder> queryFolderScope{&queryFolder};
};

TEST_F(DocumentFilterTest, FilterFromTheFileTypeTable)
{
    fb.Exec("CREATE TABLE CFG_FILE_EXT (N INTEGER, FILE_EXT VARCHAR(20), FILE_TXT VARCHAR(40), FILE_DEF VARCHAR(1))");
    Catalogue();
    QString filter, ext;
    // The empty table gives the built-in list. It has four entries but the result is 1, the place
    // of the default entry counted from one, not the number of entries.
    EXPECT_EQ(BuildDocumentFileFilter(filter, ext), 1);
    EXPECT_EQ(filter, QStringLiteral("Документы Word(*.doc*)|*.doc*|Файлы Excel(*.xls*)|*.xls*|Файлы RTF(*.rtf)|*.rtf|"
                                     "Все файлы(*.*)|*.*"));
    EXPECT_EQ(ext, QStringLiteral("doc*"));
    // Blanks are cut and a leading *. is not doubled. The second row has no extension and is
    // dropped in spite of its + mark.
    fb.Exec("INSERT INTO CFG_FILE_EXT VALUES (1, ' *.odt ', 'Текст ODF', NULL)");
    fb.Exec("INSERT INTO CFG_FILE_EXT VALUES (2, '  ', 'пусто', '+')");
    fb.Exec("INSERT INTO CFG_FILE_EXT VALUES (3, 'xls', ' Таблицы ', '+')");
    ext.clear();
    // The marked xls row is third in the table but second among the kept ones, so the result is 2
    // and the default extension is xls.
    EXPECT_EQ(BuildDocumentFileFilter(filter, ext), 2);
    EXPECT_EQ(filter, QStringLiteral("Текст ODF|*.odt|Таблицы|*.xls"));
    EXPECT_EQ(ext, QStringLiteral("xls"));
}
