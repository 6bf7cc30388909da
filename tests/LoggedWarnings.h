#pragma once
// The warnings the program writes to its log while a scope lives, kept for
// the test (in its own lines or a list it is given) instead of printed;
// other messages pass on.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class TLoggedWarnings {
public:
    TLoggedWarnings() : TLoggedWarnings(Lines) {}
    explicit TLoggedWarnings(QStringList& into) : m_into(&into)
    {
        Current() = this;
        m_previous = qInstallMessageHandler(Keep);
    }
    ~TLoggedWarnings()
    {
        qInstallMessageHandler(m_previous);
        Current() = nullptr;
    }
    TLoggedWarnings(const TLoggedWarnings&) = delete;
    TLoggedWarnings& operator=(const TLoggedWarnings&) = delete;

    QString Text() const { return m_into->join(u'\n'); }
    QStringList Lines;

private:
    static TLoggedWarnings*& Current()
    {
        static TLoggedWarnings* current = nullptr;
        return current;
    }
    static void Keep(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        TLoggedWarnings* self = Current();
        if (self && type == QtWarningMsg)
            *self->m_into << text;
        else if (self && self->m_previous)
            self->m_previous(type, context, text);
    }
    QStringList* m_into;
    QtMessageHandler m_previous = nullptr;
};
