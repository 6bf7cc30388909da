// The members of "SQL" objects over a table form's data set: columns,
// marked rows, the key restriction, the user filter, the group tree, the
// numbering and posted flag of a screen-form grid, print forms and e-mail.
#include "BPRunTestUtil.h"
#include "tables/XTableWriteFixture.h"

#include "common/ConfigAccess.h"
#include "common/ProgramExports.h"
#include "common/TextUtils.h"
#include "procedures/BPDataSet.h"
#include "procedures/BPFormServices.h"
#include "procedures/BPStringList.h"
#include "screenforms/MasGrid.h"
#include "screenforms/PlaceControls.h"
#include "tableforms/InsList.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tables/GroupTreeLink.h"
#include "tables/XTableGrid.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// The table form's grid: columns by description column, in their order.
class TFakeGrid : public QObject, public ITableGrid {
public:
    // The fixed answers describe an enabled grid on an active form, outside its editor and with no
    // screen form running.
    bool EditorMode() const override { return false; }
    void SetEditorMode(bool) override {}
    TField* SelectedField() const override { return Selected; }
    bool IsEnabled() const override { return true; }
    void EnableForEditing() override {}
    bool FormActive() const override { return true; }
    void FocusForm() override {}
    bool ScreenFormRunning() const override { return false; }
    TTfInfo* GridDescription() const override { return Info; }
    // Positions count from 1. For a column that is not shown indexOf gives -1, which becomes 0,
    // the value ColumnPos reports for a hidden column.
    int ColumnPosition(const TTfColumn* column) const override { return int(Shown.indexOf(column)) + 1; }
    bool HasColumnAt(int position) const override { return position >= 1 && position <= Shown.size(); }
    TTfColumn* DescriptionColumnAt(int position) const override
    {
        // Shown keeps const pointers so that ColumnPosition can search it with the const pointer
        // it gets; the interface wants a mutable column back.
        return HasColumnAt(position) ? const_cast<TTfColumn*>(Shown[position - 1]) : nullptr;
    }
    // Both positions count from 1 and must exist, because QList::move takes no index outside the
    // list.
    void MoveColumn(int from, int to) override { Shown.move(from - 1, to - 1); }
    void RebuildFromDescription() override
    {
        // Counted so that a test can tell a needed rebuild from one that should not have happened.
        ++Rebuilds;
        // The order is taken from the description again, so a move made on the grid outlasts a
        // rebuild only if the description was reordered as well.
        Shown.clear();
        for (int i = 0; i < Info->Columns.Count(); ++i) {
            TTfColumn* c = Info->Columns.GetItem(i);
            // A column is left out when it is hidden in editing or its LayoutHidden is above 0;
            // zero and negative values leave it shown.
            if (!c->HiddenInEdit && c->LayoutHidden <= 0)
                Shown << c;
        }
    }
    void SetColumnTitle(const TTfColumn* column, const QString& caption) override
    {
        Titles << QString::number(ColumnPosition(column)) + u':' + caption;
    }
    void SelectField(TField* field) override { Selected = field; }

    TTfInfo* Info = nullptr;
    QList<const TTfColumn*> Shown;
    int Rebuilds = 0;
    QStringList Titles;
    TField* Selected = nullptr;
};

// The table-form window with its marked rows.
class TFakeWindow : public QObject, public ITfComWindow {
public:
    // The interface asks for a mutable list from a const method, hence the cast; the tests and the
    // members under test share this one list.
    TInsList* MarkedRowList() const override { return const_cast<TInsList*>(&Marked); }
    void RepaintGrid() override { ++Repaints; }
    TInsList Marked;
    int Repaints = 0;
};

// A screen-form grid holding the table's grid.
class TScreenGrid : public QObject, public IMasGridControl, public IMasGridView, public IPlaceForm {
public:
    explicit TScreenGrid(TXTable& table) : m_table(table) {}
    TXTable* Table() const override { return &m_table; }
    bool Active() const override { return true; }
    // The grid serves as its own form, so the tests need no separate form object.
    IPlaceForm* Form() const override { return const_cast<TScreenGrid*>(this); }
    TMasGridLogic* GridLogic() override { return Logic.get(); }
    void NotifyForm(const QString&) override {}
    void ShowError(const std::exception&) override {}
    void PerformMessage(quint32 message, qintptr wParam, const QString&) override
    {
        // Noted as message/wParam, so message 1438 with wParam 1 reads "1438/1".
        Messages << QString::number(message) + u'/' + QString::number(wParam);
    }
    // Built after the grid, because the logic takes the grid itself as control and as view. Until
    // then GridLogic answers null.
    std::unique_ptr<TMasGridLogic> Logic;
    QStringList Messages;

private:
    TXTable& m_table;
};

// A group tree whose selection is whatever path the test puts in: the selected node first, then
// its parents up to the root.
class TTree : public ITableGroupTree {
public:
    bool FindSelection(const TXTable&, TTreeSelection& selection) const override
    {
        selection.Path = Path;
        // An empty path means that nothing is selected, and the answer is then false.
        return !Path.empty();
    }
    std::vector<TTreeNodeFacts> Path;
};

// Plays the print service: it keeps a copy of each print, fills the protocol, and then fails or
// writes a small file, in that order.
class TPrintRun : public IProcedurePrintRun {
public:
    bool CheckDocumentType(const QString& extension, QString& message) override
    {
        // The message is filled for accepted types too, so the caller has to go by the returned
        // flag.
        message = QStringLiteral("Тип документа .") + extension +
                  QStringLiteral(" не соответствует документу Microsoft Word, OpenOffice или PDF.");
        return extension == QLatin1String("pdf") || extension == QLatin1String("doc");
    }
    void Run(TProcedurePrint& print) override
    {
        Prints << print;
        // The list is copied out because print holds just a pointer to it, and the test reads the
        // lines after the run.
        Params = print.Params ? *print.Params : QStringList();
        if (print.Protocol)
            *print.Protocol << QStringLiteral("Формула: X") << QStringLiteral("Число ошибок: 1, замечаний: 0");
        // The throw comes after the protocol lines and before the file, so a failed run has
        // written no output.
        if (Fail)
            throw Exception(QStringLiteral("Ошибка печати"));
        if (print.MakeFile) {
            // The rights are read during the run, because the folder is expected to be gone by the
            // time the test could look.
            OutputFolderRights = QFileInfo(QFileInfo(print.OutputFile).path()).permissions();
            QFile file(print.OutputFile);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("new");
        }
    }
    QList<TProcedurePrint> Prints;
    QStringList Params;
    QFile::Permissions OutputFolderRights;
    bool Fail = false;
};

// Knows the one text parameter cfg_PersFolder and answers false for it while the folder is empty,
// as if it were not set.
class TParams : public IConfigParams {
public:
    bool GetInteger(const QString&, int&) override { return false; }
    bool GetString(const QString& name, QString& value) override
    {
        if (name != QLatin1String("cfg_PersFolder"))
            return false;
        value = PersFolder;
        return !value.isEmpty();
    }
    QString PersFolder;
};

// Joins a real table, a table form with a four-column description, a fake grid and a fake window
// under one script object, so that members can be called by name as a procedure calls them.
class BPDataSetMembers : public xwrite::TWriteFixture {
protected:
    BPDataSetMembers()
    {
        for (const char* name : {"ID", "CODE", "NAME", "QTY"}) {
            TTfColumn* c = info.Columns.Add();
            c->FieldName = QString::fromUtf8(name);
            c->Caption = QStringLiteral("Колонка ") + c->FieldName;
        }
        info.Columns.GetItem(2)->LayoutHidden = 1;  // NAME hidden by the user
        OpenW(table);
        component.TfInfo = &info;
        component.Window = &window;
        table.OwnerForm = &component;
        grid.Info = &info;
        grid.RebuildFromDescription();
        // The first rebuild filled Shown with ID, CODE and QTY, as NAME is hidden. The counter
        // starts again so that a test counts its own rebuilds.
        grid.Rebuilds = 0;
        table.TableGrid = &grid;
        // Rows are marked by their ID, and the field can be looked up here because the table has
        // been opened above.
        window.Marked.Attach(table.FieldByName(QStringLiteral("ID")));
        object.SetDataSet(&table);
    }
    ~BPDataSetMembers() override
    {
        // grid and component are declared after table and are destroyed before it, so the table
        // lets go of both while they still exist.
        table.TableGrid = nullptr;
        table.OwnerForm = nullptr;
    }

    // The member called as a statement (no result) or for its value.
    void Exec(const char* name, std::initializer_list<xVar> args)
    {
        TValueList list;
        for (const xVar& a : args)
            list.AddConst(a);
        object.FindMethod(QString::fromUtf8(name))->CallExecute(list, &object);
    }
    xVar Value(const char* name, std::initializer_list<xVar> args)
    {
        TValueList list;
        for (const xVar& a : args)
            list.AddConst(a);
        xVar result;
        object.FindMethod(QString::fromUtf8(name))->CallGetValue(list, &object, result);
        return result;
    }
    // Returns the message of an Exception, or "no error" when the call goes through. An exception
    // of another type is not caught here and fails the test.
    QString Error(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("no error");
    }

    TXTable table;
    TTfInfo info;
    TTfCom component;
    TFakeWindow window;
    TFakeGrid grid;
    BP_DataSet object;
};

TEST_F(BPDataSetMembers, ColumnsOfTheTableForm)
{
    EXPECT_EQ(Value("ColumnVisible", {"NAME"}).AsInt(), 0);
    EXPECT_EQ(Value("ColumnPos", {"NAME"}).AsInt(), 0) << "a column the grid does not show";
    Exec("ColumnVisible", {"NAME", 1});
    EXPECT_EQ(Value("ColumnVisible", {"NAME"}).AsInt(), 1);
    EXPECT_EQ(grid.Rebuilds, 1);
    Exec("ColumnVisible", {"NAME", 1});
    EXPECT_EQ(grid.Rebuilds, 1) << "the same visibility again changes nothing";
    // The grid now shows ID, CODE, NAME, QTY, which puts NAME third.
    EXPECT_EQ(Value("ColumnPos", {"NAME"}).AsInt(), 3);

    Exec("ColumnPos", {3, 1});
    EXPECT_EQ(Value("ColumnPos", {"NAME"}).AsInt(), 1) << "the third column moved to the front";
    // Moving 3 to 1 gives NAME, ID, CODE, QTY, so ID slides from 1 to 2.
    EXPECT_EQ(Value("ColumnPos", {"ID"}).AsInt(), 2);
    // A number in place of a name is a position in the grid as shown now. NAME stands first after
    // the move, so NAME is the one hidden.
    Exec("ColumnVisible", {1, 0});
    EXPECT_EQ(Value("ColumnVisible", {"NAME"}).AsInt(), 0) << "a position names the column shown there";
    EXPECT_EQ(grid.Rebuilds, 2);

    Exec("SetColumnCaption", {"QTY", "Количество"});
    EXPECT_EQ(Value("GetColumnCaption", {"QTY"}).AsString(), QStringLiteral("Количество"));
    // An unknown column gives an empty caption here, while SetColumnCaption below raises an error
    // for the same name.
    EXPECT_EQ(Value("GetColumnCaption", {"НЕТ"}).AsString(), QString());

    // These cases rely on the state left above: NAME is hidden again, so moving it by name finds
    // no field in the table although the description still has it.
    struct TCase {
        std::function<void()> call;
        QString error;
    } cases[] = {
        {[&] { Value("ColumnVisible", {"НЕТ"}); }, QStringLiteral("Не найдено поле: НЕТ")},
        {[&] { Value("ColumnVisible", {"NAME", 1}); },
         QStringLiteral("Метод ColumnVisible должен получить 1 параметр - имя колонки")},
        {[&] { Exec("ColumnPos", {"NAME"}); },
         QStringLiteral("Метод ColumnPos должен получить 2 параметра - имя колонки и новую позицию")},
        {[&] { Exec("ColumnPos", {9, 1}); }, QStringLiteral("Не найдено поле в позиции: 9")},
        {[&] { Exec("ColumnPos", {"NAME", 1}); }, QStringLiteral("Не найдено поле в таблице: NAME")},
        {[&] { Exec("SetColumnCaption", {"НЕТ", "x"}); }, QStringLiteral("Не найдено поле: НЕТ")},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Error(c.call), c.error);

    table.OwnerForm = nullptr;
    table.TableGrid = nullptr;
    // With neither form nor grid, ColumnVisible raises an error but GetColumnCaption still answers
    // with an empty text.
    EXPECT_EQ(Error([&] { Value("ColumnVisible", {"NAME"}); }), QStringLiteral("Не найден объект таблицы"));
    EXPECT_EQ(Value("GetColumnCaption", {"QTY"}).AsString(), QString());
}

TEST_F(BPDataSetMembers, RestrictionUserFilterAndSelectedField)
{
    EXPECT_THROW(Value("RestrictField", {0}), FuncParamError);
    EXPECT_THROW(Value("RestrictField", {5}), FuncParamError);
    EXPECT_EQ(Value("RestrictField", {1}).AsString(), QString()) << "no key restriction";
    // A procedure counts key fields from 1 and the array from 0, so index 1 here is what
    // RestrictField and RestrictValue read for 2.
    table.Restriction.KeyFields[1] = QStringLiteral("CODE");
    table.Restriction.KeyVals[1] = QStringLiteral("b");
    EXPECT_EQ(Value("RestrictField", {2}).AsString(), QStringLiteral("CODE"));
    EXPECT_EQ(Value("RestrictValue", {2}).AsString(), QStringLiteral("b"));

    EXPECT_EQ(Value("GetUserFilter", {}).AsString(), QString()) << "no conditions: an empty condition";
    TCondItem* in = table.FilterGroup.Add();
    in->FieldNames = QStringLiteral("CODE");
    in->Operator = coIn;
    EXPECT_EQ(Value("GetUserFilter", {"M"}).AsString(), QStringLiteral("нет")) << "\"входит в\" cannot be SQL";

    xVar selected;
    // The property takes a field name and passes the field to the grid; reading it gives the name
    // of the grid's selected field.
    EXPECT_NO_THROW(object.FindProperty("SelectedField")->SetValue(&object, xVar("QTY")));
    object.FindProperty("SelectedField")->GetValue(&object, selected);
    EXPECT_EQ(selected.AsString(), QStringLiteral("QTY"));
    EXPECT_EQ(Error([&] { object.FindProperty("SelectedField")->SetValue(&object, xVar("НЕТ")); }),
              QStringLiteral("Не удается установить колонку:\nполе НЕТ отсутствует в этой табличной форме"));
    table.TableGrid = nullptr;
    // Same assignment, other message: without a grid the form counts as not open, whatever the
    // field name.
    EXPECT_EQ(Error([&] { object.FindProperty("SelectedField")->SetValue(&object, xVar("QTY")); }),
              QStringLiteral("Не удается установить колонку:\nтабличная форма не открыта либо\n"
                             "набор данных не является табличной формой"));
}

TEST_F(BPDataSetMembers, MarkedRows)
{
    Exec("InsCurrent", {});
    EXPECT_TRUE(Value("CheckIns", {}).AsBool());
    Exec("InsCurrent", {});
    EXPECT_FALSE(Value("CheckIns", {}).AsBool()) << "twice on the same record leaves it unmarked";
    table.Insert();
    Exec("InsCurrent", {});
    EXPECT_EQ(Value("InsCount", {}).AsInt(), 0) << "nothing while inserting";
    // The unsaved record is dropped first, so that InsAll meets the three stored rows and nothing
    // else.
    table.Cancel();
    Exec("InsAll", {});
    EXPECT_EQ(Value("InsCount", {}).AsInt(), 3);

    PBPObject list(new BP_StringList);
    auto* lines = static_cast<BP_StringList*>(list.Get());
    Exec("GetCheckIns", {xVar(list)});
    // The marked IDs arrive as texts, one line for each row.
    EXPECT_EQ(lines->Lines, (QStringList{"1", "2", "3"}));
    lines->Lines = QStringList{"старое"};
    Exec("GetCheckIns", {"текст"});
    EXPECT_EQ(lines->Lines, QStringList{"старое"}) << "a plain text does nothing";
    // A missing argument is an index error and not a quiet return like the plain text above.
    EXPECT_THROW(Exec("GetCheckIns", {}), ListIndexError);
    Exec("ClearIns", {});
    EXPECT_EQ(Value("InsCount", {}).AsInt(), 0);

    // A query object without a table form empties the list.
    TQuery query;
    // The list still holds its old line at this point, so finding it empty afterwards shows that
    // it was cleared.
    BP_DataSet onQuery;
    onQuery.SetDataSet(&query);
    TValueList args;
    args.AddConst(xVar(list));
    onQuery.FindMethod("GetCheckIns")->CallExecute(args, &onQuery);
    EXPECT_EQ(lines->Lines, QStringList());
    TValueList none;
    xVar count;
    // On the same unopened query InsCount raises an error, where GetCheckIns merely emptied its
    // list.
    EXPECT_EQ(Error([&] { onQuery.FindMethod("InsCount")->CallGetValue(none, &onQuery, count); }),
              QStringLiteral("Источник данных закрыт"));
}

TEST_F(BPDataSetMembers, TreeSelection)
{
    TTree tree;
    TServiceScope<ITableGroupTree> scope{&tree};
    auto read = [&](const char* name) {
        xVar v;
        object.FindProperty(QString::fromUtf8(name))->GetValue(&object, v);
        return v.AsString();
    };
    // Each path runs from the selected node to the root. For A12, A1, A and the root, the code is
    // A12 and the top is A, the last node before the root. A node whose first value is 1 counts
    // for neither: A over the root gives two empty texts, and B over ALL is its own top.
    struct TCase {
        std::vector<TTreeNodeFacts> path;
        const char* code;
        const char* top;
    } cases[] = {
        {{{0, ""}}, "", ""},
        {{{1, "A"}, {0, ""}}, "", ""},
        {{{5, "A12"}, {4, "A1"}, {2, "A"}, {0, ""}}, "A12", "A"},
        {{{3, "B"}, {1, "ALL"}, {0, ""}}, "B", "B"},
        {{}, "", ""},
    };
    for (const TCase& c : cases) {
        tree.Path = c.path;
        EXPECT_EQ(read("TreeSelectedCode"), QString::fromUtf8(c.code));
        EXPECT_EQ(read("TreeSelectedTop"), QString::fromUtf8(c.top));
    }
}

TEST_F(BPDataSetMembers, ScreenFormGridNumberingAndPosted)
{
    TScreenGrid screen(table);
    TMasOb masOb;
    TMesto* place = masOb.AddMesto(MakeRef<TMesto>(
        TMName(QStringLiteral("G"), QStringLiteral("DOC"), QString(), QString(), QString(), QString(), QString()),
        0));
    screen.Logic = std::make_unique<TMasGridLogic>(screen, screen, place, &masOb, table);
    // The script object finds the screen-form grid through the Qt parent of the table's grid;
    // without this parent the members below do nothing.
    grid.setParent(&screen);

    xVar posted;
    object.FindProperty("Posted")->GetValue(&object, posted);
    EXPECT_FALSE(posted.AsBool());
    object.FindProperty("Posted")->SetValue(&object, xVar(false));
    object.FindProperty("Posted")->GetValue(&object, posted);
    EXPECT_TRUE(posted.AsBool()) << "assigning false still sets the flag";
    EXPECT_EQ(screen.Messages, QStringList{"1438/1"});

    // "SQLPost" writes the record and tells the grid as "Posted" does.
    screen.Logic->Posted = false;
    screen.Messages.clear();
    table.First();
    table.Edit();
    table.FieldByName(QStringLiteral("QTY"))->SetValue(77);
    EXPECT_TRUE(Value("SQLPost", {}).AsBool());
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_TRUE(screen.Logic->Posted);
    EXPECT_EQ(screen.Messages, QStringList{"1438/1"});

    const int size = table.FieldByName(QStringLiteral("CODE"))->Size();
    Exec("SetMaxStr", {"CODE", 41});
    Exec("SetMaxStr", {"QTY", 41});
    Exec("SetMaxStr", {"QTY", 6});
    EXPECT_EQ(screen.Logic->ColumnFields, (QStringList{"CODE", "QTY"}));
    // Each value is the given number plus one: 41 gives 42, padded on the left to the field size
    // for CODE. The second call for QTY replaces the first, so 6 gives 7 and the field is listed
    // once.
    EXPECT_EQ(screen.Logic->ColumnValues, (QStringList{PadTextLeft("42", size), "7"}));
    EXPECT_EQ(screen.Logic->ColumnPlaces, (QStringList{"+", "+"}));
    // PadTextLeft built the expected value above, so its own result is pinned here with a literal:
    // three spaces and 42 make five characters.
    EXPECT_EQ(PadTextLeft("42", 5), QStringLiteral("   42"));
    // A QObject deletes its children, and grid is a member of the fixture, not a heap object. It
    // has to leave screen before screen goes out of scope.
    grid.setParent(nullptr);

    // Not a screen-form grid: nothing.
    Exec("SetMaxStr", {"CODE", 1});
    object.FindProperty("Posted")->GetValue(&object, posted);
    EXPECT_FALSE(posted.AsBool());
}

TEST_F(BPDataSetMembers, PrintFormAndMakeForm)
{
    TPrintRun run;
    TServiceScope<IProcedurePrintRun> runScope{&run};
    TParams params;
    TServiceScope<IConfigParams> paramsScope{&params};
    QTemporaryDir dir;
    QStringList folders;
    // Stands for the host's path lookup: it notes the folder it was asked for, keeps absolute
    // names and puts others into the temporary folder.
    TFunctionHook<IDocumentPathResolver> resolver([&](const QString& name, const QString& folder, QString& full) {
        folders << folder;
        full = QFileInfo(name).isAbsolute() ? name : dir.filePath(name);
        return true;
    });
    TServiceScope<IDocumentPathResolver> resolverScope{&resolver};

    Exec("PrintForm", {"СЧЕТ", -2});
    Exec("PrintForm", {"СЧЕТ", 0});
    ASSERT_EQ(run.Prints.size(), 2);
    // The number of copies reaches the run unchanged, negative and zero included.
    EXPECT_EQ(run.Prints[0].Copies, -2);
    EXPECT_EQ(run.Prints[1].Copies, 0);
    // Mode "2" is what a print gets when no parameter list sets RefreshBeforePrint.
    EXPECT_EQ(run.Prints[0].RefreshMode, QStringLiteral("2"));
    EXPECT_FALSE(run.Prints[0].MakeFile);

    // A record that stays in edit state prints nothing and raises nothing.
    table.Edit();
    // The ID is emptied so that the record cannot be posted and the table is still in edit state
    // when printing is asked for.
    table.FieldByName(QStringLiteral("ID"))->Clear();
    EXPECT_NO_THROW(Exec("PrintForm", {"СЧЕТ", 1}));
    EXPECT_EQ(run.Prints.size(), 2);
    table.Cancel();

    // Each of these is refused before the run is called: two prints are on record here, and the
    // successful MakeForm further down makes the third.
    struct TCase {
        std::vector<xVar> args;
        QString error;
    } cases[] = {
        {{"СЧЕТ"}, QStringLiteral("Ошибка в параметрах функции")},
        {{"", 1}, QStringLiteral("Не задан псевдоним печатной формы")},
        {{"СЧЕТ", ""}, QStringLiteral("Не задано имя файла документа")},
        {{"СЧЕТ", "счет.txt"},
         QStringLiteral("Тип документа .txt не соответствует документу Microsoft Word, OpenOffice или PDF.")},
        {{"СЧЕТ", "../счет.pdf"}, QStringLiteral("Недопустимое имя файла ../счет.pdf")},
        {{"СЧЕТ", "счет.pdf", "не список"}, QStringLiteral("Ошибка преобразования типа")},
    };
    for (const TCase& c : cases) {
        TValueList list;
        for (const xVar& a : c.args)
            list.AddConst(a);
        EXPECT_EQ(Error([&] { object.FindMethod("MakeForm")->CallExecute(list, &object); }), c.error);
    }

    // A bare name goes into the folder of "cfg_PersFolder" when it is set,
    // through a temporary file renamed over the old one.
    params.PersFolder = dir.path();
    // The refused calls above may have asked for a path, so the list is emptied before the one
    // lookup that is checked.
    folders.clear();
    QFile old(dir.filePath("счет.pdf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    PBPObject paramList(new BP_StringList);
    // RefreshBeforePrint=0 turns the refresh mode from "2" to "0", and the line still reaches the
    // run with the other parameters.
    static_cast<BP_StringList*>(paramList.Get())->Lines = QStringList{"RefreshBeforePrint=0", "ДАТА=01.01.2026"};
    PBPObject protocol(new BP_StringList);
    Exec("MakeForm", {"СЧЕТ", "счет.pdf", xVar(paramList), xVar(protocol)});
    EXPECT_EQ(folders, QStringList{"cfg_PersFolder"});
    ASSERT_EQ(run.Prints.size(), 3);
    EXPECT_TRUE(run.Prints[2].MakeFile);
    EXPECT_EQ(run.Prints[2].RefreshMode, QStringLiteral("0"));
    EXPECT_EQ(run.Params, (QStringList{"RefreshBeforePrint=0", "ДАТА=01.01.2026"}));
    EXPECT_EQ(static_cast<BP_StringList*>(protocol.Get())->Lines.size(), 2);
    QFile made(dir.filePath("счет.pdf"));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), QByteArray("new"));
    // Hidden files are listed too, so a temporary file left under a dotted name would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"счет.pdf"});
    // The run writes into a folder made new for it beside the document and
    // closed to others, gone with the run: nothing that stands beside the
    // document, whatever its name, is written through.
    const QFileInfo written(run.Prints[2].OutputFile);
    EXPECT_EQ(written.fileName(), QStringLiteral("счет.pdf"));
    // The parent of the run's folder is the document's folder, so the finished file can be renamed
    // into place within one directory tree.
    EXPECT_EQ(QFileInfo(written.path()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    // The owner's bits are masked out, along with the user bits, in which Qt reports the current
    // user's access. What is left is group and others, and that must be nothing.
    EXPECT_EQ(run.OutputFolderRights & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                         QFile::WriteUser | QFile::ExeUser),
              QFile::Permissions());
    EXPECT_FALSE(QFileInfo::exists(written.path()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"счет.pdf"});

    // A failed run leaves the old document and no temporary file.
    run.Fail = true;
    // The exception thrown by the run comes out of MakeForm with its text unchanged.
    EXPECT_EQ(Error([&] { Exec("MakeForm", {"СЧЕТ", "счет.pdf"}); }), QStringLiteral("Ошибка печати"));
    run.Fail = false;
    ASSERT_TRUE(made.seek(0));
    EXPECT_EQ(made.readAll(), QByteArray("new"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"счет.pdf"});

    // A pipe or a folder under the name is refused.
    const QString fifo = dir.filePath("pipe.pdf");
    // Opening a pipe for writing waits until there is a reader, so the refusal has to come before
    // the file is opened. The path is absolute and passes through the resolver as it is.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(Error([&] { Exec("MakeForm", {"СЧЕТ", fifo}); }),
              QStringLiteral("Недопустимое имя файла ") + fifo + QStringLiteral(": Это канал, а не файл."));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.pdf"));
    EXPECT_EQ(Error([&] { Exec("MakeForm", {"СЧЕТ", dir.filePath("folder.pdf")}); }),
              QStringLiteral("Недопустимое имя файла ") + dir.filePath("folder.pdf") +
                  QStringLiteral(": Это папка, а не файл."));
}

// Kept outside the fixture because the export is a plain function pointer and has no object to
// count in.
int CountedMailCalls = 0;
int CountedMailing(quint8 mode, void*)
{
    ++CountedMailCalls;
    return mode;
}

TEST_F(BPDataSetMembers, EMailShowsItsMessageAndGoesOn)
{
    // Remembered to check that sending mail leaves the process in the folder it started from.
    const QString folder = QDir::currentPath();
    // Earlier boxes are dropped, so the size below counts those of EMail alone.
    boxes.clear();
    Exec("EMail", {"кому", "тема", "текст", "файл"});
    ASSERT_EQ(boxes.size(), 1);
    // Just the start is compared, as the message goes on after these words.
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Произошла ошибка при отправке электронной почты.\n"
                                                   "Эта операция не предусмотрена в задаче ")))
        << boxes[0].toStdString();
    EXPECT_EQ(QDir::currentPath(), folder);
    {
        // While this scope lives, EMail finds an exported function to call. The box count then
        // stays at 1, which shows that the error text belongs to the missing export.
        TProgramExportScope scope(QStringLiteral("EMailing"), &CountedMailing);
        Exec("EMail", {"кому", "тема", "текст", "файл"});
    }
    EXPECT_EQ(CountedMailCalls, 1);
    EXPECT_EQ(boxes.size(), 1);

    TQuery query;
    BP_DataSet onQuery;
    onQuery.SetDataSet(&query);
    TValueList args;
    for (int i = 0; i < 4; ++i)
        args.AddConst(xVar("x"));
    // An object over a query gets the error about the wrong context; a table that has been closed,
    // below, gets the one about a closed source.
    EXPECT_EQ(Error([&] { onQuery.FindMethod("EMail")->CallExecute(args, &onQuery); }),
              QStringLiteral("Метод EMAIL использован в неверном контексте"));
    table.Close();
    EXPECT_EQ(Error([&] { Exec("EMail", {"a", "b", "c", "d"}); }), QStringLiteral("Источник данных закрыт"));
}

}  // namespace
