/*
 * Defines the error kinds of procedures, the functions that raise them and the text shown for a
 * caught one. The raisers throw without a line, since the place that detects the fault does not
 * know it. The formatter takes the line and the procedure name as arguments and never reads the
 * line stored in the error.
 */
#include "procedures/BPError.h"

// The text must be a string literal, because QStringLiteral builds its data at compile time.
#define BP_DEFINE_FUNC_ERROR(Name, text) \
    Name::Name(int line) : FuncError(QStringLiteral(text), line) {}

BP_DEFINE_FUNC_ERROR(ListIndexError, "Выход за границы списка")
BP_DEFINE_FUNC_ERROR(FuncCastError, "Ошибка преобразования типа")
BP_DEFINE_FUNC_ERROR(FuncEmptyError, "Значение не присвоено")
BP_DEFINE_FUNC_ERROR(FuncDivByZeroError, "Попытка деления на ноль")
BP_DEFINE_FUNC_ERROR(FuncPowRangeError, "Слишком большой результат при возведении в степень")
BP_DEFINE_FUNC_ERROR(FuncPowDomainError, "Неправильные аргументы при возведении в степень")
BP_DEFINE_FUNC_ERROR(FuncPropReadError, "Невозможно прочитать значение свойства")
BP_DEFINE_FUNC_ERROR(FuncPropWriteError, "Невозможно установить значение свойства")
BP_DEFINE_FUNC_ERROR(FuncGetValueError, "Функция не возвращает значений")
BP_DEFINE_FUNC_ERROR(FuncExecuteError, "Функция не может быть исполняемой")
BP_DEFINE_FUNC_ERROR(FuncParamError, "Ошибка в параметрах функции")
BP_DEFINE_FUNC_ERROR(FuncParamWriteError, "Функция не может изменить значение параметра")
BP_DEFINE_FUNC_ERROR(FuncSyntaxError, "Синтаксическая ошибка")
BP_DEFINE_FUNC_ERROR(FuncDigitConstError, "Неправильная числовая константа")
BP_DEFINE_FUNC_ERROR(FuncMethodImplError, "Внутренняя ошибка: неверная реализация метода")
BP_DEFINE_FUNC_ERROR(FuncStrConstError, "Ошибка в символьной константе")
BP_DEFINE_FUNC_ERROR(FuncUnknownObjError, "Неизвестное имя объекта")
BP_DEFINE_FUNC_ERROR(FuncVarNotAssigned, "Не задано значение переменной")
BP_DEFINE_FUNC_ERROR(FuncEndNotFoundError, "Не найден конец цикла")
BP_DEFINE_FUNC_ERROR(FuncIntOverflowError, "Целочисленное переполнение")

void RaiseParamError()
{
    throw FuncParamError(-1);
}

void RaiseFuncError(const QString& text)
{
    throw FuncError(text, -1);
}

void RaiseMethodImplError()
{
    throw FuncMethodImplError(-1);
}

void RaiseTooManyReferences()
{
    throw FuncError(QStringLiteral("Слишком много ссылок на объект"));
}

void RaiseTooManyEntries()
{
    throw FuncError(QStringLiteral("Слишком много имён в таблице"));
}

void RaiseArrayTooLarge()
{
    throw FuncError(QStringLiteral("Слишком много элементов в списке"));
}

QString FormatBPError(const QString& name, const std::exception& error, int line) noexcept
{
    // The function is noexcept, so an exception escaping from the string building would end the
    // program; it gives an empty text instead.
    try {
        // An Exception gives its own QString message; for other standard exceptions what() is read
        // as UTF-8.
        const auto* own = dynamic_cast<const Exception*>(&error);
        const QString message = own ? own->Message() : QString::fromUtf8(error.what());
        if (dynamic_cast<const DocflowException*>(&error)) {
            QString suffix;
            if (!name.isEmpty())
                suffix += QStringLiteral(" процедура ") + name;
            if (line >= 0) {
                if (!suffix.isEmpty())
                    suffix += u',';
                suffix += QStringLiteral(" строка ") + QString::number(line);
            }
            if (!suffix.isEmpty())
                suffix = QStringLiteral("\n\n  (") + suffix + QStringLiteral(" )");
            return message + suffix;
        }
        QString head;
        if (line < 0) {
            if (name.isEmpty())
                return message;
            head = QStringLiteral("Ошибка в процедуре ") + name;
        } else {
            head = QStringLiteral("Ошибка в строке ") + QString::number(line);
            if (!name.isEmpty())
                head += QStringLiteral(" процедуры ") + name;
        }
        return head + QStringLiteral(":\n") + message;
    } catch (...) {
        return QString();
    }
}
