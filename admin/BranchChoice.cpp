// The working branch: its choice at logon and on the branch-change command,
// the per-branch configuration parameters and the branch stamp of records.
#include "admin/AdmUser.h"
#include "admin/AdminRequests.h"
#include "admin/BranchData.h"
#include "admin/UserReg.h"
#include "common/MValue.h"
#include "common/MessageBox.h"
#include "common/NullDate.h"
#include "common/SysUtils.h"
#include "common/TableFormsRefresh.h"
#include "database/ConfigDB.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "database/KQuery.h"
#include "queries/NamedQueries.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Mode decides what an empty column means. With 1 the column's value counts even when empty; with
// 2 an empty column makes ReadBranchParam return 2, the default. So an empty GM_RAS gives 2 for
// "kfg_perm", and an empty GM_TABR gives 1 for "kfg_TabrabOpen".
struct TCfgField {
    const char* Designation;
    const char* Column;
    int Mode;
};
// Parameters held in a column of the branch reference.
constexpr TCfgField kCfgFields[2] = {{"kfg_perm", "GM_RAS", 2}, {"kfg_TabrabOpen", "GM_TABR", 1}};

// Branch options of a declaration.
constexpr int kBranchDefault = 1;     // no branch value: the default applies
// The options are bits tested with &, so a declaration may carry both as 3.
constexpr int kAllBranchesCommon = 2; // under "*" the common value applies

// ChooseBranch passes this together with LastDay as the period of each value it stores.
TDateTime FirstDay()
{
    return DateTimeFromQDate(ConfigFirstDay());
}
TDateTime LastDay()
{
    return DateTimeFromQDate(ConfigLastDay());
}

// "kfg_self" and "kfg_pred" are held per operator while this service asks.
TDescript& OperatorDescript(const char* designation)
{
    // An unknown parameter throws, so the reference returned is always to a real declaration; in
    // ChooseBranch the exception becomes the message.
    TDescript* d = ConfigDB().FindDescript(QLatin1String(designation), 2);
    if (!d)
        throw Exception(u"Неизвестный конфигурационный параметр: "_s + QLatin1String(designation));
    d->PerOperator = true;
    return *d;
}

// The caller owns the query, binds its parameters and then opens or executes it. Macros are needed
// only where a column name varies.
std::unique_ptr<TQuery> BranchQuery(const char* alias, const char* table, const QStringList* macros = nullptr)
{
    return OpenDatQuery(QLatin1String(kBranchQueryFile), QLatin1String(alias), macros, QString(), QLatin1String(table));
}

// Reading and writing must cut the login alike: a personal value stored under the first 20
// characters would not be found by a longer login.
QString OperatorCode20()
{
    return AdmUser().Current.Login.left(20);
}

// When this holds, reads and writes return 0 and the ordinary storage serves. With options 2 that
// happens only under the all-branches code; a single branch still has its own value.
bool IsAllBranchesCommon(const TDescript& d)
{
    return (d.BranchOptions & kAllBranchesCommon) != 0 && GetCurrentBranchCode() == QLatin1String(kAllBranchesCode);
}

} // namespace

// Built at the first call and shared by reference afterwards, so a change made through it is seen
// by the next caller.
TDescript& LastBranchDescript()
{
    static TDescript descript(u"kfg_lastbr_num"_s, u"Последний номер филиала с которым работал оператор"_s, cfgText,
                              true, QString());
    return descript;
}

// An undeclared parameter gives 0 here, where OperatorDescript would throw. StampBranchField takes
// 0 as nothing to stamp.
int GetSelfCode()
{
    TDescript* d = ConfigDB().FindDescript(u"kfg_self"_s, 2);
    if (!d)
        return 0;
    d->PerOperator = true;
    int value = 0;
    ConfigDB().GetDescriptInteger(*d, value);
    return value;
}

// The mode doubles as the answer: 0 means the parameter has no column, and column is then left as
// it was. Designations are compared with case.
int FindBranchColumn(const TDescript& descript, QString& column)
{
    for (const TCfgField& f : kCfgFields)
        if (descript.Designation == QLatin1String(f.Designation)) {
            column = QLatin1String(f.Column);
            return f.Mode;
        }
    return 0;
}

// Needed when the enterprise changes, since the column parameters are then read from another row
// of the branch reference and a cached value would belong to the former one.
void InvalidateBranchColumnParams()
{
    for (const TCfgField& f : kCfgFields)
        if (TDescript* d = ConfigDB().FindDescript(QLatin1String(f.Designation), 2))
            d->CacheStamp = 0;
}

// Picks the enterprise whose rows ReadBranchParam and WriteBranchParam work on; an override wins
// over the operator's stored code.
int TBranchData::EnterpriseCode()
{
    return m_override ? m_overrideCode : GetSelfCode();
}

// ---------------------------------------------------------------- the choice

bool TBranchData::ChooseBranch(const QString& login, QString& message, bool forced)
{
    // With branches switched off an ordinary logon passes, while an explicit change is refused
    // with an explanation.
    if (!m_enabled) {
        if (!forced)
            return true;
        message = u"Разграничение доступа по филиалам не включено.\nВыполните действия по инструкции о настройке "
                  u"работы\nс филиалами и перезапустите модуль"_s;
        return false;
    }
    bool answer = false;
    try {
        struct TBranchDesc {
            QString Code, Name, EnterpriseName;
        };
        std::vector<TBranchDesc> branches;
        int selected = 0;
        {
            // The enclosing block ends the query's life before the configuration is written below.
            std::unique_ptr<TQuery> query = BranchQuery("GET_BRANCH_LIST", "CFG_BRANCHACCS");
            query->ParamByName(u"LOGIN"_s)->SetTyped(ftString, login);
            query->Open();
            const QString current = GetCurrentBranchCode();
            for (query->First(); !query->Eof(); query->Next()) {
                TBranchDesc desc{query->Fields(0)->AsString(), query->Fields(1)->AsString(),
                                 query->Fields(2)->AsString()};
                // Tested before push_back, so size() is this row's own index: 2 for the third row.
                // With no match the first row stays selected.
                if (desc.Code == current)
                    selected = static_cast<int>(branches.size());
                branches.push_back(desc);
            }
            // Also guarantees that branches[selected] below has an element when no question is
            // asked.
            if (branches.empty()) {
                message = u"Для оператора "_s + login + u" не определен доступ к филиалам"_s;
                return false;
            }
            // The user is asked when no branch is current and there are at least two, or whenever
            // forced is set, even for one. Otherwise the preselected row is taken silently: a
            // single allowed branch gives index 0.
            if ((current.isEmpty() && branches.size() >= 2) || forced) {
                TChoiceQuestion question;
                question.Caption = u"Выбор филиала"_s;
                question.Question = u"Выберите филиал для работы"_s;
                for (const TBranchDesc& b : branches)
                    question.Items << b.Name;
                question.Selected = selected;
                selected = RequestChoice(question);
                // An index outside the list counts as no choice. Nothing has been stored yet, so
                // the former branch remains.
                if (selected < 0 || selected >= static_cast<int>(branches.size())) {
                    message = u"Номер филиала для работы не был выбран"_s;
                    return false;
                }
            }
        }
        const TBranchDesc& chosen = branches[selected];
        const QString& code = chosen.Code;
        ConfigDB().SetDescriptString(LastBranchDescript(), code, 0, FirstDay(), LastDay());
        TDescript& selfDescript = OperatorDescript("kfg_self");
        TDescript& predDescript = OperatorDescript("kfg_pred");
        int self = 0;
        QString pred;
        ConfigDB().GetDescriptInteger(selfDescript, self);
        ConfigDB().GetDescriptString(predDescript, pred);
        const bool all = code == QLatin1String(kAllBranchesCode);
        // The all-branches code names no single enterprise, so self and pred keep the values just
        // read.
        if (!all) {
            bool number = false;
            // A code that is not a number stands for enterprise 1: "12" gives 12, "A3" gives 1.
            int value = code.toInt(&number);
            if (!number)
                value = 1;
            // Number and name are stored together and only on a change. With self 5, code "5"
            // writes nothing, while "7" stores 7 and that branch's enterprise name.
            if (value != self) {
                ConfigDB().SetDescriptInteger(selfDescript, value, 0, FirstDay(), LastDay());
                ConfigDB().SetDescriptString(predDescript, chosen.EnterpriseName, 0, FirstDay(), LastDay());
                pred = chosen.EnterpriseName;
            }
            self = value;
        }
        // The choice counts from here on: an exception in the steps below still fills message, but
        // the method returns true.
        answer = true;
        if (forced)
            ConfigDB().Invalidate();
        // Happens when the enterprise did not change but no name was stored, or under the
        // all-branches code. The latter has no name of its own, so the partner service is asked,
        // and failing that a text is made from the number.
        if (pred.isEmpty()) {
            if (!all) {
                pred = chosen.EnterpriseName;
            } else {
                IBranchPartnerName* partner = TService<IBranchPartnerName>::Find();
                if (!partner || !partner->Call(self, pred))
                    pred = u"Предприятие с кодом "_s + QString::number(self);
            }
            ConfigDB().SetDescriptString(predDescript, pred, 0, FirstDay(), LastDay());
        }
        // Done once number and name are settled, and before OnBranchChange, so that the handler
        // already sees the new branch.
        SetBranchHolder(code, self, pred);
        if (TUserReg* reg = CurrentUserReg(); reg && reg->OnBranchChange)
            reg->OnBranchChange(reg);
    } catch (const Exception& e) {
        message = u"Ошибка разграничения доступа к филиалам:\n"_s + e.Message();
    }
    return answer;
}

// ---------------------------------------------------------------- records

void TBranchData::StampBranchField(TXTable* dataSet, std::optional<int> code)
{
    // The alias matters only for the exception made for G_X; a table without a description passes
    // an empty one.
    const QString alias = dataSet && dataSet->GetTblInfo() ? dataSet->GetTblInfo()->Alias : QString();
    StampBranchField(static_cast<TDataSet*>(dataSet), alias, code);
}

void TBranchData::StampBranchField(TDataSet* dataSet, const QString& tableAlias, std::optional<int> code)
{
    // The field can be set only while the record is being inserted or edited; in other states the
    // call does nothing.
    if (!dataSet || !m_enabled || (dataSet->State() != dsInsert && dataSet->State() != dsEdit))
        return;
    TField* field = dataSet->FindField(QLatin1String(kBranchField));
    if (!field)
        return;
    const int c = code ? *code : GetSelfCode();
    // A null field counts as 0. Leaving when the code already matches also keeps a read-only field
    // with the right branch from reaching the refusal below: code 3 on a record holding 3 returns
    // here, on a null one it goes on.
    if (c <= 0 || c == (field->IsNull() ? 0 : field->AsInteger()))
        return;
    if (!field->ReadOnly) {
        field->SetAsInteger(c);
        return;
    }
    // A read-only field with a different code refuses the record, except in G_X, where the field
    // is quietly left as it is.
    if (tableAlias.compare(u"G_X"_s, Qt::CaseInsensitive) != 0)
        throw Exception(u"Добавление записей запрещено"_s);
}

// ---------------------------------------------------------------- parameters

int TBranchData::ReadBranchParam(TDescript& d)
{
    // The result tells where the value is: 0 the ordinary storage, 1 in d.Value, 2 the default, 3
    // as text in d.ValueText. The holder's two parameters are answered first, then those with a
    // column in the branch reference, and the rest come from CFG_BRANCH.
    const bool self = d.Designation == QLatin1String("kfg_self");
    const bool pred = d.Designation == QLatin1String("kfg_pred");
    const TBranchParamHolder& holder = BranchParamHolder();
    // Until a branch is chosen, both come from the ordinary storage; asked
    // first, so that reading them needs no branch table.
    if ((self || pred) && holder.Code.isEmpty())
        return 0;
    if (!m_enabled || IsAllBranchesCommon(d))
        return 0;
    if (self) {
        d.Value = TMValue(m_override ? m_overrideCode : holder.EnterpriseCode);
        return 1;
    }
    if (pred) {
        d.Value = TMValue(holder.EnterpriseName);
        return 1;
    }
    try {
        const int code = EnterpriseCode();
        QString column;
        if (const int mode = FindBranchColumn(d, column)) {
            std::unique_ptr<TQuery> query = BranchQuery("SPR_BRANCH_DATA", "SPR_BRANCH");
            query->ParamByName(u"COD1"_s)->SetTyped(ftInteger, code);
            query->Open();
            if (query->IsEmpty())
                return 0;
            TField* field = query->FieldByName(column);
            // Taken from the field itself, because after conversion an empty column might not be
            // told from a real 0.
            const bool empty = field->IsNull() || field->AsString().isEmpty();
            switch (d.ValueType) {
            case cfgInteger: d.Value = TMValue(field->AsInteger()); break;
            case cfgFloat: d.Value = TMValue(field->AsFloat()); break;
            case cfgText: d.Value = TMValue(field->AsString()); break;
            case cfgDate:
                d.Value = field->IsNull() ? TMValue(TNullDate(TDateTime(), true))
                                          : TMValue(TNullDate(DateTimeFromQDateTime(field->AsDateTime())));
                break;
            default: return 0;
            }
            return mode == 2 && empty ? 2 : 1;
        }
        std::unique_ptr<TQuery> query = BranchQuery("CFG_BRANCH_GET", "CFG_BRANCH");
        query->ParamByName(u"COD1"_s)->SetTyped(ftInteger, code);
        query->ParamByName(u"XAR_OBOZ"_s)->SetTyped(ftString, d.Designation);
        // Personal values are keyed by the cut login, shared ones by "*"; WriteBranchParam uses
        // the same key.
        query->ParamByName(u"PR_OPER"_s)->SetTyped(ftString, d.PerOperator ? OperatorCode20() : u"*"_s);
        query->Open();
        if (!query->IsEmpty()) {
            // The row holds text whatever the parameter's type, so d.Value is not set here, and 3
            // says so.
            d.ValueText = query->Fields(0)->AsString();
            d.CacheStamp = -1;
            return 3;
        }
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        // A failed read of a column parameter leaves the ordinary storage.
        QString column;
        if (FindBranchColumn(d, column))
            return 0;
    }
    // Reached when CFG_BRANCH has no row or its read failed. Options 1 or 3 give 2, options 0 or 2
    // give 0.
    return (d.BranchOptions & kBranchDefault) != 0 ? 2 : 0;
}

int TBranchData::WriteBranchParam(TDescript& d, const TMValue& value)
{
    // The same conditions as in ReadBranchParam, so a value is not written to a branch where it
    // would not be read back.
    if (!m_enabled || IsAllBranchesCommon(d))
        return 0;
    int answer = 1;
    try {
        const int code = EnterpriseCode();
        QString column;
        if (const int mode = FindBranchColumn(d, column)) {
            QVariant typed;
            TFieldType type = ftString;
            switch (d.ValueType) {
            case cfgInteger: typed = value.AsInteger(); type = ftInteger; break;
            case cfgFloat: typed = value.AsFloat(); type = ftFloat; break;
            case cfgText: typed = value.AsString(); break;
            case cfgDate: typed = DateTimeToQDateTime(value.AsDate().GetValue()); type = ftDateTime; break;
            default: return 0;
            }
            // A column name cannot be a bound parameter, so it goes in as a macro; it comes from
            // kCfgFields.
            const QStringList macros{column};
            std::unique_ptr<TQuery> query = BranchQuery("SPR_BRANCH_SET", "SPR_BRANCH", &macros);
            query->ParamByName(u"COD1"_s)->SetTyped(ftInteger, code);
            query->ParamByName(u"VALS"_s)->SetTyped(type, typed);
            query->ExecSQL();
            // With no row for the enterprise the answer is 0, as in the read, which also falls
            // back to the ordinary storage then.
            if (query->RowsAffected() <= 0)
                return 0;
            // The branch reference's own windows show the new value.
            if (IRefreshTableForms* refresh = TService<IRefreshTableForms>::Find())
                refresh->Call(u"SPR_BRANCH"_s, nullptr);
            return mode;
        }
        const QString oper = d.PerOperator ? OperatorCode20() : u"*"_s;
        // The insert runs only when the update touched no row; the other way round an existing row
        // could be doubled.
        for (const char* alias : {"CFG_BRANCH_UPD", "CFG_BRANCH_INS"}) {
            std::unique_ptr<TQuery> query = BranchQuery(alias, "CFG_BRANCH");
            query->ParamByName(u"COD1"_s)->SetTyped(ftInteger, code);
            query->ParamByName(u"XAR_OBOZ"_s)->SetTyped(ftString, d.Designation);
            // The text comes from d.ValueText, not from the value argument, so the caller must
            // have filled it beforehand. Only column parameters use value.
            query->ParamByName(u"X_VALUE"_s)->SetTyped(ftString, d.ValueText);
            // COD_OPER is who writes, PR_OPER whose value it is: for a shared parameter the first
            // is the login and the second "*".
            query->ParamByName(u"COD_OPER"_s)->SetTyped(ftString, OperatorCode20());
            query->ParamByName(u"FIO_OPER"_s)->SetTyped(ftString, AdmUser().Current.FullName.left(25));
            query->ParamByName(u"PR_OPER"_s)->SetTyped(ftString, oper);
            query->ExecSQL();
            if (query->RowsAffected() > 0)
                break;
        }
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        QString column;
        if (FindBranchColumn(d, column))
            return 0;
    }
    return answer;
}

void TBranchData::SetOverride(bool flag, int code, const QString& name)
{
    m_override = flag;
    m_overrideCode = code;
    InvalidateBranchColumnParams();
    // Clearing the override with a nonzero code moves the holder to that enterprise and keeps the
    // branch code; with 0 the override just ends.
    if (!flag && code != 0) {
        const TBranchParamHolder& holder = BranchParamHolder();
        SetBranchHolder(holder.Code, code, name);
    }
}

// Returns 1 when found, 0 when there is no such branch and -1 after a failure already shown. name
// may be null and is written only when found.
int TBranchData::GetBranchName(int code, QString* name)
{
    try {
        std::unique_ptr<TQuery> query = BranchQuery("SPR_BRANCH_DATA", "SPR_BRANCH");
        query->ParamByName(u"COD1"_s)->SetTyped(ftInteger, code);
        query->Open();
        if (query->IsEmpty())
            return 0;
        if (name)
            *name = query->FieldByName(u"NAME_F"_s)->AsString();
        return 1;
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        return -1;
    }
}

int TBranchData::GetSvedNp()
{
    try {
        std::unique_ptr<TQuery> query = BranchQuery("SPR_BRANCH_DATA", "SPR_BRANCH");
        query->ParamByName(u"COD1"_s)->SetTyped(ftInteger, GetSelfCode());
        query->Open();
        // 0 stands for a missing row as well as for a failed read, so callers cannot tell the two
        // apart.
        return query->IsEmpty() ? 0 : query->FieldByName(u"SVED_NP"_s)->AsInteger();
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        return 0;
    }
}

// ---------------------------------------------------------------- the lookup

bool TBranchData::SelectBranch(QString& code, const TLookupKey* locate)
{
    const QString alias = u"SPR_BRANCH"_s;
    try {
        std::shared_ptr<TQueryInfo> info = GlobalQueryMan().FindQueryInfo(alias, QI_SHOW_REASON | QI_NEED_DATA_SET);
        if (!info)
            return false;
        TKQuery query;
        TQueryMan::PrepareDataSet(&query, *info);
        query.Open();
        // Without a lookup window nobody picks.
        IQueryLookup* lookup = TService<IQueryLookup>::Find();
        if (!lookup || !lookup->Call(alias, query, QString(), locate))
            return false;
        // The code is read from the row the lookup left current in this same query, so query must
        // outlive the call. On refusal or failure before this point code keeps its old value.
        code = query.FieldByName(u"COD_F"_s)->AsString();
        return true;
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}
