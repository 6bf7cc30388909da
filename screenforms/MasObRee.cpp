/*
 * Fills an array of places from the tables of literals below, then lets LoadFromFile add to it.
 * The constructor adds the groups first, then the places in order: head, payer, receiver, comments
 * and the goods grid. MakePlace turns a row into a TMesto but takes the group, field and caption
 * as arguments, so one list of partner rows can serve both PLAT and POL.
 */
#include "screenforms/MasObRee.h"

namespace {

struct TStdGroup {
    const char* Name;
    const char* Caption;
};

const TStdGroup StdGroups[] = {
    {"DOC", "Основные реквизиты"}, {"SUM", "Суммы в рублях"},     {"VAL", "Валютные реквизиты"},
    {"PROV", "Проводка"},          {"OSN", "Документ основание"}, {"PLAT", "Плательщик"},
    {"POL", "Получатель"},         {"COMM", "Комментарии"},       {"GRIDS", "Таблицы"},
};

// One row of a place table. Group and Name form the full name used for lookups, so "DOC" and
// "NOM_D" are found as DOC@NOM_D; Field is the data set column the place is tied to. PartnerPlaces
// leaves Group empty because the constructor supplies it.
struct TStdPlace {
    const char* Group;
    const char* Name;
    const char* Base;
    const char* Field;
    const char* Caption;
    const char* AltName;
};

const TStdPlace HeadPlaces[] = {
    {"DOC", "TYP_D", "TYP_D", "TYP_D", "Тип документа", "ТИП"},
    {"DOC", "NOM_D", "NOM_D", "NOM_D", "Номер документа", "НОМЕР"},
    {"DOC", "DATA_D", "DATA_D", "DATA_D", "Дата документа", "ДАТА"},
    {"SUM", "SUM_D", "SUM_D", "SUM_D", "Сумма без налога", "СУММА"},
    {"SUM", "SUM_DN", "SUM_DN", "SUM_DN", "Сумма с налогом", "СУМ_С_НАЛ"},
    {"SUM", "SUM_NDS", "SUM_NDS", "SUM_NDS", "Сумма налога", "СУМ_НАЛ"},
    {"OSN", "T_OSN", "T_OSN", "T_OSN", "Тип основания", "ТИП"},
    {"OSN", "N_OSN", "N_OSN", "N_OSN", "Номер основания", "НОМЕР"},
};

// The payer's places; the receiver's repeat them with "_POL" for "_PL".
const TStdPlace PartnerPlaces[] = {
    {"", "COD1", "COD1", "COD1_PL", "Код плательщика", "КОД"},
    {"", "INNP", "PLTEXT", "INNP_PL", "ИНН предприятия", "ИНН"},
    {"", "PYR3", "PYR3", "PYR3_PL", "Наименование предприятия", "НАИМЕНОВАНИЕ"},
    {"", "RS1", "RS1", "RS1_PL", "Расчетный счет", "Р_СЧ_ПЛАТ"},
    {"", "RS2", "PLTEXT", "RS2_PL", "1-й корр. счет", "ТР_СЧЕТ"},
    {"", "BANK_FL", "PLTEXT", "FBANK_PL", "Филиал банка", "ФИЛИАЛ"},
    {"", "RS3", "PLTEXT", "RS3_PL", "2-й корр. счет", "КОРР_СЧ"},
    {"", "BANKPL", "PLTEXT", "BANK_PL", "Банк", "БАНК"},
    {"", "CITYPL", "PLTEXT", "CITY_PL", "Банк в городе", "ГОРОД"},
    {"", "COD2", "PLTEXT", "COD2_PL", "БИК банка", "МФО"},
    {"", "MFO2", "PLTEXT", "MFO2_PL", "БИК банка", "МФО1"},
    {"", "MFO3", "PLTEXT", "MFO3_PL", "БИК банка", "МФО2"},
    {"", "FIO", "PLTEXT", "FIO_PL", "Ф.и.о. представителя", "ФИО_ПРЕДСТ"},
    {"", "DOLG", "PLTEXT", "DOLG_PL", "Должность представителя", "ДОЛЖН_ПРЕДСТ"},
    {"", "ADRES", "PLTEXT", "ADRES_PL", "Адрес предприятия", "АДРЕС"},
    {"", "INDEKS", "PLTEXT", "NDX_PL", "Почтовый индекс", "ИНДЕКС"},
    {"", "TELEF", "PLTEXT", "TEL_PL", "Телефон", "ТЕЛЕФОН"},
    {"", "FAKS", "PLTEXT", "FAKS_PL", "Факс", "ФАКС"},
    {"", "OKPO", "PLTEXT", "OKPO_PL", "ОКПО", "ОКПО"},
    {"", "OKONH", "PLTEXT", "OKONH_PL", "ОКОНХ", "ОКОНХ"},
    {"", "COMMENT", "PLTEXT", "CMNT_PL", "Комментарий", "КОММЕНТ"},
};

const TStdPlace TailPlaces[] = {
    {"COMM", "COMM1", "PLTEXT", "COMM1", "Первая строка", "КОММЕНТ1"},
    {"COMM", "COMM2", "PLTEXT", "COMM2", "Вторая строка", "КОММЕНТ2"},
    {"COMM", "COMM3", "PLTEXT", "COMM3", "Третья строка", "КОММЕНТ3"},
};

// The literals hold Cyrillic, so they must be decoded as UTF-8; a Latin-1 conversion would garble
// the captions and alternative names.
QString Text(const char* text)
{
    return QString::fromUtf8(text);
}

// Group, Field and Caption of the row are not read here: the caller passes them, changed or not.
// With an empty tableType, BuildFromTblInfo does not reject the place because of the table's type.
TRef<TMesto> MakePlace(const QString& group, const TStdPlace& p, const QString& field, const QString& caption,
                       const QString& tableType = QString())
{
    return MakeRef<TMesto>(TMName(Text(p.Name), group, Text(p.Base), caption, field, tableType, Text(p.AltName)), 0);
}

} // namespace

TMasObRee::TMasObRee(bool showErrors)
{
    ShowErrors = showErrors;
    for (const TStdGroup& g : StdGroups)
        AddGroup(MakeRef<TMGroup>(Text(g.Name), Text(g.Caption)));
    for (const TStdPlace& p : HeadPlaces)
        AddMesto(MakePlace(Text(p.Group), p, Text(p.Field), Text(p.Caption)));
    for (const TStdPlace& p : PartnerPlaces)
        AddMesto(MakePlace(QStringLiteral("PLAT"), p, Text(p.Field), Text(p.Caption)));
    // The same rows again for the receiver: names, bases and alternative names stay, while fields
    // and some captions change. FBANK_PL becomes FBANK_POL, for example.
    for (const TStdPlace& p : PartnerPlaces) {
        const QString name = Text(p.Name);
        QString field = Text(p.Field);
        QString caption = Text(p.Caption);
        // The receiver's code breaks the suffix rule: its field is plain COD1, while the payer's
        // is COD1_PL.
        if (name == QLatin1String("COD1")) {
            field = QStringLiteral("COD1");
            caption = QStringLiteral("Код получателя");
        } else {
            field.replace(QLatin1String("_PL"), QLatin1String("_POL"));
            if (name == QLatin1String("RS2"))
                caption = QStringLiteral("На счету/транзитный счет");
            else if (name == QLatin1String("RS3"))
                caption = QStringLiteral("Корр. счет");
        }
        AddMesto(MakePlace(QStringLiteral("POL"), p, field, caption));
    }
    for (const TStdPlace& p : TailPlaces)
        AddMesto(MakePlace(Text(p.Group), p, Text(p.Field), Text(p.Caption)));
    // The one place built here with a table type: BuildFromTblInfo passes it over for tables of a
    // type other than REE.
    const TStdPlace goods{"GRIDS", "TOV", "GRID", "TOV", "Товарный раздел", ""};
    AddMesto(MakePlace(QStringLiteral("GRIDS"), goods, QStringLiteral("TOV"), Text(goods.Caption), QStringLiteral("REE")));
    LoadFromFile();
}
