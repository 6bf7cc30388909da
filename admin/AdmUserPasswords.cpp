// The two password parameters and the change of a user's password.
#include "admin/AdmUser.h"

#include "admin/EventLog.h"
#include "admin/AdminRequests.h"
#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "common/TextUtils.h"
#include "database/ConfigDB.h"
#include "platform/db/DataSet.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Keeps the minimum password length and the validity period as configuration parameters and runs
// the change of one user's password. Both numbers are read through a cache in TAdmUser, and the
// setters update the cache together with the configuration. The password change gathers the stored
// hash and the two limits, passes them to the password window and saves the result through
// SaveUser, which writes both user stores.
TDescript& MinPasswordLengthDescript()
{
    static TDescript descript(QStringLiteral("cfg_MinPassLen"), QStringLiteral("Минимальная длина пароля"),
                              cfgInteger, false, QStringLiteral("0"));
    return descript;
}

TDescript& PasswordValidityDescript()
{
    static TDescript descript(QStringLiteral("cfg_PassValPer"), QStringLiteral("Срок действия паролей"), cfgInteger,
                              false, QStringLiteral("30"));
    return descript;
}

// A negative cache means not read yet. Starting from -1, a first read of 30 is kept, and the next
// call returns 30 without asking the configuration.
int ReadCached(int& cache, TDescript& descript)
{
    if (cache < 0) {
        int value = 0;
        ConfigDB().GetDescriptInteger(descript, value);
        cache = value;
    }
    return cache;
}

bool WriteCached(int& cache, TDescript& descript, int value)
{
    cache = value;
    // The dates span the whole configuration, from its first day to its last, so the value is not
    // tied to a shorter period.
    return ConfigDB().SetDescriptInteger(descript, value, 1, DateTimeFromQDate(ConfigFirstDay()),
                                         DateTimeFromQDate(ConfigLastDay()));
}

}  // namespace

void RegisterUserParams()
{
    std::vector<TDescript*>& registered = ConfigDB().Registered;
    // The search keeps a repeated call from listing a declaration twice. The declarations are
    // function statics, so their addresses stay fixed and ReleaseUserParams can find them by
    // address.
    for (TDescript* d : {&MinPasswordLengthDescript(), &PasswordValidityDescript()})
        if (std::find(registered.begin(), registered.end(), d) == registered.end())
            registered.push_back(d);
}

void ReleaseUserParams()
{
    std::vector<TDescript*>& registered = ConfigDB().Registered;
    std::erase_if(registered, [](const TDescript* d) {
        return d == &MinPasswordLengthDescript() || d == &PasswordValidityDescript();
    });
}

int TAdmUser::GetMinPasswordLength()
{
    return ReadCached(m_minPasswordLength, MinPasswordLengthDescript());
}

bool TAdmUser::SetMinPasswordLength(int value)
{
    return WriteCached(m_minPasswordLength, MinPasswordLengthDescript(), value);
}

int TAdmUser::GetPasswordValidity()
{
    return ReadCached(m_passwordValidity, PasswordValidityDescript());
}

bool TAdmUser::SetPasswordValidity(int value)
{
    return WriteCached(m_passwordValidity, PasswordValidityDescript(), value);
}

QString TAdmUser::StoredPasswordHash(const QString& login)
{
    TQuery query;
    query.DatabaseName = DatabaseName();
    query.SetSQL(QStringLiteral("select HASHP from CFG_USERACCS where LOGIN = :LOGIN"));
    query.ParamByName(QStringLiteral("LOGIN"))->SetTyped(ftString, login);
    query.Open();
    return query.IsEmpty() ? QString() : query.Fields(0)->AsString().trimmed();
}

bool TAdmUser::EditPassword(TDescUser& user)
{
    bool saved = false;
    // Copy for the catch block: a failed save must give the caller's object back its former
    // password and expiry date.
    const TDescUser before = user;
    try {
        TPasswordEntries entries;
        entries.Login = user.Login;
        // The current password is typed, never filled in, and checked
        // against the stored hash; an administrator setting another user's
        // password is not asked for it.
        const bool own = Current.Login.isEmpty() || CompareTextNoCase(Current.Login, user.Login) == 0;
        // Before anybody is logged on Current.Login is empty, which counts as changing one's own
        // password, so the hash is fetched then too.
        if (own || Current.UserType != utAdministrator)
            entries.StoredHash = StoredPasswordHash(user.Login);
        entries.MinLength = GetMinPasswordLength();
        // A forced change or a missing expiry date proposes today plus the validity period, 30
        // days ahead with the declared default. Otherwise the user's present date is proposed.
        entries.ExpiryDate = MustChangePassword || user.ExpiryDate.isNull()
                                 ? QDate::currentDate().addDays(GetPasswordValidity())
                                 : user.ExpiryDate.date();
        entries.ExpiryEditable = Current.UserType == utAdministrator;
        if (!RequestPassword(entries))
            return false;
        user.Password = entries.NewPassword;
        user.ExpiryDate = QDateTime(entries.ExpiryDate, QTime());
        SaveUser(user, true);
        // Set before the event is written: an error in the log then neither restores the old
        // fields nor turns the result into false.
        saved = true;
        if (CompareTextNoCase(user.Login, Current.Login) == 0) {
            Current = user;
        } else {
            // Plain passwords stay with the session's user only.
            user.Password.clear();
        }
        const TChangePassEvent event(user.Login);
        GlobalEventLog().WriteEvent(&event);
    } catch (const Exception& e) {
        if (!saved) {
            user.Password = before.Password;
            user.ExpiryDate = before.ExpiryDate;
        }
        ShowExceptionMessage(&e);
    }
    return saved;
}
