#pragma once
// The requests that the input controls and their dialog send each other.
// Codes, order and answers are those of the dialog protocol; a non-zero
// answer stops a broadcast.
#include <QtGlobal>

class QWidget;

constexpr quint32 kgmUser = 0x0400;
constexpr quint32 kgmCheck = kgmUser + 400;        // wParam: request code; 1 when the check fails
constexpr quint32 kgmMove = kgmUser + 401;         // 1 forward, 0 backward
constexpr quint32 kgmLast = kgmUser + 403;         // go to the last input
constexpr quint32 kgmFirst = kgmUser + 404;        // go to the first input
constexpr quint32 kgmEndEdit = kgmUser + 405;      // every field ends editing
constexpr quint32 kgmValidL2 = kgmUser + 406;      // second-level validation
constexpr quint32 kgmFindDefault = kgmUser + 407;  // answers the default button
constexpr quint32 kgmFindCancel = kgmUser + 408;   // answers the cancel button
constexpr quint32 kgmCancelOne = kgmUser + 409;    // cancel one edit
constexpr quint32 kgmClick = kgmUser + 410;        // click; 1 when it did not confirm
constexpr quint32 kgmCancelAll = kgmUser + 411;    // cancel all edits
constexpr quint32 kgmMouseClick = kgmUser + 412;   // click as with the mouse
constexpr quint32 kgmInit = kgmUser + 415;         // initialise
constexpr quint32 kgmDialogKey = kgmUser + 416;    // key 13 (confirm) or 27 (cancel)

// Request codes of kgmCheck.
enum TCheckRequest : int {
    crConfirmDefault = 0,
    crCancelButton = 1,
    crEndEdit = 2,
    crConfirm = 3,
    crFinalValid = 4,
    crClose = 5,
    crNothing = 6,
    crCancel = 7,
    crCancelButtonMouse = 8,
    crCancelEverything = 9,
    crCancelOne = 10,
    crCancelAllEdits = 11,
};

// A control or form that takes part in the protocol.
class IGetControl {
public:
    virtual ~IGetControl() = default;
    virtual qintptr GetMessage(quint32 message, qintptr wParam, qintptr lParam) = 0;
};

// Sends to one widget; 0 when it does not take part.
qintptr SendGetMessage(QWidget* target, quint32 message, qintptr wParam = 0, qintptr lParam = 0);
// The form a control sits on (its window), or null.
QWidget* GetParentForm(QWidget* control);
// Sends to the control's form; 0 without one.
qintptr SendToParentForm(QWidget* control, quint32 message, qintptr wParam = 0, qintptr lParam = 0);
// Each direct child widget in order, and depth first its children when it
// answers 0; the first non-zero answer, or 0.
qintptr BroadcastToControls(QWidget* parent, quint32 message, qintptr wParam = 0, qintptr lParam = 0);
