// The report catalogue over the REPMAN.DAT files of a configuration: what a
// ".cfg" hands it, remarks and duplicates, the file a save goes to, renames,
// deletions, the audit texts, alias checks and the catalogue's errors.
#include "reports/ReportManFixture.h"

namespace {

// Follows the files from the ".cfg" through its two ".ini" files into the global catalogue, then
// checks which copy of a template is seen when both files hold one.
TEST_F(ReportManTest, ConfigurationHandsItsFilesAndPrioritiesDecide)
{
    WriteText("cfg/main.cfg", "[DATPATH]\r\nDB1=sys.ini\r\nDB2=user.ini\r\n");
    // The path is relative, with backslashes and in capitals, while the directory made below is
    // "sys". The list checked later must hold the path of the real file.
    WriteText("cfg/sys.ini", "[NAME]\r\nREPMAN.DAT=Мастер отчетов\r\n[PATH]\r\nREPMAN.DAT=..\\SYS\\REPMAN.DAT\r\n");
    WriteText("cfg/user.ini", "[NAME]\r\nREPMAN.DAT=Мастер отчетов\r\n[PATH]\r\nREPMAN.DAT=..\\USER\\REPMAN.DAT\r\n");
    QDir().mkpath(Path("sys"));
    QDir().mkpath(Path("user"));
    const QString sys = MakeRepDat("sys/REPMAN.DAT", 40, {{"A", "системный"}, {"B", "только системный"}});
    const QString user = MakeRepDat("user/REPMAN.DAT", 45, {{"A", "пользовательский"}, {"C", "только свой"}});

    // The services come first: they create the global catalogue that RegisterDatFiles then hands
    // the files to.
    RegisterReportServices();
    ASSERT_NE(GetReportMan(), nullptr);
    ASSERT_TRUE(GetDatFilePaths()->RegisterDatFiles());
    TReportMan& global = *GetReportMan();
    Watch(global);
    EXPECT_EQ(global.DatFiles, (QStringList{sys + "=40", user + "=45"}));
    // The main file is the one with the highest priority, 45 against 40.
    EXPECT_EQ(global.MainFile, user);
    // Registering only lists the files. They are read at the first lookup, so the first FindReport
    // below does the loading.
    EXPECT_FALSE(global.IsLoaded());

    // A template at the system priority stays visible against a higher copy.
    EXPECT_EQ(global.FindReport("a")->Description, "системный");
    // Lookups ignore the case of the alias, and the entry found remembers which file it came from
    // and that file's priority.
    EXPECT_EQ(global.FindReport("c")->DatFile, user);
    EXPECT_EQ(global.FindReport("C")->Priority, 45);
    // Three templates are visible, A, B and C, but four entries are kept, since the hidden copy of
    // A stays in the full list.
    EXPECT_EQ(global.GetItems().Count(), 3);
    EXPECT_EQ(global.GetItems().GetListCount(), 4);
    // Copies at different priorities are an ordinary overlay and bring up no protocol.
    EXPECT_TRUE(shown.empty());
    // Releasing takes the catalogue out of both places it can be reached through, the global
    // getter and the service registry.
    ReleaseReportServices();
    EXPECT_EQ(GetReportMan(), nullptr);
    EXPECT_EQ(TService<IDatCatalogue<TReportMan>>::Find(), nullptr);
}

TEST_F(ReportManTest, RegisteringAFileAgainKeepsTheHigherPriority)
{
    // The list holds one entry per file. Names are compared without regard to case, and the
    // spelling and the place of the first registration stay.
    man.SetMainFile(Path("a.dat"), 50);
    man.SetMainFile(Path("b.dat"), 45);
    man.SetMainFile(Path("A.DAT"), 40);  // the same file in other letters
    EXPECT_EQ(man.DatFiles, (QStringList{Path("a.dat") + "=50", Path("b.dat") + "=45"}));
    // A higher priority is written into the existing entry, so b.dat keeps its second place; at 60
    // against 50 it also becomes the main file.
    man.SetMainFile(Path("b.dat"), 60);
    EXPECT_EQ(man.DatFiles, (QStringList{Path("a.dat") + "=50", Path("b.dat") + "=60"}));
    EXPECT_EQ(man.MainFile, Path("b.dat"));
}

// Each row loads three files that all hold template X and differ only in priority. It checks whose
// X is seen, whether a protocol is shown and which file becomes the main one.
TEST_F(ReportManTest, DuplicatesByPriority)
{
    struct Case {
        const char* name;
        int first, second, third;
        QString visible;
        int protocolLines;
    };
    // The system priority is 40.
    const Case cases[] = {
        {"equal priorities: the first, one line; a lower third adds none", 50, 50, 45, "первый", 1},
        {"a higher file replaces a user file", 45, 50, 42, "второй", 0},
        {"a system file is never replaced", 40, 50, 30, "первый", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's index goes into the file names, so each row works on files of its own.
        const QString tag = QString::number(&c - cases);
        const QString f1 = MakeRepDat("one" + tag + ".dat", c.first, {{"X", "первый"}});
        const QString f2 = MakeRepDat("two" + tag + ".dat", c.second, {{"X", "второй"}, {"Y", ""}});
        const QString f3 = MakeRepDat("three" + tag + ".dat", c.third, {{"X", "третий"}});
        TReportMan m;
        m.UsePriorities = true;
        Watch(m);
        // The list of shown windows is shared by the rows and must be emptied, or the protocol of
        // the first row would be counted again.
        shown.clear();
        m.SetMainFile(f1, c.first);
        m.SetMainFile(f2, c.second);
        // Files are handed over in this order, and with equal priorities the order decides: at 50,
        // 50, 45 the first file's X stays visible.
        m.SetMainFile(f3, c.third);
        m.LoadCatalogue();
        EXPECT_EQ(m.FindReport("X")->Description, c.visible);
        // X counts once however many files hold it; the other entry is Y, which only the second
        // file has.
        EXPECT_EQ(m.GetItems().Count(), 2);
        if (c.protocolLines) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].Caption, "Протокол загрузки мастера отчетов");
            EXPECT_EQ(shown[0].Options, 0);
            // The later file is named first, then the one whose copy stays visible.
            EXPECT_EQ(shown[0].Lines, QStringList{"Описание 'X' содержится одновременно в дат-файлах " + f2 + " и " + f1});
        } else {
            EXPECT_TRUE(shown.empty());
        }
        // The second file takes over as the main one only if its priority is really higher; on a
        // tie the first stays. The third is lower than the second in every row and so cannot win.
        EXPECT_EQ(m.MainFile, c.second > c.first ? f2 : f1);
    }
}

// One load meets each way a listed file can fail: it is missing, holds something other than
// reports, is damaged, or has a priority that is no number. All remarks must come in one window,
// and the good file must load regardless.
TEST_F(ReportManTest, RemarksForFilesThatDoNotOpen)
{
    const QString good = MakeRepDat("good.dat", 50, {{"R", "отчет"}});
    const QString tables = MakeDat("tables.dat", QStringLiteral("TB"), 50);
    const QString damaged = Path("damaged.dat");
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(700, '\x5a'));
    }
    // Taken before the load, to show later that neither loading nor saving writes to the damaged
    // file.
    const QByteArray damagedBytes = FileBytes(damaged);
    const QString missing = Path("missing.dat");
    // The list is set directly because SetMainFile takes the priority as a number and could not
    // pass on the "x".
    man.DatFiles = {missing + "=50", good + "=50", tables + "=50", damaged + "=50", good + "=x"};
    man.LoadCatalogue();

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Caption, "Замечания по перечню шаблонов отчетов");
    EXPECT_EQ(shown[0].Options, 0x100);
    // Remarks follow the order of the list, with an empty line between them. The damaged file is
    // reported as not found, just like the missing one.
    EXPECT_EQ(shown[0].Lines,
              (QStringList{"Файл " + missing + " не найден", "", "Файл " + tables + " - ошибка:",
                           "Файл не содержит описания отчетов.", "Шаблоны из файла не загружены", "", "Файл " + damaged + " не найден", "",
                           "Файл " + good + " - ошибка:", "'x' is not a valid integer value"}));
    // The missing and the damaged file leave the list. The file without reports and the entry with
    // the bad priority stay, although they gave an error.
    EXPECT_EQ(man.DatFiles, (QStringList{good + "=50", tables + "=50", good + "=x"}));
    EXPECT_TRUE(man.IsLoaded());
    EXPECT_EQ(man.FindReport("R")->Description, "отчет");
    // The store said why the damaged file did not open; the file stays as it was.
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes[0].Text.contains("Файл разрушен или имеет старую версию."));
    EXPECT_EQ(FileBytes(damaged), damagedBytes);

    // A new entry aimed straight at the damaged file, to see what a save into it does.
    TXRItemPtr item = man.GetItems().AddNew(1, damaged);
    TXRInfo info;
    info.Alias = QStringLiteral("NEW");
    info.Item = item;
    man.UsePriorities = false;
    // The save is abandoned as a whole: the exception comes out, the file keeps its bytes and no
    // audit line is written for a change that did not happen.
    EXPECT_THROW(man.SaveReport(info), EAbort);
    EXPECT_EQ(FileBytes(damaged), damagedBytes);
    EXPECT_TRUE(audit.isEmpty());
}

TEST_F(ReportManTest, EmptyListLoadsTheMainFileAlone)
{
    // Only the main file is named and the list stays empty. Loading puts the file into the list at
    // priority 0, and its templates take that priority.
    man.MainFile = MakeRepDat("REPMAN.DAT", -1, {{"ONLY", ""}});
    man.LoadCatalogue();
    EXPECT_EQ(man.DatFiles, QStringList{man.MainFile + "=0"});
    EXPECT_EQ(man.FindReport("only")->Priority, 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ReportManTest, ListsSkipProgramSuppliedTemplatesUnlessAllAreAsked)
{
    // An ASSERT inside a helper returns from the helper alone; this wrapper stops the test as well
    // if the templates could not be made.
    ASSERT_NO_FATAL_FAILURE(MakeTableAndProgramTemplates());
    EXPECT_EQ(Listed(false), QStringList{"T - [таблица]"});
    EXPECT_EQ(Listed(true), (QStringList{"T - [таблица]", "P - [программный]"}));
    TXRItemList descriptions;
    man.ListDescriptions(&descriptions, false);
    ASSERT_EQ(descriptions.size(), 1u);
    EXPECT_EQ(descriptions[0].Text, "таблица");
    // Each line of the list carries its catalogue entry beside the text, so a caller gets from a
    // chosen line to the template without another lookup.
    EXPECT_EQ(descriptions[0].Item->SourceTable, "T_T");
    TXRItemList all;
    man.ListAllItems(all, false, true);
    EXPECT_EQ(all.size(), 2u);
}

TEST_F(ReportManTest, LoadsByAliasAndRaisesForAnUnknownOne)
{
    const QString file = MakeRepDat("r.dat", 50, {{"SALES", "Продажи"}});
    man.SetMainFile(file, 50);
    TXRInfo info;
    // The alias is given in small letters; the printer settings below must still use the stored
    // spelling "SALES" and the file the template came from.
    man.LoadReport("sales", info, false);
    EXPECT_EQ(info.Caption, "Продажи");
    EXPECT_EQ(info.Item, man.FindReport("SALES"));
    EXPECT_EQ(info.PrtInfo.SettingsFile, file);
    EXPECT_EQ(info.PrtInfo.SettingsPath, "SALES");
    try {
        man.LoadReport("ZZ", info, false);
        FAIL() << "no error";
    } catch (const EXReportError& e) {
        // The alias in the message is the one asked for, and the number tells this error from the
        // others in code.
        EXPECT_EQ(e.Ident(), 13011);
        EXPECT_EQ(e.Message(), "Нет шаблона отчета\nс псевдонимом 'ZZ'");
    }
    // The texts fill the places of the message in the order given.
    EXPECT_EQ(EXReportError(13017, QStringList{"SPR", "NAME"}).Message(), "В справочной таблице 'SPR' нет поля 'NAME'");
    EXPECT_EQ(EXReportError(13022).Message(), "Не задан псевдоним справочной таблицы!");
    // The inserted text looks like a place for another one and must come out as it is, not be
    // filled in again.
    EXPECT_EQ(EXReportError(13015, QStringLiteral("%s")).Message(), "В источнике данных отчета нет поля '%s'");
}

// A template read from the system file is saved into the user's main file instead, which gives it
// a copy there and leaves the system file byte for byte as it was.
TEST_F(ReportManTest, SaveBelowTheWorkingPriorityGoesIntoTheMainFile)
{
    const QString system = MakeRepDat("sys.dat", 40, {{"A", "системный"}});
    const QString user = MakeRepDat("user.dat", 50, {{"U", ""}});
    const QByteArray systemBytes = FileBytes(system);
    man.SetMainFile(system, 40);
    man.SetMainFile(user, 50);
    TXRInfo info;
    man.LoadReport("A", info, false);
    info.Caption = QStringLiteral("изменен");
    man.SaveReport(info);

    EXPECT_EQ(FileBytes(system), systemBytes);
    // The changed template is added after the parts the user file already had.
    EXPECT_EQ(PartsOf(user), (QStringList{"U", "A"}));
    const TXRItemPtr item = man.FindReport("A");
    // The catalogue keeps the same entry object and updates it in place, so holders of info.Item
    // see the new file, priority and description.
    EXPECT_EQ(item, info.Item);
    EXPECT_EQ(item->DatFile, user);
    EXPECT_EQ(item->Priority, 50);
    EXPECT_FALSE(item->ReadOnly);
    EXPECT_EQ(item->Description, "изменен");
    // The audit says "changed", although the part is new to the user file: the template as such
    // already existed.
    EXPECT_EQ(audit, QStringList{"Изменен шаблон отчета A|"});

    // A new template goes into the main file and is "Создан".
    audit.clear();
    // Without a file name a new entry belongs to the main file from the start.
    TXRItemPtr added = man.GetItems().AddNew(1, QString());
    EXPECT_EQ(added->DatFile, user);
    TXRInfo created;
    created.Alias = QStringLiteral("NEW");
    created.Caption = QStringLiteral("новый");
    created.TableAlias = QStringLiteral("ORDERS");
    created.Item = added;
    ASSERT_TRUE(man.CheckAlias(created));
    man.SaveReport(created);
    EXPECT_EQ(audit, QStringList{"Создан шаблон отчета NEW|"});
    // Saving turns the new entry into an ordinary one: the mark is cleared, and the alias and the
    // table are copied into it from the report.
    EXPECT_FALSE(added->IsNew);
    EXPECT_EQ(added->Alias, "NEW");
    EXPECT_EQ(added->SourceTable, "ORDERS");
    EXPECT_EQ(added->SourceKind, 2);
    EXPECT_EQ(PartsOf(user), (QStringList{"U", "A", "NEW"}));
}

TEST_F(ReportManTest, RenameDeletesTheOldPart)
{
    const QString user = MakeRepDat("user.dat", 50, {{"OLD", "x"}, {"KEEP", ""}});
    man.SetMainFile(user, 50);
    TXRInfo info;
    man.LoadReport("OLD", info, false);
    info.Alias = QStringLiteral("RENAMED");
    ASSERT_TRUE(man.CheckAlias(info));
    man.SaveReport(info);
    // The part under the old alias is gone and the new one stands last, so the rename wrote a new
    // part and did not relabel the old one.
    EXPECT_EQ(PartsOf(user), (QStringList{"KEEP", "RENAMED"}));
    EXPECT_EQ(man.FindReport("RENAMED"), info.Item);
    EXPECT_EQ(man.FindReport("OLD"), nullptr);
    // A rename leaves one audit line, under the new alias; removing the old part is not noted as a
    // deletion.
    EXPECT_EQ(audit, QStringList{"Изменен шаблон отчета RENAMED|"});

    // Saved again after a reload: the entry now standing for the template takes it.
    man.LoadCatalogue();
    info.Caption = QStringLiteral("после перезагрузки");
    man.SaveReport(info);
    EXPECT_EQ(man.FindReport("RENAMED")->Description, "после перезагрузки");
    EXPECT_EQ(info.Item, man.FindReport("RENAMED"));
}

TEST_F(ReportManTest, DeleteWithReloadShowsTheShadowedCopy)
{
    const QString lower = MakeRepDat("lower.dat", 45, {{"A", "нижний"}});
    const QString upper = MakeRepDat("upper.dat", 50, {{"A", "верхний"}, {"B", ""}});
    man.SetMainFile(lower, 45);
    man.SetMainFile(upper, 50);
    // Held through the deletion and the reload, to check below that the entry outlives its place
    // in the catalogue.
    const TXRItemPtr shadowing = man.FindReport("A");
    ASSERT_EQ(shadowing->Description, "верхний");

    // Asks for a reload: the catalogue is marked as not loaded and the next lookup reads the files
    // again. That brings up the copy from the file at 45, which the one at 50 had covered.
    man.DeleteReport(shadowing, true);
    EXPECT_EQ(audit, QStringList{"Удален шаблон отчет A|"});
    EXPECT_EQ(PartsOf(upper), QStringList{"B"});
    EXPECT_FALSE(man.IsLoaded());
    EXPECT_EQ(man.FindReport("A")->Description, "нижний");
    EXPECT_EQ(shadowing->Alias, "A");  // the holder's entry stays whole

    // A new entry that is deleted only leaves the catalogue.
    audit.clear();
    // It gets the alias of a stored template on purpose: deleting an entry that was never saved
    // must not take the real part B out of the file.
    TXRItemPtr fresh = man.GetItems().AddNew(1, QString());
    fresh->Alias = QStringLiteral("B");
    man.DeleteReport(fresh, false);
    EXPECT_TRUE(audit.isEmpty());
    EXPECT_EQ(PartsOf(upper), QStringList{"B"});
}

TEST_F(ReportManTest, CheckAliasTexts)
{
    man.SetMainFile(MakeRepDat("r.dat", 50, {{"Sales", ""}}), 50);
    TXRInfo info;
    // An alias of blanks alone counts as none.
    info.Alias = QStringLiteral("   ");
    EXPECT_FALSE(man.CheckAlias(info));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Менеджер отчетов");
    EXPECT_EQ(boxes[0].Text, "Не задан псевдоним отчета!");

    boxes.clear();
    // Blanks around the alias are cut and case is ignored, so this collides with the stored
    // "Sales". The message shows the alias as typed, without the blanks.
    info.Alias = QStringLiteral(" SALES ");
    EXPECT_FALSE(man.CheckAlias(info));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Сообщение");
    EXPECT_EQ(boxes[0].Text, "Псевдоним 'SALES' уже используется.\nВведите другое имя!");

    boxes.clear();
    // With the owning entry set, the same alias passes: a template does not collide with itself
    // when it is saved again.
    info.Item = man.FindReport("sales");
    EXPECT_TRUE(man.CheckAlias(info));
    // Without an entry the alias is checked as a new one; it passes because no template uses it.
    info.Item = nullptr;
    info.Alias = QStringLiteral("OTHER");
    EXPECT_TRUE(man.CheckAlias(info));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ReportManTest, ManyTemplatesReadSideBySideAsOneByOne)
{
    // Enough templates in one file for it to be read in parts at once, each
    // with a heading column and printer settings of its own; the system lists
    // a printer the application's list lacks.
    const int count = 600;
    const QString file = MakeDat("many.dat", QStringLiteral("RE"), 50);
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(file, false, QString(), 0));
        for (int n = 0; n < count; ++n) {
            TXRInfo info;
            info.EditorMode = 1;
            // The number is padded to three digits, so sorting by alias gives the same order as
            // counting, and position n in the catalogue is template n.
            info.Alias = QStringLiteral("R%1").arg(n, 3, 10, QLatin1Char('0'));
            info.Caption = QStringLiteral("Отчет %1").arg(n);
            info.TableAlias = QStringLiteral("ORDERS");
            TXRHeaderItem* cell = info.HeaderRoot()->AddSubItem();
            cell->Name = QStringLiteral("C");
            // The heading text, the field name and the margin all carry n, so data that lands in
            // the wrong report during the parallel read shows at once.
            cell->Description = QString::number(n);
            cell->GetColumn()->FieldName = QStringLiteral("F%1").arg(n);
            info.PrtInfo.LeftMargin = n;
            info.SaveToBase(base, -1);
        }
        // The file is written and closed before the catalogue opens it.
        base.Close();
    }
    man.SetMainFile(file, 50);
    printer->System = {QStringLiteral("PDF")};
    // Fills the application's list while the system still has one printer. The second is added
    // after that, so the list is out of date when the reads begin.
    AppPrinter();
    printer->System = {QStringLiteral("PDF"), QStringLiteral("LASER")};

    // The reports are held by pointer, so their addresses stay the same while the vector grows;
    // the pairs below keep raw pointers to them, and this vector must outlive the pairs.
    std::vector<std::unique_ptr<TXRInfo>> together;
    std::vector<std::pair<TXRItemPtr, TXRInfo*>> reports;
    for (int i = 0; i < man.GetItems().Count(); ++i) {
        together.push_back(std::make_unique<TXRInfo>());
        together.back()->EditorMode = 1;
        reports.emplace_back(man.GetItems().GetItem(i), together.back().get());
    }
    ASSERT_EQ(reports.size(), std::size_t(count));
    man.LoadReportItems(reports, true);

    for (int n = 0; n < count; ++n) {
        SCOPED_TRACE(n);
        TXRInfo alone;
        alone.EditorMode = 1;
        // The same entry read on its own is the measure: the parallel read must give the same
        // caption and the same raw data.
        man.LoadReportItem(reports[std::size_t(n)].first, alone, true);
        const TXRInfo& read = *together[std::size_t(n)];
        EXPECT_EQ(read.Alias, QStringLiteral("R%1").arg(n, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(read.Caption, alone.Caption);
        EXPECT_EQ(read.RawData, alone.RawData);
        // Each report must be tied to the entry it was paired with, not merely hold the right
        // contents.
        EXPECT_EQ(read.Item, reports[std::size_t(n)].first);
        EXPECT_EQ(read.PrtInfo.LeftMargin, n);
        const TXRHeaderItem* cell = read.FindItem(QStringLiteral("C"));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->Description, QString::number(n));
        EXPECT_EQ(cell->RawData, alone.FindItem(QStringLiteral("C"))->RawData);
        ASSERT_NE(cell->Column, nullptr);
        EXPECT_EQ(cell->Column->FieldName, QStringLiteral("F%1").arg(n));
    }
    // Every read refreshed the one list: the new printer is in it once.
    EXPECT_EQ(AppPrinter().Printers, (QStringList{QStringLiteral("PDF"), QStringLiteral("LASER")}));
    EXPECT_TRUE(boxes.empty());
}

} // namespace
