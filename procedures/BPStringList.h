#pragma once
// The procedure class "ListBox": a list of text lines that procedures fill
// and read, and that the data functions take for macro values and fill with
// tables and fields.
#include "procedures/BPObject.h"

#include <QStringList>

class BP_StringList : public TClsObject {
public:
    BP_StringList();
    QString GetTypeName() const override { return QStringLiteral("ListBox"); }

    QStringList Lines;
};

// The object's list when the value holds a "ListBox" object; a value
// holding another object raises FuncParamError, any other value gives none.
BP_StringList* ListBoxArgument(const xVar& value);

// Sets the line "name=value" by its name the way a string list's Values
// setter does: an existing line of the name is replaced, an empty value
// removes it.
void SetListValue(QStringList& lines, const QString& name, const QString& value);

void RegisterListBoxClass();
