#pragma once
// Record authorisation of a table form: the user sees only the records
// whose author fields hold his login.
#include "filters/CodeFilters.h"

#include <QString>
#include <QStringList>

#include <vector>

class TField;
class TTblInfoBase;
class TXTable;

inline constexpr const char* kAuthorizationFilterName = "AutorizationFilter";

class TAutorizationFilter : public TCodeFilter {
public:
    // Made without a value: named "Фильтр авторизации".
    TAutorizationFilter();
    // The filter the openers add; reports refuse to run under its name.
    TAutorizationFilter(const QString& value, const QStringList& fields);

    QString Value;
    QStringList FieldNames;
    std::vector<TField*> Fields;  // parallel to FieldNames, null when unbound

    void Bind(TDataSet* dataSet) override;
    std::unique_ptr<TCodeFilter> Clone() override;
    QString GetSqlCondition(const QString& alias) override;
    void Accept(bool& accepted) override;
    bool UsesField(const QString& name) const override { return FieldNames.contains(name, Qt::CaseInsensitive); }
};

// The author fields of a table: those whose default is the login. Fields
// filled when the record is made win over those filled on every change.
QStringList AuthorFields(const TTblInfoBase& info);
