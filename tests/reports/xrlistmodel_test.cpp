// The catalogue's actions (editing by kind, the list window as a chooser)
// and the template list without its window: sorting, the four new kinds,
// the priority rules of editing and deleting, and the import from another
// report DAT file.
#include "../common/RequestTestUtils.h"
#include "ReportManFixture.h"
#include "TemplateWindowsDouble.h"

#include "reports/FRWrapper.h"
#include "reports/ReportWindowsService.h"
#include "reports/XREditModel.h"
#include "reports/XRListModel.h"

namespace {

using TWindows = TTemplateWindowsDouble;

// Runs the template list and the catalogue against DAT files, with the windows answered in code.
// Two files feed the catalogue: the system one with priority 40 and the working one with 50, where
// new and changed templates are stored. A test sets the List or Edit handler of the windows
// double, calls an action and then compares its answer with the rows, the recorded message boxes
// or the parts present in the file. Rows share their items with the catalogue, so the order of
// calls within a test matters.
class XRListModelTest : public ReportManTest {
protected:
    XRListModelTest()
    {
        sys = MakeRepDat("s.dat", 40, {{"S", "системный"}, {"a", "системный A"}});
        file = MakeRepDat("r.dat", 50, {{"b", "Второй"}, {"C", "а третий"}, {"D10", "четвертый"}});
        // The list was built on man before the files were known, so it is filled last: files
        // first, then the catalogue, then the rows.
        man.SetMainFile(sys, 40);
        man.SetMainFile(file, 50);
        man.LoadCatalogue();
        list.Fill();
    }
    // The row text is the value of the column sorted by, so the same helper shows aliases,
    // captions or priorities after SortBy.
    QStringList Texts() const
    {
        QStringList texts;
        for (const TXRListRow& row : list.Rows)
            texts << row.Text;
        return texts;
    }

    QString sys;
    QString file;
    TXRListModel list{man};
    TWindows windows;
    // Declared after windows because it holds its address: members are destroyed in reverse, so
    // the scope ends first.
    TServiceScope<IReportTemplateWindows> windowsScope{&windows};
    TBoxRecorder boxes{IDYES};
};

TEST_F(XRListModelTest, RowsSortAndTexts)
{
    ASSERT_EQ(list.SystemPriority(), 40);
    ASSERT_EQ(list.WorkingPriority(), 50);
    // Letter case does not count in the sorting, or C, D10 and S would come before a and b.
    EXPECT_EQ(Texts(), QStringList({"a", "b", "C", "D10", "S"}));
    EXPECT_EQ(list.CountText(), "5 шаблон(а,ов)");
    EXPECT_EQ(list.CountText(2), "5 шаблон(а,ов)     Выделено: 2");
    EXPECT_EQ(list.Caption(nullptr), "Шаблоны отчетов  (Файл: " + file + ")");
    // With an item given, the caption names that item's own file: row 0 is a, from the system
    // file.
    EXPECT_EQ(list.Caption(list.Rows[0].Item.get()), "Шаблоны отчетов  (Файл: " + sys + ")");
    list.ImportMode = true;
    EXPECT_EQ(list.Caption(nullptr), "Импорт шаблона отчета  (Файл: " + file + ")");

    EXPECT_FALSE(list.SortBy(0)) << "the column sorted by";
    EXPECT_TRUE(list.SortBy(1));
    EXPECT_EQ(Texts(), QStringList({"а третий", "Второй", "системный", "системный A", "четвертый"}));
    EXPECT_TRUE(list.SortBy(2));
    EXPECT_EQ(Texts(), QStringList({"40", "40", "50", "50", "50"}));
    // A refill keeps the column sorted by last.
    list.Fill();
    EXPECT_EQ(Texts().first(), "40");
    list.Rows[4].Item->Priority = 100;
    // The changed row moves from 4 to 0, so a row index kept from before the refresh is stale.
    EXPECT_EQ(list.RefreshRow(4), 0) << "\"100\" sorts first as text";
}

TEST_F(XRListModelTest, NewEntriesOfFourKinds)
{
    const TXRItemPtr current = man.FindReport("b");
    TXRInfo form;
    form.Alias = "FROM_TF";
    form.Caption = "По форме";
    form.TableAlias = "GOODS";
    form.TableFormAlias = "GOODS_TF";
    const TXRItemPtr simple = list.NewEntry(nkSimple, nullptr, nullptr);
    const TXRItemPtr copy = list.NewEntry(nkFromCurrent, current.get(), nullptr);
    const TXRItemPtr byForm = list.NewEntry(nkFromTableForm, nullptr, &form);
    const TXRItemPtr free = list.NewEntry(nkFreeReport, nullptr, nullptr);
    // A copy needs a template to copy; without one the result is null and the caller must check
    // it.
    EXPECT_FALSE(list.NewEntry(nkFromCurrent, nullptr, nullptr));
    for (const TXRItemPtr& item : {simple, copy, byForm, free}) {
        EXPECT_TRUE(item->IsNew);
        EXPECT_EQ(item->Priority, 50);
    }
    EXPECT_EQ(simple->Kind, 1);
    EXPECT_EQ(simple->Alias, "");
    EXPECT_EQ(simple->DatFile, file);
    EXPECT_EQ(copy->Alias, "b");
    EXPECT_EQ(copy->DatFile, file);
    EXPECT_EQ(byForm->Alias, "FROM_TF");
    EXPECT_EQ(byForm->Description, "По форме");
    EXPECT_EQ(byForm->SourceTable, "GOODS");
    EXPECT_EQ(byForm->TableForm, "GOODS_TF");
    EXPECT_EQ(free->Kind, 3);
    EXPECT_EQ(free->SourceKind, 2);
    const int row = list.AddRow(simple, false);
    EXPECT_EQ(list.Rows[std::size_t(row)].Text, "") << "a new entry's row is blank until re-sorted";
}

TEST_F(XRListModelTest, PriorityRules)
{
    const TXRItemPtr system = man.FindReport("S");
    const TXRItemPtr own = man.FindReport("C");
    // Priority 40 lies below the working 50, so S opens read-only or is edited as a copy in the
    // working file; C is at 50 and is edited in place.
    EXPECT_TRUE(list.EditsCopy(*system));
    EXPECT_FALSE(list.EditsCopy(*own));
    EXPECT_TRUE(list.OpensReadOnly(*system));
    EXPECT_FALSE(list.OpensReadOnly(*own));
    list.ViewOnly = true;
    EXPECT_TRUE(list.OpensReadOnly(*own));
    list.ViewOnly = false;

    // The result -2 means refused, unlike -1, which says that no row is left to select.
    EXPECT_EQ(list.Delete(system), -2) << "a system template is not deleted, silently";
    own->ReadOnly = true;
    EXPECT_EQ(list.Delete(own), -2);
    own->ReadOnly = false;
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_EQ(list.Rows.size(), 5u);

    // The last row deleted: the new last is selected.
    EXPECT_EQ(list.Delete(man.FindReport("D10")), 3);
    EXPECT_EQ(Texts(), QStringList({"a", "b", "C", "S"}));
    EXPECT_FALSE(PartsOf(file).contains("D10"));
    EXPECT_EQ(list.Delete(man.FindReport("b")), 1);
    EXPECT_EQ(list.Delete(man.FindReport("C")), 1);
    EXPECT_EQ(Texts(), QStringList({"a", "S"}));
}

TEST_F(XRListModelTest, OnlyRowDeleted)
{
    TReportMan single;
    single.SetMainFile(MakeRepDat("one.dat", 50, {{"ONLY", "x"}}), 50);
    TXRListModel one(single);
    one.Fill();
    ASSERT_EQ(one.Rows.size(), 1u);
    EXPECT_EQ(one.Delete(one.Rows[0].Item), -1);
    EXPECT_TRUE(one.Rows.empty());
    EXPECT_EQ(one.CountText(), "0 шаблон(а,ов)");
}

TEST_F(XRListModelTest, ImportChecks)
{
    EXPECT_EQ(list.CheckImportFile(file), TXRListModel::icOwnFile);
    EXPECT_EQ(list.CheckImportFile(file.toUpper()), TXRListModel::icOwnFile);
    EXPECT_EQ(list.CheckImportFile(MakeDat("tables.dat", "TB")), TXRListModel::icOtherType);
    // An empty type is accepted, as is a report file without templates; TB, another type, is
    // refused.
    EXPECT_EQ(list.CheckImportFile(MakeDat("blank.dat", "")), TXRListModel::icOk);
    EXPECT_EQ(list.CheckImportFile(MakeRepDat("other.dat", 10, {})), TXRListModel::icOk);
}

TEST_F(XRListModelTest, ImportStoresNewAndEditsTakenAliases)
{
    const QString other = MakeRepDat("other.dat", 10, {{"NEW", "новый"}, {"C", "занятый"}, {"E", "второй занятый"}});
    windows.List = [&](QObject*, TReportMan& source, TXRListRequest& request) {
        EXPECT_EQ(source.MainFile, other);
        EXPECT_TRUE(request.Chooser);
        EXPECT_TRUE(request.Multiple);
        EXPECT_TRUE(request.ImportMode);
        request.ChosenAliases = {"NEW", "C", "E"};
        return true;
    };
    // E joins the templates already in r.dat, so two of the three chosen aliases, C and E, are
    // taken. The catalogue must be reloaded before the list sees it.
    MakeRepDat("r.dat", 50, {{"E", "свой E"}});
    man.LoadCatalogue();
    list.Fill();
    // "C": the editor on the imported template, renamed and saved; "E": cancelled.
    windows.Edit = [&](TXREditModel& model) {
        EXPECT_TRUE(model.Info.IsNew);
        EXPECT_TRUE(model.Modified());
        if (model.Info.Alias != "C")
            return false;
        TXRGeneralInput typed;
        typed.Alias = "C_IMPORTED";
        typed.Caption = model.Info.Caption;
        return model.OkResult(typed) == 1;
    };
    std::vector<int> rows;
    const QStringList imported = list.Import(other, nullptr, [&](int row) { rows.push_back(row); });
    // The result lists the aliases of the source file, so C appears although it was stored as
    // C_IMPORTED; E, cancelled, is absent.
    EXPECT_EQ(imported, QStringList({"NEW", "C"}));
    // NEW is free and stored without the editor, hence two edits and two boxes for three chosen
    // aliases, while the row callback runs three times.
    EXPECT_EQ(windows.Edited, 2);
    EXPECT_EQ(rows.size(), 3u);
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(boxes.Boxes[0].text, "Псевдоним 'C' уже используется.\nВведите другое имя!");
    EXPECT_EQ(boxes.Boxes[0].caption, "Сообщение");
    const QStringList parts = PartsOf(file);
    EXPECT_TRUE(parts.contains("NEW"));
    EXPECT_TRUE(parts.contains("C_IMPORTED"));
    EXPECT_TRUE(parts.contains("C"));
    EXPECT_EQ(parts.count("E"), 1) << "the cancelled import leaves the catalogue as it was";
    EXPECT_EQ(man.FindReport("E")->Description, "свой E");
    EXPECT_EQ(man.FindReport("NEW")->Description, "новый");
}

TEST_F(XRListModelTest, ImportFailuresAreNamed)
{
    const QString other = MakeRepDat("other.dat", 10, {{"NEW", "новый"}});
    windows.List = [&](QObject*, TReportMan&, TXRListRequest& request) {
        request.ChosenAliases = {"NEW", "MISSING"};
        return true;
    };
    // One alias cannot be found in the source file: the other is still imported, and a single box
    // names the file, the failed alias and what did get in.
    EXPECT_EQ(list.Import(other, nullptr, {}), QStringList({"NEW"}));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    const QString text = boxes.Boxes[0].text;
    EXPECT_TRUE(text.contains("other.dat")) << text.toStdString();
    EXPECT_TRUE(text.contains("'MISSING'")) << text.toStdString();
    EXPECT_TRUE(text.contains("Импортированы: NEW")) << text.toStdString();
    EXPECT_TRUE(PartsOf(file).contains("NEW"));

    boxes.Boxes.clear();
    windows.List = [](QObject*, TReportMan&, TXRListRequest&) { return false; };
    EXPECT_TRUE(list.Import(other, nullptr, {}).isEmpty()) << "a closed chooser imports nothing";
    EXPECT_TRUE(boxes.Boxes.empty());
}

// ---------------------------------------------------------------------------
// The catalogue's actions

TEST_F(XRListModelTest, EditReportByKind)
{
    const TXRItemPtr composite = man.GetItems().AddNew(2, QString());
    try {
        // Kind 2 is refused by an exception before the editor opens, as the count below confirms.
        man.EditReport(nullptr, composite, false, nullptr);
        ADD_FAILURE() << "kind 2 opened";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Составные отчеты находятся в разработке");
    }
    EXPECT_EQ(windows.Edited, 0);

    // A new entry without alias: an empty template with the default print settings.
    TPrtInfo defaults;
    defaults.LoadDefaults();
    const TXRItemPtr fresh = list.NewEntry(nkSimple, nullptr, nullptr);
    windows.Edit = [&](TXREditModel& model) {
        EXPECT_TRUE(model.Info.IsNew);
        EXPECT_EQ(model.Info.Alias, "");
        // The model works on the very entry passed in, not on a copy of it.
        EXPECT_EQ(model.Info.Item, fresh);
        EXPECT_EQ(model.Info.TemplateKind, 1);
        EXPECT_EQ(model.Info.PrtInfo.LeftMargin, defaults.LeftMargin);
        EXPECT_EQ(model.Info.PrtInfo.HeadingMode, defaults.HeadingMode);
        EXPECT_FALSE(model.ViewOnly);
        return true;
    };
    EXPECT_TRUE(man.EditReport(nullptr, fresh, false, nullptr));

    // A copy of a system template: its content, the working file, editable.
    const TXRItemPtr copy = list.NewEntry(nkFromCurrent, man.FindReport("S").get(), nullptr);
    windows.Edit = [&](TXREditModel& model) {
        EXPECT_EQ(model.Info.Caption, "системный");
        EXPECT_EQ(copy->DatFile, file);
        EXPECT_TRUE(model.Modified());
        // The alias S is accepted again because the copy goes to the working file; afterwards both
        // files hold an S.
        return model.OkResult(TXRGeneralInput{"S", "своя копия"}) == 1;
    };
    EXPECT_TRUE(man.EditReport(nullptr, copy, false, nullptr));
    EXPECT_TRUE(PartsOf(file).contains("S"));
    EXPECT_TRUE(PartsOf(sys).contains("S"));

    // Read-only: view only.
    windows.Edit = [](TXREditModel& model) {
        EXPECT_TRUE(model.ViewOnly);
        EXPECT_FALSE(model.Modified());
        return false;
    };
    EXPECT_FALSE(man.EditReport(nullptr, man.FindReport("C"), true, nullptr));
}

// The external engine's designer, answered in code.
class TDesigner : public TFRWrapper {
public:
    // How many calls report a change. With 1, the first DesignReport tests 1 > 0 and returns true;
    // later ones return false, even once the counter is negative.
    int Changes = 1;
    int Opened = 0;
    bool DesignReport(TXRInfo& info) override
    {
        ++Opened;
        info.Caption += QStringLiteral("!");
        return Changes-- > 0;
    }
};

TEST_F(XRListModelTest, EngineTemplatesDesignedThroughTheBridge)
{
    const TXRItemPtr free = list.NewEntry(nkFreeReport, nullptr, nullptr);
    // No designer is installed yet, so a kind 3 entry cannot be edited.
    EXPECT_THROW(man.EditReport(nullptr, free, false, nullptr), EFastReportIsOutOfService);

    auto designer = std::make_unique<TDesigner>();
    // Ownership moves to the installed wrapper, so d only observes it and must not be used after
    // RecreateFRWrapper at the end.
    TDesigner* d = designer.get();
    InstallFRWrapper(std::move(designer));
    EXPECT_TRUE(man.EditReport(nullptr, free, false, nullptr));
    EXPECT_EQ(d->Opened, 1) << "the loop ends with the save";
    EXPECT_EQ(boxes.Boxes.back().text, "Сохранить внесенные изменения?");
    EXPECT_EQ(free->Alias, "NewReport");
    EXPECT_TRUE(PartsOf(file).contains("NewReport"));
    // Takes the test designer out again, as it would otherwise stay installed after this test.
    RecreateFRWrapper();
}

TEST_F(XRListModelTest, ShowListAsChooser)
{
    windows.List = [](QObject*, TReportMan&, TXRListRequest& request) {
        EXPECT_TRUE(request.Chooser);
        request.SelectedAlias = "b";
        request.ChosenAliases = {"b", "C"};
        return true;
    };
    QString alias;
    QStringList aliases;
    // With only the alias pointer the chooser gives SelectedAlias; with a list pointer and
    // multiple choice it gives ChosenAliases.
    EXPECT_TRUE(man.ShowList(nullptr, &alias, nullptr, false));
    EXPECT_EQ(alias, "b");
    EXPECT_TRUE(man.ShowList(nullptr, &alias, &aliases, true));
    EXPECT_EQ(aliases, QStringList({"b", "C"}));
    windows.List = [](QObject*, TReportMan&, TXRListRequest&) { return false; };
    EXPECT_FALSE(man.ShowList(nullptr, &alias, nullptr, false));
    // Without either pointer there is nothing to choose into, so the handler's false is
    // disregarded.
    EXPECT_TRUE(man.ShowList(nullptr, nullptr, nullptr, false)) << "a browser always answers true";
}

}  // namespace
