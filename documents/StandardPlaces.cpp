#include "documents/StandardPlaces.h"

#include "documents/CurrencyName.h"
#include "documents/PartnerChecks.h"
#include "documents/Personnel.h"
#include "documents/RegisterPositions.h"

#include "common/ConfigAccess.h"
#include "database/KQuery.h"
#include "screenforms/MasOb.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <cmath>

namespace {

TMesto* Place(TMasOb& masOb, const char* name)
{
    return masOb.FindMesto(QString::fromLatin1(name));
}

bool HasValue(const TMesto* place)
{
    return place && place->Value.Defined;
}

double Number(const TMesto* place)
{
    return place && place->Value.Defined ? place->Value.AsFloat() : 0.0;
}

void CompleteSums(TMasOb& masOb)
{
    if (TMesto* sum = Place(masOb, "SUM@SUM_D"); sum && !HasValue(sum)) {
        const TMesto* withTax = Place(masOb, "SUM@SUM_DN");
        const TMesto* tax = Place(masOb, "SUM@SUM_NDS");
        const TMesto* fallback = Place(masOb, "SUM@SUM_ZPL");
        if (HasValue(withTax))
            sum->Value = HasValue(tax) ? TMValue(Number(withTax) - Number(tax)) : withTax->Value;
        else if (HasValue(fallback))
            sum->Value = fallback->Value;
    }
    if (TMesto* withTax = Place(masOb, "SUM@SUM_DN"); withTax && !HasValue(withTax)) {
        const TMesto* sum = Place(masOb, "SUM@SUM_D");
        const TMesto* tax = Place(masOb, "SUM@SUM_NDS");
        const TMesto* fallback = Place(masOb, "SUM@SUM_ZPL");
        if (HasValue(sum))
            withTax->Value = HasValue(tax) ? TMValue(Number(sum) + Number(tax)) : sum->Value;
        else if (HasValue(fallback))
            withTax->Value = fallback->Value;
    }
    if (TMesto* tax = Place(masOb, "SUM@SUM_NDS"); tax && !HasValue(tax)) {
        const TMesto* sum = Place(masOb, "SUM@SUM_D");
        const TMesto* withTax = Place(masOb, "SUM@SUM_DN");
        if (HasValue(sum) && HasValue(withTax))
            tax->Value = TMValue(Number(withTax) - Number(sum));
    }
}

void CompleteRate(TMasOb& masOb)
{
    TMesto* rate = Place(masOb, "VAL@VALCURS");
    if (!rate || std::fabs(Number(rate)) >= 0.005)
        return;
    const auto usable = [](const TMesto* p) { return p && std::fabs(Number(p)) > 0.005; };
    const TMesto* inCurrency = Place(masOb, "VAL@SUM_DN_V");
    const TMesto* withTax = Place(masOb, "SUM@SUM_DN");
    if (usable(inCurrency) && usable(withTax)) {
        rate->SetValue(TMValue(Number(withTax) / Number(inCurrency)));
        return;
    }
    const TMesto* sumInCurrency = Place(masOb, "VAL@SUM_V");
    const TMesto* sum = Place(masOb, "SUM@SUM_D");
    if (usable(sumInCurrency) && usable(sum))
        rate->SetValue(TMValue(Number(sum) / Number(sumInCurrency)));
}

bool DescribesPlace(TDataSet* dataSet, const QString& place)
{
    auto* table = dynamic_cast<TXTable*>(dataSet);
    const TTblInfoBase* info = table ? table->GetTblInfo() : nullptr;
    if (!info)
        return false;
    for (int i = 0; i < info->Fields.Count(); ++i)
        if (info->Fields.GetItem(i)->Place.compare(place, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void RefreshGroups(TMasOb& masOb, qint16 mode, TDataSet* dataSet)
{
    QStringList groups;
    for (TMGroup* g = masOb.FirstGroup(); g; g = masOb.NextGroup())
        groups << g->Name;
    for (const QString& group : groups) {
        if (const TMesto* cod1 = masOb.FindMesto(group + QStringLiteral("@COD1")); cod1 && cod1->AsInteger() != 0) {
            qint16 groupMode = mode;
            if (groupMode == 6 && (!dataSet || !DescribesPlace(dataSet, group + QStringLiteral("@RS1"))))
                groupMode = 2;
            int code = cod1->AsInteger();
            CheckPartnerCode(code, 0, &masOb, group, groupMode, nullptr, nullptr);
        }
        if (const TMesto* tabN = masOb.FindMesto(group + QStringLiteral("@TAB_N"));
            tabN && !tabN->AsText().trimmed().isEmpty()) {
            QString number = tabN->AsText();
            PersonnelNumberLookup(number, false, &masOb, group, 3, nullptr, 0, nullptr);
        }
    }
}

void CompleteCurrency(TMasOb& masOb)
{
    TMesto* letters = Place(masOb, "VAL@VALUTA");
    const TMesto* code = Place(masOb, "VAL@VALCOD");
    if (!letters || !IsEmptyValue(letters->Value) || !code || code->AsText().isEmpty())
        return;
    QString kod = code->AsText();
    TValKodInfo info;
    if (CheckCurrencyCode(kod, ccQuiet, info))
        letters->Value = TMValue(info.Valuta);
}

void CompleteContractDate(TMasOb& masOb)
{
    TMesto* date = Place(masOb, "DOG@D_DOG");
    const TMesto* id = Place(masOb, "DOG@ID_DOG");
    if (!date || !IsEmptyValue(date->Value) || !id || id->AsInteger() == 0)
        return;
    const std::shared_ptr<TTblInfo> info = GlobalTblMan().GetTblInfo(QStringLiteral("G_DOG"));
    const TTblField* idField = info->FindFieldByPlace(QStringLiteral("DOC@ID"));
    const TTblField* dateField = info->FindFieldByPlace(QStringLiteral("DOC@DATA_D"));
    if (!idField || !dateField)
        return;
    TKQuery query;
    query.DatabaseName = info->DbAlias;
    query.SetSQL(QStringLiteral("SELECT ") + dateField->FieldName + QStringLiteral(" FROM ") + info->TableName +
                 QStringLiteral(" WHERE ") + idField->FieldName + QStringLiteral("=:ID"));
    query.ParamByName(QStringLiteral("ID"))->SetValue(id->AsInteger());
    query.Open();
    if (!query.IsEmpty())
        date->SetAsText(MakeValueOfField(*query.Fields(0)).GetText());
}

class TStandardPlaces : public IStandardPlaces {
public:
    void CompleteStandardPlaces(TMasOb& masOb, bool refresh, TDataSet* additional) override
    {
        ::CompleteStandardPlaces(masOb, refresh, additional);
    }
};
TStandardPlaces g_standardPlaces;

}  // namespace

void CompleteStandardPlaces(TMasOb& masOb, bool refresh, TDataSet* dataSet)
{
    qint16 mode = 3;
    if (refresh) {
        if (IConfigParams* config = TService<IConfigParams>::Find()) {
            int bits = 0;
            config->GetInteger(QStringLiteral("cfg_DubRefresh"), bits);
            if (bits & 1)
                mode = 2;
            else if (bits & 2)
                mode = 6;
        }
    }
    CompleteSums(masOb);
    CompleteRate(masOb);
    RefreshGroups(masOb, mode, dataSet);
    CompleteCurrency(masOb);
    CompleteContractDate(masOb);
}

void RegisterStandardPlaces()
{
    TService<IStandardPlaces>::Register(&g_standardPlaces);
}

void ReleaseStandardPlaces()
{
    TService<IStandardPlaces>::Unregister(&g_standardPlaces);
}
