#pragma once
// The warnings the program writes to its log while a scope lives, kept for
// the test instead of printed.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class TLoggedWarnings {
public:
    TLoggedWarnings()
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

    QString Text() const { return Lines.join(u'\n'); }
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
            self->Lines << text;
        else if (self && self->m_previous)
            self->m_previous(type, context, text);
    }
    QtMessageHandler m_previous = nullptr;
};
