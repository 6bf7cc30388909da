#pragma once
// A report opened by name: its template read from the catalogue, built, and
// its records shown in the data view window.
#include "common/WindowOpeners.h"

// The opener of the kind "отчет": by the template's alias, in a window or modal.
TOpenResult OpenReportView(const TOpenRequest& request, TOpenScope& scope);
