/*
 * Holds the lists behind a choice of users and changed descriptions. FormShow fills and sorts both
 * and checks every line; SetChecked and SetAll change the marks and have UpdateOk work out
 * OkEnabled again. The Checked functions then return the chosen keys in the order shown.
 */
#include "admin/SpreadChoice.h"

#include "admin/AdmUser.h"
#include "database/ConfigDB.h"

#include <algorithm>

using namespace Qt::StringLiterals;

TSelDescUsersModel::TSelDescUsersModel(const std::vector<TDescript*>& changed) : m_changed(changed) {}

void TSelDescUsersModel::FormShow()
{
    TAdmUser& adm = AdmUser();
    adm.ReloadUsers();
    Users.clear();
    // Left out are the current user and one fixed login.
    for (const auto& user : adm.Users)
        if (user->Login != adm.Current.Login && user->Login != u"TALVEK"_s)
            Users.push_back({user->Login, user->FullName, false});
    Descs.clear();
    for (const TDescript* d : m_changed) {
        // The prefix is matched in any case, so "TMP_x" is marked as cached too.
        const bool cached = d->Designation.left(4).compare(u"tmp_"_s, Qt::CaseInsensitive) == 0;
        Descs.push_back({d->Designation, (cached ? u"Кэширование: "_s : QString()) + d->Name, false});
    }
    auto byText = [](const TCheckedLine& a, const TCheckedLine& b) { return a.Text < b.Text; };
    std::stable_sort(Users.begin(), Users.end(), byText);
    std::stable_sort(Descs.begin(), Descs.end(), byText);
    SetAll(true, true);
    SetAll(false, true);
    // The lines hold what the form needs, so the loaded user list can go.
    adm.ClearUsers();
}

void TSelDescUsersModel::UpdateOk()
{
    auto any = [](const std::vector<TCheckedLine>& lines) {
        return std::any_of(lines.begin(), lines.end(), [](const TCheckedLine& l) { return l.Checked; });
    };
    // Each list needs at least one mark; with no other users OK stays off.
    OkEnabled = any(Users) && any(Descs);
}

void TSelDescUsersModel::SetChecked(bool users, int line, bool checked)
{
    std::vector<TCheckedLine>& lines = users ? Users : Descs;
    // A line number out of range changes nothing.
    if (line >= 0 && line < static_cast<int>(lines.size()))
        lines[line].Checked = checked;
    UpdateOk();
}

void TSelDescUsersModel::SetAll(bool users, bool checked)
{
    for (TCheckedLine& line : users ? Users : Descs)
        line.Checked = checked;
    UpdateOk();
}

QString TSelDescUsersModel::CountText(bool users) const
{
    const std::vector<TCheckedLine>& lines = users ? Users : Descs;
    const auto checked = std::count_if(lines.begin(), lines.end(), [](const TCheckedLine& l) { return l.Checked; });
    return u"Выбрано "_s + QString::number(checked) + u" из "_s + QString::number(lines.size());
}

QStringList TSelDescUsersModel::CheckedLogins() const
{
    QStringList logins;
    for (const TCheckedLine& line : Users)
        if (line.Checked)
            logins << line.Text;
    return logins;
}

QStringList TSelDescUsersModel::CheckedDesignations() const
{
    QStringList names;
    for (const TCheckedLine& line : Descs)
        if (line.Checked)
            names << line.Text;
    return names;
}
