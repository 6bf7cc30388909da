#pragma once
// The base of every error the system raises: it carries only its message,
// which the user action that catches it shows in a message box. A folder
// the program reaches through its held descriptor is named by its own path.
#include "platform/HeldFolders.h"

#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message)
        : m_message(WithOwnFolderNames(std::move(message))), m_utf8(m_message.toUtf8())
    {
    }
    const QString& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// An abort that shows nothing: the user already saw why.
class EAbort : public Exception {
public:
    EAbort() : Exception(QString()) {}
};
