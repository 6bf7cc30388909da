// The table editor's lookup sheet, value imports, triggers page and
// physical-table chooser over a TBLMAN.DAT, a table-form catalogue, a
// "queries.dat" and a "trigger.dat" made here, on a real embedded Firebird.
#include "../QtPrinters.h"
#include "../Screenshots.h"
#include "../tables/XTableWriteFixture.h"

#include "configbase/ConfigBase.h"
#include "database/StoredObjectTexts.h"
#include "evaluator/DataSetFormulas.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "querieswin/QuerySmallWindows.h"
#include "tableforms/FieldGroupMan.h"
#include "tableforms/TfMan.h"
#include "tables/TblMan.h"
#include "tableswin/TblEditForm.h"
#include "tableswin/TblNameForm.h"
#include "tableforms/ValList.h"
#include "commonwin/ValListForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <deque>

namespace {

// The trigger texts the server objects ask for, from the real catalogue.
class TCatalogueTexts : public IStoredObjectTexts {
public:
    // Looks the trigger up by alias in the same catalogue the form uses, at the moment of the
    // call, so texts loaded by the fixture's Reload are found. An alias that is not there gives an
    // empty string.
    QString TriggerText(const QString& name) override
    {
        const auto info = TriggerQueryMan().FindQueryInfo(name, 0);
        return info ? info->SQL : QString();
    }
    QString ProcedureText(const QString&) override { return QString(); }
};

// Runs the action on the next modal window of the type once it is up.
template <class Window, class Action>
void OnModal(Action action)
{
    // Must be armed before the click that opens the window: a modal window keeps the click from
    // returning, and this timer then ticks inside the window's own event loop. The timer has no
    // parent and deletes itself.
    auto* timer = new QTimer;
    timer->setInterval(20);
    // Shared, because the lambda is stored by the connection as a const copy and could not change
    // a plain counter of its own.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, action] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        // Only ticks without a matching window are counted. At 20 ms each, the 1500th ends the
        // wait: the action is then skipped and the test goes on to fail on its own expectations.
        if (!window && ++*tries < 1500)  // 30 s: only a fault takes so long
            return;
        // Stopped before the action runs, as the action may itself process events and a further
        // tick would start it a second time.
        timer->stop();
        timer->deleteLater();
        if (window)
            action(window);
    });
    timer->start();
}

// Stands in for the value-list window (its own tests show it): answers with
// the row asked for (-1: the last) and keeps the lines and caption shown.
class TAnsweredValList : public IValListWindow {
public:
    int Row = -1;
    QStringList* Lines = nullptr;
    QString* Title = nullptr;
    // Both outputs are optional and are filled before the answer is worked out. With five lines
    // and Row -1 the answer is 4; with no lines it is -1. A Row of 0 or more is passed on without
    // a check against the list.
    int Choose(const TValListRequest& request) override
    {
        if (Lines)
            *Lines = request.Lines;
        if (Title)
            *Title = request.Header.Caption;
        return Row < 0 ? int(request.Lines.size()) - 1 : Row;
    }
};
// One object for the whole program: the fixture registers its address with the service and takes
// it back in its destructor, while the settings stay from one call of AnswerValueList to the next.
TAnsweredValList g_valList;

// Answers the next value-list window by choosing a row (-1: the last).
void AnswerValueList(int row, QStringList* lines = nullptr, QString* title = nullptr)
{
    // The setting is not used up by one window: it holds until the next call. The two strings are
    // written through their pointers, so they must live for as long as a chooser can still open
    // under this setting.
    g_valList.Row = row;
    g_valList.Lines = lines;
    g_valList.Title = title;
}

// Builds the whole world a test needs in a temporary folder: table W with the fields ID, CODE,
// NAME, QTY and MEMO at indexes 0 to 4, table OTHER as its reference book, one table form, one
// query and three trigger texts. Services that the form asks for are replaced by members of the
// fixture, and the global catalogues are filled in the constructor and freed in the destructor, so
// that no test sees the data of another.
class TblEditLookup_ : public xwrite::TWriteFixture {
protected:
    TblEditLookup_()
    {
        Db.Exec("CREATE TABLE OTHER (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), PRICE INTEGER)");
        dat = dir.filePath("TBLMAN.DAT");
        TConfigBase base;
        // EXPECT and not ASSERT: googletest's fatal assertions return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        // The captions differ from the field names, so a test can tell which of the two a label
        // shows, as in "Поле CODE [CODE]".
        for (int i = 0; i < Info.Fields.Count(); ++i)
            Info.Fields.GetItem(i)->Caption = QStringLiteral("Поле ") + Info.Fields.GetItem(i)->FieldName;
        // CODE: a strict link to the form NOMF, group 2; NAME takes a value of it.
        TTblField* code = Info.Fields.GetItem(1);
        // Link 3 is strict control and link 4 takes a value. The shared group 2 ties NAME to CODE,
        // which is why NAME turns up later among the linked fields of CODE.
        code->LookupLink = 3;
        code->LookupGroup = 2;
        code->LookupForm = QStringLiteral("NOMF");
        code->LookupField = QStringLiteral("ID");
        TTblField* name = Info.Fields.GetItem(2);
        name->LookupLink = 4;
        name->LookupGroup = 2;
        name->LookupForm = QStringLiteral("NOMF");
        name->LookupField = QStringLiteral("NAME");
        // QTY: the register.
        TTblField* qty = Info.Fields.GetItem(3);
        // Source 1 makes this a register link, with the element named in LookupField and no form.
        // CODE and NAME leave the source unset and are shown as table form links.
        qty->LookupLink = 3;
        qty->LookupSource = 1;
        qty->LookupField = QStringLiteral("DOC@NOM_D");
        qty->LookupRestrict = QStringLiteral("1");
        // These names must match the aliases written to trigger.dat below, as the SQL is found by
        // name. The order here is also the order the triggers page lists them in.
        Info.Triggers.Add()->TriggerName = QStringLiteral("W_BI");
        Info.Triggers.Add()->TriggerName = QStringLiteral("W_BU");
        Info.Triggers.Add()->TriggerName = QStringLiteral("W_AD");
        Info.WriteParts(base, -1, false);
        TTblInfo other;
        xwrite::DescribeTable(other, "OTHER", {{"ID", 0}, {"NAME", 1}, {"PRICE", 0}}, "ID");
        other.Fields.GetItem(0)->Caption = QStringLiteral("Код");
        other.Fields.GetItem(1)->Caption = QStringLiteral("Наименование");
        other.Fields.GetItem(2)->Caption = QStringLiteral("Цена");
        other.WriteParts(base, -1, false);
        base.Close();
        man.SetUsePriorities(false);
        man.SetDatFiles({{dat, 0}});

        // The table forms: NOMF over OTHER.
        TTfMan& forms = GlobalTfMan();
        // The global catalogue now points at a member of this fixture, so it has to be freed
        // before that member goes; the destructor body does so.
        forms.Tables = &man;
        // No TFMAN.DAT is written in this folder. The catalogue is marked as loaded and filled by
        // hand instead, and the path given to the item below is just a name.
        forms.SetLoaded(true);
        TTfItemPtr item = forms.GetItems().AddItem(QString());
        item->Alias = QStringLiteral("NOMF");
        item->Caption = QStringLiteral("Номенклатура");
        item->TblAlias = QStringLiteral("OTHER");
        item->CanLookup = true;
        item->DatFile = dir.filePath("TFMAN.DAT");

        // The queries and the trigger texts.
        folder.QueryDatFolder = dir.path() + u'/';
        WriteQueries(QStringLiteral("queries.dat"), {
            Query(QStringLiteral("Q1"), QStringLiteral("Запрос 1"), QStringLiteral("SELECT ID, NAME FROM OTHER WHERE ID > :P1"), true),
        });
        WriteQueries(QStringLiteral("trigger.dat"), {
            Query(QStringLiteral("W_BI"), QString(),
                  QStringLiteral("CREATE TRIGGER %OBJECT_NAME FOR %TABLE_NAME ACTIVE BEFORE INSERT AS BEGIN END"), false),
            Query(QStringLiteral("W_BU"), QString(),
                  QStringLiteral("CREATE TRIGGER %OBJECT_NAME FOR %TABLE_NAME ACTIVE BEFORE UPDATE AS BEGIN END"), false),
            Query(QStringLiteral("W_AD"), QString(),
                  QStringLiteral("CREATE TRIGGER %OBJECT_NAME FOR %TABLE_NAME ACTIVE AFTER DELETE AS BEGIN END"), false),
        });
        // Both catalogues are global and may hold what an earlier test left, so they are read
        // again once the files of this test are complete.
        GlobalQueryMan().Reload();
        TriggerQueryMan().Reload();
        TService<IValListWindow>::Register(&g_valList);
        RegisterDataSetFormulas();
    }
    // The body runs before the members are destroyed, so the global catalogues are released while
    // the table manager, the folder service and the temporary files they refer to still exist.
    ~TblEditLookup_() override
    {
        ReleaseDataSetFormulas();
        TService<IValListWindow>::Unregister(&g_valList);
        FreeGlobalTfMan();
        // The catalogues over this test's files go with them.
        DoneQueryMan();
    }

    // Makes a query record in memory. It gets a parameter only if the SQL contains ":P1": Q1 has
    // one, Q2 and the trigger texts have none. The two fields ID and NAME are added whatever the
    // SQL says. The database alias is the one Open puts first in its list.
    static std::shared_ptr<TQueryInfo> Query(const QString& alias, const QString& caption, const QString& sql,
                                             bool lookup)
    {
        auto info = std::make_shared<TQueryInfo>();
        info->Alias = alias;
        info->Caption = caption;
        info->SQL = sql;
        info->DbAlias = QStringLiteral("XWDB");
        info->ReferenceBook = lookup;
        if (sql.contains(QStringLiteral(":P1"))) {
            TQueryParam* p = info->Params.Add();
            p->Name = QStringLiteral("P1");
            p->Type = 1;
        }
        for (const char* name : {"ID", "NAME"}) {
            TFieldDesc* f = info->Fields.Add();
            f->Name = QString::fromUtf8(name);
            f->Description = QStringLiteral("Колонка ") + f->Name;
        }
        return info;
    }
    // Creates the file with exactly the given records. A test that calls it again for the same
    // file must reload the catalogue afterwards. A failed ASSERT leaves just this helper and not
    // the calling test.
    void WriteQueries(const QString& file, const std::vector<std::shared_ptr<TQueryInfo>>& infos)
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(dir.filePath(file), 512));
        base.SetVersion(86, QStringLiteral("QR"));
        for (const auto& info : infos)
            info->SaveToBase(base);
        base.Close();
    }

    // Takes the description of W from the file through the manager and not from the fixture's
    // Info, so that a test starts from what was really stored. "NOWHERE" is an alias that does not
    // open. Events are processed after show so that the window is laid out before a test looks at
    // it.
    std::unique_ptr<TTblEditForm> Open(bool readOnly = false)
    {
        TTblInfo info;
        man.GetItemTblInfo(man.FindItem(QStringLiteral("W")), info);
        auto form = std::make_unique<TTblEditForm>(man, info, QStringList{"XWDB", "NOWHERE"}, readOnly);
        form->show();
        QApplication::processEvents();
        return form;
    }
    // The row is the field's index: 0 ID, 1 CODE, 2 NAME, 3 QTY, 4 MEMO. Moving from one field to
    // another here also exercises the form's handling of edits made on the field being left.
    void ShowLookupOf(TTblEditForm& form, int row)
    {
        form.TblPage->setCurrentWidget(form.FieldsSheet);
        form.FieldList->setCurrentRow(row);
        form.FldPage->setCurrentWidget(form.FldLookupSheet);
        QApplication::processEvents();
    }
    // Reads W with a manager of its own, so the result comes from the file and an edit that was
    // merely kept in the memory of the fixture's manager does not pass for a saved one.
    std::unique_ptr<TTblInfo> Stored()
    {
        TTblMan fresh;
        fresh.SetUsePriorities(false);
        fresh.SetDatFiles({{dat, 0}});
        auto info = std::make_unique<TTblInfo>();
        fresh.GetItemTblInfo(fresh.FindItem(QStringLiteral("W")), *info);
        return info;
    }
    // The user triggers of W as the server knows them. Firebird pads system names with blanks,
    // hence TRIM, and LIST promises no order, hence the sort. Without triggers LIST gives null,
    // which becomes an empty string and, with the empty parts skipped, an empty list.
    QStringList ServerTriggers()
    {
        QStringList names = Db.Scalar("SELECT LIST(TRIM(RDB$TRIGGER_NAME), ',') FROM RDB$TRIGGERS "
                                      "WHERE RDB$RELATION_NAME = 'W' AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0")
                                .toString()
                                .split(u',', Qt::SkipEmptyParts);
        names.sort();
        return names;
    }

    // Takes the notices of changed metadata and does nothing with them, so that the form has a
    // receiver for them.
    struct TRecordedChanges : IMetaDataChanges {
        void Write(const QString&, const QString&) override {}
    } changes;
    // Here and below, each service object is declared before its scope. Members are destroyed in
    // reverse order, so a service is withdrawn before the object behind it goes.
    TServiceScope<IMetaDataChanges> changesScope{&changes};
    TQueryDatFolder folder;
    TServiceScope<TQueryDatFolder> folderScope{&folder};
    TCatalogueTexts texts;
    TServiceScope<IStoredObjectTexts> textsScope{&texts};
    QStringList shown;
    QStringList captions;
    std::deque<int> answers;
    // Answers message boxes without showing them and keeps text and caption for the test. A queued
    // answer is used first. Otherwise the low four bits of the flags, which hold the button set,
    // decide: 0x24, a Yes/No box with a question mark, gives 4, which is MB_YESNO, so the answer
    // is Yes; other sets get OK.
    TMessageBoxPresenterScope answering{[this](const TMessageBoxRequest& r) {
        shown << r.text;
        captions << r.caption;
        if (answers.empty())
            return (r.flags & 0x0F) == MB_YESNO ? IDYES : IDOK;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }};
    // Declared before the manager, so the manager is destroyed first and the folder with its files
    // is removed after it.
    QTemporaryDir dir;
    QString dat;
    TTblMan man;
};

QStringList Items(QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QStringList Lines(QListWidget* list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

} // namespace

// Follows one sheet through two sources. The list of link types depends on the source and, for the
// register, on the element chosen, so a type that is no longer offered has to be replaced by one
// that is.
TEST_F(TblEditLookup_, MainLinkBySourceAndType)
{
    auto form = Open();
    ShowLookupOf(*form, 1);  // CODE: table form, strict
    EXPECT_TRUE(form->TFormRBtn->isChecked());
    EXPECT_EQ(form->FldLookupTfEdit->text(), QStringLiteral("NOMF - [Номенклатура]"));
    EXPECT_EQ(form->FldLookupFieldEdit->text(), QStringLiteral("ID - [Код]"));
    EXPECT_EQ(form->FldLookupGroupNomEdit->text(), QStringLiteral("2"));
    EXPECT_EQ(form->FldLookupTypeCmb->count(), 5);
    EXPECT_TRUE(form->FldLookupRestrictValidateChkBx->isVisibleTo(form.get()));
    SaveScreenshot(form.get(), QStringLiteral("tbledit_lookup_tableform"));
    // Type 1: no validation boxes.
    form->FldLookupTypeCmb->setCurrentIndex(1);
    // Setting the index from code does not emit the combo box's activated signal, which stands for
    // a choice by the user, so the handler is called directly.
    form->FldLookupTypeCmbClick();
    EXPECT_FALSE(form->FldLookupRestrictValidateChkBx->isVisibleTo(form.get()));
    EXPECT_TRUE(form->SaveBtn->isEnabled());

    // QTY: the register with "DOC@NOM_D" offers five types, another element three.
    ShowLookupOf(*form, 3);
    EXPECT_TRUE(form->ReeRBtn->isChecked());
    EXPECT_EQ(form->FldLookupTypeCmb->count(), 5);
    EXPECT_EQ(form->LinkFieldReeEdit->text(), QStringLiteral("DOC@NOM_D"));
    EXPECT_FALSE(form->FldLookupTfEdit->isVisibleTo(form.get()));
    EXPECT_EQ(form->LookupOptions->tabText(0), QStringLiteral("Выражение для типа документа"));
    SaveScreenshot(form.get(), QStringLiteral("tbledit_lookup_register"));
    // Changing the element shortens the list from five types to three. QTY had link 3, which is
    // not among them, and drops to 1, "допустим подбор по справочнику".
    form->LinkFieldReeEdit->setText(QStringLiteral("DOC@KOD_P"));
    EXPECT_EQ(Items(form->FldLookupTypeCmb),
              (QStringList{"связь отсутствует", "допустим подбор по справочнику", "забор значения из справочника"}));
    EXPECT_EQ(form->FldLookupTypeCmb->currentData().toInt(), 1);  // strict falls to 1
    ASSERT_TRUE(form->SaveDescription());
    const auto stored = Stored();
    EXPECT_EQ(stored->Fields.GetItem(3)->LookupLink, 1);
    EXPECT_EQ(stored->Fields.GetItem(3)->LookupField, QStringLiteral("DOC@KOD_P"));
    // CODE was set to type 1 before the test moved on to QTY, so this shows that an edit survives
    // leaving the field and reaches the file with the later save.
    EXPECT_EQ(stored->Fields.GetItem(1)->LookupLink, 1);
    EXPECT_EQ(stored->Fields.GetItem(1)->LookupForm, QStringLiteral("NOMF"));
}

TEST_F(TblEditLookup_, TableFormToQueryFormAndBack)
{
    auto form = Open();
    // Replaces the chooser window by a fixed answer. It returns the bare alias, so the caption
    // "Запрос 1" expected below has to come from the form's own look into the catalogue.
    form->ChooseLookupQueryName = [](QWidget*) { return QStringLiteral("Q1"); };
    ShowLookupOf(*form, 1);
    form->QFormRBtn->click();
    EXPECT_TRUE(form->FldLookupTfEdit->text().isEmpty() || form->FldLookupTfEdit->text().endsWith("[???]"));
    EXPECT_TRUE(form->QueryParamsBox->isVisibleTo(form.get()));
    form->FldLookupTfBtn->click();
    EXPECT_EQ(form->FldLookupTfEdit->text(), QStringLiteral("Q1 - [Запрос 1]"));
    EXPECT_EQ(form->QFormParamsCountLabel->text(), QStringLiteral("Кол-во параметров в запросе            -  1"));
    // Q1 has the single parameter P1 and no macro parameters, so one button is open and the other
    // is not.
    EXPECT_TRUE(form->QParamsEditBitBtn->isEnabled());
    EXPECT_FALSE(form->MacroParamsBitBtn->isEnabled());
    SaveScreenshot(form.get(), QStringLiteral("tbledit_lookup_query"));
    // Back to the table form: what it showed comes back.
    form->TFormRBtn->click();
    EXPECT_EQ(form->FldLookupTfEdit->text(), QStringLiteral("NOMF - [Номенклатура]"));
    EXPECT_EQ(form->FldLookupFieldEdit->text(), QStringLiteral("ID - [Код]"));
    // And to the query form again.
    form->QFormRBtn->click();
    EXPECT_EQ(form->FldLookupTfEdit->text(), QStringLiteral("Q1 - [Запрос 1]"));
    ASSERT_TRUE(form->SaveDescription());
    const TTblField* code = Stored()->Fields.GetItem(1);
    EXPECT_EQ(code->LookupSource, 2);
    EXPECT_EQ(code->LookupForm, QStringLiteral("Q1"));
    // The parameter's empty value of text type is kept as a blank.
    EXPECT_EQ(code->LookupRestrict, QStringLiteral("P1\n \n"));
    EXPECT_TRUE(code->LookupFilter.isEmpty());
}

TEST_F(TblEditLookup_, QueryChooserOffersOnlyLookupQueries)
{
    WriteQueries(QStringLiteral("queries.dat"), {
        Query(QStringLiteral("Q1"), QStringLiteral("Запрос 1"), QStringLiteral("SELECT ID, NAME FROM OTHER WHERE ID > :P1"), true),
        Query(QStringLiteral("Q2"), QStringLiteral("Запрос 2"), QStringLiteral("SELECT ID, NAME FROM OTHER"), false),
    });
    // The catalogue was already loaded by the fixture with the old file; without this the second
    // query would be unknown and the filter would not be put to the test.
    GlobalQueryMan().Reload();
    auto form = Open();
    ShowLookupOf(*form, 1);
    form->QFormRBtn->click();
    QString caption, status;
    // The starting values are ones the expectations below reject, so the test also fails if the
    // window never comes up and the lambda fills in nothing.
    int rows = -1;
    bool ok = false, groupShown = true;
    // Queued before the click and run by the event loop of the modal chooser. Unlike OnModal it
    // looks just once.
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<TSelQueryForm*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        caption = chooser->windowTitle();
        status = chooser->StatusLabel->text();
        rows = chooser->RowCount();
        ok = chooser->OkBtn->isEnabled();
        groupShown = chooser->cbGroup->isVisible();
        // A hidden combo box is not enough: its label must be hidden too, so visible labels that
        // begin with "Группа" count as the group being shown.
        for (QLabel* label : chooser->findChildren<QLabel*>())
            groupShown = groupShown || (label->isVisible() && label->text().startsWith(QStringLiteral("Группа")));
        SaveScreenshot(chooser, QStringLiteral("tbledit_lookup_query_chooser"));
        chooser->OkClick();
    });
    form->FldLookupTfBtn->click();
    EXPECT_EQ(caption, QStringLiteral("Запросные формы - справочники"));
    EXPECT_EQ(rows, 1) << "the query not marked as a lookup form is left out";
    EXPECT_EQ(status, QStringLiteral("1 шаблон(а,ов)"));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(groupShown);
    EXPECT_EQ(form->FldLookupTfEdit->text(), QStringLiteral("Q1 - [Запрос 1]"));
}

TEST_F(TblEditLookup_, UnreadableQueryKeepsTheFieldsParameterValues)
{
    // The form is built here and not by Open because the link has to be altered first. The change
    // is made in memory; the file still describes CODE as linked to NOMF until the save below.
    TTblInfo info;
    man.GetItemTblInfo(man.FindItem(QStringLiteral("W")), info);
    TTblField* code = info.Fields.GetItem(1);
    code->LookupSource = 2;
    code->LookupForm = QStringLiteral("GONE");
    code->LookupField = QStringLiteral("ID");
    // Parameter values are kept as lines in pairs, the name and then its value, each ended by a
    // line break: here P1 has the value 5.
    code->LookupRestrict = QStringLiteral("P1\n5\n");
    code->LookupFilter = QStringLiteral("Склад\nОсновной\n");
    TTblEditForm form(man, info, QStringList{"XWDB"}, false);
    form.show();
    QApplication::processEvents();
    ShowLookupOf(form, 1);
    EXPECT_TRUE(form.QFormRBtn->isChecked());
    EXPECT_TRUE(form.FldLookupTfEdit->text().startsWith(QStringLiteral("GONE"))) << form.FldLookupTfEdit->text().toStdString();
    // A change on the sheet stores the lookup again; the values the query
    // cannot give are the field's own.
    form.FldLookupTypeCmb->setCurrentIndex(1);
    form.FldLookupTypeCmbClick();
    // Going to another field before saving makes the kept values pass through both steps, leaving
    // the field and writing the description.
    form.FieldList->setCurrentRow(0);
    QApplication::processEvents();
    ASSERT_TRUE(form.SaveDescription());
    const TTblField* stored = Stored()->Fields.GetItem(1);
    EXPECT_EQ(stored->LookupLink, 1);
    EXPECT_EQ(stored->LookupForm, QStringLiteral("GONE"));
    EXPECT_EQ(stored->LookupRestrict, QStringLiteral("P1\n5\n"));
    EXPECT_EQ(stored->LookupFilter, QStringLiteral("Склад\nОсновной\n"));
}

TEST_F(TblEditLookup_, ExpressionChecks)
{
    auto form = Open();
    ShowLookupOf(*form, 1);
    // The number picks the expression: 0 restriction, 1 filter, 2 the second filter, 3 the form
    // caption. It is used both as the argument of the check and as the index into the array of
    // edits below, so the two orders must agree. The result type is checked per expression: "1" is
    // refused where text or a logical value is wanted.
    struct Case {
        int which;
        const char* text;
        const char* message;
        const char* caption;
    } cases[] = {
        {3, "'abc'", "Ошибок нет", "Проверка формулы"},
        {3, "1", "Формула должна возвращать строковый тип.", "Ошибка"},
        {0, "1", "Формула должна возвращать символьный тип.", "Ошибка"},
        {2, "'x'", "Ошибок нет", "Проверка формулы"},
        {1, "1", "Формула должна возвращать логический тип.", "Ошибка"},
    };
    const QLineEdit* edits[] = {form->FldLookupRestrictExprEdit, form->FldLookupFilterExprEdit,
                                form->FldLookupSFilterExprEdit, form->FormCaptionEdit};
    for (const Case& c : cases) {
        shown.clear();
        captions.clear();
        const_cast<QLineEdit*>(edits[c.which])->setText(QString::fromUtf8(c.text));
        form->CheckLookupExpression(c.which);
        // A check answers with exactly one box, on success as well as on failure. ASSERT guards
        // the indexing in the next two lines.
        ASSERT_EQ(shown.size(), 1) << c.text;
        EXPECT_EQ(shown[0], QString::fromUtf8(c.message)) << c.which;
        EXPECT_EQ(captions[0], QString::fromUtf8(c.caption)) << c.which;
    }
    // The filter needs a known table form first.
    form->FldLookupTfEdit->setText(QStringLiteral("LOST - [???]"));
    shown.clear();
    captions.clear();
    form->CheckLookupExpression(1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("Табличная форма справочника не найдена"));
    EXPECT_EQ(captions[0], QStringLiteral("Конструктор формул"));
    form->FldLookupTfEdit->clear();
    shown.clear();
    // With no form named at all the wizard gives another message than the check does for a name
    // that is not found.
    form->LookupExpressionWizard(1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("Сначала укажите табличную форму справочника"));
    // An empty text is not checked.
    shown.clear();
    form->FormCaptionEdit->clear();
    form->CheckLookupExpression(3);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(TblEditLookup_, GroupChooserNewAndNone)
{
    auto form = Open();
    ShowLookupOf(*form, 1);
    QStringList lines;
    QString title;
    // Row -1 takes the last line, "[новая группа]". Its number is one above the highest in use:
    // CODE has group 2, so 3 is offered. NAME shares group 2 but takes a value, and gets no line
    // of its own.
    AnswerValueList(-1, &lines, &title);
    form->btnGroup->click();
    EXPECT_EQ(title, QStringLiteral("Выбор группы полей"));
    const QStringList expected{"0\t[нет группы]", "2  CODE\tNOMF- [Номенклатура]", "3\t[новая группа]"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(form->FldLookupGroupNomEdit->text(), QStringLiteral("3"));
    AnswerValueList(0);
    form->btnGroup->click();
    EXPECT_EQ(form->FldLookupGroupNomEdit->text(), QStringLiteral("0"));
    ASSERT_TRUE(form->SaveDescription());
    EXPECT_EQ(Stored()->Fields.GetItem(1)->LookupGroup, 0);

    // The program's own chooser: the two sections 95 and 260 wide.
    TService<IValListWindow>::Unregister(&g_valList);
    RegisterValListWindow();
    QStringList titles;
    int valueWidth = 0;
    int commentWidth = 0;
    OnModal<TValListChooserForm>([&](TValListChooserForm* w) {
        titles << w->windowTitle() << w->ListBox->headerItem()->text(0) << w->ListBox->headerItem()->text(1);
        valueWidth = w->ListBox->header()->sectionSize(0);
        commentWidth = w->ListBox->header()->sectionSize(1);
        SaveScreenshot(w, QStringLiteral("tbledit_field_group_chooser"));
        // Cancelling must leave the group as it was, which is checked as "0" at the end.
        w->reject();
    });
    form->btnGroup->click();
    ReleaseValListWindow();
    TService<IValListWindow>::Register(&g_valList);
    EXPECT_EQ(titles,
              (QStringList{"Выбор группы полей", "N группы и поле", "Табличная или запросная форма справочника"}));
    EXPECT_EQ(valueWidth, 95);
    EXPECT_EQ(commentWidth, 260);
    EXPECT_EQ(form->FldLookupGroupNomEdit->text(), QStringLiteral("0")) << "cancelled";
}

TEST_F(TblEditLookup_, ImportVariants)
{
    auto form = Open();
    ShowLookupOf(*form, 4);  // MEMO: none
    form->LookupPage->setCurrentWidget(form->ImportLinkPage);
    EXPECT_EQ(form->ListImport->count(), 0);
    EXPECT_FALSE(form->btnImportGroup->isEnabled());
    EXPECT_FALSE(form->btnDelImported->isEnabled());
    EXPECT_TRUE(form->btnAddImported->isEnabled());
    form->btnAddImported->click();
    EXPECT_EQ(Lines(form->ListImport), QStringList{"<новый>"});
    EXPECT_EQ(form->ImportGroupNoEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(form->ComboAbsent->currentText(), QStringLiteral("Не изменять поле, зависимые без изменений"));
    EXPECT_TRUE(form->SaveBtn->isEnabled());
    // The group of CODE: one line for the two fields of group 2 (NAME takes a value).
    QStringList lines;
    // The first click is there to record the lines, and row 0 is merely a valid answer. Unlike the
    // field's own group chooser, this list has no entries for "none" and "new", and it offers QTY
    // although that field has no group.
    AnswerValueList(0, &lines);
    // NOMF stands over OTHER, which has no field NOPE, so the name cannot stay once group 2 and
    // with it NOMF is chosen.
    form->ImportFieldEdit->setText(QStringLiteral("NOPE"));
    form->btnImportGroupClick();
    const QStringList groups{"0  QTY\t1- [???]", "2  CODE\tNOMF- [Номенклатура]"};
    EXPECT_EQ(lines, groups);
    AnswerValueList(1);
    form->btnImportGroupClick();
    EXPECT_EQ(form->ImportGroupNoEdit->text(), QStringLiteral("2"));
    EXPECT_EQ(form->ImportTfEdit->text(), QStringLiteral("NOMF - [Номенклатура]"));
    // A link the form lacks is emptied.
    EXPECT_TRUE(form->ImportFieldEdit->text().isEmpty());
    // A line is made of the group, the form, a dot and the field: with the field just emptied it
    // ends at the dot.
    EXPECT_EQ(form->ListImport->item(0)->text(), QStringLiteral("2 NOMF."));
    SaveScreenshot(form.get(), QStringLiteral("tbledit_import"));
    // Three variants; deleting the first makes the new first current.
    form->btnAddImported->click();
    form->btnAddImported->click();
    ASSERT_EQ(form->ListImport->count(), 3);
    form->ListImport->setCurrentRow(0);
    // Selecting a row from code does not emit a click signal, so the handler that loads the
    // variant into the controls is called directly.
    form->ListImportClick();
    form->btnDelImported->click();
    EXPECT_EQ(form->ListImport->count(), 2);
    EXPECT_EQ(form->ListImport->currentRow(), 0);
    form->btnDelImported->click();
    form->btnDelImported->click();
    EXPECT_EQ(form->ListImport->count(), 0);
    EXPECT_FALSE(form->btnDelImported->isEnabled());
    EXPECT_FALSE(form->CheckOwnLink->isEnabled());
    // Nine at most.
    for (int i = 0; i < 9; ++i)
        form->btnAddImported->click();
    EXPECT_EQ(form->ListImport->count(), 9);
    EXPECT_FALSE(form->btnAddImported->isEnabled());
}

// The button stops at nine, so the variants are put straight into the form's working copy to reach
// the limit of the stored format: ten can be written, eleven cannot.
TEST_F(TblEditLookup_, TenVariantsSavedElevenRefused)
{
    for (const int count : {10, 11}) {
        SCOPED_TRACE(count);
        auto form = Open();
        TTblField* memo = form->Editor().Info().Fields.GetItem(4);
        // On the second pass the file already holds the ten variants saved by the first, so the
        // list is emptied before it is filled to the exact count.
        memo->ImportedLookups.Clear();
        for (int i = 0; i < count; ++i) {
            TImportedLookup* l = memo->ImportedLookups.Add();
            l->GroupNo = static_cast<uint16_t>(i + 1);
            l->Form = QStringLiteral("NOMF");
            l->Field = QStringLiteral("NAME");
        }
        ShowLookupOf(*form, 4);
        EXPECT_EQ(form->ListImport->count(), count);
        EXPECT_FALSE(form->btnAddImported->isEnabled());
        // The edit went past the controls, so the form is told of it by hand.
        form->MarkChanged();
        shown.clear();
        // The bytes of the file before the save. A refused save has to leave them as they are,
        // which shows that nothing was half written.
        const QByteArray before = [this] { QFile f(dat); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        // A refusal may arrive as a message box or as an exception. The text of both ends up in
        // the same list, so the check below does not depend on the way it came.
        const bool saved = [&] {
            try {
                return form->SaveDescription();
            } catch (const std::exception& e) {
                shown << QString::fromUtf8(e.what());
                return false;
            }
        }();
        EXPECT_EQ(saved, count == 10);
        if (count == 10) {
            EXPECT_EQ(Stored()->Fields.GetItem(4)->ImportedLookups.Count(), 10);
        } else {
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_TRUE(shown.join('\n').contains(QStringLiteral("Слишком много значений забора"))) << shown.join('\n').toStdString();
            // The working copy keeps all eleven; the file is as it was.
            EXPECT_EQ(form->Editor().Info().Fields.GetItem(4)->ImportedLookups.Count(), 11);
            QFile f(dat);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), before);
        }
    }
}

TEST_F(TblEditLookup_, LinkedFieldsSheet)
{
    auto form = Open();
    ShowLookupOf(*form, 1);
    form->LookupPage->setCurrentWidget(form->ChildLinkPage);
    // The label is put together from the caption, the name, the strictness, the group and the
    // target. ID has neither link nor group and shows its bare name.
    EXPECT_EQ(form->LabelMainField->text(),
              QStringLiteral("Поле CODE [CODE], строгий контроль, группа 2, поле NOMF.ID"));
    // The linked fields are those that take a value within the same group: NAME shares group 2
    // with CODE, while QTY has no group and is left out.
    EXPECT_EQ(Lines(form->ListChildren), QStringList{"Поле NAME [NAME] - NOMF.NAME"});
    SaveScreenshot(form.get(), QStringLiteral("tbledit_linked"));
    ShowLookupOf(*form, 0);  // no link, no group
    EXPECT_EQ(form->LabelMainField->text(), QStringLiteral("ID"));
    EXPECT_EQ(form->ListChildren->count(), 0);
}

TEST_F(TblEditLookup_, AccountingGroupChooser)
{
    auto form = Open();
    form->TblPage->setCurrentWidget(form->FieldsSheet);
    form->FieldList->setCurrentRow(2);
    QStringList lines;
    QString title;
    // The part of a line before the tab is what goes into the edit: row 2 gives KOD_DOLG, while
    // row 0 has nothing before its tab and so clears the field.
    AnswerValueList(2, &lines, &title);
    form->FldGroupBtn->click();
    EXPECT_EQ(title, QStringLiteral("Выбор учетной группы"));
    ASSERT_GE(lines.size(), 19);
    EXPECT_EQ(lines[0], QStringLiteral("\tнет учетной группы"));
    EXPECT_EQ(form->FldGroupEdit->text(), QStringLiteral("KOD_DOLG"));
    AnswerValueList(0);
    form->FldGroupBtn->click();
    EXPECT_TRUE(form->FldGroupEdit->text().isEmpty());
}

TEST_F(TblEditLookup_, TriggersPageOnFirebird)
{
    auto form = Open();
    form->TblPage->setCurrentWidget(form->tsTriggers);
    EXPECT_EQ(Lines(form->TriggersList), (QStringList{"W_BI", "W_BU", "W_AD"}));
    EXPECT_TRUE(form->bNewTrigger->isEnabled());
    form->TriggersList->setCurrentRow(0);
    form->SelectTrigger();
    EXPECT_TRUE(form->bCreateTrigger->isEnabled());
    SaveScreenshot(form.get(), QStringLiteral("tbledit_triggers"));
    // On the server: all three, then "Удалить все" keeps the system's own trigger.
    Db.Exec("CREATE GENERATOR W_GEN");
    // This trigger is on the table but not in the description's list, so it has to survive both
    // the dropping of all triggers and that of a single one.
    Db.Exec("CREATE TRIGGER W_ATRG FOR W ACTIVE BEFORE INSERT AS BEGIN END");
    form->bCreateAllTriggers->click();
    EXPECT_EQ(ServerTriggers(), (QStringList{"W_AD", "W_ATRG", "W_BI", "W_BU"}));
    form->bDropTriggers->click();
    EXPECT_EQ(ServerTriggers(), QStringList{"W_ATRG"});
    // Row 0 is still current, so just W_BI is created. Its text comes from trigger.dat through the
    // fixture's text service, with the object and table names put in.
    form->bCreateTrigger->click();
    EXPECT_EQ(ServerTriggers(), (QStringList{"W_ATRG", "W_BI"}));
    form->bDeleteTrigger->click();
    EXPECT_EQ(ServerTriggers(), QStringList{"W_ATRG"});

    // A duplicate name is refused.
    shown.clear();
    form->ChooseTriggerQuery = [](QWidget*) { return QStringLiteral("W_BU"); };
    form->bNewTrigger->click();
    EXPECT_EQ(shown, QStringList{"Указанный тригер уже есть в списке"});
    EXPECT_EQ(form->TriggersList->count(), 3);
    // A name that is no identifier never reaches the server.
    shown.clear();
    form->ChooseTriggerQuery = [](QWidget*) { return QStringLiteral("X; DROP TABLE W"); };
    form->bNewTrigger->click();
    EXPECT_EQ(form->TriggersList->count(), 3);
    ASSERT_EQ(shown.size(), 1);

    // Removing the last of three makes the second current.
    form->TriggersList->setCurrentRow(2);
    form->SelectTrigger();
    form->bDropTrigger->click();
    EXPECT_EQ(form->TriggersList->currentRow(), 1);
    EXPECT_EQ(form->CurTrigger()->TriggerName, QStringLiteral("W_BU"));
    // Removing down to none leaves only "&Добавить".
    form->bDropTrigger->click();
    form->bDropTrigger->click();
    EXPECT_EQ(form->TriggersList->count(), 0);
    for (QPushButton* b : {form->bDropTrigger, form->bTriggerChange, form->bTriggerEdit, form->bCreateTrigger,
                           form->bCreateAllTriggers, form->bDeleteTrigger, form->bDropTriggers})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_TRUE(form->bNewTrigger->isEnabled());
    // Insert in the list adds.
    form->ChooseTriggerQuery = [](QWidget*) { return QStringLiteral("W_BI"); };
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    // sendEvent delivers the key at once and does not take ownership, so the event can live on the
    // stack.
    QApplication::sendEvent(form->TriggersList, &insert);
    EXPECT_EQ(Lines(form->TriggersList), QStringList{"W_BI"});
    ASSERT_TRUE(form->SaveDescription());
    EXPECT_EQ(Stored()->Triggers.Count(), 1);
}

TEST_F(TblEditLookup_, ReadOnlyTriggersIgnoreKeys)
{
    auto form = Open(true);
    form->TblPage->setCurrentWidget(form->tsTriggers);
    // A valid answer stands ready, so an Insert that got through would not be held back by the
    // choice of a trigger.
    form->ChooseTriggerQuery = [](QWidget*) { return QStringLiteral("W_NEW"); };
    form->TriggersList->setCurrentRow(0);
    form->SelectTrigger();
    EXPECT_FALSE(form->bDropTrigger->isEnabled());
    for (int key : {Qt::Key_Insert, Qt::Key_Delete}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(form->TriggersList, &press);
    }
    EXPECT_EQ(form->TriggersList->count(), 3);
    EXPECT_FALSE(form->SaveBtn->isEnabled());
}

TEST_F(TblEditLookup_, PhysicalTableChooser)
{
    // The quotes make Firebird keep the mixed case and the dot as part of the name.
    Db.Exec("CREATE TABLE \"Goods.Old\" (ID INTEGER)");
    // The chooser lists the database's tables; the SQL name keeps its dots.
    auto form = Open();
    // The higher index goes first, so that removing it does not shift the other. ID, CODE and NAME
    // remain.
    form->Editor().Info().Fields.Delete(4);  // MEMO no longer described
    form->Editor().Info().Fields.Delete(3);  // nor QTY
    QStringList listed;
    OnModal<TTblNameForm>([&listed](TTblNameForm* chooser) {
        for (int i = 0; i < chooser->TablesList->count(); ++i)
            listed << chooser->TablesList->item(i)->text();
        EXPECT_TRUE(chooser->DoNothingRbtn->isChecked());  // the description has fields
        SaveScreenshot(chooser, QStringLiteral("tbledit_table_chooser"));
        chooser->TablesList->setCurrentItem(chooser->TablesList->findItems("W", Qt::MatchExactly).value(0));
        // Appending adds the columns that the description lacks: the three described fields keep
        // their place and captions, and QTY and MEMO follow, five in all.
        chooser->AppendRbtn->setChecked(true);
        chooser->SelectBtn->click();
    });
    form->SelTblNameBtn->click();
    EXPECT_TRUE(listed.contains(QStringLiteral("Goods.Old")));
    EXPECT_TRUE(listed.contains(QStringLiteral("OTHER")));
    const TTblInfo& info = form->Editor().Info();
    ASSERT_EQ(info.Fields.Count(), 5);
    EXPECT_EQ(info.Fields.GetItem(0)->Caption, QStringLiteral("Поле ID"));  // described fields kept
    EXPECT_EQ(info.Fields.GetItem(3)->FieldName, QStringLiteral("QTY"));
    EXPECT_EQ(info.Fields.GetItem(4)->FieldName, QStringLiteral("MEMO"));
    EXPECT_EQ(form->TblNameEdit->text(), QStringLiteral("W"));

    OnModal<TTblNameForm>([](TTblNameForm* chooser) {
        chooser->TablesList->setCurrentItem(chooser->TablesList->findItems("Goods.Old", Qt::MatchExactly).value(0));
        // Takes over the name alone: the five fields stay although "Goods.Old" has a single
        // column.
        chooser->DoNothingRbtn->setChecked(true);
        chooser->SelectBtn->click();
    });
    form->SelTblNameBtn->click();
    EXPECT_EQ(form->TblNameEdit->text(), QStringLiteral("Goods.Old"));
    EXPECT_EQ(form->Editor().Info().Fields.Count(), 5);
}

TEST_F(TblEditLookup_, ChooserOnADatabaseThatDoesNotOpen)
{
    TTblNameForm chooser;
    chooser.AliasesCmb->addItems({QStringLiteral("XWDB"), QStringLiteral("NOWHERE")});
    // The window is used without the table editor, so the test sets what its caller would: the
    // aliases first, then the index into them and the field action, and after that the
    // preparation, which tries to open the database.
    chooser.FDatabaseIndex = 1;
    chooser.FFieldAction = 2;
    chooser.PrepareTblNameForm();
    ASSERT_EQ(captions.size(), 1);
    EXPECT_EQ(captions[0], QStringLiteral("Невозможно открыть базу данных"));
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("NOWHERE\n")));
    EXPECT_EQ(chooser.TablesList->count(), 0);
    EXPECT_FALSE(chooser.SelectBtn->isEnabled());
    EXPECT_FALSE(chooser.ReplaceRbtn->isEnabled());
    // Action 2 selects replacing. The choice stays marked while the button is disabled, so it is
    // not lost when a database that opens is picked.
    EXPECT_TRUE(chooser.ReplaceRbtn->isChecked());
    chooser.AliasesCmb->setCurrentIndex(0);
    // Called directly to load the tables of the alias now current, which shows that the window
    // recovers after the failed opening.
    chooser.SelectDatabase(true);
    EXPECT_GT(chooser.TablesList->count(), 0);
    EXPECT_TRUE(chooser.SelectBtn->isEnabled());
}

