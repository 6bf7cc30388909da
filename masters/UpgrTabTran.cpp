/*
 * Asks whether the functions or their groups are to be updated and runs the general table update
 * over that single table. The table sets must exist before the base class's Run is called.
 * PrepareTable then sets the key and name fields at each opening and, for the functions, puts a
 * computed key column into the query.
 */
#include "masters/UpgrTabTran.h"
#include "masters/MasterRegistration.h"

#include "commonwin/AskChoice.h"
#include "database/TableQuery.h"
#include "workbench/ToolServices.h"

bool UUpgrTabTran::Run(IMasterRun& run)
{
    Title = QStringLiteral("Таблица транслятора");
    DatFileName = QStringLiteral("TblMan.dat");
    // The answer is the index of the chosen line, 0 for functions and 1 for groups; a negative one
    // ends the run before any table set is made.
    const int choice = AskChoice(QStringLiteral("Обновление таблицы транслятора"), QString(),
                                 QStringLiteral("Функции\nГруппы"), 0, 0, QStringLiteral(" Обновлять "));
    if (choice < 0)
        return false;
    NewMetaData = std::make_unique<TMetaData>();
    TMetaDataItem& item = NewMetaData->Add();
    item.TableName = choice == 0 ? QStringLiteral("TABTRAN") : QStringLiteral("TABGROUP");
    item.OnPrepare = [this](TMetaDataItem& i) { PrepareTable(i); };
    CurMetaData = std::make_unique<TMetaData>();
    CurMetaData->CopyDefinitions(*NewMetaData);
    return UUpgradeFromTable::Run(run);
}

void UUpgrTabTran::PrepareTable(TMetaDataItem& item)
{
    if (item.TableName == QLatin1String("TABTRAN")) {
        item.KeyField = QStringLiteral("IDFUNC");
        // The key column is added once, however often the table is opened.
        QStringList sql = item.DataSet->SQL();
        // The column goes in by replacing the word SELECT: "SELECT DESCR" becomes "SELECT
        // COALESCE(LATNAME,LOCNAME) as IDFUNC,  DESCR". The match is case-sensitive, and this text
        // also serves as the mark that the column is there.
        const QString keyed = QStringLiteral("SELECT COALESCE(LATNAME,LOCNAME) as IDFUNC, ");
        if (!sql.join(QLatin1Char('\n')).contains(keyed)) {
            for (QString& line : sql)
                line.replace(QStringLiteral("SELECT"), keyed);
            item.DataSet->SetSQL(sql);
        }
        item.NameField = QStringLiteral("DESCR");
    } else {
        item.KeyField = QStringLiteral("GRP");
        item.NameField = QStringLiteral("DESCR");
    }
}

bool StartUpgrTabTran(IMasterRun& run)
{
    RunningTableUpgrade() = std::make_unique<UUpgrTabTran>();
    return RunningTableUpgrade()->Run(run);
}

void UpgradeTabtran(const QString&, const QString&)
{
    RunTableUpgrade(Tabtran, StartUpgrTabTran);
}

TKindList TabtranMasterKinds()
{
    return {TKindDescriptor{.Id = Tabtran, .Caption = QStringLiteral("Таблица транслятора"), .MenuName = QStringLiteral("sbuTabtran"), .MenuGroup = 2, .MenuOrder = 3, .Traits = TableUpgradeTraits(), .Entry = [](const QString& n, const QString& i) { UpgradeTabtran(n, i); }, .Operations = &TableUpgradeOperations()}};
}
