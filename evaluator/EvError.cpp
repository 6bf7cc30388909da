/*
 * Turns error codes into text for users and evaluator errors into exceptions. A TEvError carries a
 * ready message or a code with a name, and GetMessage chooses between them when asked. EEvExcept
 * calls it once while being built, so the exception holds the finished text along with a position
 * counted from 0.
 */
#include "evaluator/EvError.h"

#include "common/TextUtils.h"
#include "evaluator/Evaluate.h"

#include <QHash>

TEvError::TEvError(const QString& message, int code, int position, const QString& name)
    : Message(message), Code(code), Position(position), Name(name)
{
}

// Message stays empty here, so GetMessage falls back to the text of the code. A null evaluator is
// accepted and gives an empty name.
TEvError::TEvError(int code, int position, const TEvaluate* evaluator)
    : Code(code), Position(position), Name(evaluator ? evaluator->GetCurrentName() : QString())
{
}

TEvError::TEvError(int code, int position, const QString& name) : Code(code), Position(position), Name(name) {}

QString EvErrorText(int code)
{
    // The first text starts with a Latin capital C, as it always has.
    static const QHash<int, QString> texts = {
        {1007, QStringLiteral("Cинтаксическая ошибка")},
        {1008, QStringLiteral("Пустое выражение")},
        {1009, QStringLiteral("Деление на ноль")},
        {1010, QStringLiteral("Пропущена )")},
        {1011, QStringLiteral("Недопустимый символ")},
        {1012, QStringLiteral("Неверное число")},
        {1013, QStringLiteral("Неопределенное имя '%s'")},
        {1016, QStringLiteral("Неверная операция")},
        {1018, QStringLiteral("Неверное выражение")},
        {1024, QStringLiteral("Неверный вызов функции '%s'")},
        {1025, QStringLiteral("Не хватает аргументов при вызове функции '%s'")},
        {1027, QStringLiteral("Лишние аргументы при вызове функции '%s'")},
        {1028, QStringLiteral("Неверный тип аргумента при вызове функции '%s'")},
        {1029, QStringLiteral("Внутренняя ошибка разбора выражения")},
        {1034, QStringLiteral("Неверные типы аргументов у операции")},
        {1035, QStringLiteral("Неверная символьная строка")},
        {1036, QStringLiteral("Нет закрывающей кавычки в символьной константе")},
        {1038, QStringLiteral("Неверный тип выражения")},
        {1039, QStringLiteral("Пустой список определителей")},
        {1040, QStringLiteral("Пропущена ] в константе типа даты")},
        {1041, QStringLiteral("Неверный формат даты")},
        {1042, QStringLiteral("Пропущена ]")},
        {1043, QStringLiteral("Типы двух последних аргументов у функции '%s' должны совпадать")},
        {1044, QStringLiteral("Нет значения по умолчанию для аргумента функции '%s'")},
        {1045, QStringLiteral("Слишком большая вложенность вызовов функций")},
        {1046, QStringLiteral("Типы обоих аргументов у функции '%s' должны совпадать")},
        {1078, QStringLiteral("Не предусмотрена '*' для аргумента функции '%s'")},
        {1089, QStringLiteral("Превышено ограничение на длину имени в выражении")},
    };
    // A code that is not in the table yields an empty string, which GetMessage relies on to detect
    // that there is no text.
    return texts.value(code);
}

QString TEvError::GetMessage() const
{
    if (!IsEmptyValue(Message))
        return Message;
    QString text = EvErrorText(Code);
    switch (Code) {
    // For these codes the name goes into the text: 1013 with the name ABC gives "Неопределенное
    // имя 'ABC'".
    case 1013:
    case 1024:
    case 1025:
    case 1027:
    case 1028:
    case 1043:
    case 1044:
    case 1046:
    case 1077:
    case 1078:
    case 1089: {
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        // A text without %s is left as it is, as with 1089. Only the first %s is replaced, so one
        // that occurs inside the name itself is not expanded again.
        if (at >= 0)
            text.replace(at, 2, Name);
        break;
    }
    default:
        break;
    }
    if (IsEmptyValue(text))
        return QStringLiteral("Unknown error");
    return text;
}

namespace {
// For a text of length 5, position 3 gives 2, 5 gives 4, 6 gives 5, and both 0 and -1 give 0.
int ZeroBasedPosition(int position, int textLength)
{
    if (position <= 0)
        return 0;
    // Checked before the subtraction so that a position any distance past the end lands exactly on
    // the text length.
    if (position > textLength)
        return textLength;
    return position - 1;
}
}  // namespace

EEvExcept::EEvExcept(const TEvError& error, int textLength)
    : Exception(error.GetMessage()),
      m_code(error.Code),
      m_position(ZeroBasedPosition(error.Position, textLength)),
      m_name(error.Name)
{
}
