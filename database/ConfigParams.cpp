/*
 * Declares the program's configuration parameters in constant tables and hands them to the one
 * registry that ConfigDB() returns. Each table has a small accessor that has the registry build or
 * find its list under a module name, so the registration calls and the key lookup work on the same
 * lists. Start-up registers the lists and then publishes the registry as the IConfigParams
 * service; shut-down withdraws the service before clearing the registry. The last two functions
 * tell whether the database is active and open it.
 */
#include "database/ConfigParams.h"

#include "database/ConfigDB.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// One row of the tables below, filled by position, so the field order must match the rows. The
// strings are UTF-8 literals that live as long as the program.
struct TDeclaration {
    const char* Designation;
    const char* Name;
    // Text whatever the type is: an integer is written as "20", and a logical appears both as
    // "True" and as "0".
    const char* Default;
    // The prefix of the designation does not settle this: cfg_SaveHist has true, cfg_HRecCount has
    // false.
    bool PerOperator;
    int Type;
    // Last and defaulted, so a row with five values leaves it false; the key service rows give a
    // sixth value, true.
    bool NoCache = false;
};

// The declarations of the logon, in their order.
const TDeclaration kLogon[] = {
    {"cfg_CheckLookup", "Проверять Lookup-таблицы", "True", true, cfgLogical},
    {"cfg_autorefresh", "Режим автообновления таблиц в MDI-окнах", "060", true, cfgText},
    {"cfg_ForceDateFm", "Форсировать формат даты для задачи", "True", true, cfgLogical},
    {"kfg_MS2000", "Работаем с устаревшим сервером MS SQL 2000", "0", false, cfgInteger},
    {"cfg_NotesSize", "Максимальный размер записной книжки, Mб", "1", true, cfgInteger},
    {"kfg_MSPrimary", "Дублировать кластерный индекс на MS SQL", "True", false, cfgLogical},
    {"kfg_ServFilters", "Отбор строк по сроку - серверным фильтром", "1", false, cfgInteger},
    {"cfg_SpecRegion", "Специальный режим учета региональных настроек", "True", true, cfgLogical},
    {"kfg_UseRoundN", "Округление по правилам ФНС", "0", false, cfgInteger},
    {"kfg_NewRights", "Вариант настроек прав доступа", "0", false, cfgInteger},
    {"kfg_MAAccess", "Доступ к пункту Администратора меню", "0", false, cfgInteger},
    {"cfg_FiltCallbk", "Возможность прервать процесс фильтрации таблицы", "0", true, cfgLogical},
    {"cfg_FiltRecs", "Интервал callback в записях при фильтрации", "20", true, cfgInteger},
    {"cfg_SaveHist", "Хранить историю значений запросов и отчётов", "True", true, cfgLogical},
    {"cfg_HRecCount", "Количество хранимых значений истории", "20", false, cfgInteger},
    {"cfg_BPRefresh", "Обновлять данные после запросов из БП", "0", true, cfgInteger},
    {"cfg_MNRefresh", "Обновлять данные после запросов из меню", "0", true, cfgInteger},
    {"kfg_RepExelNum", "Использовать стандартный формат для чисел в Excel", "0", false, cfgInteger},
    {"kfg_DopAudit", "Расширенный аудит ручных операций", "1", false, cfgInteger},
    {"cfg_inp_year", "До какого двузначного числа год относится к XXI веку?", "50", false, cfgInteger},
    {"kfg_OpenClear", "Временные таблицы для отчетов очищать, а не пересоздавать", "0", false, cfgInteger},
    {"kfg_RepSlow2007", "Медленная выгрузка отчетов в Excel 2007", "0", false, cfgInteger},
    {"kfg_AutoCreate", "Создание таблиц 'на ходу'", "0", false, cfgInteger},
    {"kfg_AutoStruct", "Реструктуризация таблиц 'на ходу'", "0", false, cfgInteger},
    {"kfg_WorkArea", "Возможность настройки рабочего стола", "1", false, cfgInteger},
    {"kfg_WorkAreaC", "Цвет рабочего стола", "", false, cfgText},
    {"kfg_AcsAddress", "Адрес асинхронного сервера Талвек", "", false, cfgText},
    {"kfg_CfsAddress", "Адрес файлового сервера Талвек", "", false, cfgText},
    {"kfg_ScanVerType", "Версия сканирования", "1", false, cfgInteger},
    {"kfg_OrgTsk_Upd", "Обновление списка задач", "0", false, cfgInteger},
    {"kfg_PFRefresh", "Перед формированием ПФ обновлять строку таблицы", "1", false, cfgInteger},
    {"kfg_WebviewType", "Тип webview", "0", false, cfgInteger},
    {"kfg_DefColWidth", "Ширина колонки по-умолчанию", "50", false, cfgInteger},
};

// The words in amounts.
const TDeclaration kWords[] = {
    {"kfg_rubli", "Обозначение рубля", "", false, cfgText},
    {"kfg_even", "\"Ровно\" по английски", "only", false, cfgText},
};

// The table forms' row highlight and read-only columns. Four designations
// begin with the Cyrillic "с": they are stored and looked up so.
const TDeclaration kTableForms[] = {
    {"сfg_RowSelect", "Выделять текущую строку табличной формы", "1", true, cfgInteger},
    {"сfg_RowSelectB", "Цвет фона текущей строки", "", true, cfgText},
    {"сfg_RowSelectF", "Цвет шрифта текущей строки", "", true, cfgText},
    {"сfg_ReadOnlyReg", "Выделять цветом колонки только для чтения", "0", true, cfgInteger},
    {"cfg_ReadOnlyCol", "Цвет колонок только для чтения", "", true, cfgText},
};

// The report print dialog opens the preview by itself when it is not 0.
const TDeclaration kReports[] = {
    {"cfg_APreview", "Сразу открывать предварительный просмотр отчета", "0", true, cfgInteger},
};

// The Word generator's two switches, "T" on.
const TDeclaration kWordPrint[] = {
    {"kfg_WordAView", "Автоматическое открытие предпросмотра", "F", false, cfgText},
    {"kfg_WordOnErr", "Автоматическое открытие Word при ошибках", "T", false, cfgText},
};

// The editor of attached documents: 1 the desktop's default program, 2 the
// office program, 3 the program "cfg_edit", other values the desktop's
// "open".
const TDeclaration kDocumentEditor[] = {
    {"cfg_editor", "Редактор документов: 1-по умолчанию, 2-MS Word, 3-программа", "1", true, cfgInteger},
    {"cfg_edit", "Путь к редактору документов", "", true, cfgText},
};

// The key service's range and time-out, always read from the database.
const TDeclaration kKeyService[] = {
    {"cid_DBEGIN", "Начало диапазона новых ID", "0", false, cfgInteger, true},
    {"cid_DEND", "Конец диапазона новых ID", "0", false, cfgInteger, true},
    {"cfg_ID_TimeOut", "Время ожидания выдачи нового ID, сек", "0", false, cfgInteger, true},
};

// The declarations of one table, kept by the registry under the module's
// name until shut-down empties it.
const TDescriptList& Declared(const QString& module, const TDeclaration* first, const TDeclaration* last)
{
    // The lambda copies two pointers into a constant table, which stay valid however long the
    // registry keeps the list. TDescript takes the type and the operator flag before the default,
    // unlike the rows: {"cid_DEND", name, "0", false, cfgInteger, true} is passed on as
    // cfgInteger, false, "0", true. Names and defaults go through fromUtf8 because many hold
    // Russian text.
    return ConfigDB().ModuleDescripts(module, [first, last](TDescriptList& list) {
        for (const TDeclaration* d = first; d != last; ++d)
            list.Add(std::make_unique<TDescript>(QString::fromUtf8(d->Designation), QString::fromUtf8(d->Name),
                                                 d->Type, d->PerOperator, QString::fromUtf8(d->Default), d->NoCache));
    });
}

// Both registration functions use this list. The module name is the key of the list, so it must
// differ from those of the other accessors.
const TDescriptList& LogonDescripts()
{
    return Declared(QStringLiteral("logon"), std::begin(kLogon), std::end(kLogon));
}

const TDescriptList& WordDescripts()
{
    return Declared(QStringLiteral("words"), std::begin(kWords), std::end(kWords));
}

// Copy a designation from the table instead of retyping it: "сfg_RowSelect" typed with a Latin "c"
// looks the same but is another string.
const TDescriptList& TableFormDescripts()
{
    return Declared(QStringLiteral("table forms"), std::begin(kTableForms), std::end(kTableForms));
}

const TDescriptList& ReportDescripts()
{
    return Declared(QStringLiteral("reports"), std::begin(kReports), std::end(kReports));
}

// Both switches are declared as cfgText, so their values are the letters "T" and "F" and not
// logicals.
const TDescriptList& WordPrintDescripts()
{
    return Declared(QStringLiteral("word print"), std::begin(kWordPrint), std::end(kWordPrint));
}

const TDescriptList& DocumentEditorDescripts()
{
    return Declared(QStringLiteral("document editor"), std::begin(kDocumentEditor), std::end(kDocumentEditor));
}

// Kept apart from the other lists because KeyServiceDescript searches this one alone.
const TDescriptList& KeyDescripts()
{
    return Declared(QStringLiteral("key service"), std::begin(kKeyService), std::end(kKeyService));
}

}  // namespace

// Finds a declaration among the three of the key service. The result is never null: "cid_DEND" is
// found, while "cfg_edit", declared in another list, raises the exception. The registry's list
// owns the object, so callers must neither delete it nor keep it past ReleaseConfigParams.
TDescript* KeyServiceDescript(const QString& designation)
{
    if (TDescript* d = KeyDescripts().Find(designation))
        return d;
    throw Exception(QStringLiteral("Параметр ") + designation + QStringLiteral(" не объявлен"));
}

// Passes on the items of the logon list only; the other lists wait for RegisterConfigParams.
void RegisterLogonDescripts()
{
    ConfigDB().RegisterDescripts(LogonDescripts().Items());
}

// Hands over all seven lists. A new table needs its own accessor and a line here, or its
// parameters are not registered with the rest.
void RegisterConfigParams()
{
    TConfigDB& db = ConfigDB();
    db.RegisterOnce(LogonDescripts());
    db.RegisterOnce(WordDescripts());
    db.RegisterOnce(KeyDescripts());
    db.RegisterOnce(TableFormDescripts());
    db.RegisterOnce(ReportDescripts());
    db.RegisterOnce(WordPrintDescripts());
    db.RegisterOnce(DocumentEditorDescripts());
    // Comes last, so whoever obtains the service finds the declarations already registered. The
    // service gets a plain pointer to the registry, and ReleaseConfigParams must withdraw the same
    // one.
    TService<IConfigParams>::Register(&db);
}

// Undoes RegisterConfigParams in reverse order and has to run before the databases are closed.
void ReleaseConfigParams()
{
    // Withdrawn first, so that nobody can obtain the registry through the service while it is
    // being cleared.
    TService<IConfigParams>::Unregister(&ConfigDB());
    // The prepared queries go while the databases are still there; the
    // declarations go with the registry that keeps them.
    ConfigDB().Clear();
}

// Only 0 means inactive; generations 1 and 5 both give true.
bool ConfigDatabaseActive()
{
    return ConfigDB().Generation != 0;
}

// Returns the answer of RegisterDef unchanged, so the caller has to check it; an exception raised
// there also passes through.
bool OpenConfigParams(bool checkVersion)
{
    return ConfigDB().RegisterDef(nullptr, checkVersion);
}
