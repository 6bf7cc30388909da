#pragma once
// External events a host program sends to an open table-form or screen-form
// window: the window runs the procedure bound to such events with the
// event's source, message and data as constants of the scope "PARAMS".
#include <QEvent>
#include <QString>

class TDataSet;
class TMasOb;

// Message 0xB064: an event object that owns its three texts. It travels
// inside the process only (posted or sent to the window), so no foreign
// sender can hand the window a pointer of its own.
class TExternalEvent : public QEvent {
public:
    static constexpr QEvent::Type EventType = QEvent::Type(0xB064);
    TExternalEvent(QString source, QString message, QString data)
        : QEvent(EventType), Source(std::move(source)), Message(std::move(message)), Data(std::move(data))
    {
    }
    QString Source;
    QString Message;
    QString Data;
};

// Runs the procedure (a text when it holds a carriage return, else an
// alias) for one event and returns its result text. The event is marked
// handled; while the window's own run is busy, an empty procedure or no
// event: nothing runs. A run's error is shown, never passed on.
QString RunExternalEventProcedure(bool& busy, TExternalEvent* event, const QString& procedure, TMasOb* places,
                                  TDataSet* usedObject);
