#pragma once
// One business procedure ready to run: its tokens, the cursor that walks
// them, its variables and its own formula evaluator. The program is itself an
// object of the language: its variables are the procedure's variables, its
// one property is "Nothing".
//
// There is no compilation: statements run straight from the token list each
// time the cursor reaches them, and blocks are found by scanning forward
// while counting the keywords that open and close them. A name is looked up
// once and its token rewritten to what it found, so loops skip the lookup.
#include "common/Service.h"
#include "procedures/BPLexer.h"
#include "procedures/BPObject.h"

#include <QStringList>

#include <functional>
#include <memory>

class TEvaluate;
class TEvIds;
class TMasOb;
class BPPrg;

// The program's object of class "M": procedure text reads and writes its
// variables as M.name.
class BP_M : public TClsObject {
public:
    QString GetTypeName() const override { return QStringLiteral("M"); }
};

// Makes the "UsedObject" of a program from the caller's platform object (a
// component or a data set); the used-object library lends it. Without one a
// program has no "UsedObject".
class IUsedObjectMaker : public IHook<PBPObject, BPPrg& /*program*/, void* /*usedObject*/> {
public:
    static QString ServiceName() { return QStringLiteral("Объект UsedObject процедуры"); }
    static constexpr bool Optional = true;
};

class BPPrg : public TClsObject {
public:
    // No text: the lines come with RunProgram.
    BPPrg();
    // Prepares the text at once; a lexer error reaches the caller. The common
    // places are not owned and must outlive the run.
    BPPrg(const QString& text, void* usedObject, bool useObject, TMasOb* places);
    ~BPPrg() override;

    QString GetTypeName() const override { return QStringLiteral("BPPrg"); }

    // Tokenises the lines afresh and puts the cursor before the first token.
    void Prepare(const QStringList& lines);
    // Runs the program (preparing the lines first when given): 0 after a
    // complete run or a silent abort, else the line of the error it showed.
    // With "@Arg" set the error is raised to the caller instead, its line in
    // ErrorLine. Afterwards the program holds no variables.
    int RunProgram(const QStringList* lines = nullptr);

    TEvaluate& Evaluator() { return *m_evaluator; }
    TMasOb* Places() const { return m_places; }
    TClsObject* CurrentObject() const { return m_current.Get(); }
    BP_M* MObject() const { return static_cast<BP_M*>(m_mObject.Get()); }

    QString Name;                              // for messages; the catalogue sets the alias
    QString ResultText = QStringLiteral("0");  // the outcome of a run
    int ErrorLine = -1;                        // the line of an error passed to the creator

    // Cursor: the inner list of the current bracket while in a bracket, the
    // main list otherwise.
    quint8 Next();
    quint8 Prev();
    quint8 Code() const { return m_code; }
    // The token at the cursor plus the offset; an end token outside the list.
    LexElem& Token(int offset = 0) const;
    void Rewrite(quint8 code, void* link);
    int TokenCount() const { return m_tokens.Count(); }

protected:
    void OwnedObjectDestroyed(TClsObject* object) override;

private:
    struct TPos {
        bool InBracket;
        int Inner;
        int Main;
        quint8 Code;
    };
    // What a name stands for: at most one member, and the object it belongs to.
    struct TResolved {
        TClsObject* Owner = nullptr;
        TFunction* Function = nullptr;
        TClsHandle* Class = nullptr;
        TVariable* Variable = nullptr;
        TProperty* Property = nullptr;
        bool Nothing() const { return !Function && !Class && !Variable && !Property; }
    };
    class TBracketScope;
    class TRunScope;

    void MakePredefined(void* usedObject);
    TPos SavePos() const { return {m_inBracket, m_inner, m_main, m_code}; }
    void RestorePos(const TPos& pos);
    LexList* InnerList() const;
    int CurrentLine() const;
    void CheckAlive() const;

    // Statements.
    void ExecuteStatement();
    void VariableAssignment(TVariable* variable);
    void PropertyAssignment(TProperty* property, TClsObject* owner);
    void ProcedureCall(TFunction* function, TClsObject* owner);
    void ForLoop();
    void WhileLoop(quint8 opening, quint8 closing, bool continueWhen, int conditionAt);
    void DoLoop();
    void IfStatement();
    void SelectStatement();
    void UseStatement();
    // Runs statements until one of the stop codes opens a line (or, with
    // inline, follows a statement directly); fails at the end of the text.
    void RunBlock(std::initializer_list<quint8> stops, bool inlineStops, bool endOfTextIsEndOfLoop = false);
    // Skips to the keyword closing the block, counting every token: "if" and
    // "select" open, "end" closes (taking an "if" or "select" right after
    // it). Stops also at a stop code on depth 1.
    void SkipBlock(std::initializer_list<quint8> stops);
    // Skips a loop body, looking only at the first token of each line.
    void SkipLoopBody(quint8 opening, quint8 closing);
    void SkipBlankLines();
    void NextLine();
    void CheckNextName(const QString& loopVariable);

    // Expressions.
    void Expression(xVar& result, const xVar* first = nullptr);
    void Primary(xVar& result);
    void Indexing(xVar& value);
    void BracketKey(xVar& key);
    void Exist(xVar& result);
    void NameValue(xVar& result);
    void FormulaName(const QString& spelling, xVar& result);
    void TranslatorCall(const QString& spelling, xVar& result);
    void Calculate(const QString& formula, xVar& result);
    void CallForValue(TFunction* function, TClsObject* owner, xVar& result);
    void CallArguments(TFunction* function, TValueList& args);
    void ParseArguments(TValueList& args);
    void Argument(TValueList& args);
    // Resolves the name token at the cursor, rewriting it when that helps
    // the next pass.
    TResolved Resolve();
    TResolved ResolveSpelling(const QString& spelling);
    TResolved ResolveDotted(const QString& spelling);
    static void LookUpMember(TClsObject* object, const QString& name, TResolved& found);

    bool m_inBracket = false;
    int m_inner = -1;
    bool m_useObject = true;
    PBPObject m_current;
    // The object a dotted name led to last, alive while its member is used.
    PBPObject m_keep;
    quint8 m_code = lexEndOfLine;
    LexList m_tokens{true};
    int m_main = -1;
    PBPObject m_mObject;
    TMasOb* m_places = nullptr;
    std::weak_ptr<const void> m_placesAlive;
    std::unique_ptr<TEvaluate> m_evaluator;
    bool m_running = false;
};

// Registers the class "M"; runs once with the other registrations of the
// language, before the first text is tokenised.
void RegisterClassM();
