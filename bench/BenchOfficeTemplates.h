#pragma once
// What the two document generators' benches share: the services a
// generation asks for, answered with nothing, and the ODF markup of a
// marker in a placeholder and of a table cell.
#include "common/ConfigAccess.h"
#include "common/NumUtils.h"
#include "common/Service.h"

#include <QString>

struct TOfficeBenchServices {
    struct TRounding : IRoundingSwitch {
        bool UseRoundN() override { return false; }
    } Rounding;
    struct TParams : IConfigParams {
        bool GetInteger(const QString&, int&) override { return false; }
        bool GetString(const QString&, QString&) override { return false; }
    } Params;
    TServiceScope<IRoundingSwitch> RoundingScope{&Rounding};
    TServiceScope<IConfigParams> ParamsScope{&Params};
};

inline QString OdfPlaceholder(const QString& marker)
{
    return QStringLiteral("<text:placeholder text:placeholder-type=\"text\">&lt;") + marker.toHtmlEscaped() +
           QStringLiteral("&gt;</text:placeholder>");
}

inline QString OdfCell(const QString& text)
{
    return QStringLiteral("<table:table-cell><text:p>") + text + QStringLiteral("</text:p></table:table-cell>");
}
