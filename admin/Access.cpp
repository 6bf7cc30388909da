/*
 * Answers whether the current user may open a table form, run a system procedure or perform a
 * named operation, and whether a record is the user's own. Forms and procedures are judged by a
 * recursive walk of the menu, where the first matching item gives a code that each enclosing
 * submenu can only narrow on the way out. Operations are judged by counting rows of a rights
 * table, and records by comparing their author fields with the login. Errors in the menu and
 * operation checks are shown and end in refusal. The end of the code keeps the component of the
 * operation-rights form and lends it through a service.
 */
#include "admin/Access.h"

#include "admin/AdmUser.h"
#include "admin/BranchData.h"
#include "admin/MenuAdmin.h"
#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/TextUtils.h"
#include "database/ConfigParamForm.h"
#include "database/KQuery.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "tables/TblMan.h"
#include "tableforms/CfgParamForm.h"
#include "tableforms/TfCom.h"
#include "tables/XTable.h"

#include <algorithm>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
TFormTableResolver g_formTable;

bool FormInAllBranchesMode(const QString& alias)
{
    return IsAllBranchesMode(g_formTable ? g_formTable(alias) : QString());
}

int FormAccessWalk(const QString& alias, QString* explanation, TCustMenuItems& items)
{
    TAdmUser& adm = AdmUser();
    int result = tfaNoItem;
    // The loop stops at the first nonzero result, so later items that open the same form are not
    // consulted, even when the first one is refused.
    for (int i = 0; i < items.Count() && result == tfaNoItem; ++i) {
        const TCustMenuItem* item = items.GetItem(i);
        if (!item)
            continue;
        if (item->SubItems)
            result = FormAccessWalk(alias, explanation, *item->SubItems);
        else if (item->ActionKind == makTableForm && item->TableFormAlias == alias)
            result = tfaFull;
        // Codes 1 to 5 are still open to narrowing by this item's rights; 0 goes on searching and
        // 6 is final.
        if (result < 1 || result > 5)
            continue;
        TAcsUser access;
        adm.GetMenuItemAccess(*item, access);
        const int auth = item->SubItems ? (result & 1) : (access.RecordAuth ? 1 : 0);
        // Bit 0 is taken off so that the levels compare as plain even numbers, and is put back at
        // the end. A full item with record authorisation gives 2 | 1 = 3; under a read-only
        // submenu the 3 splits into 2 and 1, 2 rises to 4, and the result is 5.
        result &= ~1;
        if (access.Level == aclNone)
            return tfaRefused;
        if (access.Level == aclReadOnly)
            result = std::max(result, static_cast<int>(tfaReadOnly));
        // Only a result that is still full is lowered here. An outer level then sees read-only and
        // leaves the explanation alone, because the menu explanation is written only into an empty
        // text.
        if (result < tfaReadOnly && FormInAllBranchesMode(alias)) {
            if (explanation)
                *explanation = AllBranchesExplanation();
            result = tfaReadOnly;
        } else if (result == tfaReadOnly && explanation && explanation->isEmpty()) {
            *explanation = MenuRightsExplanation();
        }
        result |= auth;
    }
    return result;
}

int ProcedureAccessWalk(int number, TCustMenuItems& items)
{
    TAdmUser& adm = AdmUser();
    int result = 0;
    for (int i = 0; i < items.Count() && result == 0; ++i) {
        const TCustMenuItem* item = items.GetItem(i);
        if (!item)
            continue;
        if (item->SubItems)
            result = ProcedureAccessWalk(number, *item->SubItems);
        else if (item->ActionKind == makSystemProcedure && item->SystemProcedure == number)
            result = 2;
        if (result < 1 || result > 5)
            continue;
        TAcsUser access;
        adm.GetMenuItemAccess(*item, access);
        // Only aclNone matters for a procedure: a read-only item or submenu still leaves 2, as
        // there is no read-only way to run one.
        if (access.Level == aclNone)
            result = 6;
    }
    return result;
}

void CheckName(const QString& name)
{
    // Table and field names are joined into the SQL text and cannot be bound as parameters, so
    // anything but an identifier is rejected.
    if (!IsIdentifier(name))
        throw Exception(u"Недопустимое имя в описании таблицы CFG_OPERACCS: "_s + name);
}
} // namespace

QString AllBranchesExplanation()
{
    return u"доступ ко всем филиалам"_s;
}

QString MenuRightsExplanation()
{
    return u"в соответствии с настройкой прав доступа в главном меню"_s;
}

void SetFormTableResolver(TFormTableResolver resolver)
{
    g_formTable = std::move(resolver);
}

int GetTableFormAccess(const QString& alias, QString* explanation, TCustMenuItems* items)
{
    // An error while walking the menu or reading rights must not open the
    // form as if no item knew it.
    try {
        TCustMenuItems& level = items ? *items : *GlobalMenuAdmin().GetItems();
        int result = FormAccessWalk(alias, explanation, level);
        // A form that no menu item opens is still held to read-only in all-branches mode;
        // otherwise tfaNoItem goes back and the caller has to decide.
        if (result == tfaNoItem && FormInAllBranchesMode(alias)) {
            if (explanation)
                *explanation = AllBranchesExplanation();
            result = tfaReadOnly;
        }
        return result;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return tfaRefused;
    }
}

int GetSystemProcedureAccess(int number, TCustMenuItems* items)
{
    try {
        return ProcedureAccessWalk(number, items ? *items : *GlobalMenuAdmin().GetItems());
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return 6;
    }
}

int ShowTableFormRefused(int code, const QString& formName)
{
    if (code < tfaRefused)
        return 0;
    ShowMessageBox(u"Вам не разрешено работать с табличной формой\n\""_s + formName + u'"', QString(),
                   MB_ICONINFORMATION);
    return 1;
}

bool RecordOfCurrentUser(const TXTable& table)
{
    const TTblInfoBase* info = table.GetTblInfo();
    // Without a table description no author can be determined, and the record counts as the user's
    // own.
    return info ? RecordOfCurrentUser(*info, table) : true;
}

bool RecordOfCurrentUser(const TTblInfoBase& info, const TDataSet& dataSet)
{
    // The author marker is a field's default value; a field bound to it
    // as a place counts as well.
    static const QString marker = u"\t<пользователь>\t"_s;
    const QString login = AdmUser().Current.Login;
    // Stays true when no field carries the marker, so a table without author fields restricts
    // nobody.
    bool answer = true;
    bool primarySeen = false;
    for (const auto& field : info.Fields) {
        if (field->Place != marker && !(field->HasDefault && field->DefaultValue == marker))
            continue;
        // The author written when the record is made is a primary field; one
        // written on every change (the last editor) an additional one.
        const bool primary = !field->DefaultOnChange;
        // The first primary field discards whatever additional fields before it said. With an
        // editor field holding another login and then an author field holding the user's, the
        // answer goes false, back to true and stays true. From here on additional fields are
        // skipped and every further primary field must match as well.
        if (primary && !primarySeen) {
            answer = true;
            primarySeen = true;
        } else if (!primary && primarySeen) {
            continue;
        }
        TField* dataField = dataSet.FindField(field->FieldName);
        // A missing or null field reads as empty text, which differs from any non-empty login and
        // so makes the record foreign.
        const QString value = dataField && !dataField->IsNull() ? dataField->AsString() : QString();
        if (CompareTextNoCase(value, login) != 0) {
            answer = false;
            if (primarySeen)
                break;
        }
    }
    return answer;
}

bool HasOperationAccess(const QString& operation, bool checkFirst)
{
    try {
        TTblInfo info;
        if (!GlobalTblMan().FillTblInfo(u"CFG_OPERACCS"_s, info, 0))
            throw Exception(u"Нет описания таблицы CFG_OPERACCS"_s);
        const QString id = info.GetFieldName(u"ID"_s);
        const QString name = info.GetFieldName(u"OPERNAME"_s);
        const QString loginField = info.GetFieldName(u"LOGIN"_s);
        const QString roleField = info.GetFieldName(u"ROLE"_s);
        const QString accessField = info.GetFieldName(u"PR_ACCESS"_s);
        for (const QString& n : {info.TableName, id, name, loginField, roleField, accessField})
            CheckName(n);

        const QStringList head{u"SELECT COUNT("_s + id + u") KOL"_s, u"FROM "_s + info.TableName,
                               u"WHERE "_s + name + u" = :OPERNAME"_s};
        TKQuery query;
        query.DatabaseName = info.DbAlias;
        // With checkFirst an operation that has no rows at all is open to everyone; without it
        // such an operation is refused by the count below.
        if (checkFirst) {
            query.SetSQL(head);
            query.ParamByName(u"OPERNAME"_s)->SetTyped(ftString, operation);
            query.Open();
            const int count = query.Fields(0)->AsInteger();
            query.Close();
            if (count == 0)
                return true;
        }
        const TDescUser& user = AdmUser().Current;
        QStringList roles;
        for (const QString& r : user.Roles)
            if (!r.trimmed().isEmpty())
                roles << r;
        QString condition = loginField + u" = :LOGIN"_s;
        // An empty IN list is not valid SQL, so the role part appears only when a role is left.
        // Two roles give (LOGIN = :LOGIN OR ROLE IN (:ROLE0,:ROLE1)); the brackets keep the OR
        // from escaping the AND conditions around it.
        if (!roles.isEmpty()) {
            QStringList marks;
            for (int i = 0; i < roles.size(); ++i)
                marks << u":ROLE"_s + QString::number(i);
            condition = u"("_s + condition + u" OR "_s + roleField + u" IN ("_s + marks.join(u',') + u"))"_s;
        }
        QStringList lines = head;
        lines << u"AND "_s + condition << u"AND "_s + accessField + u" = '+'"_s;
        query.SetSQL(lines);
        query.ParamByName(u"OPERNAME"_s)->SetTyped(ftString, operation);
        query.ParamByName(u"LOGIN"_s)->SetTyped(ftString, user.Login);
        for (int i = 0; i < roles.size(); ++i)
            query.ParamByName(u"ROLE"_s + QString::number(i))->SetTyped(ftString, roles[i]);
        query.Open();
        // One '+' row for the login or any of the roles is enough; rows with another value do not
        // outweigh it.
        return query.Fields(0)->AsInteger() > 0;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

void OperAccsFormInit(TTfCom*) {}

namespace {

std::unique_ptr<TTfCom> g_operAccsForm;

class TOperAccsFormLender : public IOperAccsForm {
public:
    void RegisterOperAccsForm() override
    {
        if (g_operAccsForm)
            return;
        g_operAccsForm = MakeConfigFormComponent(u"CFG_OPERACCS"_s, QString(), OperAccsFormInit);
    }
};
TOperAccsFormLender g_operAccsLender;

}  // namespace

// Registers only the lender. The component is made when a user of the service calls the method of
// the same name, and a repeated call keeps the existing one.
void RegisterOperAccsForm() { TService<IOperAccsForm>::Register(&g_operAccsLender); }

void ReleaseOperAccsForm()
{
    // The lender is withdrawn first, so the service no longer offers it while the component is
    // being destroyed.
    TService<IOperAccsForm>::Unregister(&g_operAccsLender);
    g_operAccsForm.reset();
}
