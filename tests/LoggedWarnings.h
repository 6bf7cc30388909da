#pragma once
// The program's warnings (its log) gathered while the object lives; other
// messages pass on.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class TLoggedWarnings {
public:
    explicit TLoggedWarnings(QStringList& into)
    {
        Into() = &into;
        Previous() = qInstallMessageHandler(Keep);
    }
    ~TLoggedWarnings()
    {
        qInstallMessageHandler(Previous());
        Into() = nullptr;
    }
    TLoggedWarnings(const TLoggedWarnings&) = delete;
    TLoggedWarnings& operator=(const TLoggedWarnings&) = delete;

private:
    static QStringList*& Into()
    {
        static QStringList* into = nullptr;
        return into;
    }
    static QtMessageHandler& Previous()
    {
        static QtMessageHandler previous = nullptr;
        return previous;
    }
    static void Keep(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (Into() && type == QtWarningMsg)
            *Into() << text;
        else if (Previous())
            Previous()(type, context, text);
    }
};
