#pragma once
#include "QtPrinters.h"
// Procedure texts run headless: message boxes caught, and a few global
// functions that let a text show what it computed.
//   Out a, b     records each value with its kind: "i:4", "d:1.5", "s:x",
//                "b:1", "t:<day count>", "e:" (unassigned), "a:<count>", "o:"
//   Echo(v)      records v like Out and returns it
//   Fill x       stores "filled" into its argument
//   Abort        raises the silent abort
#include "common/MessageBox.h"
#include "evaluator/Evaluate.h"
#include "procedures/BPGlobals.h"
#include "procedures/BPMan.h"
#include "procedures/BPPrg.h"
#include "screenforms/MasOb.h"

#include <gtest/gtest.h>

#include <ostream>


inline QStringList& OutLines()
{
    static QStringList lines;
    return lines;
}

inline QString Tagged(const xVar& v)
{
    if (!v.IsAssigned())
        return QStringLiteral("e:");
    if (v.IsInt())
        return QStringLiteral("i:") + v.AsString();
    if (v.IsDouble())
        return QStringLiteral("d:") + QString::number(v.AsDouble());
    if (v.IsString())
        return QStringLiteral("s:") + v.AsString();
    if (v.IsBool())
        return QStringLiteral("b:") + QString::number(int(v.AsBool()));
    if (v.IsDate())
        return QStringLiteral("t:") + QString::number(v.AsDate().Val);
    if (v.IsArray())
        return QStringLiteral("a:") + QString::number(v.Count());
    return QStringLiteral("o:");
}

class TOutFunction : public TFunction {
public:
    TOutFunction() : TFunction(QStringLiteral("Out"), -1) {}
    void Execute(TValueList& args, TClsObject*) override
    {
        for (int i = 0; i < args.Count(); ++i) {
            xVar value;
            args.Item(i).GetValue(value);
            OutLines() << Tagged(value);
        }
    }
};

// SetResult v: the running program's result text, as its caller reads it.
class TResultTextFunction : public TFunction {
public:
    TResultTextFunction() : TFunction(QStringLiteral("SetResult"), 1) {}
    void Execute(TValueList& args, TClsObject* self) override
    {
        xVar value;
        args.Item(0).GetValue(value);
        dynamic_cast<BPPrg&>(*self).ResultText = value.AsString();
    }
};

class TEchoFunction : public TFunction {
public:
    TEchoFunction() : TFunction(QStringLiteral("Echo"), 1) {}
    void GetValue(TValueList& args, TClsObject*, xVar& result) override
    {
        args.Item(0).GetValue(result);
        OutLines() << Tagged(result);
    }
};

class TFillFunction : public TFunction {
public:
    TFillFunction() : TFunction(QStringLiteral("Fill"), 1) {}
    void Execute(TValueList& args, TClsObject*) override { args.Item(0).SetValue(xVar("filled")); }
};

class TAbortFunction : public TFunction {
public:
    TAbortFunction() : TFunction(QStringLiteral("Abort"), 0) {}
    void Execute(TValueList&, TClsObject*) override { throw EAbort(); }
};

class BPRunFixture : public ::testing::Test {
protected:
    BPRunFixture()
    {
        // The catalogue, and its tables with it, may have been made afresh.
        if (!BPGlobalTables().Functions.Get(QStringLiteral("Out"))) {
            AddMethod(nullptr, QStringLiteral("Out"), new TOutFunction);
            AddMethod(nullptr, QStringLiteral("Echo"), new TEchoFunction);
            AddMethod(nullptr, QStringLiteral("Fill"), new TFillFunction);
            AddMethod(nullptr, QStringLiteral("Abort"), new TAbortFunction);
        }
        OutLines().clear();
    }

    // Runs the text as the program "T"; the answer of RunProgram.
    int Run(const QString& text)
    {
        BPPrg program(text, nullptr, true, nullptr);
        program.Name = QStringLiteral("T");
        return program.RunProgram();
    }

    QStringList boxes;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

// The text the run shows for an error of the message in the line.
inline QString ErrorText(const QString& message, int line, const QString& name = QStringLiteral("T"))
{
    return FormatBPError(name, FuncError(message), line);
}
