#pragma once
// A choice of one alternative out of several (radio buttons), and the colour
// dialog. The window library puts them on screen; tests answer them in code.
#include "common/Service.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Caption, question, the alternatives and the one preselected; the group
// caption heads the alternatives.
struct TChoiceQuestion {
    QString Caption;
    QString Question;
    QStringList Items;
    int Selected = 0;
    QString GroupCaption;
    int HelpContext = 0;
    // The OK button's caption; empty keeps the usual one.
    QString OkCaption;
    // Bit i disables alternative i.
    quint32 DisabledMask = 0;
};

class IChoiceRequest : public IHook<int, const TChoiceQuestion&> {
public:
    static QString ServiceName() { return QStringLiteral("Выбор из вариантов"); }
};
// The chosen index; -1 (cancelled) with none registered.
int RequestChoice(const TChoiceQuestion& question);

// The colour dialog opened at a colour (red in the low byte); fullOpen asks
// for the dialog with its custom-colour part shown. True when the user chose
// one, which is returned in colour.
class IColorRequest : public IHook<bool, quint32&, bool> {
public:
    static QString ServiceName() { return QStringLiteral("Окно выбора цвета"); }
};
