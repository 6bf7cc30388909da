#include "app/MainFormCfgDBdef.h"

#include "database/CfgDBdef.h"

namespace {

// The declarations whose texts, types and defaults this build knows; the
// other designations of the main window's forty are not declared here, and a
// lookup of one falls through to the descriptions table.
const char* const kDeclarations[] = {
    "kfg_ot_p=Размер отчетного периода: 0-месяц, 1-квартал&020&",
    "cfg_inp_year=До какого двузначного числа год относится к XXI веку?&0150&",
    "kfg_podnal=При расчете налогов нужна автоподгонка процентов?&42False&",
    "kfg_perd=Отчетный период&22&",
};

const char* const kGroups[] = {
    "Учетная политика=kfg_okr_b&kfg_okr_nd&kfg_okr_ns&cfg_inp_year&cfg_date_fill&cfg_dates_warn&cfg_level&kfg_edba&"
    "kfg_znaba&",
};

TCfgDBdef*& Registered()
{
    static TCfgDBdef* def = nullptr;
    return def;
}

}  // namespace

void RegisterMainFormCfgDBdef()
{
    if (Registered())
        return;
    auto* def = new TCfgDBdef(nullptr);
    def->setObjectName(QStringLiteral("CfgDBdef"));
    QStringList descripts, groups{QStringLiteral("0")};
    for (const char* line : kDeclarations)
        descripts << QString::fromUtf8(line);
    for (const char* line : kGroups)
        groups << QString::fromUtf8(line);
    // As the form designer stores it: the head of the grouping follows the
    // declarations.
    def->Designing = true;
    def->SetTemplEdit(groups);
    def->SetDescripts(descripts);
    def->Designing = false;
    def->Loaded();
    Registered() = def;
}

void ReleaseMainFormCfgDBdef()
{
    // The component withdraws its registration when it goes.
    delete Registered();
    Registered() = nullptr;
}

TCfgDBdef* MainFormCfgDBdef()
{
    return Registered();
}
