/*
 * Checks a partner code, or lets the user choose one, and copies the partner's reference fields
 * into the form's places, the caller's parameters or both. CheckPartnerCode leads: Choose or Check
 * leaves the partner's data set open, the account checks settle whose bank details stay, and Fill
 * writes the values. The account checks and Fill share a list of field names that must not be
 * overwritten, so the checks have to run first. The mode number decides which messages appear and
 * whether filled places are replaced.
 */
#include "documents/PartnerChecks.h"

#include "admin/BranchData.h"
#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/NullDate.h"
#include "common/SysUtils.h"
#include "documents/DocType.h"
#include "documents/LookupSupport.h"
#include "documents/PlaceEditActions.h"
#include "platform/Exception.h"
#include "queries/NamedQueries.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceControls.h"
#include "screenforms/PlaceFieldWrite.h"
#include "tableforms/PositionParams.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfOpen.h"
#include "tables/RestrictInfo.h"
#include "tables/TblMan.h"

#include <memory>

namespace {

const QString kPartners = QStringLiteral("PL_TR");
const QString kAccounts = QStringLiteral("DOP_ACC");
const QString kQueryFile = QStringLiteral("QUERCOMM.DAT");
const QString kBorrowCaption = QStringLiteral("Заимствование реквизитов из основания или образца");

// Which group's ADRES takes the consignee's address.
enum class TPairState { None, Own, Paired };

QString Join(const QString& group, const QString& name)
{
    return group + u'@' + name;
}

QString PlaceText(TMasOb& places, const QString& name)
{
    const TMesto* place = places.FindMesto(name);
    return place ? place->AsText() : QString();
}

int PlaceInteger(TMasOb& places, const QString& name)
{
    const TMesto* place = places.FindMesto(name);
    return place ? place->AsInteger() : 0;
}

// The code is an int, so it can stand in the filter text itself. The data set comes back open even
// when no row matches, hence the separate test in RowHasCode.
std::unique_ptr<TXTable> OpenByCode(const QString& tableAlias, int code)
{
    auto table = std::make_unique<TXTable>();
    table->LoadTableAlias(tableAlias);
    table->ServFilters.Add(QStringLiteral("MAIN.") + ColumnOfAlias(*table, QStringLiteral("COD1")) + u'=' +
                           QString::number(code));
    table->Open();
    table->First();
    return table;
}

bool RowHasCode(TXTable& table, int code)
{
    return !table.IsEmpty() && FieldOfAlias(table, QStringLiteral("COD1"))->AsInteger() == code;
}

bool IsBinaryField(const TField* field)
{
    return field->DataType() == ftBlob;
}

// The partner reference book shown for correction; whether the code is
// there afterwards.
bool CorrectPartners(int code, std::unique_ptr<TXTable>& table)
{
    // The user may have added the partner in the modal form, so the code is looked up again in a
    // newly opened data set that replaces the old one.
    TTfInfo info;
    GlobalTfMan().LoadTfInfo(kPartners, info, false, true, true);
    GlobalTfMan().ShowFormModal(nullptr, info, false, QString(), false, TTfOpenCaller::Any);
    table = OpenByCode(kPartners, code);
    return RowHasCode(*table, code);
}

// On success code is replaced and table stays on the chosen row, from which Fill reads later.
// Without a choice code is unchanged and the result is false.
bool Choose(int& code, TMasOb* places, const QString& group, QChar sign, const TMValue* position,
            std::unique_ptr<TXTable>& table)
{
    table = std::make_unique<TXTable>();
    table->LoadTableAlias(kPartners);
    TPositionParams positioning;
    TRestrictParam restriction;
    bool restricted = false;
    if (places && !sign.isNull()) {
        int docType = PlaceInteger(*places, QStringLiteral("DOC@TYP_D"));
        TReeInfo type;
        const TTblField* control =
            static_cast<const TTblInfo*>(table->GetTblInfo())->FindField(QStringLiteral("CONTROL"));
        if (docType != 0 && ReadDocType(docType, 1, type) && type.CONTROL == QString(sign) && control) {
            const QString column = QStringLiteral("MAIN.") + control->FieldName;
            // NULL has to be named: in SQL NULL <> '-' is not true, so unmarked partners would
            // drop out. For '+' the list keeps NULL and whatever is not '-'.
            table->ServFilters.Add(column + QStringLiteral(" IS NULL OR ") + column +
                                   (sign == u'+' ? QStringLiteral("<>'-'") : QStringLiteral("<>'+'")));
            restriction.Caption = sign == u'+' ? QStringLiteral("Выбор покупателя (заказчика, плательщика)")
                                               : QStringLiteral("Выбор поставщика (исполнителя, получателя денег)");
            restricted = true;
        }
    }
    TMValue source;
    if (position)
        source = *position;
    else if (places)
        if (const TMesto* key = places->FindMesto(Join(group, QStringLiteral("COD1"))))
            source = key->Value;
    if (positioning.SetValueFrom(source, true))
        positioning.FieldAlias = QStringLiteral("COD1");
    int chosen = 0;
    if (GlobalTfMan().LookupRestricted(*table, nullptr, &positioning, nullptr, restricted ? &restriction : nullptr,
                                       kPartners))
        if (const TField* field = FieldOfAlias(*table, QStringLiteral("COD1")))
            chosen = field->AsInteger();
    if (chosen == 0)
        return false;
    code = chosen;
    if (places)
        SetMasEditChosenValue(places->FindMesto(Join(group, QStringLiteral("COD1"))), TMValue(code));
    return true;
}

// Code 0 means no partner and passes with table left null. A code that is not found is reported in
// modes 0, 1 and -1, while mode 2, for one, fails silently. Mode 0 can still succeed after the
// user has corrected the reference book.
bool Check(int code, qint16 mode, std::unique_ptr<TXTable>& table)
{
    if (code == 0)
        return true;
    table = OpenByCode(kPartners, code);
    if (RowHasCode(*table, code))
        return true;
    table->Close();
    const QString caption = QStringLiteral("Проверка кода партнера");
    const QString text = QStringLiteral("Партнера с кодом ") + QString::number(code) + QStringLiteral(" нет в справочнике.");
    if (mode == 0) {
        if (ShowMessageBox(text + QStringLiteral("\nБудем корректировать справочник партнеров?"), caption,
                           MB_YESNO | MB_ICONQUESTION) == IDYES)
            return CorrectPartners(code, table);
    } else if (mode == 1 || mode == -1) {
        ShowMessageBox(text, caption, MB_OK | MB_ICONEXCLAMATION);
    }
    return false;
}

// The place of the first group that stands in for a partner field it has
// no place for.
TMesto* ReplacementPlace(TMasOb& places, const QString& name, const TField& field)
{
    // NULL and amounts under 0.005 count as none: 0.004 gives no replacement place, 0.01 does.
    const auto amount = [&] { return !field.IsNull() && field.Value().toDouble() >= 0.005; };
    if (name == QLatin1String("AGENT") && !field.AsString().trimmed().isEmpty())
        return places.FindMesto(QStringLiteral("AGENT@TAB_N"));
    if (name == QLatin1String("PRCSH") && amount())
        return places.FindMesto(QStringLiteral("OTHER@PRCSH"));
    if (name == QLatin1String("RUBSH") && amount())
        return places.FindMesto(QStringLiteral("OTHER@RUBSH"));
    if (name == QLatin1String("OTDEL") && !field.AsString().trimmed().isEmpty())
        return places.FindMesto(QStringLiteral("OTHER@OTD"));
    return nullptr;
}

// Borrows the list and the data set from CheckPartnerCode, which must keep both alive until Fill
// returns.
struct TFilling {
    int Code = 0;
    qint16 Mode = 0;
    QString Group;
    QString PairedGroup;  // filled too when not empty
    QString AddressGroup; // whose ADRES takes ADR_GR
    // Names without a group, so a skipped name is left alone in the paired group too.
    const QStringList* Skip = nullptr;
    TXTable* Table = nullptr;
};

void FillPlace(TMasOb& places, TMesto* place, const QString& group, const QString& name, const TField* field,
               const TFilling& f)
{
    if (!place || (f.Skip && f.Skip->contains(name)))
        return;
    const bool ownCode = place->Name.Group == f.Group && place->Name.Name == QLatin1String("COD1");
    // Modes -1 to 2 overwrite; the others fill undefined places only, except that -2 also renews
    // the main group's own COD1. So mode 3 keeps an address already present, while mode 1 replaces
    // it.
    if (!((f.Mode >= -1 && f.Mode <= 2) || !place->Value.Defined || (f.Mode == -2 && ownCode)))
        return;
    // Has to come before the field is used, which is null for code 0. The emptied place keeps its
    // value type.
    if (f.Code == 0) {
        place->Value.SetEmpty(place->Value.GetType());
        return;
    }
    // A blank ADR_GR falls through to the partner's ordinary ADRES.
    if (name == QLatin1String("ADRES") && group == f.AddressGroup)
        if (const TField* address = FieldOfAlias(*f.Table, QStringLiteral("ADR_GR"));
            address && !address->AsString().trimmed().isEmpty()) {
            place->Value = TMValue(address->AsString());
            return;
        }
    // The place holds a picture but the field is no blob, so the image service reads the picture
    // for the field's value. When it cannot, the place stays as it is, because the field's plain
    // value does not belong there.
    if (place->Value.GetType() == vtBinary && !IsBinaryField(field)) {
        TMValue picture;
        if (ISideImages* images = TService<ISideImages>::Find())
            if (images->ReadSideImage(*f.Table, TMValue(*field), picture))
                place->Value = picture;
        return;
    }
    place->Value = TMValue(*field);
}

// Walks the parameter names, which serve both as partner aliases and as place names. With given
// set the parameters receive the values too; otherwise they are just the list of names. For code 0
// the parameters are not touched, and the places are emptied where the mode allows it.
void Fill(TMasOb* places, TParams& params, bool given, const TFilling& f)
{
    for (int i = 0; i < params.Count(); ++i) {
        TParam* param = params.Items(i);
        const QString name = param->Name();
        const TField* field = f.Code != 0 && f.Table ? FieldOfAlias(*f.Table, name) : nullptr;
        if (given && field)
            param->SetTyped(field->DataType(), field->Value());
        if (!places || !(field || f.Code == 0))
            continue;
        TMesto* place = places->FindMesto(Join(f.Group, name));
        if (!place && f.Code != 0 && field && !field->IsNull())
            place = ReplacementPlace(*places, name, *field);
        // The name passed on is the partner's, even for a replacement place, so the skip list
        // still matches.
        FillPlace(*places, place, f.Group, name, field, f);
        if (!f.PairedGroup.isEmpty())
            FillPlace(*places, places->FindMesto(Join(f.PairedGroup, name)), f.PairedGroup, name, field, f);
    }
}

QString DateText(const TNullDate& date)
{
    return DateToStr(date.GetValue());
}

TNullDate DateOf(const TField* field)
{
    return field->IsNull() ? TNullDate() : TNullDate(DateTimeFromQDateTime(field->AsDateTime()));
}

}  // namespace

TCod1Info::TCod1Info()
{
    const std::shared_ptr<TTblInfo> partners = GlobalTblMan().GetTblInfo(kPartners);
    for (const auto& field : partners->Fields)
        CreateParam(ftUnknown, field->Alias, ptInputOutput);
}

TMValue TCod1Info::GetValue(const QString& name) const
{
    return TMValue(*ParamByName(name));
}

// With choose 1 the user picks from the list, otherwise the given code is checked. False means
// that nothing was chosen or the code was not found, and then nothing is filled. A checked code 0
// gives true and empties the places the mode allows.
bool CheckPartnerCode(int& code, int choose, TMasOb* places, const QString& groupName, qint16 mode, TParams* params,
                      const TMValue* position)
{
    // Modes above 5 ask for the account to be reconciled: 7 goes on as -1 and the others as 2, so
    // the request has to be remembered apart from the mode.
    const bool reconcile = mode > 5;
    if (reconcile)
        mode = mode == 7 ? -1 : 2;
    // Follows the name as given: an empty one becomes PLAT below but gets no sign, so its list of
    // partners is not narrowed.
    QChar sign;
    if (groupName == QLatin1String("POL"))
        sign = u'-';
    else if (groupName == QLatin1String("PLAT"))
        sign = u'+';
    const QString group = groupName.isEmpty() ? QStringLiteral("PLAT") : groupName;

    TPairState pairState = TPairState::None;
    QString pairedGroup;
    bool fillPaired = false;
    if (places) {
        if (group == QLatin1String("POL"))
            pairedGroup = QStringLiteral("GROTPR");
        else if (group == QLatin1String("PLAT"))
            pairedGroup = QStringLiteral("GRPOL");
        else if (group == QLatin1String("GROTPR") || group == QLatin1String("GRPOL"))
            pairState = TPairState::Own;
        int autoPair = 0;
        if (!pairedGroup.isEmpty() && TService<IConfigParams>::Find() &&
            TService<IConfigParams>::Get().GetInteger(QStringLiteral("cfg_AutoGP_GO"), autoPair) && autoPair != 0) {
            const int paired = PlaceInteger(*places, Join(pairedGroup, QStringLiteral("COD1")));
            // The paired group follows if it has no code or the same code as this group. With PLAT
            // at 15, GRPOL at 0 or 15 is filled too, and GRPOL at 20 is kept. The codes must be
            // compared here, before the new one is stored in the place.
            if (paired == 0 || paired == PlaceInteger(*places, Join(group, QStringLiteral("COD1")))) {
                pairState = TPairState::Paired;
                fillPaired = true;
            }
        }
    }

    std::unique_ptr<TXTable> table;
    if (choose == 1) {
        if (mode > 3)
            return false;
        if (!Choose(code, places, group, sign, position, table))
            return false;
    } else if (!Check(code, mode, table)) {
        return false;
    }
    if (!places && !params)
        return true;

    // The code goes into its field as a choice, the partner's linked fields with it.
    if (mode < 0 && places)
        if (TMesto* key = places->FindMesto(Join(group, QStringLiteral("COD1")))) {
            StoreMestoValue(places, key, false, TMValue(code));
            WritePlaceValueToField(*places, *key, table.get(), TMValue(code));
        }
    // Created once the account in the form is to be kept; being non-null, it also calls for
    // CheckPartnerAccount below.
    std::unique_ptr<QStringList> skip;
    const QString accountPlace = Join(group, QStringLiteral("RS1"));
    const auto partnerAccount = [&] {
        const TField* field = table ? FieldOfAlias(*table, QStringLiteral("RS1")) : nullptr;
        return field ? field->AsString() : QString();
    };
    // The question arises when the form holds an account other than the partner's main one. If it
    // is kept, RS1 goes on the list so that Fill does not replace it.
    if (reconcile && code != 0 && places && pairState != TPairState::Own) {
        const QString account = PlaceText(*places, accountPlace);
        if (!account.trimmed().isEmpty() && account != partnerAccount() &&
            CheckBorrowedAccount(code, group, account, *places, mode))
            skip = std::make_unique<QStringList>(QStringList{QStringLiteral("RS1")});
    }
    // With a list, the names of the other bank details are added to it. In mode 3 there is none,
    // and undefined places take the details of the account if it is found.
    if ((mode == 3 || skip) && code != 0 && places) {
        const QString account = PlaceText(*places, accountPlace);
        if (!account.trimmed().isEmpty() && account != partnerAccount())
            CheckPartnerAccount(code, account, *places, group, mode, skip.get());
    }

    TFilling filling;
    filling.Code = code;
    filling.Mode = mode;
    filling.Group = group;
    filling.PairedGroup = fillPaired ? pairedGroup : QString();
    // With PLAT filling GRPOL as well, GRPOL@ADRES takes ADR_GR while PLAT@ADRES takes the
    // ordinary address.
    filling.AddressGroup = pairState == TPairState::Own ? group : pairState == TPairState::Paired ? pairedGroup : QString();
    filling.Skip = skip.get();
    filling.Table = table.get();
    std::unique_ptr<TCod1Info> own;
    if (!params)
        own = std::make_unique<TCod1Info>();
    Fill(places, params ? *params : *own, params != nullptr, filling);
    return true;
}

// Looks for the account among the partner's listed ones and takes the group's other details from
// that row. The result tells whether the account is listed. skip may be null; otherwise it
// receives the names Fill must leave alone.
bool CheckPartnerAccount(int code, const QString& account, TMasOb& places, const QString& group, int mode,
                         QStringList* skip)
{
    try {
        TXTable accounts;
        accounts.LoadTableAlias(kAccounts);
        AddBoundFilter(accounts.ServFilters,
                       QStringLiteral("MAIN.") + ColumnOfAlias(accounts, QStringLiteral("COD1")) + u'=' +
                           QString::number(code) + QStringLiteral(" AND MAIN.") +
                           ColumnOfAlias(accounts, QStringLiteral("RS1")) + QStringLiteral("=:RS1"),
                       {{QStringLiteral("RS1"), account}});
        accounts.Open();
        const bool known = !accounts.IsEmpty();
        if (!known && !skip)
            return false;
        // The enumeration moves the position kept in places, so it is saved first and put back
        // after the loop.
        const TMasObPos saved = places.SavePos();
        places.StartEnum(group + u'@');
        while (TMesto* place = places.NextMesto(group + u'@')) {
            const QString name = place->Name.Name;
            if (name == QLatin1String("COD1") || name == QLatin1String("RS1"))
                continue;
            const TField* field = FieldOfAlias(accounts, name);
            if (!field)
                continue;
            // The account is kept but its details are unknown. Their names are listed, or Fill
            // would mix in the bank details of the partner's main account.
            if (!known) {
                if (mode != 3 || !place->Value.Defined)
                    skip->append(name);
            } else if (mode < 3 || !place->Value.Defined) {
                // The value comes from the account's own row; the list keeps Fill from replacing
                // it with the main account's.
                if (skip)
                    skip->append(name);
                place->Value = TMValue(*field);
            }
        }
        places.RestorePos(saved);
        return known;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

// True keeps the account in the form, false lets Fill replace it with the partner's main one. A
// negative mode asks before a listed account is used; other modes accept a valid one silently and
// ask about the rest.
bool CheckBorrowedAccount(int code, const QString& group, const QString& account, TMasOb& places, int mode)
{
    try {
        std::unique_ptr<TQuery> query =
            OpenDatQuery(kQueryFile, QStringLiteral("DOP_ACC_CHECK"), nullptr, QString(), kAccounts);
        query->ParamByName(QStringLiteral("cod1"))->SetTyped(ftInteger, code);
        query->ParamByName(QStringLiteral("rs1"))->SetTyped(ftString, account);
        query->Open();
        const bool row = !query->IsEmpty();
        bool valid = false;
        QString text;
        if (!row) {
            text = QStringLiteral(": у партнера нет расчетного счета ") + account;
        } else {
            const TNullDate opened = DateOf(query->FieldByName(QStringLiteral("DATA_OTKR")));
            const TNullDate closed = DateOf(query->FieldByName(QStringLiteral("DATA_ZAKR")));
            const TNullDate today = TodayDate();
            text = QStringLiteral(": расчетный счет ") + account + QStringLiteral("\nна ") + DateText(today);
            // Both end days count as valid: an account opened on 1 March and closed on 31 March
            // passes on either day and fails on 1 April.
            if (!opened.IsNull() && today < opened) {
                text += QStringLiteral(" еще не открыт. Дата открытия счета: ") + DateText(opened);
            } else if (closed.IsNull()) {
                valid = true;
            } else if (closed < today) {
                text += QStringLiteral(" уже закрыт. Дата закрытия счета: ") + DateText(closed);
            } else {
                valid = true;
            }
        }
        const QString partner = QString::number(code);
        if (mode < 0) {
            if (!valid && !row)
                return false;
            const QString question =
                (valid ? QStringLiteral("У партнера с кодом ") + partner + QStringLiteral(" расчетный счет\n") + account +
                             QStringLiteral(" не является основным")
                       : QStringLiteral("Партнер с кодом ") + partner + text) +
                QStringLiteral(".\nВы хотите использовать этот расчетный счет?");
            // For an account that is not open today, No is the default button, so Enter alone does
            // not accept it.
            return ShowMessageBox(question, QString(),
                                  MB_YESNO | MB_ICONQUESTION | (valid ? 0 : MB_DEFBUTTON2)) == IDYES;
        }
        if (valid)
            return true;
        if (ShowMessageBox(QStringLiteral("Партнер с кодом ") + partner + text +
                               QStringLiteral(".\nИспользовать основные банковские реквизиты из справочника?"),
                           kBorrowCaption, MB_YESNO | MB_ICONQUESTION) == IDYES)
            return false;
        // The account is kept from here on. Adding is offered for an unlisted one; an account that
        // is closed or not yet open has its row already.
        if (!row && ShowMessageBox(QStringLiteral("Добавить счет ") + account +
                                       QStringLiteral(" в перечень счетов партнера?"),
                                   kBorrowCaption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            std::unique_ptr<TQuery> insert =
                OpenDatQuery(kQueryFile, QStringLiteral("DOP_ACC_INSERT"), nullptr, QString(), kAccounts);
            // A parameter takes the place of the same name in upper case: rs1 with group PLAT
            // reads PLAT@RS1. One without a place is left as it is.
            for (int i = 0; i < insert->Params().Count(); ++i) {
                TParam* param = insert->Params().Items(i);
                if (const TMesto* place = places.FindMesto(Join(group, param->Name().toUpper())))
                    param->SetValue(place->Value.AsVariant());
            }
            insert->ExecSQL();
            if (insert->RowsAffected() > 0)
                ShowMessageBox(QStringLiteral("Cчет ") + account + QStringLiteral(" добавлен в перечень счетов партнера"),
                               kBorrowCaption, MB_OK | MB_ICONINFORMATION);
        }
        return true;
    } catch (const std::exception& e) {
        // After an error the account is not kept, so the main details are used.
        ShowExceptionMessage(&e);
        return false;
    }
}

namespace {
// The all-branches row names the enterprise after its partner ("PYR3").
TFunctionHook<IBranchPartnerName> g_branchPartnerName([](int code, QString& name) {
    // No places are passed, so the fields go to the parameters alone. Mode 2 keeps a missing code
    // silent: the result is false and name is untouched.
    TCod1Info partner;
    if (!CheckPartnerCode(code, 0, nullptr, QString(), 2, &partner, nullptr))
        return false;
    name = partner.GetValue(QStringLiteral("PYR3")).AsString();
    return true;
});
}  // namespace

void RegisterBranchPartnerName()
{
    TService<IBranchPartnerName>::Register(&g_branchPartnerName);
}

void ReleaseBranchPartnerName()
{
    TService<IBranchPartnerName>::Unregister(&g_branchPartnerName);
}
