#pragma once
// The items of a radio group or combo box as one text of values and captions
// separated by ";": value 1;caption 1;value 2;caption 2 ...
#include "common/MValue.h"

#include <QString>

class TWizCtlInfo;

// Takes the next value (parsed by the type) and caption off the front of
// the list; false for the unknown type 7 and for an empty list.
bool NextValueItem(qint16 valueType, QString& list, QString& caption, TMValue& value);
// ";" + value text + ";" + name for each entry of a control description.
QString ValueListText(const TWizCtlInfo& info);
