/*
 * Lets procedure text hold a period and ask the user for it. The property classes keep pointers to
 * members, so one class serves both dates and another the three switches, with the object found
 * anew at each access. "Input" copies the object's state into a question, shows the dialog and
 * copies the answers back once confirmed. Text can create the object after RegisterPeriodClass has
 * run.
 */
#include "procedures/BPPeriod.h"

#include "common/MessageBox.h"
#include "common/PeriodRequest.h"
#include "database/ConfigDB.h"
#include "procedures/BPError.h"
#include "procedures/BPMemberOf.h"
#include "procedures/BPValueList.h"

namespace {

BP_Period& PeriodOf(TClsObject* target)
{
    return MemberTarget<BP_Period>(target);
}

// An empty date reads as the system's empty date.
class TPeriodDateProp : public TProperty {
public:
    explicit TPeriodDateProp(TNullDate BP_Period::*date) : m_date(date) {}
    void GetValue(TClsObject* target, xVar& result) override
    {
        const TNullDate& date = PeriodOf(target).*m_date;
        result.AssignDate(date.IsNull() ? TDateTime(EmptyDateValue) : date.GetValue());
    }
    void SetValue(TClsObject* target, const xVar& value) override
    {
        BP_Period& period = PeriodOf(target);
        // The system's empty date gets no special treatment here; RunPeriodInput sorts it out
        // through PeriodDate.
        period.*m_date = TNullDate(value.AsDate());
    }

private:
    TNullDate BP_Period::*m_date;
};

class TPeriodBoolProp : public TProperty {
public:
    explicit TPeriodBoolProp(bool BP_Period::*field) : m_field(field) {}
    void GetValue(TClsObject* target, xVar& result) override { result.AssignBool(PeriodOf(target).*m_field); }
    void SetValue(TClsObject* target, const xVar& value) override
    {
        BP_Period& period = PeriodOf(target);
        period.*m_field = value.AsBool();
    }

private:
    bool BP_Period::*m_field;
};

class BP_PeriodConfig : public TProperty {
public:
    void GetValue(TClsObject* target, xVar& result) override { result.AssignText(PeriodOf(target).Config); }
    void SetValue(TClsObject* target, const xVar& value) override
    {
        BP_Period& period = PeriodOf(target);
        period.Config = value.AsString();
    }
};

class Get_PeriodInput : public TFunction {
public:
    // The argument count is left open, so no count check stops a short call and RunPeriodInput
    // fills in what is missing.
    Get_PeriodInput() : TFunction(QStringLiteral("Выводит окно для ввода периода"), -1) {}
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override
    {
        result.AssignBool(RunPeriodInput(PeriodOf(target), args));
    }
    // Called as a command, it drops the outcome; the text can't tell a confirmed dialog from a
    // cancelled one.
    void Execute(TValueList& args, TClsObject* target) override { RunPeriodInput(PeriodOf(target), args); }
};

// The system's empty date counts as no date in the dialog and comes back as one.
TNullDate PeriodDate(const TNullDate& date)
{
    // The null test comes first, so GetValue is reached only for a date that is set.
    return !date.IsNull() && date.GetValue().Val == EmptyDateValue ? TNullDate() : date;
}

class H_BP_Period : public TClsHandle {
public:
    H_BP_Period() : TClsHandle(QString()) {}
    // Arguments given at creation are ignored; the text sets up the period through its properties.
    PBPObject CreateObject(TClsObject*, TValueList&) override { return PBPObject(new BP_Period); }
};

}  // namespace

BP_Period::BP_Period()
{
    AddProperty(this, QStringLiteral("BegDate"), new TPeriodDateProp(&BP_Period::BegDate));
    AddProperty(this, QStringLiteral("EndDate"), new TPeriodDateProp(&BP_Period::EndDate));
    AddProperty(this, QStringLiteral("flag"), new TPeriodBoolProp(&BP_Period::Flag));
    AddProperty(this, QStringLiteral("config"), new BP_PeriodConfig);
    AddMethod(this, QStringLiteral("Input"), new Get_PeriodInput);
    AddProperty(this, QStringLiteral("BegMayBeEmpty"), new TPeriodBoolProp(&BP_Period::BegMayBeEmpty));
    AddProperty(this, QStringLiteral("EndMayBeEmpty"), new TPeriodBoolProp(&BP_Period::EndMayBeEmpty));
}

// False covers three cases: the user cancelled, the work was aborted, or an error was shown.
bool RunPeriodInput(BP_Period& period, TValueList& args)
{
    TDescript descript(QString(), QString(), cfgInteger, true, QStringLiteral("0"));
    const int n = args.Count();
    // With two arguments, text(1) gives the second and text(2) an empty string. This runs ahead of
    // the try block, so an error in reading an argument goes to the caller and not into the
    // message box.
    auto text = [&](int i) { return n > i ? ArgText(args, i) : QString(); };
    TPeriodQuestion question;
    // The default caption stands in only when there are no arguments; a caption passed as empty
    // text is kept.
    question.Caption = n > 0 ? ArgText(args, 0) : QStringLiteral("Ввод периода времени");
    question.Description = text(1);
    question.GroupCaption = text(2);
    question.OkCaption = text(3);
    question.FlagCaption = text(4);
    try {
        const bool flagShown = !question.FlagCaption.isEmpty();
        // The parameter takes part only when the check box has a caption. Without one it is
        // neither read nor written, even if Config is set.
        const bool bound = flagShown && !period.Config.isEmpty();
        if (flagShown && !bound) {
            question.Flag = period.Flag;
        } else if (bound) {
            descript.Designation = period.Config;
            // A "kfg_" parameter is one for all operators.
            if (period.Config.startsWith(QStringLiteral("kfg_")))
                descript.PerOperator = false;
            int value = 0;
            // A parameter that can't be read counts as 0, a cleared box. Any other number ticks
            // it: a stored 2 shows as ticked and is written back as 1 if the user confirms it so.
            if (!ConfigDB().GetDescriptInteger(descript, value))
                value = 0;
            question.Flag = value != 0;
        }
        question.Begin = PeriodDate(period.BegDate);
        question.End = PeriodDate(period.EndDate);
        question.BeginMayBeEmpty = period.BegMayBeEmpty;
        question.EndMayBeEmpty = period.EndMayBeEmpty;
        // Leaving here keeps the dates, the flag and the parameter as they were.
        if (!RequestPeriod(question))
            return false;
        period.BegDate = PeriodDate(question.Begin);
        period.EndDate = PeriodDate(question.End);
        // A dialog without the check box clears the flag: if Flag was true and "Input" got three
        // arguments, it is false after OK.
        period.Flag = flagShown && question.Flag;
        if (bound)
            ConfigDB().SetDescriptInteger(descript, period.Flag ? 1 : 0, 1, EncodeDate(1900, 1, 1),
                                          EncodeDate(2095, 12, 7));
        return true;
    } catch (const EAbort&) {
        // An abort ends the input silently, unlike the errors below.
        return false;
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

void RegisterPeriodClass()
{
    AddClass(QStringLiteral("BP_Period"), new H_BP_Period);
}
