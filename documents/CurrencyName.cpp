/*
 * Finds a currency's record in the reference and turns it into the texts and rounding that amounts
 * need. CheckCurrencyCode does the finding, by the user's choice for a blank code and by lookup
 * otherwise, and fills a TValKodInfo; CurrencyText picks one text from that record and supplies a
 * substitute when it is blank. The built-in rouble keeps names available when the reference gives
 * no record. The file also registers and withdraws the document services as a group.
 */
#include "documents/CurrencyName.h"
#include "documents/DocflowCheck.h"
#include "documents/DocumentFiles.h"
#include "documents/PartnerChecks.h"

#include "documents/ConfigIdentifiers.h"

#include "common/MessageBox.h"
#include "evaluator/AmountInWords.h"
#include "tableforms/PositionParams.h"
#include "tableforms/TfMan.h"
#include "tables/LookupTable.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QCoreApplication>

#include <array>
#include <exception>

namespace {

const QString kCodes = QStringLiteral("SPR_COD");

// Pairs of English and Russian, ordered by form number less one: form 4 is index 3, "рубля".
// RoubleNameForm depends on this order.
const std::array<const char16_t*, 12> kRoubleForms = {
    u"rouble",  u"рубль",   u"roubles", u"рубля",   u"roubles", u"рублей",
    u"kopeck",  u"копейка", u"kopecks", u"копейки", u"kopecks", u"копеек",
};

// A column the data set lacks gives an empty string, so references with fewer columns can still be
// read.
QString TextOf(const TDataSet& dataSet, const char* column)
{
    const TField* f = dataSet.FindField(QString::fromLatin1(column));
    return f ? f->AsString() : QString();
}

// Form 3 reads the column VAL_NAME3. It must follow ReadFromDataSet, which clears NameForm; for a
// form outside 1..12 the name stays empty.
void ReadNameForm(const TDataSet& dataSet, int form, TValKodInfo& info)
{
    if (form >= 1 && form <= 12)
        info.NameForm = TextOf(dataSet, QStringLiteral("VAL_NAME%1").arg(form).toLatin1().constData());
}

// Without a description of the reference (or a catalogue) no code is known.
bool ReferenceDescribed()
{
    // An exception counts as "not described", so the caller can still go on to the rouble instead
    // of ending in its own error handler.
    try {
        return GlobalTblMan().FindItem(kCodes) != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

bool LocateCode(TXTable& table, const QString& keyField, const QString& code)
{
    return table.Locate(keyField, {code});
}

}  // namespace

void TValKodInfo::ReadFromDataSet(const TDataSet& dataSet)
{
    Kod = TextOf(dataSet, "KOD");
    Valuta = TextOf(dataSet, "VALUTA");
    ValName = TextOf(dataSet, "VAL_NAME");
    Gender = TextOf(dataSet, "GENDER");
    const TField* rounding = dataSet.FindField(QStringLiteral("ROU_VAL"));
    RouVal = rounding && !rounding->IsNull() ? rounding->AsInteger() : 0;
    NameForm.clear();
}

void TValKodInfo::SetRouble()
{
    Kod = QStringLiteral("РУБ");
    Valuta = QStringLiteral("RBL");
    ValName = QStringLiteral("Рубль");
    Gender = QStringLiteral("м");
    RouVal = 2;
    NameForm.clear();
}

QString RoubleNameForm(int form)
{
    return form >= 1 && form <= 12 ? QString::fromUtf16(kRoubleForms[std::size_t(form - 1)]) : QString();
}

bool CheckCurrencyCode(QString& code, int flags, TValKodInfo& info, int form, const TMValue* position)
{
    try {
        // The flags play no part for a blank code. If the choice is abandoned, code and info stay
        // as they were.
        if (code.trimmed().isEmpty()) {
            TPositionParams positioning;
            if (position && positioning.SetValueFrom(*position, false))
                positioning.FieldAlias = QStringLiteral("KOD");
            TXTable table;
            if (!GlobalTfMan().LookupRestricted(table, nullptr, &positioning, nullptr, nullptr, kCodes))
                return false;
            info.ReadFromDataSet(table);
            code = info.Kod;
            ReadNameForm(table, form, info);
            return true;
        }
        bool found = false;
        if (ReferenceDescribed()) {
            TLookupTable lookup(kCodes);
            TXTable& table = *lookup.GetTable();
            // The shared pointer is kept in a variable because key points into the description.
            const std::shared_ptr<TTblInfo> described = GlobalTblMan().GetTblInfo(kCodes);
            const TTblField* key = described->FindFieldC("KOD");
            const QString keyField = key ? key->FieldName : QStringLiteral("KOD");
            found = LocateCode(table, keyField, code);
            if (!found && !(flags & ccQuiet)) {
                const QString trimmed = code.trimmed();
                const int size = key ? key->Length : 0;
                // With a width of 3, "5" is tried as "005" and then as "5" after two blanks. When
                // the key field is not described the width is 0 and no padding is tried.
                if (trimmed.size() < size) {
                    found = LocateCode(table, keyField, trimmed.rightJustified(size, u'0')) ||
                            LocateCode(table, keyField, trimmed.rightJustified(size, u' '));
                }
                if (!found)
                    ShowMessageBox(QStringLiteral("Неверный код валюты: ") + code,
                                   QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION);
            }
            if (found) {
                info.ReadFromDataSet(table);
                code = info.Kod;
                ReadNameForm(table, form, info);
                return true;
            }
        }
        // Here code keeps the caller's text while info.Kod becomes "РУБ". When not quiet, the
        // message about a wrong code has already been shown.
        if (flags & ccRoubleFallback) {
            info.SetRouble();
            info.NameForm = RoubleNameForm(form);
            return true;
        }
        return false;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

QString CurrencyText(const QString& code, int form, bool fallback, int* rounding)
{
    if (rounding)
        *rounding = 0;
    // Works on a copy, because CheckCurrencyCode may rewrite the code and the substitute text
    // below needs the original.
    QString key = code;
    QString text;
    // Blank codes part by form: below 0 gives an empty text without padding, 0 stands for the
    // rouble, and a positive form goes on to the choice in CheckCurrencyCode.
    if (key.trimmed().isEmpty() && form < 0)
        return QString();
    if (key.trimmed().isEmpty() && form == 0)
        key = QStringLiteral("РУБ");
    TValKodInfo info;
    if (CheckCurrencyCode(key, ccQuiet | ccRoubleFallback, info, form)) {
        text = form == 0 ? info.Valuta : form < 0 ? info.ValName : form == 99 ? info.Gender : info.NameForm;
        if (rounding)
            *rounding = info.RouVal;
    }
    // Reached also when a record was found but the wanted text is blank, as with form 13. "840"
    // becomes "840" and one blank; "ABCDE" is cut to "ABCD".
    if (text.trimmed().isEmpty())
        return (fallback ? code : QStringLiteral("???")).leftJustified(4, u' ', true);
    return text;
}

namespace {
class TCurrencyNames : public ICurrencyNames {
public:
    QString CurrencyName(const QString& code, int form) override { return CurrencyText(code, form, false); }
};
TCurrencyNames g_currencyNames;
}  // namespace

void RegisterDocumentServices()
{
    TService<ICurrencyNames>::Register(&g_currencyNames);
    RegisterConfigDBSupport();
    RegisterDocflowCheck();
    RegisterDocumentPathResolver();
    RegisterBranchPartnerName();
}

// Each registration above has its counterpart here; a service added to one belongs in the other.
void ReleaseDocumentServices()
{
    TService<ICurrencyNames>::Unregister(&g_currencyNames);
    ReleaseConfigDBSupport();
    ReleaseDocflowCheck();
    ReleaseDocumentPathResolver();
    ReleaseBranchPartnerName();
}
