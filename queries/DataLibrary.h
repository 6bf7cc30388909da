#pragma once
// The data library of the procedure language: the classes "SQL",
// "Transaction" and "ListBox" and the global functions that run stored
// queries and SQL text and choose tables, fields and print templates.
#include "common/Service.h"

#include <QString>

class TTblInfo;

// What the data functions ask of windows that come later in the build. A
// call that needs one that nobody lent fails with a procedure error naming it.
// The open table forms are refreshed through IRefreshTableForms
// (common/TableFormsRefresh.h).
// The file menu of a record's file field, or one operation on it; the key
// value is bound by the lender, never pasted into SQL.
class IXFileRunner {
public:
    static QString ServiceName() { return QStringLiteral("X-файлы записей таблиц"); }
    static constexpr bool Optional = true;
    virtual ~IXFileRunner() = default;
    virtual void ShowMenu(const QString& table, const QString& keyField, const QString& keyValue) = 0;
    virtual void RunOperation(const QString& table, const QString& keyField, const QString& keyValue,
                              const QString& fileField, int operation, const QString& path) = 0;
};
class IPrintTemplateChooser
    : public IHook<QString, const QString& /*templates*/, const QString& /*preselect*/, const QString& /*caption*/> {
public:
    static QString ServiceName() { return QStringLiteral("Выбор печатной формы"); }
    static constexpr bool Optional = true;
};
class ITableFieldChooser : public IHook<QString, TTblInfo&, const QString& /*current*/> {
public:
    static QString ServiceName() { return QStringLiteral("Выбор поля таблицы"); }
    static constexpr bool Optional = true;
};
class ITableChooser : public IHook<QString, const QString& /*current*/> {
public:
    static QString ServiceName() { return QStringLiteral("Выбор таблицы"); }
    static constexpr bool Optional = true;
};

// Adds "SQL", the fourteen functions and "Transaction" (and "ListBox") to
// the language's global tables.
void RegisterDataLibrary();

// The statements of a script, split at ";" outside quotes and comments;
// blank statements are left out.
QStringList SplitSqlScript(const QString& text);

// "cfg_MNRefresh": the table forms are read again after a data-modifying
// query run from a menu.
bool RefreshAfterModifyingQueries();
