// The statements of the procedure language, run from the token list.
#include "procedures/BPPrg.h"

#include <algorithm>

namespace {
// Linear search, meant for the short token lists given in the calls below.
bool Among(quint8 code, std::initializer_list<quint8> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The end of the text counts as a line end, so the last line of a procedure needs no line break
// after it.
bool IsRunLineEnd(quint8 code)
{
    return code == lexEndOfLine || code == lexEndOfText;
}
}  // namespace

// Starts on the first token of a statement and leaves m_code on the token after it, which RunBlock
// then checks. A blank line returns at once without moving on.
void BPPrg::ExecuteStatement()
{
    switch (m_code) {
    case lexEndOfLine:
    case lexEndOfText:
        return;
    case lexName:
    case lexVariable:
    case lexProperty: {
        // Kept before Resolve() runs, so that the tests below use the kind the token had on entry.
        const quint8 code = m_code;
        if (code == lexVariable && Token().Link)
            return VariableAssignment(Token().Variable());
        const TResolved found = Resolve();
        if (found.Function)
            return ProcedureCall(found.Function, found.Owner);
        if (found.Property)
            return PropertyAssignment(found.Property, found.Owner);
        // Nothing to assign to: a property token that gave no property, or the name of a class.
        // Any other name goes on as a variable, and a null one is created by the assignment.
        if (code == lexProperty || found.Class)
            throw FuncSyntaxError();
        return VariableAssignment(found.Variable);
    }
    case lexFunction:
        if (!Token().Link)
            throw FuncSyntaxError();
        return ProcedureCall(Token().Function(), this);
    case lexFor:
        return ForLoop();
    case lexWhile:
        return WhileLoop(lexWhile, lexWend, true, m_main);
    case lexDo:
        // The next token tells the two loops apart without moving. A condition straight after "do"
        // is tested before the body; otherwise it stands after "loop". The extra 1 points
        // WhileLoop at "while" or "until" instead of "do".
        if (Token(1).Code == lexWhile || Token(1).Code == lexUntil)
            return WhileLoop(lexDo, lexLoop, Token(1).Code == lexWhile, m_main + 1);
        return DoLoop();
    case lexIf:
        return IfStatement();
    case lexSelect:
        return SelectStatement();
    case lexUse:
        return UseStatement();
    default:
        throw FuncSyntaxError();
    }
}

// A null variable means the name is not known yet, and the value is then stored under its
// spelling. The spelling has to be read before Next(), while the name is still the current token.
void BPPrg::VariableAssignment(TVariable* variable)
{
    const QString spelling = Token().Value.AsString();
    Next();
    xVar key;
    bool keyed = false;
    if (m_code == lexBracket) {
        BracketKey(key);
        Next();
        // A key that comes out unassigned counts as no key, and the whole variable is replaced.
        keyed = key.IsAssigned();
    }
    if (m_code != lexEqual)
        throw FuncSyntaxError();
    Next();
    xVar value;
    // The right side is worked out before the variable is written, so "x = x + 1" reads the old x.
    Expression(value);
    if (keyed) {
        if (variable) {
            variable->Value.SetItem(key, value);
        } else {
            // With no variable to hold the item, a new value receives it first and is then stored
            // under the name.
            xVar array;
            array.SetItem(key, value);
            SetVariable(this, spelling, array);
        }
    } else if (variable) {
        variable->Value.Assign(value);
    } else {
        SetVariable(this, spelling, value);
    }
}

void BPPrg::PropertyAssignment(TProperty* property, TClsObject* owner)
{
    if (Next() != lexEqual)
        throw FuncSyntaxError();
    Next();
    xVar value;
    Expression(value);
    // Checked before SetValue, so that stray tokens after the value raise while the property is
    // still unchanged.
    if (!IsRunLineEnd(m_code))
        throw FuncSyntaxError();
    property->SetValue(owner, value);
}

void BPPrg::ProcedureCall(TFunction* function, TClsObject* owner)
{
    TValueList args;
    CallArguments(function, args);
    function->CallExecute(args, owner);
}

void BPPrg::SkipBlankLines()
{
    while (m_code == lexEndOfLine)
        Next();
}

// To the first token of the next line that is not blank.
void BPPrg::NextLine()
{
    while (!IsRunLineEnd(m_code))
        Next();
    SkipBlankLines();
}

// The name after "next" may be left out. If given, it must be the loop's own, in any case of
// letters: "next I" closes "for i", while "next j" raises.
void BPPrg::CheckNextName(const QString& loopVariable)
{
    if (m_code == lexName || m_code == lexVariable) {
        if (Token().Value.AsString().compare(loopVariable, Qt::CaseInsensitive) != 0)
            throw FuncEndNotFoundError();
        Next();
    }
    if (!IsRunLineEnd(m_code))
        throw FuncSyntaxError();
}

// Start, limit and step are worked out once, before the first pass, so changes the body makes to
// their operands do not alter the loop. The test comes before each pass and includes the limit:
// "for i = 1 to 3" runs for 1, 2 and 3 and leaves i at 4.
void BPPrg::ForLoop()
{
    Next();
    TVariable* variable = nullptr;
    const QString name = Token().Value.AsString();
    if (m_code == lexName) {
        // The variable must exist before FindVariable can return the one that serves as counter.
        SetVariable(this, name, xVar(0));
        variable = FindVariable(name);
        Rewrite(lexVariable, variable);
    } else if (m_code == lexVariable) {
        variable = Token().Link ? Token().Variable() : ResolveSpelling(name).Variable;
    }
    if (!variable)
        throw FuncSyntaxError();
    if (Next() != lexEqual)
        throw FuncSyntaxError();
    Next();
    xVar start;
    Expression(start);
    variable->Value.Assign(start);
    if (m_code != lexTo && m_code != lexDownTo)
        throw FuncSyntaxError();
    const bool down = m_code == lexDownTo;
    Next();
    xVar limit;
    Expression(limit);
    xVar step(1);
    if (m_code == lexStep) {
        Next();
        Expression(step);
    }
    if (m_code != lexEndOfLine)
        throw FuncSyntaxError();
    Next();
    // Each pass returns here, to the first token after the header line.
    const TPos body = SavePos();
    TPos after{};
    int passes = 0;
    for (;;) {
        if (down ? variable->Value.Less(limit) : variable->Value.Greater(limit))
            break;
        ++passes;
        RestorePos(body);
        RunBlock({lexNext}, false, true);
        Next();
        CheckNextName(name);
        // Taken behind "next" and its name, where execution goes on once the test fails.
        after = SavePos();
        if (down)
            variable->Value.Subtract(step);
        else
            variable->Value.Add(step);
    }
    if (passes > 0) {
        RestorePos(after);
        return;
    }
    // With no pass made, "next" has not been reached and must be searched for. Only the first
    // token of each line is looked at; an inner "for" raises the depth to 2 and its "next" brings
    // it back to 1.
    RestorePos(body);
    SkipBlankLines();
    int depth = 1;
    for (;;) {
        if (m_code == lexEndOfText)
            throw FuncEndNotFoundError();
        if (m_code == lexFor)
            ++depth;
        else if (m_code == lexNext && --depth == 0)
            break;
        NextLine();
    }
    Next();
    CheckNextName(name);
}

// "while" … "wend" and "do while|until" … "loop": the condition stands
// after the token at conditionAt.
void BPPrg::WhileLoop(quint8 opening, quint8 closing, bool continueWhen, int conditionAt)
{
    // Stands on the token before the condition, so that RestorePos and Next() begin the condition
    // afresh for every pass.
    const TPos condition{false, -1, conditionAt, Token(conditionAt - m_main).Code};
    TPos after{};
    int passes = 0;
    for (;;) {
        RestorePos(condition);
        if (IsRunLineEnd(Next()))
            throw FuncSyntaxError();
        xVar value;
        Expression(value);
        // "while" continues on true, "until" on false.
        if (value.AsBool() != continueWhen)
            break;
        if (m_code != lexEndOfLine)
            throw FuncSyntaxError();
        ++passes;
        RunBlock({closing}, false);
        if (!IsRunLineEnd(Next()))
            throw FuncSyntaxError();
        after = SavePos();
    }
    if (passes > 0) {
        RestorePos(after);
        return;
    }
    // The body never ran, so its end is found by counting the openings and closings that begin a
    // line. A "do while" line begins with "do" and therefore does not count as an inner "while".
    NextLine();
    int depth = 1;
    for (;;) {
        if (m_code == lexEndOfText)
            throw FuncSyntaxError();
        if (m_code == opening)
            ++depth;
        else if (m_code == closing && --depth == 0)
            break;
        NextLine();
    }
    Next();
}

// The condition follows "loop", so the body runs at least once. When the loop ends, m_code already
// stands behind the condition and no position has to be restored.
void BPPrg::DoLoop()
{
    Next();
    const TPos body = SavePos();
    for (;;) {
        RestorePos(body);
        RunBlock({lexLoop}, false, true);
        Next();
        if (m_code != lexWhile && m_code != lexUntil)
            throw FuncSyntaxError();
        const bool stopWhen = m_code == lexUntil;
        if (IsRunLineEnd(Next()))
            throw FuncSyntaxError();
        xVar value;
        Expression(value);
        if (value.AsBool() == stopWhen)
            return;
    }
}

// Leaves the stop token current for the caller to handle. With inlineStops a stop may also follow
// a statement on the same line, as "else" and "end" do in "if a then b = 1 else b = 2 end";
// without it, a stop must begin a line.
void BPPrg::RunBlock(std::initializer_list<quint8> stops, bool inlineStops, bool endOfTextIsEndOfLoop)
{
    for (;;) {
        SkipBlankLines();
        if (m_code == lexEndOfText) {
            if (endOfTextIsEndOfLoop)
                throw FuncEndNotFoundError();
            throw FuncSyntaxError();
        }
        if (Among(m_code, stops))
            return;
        ExecuteStatement();
        if (inlineStops && Among(m_code, stops))
            return;
        if (m_code != lexEndOfLine)
            throw FuncSyntaxError();
    }
}

// Goes token by token rather than by lines, so one-line blocks are counted too. It returns on the
// "end" of the current block, or on a stop token at depth 1; an empty list leaves only that "end".
void BPPrg::SkipBlock(std::initializer_list<quint8> stops)
{
    int depth = 1;
    bool afterEnd = false;
    for (;; Next()) {
        const quint8 code = m_code;
        if (code == lexEndOfText)
            throw FuncSyntaxError();
        // The "if" of "end if" closes a block and must not open another. A line end between the
        // two clears afterEnd, so an "if" on the next line does count.
        if ((code == lexIf || code == lexSelect) && !afterEnd) {
            ++depth;
        } else if (code == lexEnd) {
            if (--depth == 0)
                return;
        } else if (depth == 1 && Among(code, stops)) {
            return;
        }
        afterEnd = code == lexEnd;
    }
}

void BPPrg::IfStatement()
{
    if (IsRunLineEnd(Next()))
        throw FuncSyntaxError();
    xVar condition;
    Expression(condition);
    // "then" may stand on a later line than the condition.
    SkipBlankLines();
    if (m_code != lexThen && m_code != lexElse)
        RaiseFuncError(QStringLiteral("Необходим оператор THEN или ELSE"));
    const bool truth = condition.AsBool();
    if (m_code == lexThen) {
        Next();
        if (truth)
            RunBlock({lexElse, lexEnd}, true);
        else
            SkipBlock({lexElse});
    }
    // The first branch stopped either here or on "end". A true condition now skips this branch, a
    // false one runs it; both ways lead to the closing "end".
    if (m_code == lexElse) {
        Next();
        if (truth)
            SkipBlock({});
        else
            RunBlock({lexEnd}, true);
    }
    // Passes "end" and the optional "if" after it.
    if (Next() == lexIf)
        Next();
}

void BPPrg::SelectStatement()
{
    if (Next() == lexCase)
        Next();
    if (IsRunLineEnd(m_code))
        throw FuncSyntaxError();
    xVar selector;
    Expression(selector);
    if (m_code != lexEndOfLine)
        throw FuncSyntaxError();
    // Clauses are tried in order and the first match ends the search. "default" matches wherever
    // it stands, so the clauses after it are not tried.
    for (;;) {
        SkipBlankLines();
        bool matches = false;
        if (m_code == lexEnd) {
            break;
        } else if (m_code == lexCase) {
            Next();
            xVar value;
            if (m_code == lexIs) {
                Next();
                // After "case is" the selector is handed to the expression, and the result itself
                // decides the match.
                Expression(value, &selector);
                matches = value.AsBool();
            } else {
                Expression(value);
                matches = selector.Equal(value);
            }
            if (m_code != lexEndOfLine)
                throw FuncSyntaxError();
        } else if (m_code == lexDefault) {
            Next();
            matches = true;
        } else {
            throw FuncSyntaxError();
        }
        if (matches) {
            RunBlock({lexCase, lexDefault, lexEnd}, false);
            // The block may have stopped at the next clause; the rest is skipped, so one clause at
            // most runs.
            if (m_code != lexEnd)
                SkipBlock({});
            break;
        }
        // A clause that does not match: blocks inside are counted as in a
        // skipped "if" branch, so a one-line "if … end" keeps the count.
        SkipBlock({lexCase, lexDefault});
    }
    if (Next() == lexSelect)
        Next();
}

void BPPrg::UseStatement()
{
    if (IsRunLineEnd(Next()))
        throw FuncSyntaxError();
    xVar value;
    Primary(value);
    // Taken before anything is stored, so an error raised here leaves "UsedObject" and m_current
    // as they were.
    PBPObject object = value.AsObject();
    SetVariable(this, QStringLiteral("UsedObject"), value);
    m_current = object;
    m_useObject = true;
}
