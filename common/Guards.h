#pragma once
// Scope objects that change a process-wide setting for their lifetime and put
// it back on every way out, exceptions included.
#include <QChar>
#include <QString>

class TLocal_DecimalSeparator {
public:
    explicit TLocal_DecimalSeparator(QChar separator);
    ~TLocal_DecimalSeparator();
    TLocal_DecimalSeparator(const TLocal_DecimalSeparator&) = delete;
    TLocal_DecimalSeparator& operator=(const TLocal_DecimalSeparator&) = delete;

private:
    QChar m_saved;
};

class TLocal_DateFormat {
public:
    explicit TLocal_DateFormat(const QString& shortDateFormat);
    ~TLocal_DateFormat();
    TLocal_DateFormat(const TLocal_DateFormat&) = delete;
    TLocal_DateFormat& operator=(const TLocal_DateFormat&) = delete;

private:
    QString m_saved;
};

// A folder that cannot be entered leaves the process where it was.
class TLocal_CurrentDirectory {
public:
    explicit TLocal_CurrentDirectory(const QString& directory);
    virtual ~TLocal_CurrentDirectory();
    TLocal_CurrentDirectory(const TLocal_CurrentDirectory&) = delete;
    TLocal_CurrentDirectory& operator=(const TLocal_CurrentDirectory&) = delete;

private:
    QString m_saved;
};
