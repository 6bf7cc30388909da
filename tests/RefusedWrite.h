#pragma once
// A write that the system refuses part way: a child process under a small
// file-size limit writes into a file; what the writer said and what it
// logged come back.
#include "ChildAnswer.h"
#include "LoggedWarnings.h"

#include "platform/Exception.h"

#include <QFile>

struct TRefusedWrite {
    bool Ended = false;  // the child ended in order
    QString Message;     // the writer's error; "written" when it raised none
    QString Logged;
};

// `write` writes into the file at path, opened unbuffered, past 4 KiB.
inline TRefusedWrite WriteUnderSizeLimit(const QString& path, const std::function<void(QIODevice&)>& write)
{
    const TChildAnswer child = AnswerOfASizeLimitedChild(4096, [&] {
        TLoggedWarnings log;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return QByteArray("not opened");
        QString message = QStringLiteral("written");
        try {
            write(file);
        } catch (const Exception& e) {
            message = e.Message();
        }
        return (message + u'\0' + log.Text()).toUtf8();
    });
    TRefusedWrite result;
    result.Ended = child.ExitedNormally();
    const QString answer = QString::fromUtf8(child.Answer);
    result.Message = answer.section(u'\0', 0, 0);
    result.Logged = answer.section(u'\0', 1);
    return result;
}
