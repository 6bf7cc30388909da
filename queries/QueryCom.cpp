/*
 * Ties a query alias and a DAT file name to a loaded description and passes data-set work on to
 * it. Setting the alias loads at once unless the component is being read; otherwise
 * EnsureDescription loads before the first operation. Each component enters a shared registry when
 * built and leaves it when destroyed, which is how the catalogue finds one by alias.
 */
#include "queries/QueryCom.h"

#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"
#include "database/KQuery.h"
#include "platform/db/StoredProc.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"

#include <algorithm>
#include <climits>

namespace {

std::vector<TQueryCom*>& Registry()
{
    // Built on first use, so a component made during static initialisation still finds a ready
    // list.
    static std::vector<TQueryCom*> components;
    return components;
}

QString CannotOpen(const QString& path)
{
    return QStringLiteral("Невозможно открыть файл ") + path;
}

}  // namespace

TQueryCom::TQueryCom(QObject* owner) : QObject(owner), m_path(DefaultQueryDatName)
{
    Registry().push_back(this);
}

TQueryCom::~TQueryCom()
{
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    FreeDescription();
}

const std::vector<TQueryCom*>& TQueryCom::Instances()
{
    return Registry();
}

void TQueryCom::SetQueryAlias(const QString& alias)
{
    m_queryAlias = alias;
    if (!m_reading)
        LoadDescription();
}

void TQueryCom::FreeDescription()
{
    m_info.reset();
}

QString TQueryCom::GetFullPath() const
{
    return ResolveQueryDatPath(m_path);
}

void TQueryCom::LoadDescription()
{
    // The old description goes first, so a load that throws leaves none behind and the next
    // operation tries again.
    FreeDescription();
    auto best = std::make_unique<TQueryInfo>();
    TQueryInfo work;

    TDatFileDescList descs;
    TDatFilePath* paths = CurrentDatFilePaths();
    if (paths)
        paths->CollectDescs(DatPathFileName(m_path), descs);
    if (descs.GetCount() > 0) {
        const int working = paths->GetUserPriority();
        int taken = INT_MIN;
        for (const auto& desc : descs.Items) {
            const QString file = desc->Folder + desc->FileName;
            TConfigBase base;
            TCfgBaseOpen open(base, desc->GetDiskPath(), false, QString());
            if (!open)
                throw EQueryComError(CannotOpen(file));
            QString missing;
            const int priority = desc->GetPriority();
            // The highest priority not above the working one wins: of 1, 3 and 5 with a working
            // priority of 3, the file of priority 3 is taken. The strict comparison keeps the
            // first of equals.
            if (work.ReadFromBase(base, m_queryAlias, missing, false) && priority > taken && priority <= working) {
                best->Assign(work);
                taken = priority;
            }
        }
    } else {
        const QString path = GetFullPath();
        TConfigBase base;
        TCfgBaseOpen open(base, path, false, QString());
        if (!open)
            throw EQueryComError(CannotOpen(path));
        best->LoadFromBase(base, m_queryAlias, false);
    }
    // When no file supplied the query, best is still blank and fails both comparisons. The alias
    // may be given with its group or bare.
    if (best->GetFullName() != m_queryAlias && best->Alias != m_queryAlias)
        throw EQueryComError(QStringLiteral("Запрос с псевдонимом ") + m_queryAlias + QStringLiteral(" не найден"));
    m_info = std::move(best);
}

void TQueryCom::EnsureDescription()
{
    if (!m_info)
        LoadDescription();
}

std::unique_ptr<TDataSet> TQueryCom::CreateDataSet(const QStringList* macroValues)
{
    EnsureDescription();
    return m_info->CreateDataSet(macroValues);
}

void TQueryCom::PrepareDataSet(TQuery* dataSet, const QStringList* macroValues)
{
    EnsureDescription();
    m_info->PrepareDataSet(dataSet, macroValues);
}

void TQueryCom::PrepareStoredProc(TStoredProc* dataSet)
{
    EnsureDescription();
    m_info->PrepareStoredProc(dataSet);
}

bool TQueryCom::AskParams(TDataSet& dataSet)
{
    EnsureDescription();
    IQueryParamsDialog* dialog = TService<IQueryParamsDialog>::Find();
    return dialog && dialog->Call(dataSet, *m_info);
}

bool TQueryCom::ChooseQuery()
{
    QString alias = m_queryAlias;
    if (!SelectQueryAlias(alias, m_path))
        return false;
    SetQueryAlias(alias);
    return true;
}

// ---------------------------------------------------------------- catalogue

TQueryCom* TQueryMan::FindQueryComponent(const QString& alias)
{
    // The comparison minds case, and of two components with one alias the older is returned.
    for (TQueryCom* com : TQueryCom::Instances())
        if (com->QueryAlias() == alias)
            return com;
    return nullptr;
}
