#pragma once
// How the screen forms show a protocol (the form stores' duplicates, the
// errors of an array of common places): through the protocol service
// (common/ProtocolView.h), which tests and batch runs answer.
#include <QString>
#include <QStringList>

void ShowFormProtocol(const QStringList& lines, const QString& caption, quint16 options, int width = -1);
