#pragma once
// Rights beyond the menu: table forms and system procedures are allowed as
// the main-menu items that open them; named operations are checked against
// "CFG_OPERACCS"; a record can belong to the current user.
#include <QString>

#include <functional>

class TCustMenuItems;
class TTfCom;
class TDataSet;
class TTblInfoBase;
class TXTable;

// Results of the table-form check; bit 0 = records filtered by record
// authorisation.
enum : int {
    tfaNoItem = 0,
    tfaFull = 2,
    tfaFullAuth = 3,
    tfaReadOnly = 4,
    tfaReadOnlyAuth = 5,
    tfaRefused = 6,
};

// The explanations of a read-only result.
QString AllBranchesExplanation();  // "доступ ко всем филиалам"
QString MenuRightsExplanation();   // "в соответствии с настройкой прав доступа в главном меню"

// The first menu item (depth first) that opens the form decides; the rights
// of every enclosing submenu item narrow it. Null items: the main menu.
// An error on the way refuses.
int GetTableFormAccess(const QString& alias, QString* explanation = nullptr, TCustMenuItems* items = nullptr);
// 0 no item runs it, 2 allowed, 6 refused.
int GetSystemProcedureAccess(int number, TCustMenuItems* items = nullptr);
// Shows the refusal for 6 and above and answers 1; otherwise 0.
int ShowTableFormRefused(int code, const QString& formName);
// Whether the current record of the data set belongs to the current user.
bool RecordOfCurrentUser(const TXTable& table);
// The same over a description and the data set that reads its fields.
bool RecordOfCurrentUser(const TTblInfoBase& info, const TDataSet& dataSet);
// Whether the current user may perform the named operation.
bool HasOperationAccess(const QString& operation, bool checkFirst);

// The table a table form shows, for the all-branches test. The table-form
// catalogue lends it; without it the table is unknown and counts as
// branch-dependent.
using TFormTableResolver = std::function<QString(const QString& formAlias)>;
void SetFormTableResolver(TFormTableResolver resolver);

// The OnInit handler of the table form "CFG_OPERACCS" (operation access):
// the form opens as its description says, nothing is added to it.
void OperAccsFormInit(TTfCom* component);
// The component of that form (made at the first opening of the
// configuration database) and its lender.
void RegisterOperAccsForm();
void ReleaseOperAccsForm();
