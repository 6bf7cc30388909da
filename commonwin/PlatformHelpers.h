#pragma once
// Small helpers over the platform for the windows: making a window read-only,
// text resources and the last system error; the rest of the helpers are
// common/PlatformHelpers.h.
#include "common/PlatformHelpers.h"

#include <QString>

class QWidget;

// Leaves the window readable but not editable: containers (forms, panels,
// page and tab controls, list boxes, scroll and group boxes) and Cancel
// buttons stay enabled, memos become read-only, every other control is
// disabled. A button is a Cancel button when its role in a QDialogButtonBox
// is the reject role or its property "ModalResult" is 2.
void SetFormReadOnly(QWidget* control);

// Text of the raw-data resource ":/RCDATA/<name>" of the program or, when a
// library is named, of that library (loaded for the call and released
// afterwards), at most maxLength characters. Raises on failure.
QString ReadResourceText(const QString& library, const QString& name, int maxLength);

// false when errno is 0; true when the error has no text; otherwise raises
// the error's text.
bool RaiseLastSystemError();
