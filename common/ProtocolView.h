#pragma once
// The one way the framework shows a protocol: fill the lines, a caption, a
// default file name and a date text, then Execute with option bits.
#include "common/Service.h"
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

constexpr quint16 PROT_DATE = 0x0001;         // date line "Дата:   " + DateText
constexpr quint16 PROT_ASK_CLOSE = 0x0002;    // ask before closing an unsaved protocol
constexpr quint16 PROT_FIXED_PITCH = 0x0010;  // "Courier New", kept under "COURIER_FONT"
constexpr quint16 PROT_SINGLE_CLOSE = 0x0100; // OK in the cancel button's place, no cancel
constexpr quint16 PROT_NO_OK = 0x1000;        // no OK button

class TProtocolView {
public:
    TProtocolView(const QStringList* lines, const QString& caption);
    virtual ~TProtocolView() = default;

    const QStringList* Lines;  // borrowed
    QString Caption;
    QString FileName;
    QString DateText;

    // Shows the window modally; true when closed with OK. A width above 0
    // widens the window; below -1 it is the memo's character height.
    bool Execute(quint16 options, int width = -1);
};

// The window library puts protocols on screen (commonwin/ProtocolWindow.h)
// and lends its presenter at start-up; without one a protocol goes to the
// error stream and counts as not confirmed.
class IProtocolPresenter : public IHook<bool, const TProtocolView& /*view*/, quint16 /*options*/, int /*width*/> {
public:
    static QString ServiceName() { return QStringLiteral("Окно протокола"); }
};
