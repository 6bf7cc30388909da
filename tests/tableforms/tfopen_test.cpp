// Openings of table forms on a real embedded Firebird: rights, the
// component's abort, the group table of a tree, branches, the user's own
// records, positions and the record mode; the windows are recorded.
#include "../database/CheckedLogonUsers.h"
#include "../filters/AnsweredCondDialogs.h"
#include "../platform/FbTestDatabase.h"

#include "common/ChoiceRequest.h"
#include "common/DatabaseConnectSave.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "database/AliasMan.h"
#include "database/RecordSql.h"
#include "filters/CondText.h"
#include "tableforms/Authorization.h"
#include "tableforms/BranchFilter.h"
#include "tableforms/PositionParams.h"
#include "tableforms/TableFormServices.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfHyperlink.h"
#include "tableforms/TfList.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfOpen.h"
#include "tableforms/TfWindowLogic.h"
#include "tableforms/TfWindowServices.h"
#include "tables/TfEventProcedures.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TfOpenFixture.h"

namespace {

using namespace tfopen;

// Windows as records: what each opening handed over.
class TWindows : public ITfFormWindows {
public:
    struct TMade {
        std::unique_ptr<QObject> Window;
        std::unique_ptr<TTfInfo> Info;
        std::unique_ptr<TXTable> DataSet;
        std::unique_ptr<TXTable> Group;
        std::unique_ptr<TTfCom> Component;
        bool Tree = false;
        bool ReadOnly = false;
        bool Modal = false;
        QString Reason;
        QStringList Rows;
    };
    void BringForward(QObject*) override { ++Forward; }
    QObject* CreateWindow(TTfOpening& o) override
    {
        auto made = std::make_unique<TMade>();
        made->Window = std::make_unique<QObject>();
        made->Tree = o.Tree;
        made->ReadOnly = o.ReadOnly;
        made->Modal = o.Modal;
        made->Reason = o.Reason;
        made->Info = std::move(o.Info);
        made->Group = std::move(o.GroupDataSet);
        made->Component = std::move(o.OwnedComponent);
        o.Component = nullptr;
        made->DataSet = std::move(o.DataSet);
        for (made->DataSet->First(); !made->DataSet->Eof(); made->DataSet->Next())
            made->Rows << made->DataSet->Fields(0)->AsString();
        QObject* w = made->Window.get();
        Made.push_back(std::move(made));
        return w;
    }
    void ShowWindow(QObject*, bool modal) override { Shown << modal; }
    void CloseWindow(QObject* window) override
    {
        for (auto it = Made.begin(); it != Made.end(); ++it)
            if ((*it)->Window.get() == window) {
                Made.erase(it);
                ++Closed;
                return;
            }
    }
    bool ShowRecordScreenForm(TTfOpening& o) override
    {
        RecordForms << o.DataSet->Fields(0)->AsString();
        const TTblField* key = o.DataSet->GetTblInfo()->FindField(QStringLiteral("ID"));
        Presets << (key ? key->PresetValue.Text() : QStringLiteral("?"));
        RecordOwnFilter << ((o.DataSet->FilterGroup.Options & 1) != 0);
        return true;
    }
    bool RunLookup(const TTfLookupRun& run) override
    {
        Lookups.push_back(run);
        LookupRows.clear();
        for (run.DataSet->First(); !run.DataSet->Eof(); run.DataSet->Next())
            LookupRows << run.DataSet->Fields(0)->AsString();
        LookupRestrictionValues = run.Restriction ? run.Restriction->NumKeyVals : -1;
        return ChooseInLookup;
    }

    std::vector<std::unique_ptr<TMade>> Made;
    int Forward = 0;
    int Closed = 0;
    QList<bool> Shown;
    QStringList RecordForms;
    QStringList Presets;  // the key field's preset value as each record form saw it
    QList<bool> RecordOwnFilter;  // whether the data set's filter group was marked the form's filter
    std::vector<TTfLookupRun> Lookups;
    QStringList LookupRows;
    int LookupRestrictionValues = -1;
    bool ChooseInLookup = true;
};

class TfOpen_ : public TfOpenFixture {
protected:
    TWindows windows;
    TServiceScope<ITfFormWindows> windowScope{&windows};
};

}  // namespace

// The openings of a catalogue item: brought forward, modal, refused,
// stopped by the component, the tree's group table, the show procedure.
TEST_F(TfOpen_, OpeningsOfAnItem)
{
    struct Case {
        const char* Name;
        int Access;              // of the form
        bool Modal;
        int Openings;            // how often it is opened in a row
        bool AbortInInit;
        bool ShowProcedure;      // refuses when set
        const char* GroupTable;  // a mode-2 tree with this group table; null none
        bool Result;             // of the last opening
        int Windows;             // left made
        int Forward;
        const char* Box;         // a part of the one box shown, or null
        bool DescriptionGone = false;  // the item stays, its description part is gone
    };
    const Case cases[] = {
        {"one window", 2, false, 1, false, false, nullptr, true, 1, 0, nullptr},
        {"an open window comes forward unread", 2, false, 2, false, false, nullptr, true, 1, 1, nullptr},
        {"a modal one is always new", 2, true, 2, false, false, nullptr, true, 2, 0, nullptr},
        {"a refused right makes nothing", 6, false, 1, false, false, nullptr, false, 0, 0, nullptr},
        {"read only is allowed", 4, false, 1, false, false, nullptr, true, 1, 0, nullptr},
        {"the component stops it", 2, false, 1, true, false, nullptr, true, 0, 0, nullptr},
        {"a refusing show procedure leaves nothing", 2, false, 1, false, true, nullptr, false, 0, 0, nullptr},
        {"an empty group table", 2, false, 1, false, false, "", false, 0, 0, "Ошибка в описании табличной формы 'F1'"},
        {"a group table of its own", 2, false, 1, false, false, "GRPS", true, 1, 0, nullptr},
        // Told once as what it is: no rights refusal after it.
        {"a form without description", 2, false, 1, false, false, nullptr, false, 0, 0,
         "Нет описания табличной формы\nс псевдонимом 'F1'", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        windows.Made.clear();
        windows.Forward = 0;
        boxes.clear();
        services.Access = {{QStringLiteral("F1"), c.Access}};
        services.ShowAllowed = !c.ShowProcedure;
        const TTfItemPtr item = Form("F1", "GOODS", [&](TTfInfo& info) {
            if (c.ShowProcedure)
                info.Events[0].Text = QStringLiteral("SHOWPROC");
            if (c.GroupTable)
                Tree(info, 2, "GRP", QString::fromUtf8(c.GroupTable));
        });
        ASSERT_TRUE(item);
        if (c.DescriptionGone) {
            TConfigBase base;
            ASSERT_TRUE(base.Open(Dir.filePath("TFMAN.DAT"), false, QString(), 0));
            base.DeletePart(-1, QStringLiteral("F1"));
            base.Close();
        }
        services.Asked.clear();
        TTfCom component;
        component.TfAlias = "F1";
        if (c.AbortInInit) {
            component.OnInit = [](TTfCom* com) { com->AbortOpen = true; };
            Man.RegisterTfCom(&component);
        }
        bool result = false;
        for (int i = 0; i < c.Openings; ++i)
            result = Man.OpenForm(nullptr, item, nullptr, c.Modal, TTfOpenCaller::Any);
        Man.UnregisterTfCom(&component);
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(int(windows.Made.size()), c.Windows);
        EXPECT_EQ(windows.Forward, c.Forward);
        EXPECT_FALSE(component.AbortOpen);
        EXPECT_EQ(component.Table, nullptr);
        EXPECT_FALSE(services.Asked.contains(QString())) << "rights asked for a form without alias";
        if (c.Box) {
            ASSERT_EQ(boxes.size(), 1) << boxes.join("\n").toStdString();
            EXPECT_TRUE(boxes[0].contains(QString::fromUtf8(c.Box))) << boxes[0].toStdString();
        } else {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
        }
        if (c.Windows > 0) {
            const auto& made = *windows.Made.back();
            EXPECT_EQ(made.Rows, (QStringList{"1", "2", "15"}));
            EXPECT_EQ(made.ReadOnly, c.Access == 4);
            EXPECT_EQ(made.DataSet->ReadOnly, c.Access == 4);
            EXPECT_EQ(made.Tree, c.GroupTable != nullptr);
            EXPECT_EQ(made.Group != nullptr, c.GroupTable != nullptr);
            if (made.Group)
                EXPECT_EQ(made.Group->RecordCount(), 1);
        }
        if (!c.Modal && c.Windows > 0)
            EXPECT_EQ(item->OpenWindow.data(), windows.Made.back()->Window.get());
        item->OpenWindow = nullptr;
    }
}

// "&Открыть форму" of the table-form master opens the selected row's form
// over the database; the chooser modes open nothing.
TEST_F(TfOpen_, TheMasterOpensTheSelectedForm)
{
    ASSERT_TRUE(Form("F1", "GOODS"));
    TTfListModel model(Man);
    model.Fill();
    ASSERT_EQ(model.Count(), 1);
    EXPECT_TRUE(model.Open(nullptr));
    ASSERT_EQ(windows.Made.size(), 1u);
    EXPECT_EQ(windows.Made.back()->Rows, (QStringList{"1", "2", "15"}));
    model.CurrentItem()->OpenWindow = nullptr;
    model.ReadOnlyMode = true;
    EXPECT_FALSE(model.Open(nullptr));
    EXPECT_EQ(windows.Made.size(), 1u);
}

// The user's server filter of a form with server-filter bits: without the
// asking bit the rows come straight; with it the data set opens empty under
// "1=2", the condition dialog shows, and accepting no conditions asks whether
// to load everything; a cancelled dialog ends the opening silently.
TEST_F(TfOpen_, TheUsersServerFilter)
{
    struct Case {
        const char* Name;
        int Bits;
        int DialogAnswer;  // IDOK: confirmed as its button does
        int Choice;        // of "Отбор записей для просмотра"; -1 cancelled
        bool Result;
        int Dialogs;
        const char* Question;  // asked, or null
        const char* Rows;      // of the window; null: no window
        const char* Entered = nullptr;  // NAME typed as "равно" in the dialog
        int Others = 0;                 // values of no row typed after it
    };
    const Case cases[] = {
        {"no asking bit", 1, IDOK, 1, true, 0, nullptr, "1,2,15"},
        {"bits 3, load everything", 3, IDOK, 1, true, 1, "Без фильтра загрузка данных", "1,2,15"},
        {"bits 3, the dialog cancelled", 3, IDCANCEL, 1, false, 1, nullptr, nullptr},
        {"bits 3, the question cancelled", 3, IDOK, -1, false, 1, "Без фильтра загрузка данных", nullptr},
        // The entered condition has SQL: nothing asked, the server selects.
        {"bits 3, a condition entered", 3, IDOK, 1, true, 1, nullptr, "2", "Гайка"},
        // More values than the server compares a row with: the client's rows.
        {"bits 3, a long list entered", 3, IDOK, 1, true, 1, "С таким условием отбора будут считаны все данные",
         "2", "Гайка", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        windows.Made.clear();
        boxes.clear();
        TAnsweredCondDialogs dialogs;
        int shown = 0;
        QStringList rowsInDialog;
        dialogs.Cond = [&](TCondDialog& d) {
            ++shown;
            for (d.DataSet->First(); !d.DataSet->Eof(); d.DataSet->Next())
                rowsInDialog << d.DataSet->Fields(0)->AsString();
            if (c.Entered) {
                TCondItem* name = d.Work->GetItem(0);
                name->Operator = coEqual;
                TValueItem::SetText(name->Values.Add()->Value, QString::fromUtf8(c.Entered));
                for (int i = 0; i < c.Others; ++i)
                    TValueItem::SetText(name->Values.Add()->Value, QString("нет %1").arg(i));
            }
            return c.DialogAnswer == IDOK ? ConfirmCondDialog(d) : IDCANCEL;
        };
        TServiceScope<ICondDialogs> dialogsScope{&dialogs};
        TFilterCallbackParams params;
        TServiceScope<IConfigParams> paramsScope{&params};
        QStringList questions;
        THookScope<IChoiceRequest> choice([&](const TChoiceQuestion& q) {
            EXPECT_EQ(q.Caption, "Отбор записей для просмотра");
            EXPECT_EQ(q.Items, (QStringList{"Повторить установку фильтра", "Загрузить данные целиком"}));
            questions << q.Question;
            return c.Choice;
        });
        const TTfItemPtr item = Form("F1", "GOODS", [&](TTfInfo& info) {
            info.FilterFlags = c.Bits;
            info.Conds.Add()->Operator = coEqual;
            info.Conds.GetItem(0)->FieldNames = "NAME";
        });
        EXPECT_EQ(Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any), c.Result);
        EXPECT_EQ(shown, c.Dialogs);
        EXPECT_TRUE(rowsInDialog.isEmpty()) << "opened empty under 1=2";
        if (c.Question) {
            ASSERT_EQ(questions.size(), 1);
            EXPECT_TRUE(questions[0].startsWith(QString::fromUtf8(c.Question))) << questions[0].toStdString();
        } else {
            EXPECT_TRUE(questions.isEmpty());
        }
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
        if (c.Rows) {
            ASSERT_EQ(windows.Made.size(), 1u);
            EXPECT_EQ(windows.Made[0]->Rows.join(','), c.Rows);
            const TServFilter* server =
                windows.Made[0]->DataSet->ServFilters.Find(QString::fromLatin1(kUserServerFilter), false);
            ASSERT_NE(server, nullptr);
            EXPECT_EQ(server->Active, c.Entered != nullptr && c.Others == 0);
            if (server->Active)
                EXPECT_TRUE(server->Condition.contains(QString::fromUtf8(c.Entered), Qt::CaseInsensitive))
                    << server->Condition.toStdString();
        } else {
            EXPECT_TRUE(windows.Made.empty());
        }
        item->OpenWindow = nullptr;
    }
    // The window's filter command applies what is entered there as well.
    ASSERT_EQ(windows.Made.size(), 1u);
    TXTable& shown = *windows.Made[0]->DataSet;
    TAnsweredCondDialogs dialogs;
    dialogs.Cond = [](TCondDialog& d) {
        TCondItem* name = d.Work->GetItem(0);
        name->Values.Clear();
        TValueItem::SetText(name->Values.Add()->Value, QStringLiteral("Болт"));
        return ConfirmCondDialog(d);
    };
    TServiceScope<ICondDialogs> dialogsScope{&dialogs};
    TFilterCallbackParams params;
    TServiceScope<IConfigParams> paramsScope{&params};
    EXPECT_TRUE(TTfMan::EditUserFilter(shown));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    const TServFilter* server = shown.ServFilters.Find(QString::fromLatin1(kUserServerFilter), false);
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->Active);
    EXPECT_TRUE(server->Condition.contains(QStringLiteral("Болт"), Qt::CaseInsensitive))
        << server->Condition.toStdString();
    EXPECT_FALSE(server->Condition.contains(QStringLiteral("Гайка"), Qt::CaseInsensitive));
}

// Only the menu's own check skips the rights; a refusal asks nothing more.
TEST_F(TfOpen_, TheRightsAreAskedUnlessTheMenuChecked)
{
    services.Access = {{QStringLiteral("F1"), 6}};
    const TTfItemPtr item = Form("F1", "GOODS");
    EXPECT_FALSE(Man.OpenForm(nullptr, item, nullptr, true, TTfOpenCaller::Any));
    EXPECT_FALSE(Man.OpenForm(nullptr, item, nullptr, true, TTfOpenCaller::LookupWindow));
    EXPECT_TRUE(windows.Made.empty());
    EXPECT_TRUE(Man.OpenForm(nullptr, item, nullptr, true, TTfOpenCaller::CheckedByMenu));
    EXPECT_EQ(windows.Made.size(), 1u);
    EXPECT_FALSE(Man.OpenForm(nullptr, nullptr, nullptr, true, TTfOpenCaller::CheckedByMenu)) << "no item";
}

// A reference book checks the rights too; a component's abort answers false.
TEST_F(TfOpen_, LookupRightsAbortAndPosition)
{
    struct Case {
        const char* Name;
        int Access;
        bool Abort;
        bool Result;
        int Runs;
    };
    const Case cases[] = {
        {"allowed", 2, false, true, 1},
        {"refused shows no rows", 6, false, false, 0},
        {"the component stops it", 2, true, false, 0},
    };
    Form("F1", "GOODS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        windows.Lookups.clear();
        services.Access = {{QStringLiteral("F1"), c.Access}};
        TTfCom component;
        component.TfAlias = "F1";
        component.OnInit = [&](TTfCom* com) { com->AbortOpen = c.Abort; };
        Man.RegisterTfCom(&component);
        TXTable dataSet;
        TPositionParams position(TMValue(QStringLiteral(" 15 ")), QStringLiteral("ID"), true);
        EXPECT_EQ(Man.Lookup(dataSet, nullptr, &position, nullptr, nullptr, "F1"), c.Result) << boxes.join("\n").toStdString();
        Man.UnregisterTfCom(&component);
        EXPECT_EQ(int(windows.Lookups.size()), c.Runs);
        EXPECT_FALSE(component.AbortOpen);
        EXPECT_EQ(component.Table, nullptr);
        if (c.Runs) {
            EXPECT_EQ(windows.Lookups[0].KeyField, "ID");
            EXPECT_EQ(windows.Lookups[0].KeyValue.toInt(), 15);
            EXPECT_EQ(windows.LookupRows, (QStringList{"1", "2", "15"}));
        }
    }
}

// A restriction on a tree's group field switches the tree off in a window
// and is cut before that key in a tree lookup.
TEST_F(TfOpen_, ARestrictedGroupField)
{
    const TTfItemPtr item = Form("F1", "GOODS", [](TTfInfo& info) {
        Tree(info, 1, "GRP", QString());
        info.Restrict.KeyFields[0] = "GRP";
        info.Restrict.KeyVals[0] = "2";
        info.Restrict.NumKeyFields = 1;
        info.Restrict.NumKeyVals = 1;
    });
    ASSERT_TRUE(Man.OpenForm(nullptr, item, nullptr, true, TTfOpenCaller::Any));
    ASSERT_EQ(windows.Made.size(), 1u);
    EXPECT_FALSE(windows.Made[0]->Tree);
    EXPECT_EQ(windows.Made[0]->Rows, (QStringList{"2", "15"}));

    TXTable dataSet;
    ASSERT_TRUE(Man.Lookup(dataSet, nullptr, nullptr, nullptr, nullptr, "F1"));
    EXPECT_EQ(windows.Lookups.back().Kind, 1) << "the tree stays";
    EXPECT_EQ(windows.LookupRestrictionValues, 0);
}

// The branch filter: all branches give none, one branch its rows.
TEST_F(TfOpen_, BranchesOfTheForm)
{
    const TTfItemPtr item = Form("F1", "GOODS");
    for (const auto& [code, rows] : {std::pair<QString, QStringList>{"*", {"1", "2", "15"}},
                                     std::pair<QString, QStringList>{"1", {"1", "15"}}}) {
        SCOPED_TRACE(code.toStdString());
        windows.Made.clear();
        services.Branch = code;
        ASSERT_TRUE(Man.OpenForm(nullptr, item, nullptr, true, TTfOpenCaller::Any));
        ASSERT_EQ(windows.Made.size(), 1u);
        EXPECT_EQ(windows.Made[0]->Rows, rows);
        EXPECT_EQ(windows.Made[0]->DataSet->ServFilters.Find(QLatin1String(kBranchServerFilter)) != nullptr,
                  code != "*");
    }
}

// Two creation-only author fields: one warning and a filter over both; the
// one filled on every change is left out. The login goes in as a literal.
TEST_F(TfOpen_, AuthorisationOverTheAuthorFields)
{
    services.Access = {{QStringLiteral("F2"), 3}};
    const TTfItemPtr item = Form("F2", "NOTES");
    struct Case {
        const char* Login;
        QStringList Rows;
    };
    const Case cases[] = {{"ivanov", {"1"}}, {"O'Neil", {"2"}}, {"nobody", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Login);
        windows.Made.clear();
        boxes.clear();
        services.LoginName = QString::fromUtf8(c.Login);
        ASSERT_TRUE(Man.OpenForm(nullptr, item, nullptr, true, TTfOpenCaller::Any));
        ASSERT_EQ(windows.Made.size(), 1u);
        EXPECT_EQ(boxes, QStringList{"Таблица NOTES|В описании таблицы NOTES имеется несколько\n"
                                     "равнозначных полей, содержащих имя пользователя"});
        TXTable& dataSet = *windows.Made[0]->DataSet;
        auto* filter = dynamic_cast<TAutorizationFilter*>(dataSet.CodeFilters.Get(kAuthorizationFilterName));
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->FieldNames, (QStringList{"AUTHOR", "OWNER2"}));
        EXPECT_EQ(windows.Made[0]->Rows, c.Rows) << "on the client";
        // The same on the server, as reports use it.
        TXTable server;
        server.LoadTableAlias("NOTES");
        TServFilter* sf = server.ServFilters.Find("AUTH", true);
        sf->Condition = filter->GetSqlCondition("MAIN");
        sf->Active = true;
        server.Open();
        QStringList rows;
        for (server.First(); !server.Eof(); server.Next())
            rows << server.FieldByName("ID")->AsString();
        EXPECT_EQ(rows, c.Rows) << sf->Condition.toStdString();
    }
    TAutorizationFilter blank(QString(), {"AUTHOR"});
    EXPECT_EQ(blank.GetSqlCondition("M"), "(M.AUTHOR IS NULL OR M.AUTHOR = ' ')");
    EXPECT_EQ(TAutorizationFilter().Caption, "Фильтр авторизации");
}

// Which fields count as authors.
TEST(TfAuthorFields, CreationOnlyFieldsWin)
{
    struct Case {
        const char* Name;
        std::vector<std::pair<const char*, int>> Fields;  // 0 plain, 1 creation, 2 every change
        QStringList Expected;
    };
    const Case cases[] = {
        {"none", {{"A", 0}}, {}},
        {"changes only", {{"A", 2}, {"B", 2}}, {"A", "B"}},
        {"a creation field clears those before", {{"A", 2}, {"B", 1}, {"C", 2}}, {"B"}},
        {"two creation fields", {{"A", 1}, {"B", 0}, {"C", 1}}, {"A", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTblInfo info;
        for (const auto& [name, kind] : c.Fields) {
            TTblField* f = info.Fields.Add();
            f->FieldName = f->Alias = name;
            f->FieldType = 1;
            f->HasDefault = kind != 0;
            f->DefaultValue = kind ? QString::fromUtf8(kAuthor) : QString();
            f->DefaultOnChange = kind == 2;
        }
        EXPECT_EQ(AuthorFields(info), c.Expected);
    }
}

// Positions from texts: a numeric key trims, a non-number is refused.
TEST(TfPositionParams, ValuesOfAKey)
{
    struct Case {
        TMValue Source;
        bool Integer;
        bool Taken;
        QVariant Value;
    };
    const Case cases[] = {
        {TMValue(QStringLiteral(" 15 ")), true, true, 15},
        {TMValue(QStringLiteral("A1")), true, false, {}},
        {TMValue(QStringLiteral("A1")), false, true, QStringLiteral("A1")},
        {TMValue(QStringLiteral("  ")), false, false, {}},
        {TMValue(), false, false, {}},
        {TMValue(7), true, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Source.AsString().toStdString());
        TPositionParams p(c.Source, QStringLiteral("KEY"), c.Integer);
        EXPECT_EQ(p.FieldAlias.isEmpty(), !c.Taken);
        if (c.Taken)
            EXPECT_EQ(p.KeyValue.AsVariant().toString(), c.Value.toString());
    }
}

// Record mode: the record's screen form, or a box when there is none.
TEST_F(TfOpen_, RecordMode)
{
    Form("F1", "GOODS", [](TTfInfo& info) {
        info.Restrict.KeyFields[0] = "ID";
        info.Restrict.KeyVals[0] = "99";
        info.Restrict.NumKeyFields = 1;
        info.Restrict.NumKeyVals = 1;
    });
    TTfInfo info;
    Man.LoadTfInfo("F1", info, false, true, true);
    EXPECT_FALSE(Man.ShowFormModal(nullptr, info, true, QString(), false, TTfOpenCaller::Any));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].endsWith("|Запись справочной таблицы не найдена")) << boxes[0].toStdString();
    EXPECT_TRUE(windows.RecordForms.isEmpty());

    info.Restrict.KeyVals[0] = "15";
    EXPECT_TRUE(Man.ShowFormModal(nullptr, info, true, QString(), false, TTfOpenCaller::Any));
    EXPECT_EQ(windows.RecordForms, QStringList{"15"});
    EXPECT_TRUE(windows.Made.empty());

    EXPECT_TRUE(Man.ShowFormModal(nullptr, info, false, QString(), false, TTfOpenCaller::Any));
    ASSERT_EQ(windows.Made.size(), 1u);
    EXPECT_TRUE(windows.Made[0]->Modal);
    // Outside record mode the filter group is the window's own filter.
    EXPECT_TRUE(windows.Made[0]->DataSet->FilterGroup.Options & 1);
    EXPECT_EQ(windows.RecordOwnFilter, QList<bool>{false});

    // A given text presets the restricted key, unless the opening is read-only.
    EXPECT_TRUE(Man.ShowFormModal(nullptr, info, true, QStringLiteral("15"), false, TTfOpenCaller::Any));
    EXPECT_TRUE(Man.ShowFormModal(nullptr, info, true, QStringLiteral("15"), true, TTfOpenCaller::Any));
    EXPECT_EQ(windows.Presets, (QStringList{"", "15", ""}));

    // A card opened by a grid's hyperlink: the program's own lender shows
    // the catalogue's form modally, read-only, over the record of the keys.
    FreeGlobalTfMan();
    GlobalTfMan().AddDatFile(Dir.filePath("TFMAN.DAT"), 50);
    GlobalTfMan().Tables = &GlobalTblMan();
    RegisterTableFormServices();
    windows.Made.clear();
    TService<ITfModalForms>::Get().ShowFormModal("F1", {"ID"}, {"2"}, TfHyperlinkViewReason);
    ASSERT_EQ(windows.Made.size(), 1u);
    EXPECT_TRUE(windows.Made[0]->Modal);
    EXPECT_TRUE(windows.Made[0]->ReadOnly);
    EXPECT_EQ(windows.Made[0]->Reason, TfHyperlinkViewReason);
    EXPECT_EQ(windows.Made[0]->Rows, QStringList{"2"});
    EXPECT_EQ(windows.Made[0]->Info->Restrict.KeyVals[0], "2");
    ReleaseTableFormServices();
    EXPECT_FALSE(TService<ITfModalForms>::Filled()) << "shut-down takes the lender back";
}

// The calendar's dates reach the server bound, whatever the locale; a
// day's last moment still belongs to it, and "Пусто" finds the rows
// without a date.
TEST_F(TfOpen_, CalendarRowsOnTheServer)
{
    struct Case {
        const char* Name;
        TCalendarChoice Choice;
        QStringList Rows;
    };
    const QDate wed(2026, 12, 16);
    const Case cases[] = {
        {"day", {"MAIN.D", false, false, QDate(2026, 12, 18), 0, {}, 0}, {"2"}},
        {"work week", {"MAIN.D", false, false, wed, 1, {}, 0}, {"1", "2"}},
        {"week", {"MAIN.D", false, false, wed, 2, {}, 0}, {"1", "2", "3"}},
        {"swapped custom", {"MAIN.D", false, true, QDate(2026, 12, 19), 0, QDate(2026, 12, 14), 0}, {"1", "2", "3"}},
        {"empty", {"MAIN.D", true, false, wed, 0, {}, 0}, {"4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TXTable t;
        t.LoadTableAlias("EVENTS");
        ApplyCalendarClause(*t.ServFilters.Find("CAL", true), BuildCalendarClause(c.Choice));
        t.Open();
        QStringList rows;
        for (t.First(); !t.Eof(); t.Next())
            rows << t.FieldByName("ID")->AsString();
        EXPECT_EQ(rows, c.Rows);
    }
}

// A read-only opening puts its component in view mode: the reason first,
// then the flags that hide the changing buttons (24 for a catalogue item,
// 56 for a description in hand); a writable one does not.
TEST_F(TfOpen_, ReadOnlyOpeningsSetTheViewMode)
{
    struct TCall {
        int Flags;
        QString Reason;
        bool operator==(const TCall&) const = default;
    };
    std::vector<TCall> calls;
    THookScope<ITfViewMode> viewMode([&](TTfCom&, int flags, const QString& reason) {
        calls.push_back({flags, reason});
    });
    const TTfItemPtr item = Form("F1", "GOODS");
    struct Case {
        int Access;
        bool InHand;
        std::vector<TCall> Calls;
    };
    const Case cases[] = {
        {2, false, {}},
        {4, false, {{0, "по правам"}, {24, ""}}},
        {4, true, {{0, "по правам"}, {56, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Access * 10 + c.InHand);
        calls.clear();
        services.Access = {{QStringLiteral("F1"), c.Access}};
        if (c.InHand) {
            TTfInfo info;
            Man.LoadTfInfo("F1", info, false, true, true);
            EXPECT_TRUE(Man.ShowFormModal(nullptr, info, false, "по правам", false, TTfOpenCaller::Any));
        } else {
            const QString reason = QStringLiteral("по правам");
            item->SetReadOnlyRequest(false, &reason);
            EXPECT_TRUE(Man.OpenForm(nullptr, item, nullptr, true, TTfOpenCaller::Any));
        }
        EXPECT_EQ(calls.size(), c.Calls.size());
        for (size_t i = 0; i < std::min(calls.size(), c.Calls.size()); ++i) {
            EXPECT_EQ(calls[i].Flags, c.Calls[i].Flags);
            EXPECT_EQ(calls[i].Reason, c.Calls[i].Reason);
        }
        windows.Made.clear();
    }
}
