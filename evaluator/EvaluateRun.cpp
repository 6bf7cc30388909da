// The executor of TEvaluate: runs a postfix program on a stack of values.
// The conditional runs only the branch it takes; everything else is
// computed once, operands before their operation.
#include "evaluator/Evaluate.h"

#include "common/TextUtils.h"

namespace {
const QString kRunFailure = QStringLiteral("Сбой при вычислении выражения");

Calc_Value LogicalValue(bool value)
{
    Calc_Value result;
    result.SetBool(value);
    result.SetType(evLogical);
    return result;
}

// Order of two values read as the given type mark; false for a mark that has
// no order.
bool OrderOf(quint8 type, const Number_Value& a, const Number_Value& b, int& order)
{
    switch (type) {
    case evNumber: {
        const double x = a.AsFloat();
        const double y = b.AsFloat();
        order = x < y ? -1 : (x > y ? 1 : 0);
        return true;
    }
    case evText:
        order = CompareTextBytes(a.AsString(), b.AsString());
        return true;
    case evDate: {
        const TNullDate x = a.AsDate();
        const TNullDate y = b.AsDate();
        order = x < y ? -1 : (x > y ? 1 : 0);
        return true;
    }
    default:
        return false;
    }
}
}  // namespace

TEvError TEvaluate::Execute(TPolList& program)
{
    const std::size_t base = m_stack.size();
    // A program of someone else's may go before the evaluator: the name of
    // its last item is kept as a copy.
    struct TOwnName {
        TEvaluate& ev;
        bool own;
        ~TOwnName()
        {
            if (!own && ev.m_runName)
                ev.SetName(QString(*ev.m_runName));
        }
    } ownName{*this, &program == m_program.get()};
    try {
        RunProgram(program);
        if (m_stack.size() != base + 1) {
            m_stack.erase(m_stack.begin() + std::ptrdiff_t(std::min(base, m_stack.size())), m_stack.end());
            return TEvError(1029, 0, this);
        }
        // Taken over by the target: a formula function hands it on.
        Number_Value* target = m_resultTarget ? std::exchange(m_resultTarget, nullptr) : &m_result;
        *target = std::move(m_stack.back());
        m_stack.pop_back();
        return TEvError();
    } catch (const TEvError& error) {
        m_stack.erase(m_stack.begin() + std::ptrdiff_t(std::min(base, m_stack.size())), m_stack.end());
        return error;
    } catch (const Exception& e) {
        m_stack.erase(m_stack.begin() + std::ptrdiff_t(std::min(base, m_stack.size())), m_stack.end());
        return TEvError(e.Message(), -1, -1, QString());
    } catch (...) {
        m_stack.erase(m_stack.begin() + std::ptrdiff_t(std::min(base, m_stack.size())), m_stack.end());
        return TEvError(kRunFailure, -1, -1, QString());
    }
}

void TEvaluate::RunProgram(TPolList& program)
{
    static const Number_Value noOperand;
    const std::size_t base = m_stack.size();
    // Takes the top value; a program that leaves too few is broken.
    auto pop = [&]() {
        if (m_stack.size() <= base)
            throw TEvError(1029, 0, this);
        Calc_Value top = std::move(m_stack.back());
        m_stack.pop_back();
        return top;
    };
    auto top = [&]() -> Calc_Value& {
        if (m_stack.size() <= base)
            throw TEvError(1029, 0, this);
        return m_stack.back();
    };
    const int count = program.Count();
    for (int i = 0; i < count; ++i) {
        TPolItem& item = *program.Items(i);
        switch (item.Kind) {
        case pkPush:
            m_stack.emplace_back(item.Value);
            break;
        case opAdd:
        case opSub:
        case opMul:
        case opDiv:
        case opMod:
        case opLess:
        case opGreater:
        case opLessEq:
        case opGreaterEq:
        case opEqual:
        case opNotEqual:
        case opAnd:
        case opOr: {
            const Calc_Value right = pop();
            Calc_Value& left = top();
            left = ApplyOperation(item.Kind, left, right);
            break;
        }
        case opNeg:
        case opNot: {
            Calc_Value& operand = top();
            operand = ApplyOperation(item.Kind, noOperand, operand);
            break;
        }
        case pkEmptyItem: {
            SetRunName(item.Name);
            const Calc_Value x = pop();
            bool empty = false;
            switch (x.GetType()) {
            case evNumber:
                empty = x.AsFloat() == 0;
                break;
            case evText:
                empty = IsEmptyValue(x.AsString());
                break;
            case evDate:
                empty = x.AsDate().IsNull();
                break;
            default:
                throw TEvError(1028, x.GetPosition(), this);
            }
            m_stack.push_back(LogicalValue(empty));
            break;
        }
        case pkMin:
        case pkMax: {
            SetRunName(item.Name);
            Calc_Value second = pop();
            const Calc_Value first = pop();
            int order = 0;
            if (!OrderOf(second.GetType(), first, second, order))
                throw TEvError(1028, second.GetPosition(), this);
            if ((item.Kind == pkMin && order < 0) || (item.Kind == pkMax && order > 0))
                second.SetValue(first.Holder());
            m_stack.push_back(std::move(second));
            break;
        }
        case pkIifBranch: {
            if (i + 2 >= count || !item.SubProgram || !program.Items(i + 1)->SubProgram)
                throw TEvError(kRunFailure, -1, -1, QString());
            TPolItem& other = *program.Items(i + 1);
            SetRunName(program.Items(i + 2)->Name);
            const Calc_Value condition = pop();
            TPolList& branch = condition.AsBool() ? *item.SubProgram : *other.SubProgram;
            const std::size_t before = m_stack.size();
            RunProgram(branch);
            if (m_stack.size() != before + 1)
                throw TEvError(1029, 0, this);
            m_result = m_stack.back();
            m_stack.back().SetWidth(Calc_Value::NoWidth);
            i += 2;
            break;
        }
        case pkCall:
        case pkLateCall:
            RunCall(item);
            break;
        default:
            throw TEvError(kRunFailure, -1, -1, QString());
        }
    }
}

void TEvaluate::RunCall(TPolItem& item)
{
    SetRunName(item.Name);
    if (!item.Id) {
        // Bound at the first run; later runs of a kept program reuse it.
        item.Id = m_ids.FindId(item.Name);
        if (!item.Id)
            Fail(1013);
    }
    TEvId* id = item.Id;
    const int n = item.ArgCount;
    const int declared = id->GetArgCount();
    if (m_stack.size() < std::size_t(n))
        throw TEvError(1029, 0, this);
    // A late-bound call may give fewer values than declared; the rest count
    // as left empty, so that the function always gets all it declares.
    TEvCallArgs args(0, id, this);
    // A name without arguments needs no argument block.
    const bool withArguments = n > 0 || declared > 0;
    if (withArguments) {
        if (!m_argBlocks.empty()) {
            args.Values = std::move(m_argBlocks.back());
            m_argBlocks.pop_back();
        }
        std::vector<Calc_Value>& values = args.Values;
        values.reserve(std::size_t(std::max(n, declared)));
        const auto first = m_stack.end() - n;
        values.insert(values.end(), std::make_move_iterator(first), std::make_move_iterator(m_stack.end()));
        m_stack.erase(first, m_stack.end());
        // Checked from the last value to the first, as they leave the stack.
        const bool convert = item.Kind == pkLateCall;
        for (int i = n - 1; i >= 0; --i) {
            Calc_Value& x = values[std::size_t(i)];
            if (i == n - 1 && declared < n)
                throw TEvError(1027, x.GetPosition(), this);
            PrepareArgument(x, id->GetArg(i), convert);
        }
        for (int i = n; i < declared; ++i) {
            Calc_Value& x = values.emplace_back();
            x.SetType(evEmptyArg);
            PrepareArgument(x, id->GetArg(i), false);
        }
    }
    Calc_Value result;
    id->Calculate(result, args, m_depth + 1, this);
    result.SetType(id->GetType());
    m_stack.push_back(std::move(result));
    if (withArguments) {
        args.Values.clear();
        m_argBlocks.push_back(std::move(args.Values));
    }
}

void TEvaluate::PrepareArgument(Calc_Value& x, const TEvCallArg& declared, bool convertText)
{
    if (x.GetType() == evEmptyArg) {
        if (declared.GetFlags() & TEvCallArg::MayOmit) {
            x.SetOmitted(true);
        } else {
            if (IsEmptyValue(declared.GetDefaultText()))
                throw TEvError(1044, x.GetPosition(), this);
            x.SetString(declared.GetDefaultText());
            x.SetType(evDefaultText);
        }
    }
    if (x.IsOmitted())
        return;
    const int position = x.GetPosition();
    if (x.GetType() == evDefaultText) {
        // Defaults see no scopes but the program-wide ones.
        TEvaluate inner(m_depth + 1);
        const TEvError error = inner.Evaluate(x.AsString());
        if (error.Code != 0)
            throw TEvError(error.Code, position, this);
        x = Calc_Value(inner.GetResult());
        x.SetPosition(position);
    } else if (convertText && x.GetType() == evNone) {
        // Texts of a late-bound qualifier list take the declared type on
        // every run, not only the first.
        try {
            x = Calc_Value(ConvertArgText(x.AsString(), declared));
        } catch (TEvError& error) {
            error.Position = position;
            throw;
        }
        x.SetPosition(position);
    }
    if (x.IsStar()) {
        if (!(declared.GetFlags() & TEvCallArg::AcceptsStar))
            throw TEvError(1078, position, this);
        x.SetType(declared.GetType());
        return;
    }
    if (declared.GetType() != x.GetType())
        throw TEvError(1028, position, this);
}
