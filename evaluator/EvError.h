#pragma once
// Failures of the formula evaluator. Compilation and execution hand back a
// TEvError value; operations on values and identifiers throw one; only the
// raising forms of evaluation turn it into the exception EEvExcept.
#include "platform/Exception.h"

#include <QString>

class TEvaluate;

class TEvError {
public:
    TEvError() = default;
    TEvError(const QString& message, int code, int position, const QString& name);
    // The evaluator's current name becomes the name.
    TEvError(int code, int position, const TEvaluate* evaluator);
    TEvError(int code, int position, const QString& name);
    TEvError(const TEvError& other) = default;
    TEvError& operator=(const TEvError& other) = default;
    virtual ~TEvError() = default;

    // The text shown to users: the explicit message, else the text of the
    // code (with the name put in where the text has a place for it), else
    // "Unknown error".
    QString GetMessage() const;

    QString Message;
    // 0 no error; 1007-1089 the evaluator's own; -1 anything else.
    int Code = 0;
    // 1-based position in the formula; -1 unknown; 0 for errors without one.
    int Position = -1;
    QString Name;
};

// The text of an error code; empty for a code that has none.
QString EvErrorText(int code);

class EEvExcept : public Exception {
public:
    // The position counts from 0: 0 for an error without a position, the
    // text length for one behind the end of the formula.
    EEvExcept(const TEvError& error, int textLength);

    int Code() const { return m_code; }
    int Position() const { return m_position; }
    const QString& Name() const { return m_name; }

private:
    int m_code;
    int m_position;
    QString m_name;
};
