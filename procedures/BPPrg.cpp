/*
 * Takes one procedure from its text to the end of its run: predefined variables, token list,
 * cursor and run loop. Prepare turns the lines into tokens, then RunProgram walks them with Next
 * and hands the start of a statement to ExecuteStatement. The cursor fields m_main, m_inner,
 * m_inBracket and m_code must agree, and statements and expressions move them too. TRunScope
 * empties the program on every way out, so an error meant for the caller is held back until that
 * is done.
 */
#include "procedures/BPPrg.h"

#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "common/WaitBox.h"
#include "evaluator/Evaluate.h"
#include "procedures/BPGlobals.h"
#include "procedures/BPMesto.h"
#include "screenforms/MasOb.h"

#include <QCoreApplication>

namespace {
// Reads as nothing; cannot be set.
class NothingProp : public TProperty {
public:
    void GetValue(TClsObject*, xVar& result) override { result = xVar(); }
    void SetValue(TClsObject*, const xVar&) override
    {
        RaiseFuncError(QStringLiteral("Значение Nothing не может быть изменено"));
    }
};

class H_BP_M : public TClsHandle {
public:
    H_BP_M() : TClsHandle(QString()) {}
    PBPObject CreateObject(TClsObject*, TValueList&) override { return PBPObject(new BP_M); }
};

// Where the cursor stands when the index runs past a list.
LexElem& EndToken(quint8 code)
{
    static LexElem endOfLine;
    static LexElem endOfText = [] {
        LexElem elem;
        elem.Code = lexEndOfText;
        return elem;
    }();
    // Both elements are static and handed out by writable reference, so each call sets them back
    // before returning one.
    endOfLine.Code = lexEndOfLine;
    endOfLine.Link = nullptr;
    endOfText.Code = lexEndOfText;
    endOfText.Link = nullptr;
    return code == lexEndOfText ? endOfText : endOfLine;
}
}  // namespace

void RegisterClassM()
{
    AddClass(QStringLiteral("M"), new H_BP_M);
}

BPPrg::BPPrg() : m_evaluator(std::make_unique<TEvaluate>())
{
    SetOwnerProgram(this);
    m_evaluator->UseTabTran(true);
    MakePredefined(nullptr);
}

BPPrg::BPPrg(const QString& text, void* usedObject, bool useObject, TMasOb* places)
    : m_useObject(useObject), m_places(places), m_evaluator(std::make_unique<TEvaluate>())
{
    SetOwnerProgram(this);
    m_evaluator->UseTabTran(true);
    MakePredefined(usedObject);
    if (places) {
        m_placesAlive = places->LifeToken();
        AddMestoObjects(*this, *places);
        m_evaluator->AddIds(places->CreateEvIds(true), true, true);
    }
    QStringList lines;
    SplitText(text, lines, QStringLiteral("\n"));
    Prepare(lines);
}

BPPrg::~BPPrg()
{
    // Objects and variables are let go here, ahead of the automatic destruction of the members, so
    // the program is already empty when ProgramDestroyed hears of it.
    m_current.Release();
    m_keep.Release();
    Variables().Clear();
    Properties().Clear();
    m_mObject.Release();
    ProgramDestroyed(this);
}

void BPPrg::MakePredefined(void* usedObject)
{
    m_mObject = PBPObject(new BP_M);
    SetVariable(this, QStringLiteral("UsedVars"), xVar(m_mObject));
    // The used object becomes both a variable and the current object, so its members can also be
    // named without a prefix when m_useObject is set.
    IUsedObjectMaker* maker = usedObject ? TService<IUsedObjectMaker>::Find() : nullptr;
    if (maker) {
        const PBPObject used = maker->Call(*this, usedObject);
        SetVariable(this, QStringLiteral("UsedObject"), xVar(used));
        m_current = used;
    }
    SetVariable(this, QStringLiteral("@ArgCount"), xVar(0));
}

void BPPrg::Prepare(const QStringList& lines)
{
    m_tokens.Clear();
    ResultText = QStringLiteral("0");
    m_inBracket = false;
    // One before the first token, so that the first Next lands on index 0.
    m_main = -1;
    m_code = lexEndOfLine;
    TokenizeLines(lines, m_tokens);
    // A run ends by clearing the properties, so preparing has to add this one again.
    AddProperty(this, QStringLiteral("Nothing"), new NothingProp);
}

void BPPrg::OwnedObjectDestroyed(TClsObject* object)
{
    if (m_current.Get() == object)
        m_current.Release();
}

// ---------------------------------------------------------------- cursor

LexList* BPPrg::InnerList() const
{
    return m_main >= 0 && m_main < m_tokens.Count() ? m_tokens[m_main]->Inner.get() : nullptr;
}

quint8 BPPrg::Next()
{
    if (m_inBracket) {
        const LexList* inner = InnerList();
        const int count = inner ? inner->Count() : 0;
        if (m_inner + 1 < count)
            m_code = (*inner)[++m_inner]->Code;
        else {
            // Parking on count is what TBracketScope::AtEnd tests. With 3 inner tokens, Next from
            // index 2 gives 3, and further calls stay there.
            m_inner = count;
            m_code = lexEndOfLine;
        }
        return m_code;
    }
    if (m_main + 1 < m_tokens.Count())
        m_code = m_tokens[++m_main]->Code;
    else {
        m_main = m_tokens.Count();
        m_code = lexEndOfText;
    }
    return m_code;
}

quint8 BPPrg::Prev()
{
    if (m_inBracket) {
        const LexList* inner = InnerList();
        // On the first token the index stays put and only m_code turns into the end code.
        if (m_inner > 0 && inner)
            m_code = (*inner)[--m_inner]->Code;
        else
            m_code = lexEndOfLine;
        return m_code;
    }
    if (m_main > 0)
        m_code = m_tokens[--m_main]->Code;
    else
        m_code = lexEndOfText;
    return m_code;
}

LexElem& BPPrg::Token(int offset) const
{
    if (m_inBracket) {
        const LexList* inner = InnerList();
        // Looking ahead inside a bracket stops at the bracket's end and does not see the main list
        // behind it.
        const int at = m_inner + offset;
        if (inner && at >= 0 && at < inner->Count())
            return *(*inner)[at];
        return EndToken(lexEndOfLine);
    }
    const int at = m_main + offset;
    if (at >= 0 && at < m_tokens.Count())
        return *m_tokens[at];
    return EndToken(lexEndOfText);
}

void BPPrg::Rewrite(quint8 code, void* link)
{
    // The end tokens belong to no list and are shared between programs, so nothing may be stored
    // in them.
    LexElem& elem = Token();
    if (&elem == &EndToken(lexEndOfLine) || &elem == &EndToken(lexEndOfText))
        return;
    elem.Code = code;
    elem.Link = link;
    m_code = code;
}

void BPPrg::RestorePos(const TPos& pos)
{
    m_inBracket = pos.InBracket;
    m_inner = pos.Inner;
    m_main = pos.Main;
    m_code = pos.Code;
}

int BPPrg::CurrentLine() const
{
    if (m_tokens.Count() == 0)
        return 1;
    // Past the end m_main equals the count: with 10 tokens, 10 becomes 9 and the last token's line
    // is reported.
    const int at = qBound(0, m_main, m_tokens.Count() - 1);
    return m_tokens[at]->Line;
}

// ---------------------------------------------------------------- run loop

// Marks the program running for the run and makes the cleanup on every way out.
class BPPrg::TRunScope {
public:
    TRunScope(BPPrg& program, bool waitShown) : m_program(program), m_waitShown(waitShown)
    {
        m_program.m_running = true;
    }
    ~TRunScope()
    {
        m_program.m_inBracket = false;
        m_program.m_current.Release();
        m_program.m_keep.Release();
        m_program.Properties().Clear();
        m_program.Variables().Clear();
        m_program.m_mObject.Release();
        // Only a wait window that appeared during the run is closed; one the caller had open
        // stays.
        if (!m_waitShown && IsWaitWindowShown())
            WaitMessage(QString(), WAIT_MESSAGE, true);
        // Cleared last, so a handler reached during this cleanup still finds the program busy.
        m_program.m_running = false;
    }
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;

private:
    BPPrg& m_program;
    bool m_waitShown;
};

// Other handlers run while the wait window lets events through, and library
// functions may close forms: when the form whose places the procedure works
// on is gone, the procedure ends quietly.
void BPPrg::CheckAlive() const
{
    // A program without places has an empty weak_ptr, which also counts as expired, hence the test
    // of m_places.
    if (m_places && m_placesAlive.expired())
        throw EAbort();
}

int BPPrg::RunProgram(const QStringList* lines)
{
    // A program is never entered again while it runs (an event handler
    // reached through the wait window, say).
    if (m_running)
        throw EAbort();
    const bool waitShown = IsWaitWindowShown();
    int result = 0;
    // Holds the error until TRunScope has cleaned up; it is rethrown after the inner block.
    std::exception_ptr kept;
    {
        TRunScope scope(*this, waitShown);
        try {
            if (lines)
                Prepare(*lines);
            while (Next() == lexEndOfLine) {
            }
            if (m_code == lexEndOfText) {
                ShowMessageBox(QStringLiteral("В процедуре отсутствуют операторы"), QString(), MB_OK);
            } else {
                while (m_code != lexEndOfText) {
                    // A handler run here may close the form, so CheckAlive follows before the
                    // statement touches any places.
                    if (waitShown && QCoreApplication::instance())
                        QCoreApplication::processEvents();
                    CheckAlive();
                    ExecuteStatement();
                    // A statement must use up its whole line; tokens left over are a syntax error.
                    if (m_code != lexEndOfLine && m_code != lexEndOfText)
                        throw FuncSyntaxError();
                    if (m_code != lexEndOfText)
                        Next();
                }
            }
        } catch (const EAbort&) {
            result = 0;
        } catch (const std::exception& error) {
            const auto* own = dynamic_cast<const FuncError*>(&error);
            // The line carried by the error wins; without one the cursor's position tells where
            // the run stopped.
            const int line = own && own->Line() >= 0 ? own->Line() : CurrentLine();
            // Must be asked before the scope ends, because its destructor clears the variables.
            if (FindVariable(QStringLiteral("@Arg"))) {
                ErrorLine = line;
                kept = std::current_exception();
            } else {
                // The wait window goes away while the message is up. The caller's is shown again
                // afterwards, one opened by the procedure is not.
                if (waitShown)
                    HideWaitWindow();
                else
                    WaitMessage(QString(), WAIT_MESSAGE, true);
                ShowMessageBox(FormatBPError(Name, error, line), QString(), MB_OK);
                if (waitShown)
                    ShowWaitWindow(true);
                result = line;
            }
        }
    }
    if (kept)
        std::rethrow_exception(kept);
    return result;
}
