/*
 * Keeps the rounding choice in one process-wide atomic, so it can be read and set from several
 * threads without a lock. ApplyLogonParameters reads the configuration through ReadConfigBool,
 * stores the switch and, unless told otherwise, sets the date format.
 */
#include "admin/RoundSwitch.h"

#include "common/ConfigAccess.h"
#include "common/SysUtils.h"
#include "common/TextUtils.h"

#include <atomic>

namespace {

std::atomic<bool> g_useRoundN{false};

// Boolean parameters are stored as "True"/"False"; older rows hold 1 and 0.
bool ReadConfigBool(const QString& designation, bool defaultValue)
{
    QString text;
    if (!ReadConfigString(designation, text))
        return defaultValue;
    text = TrimText(text);
    if (text.isEmpty())
        return defaultValue;
    if (CompareTextNoCase(text, QStringLiteral("True")) == 0)
        return true;
    if (CompareTextNoCase(text, QStringLiteral("False")) == 0)
        return false;
    bool ok = false;
    const int number = text.toInt(&ok);
    // Text that is neither word nor integer counts as missing: "2" gives true, "0" false, "abc"
    // the caller's default.
    return ok ? number != 0 : defaultValue;
}

}  // namespace

bool UseRoundNSwitch()
{
    return g_useRoundN.load();
}

void SetUseRoundNSwitch(bool on)
{
    g_useRoundN.store(on);
}

void ApplyLogonParameters()
{
    SetUseRoundNSwitch(ReadConfigBool(QStringLiteral("kfg_UseRoundN"), false));
    if (ReadConfigBool(QStringLiteral("cfg_ForceDateFm"), true)) {
        TFormatSettings& fs = FormatSettings();
        // Dates as "dd.mm.yyyy" whatever the system says; numbers keep theirs.
        fs.DateSeparator = u'.';
        fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    }
}
