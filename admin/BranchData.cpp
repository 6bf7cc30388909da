#include "admin/BranchData.h"

#include "database/KQuery.h"
#include "platform/Exception.h"
#include "tables/TblMan.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {
std::unique_ptr<TBranchData> g_branchData;
QString g_currentBranch;

const QStringList& CommonTables()
{
    static const QStringList tables =
        u"CFG_BRANCHACCS,CFGDB_DSC,FIZ_CONF,FIZ_PATH,FIZ_GROUPS,NALPACKS,SPR_BRANCH,TRANSP,FONDRAB,CA_PERIOD"_s.split(
            u',');
    return tables;
}
} // namespace

TBranchData& TBranchData::GetInstance()
{
    if (!g_branchData) {
        std::unique_ptr<TBranchData> data(new TBranchData);
        data->Init();
        g_branchData = std::move(data);
    }
    return *g_branchData;
}

TBranchData& TBranchData::Install(bool enabled)
{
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
    g_currentBranch.clear();
}

void TBranchData::Init()
{
    m_enabled = false;
    TTblInfo info;
    if (!GlobalTblMan().FillTblInfo(u"CFG_BRANCHACCS"_s, info, 0) || info.TableName.isEmpty())
        throw Exception(u"Не удалось создать таблицу 'CFG_BRANCHACCS'"_s);
    TKQuery query;
    query.DatabaseName = info.DbAlias;
    query.SetSQL(u"select "_s + info.GetFieldName(u"LOGIN"_s) + u" from "_s + info.TableName);
    query.Open();
    m_enabled = !query.IsEmpty();
    query.Close();
}

QString TBranchData::GetBranchCondition(const QString& prefix, int selfCode) const
{
    if (!m_enabled)
        return {};
    QString text;
    if (!prefix.isEmpty()) {
        int end = static_cast<int>(prefix.size());
        while (end > 0 && prefix[end - 1] == u' ')
            --end;
        text = prefix.left(end);
        if (!text.endsWith(u'.'))
            text += u'.';
    }
    return text + u"X_BRANCH_OFFICE = "_s + QString::number(selfCode);
}

bool TBranchData::IsCommonTable(const QString& table)
{
    return !table.isEmpty() && CommonTables().contains(table, Qt::CaseInsensitive);
}

QString GetCurrentBranchCode()
{
    return g_currentBranch;
}

void SetCurrentBranchCode(const QString& code)
{
    g_currentBranch = code;
}

bool IsAllBranchesMode(const QString& table)
{
    if (!TBranchData::GetInstance().IsEnabled() || TBranchData::IsCommonTable(table))
        return false;
    return GetCurrentBranchCode() == QLatin1String(kAllBranchesCode);
}
