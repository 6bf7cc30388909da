#pragma once
// The actions of common places: a validation, reference-book (F7) or
// initialisation action names a module and a function. The program's own
// actions are registered here by name and asked first; "<BP.DAT>" means a
// business procedure of the procedure catalogue (the procedures folder lends
// the runner); any other module is a library of the plug-in folder.
#include "common/FieldAccess.h"
#include "common/Service.h"
#include "platform/Exception.h"
#include "screenforms/MBases.h"

#include <QString>

#include <functional>

class TMasOb;
class TXTable;
class TMesto;

// Handed first to every action function; the window side fills it.
struct TAppContextRec;

// The native contract of an action function: the application context
// record, the context (TValidInfo or TF7Info), the place and the array.
using TPlaceActionProc = void (*)(TAppContextRec*, void*, TMesto*, TMasOb*);

// The program's action functions by name; names compare exactly.
void RegisterPlaceAction(const QString& name, TPlaceActionProc proc);
void UnregisterPlaceAction(const QString& name);
TPlaceActionProc FindPlaceAction(const QString& name);

// The application context record for library actions; without a lender
// they get none.
class IActionAppContext : public IHook<TAppContextRec*> {
public:
    static QString ServiceName() { return QStringLiteral("Контекст приложения для действий мест"); }
    static constexpr bool Optional = true;
};

// Whether the module names a business procedure (any letter case).
bool IsBPModule(const QString& module);

// The function of an action: the program's own by name first, then the
// module's (an empty module is the program). Null for an empty function.
TPlaceActionProc GetActionProc(const TMCall& action);

// A business procedure run as a place action.
struct TBPActionCall {
    enum TKind { Validation, Reference, Initialisation };
    TKind Kind = Validation;
    QString Alias;
    TValidInfo* Valid = nullptr;  // validation and initialisation
    TF7Info* F7 = nullptr;        // reference book
    QString Mesto;                // the place's dotted name
    TMasOb* Places = nullptr;
    // Initialisation: the form's read-only state in, the procedure's out.
    bool ReadOnly = false;
    // Out: the result text and whether the text mentions "@ARG".
    QString Result;
    bool MentionsArg = false;
};

// A failure of the procedure with the procedure-error text (alias, message,
// line reached).
class EBPActionError : public Exception {
public:
    using Exception::Exception;
};

class IBPActionRunner {
public:
    static QString ServiceName() { return QStringLiteral("Бизнес-процедуры действий мест"); }
    virtual ~IBPActionRunner() = default;
    virtual bool HasProcedure(const QString& alias) = 0;
    // Runs with "@Arg" (the context object) and "@ArgCount" set. EAbort
    // passes; any other failure of the run raises EBPActionError.
    virtual void Run(TBPActionCall& call) = 0;
    // A form button's procedure: an alias, or an inline text (one with a
    // carriage return), over the array's data set; the result text.
    virtual QString RunButtonProcedure(const QString& commandText, TMasOb& places)
    {
        (void)commandText;
        (void)places;
        return QString();
    }
    // A grid's totals procedure text over the grid's data set; the result text.
    virtual QString RunGridProcedure(const QString& text, TXTable& dataSet, TMasOb& places)
    {
        (void)text;
        (void)dataSet;
        (void)places;
        return QString();
    }
};

// The services of document and accounting functions that place actions
// use. Documents lend it; a service not connected yet raises its own
// EServiceMissing, which refuses the action with its message.
class IDocumentServices {
public:
    static QString ServiceName() { return QStringLiteral("Службы документов и учёта"); }
    virtual ~IDocumentServices() = default;

    // The bound field's own choice for a place edit; true when it took over.
    virtual bool RunFieldLookup(TF7Info& info, TMesto& place, TMasOb& masOb);
    // The field's lookup check of a value entered in a place.
    virtual void ValidateByTable(TValidInfo& info, TMesto& place, TMasOb& masOb);

    // Numbering: a new number of the array's document type (mode 1 quiet;
    // the changed place and its validation context when a new date asks for
    // it, none for the reference-book action), and the check of a number
    // entered (false refuses it).
    virtual QString NewDocNumber(TMasOb& masOb, int mode, TMesto* changed, const TValidInfo* context);
    virtual bool CheckDocNumber(TMasOb& masOb, const QString& docType, QString& number);
    // The rate of the currency on the date; false when none is known.
    virtual bool CurrencyRate(const QString& currency, const TMValue& date, double& rate);
    // Partners: check (pick off) or pick a code of the kind; 1 accepted or
    // picked.
    virtual int CheckPartnerCode(TMasOb& masOb, const QString& group, int codeKind, bool pick, TMValue& code);
    // Personnel: a person picked for the group's places.
    virtual bool PickPerson(TMasOb& masOb, const QString& group, TMValue& value);
    // Departments: the code checked, as stored.
    virtual QString CheckDepartmentCode(const QString& code);
    // A pick in a table form: the text of the field of the picked row.
    virtual bool TableFormPick(const QString& tableForm, const QString& restriction, const QString& field,
                               const QString& start, QString& picked);
    virtual bool TableFormExists(const QString& tableForm);
};

// The hooks of the base registry the standard actions call; all empty
// until someone sets them.
struct TPlaceActionHooks {
    std::function<void(TMesto&, TMasOb&)> PlaceWrittenHook;
    std::function<void(TValidInfo&, TMesto&, TMasOb&)> DocDateHook;
    std::function<void(TValidInfo&, TMesto&, TMasOb&)> PersonHook;
    std::function<void(TValidInfo&, TMesto&, TMasOb&)> PartnerHook;
    std::function<void(TValidInfo&, TMesto&, TMasOb&)> DepartmentCheckHook;
    std::function<void(TValidInfo&, TMesto&, TMasOb&)> DepartmentHook;
    std::function<void()> Reserved7, Reserved8, Reserved9;
};
TPlaceActionHooks& PlaceActionHooks();

void RunValidAction(const TMValid& action, TValidInfo& info, TMesto& place, TMasOb& masOb);
// The full validation of a new value: the action, then the accepted value
// into the place and its field, the controls told, the document date rule.
void ValidateMesto(const TMValid* action, TValidInfo& info, TMesto& place, TMasOb& masOb);
void RunSprAction(const TMCall& action, TF7Info& info, TMesto& place, TMasOb& masOb);
// Raises a silent abort when the procedure answers "Cancel".
void RunInitAction(const TMCall& action, TValidInfo& info, TMesto& place, TMasOb& masOb);
