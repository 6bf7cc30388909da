#pragma once
// The lexer of the procedure language: turns a procedure text into a flat
// list of tokens once, before the procedure runs. Keywords, global functions
// and classes are recognised here against the global tables, so the
// interpreter dispatches on token codes and never reads the text again.
#include "common/KList.h"
#include "procedures/BPObject.h"

#include <QString>
#include <QStringList>

#include <memory>

class TVariable;
struct LexElem;
using LexList = TTList<LexElem>;

// Token codes.
enum : quint8 {
    lexEndOfLine = 0,
    lexNumber = 2,
    lexName = 3,
    lexFunction = 4,
    lexVariable = 5,
    lexProperty = 6,
    lexClass = 7,
    lexFor = 8,
    lexTo = 9,
    lexDownTo = 10,
    lexStep = 11,
    lexNext = 12,
    lexWhile = 13,
    lexWend = 14,
    lexDo = 15,
    lexLoop = 16,
    lexUntil = 17,
    lexIf = 18,
    lexThen = 19,
    lexElse = 20,
    lexEnd = 21,
    lexSelect = 22,
    lexCase = 23,
    lexIs = 24,
    lexDefault = 25,
    lexUse = 26,
    lexComma = 28,
    lexSemicolon = 29,
    lexString = 30,
    lexOpenParen = 31,
    lexCloseParen = 32,
    lexBracket = 33,
    lexLess = 34,
    lexLessOrEqual = 35,
    lexEqual = 36,
    lexNotEqual = 37,
    lexGreater = 38,
    lexGreaterOrEqual = 39,
    lexPlus = 40,
    lexMinus = 41,
    lexTimes = 42,
    lexDivide = 43,
    lexRemainder = 44,
    lexPower = 45,
    lexNot = 46,
    lexAnd = 47,
    lexOr = 48,
    lexXor = 49,
    lexExist = 50,
    lexEndOfText = 51,
};

// One token: the number of a number constant, the text of a string, the
// spelling of a word or the inner text of a bracket as its value.
struct LexElem {
    quint8 Code = lexEndOfLine;
    xVar Value;
    int Line = 0;
    // The function of code 4, the class handle of code 7, the variable of a
    // name the interpreter rewrote to code 5; not owned.
    void* Link = nullptr;
    // The tokens of a bracket's inner text (code 33); none when that text
    // does not tokenise.
    std::unique_ptr<LexList> Inner;

    TFunction* Function() const { return static_cast<TFunction*>(Link); }
    TClsHandle* ClassHandle() const { return static_cast<TClsHandle*>(Link); }
    TVariable* Variable() const { return static_cast<TVariable*>(Link); }
};

// Reads one token of the text from the 1-based position and moves the
// position past it. Errors carry the given line.
LexElem* Tokenize(const QString& text, int& position, int line);
// Fills the list with every token of the procedure's lines.
void TokenizeLines(const QStringList& lines, LexList& list);
