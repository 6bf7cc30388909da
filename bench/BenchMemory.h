#pragma once
// This process's resident memory as /proc tells it: the present size, the
// peak, and the peak started again from the present size.
#include <QByteArray>
#include <QFile>
#include <QtGlobal>

// A size line of this process's status ("VmHWM:", "VmRSS:") in bytes.
inline double StatusBytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toDouble() * 1024.0;
    return 0;
}

// The peak resident size of this process since the last ResetPeakBytes.
inline double PeakBytes()
{
    return StatusBytes("VmHWM:");
}

// Lets the peak start again from the present size.
inline void ResetPeakBytes()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}
