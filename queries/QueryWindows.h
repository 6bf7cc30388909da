#pragma once
// What the query logic asks of windows and components that come later in
// the build: the test window, the parameter dialog, the wizard library and
// the value formulas of a description. Each is lent at start-up (tests lend
// their own); without a lender the logic takes the answer of a user who
// closed the window: nothing shown, nothing chosen.
#include "common/Service.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class TDataSet;
class TQueryInfo;
class TQueryMan;
class TTblInfoBase;

// The record a lookup window opens on.
struct TLookupKey {
    QString KeyField;
    QVariant KeyValue;
};

// The catalogue's lookup window over an open data set of the named query
// (TQueryMan::LookupByQuery): the caption gets the suffix; true when closed
// with OK, the data set then standing on the chosen row.
class IQueryLookup : public IHook<bool, const QString&, TDataSet&, const QString&, const TLookupKey*> {
public:
    static QString ServiceName() { return QStringLiteral("Выбор из запроса"); }
    static constexpr bool Optional = true;
};

// The query windows themselves, lent by the window library: the result
// window made for a description (its logic has run; errors pass on), shown
// or brought forward, run modally; the lookup window over a data set.
class IQueryFormWindows {
public:
    static QString ServiceName() { return QStringLiteral("Окна запросов"); }
    virtual ~IQueryFormWindows() = default;
    virtual QObject* CreateResultWindow(const std::shared_ptr<TQueryInfo>& info) = 0;
    // Whether the window's query is open.
    virtual bool DataSetOpen(QObject* window) = 0;
    virtual bool Shown(QObject* window) = 0;
    virtual void ShowWindow(QObject* window) = 0;
    virtual void BringToFront(QObject* window) = 0;
    virtual void ShowModal(QObject* window) = 0;
    // The choice window over the caller's data set; -1 when it did not open,
    // else whether it closed with OK.
    virtual int Lookup(const std::shared_ptr<TQueryInfo>& info, TDataSet& dataSet, const QString& captionSuffix,
                       const TLookupKey* key) = 0;
};

// Shows the rows of an open data set in the test window, modally.
class ITestQueryWindow : public IHook<void, TDataSet&> {
public:
    static QString ServiceName() { return QStringLiteral("Окно теста запроса"); }
    static constexpr bool Optional = true;
};

// "Параметры запроса" for a query or a stored procedure and its description;
// true when closed with OK (the parameters and the description's values
// are then set).
class IQueryParamsDialog : public IHook<bool, TDataSet&, TQueryInfo&> {
public:
    static QString ServiceName() { return QStringLiteral("Диалог параметров запроса"); }
    static constexpr bool Optional = true;
};

// The value formulas of a description's parameters, computed into values.
class IQueryValueFormulas : public IHook<void, TQueryInfo&> {
public:
    static QString ServiceName() { return QStringLiteral("Формулы значений запроса"); }
    static constexpr bool Optional = true;
};

// The wizard library's query windows. Its errors are raised to the caller.
class IQueryWizard {
public:
    static QString ServiceName() { return QStringLiteral("Библиотека мастеров TalvekWIZ.dll"); }
    static constexpr bool Optional = true;
    virtual ~IQueryWizard() = default;
    virtual void ShowQueryWizard(TQueryMan& catalogue) = 0;
    // True when a query was chosen; its full name comes back in alias.
    virtual bool ChooseQuery(TQueryMan& catalogue, QString& alias) = 0;
    // True when the user saved the description.
    virtual bool EditQuery(TQueryMan& catalogue, TQueryInfo& info, QStringList* groups, int flag) = 0;
};

// The three calls into the wizard library. Errors never leave them: they
// are shown and the calls answer false.
void OpenQueryWizard(TQueryMan& catalogue);
bool ChooseQueryInWizard(QString& alias, const QString& datPath);
bool EditQueryInWizard(TQueryMan& catalogue, TQueryInfo& info, QStringList* groups, int flag);
// The query of the alias in the DAT file (blank: "queries.dat") in the
// wizard; true when saved.
bool EditQueryAliasInWizard(const QString& alias, const QString& datPath);
// The chooser behind TQueryCom::ChooseQuery.
bool SelectQueryAlias(QString& alias, const QString& datPath);

// The editor of a query's parameter or macro-parameter values over a table
// description's fields (the table editor's lookup sheet); lent by the
// table-form editor's windows.
class IQueryParamsEditor {
public:
    static QString ServiceName() { return QStringLiteral("Редактор значений параметров запроса"); }
    virtual ~IQueryParamsEditor() = default;
    // True when the user confirmed the values.
    virtual bool Edit(QObject* owner, TQueryInfo& info, bool macros, const TTblInfoBase& table) = 0;
};
