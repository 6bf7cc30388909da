/*
 * Lends the lines by pointer to a viewer living one call.
 */
#include "screenforms/FormProtocol.h"

#include "common/ProtocolView.h"

void ShowFormProtocol(const QStringList& lines, const QString& caption, quint16 options, int width)
{
    TProtocolView(&lines, caption).Execute(options, width);
}
