// Whole report templates of the three kinds saved and loaded back, the
// template's own properties, old templates, printer settings per workplace,
// copying, and the small rules of names, markers and the Excel coefficient.
#include "ReportTestUtil.h"

#include "reports/FRWrapper.h"
#include "reports/XRInfo.h"

namespace {

// Pushes TXRInfo objects through real DAT files and checks what comes back. Fill builds a template
// in memory, SaveTemplate writes it, LoadTemplate reads it into another object, and
// ExpectSameTemplate together with Tree compares the two. Where a test needs a particular stored
// state, WriteProperties plants numbered properties by hand and the load is tested alone. The
// names, indexes and margins asserted in the tests come straight from Fill, so a change there must
// be carried into them.
class XRInfoTest : public ReportFixture {
protected:
    // A template of kind 1 with a tree of three levels, a column of every
    // source kind, a group with its bands, report total lines and parameters.
    static void Fill(TXRInfo& info)
    {
        info.Alias = QStringLiteral("SALES");
        info.Caption = QStringLiteral("Продажи");
        info.TableFormAlias = QStringLiteral("TF_SALES");
        info.SourceKind = 1;
        info.TableAlias = QStringLiteral("SALES_T");
        info.SortFields = QStringLiteral("DT;ID");
        info.QueryAlias = QStringLiteral("Q_SALES");
        info.QueryPath = QStringLiteral("queries.dat");
        info.RecordFilter = QStringLiteral("SUMMA > 0");
        info.MergeCondition = QStringLiteral("ID = ID");
        info.ExcelFinalProc = QStringLiteral("BP_AFTER");
        info.TitleQueryAlias = QStringLiteral("Q_TITLE");
        info.TitleQueryPath = QStringLiteral("title.dat");
        info.ReportTitle = {QStringLiteral("Отчет о продажах"), QStringLiteral("за «ПЕРИОД»")};
        info.PageHeader = {QStringLiteral("страница «НОМЕР_СТР»")};
        info.PageFooter = {QStringLiteral("подвал")};
        info.ReportFooter = {QString(), QStringLiteral("Конец")};
        // Eleven switches, one for each character of property 8; the mixed pattern reveals
        // switches that are lost or shifted by a place.
        info.BandSwitches = {true, false, true, true, false, true, false, true, true, false, true};
        // Unlike the default « and », while the texts above still hold «ПЕРИОД» and «НОМЕР_СТР»: a
        // load must return such texts unchanged.
        info.MarkerOpen = u'[';
        info.MarkerClose = u']';
        info.ChangedBy = QStringLiteral("ivanov");
        info.ChangedAt = QStringLiteral("01.02.2024 10:11:12");
        info.ChartTitle = QStringLiteral("Диаграмма");
        info.ChartFooter = QStringLiteral("Подвал диаграммы");
        info.ChartLeftText = QStringLiteral("слева");
        info.ChartRightText = QStringLiteral("справа");
        info.XColumnText = QStringLiteral("Сумма");
        info.YColumnText = QStringLiteral("Дата");
        info.XColumnIndex = 3;
        info.YColumnIndex = 1;
        info.ChartSeries = {QStringLiteral("Ряд 1"), QStringLiteral("Ряд 2")};
        info.SeriesColumns = {2, 4};
        info.GanttChart = true;

        TXRHeaderItem* root = info.HeaderRoot();
        // Creation order decides the names, since NewItemName goes one above the highest ITEM
        // number in the tree: ITEM1 is top, ITEM2 middle, ITEM3 to ITEM6 the leaves C0 to C3,
        // ITEM7 the side column. The tests look items up by these names.
        TXRHeaderItem* top = root->AddSubItem();
        top->Name = info.NewItemName();
        top->Caption = QStringLiteral("Продажи\nпо дням");
        TXRHeaderItem* middle = top->AddSubItem();
        middle->Name = info.NewItemName();
        const uint8_t kinds[] = {0, 1, 2, 3};
        for (uint8_t kind : kinds) {
            TXRHeaderItem* leaf = middle->AddSubItem();
            leaf->Name = info.NewItemName();
            TXRColumn* col = leaf->GetColumn();
            col->Alias = QStringLiteral("C%1").arg(kind);
            col->SourceKind = kind;
            // Source kind 0 takes a field name, 1 an expression, 2 a full lookup with table, keys
            // and result, 3 a field name with lookup fields. Fields foreign to the kind stay
            // empty, so a value loaded into the wrong one is noticed.
            col->FieldName = kind == 0 || kind == 3 ? QStringLiteral("F%1").arg(kind) : QString();
            col->Expression = kind == 1 ? QStringLiteral("A*2") : QString();
            col->LookupFields = kind >= 2 ? QStringLiteral("K1;K2") : QString();
            col->LookupTable = kind == 2 ? QStringLiteral("SPR") : QString();
            col->KeyFields = kind == 2 ? QStringLiteral("ID1;ID2") : QString();
            col->ResultField = kind == 2 ? QStringLiteral("NAME") : QString();
            col->ValueType = kind == 1 ? xvtNumber : xvtText;
        }
        TXRHeaderItem* side = root->AddSubItem();
        side->Name = info.NewItemName();
        // A column directly under the root, beside leaves three levels down. ITEM1 and ITEM2 are
        // not asked for GetColumn and have no column, which Tree shows as a dash.
        side->GetColumn()->Alias = QStringLiteral("SIDE");

        TXRGroup* group = info.Groups.AddGroup();
        group->Identifier = info.NewGroupName();
        group->Expression = QStringLiteral("DT");
        for (uint8_t band : {0, 1}) {
            group->Lines.push_back(std::make_unique<TXRTotalLine>(group));
            group->Lines.back()->Identifier = group->NewTotalLineName();
            group->Lines.back()->BandKind = band;
            // A total with a first column only. The item refers to the header item and not to the
            // alias, so after a load it names ITEM4.
            group->Lines.back()->AddItem(info.FindColumn("C1"), nullptr);
        }
        info.TotalLines.push_back(std::make_unique<TXRTotalLine>(nullptr));
        info.TotalLines.back()->Identifier = QStringLiteral("TOTAL");
        info.TotalLines.back()->AddItem(info.FindColumn("C0"), info.FindColumn("C2"))->Name = QStringLiteral("Всего");

        TXRParam* p = info.Params.AddParam();
        p->Name = QStringLiteral("PERIOD");
        p->Value = QStringLiteral("2024");
        // Margin 15 and this printer name mark the template's own settings;
        // WorkplacePrinterSettingsWin tells by them which settings a load chose.
        info.PrtInfo.LeftMargin = 15;
        info.PrtInfo.PrinterName = QStringLiteral("Принтер");
    }

    // Creates the DAT file on the first call and reuses it afterwards, so a test can store several
    // templates in one file or save over an earlier state. EXPECT_TRUE stands here because ASSERT
    // macros return without a value and do not compile in a function that returns one.
    QString SaveTemplate(TXRInfo& info, const QString& file = QStringLiteral("rep.dat"))
    {
        const QString path = QFile::exists(Path(file)) ? Path(file) : MakeDat(file, QStringLiteral("RE"));
        TConfigBase base;
        EXPECT_TRUE(base.Open(path, false, QStringLiteral("RE"), 0));
        // With -1 the template goes to the top level of the file, under its alias; a save also
        // clears IsNew.
        info.SaveToBase(base, -1);
        base.Close();
        return path;
    }

    // Hands back the result of LoadFromBase without checking it, so a caller can also test an
    // absent alias. Settings that steer the load, such as EditorMode, must be set on info
    // beforehand; keepRaw makes the template and its parts fill RawData.
    static bool LoadTemplate(const QString& path, TXRInfo& info, const QString& alias, bool keepRaw = false)
    {
        TConfigBase base;
        EXPECT_TRUE(base.OpenReadOnly(true, path, false, QStringLiteral("RE"), 0));
        const bool loaded = info.LoadFromBase(base, -1, keepRaw, alias);
        base.Close();
        return loaded;
    }

    // Writes properties of a template's "PROPERTIES" by hand.
    void WriteProperties(const QString& path, const QString& alias, const std::function<void(TConfigBase&, int)>& write)
    {
        TConfigBase base;
        // A failed ASSERT leaves only this helper, not the calling test. What is opened below is
        // closed in reverse order.
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        const int part = base.OpenPart(-1, alias, true);
        const int coll = base.OpenCollection(part, QStringLiteral("PROPERTIES"), true);
        write(base, coll);
        base.CloseCollection(coll);
        base.ClosePart(part);
        base.Close();
    }

    // Compares the plain properties only. Tree, columns, groups, total lines and IsNew are left to
    // the callers, and so is the printer name, because a load outside editor mode empties it. A
    // new stored property needs a line here and a value in Fill that differs from the default, or
    // its loss goes unnoticed.
    static void ExpectSameTemplate(const TXRInfo& a, const TXRInfo& b)
    {
        EXPECT_EQ(a.Alias, b.Alias);
        EXPECT_EQ(a.Caption, b.Caption);
        EXPECT_EQ(a.TableFormAlias, b.TableFormAlias);
        EXPECT_EQ(a.TemplateKind, b.TemplateKind);
        EXPECT_EQ(a.SourceKind, b.SourceKind);
        EXPECT_EQ(a.TableAlias, b.TableAlias);
        EXPECT_EQ(a.SortFields, b.SortFields);
        EXPECT_EQ(a.QueryAlias, b.QueryAlias);
        EXPECT_EQ(a.QueryPath, b.QueryPath);
        EXPECT_EQ(a.RecordFilter, b.RecordFilter);
        EXPECT_EQ(a.MergeCondition, b.MergeCondition);
        EXPECT_EQ(a.ExcelFinalProc, b.ExcelFinalProc);
        EXPECT_EQ(a.TitleQueryAlias, b.TitleQueryAlias);
        EXPECT_EQ(a.TitleQueryPath, b.TitleQueryPath);
        EXPECT_EQ(a.ReportTitle, b.ReportTitle);
        EXPECT_EQ(a.PageHeader, b.PageHeader);
        EXPECT_EQ(a.PageFooter, b.PageFooter);
        EXPECT_EQ(a.ReportFooter, b.ReportFooter);
        EXPECT_EQ(a.BandSwitches, b.BandSwitches);
        EXPECT_EQ(a.MarkerOpen, b.MarkerOpen);
        EXPECT_EQ(a.MarkerClose, b.MarkerClose);
        EXPECT_EQ(a.ChangedBy, b.ChangedBy);
        EXPECT_EQ(a.ChangedAt, b.ChangedAt);
        EXPECT_EQ(a.ChartTitle, b.ChartTitle);
        EXPECT_EQ(a.ChartFooter, b.ChartFooter);
        EXPECT_EQ(a.ChartLeftText, b.ChartLeftText);
        EXPECT_EQ(a.ChartRightText, b.ChartRightText);
        EXPECT_EQ(a.XColumnText, b.XColumnText);
        EXPECT_EQ(a.YColumnText, b.YColumnText);
        EXPECT_EQ(a.XColumnIndex, b.XColumnIndex);
        EXPECT_EQ(a.YColumnIndex, b.YColumnIndex);
        EXPECT_EQ(a.ChartSeries, b.ChartSeries);
        EXPECT_EQ(a.SeriesColumns, b.SeriesColumns);
        EXPECT_EQ(a.GanttChart, b.GanttChart);
        EXPECT_EQ(a.PrtInfo.LeftMargin, b.PrtInfo.LeftMargin);
        ASSERT_EQ(a.Params.Count(), b.Params.Count());
        for (int i = 0; i < a.Params.Count(); ++i)
            EXPECT_EQ(a.Params.GetItem(i)->Value, b.Params.GetItem(i)->Value);
    }

    static QStringList Tree(const TXRInfo& info)
    {
        TXRHeaderItemList all;
        // The two calls append to the same list: the first adds the lowest items, the second the
        // ones above them. For Fill that gives ITEM3 to ITEM7 and then ITEM1 and ITEM2.
        info.ListHeaderItems(all, info.HeaderRoot()->SubLevel.get(), true);
        info.ListHeaderItems(all, info.HeaderRoot()->SubLevel.get(), false);
        QStringList out;
        for (const auto& [name, item] : all)
            out << name + "/" + (item->Column ? item->Column->Alias : QString("-"));
        return out;
    }
};

TEST_F(XRInfoTest, NewTemplateDefaults)
{
    TXRInfo info;
    EXPECT_TRUE(info.IsNew);
    EXPECT_EQ(info.TemplateKind, 1);
    EXPECT_EQ(info.SourceKind, 2);
    EXPECT_EQ(info.PageHeader, QStringList{"«НАЗВАНИЕ_ОТЧЕТА»,   страница «НОМЕР_СТР»/«НОМЕР_ФРАГМ»"});
    EXPECT_EQ(info.MarkerOpen, QChar(0x00AB));
    EXPECT_TRUE(info.HasPageHead());
    EXPECT_FALSE(info.HasTitle());
    EXPECT_EQ(info.NewItemName(), "ITEM1");
    EXPECT_EQ(info.NewGroupName(), "GROUP1");
    EXPECT_FALSE(info.HasTemplateStream());

    // A new template stores property 8 as eleven characters, only the page header on.
    info.Alias = QStringLiteral("NEW");
    const QString path = SaveTemplate(info);
    EXPECT_FALSE(info.IsNew);
    TConfigBase base;
    ASSERT_TRUE(base.OpenReadOnly(true, path, false, QString(), 0));
    const int coll = base.OpenPath(-1, QStringLiteral("NEW\\PROPERTIES"), true, false);
    QString switches;
    EXPECT_TRUE(base.ReadString(coll, 8, switches));
    EXPECT_EQ(switches, "01000000000");
    QString header;
    EXPECT_TRUE(base.ReadString(coll, 10, header));
    EXPECT_EQ(header, "«НАЗВАНИЕ_ОТЧЕТА»,   страница «НОМЕР_СТР»/«НОМЕР_ФРАГМ»\r\n");
    // The order in which the properties are written is fixed as well, and it is not numeric: 18
    // follows 1, and 14 comes last. Number 115, which holds the engine bytes of a kind 3 template,
    // is absent here.
    EXPECT_EQ(PropertyOrder(base, coll),
              (QList<int>{1, 18, 7, 13, 17, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 116, 19, 2, 3,
                          4, 5, 16, 6, 15, 8, 9, 10, 11, 12, 14}));
    base.CloseCollection(coll);
    base.Close();
}

TEST_F(XRInfoTest, KindOneSavedAndLoadedBackEqual)
{
    TXRInfo info;
    Fill(info);
    const QString path = SaveTemplate(info);
    EXPECT_EQ(Tree(info), (QStringList{"ITEM3/C0", "ITEM4/C1", "ITEM5/C2", "ITEM6/C3", "ITEM7/SIDE", "ITEM1/-",
                                       "ITEM2/-"}));

    TXRInfo back;
    ASSERT_TRUE(LoadTemplate(path, back, "SALES", true));
    EXPECT_FALSE(back.IsNew);
    ExpectSameTemplate(info, back);
    EXPECT_EQ(Tree(back), Tree(info));
    EXPECT_EQ(back.FindItem("ITEM1")->Caption, "Продажи\nпо дням");
    for (uint8_t kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        const TXRColumn* a = info.FindColumn(QStringLiteral("C%1").arg(kind));
        const TXRColumn* b = back.FindColumn(QStringLiteral("C%1").arg(kind));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->SourceKind, a->SourceKind);
        EXPECT_EQ(b->FieldName, a->FieldName);
        EXPECT_EQ(b->Expression, a->Expression);
        EXPECT_EQ(b->LookupFields, a->LookupFields);
        EXPECT_EQ(b->LookupTable, a->LookupTable);
        EXPECT_EQ(b->KeyFields, a->KeyFields);
        EXPECT_EQ(b->ResultField, a->ResultField);
        EXPECT_EQ(b->ValueType, a->ValueType);
    }
    EXPECT_EQ(back.Columns.Count(), 5);
    ASSERT_EQ(back.Groups.Count(), 1);
    EXPECT_EQ(back.Groups.GetItem(0)->Identifier, "GROUP1");
    ASSERT_EQ(back.Groups.GetItem(0)->Lines.size(), 2u);
    EXPECT_EQ(back.Groups.GetItem(0)->Lines[1]->Identifier, "TLINE2");
    EXPECT_EQ(back.Groups.GetItem(0)->Lines[1]->BandKind, 1);
    EXPECT_EQ(back.Groups.GetItem(0)->Lines[0]->GetItem(0)->FirstCellName, "ITEM4");
    ASSERT_EQ(back.TotalLines.size(), 1u);
    const TXRTotalItem* total = back.FindTotalLine("TOTAL")->GetItem(0);
    EXPECT_EQ(total->Name, "Всего");
    EXPECT_EQ(total->FirstCellName, "ITEM3");
    EXPECT_EQ(total->LastCellName, "ITEM5");
    EXPECT_FALSE(back.RawData.isEmpty());
    EXPECT_FALSE(back.FindTotalLine("TOTAL")->RawData.isEmpty());
    back.FreeRawCopies();
    EXPECT_TRUE(back.RawData.isEmpty());
    EXPECT_TRUE(back.FindItem("ITEM1")->RawData.isEmpty());

    // Loading again into the same template gives the same, nothing doubled.
    ASSERT_TRUE(LoadTemplate(path, back, "SALES"));
    // A load that appended would give two total lines, series columns 2, 4, 2, 4 and ten columns
    // instead of the five, which are C0 to C3 and SIDE.
    EXPECT_EQ(back.TotalLines.size(), 1u);
    EXPECT_EQ(back.SeriesColumns, (QList<int32_t>{2, 4}));
    EXPECT_EQ(back.Columns.Count(), 5);
}

TEST_F(XRInfoTest, DeletedLinesAndCellsLeaveTheStore)
{
    TXRInfo info;
    Fill(info);
    const QString path = SaveTemplate(info);
    info.TotalLines.clear();
    // Deleting the item must also unhook it from the tree, since the next save walks that tree.
    delete info.FindItem("ITEM7");
    info.Groups.GetItem(0)->Lines.pop_back();
    // The second save goes over the first in the same file, so it has to remove stored parts that
    // the object no longer has; merely writing the present ones would bring TOTAL, ITEM7 and
    // TLINE2 back on load.
    SaveTemplate(info);
    TXRInfo back;
    ASSERT_TRUE(LoadTemplate(path, back, "SALES"));
    EXPECT_TRUE(back.TotalLines.empty());
    EXPECT_EQ(back.FindItem("ITEM7"), nullptr);
    EXPECT_EQ(back.Groups.GetItem(0)->Lines.size(), 1u);
}

TEST_F(XRInfoTest, KindTwoStoresNoLayout)
{
    TXRInfo info;
    Fill(info);
    info.Alias = QStringLiteral("COMPOSITE");
    info.TemplateKind = 2;
    const QString path = SaveTemplate(info);
    TConfigBase base;
    ASSERT_TRUE(base.OpenReadOnly(true, path, false, QString(), 0));
    const int part = base.OpenPart(-1, QStringLiteral("COMPOSITE"), false);
    for (const char* name : {"REP_HEADER", "REP_GROUPS", "REP_TOTALLINES"})
        EXPECT_LT(base.OpenPart(part, QString::fromLatin1(name), false), 0) << name;
    const int params = base.OpenPart(part, QStringLiteral("REP_PARAMS"), false);
    EXPECT_GE(params, 0);
    base.ClosePart(params);
    const int printInfo = base.OpenCollection(part, QStringLiteral("PRINTINFO"), false);
    EXPECT_GE(printInfo, 0);
    base.CloseCollection(printInfo);
    const int props = base.OpenCollection(part, QStringLiteral("PROPERTIES"), false);
    EXPECT_EQ(base.GetBinarySize(props, 3), -1);  // kind 1 only
    base.CloseCollection(props);
    base.ClosePart(part);
    base.Close();

    TXRInfo back;
    ASSERT_TRUE(LoadTemplate(path, back, "COMPOSITE"));
    EXPECT_EQ(back.TemplateKind, 2);
    EXPECT_EQ(back.Params.Count(), 1);
    EXPECT_EQ(back.PrtInfo.LeftMargin, 15);
    EXPECT_EQ(back.Columns.Count(), 0);
    EXPECT_TRUE(back.TableAlias.isEmpty());
}

TEST_F(XRInfoTest, KindThreeKeepsTheEngineTemplateBytes)
{
    // The length is passed because the data begins and ends with a zero byte. The escape after the
    // first zero takes the letter F as a hex digit, so the count is 1 + 1 + 2 + 2 + 9 + 1 = 16.
    const QByteArray engine("\x00\x01FR3\xff\xfe<report/>\x00", 16);
    const QString path = MakeDat("rep.dat", QStringLiteral("RE"));
    WriteProperties(path, "ENGINE", [&](TConfigBase& base, int coll) {
        // Property 7 is the template kind, 1 the caption, 115 the engine's bytes.
        base.WriteShort(coll, 7, 3);
        base.WriteString(coll, 1, QStringLiteral("Внешний"));
        base.WriteBinary(coll, 115, engine.constData(), static_cast<int>(engine.size()));
    });
    TXRInfo info;
    ASSERT_TRUE(LoadTemplate(path, info, "ENGINE"));
    EXPECT_EQ(info.TemplateKind, 3);
    EXPECT_EQ(info.GetTemplateStream(), engine);
    try {
        // With no engine at hand the bytes load and save, but a report object cannot be made from
        // them. The message names the module between the quotes, so just its beginning and end are
        // compared.
        info.GetEngineReport();
        ADD_FAILURE() << "no error";
    } catch (const EFastReportIsOutOfService& e) {
        EXPECT_TRUE(e.Message().startsWith("В модуле '"));
        EXPECT_TRUE(e.Message().endsWith("' работа с отчетами FreeReport не предусмотрена"));
    }

    info.Caption = QStringLiteral("Изменен");
    SaveTemplate(info);
    TXRInfo copy;
    copy.Assign(info, true);
    copy.Alias = QStringLiteral("ENGINE2");
    SaveTemplate(copy);
    for (const char* alias : {"ENGINE", "ENGINE2"}) {
        SCOPED_TRACE(alias);
        TConfigBase base;
        ASSERT_TRUE(base.OpenReadOnly(true, path, false, QString(), 0));
        const int coll = base.OpenPath(-1, QString::fromLatin1(alias) + "\\PROPERTIES", true, false);
        EXPECT_EQ(Binary(base, coll, 115), engine);
        base.CloseCollection(coll);
        base.Close();
    }
    TXRInfo back;
    ASSERT_TRUE(LoadTemplate(path, back, "ENGINE2"));
    EXPECT_EQ(back.Caption, "Изменен");
    EXPECT_EQ(back.GetTemplateStream(), engine);
    info.Clear();
    EXPECT_FALSE(info.HasTemplateStream());
    EXPECT_TRUE(info.Alias.isEmpty());
}

TEST_F(XRInfoTest, OldTemplatesAndTheBandSwitches)
{
    struct Case {
        const char* name;
        const char* switches;      // null: property 8 absent
        bool hasMarkers;
        bool hasPageHeader;
        std::array<bool, bsCount> expected;
    };
    // The object starts with every switch on, so that a short text shows what it leaves alone.
    const Case cases[] = {
        {"four characters", "1101", true, false, {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"the old eight", "00000000", true, false, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}},
        {"all eleven, other characters clear", "1x1Y1011101", true, false, {1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1}},
        {"no markers: angle brackets", nullptr, false, false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"no markers, own page header wins", nullptr, false, true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index of the case gives aliases OLD0 to OLD4, so the cases share old.dat without
        // meeting each other's properties.
        const QString alias = QStringLiteral("OLD%1").arg(&c - cases);
        const QString path = QFile::exists(Path("old.dat")) ? Path("old.dat") : MakeDat("old.dat", "RE");
        WriteProperties(path, alias, [&](TConfigBase& base, int coll) {
            if (c.switches)
                base.WriteString(coll, 8, QString::fromLatin1(c.switches));
            if (c.hasMarkers)
                base.WriteString(coll, 14, QStringLiteral("{}"));
            if (c.hasPageHeader)
                base.WriteString(coll, 10, QStringLiteral("своя\r\nвторая"));
        });
        {
            TConfigBase base;
            ASSERT_TRUE(base.Open(path, false, QString(), 0));
            const int part = base.OpenPart(-1, alias, false);
            base.ClosePart(base.OpenPart(part, QStringLiteral("REP_TOTALLINES"), true));
            base.ClosePart(part);
            base.Close();
        }
        TXRInfo info;
        // A character 1 turns a switch on, another one turns it off, and switches past the end of
        // the text keep their value. So 1101 sets the first four and leaves seven on, and with no
        // property 8 all eleven stay on.
        info.BandSwitches.fill(true);
        ASSERT_TRUE(LoadTemplate(path, info, alias));
        EXPECT_EQ(info.BandSwitches, c.expected);
        if (c.hasMarkers) {
            EXPECT_EQ(info.MarkerOpen, u'{');
            EXPECT_EQ(info.MarkerClose, u'}');
        } else {
            // Without property 14 the markers become angle brackets, not the « and » of a new
            // template, and the default page header is written with them. A stored header is taken
            // as it is.
            EXPECT_EQ(info.MarkerOpen, u'<');
            EXPECT_EQ(info.MarkerClose, u'>');
            EXPECT_EQ(info.PageHeader, c.hasPageHeader
                                           ? QStringList({"своя", "вторая"})
                                           : QStringList{"<НАЗВАНИЕ_ОТЧЕТА>,   страница <НОМЕР_СТР>/<НОМЕР_ФРАГМ>"});
        }
    }
}

TEST_F(XRInfoTest, KindOneWithoutTotalLinesPartStillLoads)
{
    const QString path = MakeDat("rep.dat", QStringLiteral("RE"));
    WriteProperties(path, "NOLINES", [](TConfigBase& base, int coll) {
        base.WriteString(coll, 1, QStringLiteral("Без итогов"));
        base.WriteShort(coll, 2, 0);
    });
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        const int part = base.OpenPart(-1, QStringLiteral("NOLINES"), false);
        TPrtInfo own;
        own.TopMargin = 42;
        own.PrinterName = QStringLiteral("HP");
        own.SaveToBase(base, part);
        base.ClosePart(part);
        base.Close();
    }
    TXRInfo info;
    // A leftover line in the object: it has to go although the file has no part to load lines
    // from.
    info.TotalLines.push_back(std::make_unique<TXRTotalLine>(nullptr));
    ASSERT_TRUE(LoadTemplate(path, info, "NOLINES"));
    EXPECT_FALSE(info.IsNew);
    EXPECT_EQ(info.Caption, "Без итогов");
    EXPECT_EQ(info.SourceKind, 0);
    EXPECT_TRUE(info.TotalLines.empty());
    EXPECT_EQ(info.PrtInfo.TopMargin, 42);
    EXPECT_TRUE(info.PrtInfo.PrinterName.isEmpty());

    TXRInfo missing;
    // An absent alias gives false, and the object still counts as new.
    EXPECT_FALSE(LoadTemplate(path, missing, "NONE"));
    EXPECT_TRUE(missing.IsNew);
}

TEST_F(XRInfoTest, WorkplacePrinterSettingsWin)
{
    TXRInfo info;
    Fill(info);
    const QString path = SaveTemplate(info);  // own settings: margin 15, printer "Принтер"

    struct Case {
        const char* name;
        bool workplace;
        uint8_t editorMode;
        int32_t margin;
        QString printerName;
    };
    const Case cases[] = {
        {"only the template's own: printer name emptied", false, 0, 15, ""},
        {"the workplace's, with its printer", true, 0, 7, "Рабочий"},
        {"editor mode: the template's own with its printer", true, 1, 15, "Принтер"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the workplace settings that the previous case stored, or they would win in this
        // one too.
        QFile::remove(Path("CONFIG.DAT"));
        MakeDat("CONFIG.DAT", QStringLiteral("CO"));
        if (c.workplace) {
            TPrtInfo workplace;
            workplace.LeftMargin = 7;
            workplace.PrinterName = QStringLiteral("Рабочий");
            workplace.SettingsPath = QStringLiteral("REP_PRT_INFO\\SALES");
            workplace.Save();
        }
        TXRInfo back;
        // Must precede the load, which picks the settings: in editor mode the template's 15 is
        // used although the workplace has 7.
        back.EditorMode = c.editorMode;
        ASSERT_TRUE(LoadTemplate(path, back, "SALES"));
        EXPECT_EQ(back.PrtInfo.LeftMargin, c.margin);
        EXPECT_EQ(back.PrtInfo.PrinterName, c.printerName);
    }
}

TEST_F(XRInfoTest, AssignCopiesTheTemplate)
{
    TXRInfo info;
    Fill(info);
    info.EditorMode = 1;
    info.GetTemplateStream() = QByteArray("bytes");
    TXRInfo copy;
    copy.Assign(info, true);
    ExpectSameTemplate(info, copy);
    EXPECT_EQ(copy.IsNew, info.IsNew);
    EXPECT_EQ(copy.EditorMode, 1);
    EXPECT_EQ(copy.GetTemplateStream(), "bytes");
    EXPECT_EQ(Tree(copy), Tree(info));
    EXPECT_EQ(copy.Columns.Count(), 5);
    // A deep copy: the column has the same alias but is another object.
    EXPECT_NE(copy.FindColumn("C1"), info.FindColumn("C1"));
    ASSERT_EQ(copy.TotalLines.size(), 1u);
    EXPECT_EQ(copy.Groups.GetItem(0)->Lines.size(), 2u);
    // Unlike a load outside editor mode, Assign keeps the printer name.
    EXPECT_EQ(copy.PrtInfo.PrinterName, "Принтер");

    TXRInfo plain;
    plain.GetTemplateStream() = QByteArray("old");
    TXRInfo empty;
    // Assigning a template without a stream must remove the old one, not just skip the copying.
    plain.Assign(empty, true);
    EXPECT_FALSE(plain.HasTemplateStream());
}

TEST_F(XRInfoTest, NamesMarkersSeriesAndExcelCoefficient)
{
    TXRInfo info;
    TXRHeaderItem* root = info.HeaderRoot();
    for (const char* name : {"ITEM1", "X9"})
        root->AddSubItem()->Name = QString::fromLatin1(name);
    // The number is looked for at deeper levels too: X9 does not fit the ITEM pattern, the nested
    // ITEM7 is the highest, so ITEM8 follows.
    root->FirstSubItem()->AddSubItem()->Name = QStringLiteral("ITEM7");
    EXPECT_EQ(info.NewItemName(), "ITEM8");

    struct Marker {
        const char* text;
        int caret;
        int position, length;
    };
    // In ab«X»cd the signs stand at 2 and 4: caret 3 gives position 2 and length 3, while carets
    // 2, 4 and 5 give nothing. An unclosed marker, or another opening sign before the closing one,
    // also gives length 0.
    const Marker markers[] = {
        {"ab«X»cd", 3, 2, 3}, {"ab«X»cd", 4, 0, 0}, {"ab«X»cd", 5, 0, 0}, {"ab«X»cd", 2, 0, 0},
        {"«A»«B»", 4, 3, 3},  {"ab«Xcd", 3, 3, 0},  {"", 0, 0, 0},        {"«A«B»", 1, 1, 0},
    };
    for (const Marker& m : markers) {
        // The variable position carries the caret in and the marker's start out. Length starts at
        // -1 so that a miss has to write the 0; the position is not compared on a miss.
        int position = m.caret;
        int length = -1;
        info.FindMarker(QString::fromUtf8(m.text), position, length);
        EXPECT_EQ(length, m.length) << m.text << " @" << m.caret;
        if (m.length)
            EXPECT_EQ(position, m.position) << m.text << " @" << m.caret;
    }

    info.ParseSeriesColumns(QStringLiteral("3;10;7"));  // the text after the last ";" is ignored
    EXPECT_EQ(info.SeriesColumns, (QList<int32_t>{3, 10}));
    info.ChartSeries = {"a", "b", "c"};
    // Three series but two columns: the missing one is written as 0, and each number gets its
    // semicolon, which ParseSeriesColumns needs to count it.
    EXPECT_EQ(info.FormatSeriesColumns(), "3;10;0;");
    EXPECT_THROW(info.ParseSeriesColumns(QStringLiteral("x;")), Exception);

    struct Coefficient {
        const char* value;  // null: no parameter
        int32_t expected;
    };
    // The default is 320. It replaces a missing value, text that is no plain whole number, such as
    // 1e3, and numbers that are too small: 99 is refused, 100 is taken even with spaces around it.
    const Coefficient coefficients[] = {{nullptr, 320}, {"99", 320}, {"abc", 320}, {"-500", 320},
                                        {"150", 150},   {" 100 ", 100}, {"1e3", 320}};
    for (const Coefficient& c : coefficients) {
        TXRInfo t;
        if (c.value) {
            TXRParam* p = t.Params.AddParam();
            p->Name = QStringLiteral("excel_coeff");
            p->Value = QString::fromLatin1(c.value);
        }
        EXPECT_EQ(t.GetExcelCoefficient(), c.expected) << (c.value ? c.value : "none");
    }

    info.SetBandText(QStringLiteral("строка"), xbReportFooter);
    info.SetBandText(QStringLiteral("ничего"), 9);
    EXPECT_EQ(info.ReportFooter, QStringList{"строка"});
    info.SetBandLines({"1", "2"}, xbPageFooter, false);
    // False appends to the band's lines; only true replaces them.
    info.SetBandLines({"3"}, xbPageFooter, false);
    EXPECT_EQ(*info.GetBandLines(xbPageFooter), (QStringList{"1", "2", "3"}));
    info.SetBandLines({"4"}, xbPageFooter, true);
    EXPECT_EQ(info.PageFooter, QStringList{"4"});
    // Null for an unknown band, so callers must check before they dereference.
    EXPECT_EQ(info.GetBandLines(4), nullptr);
    // CR LF, a lone LF and a lone CR each end a line. After c comes a CR and then a CR LF, hence
    // one empty line; the final break opens no further one.
    EXPECT_EQ(TextToLines("a\r\nb\nc\r\r\n"), (QStringList{"a", "b", "c", ""}));
    EXPECT_EQ(LinesToText({"a", ""}), "a\r\n\r\n");
}

} // namespace
