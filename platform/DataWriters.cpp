#include "platform/DataWriters.h"

#include "platform/FolderSteps.h"

#include <algorithm>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Whether the user belongs to the group: the process's own groups for its
// own user, else the user's groups as the system lists them.
bool UserInGroup(uid_t uid, gid_t gid)
{
    std::vector<gid_t> groups;
    if (uid == ::geteuid()) {
        if (::getegid() == gid)
            return true;
        const int n = ::getgroups(0, nullptr);
        groups.resize(size_t(std::max(n, 0)));
        if (n <= 0 || ::getgroups(n, groups.data()) != n)
            return false;
    } else {
        struct passwd entry;
        struct passwd* found = nullptr;
        std::vector<char> text(16384);
        if (::getpwuid_r(uid, &entry, text.data(), text.size(), &found) != 0 || !found)
            return false;
        if (entry.pw_gid == gid)
            return true;
        int n = 64;
        for (int attempt = 0; attempt < 3; ++attempt) {
            groups.resize(size_t(std::max(n, 1)));
            n = int(groups.size());
            if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &n) >= 0)
                break;
            if (attempt == 2)
                return false;
        }
        groups.resize(size_t(std::max(n, 0)));
    }
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

}  // namespace

bool UserMayWriteData(uid_t user, const struct stat& data, bool member)
{
    if (user == 0 || user == data.st_uid)
        return true;
    const bool group = data.st_mode & S_IWGRP;
    const bool others = data.st_mode & S_IWOTH;
    if (group == others)
        return group;
    return member || UserInGroup(user, data.st_gid) ? group : others;
}

bool MadeByDataWriters(const struct stat& made, const struct stat& data)
{
    if (!S_ISREG(made.st_mode) || made.st_nlink != 1)
        return false;
    const bool marked = (made.st_mode & GroupWriterMark) == GroupWriterMark && made.st_gid == data.st_gid;
    if (!UserMayWriteData(made.st_uid, data, marked))
        return false;
    // Whoever else may write the file may write the data.
    const bool everyone = (data.st_mode & (S_IWGRP | S_IWOTH)) == (S_IWGRP | S_IWOTH);
    const bool group = everyone || (made.st_gid == data.st_gid && (data.st_mode & S_IWGRP));
    return (!(made.st_mode & S_IWGRP) || group) && (!(made.st_mode & S_IWOTH) || everyone);
}

bool ShareAsData(int fd, const struct stat& data)
{
    struct stat own;
    if (::fstat(fd, &own) != 0)
        return false;
    // Given only to a group the process is in: the system refuses any other.
    const bool grouped = own.st_gid == data.st_gid || SetGroup(fd, data.st_gid) == 0;
    mode_t mode = data.st_mode & 0666;
    if (!grouped)
        mode &= ~mode_t(0070);
    if (const int set = SetRights(fd, mode); set != 0) {
        errno = -set;
        return false;
    }
    return true;
}

void MarkAsGroupWriter(int fd, const struct stat& data)
{
    struct stat own;
    const uid_t self = ::geteuid();
    if (self == 0 || self == data.st_uid || !(data.st_mode & S_IWGRP) || ::fstat(fd, &own) != 0 ||
        own.st_uid != self || own.st_gid != data.st_gid)
        return;
    const mode_t mode = own.st_mode & 07777 & ~GroupWriterMark;
    // A group that came with the folder, not with the process: the system
    // does not keep the mark, and the group's execute bit goes with it.
    if (SetRights(fd, mode | GroupWriterMark) == 0 && (::fstat(fd, &own) != 0 || !(own.st_mode & S_ISGID)))
        SetRights(fd, mode);
}
