/*
 * Decides whether work is split by branches, and builds the SQL conditions and row filter that
 * keep data to one branch. A single lazily made TBranchData holds the on/off state, read from
 * whether CFG_BRANCHACCS has a row. The working branch itself is kept apart, in a holder that
 * survives Reset and is cleared by Finalize. IsAllBranchesMode combines the two: the state from
 * the instance and the code from the holder or the stored last choice. TBranchFilter states its
 * test twice, as SQL text and as a check of the current row.
 */
#include "admin/BranchData.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/MValue.h"
#include "database/ConfigDB.h"
#include "database/KQuery.h"
#include "database/ServerStoredObject.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "tables/TblMan.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {
std::unique_ptr<TBranchData> g_branchData;
TBranchParamHolder g_branchHolder;

const QStringList& CommonTables()
{
    // Matched without regard to case by IsCommonTable. A table listed here never counts as being
    // in the all-branches mode.
    static const QStringList tables =
        u"CFG_BRANCHACCS,CFGDB_DSC,FIZ_CONF,FIZ_PATH,FIZ_GROUPS,NALPACKS,SPR_BRANCH,TRANSP,FONDRAB,CA_PERIOD"_s.split(
            u',');
    return tables;
}

// "T" and "T." give "T."; an empty prefix stays empty.
QString FieldPrefix(const QString& prefix)
{
    if (prefix.isEmpty())
        return {};
    // Only trailing spaces are cut, so "T " first becomes "T" and then "T.", while "T." is left as
    // it is.
    int end = static_cast<int>(prefix.size());
    while (end > 0 && prefix[end - 1] == u' ')
        --end;
    QString text = prefix.left(end);
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

// Shared by Init, CopyUserBranches and DeleteUserBranches, so each of them works with the physical
// names of the table and its fields as the description gives them.
void BranchTableInfo(TTblInfo& info)
{
    if (!GlobalTblMan().FillTblInfo(u"CFG_BRANCHACCS"_s, info, 0) || info.TableName.isEmpty())
        throw Exception(u"Не удалось создать таблицу 'CFG_BRANCHACCS'"_s);
    // These names are joined into the SQL text, where a parameter cannot stand for a table or a
    // column. Each must therefore pass as an identifier before a statement is built.
    for (const QString& name : {info.TableName, info.GetFieldName(u"LOGIN"_s), info.GetFieldName(u"COD_F"_s)})
        if (!IsIdentifier(name))
            throw Exception(u"Недопустимое имя в описании таблицы CFG_BRANCHACCS: "_s + name);
}
} // namespace

TBranchData& TBranchData::GetInstance()
{
    if (!g_branchData) {
        // Init works on a local object, and the global pointer is set only after it returns. If
        // Init throws, the half-made object is destroyed and the pointer stays null.
        std::unique_ptr<TBranchData> data(new TBranchData);
        data->Init();
        g_branchData = std::move(data);
    }
    return *g_branchData;
}

TBranchData& TBranchData::Install(bool enabled)
{
    // Any earlier instance is deleted here, as it is in Reset, so a reference taken from
    // GetInstance must not be kept across either call. Init is not run, and no table is read.
    g_branchData.reset(new TBranchData);
    g_branchData->m_enabled = enabled;
    return *g_branchData;
}

void TBranchData::Reset()
{
    g_branchData.reset();
}

void TBranchData::Finalize()
{
    Reset();
    // Reset alone keeps the chosen branch. Finalize forgets it too, so the next
    // GetCurrentBranchCode turns to the stored choice again.
    g_branchHolder = TBranchParamHolder();
    LastBranchDescript().CacheStamp = 0;
}

void TBranchData::Init()
{
    m_enabled = false;
    TTblInfo info;
    BranchTableInfo(info);
    {
        // A database without the table gets it from its description, empty:
        // branches stay off until somebody fills it. No progress window;
        // a failed statement is shown with its error.
        std::unique_ptr<TServerStoredObject> server = CreateStoredObject(&info, false);
        // Creation is tried only when the table is not found, and the exception comes only when
        // the creation fails as well.
        if (!server->SetModes(0x400).TableExists() && !server->SetModes(0x401).CreateTable(true, true, false, 1))
            throw Exception(u"Не удалось создать таблицу 'CFG_BRANCHACCS'"_s);
    }
    TKQuery query;
    query.DatabaseName = info.DbAlias;
    query.SetSQL(u"select "_s + info.GetFieldName(u"LOGIN"_s) + u" from "_s + info.TableName);
    query.Open();
    // One row of any login is enough: it switches the branches on for every operator, not just for
    // the one named in it.
    m_enabled = !query.IsEmpty();
    query.Close();
}

QString TBranchData::GetBranchCondition(const QString& prefix) const
{
    // GetSelfCode is asked only when branches are on; otherwise the condition is empty and nothing
    // is looked up.
    return m_enabled ? GetBranchCondition(prefix, GetSelfCode()) : QString();
}

QString TBranchData::GetBranchCondition(const QString& prefix, int selfCode) const
{
    if (!m_enabled)
        return {};
    // With prefix "T" and code 5 this gives "T.X_BRANCH_OFFICE = 5"; with an empty prefix the
    // field name stands alone.
    return FieldPrefix(prefix) + u"X_BRANCH_OFFICE = "_s + QString::number(selfCode);
}

void TBranchData::CopyUserBranches(const QString& oldLogin, const QString& newLogin)
{
    // Equal logins must stop here: the delete below would remove the very rows that the insert is
    // to copy.
    if (!m_enabled || oldLogin == newLogin || oldLogin.isEmpty() || newLogin.isEmpty())
        return;
    try {
        TTblInfo info;
        BranchTableInfo(info);
        const QString table = info.TableName;
        const QString login = info.GetFieldName(u"LOGIN"_s);
        const QString code = info.GetFieldName(u"COD_F"_s);
        TKQuery query;
        query.DatabaseName = info.DbAlias;
        query.SetSQL(u"select "_s + login + u" from "_s + table + u" where "_s + login + u"=:LOGIN"_s);
        query.ParamByName(u"LOGIN"_s)->SetTyped(ftString, oldLogin);
        query.Open();
        const bool any = !query.IsEmpty();
        query.Close();
        // Leaving before the delete is what preserves the new login's own rights when the old
        // login has nothing to give.
        if (!any)
            return;
        // The new login's rows go first, so the result is an exact copy of the old rights and not
        // a mixture of both sets.
        query.SetSQL(u"delete from "_s + table + u" where "_s + login + u"=:LOGIN"_s);
        query.ParamByName(u"LOGIN"_s)->SetTyped(ftString, newLogin);
        query.ExecSQL();
        // The server copies the rows itself: the new login is a constant in the select list, and
        // only the branch code comes from each old row.
        query.SetSQL(QStringList{u"insert into "_s + table + u"("_s + login + u","_s + code + u")"_s,
                                 u"select :NEW_LOGIN, "_s + code + u" from "_s + table,
                                 u"where "_s + login + u"=:OLD_LOGIN"_s});
        query.ParamByName(u"NEW_LOGIN"_s)->SetTyped(ftString, newLogin);
        query.ParamByName(u"OLD_LOGIN"_s)->SetTyped(ftString, oldLogin);
        query.ExecSQL();
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}

void TBranchData::DeleteUserBranches(const QString& login)
{
    // The enabled state is not consulted, so this neither depends on the instance's state nor
    // changes it, even if the last row goes.
    try {
        TTblInfo info;
        BranchTableInfo(info);
        const QString field = info.GetFieldName(u"LOGIN"_s);
        TKQuery query;
        query.DatabaseName = info.DbAlias;
        query.SetSQL(u"delete from "_s + info.TableName + u" where "_s + field + u"=:LOGIN"_s);
        query.ParamByName(u"LOGIN"_s)->SetTyped(ftString, login);
        query.ExecSQL();
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}

// The caller's code is written only for answer 3; for 0, 1 and 2 it keeps whatever it held before.
int TBranchData::GetRecordBranch(int& code, const QString& tableAlias, const QString& keyAlias, const TMValue& key)
{
    const std::shared_ptr<TTblInfo> info = GlobalTblMan().GetTblInfo(tableAlias);
    if (!info)
        return 0;
    // The branch field is known by its physical name.
    const TTblField* branch = static_cast<const TTblInfoBase&>(*info).FindField(QLatin1String(kBranchField));
    if (!branch)
        return 0;
    const QString keyField = info->GetFieldName(keyAlias);
    for (const QString& name : {info->TableName, branch->FieldName, keyField})
        if (!IsIdentifier(name))
            throw Exception(u"Недопустимое имя в описании таблицы "_s + tableAlias + u": "_s + name);
    TKQuery query;
    query.DatabaseName = info->DbAlias;
    // The key goes as a bound value; the server compares it as the column's type.
    query.SetSQL(QStringList{u"SELECT "_s + branch->FieldName + u" FROM "_s + info->TableName,
                             u"WHERE "_s + keyField + u"=:KEYVALUE"_s});
    query.ParamByName(u"KEYVALUE"_s)->SetTyped(ftString, key.AsString());
    query.Open();
    if (query.IsEmpty())
        return 1;
    // Only the first row is looked at, so keyAlias should name a field that identifies one record.
    TField* field = query.Fields(0);
    if (field->IsNull())
        return 2;
    code = field->AsInteger();
    return 3;
}

bool TBranchData::IsCommonTable(const QString& table)
{
    return !table.isEmpty() && CommonTables().contains(table, Qt::CaseInsensitive);
}

const TBranchParamHolder& BranchParamHolder()
{
    return g_branchHolder;
}

QString GetCurrentBranchCode()
{
    // A choice made in this run wins over the stored one, which is read afresh on each call until
    // then.
    if (!g_branchHolder.Code.isEmpty())
        return g_branchHolder.Code;
    // Before the first choice of this run: the one the operator last made.
    if (ConfigDB().Generation <= 0)
        return {};
    QString last;
    ConfigDB().GetDescriptString(LastBranchDescript(), last);
    return last;
}

void SetCurrentBranchCode(const QString& code)
{
    g_branchHolder.Code = code;
}

// Unlike SetCurrentBranchCode, which changes the code alone, this keeps the code and its
// enterprise in step.
void SetBranchHolder(const QString& code, int enterpriseCode, const QString& enterpriseName)
{
    g_branchHolder.Code = code;
    g_branchHolder.EnterpriseCode = enterpriseCode;
    g_branchHolder.EnterpriseName = enterpriseName;
}

bool IsAllBranchesMode(const QString& table)
{
    // An empty table name is not a common table, so it passes on to the check of the working
    // branch.
    if (!TBranchData::GetInstance().IsEnabled() || TBranchData::IsCommonTable(table))
        return false;
    return GetCurrentBranchCode() == QLatin1String(kAllBranchesCode);
}

TBranchFilter::TBranchFilter(int code)
    : TCodeFilter(u"Отбор данных по филиалу"_s, false, true, 0, false, 2), Code(code)
{
}

void TBranchFilter::Bind(TDataSet* dataSet)
{
    TCodeFilter::Bind(dataSet);
    // Binding to null clears the field, after which Accept lets every row through.
    Field = dataSet ? dataSet->FieldByName(QLatin1String(kBranchField)) : nullptr;
}

std::unique_ptr<TCodeFilter> TBranchFilter::Clone()
{
    // Only the code is carried over. The copy has no field until it is bound to a data set of its
    // own.
    return std::make_unique<TBranchFilter>(Code);
}

QString TBranchFilter::GetSqlCondition(const QString& alias)
{
    return FieldPrefix(alias) + QLatin1String(kBranchField) + u'=' + QString::number(Code);
}

void TBranchFilter::Accept(bool& accepted)
{
    accepted = true;
    // A null branch counts as 0, so such a row passes only when Code is 0; with Code 3, a row
    // holding 3 passes and a null one does not.
    if (Field)
        accepted = (Field->IsNull() ? 0 : Field->AsInteger()) == Code;
}

// The first entry with the name decides: if it is a filter of another type, the cast gives null
// and the search does not go on.
TBranchFilter* FindBranchFilter(const TCodeFilters& filters)
{
    for (const auto& [name, filter] : filters)
        if (name == u"BranchFilter"_s)
            return dynamic_cast<TBranchFilter*>(filter);
    return nullptr;
}
