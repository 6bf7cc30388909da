/*
 * Words bad_alloc and length_error (a container asked to outgrow its limit) alike as lack of
 * memory, others as an internal error.
 */
#include "platform/StandardFault.h"

#include <new>
#include <stdexcept>

QString StandardFaultText(const std::exception& fault)
{
    if (dynamic_cast<const std::bad_alloc*>(&fault) || dynamic_cast<const std::length_error*>(&fault))
        return QStringLiteral("Недостаточно памяти.");
    return QStringLiteral("Внутренняя ошибка программы.");
}
