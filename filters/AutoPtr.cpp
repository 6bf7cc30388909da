/*
 * Shows an error caught while stdz::auto_ptr deletes its object, preferring the program's own
 * message and otherwise reading what() as UTF-8.
 */
#include "filters/AutoPtr.h"

#include "common/MessageBox.h"

#include <QString>

void stdz::detail::ShowDeleteError(const std::exception& error)
{
    const auto* own = dynamic_cast<const Exception*>(&error);
    const QString message = own ? own->Message() : QString::fromUtf8(error.what());
    ShowMessageBox(message + QStringLiteral(" (stdz::auto_ptr::~auto_ptr())."), QStringLiteral("Ошибка"),
                   MB_ICONHAND);
}
