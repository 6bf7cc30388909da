#pragma once
// The settings of the batch table operations: which differences between a
// table and its description call for restructuring, what is asked and
// reported, how a left-over temporary table is treated and where data is
// loaded from. Short-lived sets with the defaults serve single tables.
#include <QString>
#include <QStringList>

#include <cstdint>

class TCallRestrCond {
public:
    bool NoFld = true;             // "Поле отсутствует в таблице"
    bool DelFld = true;            // "Поле удаляется из таблицы"
    bool TypeFld = true;           // "Тип поля не соответствует описанию"
    bool LenFld = true;            // "Размер поля не соответствует описанию"
    bool DecFld = true;            // "Точность поля не соответствует описанию"
    bool NotNull = true;           // "Допустимость пустого значения поля не соответствует описанию"
    bool Message = true;           // ask before changing a structure
    bool Result = true;            // report the transferred data after each operation
    bool DeleteData = true;        // delete a table's old data when loading
    bool All = false;              // restructure every table
    bool RecreateTriggers = true;  // recreate the triggers of an unchanged table
    bool CrQuestion = true;        // ask before creating a missing table
    bool Select = false;           // only the checked tables
    bool SelectProc = false;       // only the checked server objects
    bool MoreFld = false;          // restructure a table with fields beyond its description
    QStringList SelectedTables;   // the checked tables
    QStringList SelectedObjects;  // the checked server objects
    QString SelAlias;
    QString LoadSourceAlias;
    // A left-over temporary table: 0 an error, 1 ask, 2 the data source, 3 delete it.
    uint8_t TmpTblExist = 1;

    // 0 when all six difference switches are on, 1 when none is, 2 when some are.
    static int GetFormMode(const TCallRestrCond& options)
    {
        const int on = options.NoFld + options.DelFld + options.TypeFld + options.LenFld + options.DecFld +
                       options.NotNull;
        return on == 6 ? 0 : on == 0 ? 1 : 2;
    }
    int GetCallMode() const { return GetFormMode(*this); }
};

// The settings of the batch operations window; they live until the program
// ends, the checked tables cleared at each opening of the window.
TCallRestrCond& CallRestrCond();
