// The configuration editor opened offscreen on an embedded Firebird holding
// 100 configurations, 2,000 bases (20 in each configuration) and 500
// assignments of 100 users: the window made and shown, then the same with
// its assignment panel opened.
#include "BenchConfigServices.h"
#include "BenchOffscreenMain.h"

#include "admin/AdmUser.h"
#include "adminwin/ConfigBaseDBForm.h"
#include "common/DbmsKind.h"
#include "common/MessageBox.h"
#include "configbase/TblInfoBase.h"
#include "database/ConfigDB.h"
#include "database/ConfigEditor.h"
#include "database/KeyService.h"
#include "database/StorData.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>
#include <string>

namespace {

constexpr int Configurations = 100;
constexpr int BasesPerConfiguration = 20;
constexpr int Users = 100;
constexpr int ComputersPerUser = 5;
// The session alias, the database's two names and each description's DbAlias all use this one
// string, so they resolve to the same Firebird file.
const QString kAlias = QStringLiteral("CFGBENCH");

// Run after kCfgCoreTables, which supplies the other tables that Fill writes to. USER_NAME holds a
// login and CFG_ID a configuration's ID.
const char* const kTables[] = {
    "CREATE TABLE CFG_APPLICATION (ID INTEGER NOT NULL PRIMARY KEY, COMPUTER VARCHAR(60), MODULE VARCHAR(20), "
    "USER_NAME VARCHAR(60), CFG_ID INTEGER)",
};

// The four tables the editor reads, described under the bench's alias.
class TBenchDescriptions : public ITblDescriptions {
public:
    // Builds a fresh description on each call and never returns null. An alias that matches none
    // of the names below keeps the default ID and NAME, which is how CFG_CONFIGURATION gets its
    // fields.
    std::shared_ptr<const TTblInfoBase> GetTblInfo(const QString& alias) override
    {
        QStringList fields{"ID", "NAME"}, keys{"ID"};
        // In the CFG_CONFIGDATA branch a comma joins two assignments into one statement, so the
        // two-part key applies to that alias alone. Splitting it without braces would change the
        // key for the others.
        if (alias == QLatin1String("CFG_METADATA"))
            fields = {"ID", "DESCRIPTION", "VERSION", "SIGN"};
        else if (alias == QLatin1String("CFG_CONFIGDATA"))
            fields = {"ID", "METADATA_ID", "NAME"}, keys = {"ID", "METADATA_ID"};
        else if (alias == QLatin1String("CFG_APPLICATION"))
            fields = {"ID", "COMPUTER", "MODULE", "USER_NAME", "CFG_ID"};
        auto info = std::make_shared<TTblInfoBase>();
        info->Alias = info->TableName = alias;
        info->DbAlias = kAlias;
        info->ServerType = 4;
        for (const QString& name : fields) {
            TTblField* f = info->Fields.Add();
            f->Alias = f->FieldName = name;
            // The type follows from the name: ID, VERSION and names ending in _ID become type 0
            // with length 10, the rest type 1 with length 255. METADATA_ID is thus a number and
            // COMPUTER a text.
            const bool number = name == QLatin1String("ID") || name == QLatin1String("VERSION")
                                || name.endsWith(QLatin1String("_ID"));
            f->FieldType = number ? 0 : 1;
            f->Length = number ? 10 : 255;
        }
        TTblIndex* pk = info->Indexes.Add();
        pk->IndexName = QStringLiteral("PK_") + alias;
        // CFG_CONFIGDATA gives "ID;METADATA_ID". Its ID is the configuration's, repeated on 20
        // rows, so only the pair is unique.
        pk->KeyFields = keys.join(u';');
        pk->Unique = true;
        return info;
    }
};

// Dir is declared first and so destroyed last, after Db has let go of the file inside it. The
// registered services are plain pointers to members, so the object must stay in place while any
// window uses them.
struct TBench {
    QTemporaryDir Dir;
    std::unique_ptr<TDatabase> Db;
    TBenchCatalog Catalog;
    TBenchOperator Operator;
    TBenchDescriptions Descriptions;
    TAdmUser UserList;

    // The order matters: the file must exist before the alias names it, the alias before Open, and
    // the tables before Fill.
    TBench()
    {
        const QString fdb = Dir.filePath(QStringLiteral("editor.fdb"));
        CreateFirebirdDatabase(fdb);
        TSession::Default().AddAlias(
            {kAlias, QStringLiteral("INTRBASE"), {QStringLiteral("SERVER NAME=") + fdb, QStringLiteral("USER NAME=SYSDBA")}});
        Db = std::make_unique<TDatabase>();
        Db->DatabaseName = Db->AliasName = kAlias;
        Db->Open();
        Catalog.Db = Db.get();
        TService<IDbmsCatalog>::Register(&Catalog);
        TService<IConfigOperator>::Register(&Operator);
        TService<ITblDescriptions>::Register(&Descriptions);
        ResetKeyService();
        for (const char* sql : kCfgCoreTables)
            Db->Execute(QString::fromUtf8(sql));
        for (const char* sql : kTables)
            Db->Execute(QString::fromUtf8(sql));
        Fill();
        for (int u = 0; u < Users; ++u) {
            auto user = std::make_unique<TDescUser>();
            // Padded to three digits, as in "user007", exactly as Fill writes USER_NAME. Both must
            // change together or the assignments no longer match the users.
            user->Login = QStringLiteral("user%1").arg(u, 3, 10, QLatin1Char('0'));
            user->FullName = QStringLiteral("Пользователь %1").arg(u);
            UserList.Users.push_back(std::move(user));
        }
    }

    void Fill()
    {
        // One transaction spans all 4,600 inserts (100 + 2,000 + 2,000 + 500), which avoids a
        // commit for each row.
        Db->StartTransaction();
        const auto exec = [this](const QString& sql) { Db->Execute(sql); };
        for (int c = 1; c <= Configurations; ++c)
            exec(QStringLiteral("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (%1, 'Конфигурация %1')").arg(c));
        int base = 0;
        for (int c = 1; c <= Configurations; ++c)
            for (int b = 0; b < BasesPerConfiguration; ++b) {
                // The number runs on across configurations, so configuration 2 starts at base 21
                // and no base is shared. The file names do repeat: each configuration has
                // BASE0.DAT to BASE19.DAT.
                ++base;
                exec(QStringLiteral("INSERT INTO CFG_METADATA (ID, DESCRIPTION, VERSION, SIGN) "
                                    "VALUES (%1, 'База %1', 86, 'TB')")
                         .arg(base));
                exec(QStringLiteral("INSERT INTO CFG_CONFIGDATA (ID, METADATA_ID, NAME) VALUES (%1, %2, 'BASE%3.DAT')")
                         .arg(c)
                         .arg(base)
                         .arg(b));
            }
        int row = 0;
        for (int u = 0; u < Users; ++u)
            for (int k = 0; k < ComputersPerUser; ++k) {
                ++row;
                // The remainder plus one stays within 1 to 100: row 1 goes to configuration 2, row
                // 99 to 100 and row 100 to 1. Over 500 rows each configuration gets five
                // assignments.
                exec(QStringLiteral("INSERT INTO CFG_APPLICATION (ID, COMPUTER, MODULE, USER_NAME, CFG_ID) "
                                    "VALUES (%1, 'PC%2', 'UPGR', 'user%3', %4)")
                         .arg(row)
                         .arg(k)
                         .arg(u, 3, 10, QLatin1Char('0'))
                         .arg(row % Configurations + 1));
            }
        Db->Commit();
    }
};

TBench& Bench()
{
    // Built on the first call and kept for the second benchmark. Open calls it ahead of its timed
    // loop, so filling the database is not measured.
    static TBench bench;
    return bench;
}

void Open(benchmark::State& state, bool assignments)
{
    TBench& bench = Bench();
    // Static, so that the pointer handed to SkipWithError stays valid after the callback returns.
    static std::string box;
    // Any message box turns the run into an error carrying the box's text, and is answered with
    // IDOK so that nothing waits for a user.
    TMessageBoxPresenterScope boxes{[&state](const TMessageBoxRequest& r) {
        box = r.text.toStdString();
        state.SkipWithError(box.c_str());
        return IDOK;
    }};
    for (auto _ : state) {
        // Made and destroyed within the iteration, so the time covers closing the window as well
        // as opening it.
        TfrmConfigBaseDBForm window;
        window.Editor.UserList = &bench.UserList;
        window.Editor.RoleNames = [] { return QStringList{"Бухгалтер", "Кладовщик"}; };
        window.show();
        if (assignments) {
            // A click on a disabled button does nothing in Qt, so the button is enabled first.
            window.sbShowUsers->setEnabled(true);
            window.sbShowUsers->click();
        }
        // Handles the events that showing and clicking have queued, so their work falls within the
        // measured time.
        QApplication::processEvents();
        // Without this check a window that loaded nothing would pass as a very fast one.
        if (window.tvConfiguration->topLevelItemCount() != Configurations)
            state.SkipWithError("configurations missing");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_OpenEditor(benchmark::State& state)
{
    Open(state, false);
}

void BM_OpenEditorWithAssignments(benchmark::State& state)
{
    Open(state, true);
}

BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenEditorWithAssignments)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
