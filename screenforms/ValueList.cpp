#include "screenforms/ValueList.h"

#include "screenforms/MBases.h"

namespace {

// The text before the first ";" and the rest after it; without one the
// field is empty (or the whole rest, for the last field of an item).
QString TakeField(QString& list, bool wholeWhenNone)
{
    const qsizetype semicolon = list.indexOf(u';');
    if (semicolon < 0) {
        if (!wholeWhenNone)
            return QString();
        QString field = list;
        list.clear();
        return field;
    }
    QString field = list.left(semicolon);
    list.remove(0, semicolon + 1);
    return field;
}

} // namespace

bool NextValueItem(qint16 valueType, QString& list, QString& caption, TMValue& value)
{
    value = TMValue();
    value.SetEmpty(valueType);
    if (valueType == vtUnknown || list.isEmpty())
        return false;
    // An empty value text keeps the empty value of the type.
    if (const QString text = TakeField(list, false); !text.isEmpty())
        value.SetAsText(text, true);
    caption = TakeField(list, true);
    return true;
}

QString ValueListText(const TWizCtlInfo& info)
{
    QString text;
    for (int i = 0; i < info.Count(); ++i) {
        const TWizCtlItem* item = info.GetItem(i);
        const qint16 type = item->Value.GetType();
        const QString shown = type == vtUnknown || type == vtBinary ? item->Value.AsString() : item->Value.GetText();
        text += u';' + shown + u';' + item->Name;
    }
    return text;
}
