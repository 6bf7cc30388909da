// The paths window's logic over INI path stores of a configuration on
// disk: adding, deleting and moving stores, cell edits, rows, a read-only
// table resolver, conversion, and each way of closing.
#include "ConfigDBFixture.h"
#include "DatPathTestUtil.h"

#include "database/DatPathsEditor.h"
#include "database/Logon.h"
#include "database/ParadoxTable.h"

namespace {

// Each test starts from a small configuration in the fixture's folder, builds a TDatPathsEditor
// over the global path list and drives it through the calls a window would make, with no window
// shown. Results are read from three places: the editor's public state, the files on disk and the
// message texts gathered in messages. Choosing a store takes two steps in order: set Selected,
// then call ClickFileName, which loads the grid and writes the edited store left behind. Operator
// holds the administrator flag, so a test that changes it does so before opening the editor.
class DatPathsEditorTest : public DatPathFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the lines below write files and replace settings on
        // top of it.
        DatPathFixture::SetUp();
        Operator.Administrator = true;
        // The section names Sys.ini and User.ini while the files below are sys.ini and user.ini,
        // and CfgFile is MAIN.CFG for Main.cfg. On a case-sensitive file system the stores are
        // found only if the lookup ignores case.
        WriteText("c/Main.cfg", "[DATPATH]\r\nDB1=Sys.ini\r\nDB2=User.ini\r\n");
        WriteText("c/sys.ini", "[NAME]\r\nTBLMAN.DAT=Мастер таблиц\r\nBP.DAT=Мастер процедур\r\n"
                               "[PATH]\r\nTBLMAN.DAT=..\\SYSDAT\\TBLMAN.DAT\r\nBP.DAT=..\\SYSDAT\\BP.DAT\r\n");
        WriteText("c/user.ini", "[NAME]\r\nQUERIES.DAT=Мастер запросов\r\n[PATH]\r\nQUERIES.DAT=..\\USER\\Q.DAT\r\n");
        // This store is on disk but not in the section, so that tests can add it.
        WriteText("c/extra.ini", "[NAME]\r\nFORMS.DAT=Формы\r\n[PATH]\r\nFORMS.DAT=F.DAT\r\n");
        MakeDat("sysdat/tblman.dat", "TB", 40);
        MakeDat("sysdat/bp.dat", "BP", 40);
        MakeDat("user/q.dat", "QR", 60);
        MakePriorityFile("prog/PRIORITY.DAT", -1, -1, -1);
        SetDatFolder(Path("c/"));
        DatPathLogon().CfgFile = QStringLiteral("MAIN.CFG");
    }
    // Builds and fills an editor in one go. Anything the editor should see, such as a rewritten
    // Main.cfg or a changed Operator, must be in place before this call.
    TDatPathsEditor Open(bool exitMode = false, bool noRestartQuestion = false)
    {
        TDatPathsEditor editor(*GetDatFilePaths());
        editor.Fill(exitMode, noRestartQuestion);
        return editor;
    }
    QStringList Texts(const TDatPathsEditor& e) const
    {
        QStringList texts;
        for (const auto& entry : e.Entries)
            texts << entry.Text;
        return texts;
    }
    // Returns the whole configuration text, re-read from disk at each call, so it shows what the
    // editor has really written so far.
    QString Section() const { return ReadText("c/Main.cfg"); }

    TTestConfigServices Operator;
};

}  // namespace

TEST_F(DatPathsEditorTest, ShowsTheStoresAndTheFirstStoresDescriptions)
{
    TDatPathsEditor e = Open();
    EXPECT_EQ(Texts(e), QStringList({"Sys.ini", "User.ini"}));
    EXPECT_EQ(e.Selected, 0);
    EXPECT_EQ(e.CurrentIndex, 0);
    // Four rows: the headings, the two descriptions of sys.ini and one empty input row at the end.
    // Cells are addressed as Grid[row][column].
    ASSERT_EQ(e.Grid.size(), 4u);
    EXPECT_EQ(e.Grid[0], QStringList({"Мастер", "Идентификатор", "Местонахождение dat-файла", "Приоритет"}));
    EXPECT_EQ(e.Grid[1][0], "Мастер таблиц");
    EXPECT_EQ(e.Grid[1][1], "TBLMAN.DAT");
    EXPECT_EQ(e.Grid[1][2], "..\\SYSDAT\\TBLMAN.DAT");
    // The ini text holds no priority; 40 is the number MakeDat was given for tblman.dat, the file
    // that the path in this row leads to.
    EXPECT_EQ(e.Grid[1][3], "40");
    EXPECT_EQ(e.Grid[3], QStringList(4, QString()));
    // The caption ends with the name as spelled in the configuration, not as the file is spelled
    // on disk.
    EXPECT_TRUE(e.Caption.startsWith("Пути к файлам конфигурации [") && e.Caption.endsWith("c/Sys.ini]"))
        << e.Caption.toStdString();
    EXPECT_TRUE(e.CanDelete);
    EXPECT_FALSE(e.CanUp);
    EXPECT_TRUE(e.CanDown);
    EXPECT_TRUE(e.IniResolver);
    EXPECT_FALSE(e.ReadOnly);
    EXPECT_EQ(e.AddDialogFilter(), "Текстовые файлы (*.ini)");
}

TEST_F(DatPathsEditorTest, AddsDeletesAndMovesStores)
{
    TDatPathsEditor e = Open();
    e.AddStore(Path("c/extra.ini"));
    // The third expected text is replaced by the editor's own third text. The line therefore
    // checks that there are three entries and that the first two kept their places, and leaves the
    // spelling of the added name open.
    EXPECT_EQ(Texts(e), QStringList({"Sys.ini", "User.ini", "EXTRA.INI"}).replaceInStrings("EXTRA.INI", Texts(e).value(2)));
    EXPECT_EQ(e.Selected, 2);
    EXPECT_EQ(e.Grid[1][1], "FORMS.DAT");
    EXPECT_TRUE(e.Changed);
    EXPECT_TRUE(Section().contains("DB3=")) << Section().toStdString();
    // A store already listed is shown again; the configuration lists it once.
    e.AddStore(Path("c/user.ini"));
    EXPECT_EQ(e.Entries.size(), 4u);
    // Three keys, DB1 to DB3, although the list on screen has four entries by now.
    EXPECT_EQ(Section().count("DB"), 3);

    // Moving keeps the store shown and rewrites the order.
    e.Selected = 0;
    e.ClickFileName();
    e.MoveDown();
    EXPECT_EQ(e.Selected, 1);
    EXPECT_EQ(e.Grid[1][1], "TBLMAN.DAT");
    EXPECT_TRUE(Section().indexOf("User.ini", 0, Qt::CaseInsensitive) < Section().indexOf("Sys.ini", 0, Qt::CaseInsensitive))
        << Section().toStdString();
    e.MoveUp();
    EXPECT_EQ(e.Selected, 0);
    EXPECT_FALSE(e.CanUp);

    // Deleting the first selects the new first; No keeps it.
    messages.clear();
    e.Selected = 0;
    e.ClickFileName();
    EXPECT_TRUE(e.DeleteStore());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith("Вы действительно хотите удалить из списка файл настройки?"));
    EXPECT_EQ(e.Selected, 0);
    EXPECT_EQ(Texts(e).first(), "User.ini");
    // The section is rewritten by the deletion itself; no closing step is needed.
    EXPECT_FALSE(Section().contains("Sys.ini", Qt::CaseInsensitive)) << Section().toStdString();
    EXPECT_EQ(e.Grid[1][1], "QUERIES.DAT");
}

TEST_F(DatPathsEditorTest, SingleStoreCannotBeDeleted)
{
    // Replaces the two-store section from SetUp before the editor is opened. With one store there
    // is also no neighbour to swap with, so both move flags are off.
    WriteText("c/Main.cfg", "[DATPATH]\r\nDB1=Sys.ini\r\n");
    TDatPathsEditor e = Open();
    EXPECT_FALSE(e.CanDelete);
    EXPECT_FALSE(e.CanUp);
    EXPECT_FALSE(e.CanDown);
}

TEST_F(DatPathsEditorTest, CellEditsRowsAndDuplicateIdentifiers)
{
    TDatPathsEditor e = Open();
    // SetEditText takes the column first and the row second, the reverse of Grid. Column 3 is the
    // priority, which is refused with EAbort; the exact list compared below shows that the refusal
    // puts up no message.
    EXPECT_THROW(e.SetEditText(3, 1, "5"), EAbort);
    EXPECT_EQ(e.Grid[1][3], "40");

    // A duplicate typed in the later row is reported each time; in the earlier row not.
    e.SetEditText(1, 2, "TBLMAN.DAT");
    EXPECT_EQ(messages, QStringList({"Нельзя определять DAT-файлы с одинаковым идентификатором TBLMAN.DAT"}));
    // Surrounding blanks and letter case do not make an identifier different, so this counts as a
    // second duplicate.
    e.SetEditText(1, 2, " tblman.dat ");
    EXPECT_EQ(messages.size(), 2);
    e.SetEditText(1, 1, "TBLMAN.DAT");
    EXPECT_EQ(messages.size(), 2);
    // Gives row 2 its own identifier back, so that the duplicate does not reach the steps below.
    e.SetEditText(1, 2, "BP.DAT");
    EXPECT_TRUE(e.Modified);

    // The input row: typing adds a description; Down appends a row.
    e.SetEditText(1, 3, "NEW.DAT");
    e.SetEditText(2, 3, "..\\USER\\NEW.DAT");
    e.SetEditText(0, 3, "Новый");
    // Row 2 is not the last of rows 0 to 3, so nothing is appended; row 3 is, and the grid grows
    // to five.
    EXPECT_FALSE(e.DownOnLastRow(2));
    EXPECT_TRUE(e.DownOnLastRow(3));
    ASSERT_EQ(e.Grid.size(), 5u);
    // The Delete key on the empty input row does nothing.
    messages.clear();
    EXPECT_FALSE(e.DeleteRow(4));
    EXPECT_TRUE(messages.isEmpty());
    // A row deleted after the question.
    EXPECT_TRUE(e.DeleteRow(4 - 2));
    EXPECT_EQ(messages, QStringList({"Вы действительно хотите удалить строку?"}));

    // Switching stores writes the edited one.
    e.Selected = 1;
    e.ClickFileName();
    EXPECT_FALSE(e.Modified);
    const QString ini = ReadText("c/sys.ini");
    EXPECT_TRUE(ini.contains("NEW.DAT=Новый")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("TBLMAN.DAT")) << ini.toStdString();
    // The name stood in both sections, as key and inside the path, so this holds only if both
    // lines were dropped.
    EXPECT_FALSE(ini.contains("BP.DAT")) << ini.toStdString();
}

TEST_F(DatPathsEditorTest, EachWayOfClosing)
{
    const struct {
        const char* Name;
        bool ExitMode, NoRestart, Change;
        // The button the faked message box returns. Rows that expect no question carry one too,
        // and it must then have no effect.
        int Answer;
        TDatPathsEditor::TClose Expected;
        // The exact text expected, or an empty string when the window must close without asking.
        const char* Message;
    } cases[] = {
        {"logon, nothing changed, OK", true, false, false, IDOK, TDatPathsEditor::TClose::EndProgram,
         "Вы не изменили настройку путей к DAT-файлам.\nНа этом сеанс работы программы будет завершен"},
        {"logon, nothing changed, Cancel", true, false, false, IDCANCEL, TDatPathsEditor::TClose::Keep,
         "Вы не изменили настройку путей к DAT-файлам.\nНа этом сеанс работы программы будет завершен"},
        {"logon, changed", true, false, true, IDOK, TDatPathsEditor::TClose::EndProgram,
         "Изменения вступят в силу после перезапуска программы."},
        {"changed, Yes", false, false, true, IDYES, TDatPathsEditor::TClose::EndProgram,
         "Изменения вступят в силу после перезапуска.\nЗавершить работу программы прямо сейчас?"},
        {"changed, No", false, false, true, IDNO, TDatPathsEditor::TClose::Close,
         "Изменения вступят в силу после перезапуска.\nЗавершить работу программы прямо сейчас?"},
        {"changed, Cancel", false, false, true, IDCANCEL, TDatPathsEditor::TClose::Keep,
         "Изменения вступят в силу после перезапуска.\nЗавершить работу программы прямо сейчас?"},
        {"changed, no restart question", false, true, true, IDYES, TDatPathsEditor::TClose::Close, ""},
        {"nothing changed", false, false, false, IDYES, TDatPathsEditor::TClose::Close, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDatPathsEditor e = Open(c.ExitMode, c.NoRestart);
        // Set directly instead of by an edit, so that no case alters the files the next one opens.
        e.Changed = c.Change;
        QStringList seen;
        // Answers for this pass of the loop only. The texts are collected and joined, so a second
        // question would spoil the comparison as well.
        TMessageBoxPresenterScope answer{[&](const TMessageBoxRequest& r) {
            seen << r.text;
            return c.Answer;
        }};
        EXPECT_EQ(e.CloseQuery(), c.Expected);
        EXPECT_EQ(seen.join(""), QString::fromUtf8(c.Message));
    }
}

TEST_F(DatPathsEditorTest, OnlyAnAdministratorEdits)
{
    Operator.Administrator = false;
    TDatPathsEditor e = Open();
    EXPECT_TRUE(e.ReadOnly);
    const QString before = Section();
    // A plain try block, because the text is compared as well as the type; ADD_FAILURE reports the
    // case where nothing was thrown.
    try {
        e.AddStore(Path("c/extra.ini"));
        ADD_FAILURE();
    } catch (const Exception& x) {
        EXPECT_EQ(x.Message(), "Изменение путей к DAT-файлам доступно только администратору");
    }
    EXPECT_THROW(e.SetEditText(1, 1, "X.DAT"), Exception);
    EXPECT_THROW(e.MoveDown(), Exception);
    EXPECT_EQ(Section(), before);
}

TEST_F(DatPathsEditorTest, TableStoresAreReadOnlyAndConvertToIni)
{
    QDir().mkpath(Path("c"));
    CreateParadoxTable(Path("c/Files.db"), {"MASTER_NAME", "MASTER_FILE", "MASTER_ID", "DESCRIPTION"},
                       {60, 120, 20, 255}, {{"Мастер таблиц", "..\\SYSDAT\\TBLMAN.DAT", "TBLMAN.DAT", ""}},
                       PathTablePassword);
    WriteText("c/Main.cfg", "[DATPATH]\r\nDB1=Files.db\r\n");
    QFile db(Path("c/Files.db"));
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    // Kept to prove later that the conversion leaves the source table byte for byte as it was.
    const QByteArray before = db.readAll();
    db.close();

    TDatPathsEditor e = Open();
    EXPECT_TRUE(e.ReadOnly);
    EXPECT_FALSE(e.IniResolver);
    EXPECT_EQ(e.AddDialogFilter(), "Paradox таблицы (*.db)");
    ASSERT_EQ(e.Grid.size(), 3u);
    EXPECT_EQ(e.Grid[1][1], "TBLMAN.DAT");
    // The operator is an administrator here; it is the table store that refuses, and it does so
    // with EAbort.
    EXPECT_THROW(e.SetEditText(1, 1, "X.DAT"), EAbort);
    // Row 2 is the last row of three, yet a read-only grid does not grow.
    EXPECT_FALSE(e.DownOnLastRow(2));

    int quits = 0;
    // Takes the request to end the program and counts it, so the test can go on and look at the
    // files.
    TTerminateActionScope quit([&] { ++quits; });
    e.Convert();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(messages.last(), "Конвертация завершена. Необходимо перезапустить модуль.");
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), before);
    EXPECT_TRUE(ReadText("c/Main.cfg").contains("DB1=Files.INI")) << ReadText("c/Main.cfg").toStdString();
    // Reads the new store through the ini storage class directly, so the check does not rest on
    // what the editor holds in memory.
    TDatFileStorageIni ini;
    TDatFileDescList list;
    ini.ReadPathStore(Path("c/Files.INI"), list);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.At(0)->Ident, "TBLMAN.DAT");
    EXPECT_EQ(list.At(0)->MasterName, "Мастер таблиц");
}
