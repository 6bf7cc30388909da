/*
 * Checks what a logon takes over from the stored parameters: the rounding switch behind
 * RoundValue() and the forced date format. A double holds the parameters as texts, and
 * ApplyLogonParameters() carries them into the process-wide state, so it is called again after
 * each change of a text. The last test takes away the reader and then the registration and expects
 * the error to reach the caller. The fixture saves the global format settings and puts them back.
 */
#include "admin/AdminServices.h"
#include "admin/RoundSwitch.h"

#include "common/ConfigAccess.h"
#include "common/NumUtils.h"
#include "common/SysUtils.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QHash>

#include <memory>
#include <optional>

namespace {

// Parameters as a configuration database would answer them.
class TStoredParams : public IConfigParams {
public:
    QHash<QString, QString> values;
    bool fail = false;
    // Leaves value alone and answers false when the text is absent or not a number: "1" gives 1,
    // "True" gives false.
    bool GetInteger(const QString& designation, int& value) override
    {
        QString text;
        if (!GetString(designation, text))
            return false;
        bool ok = false;
        const int v = text.toInt(&ok);
        if (ok)
            value = v;
        return ok;
    }
    bool GetString(const QString& designation, QString& value) override
    {
        // A failing read throws before the lookup, which keeps it apart from an absent parameter,
        // answered with false.
        if (fail)
            throw Exception(QStringLiteral("Ошибка чтения параметра"));
        const auto it = values.constFind(designation);
        if (it == values.constEnd())
            return false;
        value = *it;
        return true;
    }
};

class RoundSwitch : public ::testing::Test {
protected:
    std::shared_ptr<TStoredParams> params = std::make_shared<TStoredParams>();

    void SetUp() override
    {
        m_saved = FormatSettings();
        // The service is given a raw pointer; the fixture's shared_ptr keeps the object alive
        // until TearDown() withdraws it.
        TService<IConfigParams>::Register(params.get());
        SetUseRoundNSwitch(false);
        RegisterAdminServices();
    }
    void TearDown() override
    {
        FormatSettings() = m_saved;
        TService<IConfigParams>::Register(nullptr);
        SetUseRoundNSwitch(false);
        ReleaseAdminServices();
    }

private:
    TFormatSettings m_saved;
};

}  // namespace

TEST_F(RoundSwitch, LogonReadsTheSwitchAndRoundValueFollowsIt)
{
    // Off before any logon.
    EXPECT_FALSE(UseRoundN());
    // The double nearest to 1.005 lies slightly below it, so plain rounding to two places gives
    // 1.0, where the switched-on way gives 1.01.
    EXPECT_DOUBLE_EQ(RoundValue(1.005, 2), 1.0);

    struct {
        std::optional<QString> stored;
        bool on;
    } cases[] = {
        {std::nullopt, false},       {QStringLiteral("True"), true}, {QStringLiteral("true"), true},
        {QStringLiteral("1"), true}, {QStringLiteral(" 1 "), true},   {QStringLiteral("False"), false},
        {QStringLiteral("0"), false}, {QStringLiteral(""), false},    {QStringLiteral("мусор"), false},
    };
    for (const auto& c : cases) {
        // Removed first, so that the nullopt case finds no value of the case before.
        params->values.remove(QStringLiteral("kfg_UseRoundN"));
        if (c.stored)
            params->values.insert(QStringLiteral("kfg_UseRoundN"), *c.stored);
        ApplyLogonParameters();
        const QString what = c.stored.value_or(QStringLiteral("<none>"));
        EXPECT_EQ(UseRoundN(), c.on) << what.toStdString();
        EXPECT_DOUBLE_EQ(RoundValue(1.005, 2), c.on ? 1.01 : 1.0) << what.toStdString();
    }
}

TEST_F(RoundSwitch, ForcedFormatsUnlessTurnedOff)
{
    struct {
        std::optional<QString> stored;
        bool forced;
    } cases[] = {
        {std::nullopt, true},
        {QStringLiteral("True"), true},
        {QStringLiteral("False"), false},
        {QStringLiteral("0"), false},
    };
    const TDateTime day = EncodeDate(2024, 3, 5);
    for (const auto& c : cases) {
        // Set anew for each case, because a forced case has overwritten the date settings.
        FormatSettings().DecimalSeparator = u',';
        FormatSettings().DateSeparator = u'-';
        FormatSettings().ShortDateFormat = QStringLiteral("yyyy/mm/dd");
        params->values.remove(QStringLiteral("cfg_ForceDateFm"));
        if (c.stored)
            params->values.insert(QStringLiteral("cfg_ForceDateFm"), *c.stored);
        ApplyLogonParameters();
        EXPECT_EQ(FormatSettings().ShortDateFormat,
                  c.forced ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("yyyy/mm/dd"));
        // The slash in a format stands for DateSeparator: yyyy/mm/dd with '-' gives 2024-03-05,
        // and the forced format with '.' gives 05.03.2024.
        EXPECT_EQ(DateToStr(day), c.forced ? QStringLiteral("05.03.2024") : QStringLiteral("2024-03-05"));
        // The forced date format leaves the numbers alone.
        EXPECT_EQ(FormatSettings().DecimalSeparator, QChar(u','));
        // "2,5" has three characters and is padded on the left to the width of 4.
        EXPECT_EQ(NumberToText(2.5, 4, 1), QStringLiteral(" 2,5"));
    }
}

TEST_F(RoundSwitch, WithoutReaderOrRegistrationTheErrorPassesOn)
{
    TService<IConfigParams>::Register(nullptr);
    // Switched on beforehand, to show that a failed call leaves the switch as it was.
    SetUseRoundNSwitch(true);
    EXPECT_THROW(ApplyLogonParameters(), EServiceMissing);
    EXPECT_TRUE(UseRoundN());

    TService<IConfigParams>::Register(params.get());
    params->fail = true;
    EXPECT_THROW(ApplyLogonParameters(), Exception);

    // Without the registration nobody answers for the switch.
    ReleaseAdminServices();
    EXPECT_THROW(UseRoundN(), EServiceMissing);
}
