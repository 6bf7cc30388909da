#pragma once
// Collects what Qt's model tester finds wrong while it lives, so that a test
// can check the list after each change instead of stopping at the first.
#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

struct TTesterFailures {
    TTesterFailures() { Instance() = this, m_previous = qInstallMessageHandler(Handler); }
    ~TTesterFailures() { qInstallMessageHandler(m_previous), Instance() = nullptr; }
    TTesterFailures(const TTesterFailures&) = delete;
    TTesterFailures& operator=(const TTesterFailures&) = delete;
    QStringList Failures;

private:
    static TTesterFailures*& Instance()
    {
        static TTesterFailures* instance = nullptr;
        return instance;
    }
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (Instance() && type == QtWarningMsg && QByteArray(context.category ? context.category : "")
                                                      .startsWith("qt.modeltest"))
            Instance()->Failures << text;
    }
    QtMessageHandler m_previous = nullptr;
};
