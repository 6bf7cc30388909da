#include "app/MainFormCfgDBdef.h"

#include "database/CfgDBdef.h"

namespace {

const char* const kDeclarations[] = {
    "kfg_ot_p=Размер отчетного периода: 0-месяц, 1-квартал&020&",
    "kfg_perd=Текущий отчетный период&20&",
    "kfg_pred=Код предприятия&20&",
    "kfg_kassa=Счет кассы&2050&",
    "cfg_last_ch=Последний выбранный счет&21&",
    "excol=Начальная колонка листа Excel&011&",
    "exrow=Начальная строка листа Excel&011&",
    "analit_level=Уровень детализации аналитики&011&",
    "kfg_nadt=Счет НДС по приобретенным ценностям&2019&",
    "kfg_gkd=Дата начала ведения главной книги&3001.01.2000&",
    "kfg_okr_b=Точность округления сумм в бухгалтерском учете&002&",
    "cfg_excol=Колонка листа Excel для выгрузки отчетов&011&",
    "cfg_exrow=Строка листа Excel для выгрузки отчетов&011&",
    "cfg_last_ch_an=Последняя выбранная аналитика&21&",
    "kfg_self=Код собственной организации&20&",
    "cfg_level=Количество уровней плана счетов&013&",
    "cfg_edit=Программа-редактор документов&21&",
    "cfg_editor=Редактирование документов: 1-по умолчанию, 2-Word, 3-программа-редактор&011&",
    "cfg_p_rab=Папка рабочих документов&21&",
    "cfg_dates_warn=Предупреждать о датах вне отчетного периода&41True&",
    "kfg_okr_nd=Точность округления НДС&002&",
    "kfg_okr_ns=Точность округления налога с продаж&002&",
    "cfg_inp_year=До какого двузначного числа год относится к XXI веку?&0150&",
    "cfg_date_fill=Заполнять дату текущей датой при вводе&41True&",
    "cfg_autorefresh=Режим автообновления таблиц в MDI-окнах&21060&",
    "kfg_znaba=Знаков после запятой в суммах баланса&002&",
    "kfg_who=Наименование организации&20&",
    "cfg_preview=Предварительный просмотр перед печатью&41True&",
    "kfg_uch_pol=Учет реализации: 0-по отгрузке, 1-по оплате&000&",
    "kfg_sbnal=Ставка налога с продаж, %&100&",
    "kfg_form=Форма собственности организации&20&",
    "kfg_edba=Единица сумм в балансе: 0-рубли, 1-тысячи рублей&000&",
    "kfg_podnal=При расчете налогов нужна автоподгонка процентов?&42False&",
    "kfg_npback=Возвраты налоговых платежей учитывать отдельно&40False&",
    "cfg_p_st=Папка шаблонов документов&20&",
    "kfg_ot_v=Вести отчетность в валюте&40False&",
    "kfg_perv=Первый отчетный период&20&",
    "kfg_nadtv=Счет НДС с полученных авансов&2076&",
    "kfg_obv=Счет учета валютных операций&2052&",
    "kfg_rubli=Обозначение рубля&20&",
};

const char* const kGroups[] = {
    "Начальная установка=kfg_pred&kfg_self&kfg_who&kfg_form&kfg_perv&kfg_perd&kfg_ot_p&kfg_gkd&kfg_ot_v&kfg_rubli&",
    "Счета бух.учета=kfg_kassa&kfg_nadt&kfg_nadtv&kfg_obv&cfg_last_ch&cfg_last_ch_an&analit_level&",
    "Учетная политика=kfg_okr_b&kfg_okr_nd&kfg_okr_ns&cfg_inp_year&cfg_date_fill&cfg_dates_warn&cfg_level&kfg_edba&"
    "kfg_znaba&",
    "Условия работы=kfg_uch_pol&kfg_sbnal&kfg_podnal&kfg_npback&cfg_autorefresh&cfg_preview&cfg_editor&cfg_edit&"
    "cfg_p_rab&cfg_p_st&excol&exrow&cfg_excol&cfg_exrow&",
};

}  // namespace

TCfgDBdef* CreateMainFormCfgDBdef(QObject* owner)
{
    auto* def = new TCfgDBdef(owner);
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
    return def;
}
