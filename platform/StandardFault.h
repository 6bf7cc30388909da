#pragma once
// Faults of the standard library met while a user's file is worked on
// (memory running out, mostly) turned into the program's own refusals.
#include "platform/Exception.h"

#include <QString>

#include <exception>

// The user's words for such a fault.
QString StandardFaultText(const std::exception& fault);

// Runs work on a user's file. A fault of the standard library (std::bad_alloc
// above all) leaves it as the program's own refusal: refuse gets the cause in
// the user's words and throws one naming the file, so that no such fault
// ends the command, or the program.
template <class Work, class Refuse>
decltype(auto) RefusingStandardFaults(Work&& work, Refuse&& refuse)
{
    try {
        return work();
    } catch (const Exception&) {
        throw;
    } catch (const std::exception& fault) {
        const QString cause = StandardFaultText(fault);
        refuse(cause);
        throw Exception(cause);
    }
}
