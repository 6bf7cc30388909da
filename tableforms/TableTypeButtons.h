#pragma once
// The tool buttons of a table type, which table forms over tables of that
// type inherit. The table-type catalogue lends them.
#include "common/Service.h"

#include <QString>

class TTfToolBar;

class ITableTypeButtons {
public:
    static QString ServiceName() { return QStringLiteral("Кнопки типов таблиц"); }
    virtual ~ITableTypeButtons() = default;
    // Fills the buttons with those of the named type (cleared first).
    virtual void ReadTypeButtons(const QString& typeName, TTfToolBar& buttons) = 0;
};
