#include "documents/CurrencyName.h"

#include "documents/ConfigIdentifiers.h"

#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "database/MainConnection.h"
#include "evaluator/AmountInWords.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <array>
#include <exception>

namespace {
struct TBuiltinRuble {
    QString Kod = QStringLiteral("РУБ");
    QString Valuta = QStringLiteral("RBL");
    QString ValName = QStringLiteral("Рубль");
    QString Gender = QStringLiteral("м");
    int Rounding = 2;
    std::array<QString, 12> Forms = {
        QStringLiteral("rouble"),  QStringLiteral("рубль"),   QStringLiteral("roubles"), QStringLiteral("рубля"),
        QStringLiteral("roubles"), QStringLiteral("рублей"),  QStringLiteral("kopeck"),  QStringLiteral("копейка"),
        QStringLiteral("kopecks"), QStringLiteral("копейки"), QStringLiteral("kopecks"), QStringLiteral("копеек"),
    };
};

const TBuiltinRuble& Ruble()
{
    static const TBuiltinRuble ruble;
    return ruble;
}

// The column of SPR_COD that holds a form; empty for a form there is none.
QString ColumnOf(int form)
{
    if (form >= 1 && form <= 12)
        return QStringLiteral("VAL_NAME") + QString::number(form);
    if (form == 99)
        return QStringLiteral("GENDER");
    if (form == 0)
        return QStringLiteral("VALUTA");
    if (form < 0)
        return QStringLiteral("VAL_NAME");
    return QString();
}

QString BuiltinForm(int form, int* rounding)
{
    const TBuiltinRuble& r = Ruble();
    if (rounding)
        *rounding = r.Rounding;
    if (form >= 1 && form <= 12)
        return r.Forms[std::size_t(form - 1)];
    if (form == 99)
        return r.Gender;
    if (form == 0)
        return r.Valuta;
    if (form < 0)
        return r.ValName;
    return QString();
}

TDatabase* MainDatabase()
{
    TDBDop* dop = MainConnection();
    if (!dop || !dop->MainDatabase || !dop->MainDatabase->Connected())
        return nullptr;
    return dop->MainDatabase;
}

QString LookUp(const QString& code, int form, int* rounding)
{
    TDatabase* db = MainDatabase();
    if (!db)
        return BuiltinForm(form, rounding);
    TQuery query;
    query.DatabaseName = db->DatabaseName;
    query.SetSQL(QStringLiteral("select * from SPR_COD where KOD = :KOD"));
    query.ParamByName(QStringLiteral("KOD"))->SetTyped(ftString, code);
    query.Open();
    if (query.IsEmpty())
        return BuiltinForm(form, rounding);
    if (rounding) {
        if (const TField* f = query.FindField(QStringLiteral("ROU_VAL")))
            *rounding = f->AsInteger();
    }
    const QString column = ColumnOf(form);
    if (column.isEmpty())
        return QString();
    const TField* field = query.FindField(column);
    return field ? field->AsString() : QString();
}

class TCurrencyNames : public ICurrencyNames {
public:
    QString CurrencyName(const QString& code, int form) override { return GetCurrencyName(code, form); }
};
TCurrencyNames g_currencyNames;
}  // namespace

QString GetCurrencyName(const QString& code, int form, bool pad, int* rounding)
{
    QString result;
    try {
        result = LookUp(code, form, rounding);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        result.clear();
    }
    if (IsEmptyValue(result))
        return pad ? code.leftJustified(4, u' ') : QStringLiteral("??? ");
    return result;
}

void RegisterDocumentServices()
{
    TService<ICurrencyNames>::Register(&g_currencyNames);
    RegisterConfigDBSupport();
}

void ReleaseDocumentServices()
{
    TService<ICurrencyNames>::Unregister(&g_currencyNames);
    ReleaseConfigDBSupport();
}
