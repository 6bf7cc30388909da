#pragma once
// Errors of business procedures. Each kind carries a fixed message and, when
// known, the procedure line; values and library members raise them without a
// line and the run loop adds the line of the token it was executing.
#include "platform/Exception.h"

#include <QString>

#include <exception>

class FuncError : public Exception {
public:
    FuncError(const QString& message, int line = -1) : Exception(message), m_line(line) {}
    // -1 when the error carries no line.
    int Line() const { return m_line; }

private:
    int m_line;
};

// One class per kind of fault; its message is fixed.
#define BP_DECLARE_FUNC_ERROR(Name)   \
    class Name : public FuncError {   \
    public:                           \
        explicit Name(int line = -1); \
    };

BP_DECLARE_FUNC_ERROR(ListIndexError)
BP_DECLARE_FUNC_ERROR(FuncCastError)
BP_DECLARE_FUNC_ERROR(FuncEmptyError)
BP_DECLARE_FUNC_ERROR(FuncDivByZeroError)
BP_DECLARE_FUNC_ERROR(FuncPowRangeError)
BP_DECLARE_FUNC_ERROR(FuncPowDomainError)
BP_DECLARE_FUNC_ERROR(FuncPropReadError)
BP_DECLARE_FUNC_ERROR(FuncPropWriteError)
BP_DECLARE_FUNC_ERROR(FuncGetValueError)
BP_DECLARE_FUNC_ERROR(FuncExecuteError)
BP_DECLARE_FUNC_ERROR(FuncParamError)
BP_DECLARE_FUNC_ERROR(FuncParamWriteError)
BP_DECLARE_FUNC_ERROR(FuncSyntaxError)
BP_DECLARE_FUNC_ERROR(FuncDigitConstError)
BP_DECLARE_FUNC_ERROR(FuncMethodImplError)
BP_DECLARE_FUNC_ERROR(FuncStrConstError)
BP_DECLARE_FUNC_ERROR(FuncUnknownObjError)
BP_DECLARE_FUNC_ERROR(FuncVarNotAssigned)
BP_DECLARE_FUNC_ERROR(FuncEndNotFoundError)
BP_DECLARE_FUNC_ERROR(FuncIntOverflowError)

#undef BP_DECLARE_FUNC_ERROR

// A document-route check refused the operation; shown without the usual
// "Ошибка в ..." head.
class DocflowException : public Exception {
public:
    using Exception::Exception;
};

[[noreturn]] void RaiseParamError();
[[noreturn]] void RaiseFuncError(const QString& text);
[[noreturn]] void RaiseMethodImplError();

// The name tables, counted references and argument lists count in 16 bits;
// past their limits they raise these instead of wrapping (a wrapped use count
// would destroy an object that is still referenced).
[[noreturn]] void RaiseTooManyReferences();
[[noreturn]] void RaiseTooManyEntries();
[[noreturn]] void RaiseArrayTooLarge();

// The text shown for an exception caught while a procedure runs; a line
// below 0 is unknown, an empty name leaves the procedure out.
QString FormatBPError(const QString& name, const std::exception& error, int line) noexcept;
