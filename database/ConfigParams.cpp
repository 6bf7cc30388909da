#include "database/ConfigParams.h"

#include "platform/Exception.h"

namespace {
struct TDefault {
    const char* designation;
    const char* text;
};

// The parameters declared at logon with their default texts.
const TDefault kDefaults[] = {
    {"cfg_CheckLookup", "True"}, {"cfg_autorefresh", "060"}, {"cfg_ForceDateFm", "True"},
    {"kfg_MS2000", "0"},         {"cfg_NotesSize", "1"},     {"kfg_MSPrimary", "True"},
    {"kfg_ServFilters", "1"},    {"cfg_SpecRegion", "True"}, {"kfg_UseRoundN", "0"},
    {"kfg_NewRights", "0"},      {"kfg_MAAccess", "0"},      {"cfg_FiltCallbk", "0"},
    {"cfg_FiltRecs", "20"},      {"cfg_SaveHist", "True"},   {"cfg_HRecCount", "20"},
    {"cfg_BPRefresh", "0"},      {"cfg_MNRefresh", "0"},     {"kfg_RepExelNum", "0"},
    {"kfg_DopAudit", "1"},       {"cfg_inp_year", "50"},     {"kfg_OpenClear", "0"},
    {"kfg_RepSlow2007", "0"},    {"kfg_AutoCreate", "0"},    {"kfg_AutoStruct", "0"},
    {"kfg_WorkArea", "1"},       {"kfg_WorkAreaC", ""},      {"kfg_AcsAddress", ""},
    {"kfg_CfsAddress", ""},      {"kfg_ScanVerType", "1"},   {"kfg_OrgTsk_Upd", "0"},
    {"kfg_PFRefresh", "1"},      {"kfg_WebviewType", "0"},   {"kfg_DefColWidth", "50"},
};
}  // namespace

TDefaultConfigParams::TDefaultConfigParams()
{
    for (const TDefault& d : kDefaults)
        m_defaults.insert(QString::fromLatin1(d.designation).toLower(), QString::fromUtf8(d.text));
}

const QString* TDefaultConfigParams::Find(const QString& designation) const
{
    auto it = m_defaults.constFind(designation.toLower());
    if (it == m_defaults.constEnd())
        throw Exception(QStringLiteral("Неизвестный конфигурационный параметр: ") + designation);
    return &it.value();
}

bool TDefaultConfigParams::IsDeclared(const QString& designation) const
{
    return m_defaults.contains(designation.toLower());
}

bool TDefaultConfigParams::GetInteger(const QString& designation, int& value)
{
    const QString* text = Find(designation);
    bool ok = false;
    int v = text->trimmed().toInt(&ok);
    if (!ok)
        return false;
    value = v;
    return true;
}

bool TDefaultConfigParams::GetString(const QString& designation, QString& value)
{
    value = *Find(designation);
    return true;
}

void RegisterConfigParams()
{
    static TDefaultConfigParams defaults;
    TService<IConfigParams>::Register(&defaults);
}

void ReleaseConfigParams()
{
    TService<IConfigParams>::Register(nullptr);
}

bool ConfigDatabaseActive()
{
    return false;
}

bool OpenConfigParams(bool /*checkVersion*/)
{
    throw Exception(QStringLiteral("Конфигурационная база данных в этой сборке программы недоступна."));
}
