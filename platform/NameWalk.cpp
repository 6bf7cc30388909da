/*
 * Walks a path step by step from an open folder, so that a symbolic link's owner and the folder it
 * stands in decide whether it is followed; links on /proc are left to the kernel. Walk and
 * WalkFrom set the starting folder and hand over to WalkOn, which ends with the last folder open,
 * the entry's name in it and the entry's state if it exists. A failure returns false with the
 * cause in errno, and a refused link also leaves a text for RefusedLinkText. Each walk owns its
 * folder descriptor until it is reset, moved from or destroyed.
 */
#include "platform/NameWalk.h"

#include <QFile>

#include <deque>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Set when a link is refused and not cleared by later walks, so it is meaningful just after a
// failure with ELinkRefused, on the thread that walked.
thread_local QString LastRefusal;

// The kernel's own bound on a chain of links.
constexpr int MaxLinks = 40;

QByteArray Joined(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray ParentOf(const QByteArray& folder)
{
    const qsizetype slash = folder.lastIndexOf('/');
    // "/a/b" gives "/a"; "/a" has its slash at 0 and gives "/", as does "/" itself.
    return slash <= 0 ? QByteArray("/") : folder.left(slash);
}

struct TUser {
    bool Known = false;
    QByteArray Name;
    gid_t Group = 0;
};

TUser UserOf(uid_t uid)
{
    TUser user;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        user.Known = true;
        user.Name = found->pw_name;
        user.Group = found->pw_gid;
    }
    return user;
}


QString GroupText(gid_t gid)
{
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QFile::decodeName(found->gr_name);
    return QString::number(gid);
}

// Asks the user database, since the link's owner need not be this process's user. ProcessInGroup
// asks the kernel for the process's own groups instead. An owner the database does not know counts
// as no member.
bool MemberOf(uid_t uid, gid_t gid)
{
    const TUser user = UserOf(uid);
    if (!user.Known)
        return false;
    if (user.Group == gid)
        return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // With too little room the call fails and sets count to the number needed, so the second try
    // has the right size.
    if (::getgrouplist(user.Name.constData(), user.Group, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        if (::getgrouplist(user.Name.constData(), user.Group, groups.data(), &count) < 0)
            return false;
    }
    groups.resize(size_t(count));
    for (const gid_t group : groups)
        if (group == gid)
            return true;
    return false;
}

enum class TFolderKind { Private, Group, Everyone };

// The widest write bit decides: 0777 is Everyone although the group may write too, 0775 is Group,
// 0755 is Private.
TFolderKind KindOf(const struct stat& folder)
{
    if (folder.st_mode & S_IWOTH)
        return TFolderKind::Everyone;
    if (folder.st_mode & S_IWGRP)
        return TFolderKind::Group;
    return TFolderKind::Private;
}

// Sticky and writable by everyone, as 1777 is. MayFollow applies a stricter rule here, in which
// even root's links need root to own the folder.
bool KernelsSticky(const struct stat& folder)
{
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
}

// The user may make and remove entries in the folder by its mode bits.
bool UserMayWrite(const struct stat& folder)
{
    const uid_t user = ::geteuid();
    if (user == 0)
        return true;
    // One class of bits counts, as in the kernel: an owner under mode 0575 may not write, even
    // when the group could. Making entries needs the search bit as well as the write bit.
    const mode_t bits = folder.st_uid == user ? (S_IWUSR | S_IXUSR)
                        : ProcessInGroup(folder.st_gid) ? (S_IWGRP | S_IXGRP)
                                                        : (S_IWOTH | S_IXOTH);
    return (folder.st_mode & bits) == bits;
}

// Whether a link of this owner, standing in this folder, is followed.
bool MayFollow(const struct stat& folder, uid_t owner, TWalkUse use)
{
    if (owner == ::geteuid())
        return true;
    if (KernelsSticky(folder))
        return owner == folder.st_uid;
    // Writing is judged more strictly than reading, since a followed link decides where data
    // lands. Root's links pass first; after that the user must be able to write in the folder, and
    // the link must be the folder owner's or, in a group folder, come from a member of a group the
    // process is in too.
    if (use == TWalkUse::Write) {
        if (owner == 0)
            return true;
        if (!UserMayWrite(folder))
            return false;
        if (owner == folder.st_uid)
            return true;
        return KindOf(folder) == TFolderKind::Group && ProcessInGroup(folder.st_gid) && MemberOf(owner, folder.st_gid);
    }
    // For reading, the question is who could have put the link there. In a Private folder the mode
    // bits let just its owner add entries, so a link of any owner is accepted.
    switch (KindOf(folder)) {
    case TFolderKind::Everyone: return owner == folder.st_uid;
    case TFolderKind::Group: return owner == folder.st_uid || MemberOf(owner, folder.st_gid);
    case TFolderKind::Private: return true;
    }
    return true;
}

void Refuse(const struct stat& folder, const QByteArray& link, uid_t owner, const QByteArray& shownTarget, TWalkUse use)
{
    const QString head = QStringLiteral("\"%1\" — ссылка пользователя %2 на \"%3\". По ней программа не идёт: ")
                             .arg(QFile::decodeName(link), UserNameOf(owner), QFile::decodeName(shownTarget));
    // Sticky folders are kept out of this text because MayFollow settles them by owner before it
    // asks whether the user may write.
    if (use == TWalkUse::Write && !KernelsSticky(folder) && !UserMayWrite(folder))
        LastRefusal = head + QStringLiteral("в папке, куда вы сами писать не можете, она пишет и создаёт файлы только "
                                            "по вашим ссылкам и ссылкам root.");
    else if (KindOf(folder) == TFolderKind::Group && use == TWalkUse::Write && !ProcessInGroup(folder.st_gid))
        LastRefusal = head + QStringLiteral("в папке группы %1, в которую вы не входите, она пишет и создаёт файлы "
                                            "только по вашим ссылкам и ссылкам владельца папки и root.")
                                 .arg(GroupText(folder.st_gid));
    else if (KindOf(folder) == TFolderKind::Private)
        LastRefusal = head + QStringLiteral("она пишет и создаёт файлы только по вашим ссылкам и ссылкам владельца "
                                            "папки и root.");
    else if (KindOf(folder) == TFolderKind::Everyone)
        LastRefusal = head + QStringLiteral("в папке, куда может писать каждый, она идёт только по вашим ссылкам "
                                            "и ссылкам владельца папки.");
    else
        LastRefusal = head + QStringLiteral("в папке, куда пишут только её владелец и группа %1, она идёт только по "
                                            "вашим ссылкам и ссылкам владельца папки и участников группы.")
                                 .arg(GroupText(folder.st_gid));
}

// The target of the link opened as `fd`.
bool ReadLink(int fd, QByteArray& target)
{
    // A result that fills the buffer may have been cut short, so only n < size counts as complete;
    // otherwise the size doubles. The empty name makes the call read the link that fd itself
    // stands for, not whatever now bears its name.
    for (size_t size = 256;; size *= 2) {
        target.resize(qsizetype(size));
        const ssize_t n = ::readlinkat(fd, "", target.data(), size);
        if (n < 0)
            return false;
        if (size_t(n) < size) {
            target.truncate(qsizetype(n));
            return true;
        }
        if (size > (size_t(1) << 20)) {
            errno = ENAMETOOLONG;
            return false;
        }
    }
}

// Pushes the steps in reverse so that they stand in path order before what is left. Empty steps
// and "." are dropped: "a//./b" adds "a", "b".
void Prepend(std::deque<QByteArray>& parts, const QByteArray& path)
{
    const QList<QByteArray> split = path.split('/');
    for (auto it = split.rbegin(); it != split.rend(); ++it)
        if (!it->isEmpty() && *it != ".")
            parts.push_front(*it);
}

bool OnProc(int fd)
{
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

int OpenFolder(int at, const char* name)
{
    int fd = -1;
    do
        fd = ::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (fd == -1 && errno == EINTR);
    return fd;
}

}  // namespace

QString UserNameOf(uid_t uid)
{
    const TUser user = UserOf(uid);
    return user.Known ? QFile::decodeName(user.Name) : QString::number(uid);
}

QString RefusedLinkText()
{
    return LastRefusal;
}

TNameWalk::~TNameWalk()
{
    Reset();
}

// The descriptor changes hands: without the -1 below, the other walk's destructor would close the
// folder this one uses.
TNameWalk::TNameWalk(TNameWalk&& other) noexcept
    : m_folder(other.m_folder), m_folderPath(std::move(other.m_folderPath)), m_entry(std::move(other.m_entry)),
      m_found(other.m_found), m_systemLink(other.m_systemLink), m_state(other.m_state)
{
    other.m_folder = -1;
}

TNameWalk& TNameWalk::operator=(TNameWalk&& other) noexcept
{
    if (this != &other) {
        Reset();
        m_folder = other.m_folder;
        other.m_folder = -1;
        m_folderPath = std::move(other.m_folderPath);
        m_entry = std::move(other.m_entry);
        m_found = other.m_found;
        m_systemLink = other.m_systemLink;
        m_state = other.m_state;
    }
    return *this;
}

void TNameWalk::Reset()
{
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
    m_folderPath.clear();
    m_entry.clear();
    m_found = false;
    m_systemLink = false;
    m_state = {};
}

// The flag for opening the entry. It is 0 for a system link, which the kernel must follow at the
// open; otherwise a link put in the entry's place after the walk makes the open fail.
int TNameWalk::NoFollow() const
{
    return m_systemLink ? 0 : O_NOFOLLOW;
}

// Looks up another entry in the folder of a finished walk, through a duplicate descriptor, without
// resolving the path again. A missing entry is still a success, with m_found false. The given walk
// must be another object, because Reset runs first.
bool TNameWalk::Beside(const TNameWalk& folder, const QByteArray& entry)
{
    Reset();
    if (folder.m_folder < 0 || (m_folder = ::fcntl(folder.m_folder, F_DUPFD_CLOEXEC, 0)) < 0) {
        if (folder.m_folder < 0)
            errno = EBADF;
        return false;
    }
    m_folderPath = folder.m_folderPath;
    m_entry = entry;
    m_found = ::fstatat(m_folder, entry.constData(), &m_state, AT_SYMLINK_NOFOLLOW) == 0;
    if (!m_found)
        m_state = {};
    return true;
}

QByteArray TNameWalk::Path() const
{
    return m_entry == "." ? m_folderPath : Joined(m_folderPath, m_entry);
}

bool TNameWalk::Walk(const QByteArray& path, bool followLast, TWalkUse use)
{
    Reset();
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    if (path.startsWith('/')) {
        if ((m_folder = OpenFolder(AT_FDCWD, "/")) < 0)
            return false;
        m_folderPath = "/";
    } else {
        // A current folder whose path cannot be told (removed, too long)
        // is still walked from; the names told then start at ".".
        char cwd[4096];
        if ((m_folder = OpenFolder(AT_FDCWD, ".")) < 0)
            return false;
        m_folderPath = ::getcwd(cwd, sizeof cwd) ? QByteArray(cwd) : QByteArray(".");
    }
    return WalkOn(path, followLast, use);
}

// The starting walk keeps its own descriptor, as this one takes a duplicate. An absolute path is
// refused with ENOENT, so the walk cannot start elsewhere than in that folder.
bool TNameWalk::WalkFrom(const TNameWalk& from, const QByteArray& relative, bool followLast, TWalkUse use)
{
    Reset();
    if (relative.isEmpty() || relative.startsWith('/') || from.m_folder < 0) {
        errno = from.m_folder < 0 ? EBADF : ENOENT;
        return false;
    }
    if ((m_folder = ::fcntl(from.m_folder, F_DUPFD_CLOEXEC, 0)) < 0)
        return false;
    m_folderPath = from.m_folderPath;
    return WalkOn(relative, followLast, use);
}

// Expects m_folder open and m_folderPath set, with the rest reset. The steps still to go wait in
// parts, and m_folder is always the folder in which the front one is looked up.
bool TNameWalk::WalkOn(const QByteArray& path, bool followLast, TWalkUse use)
{
    std::deque<QByteArray> parts;
    Prepend(parts, path);
    // For "a/b/" the steps are "a", "b", ".", so "b" is no longer last: a link there is followed
    // even without followLast, and a plain file fails with ENOTDIR.
    if (path.endsWith('/'))
        parts.push_back(".");  // the name's last step must be a folder
    int links = 0;
    // The error is passed by value because closing the folder in Reset may overwrite errno.
    const auto fail = [this](int error) {
        Reset();
        errno = error;
        return false;
    };
    // Takes over fd. The old folder is closed only now, as the new one had to be opened relative
    // to it.
    const auto enter = [this](int fd, const QByteArray& folderPath) {
        ::close(m_folder);
        m_folder = fd;
        m_folderPath = folderPath;
    };
    while (!parts.empty()) {
        const QByteArray part = parts.front();
        parts.pop_front();
        const bool last = parts.empty();
        if (part == "..") {
            // Links before this step are already resolved, so "link/.." leads to the parent of the
            // link's target, not back to the folder holding the link.
            const int fd = OpenFolder(m_folder, "..");
            if (fd < 0)
                return fail(errno);
            enter(fd, ParentOf(m_folderPath));
            continue;
        }
        int fd = -1;
        // Opens the link itself rather than its target. The owner check and the reading of the
        // target then concern the same object, even if the name is replaced meanwhile.
        do
            fd = ::openat(m_folder, part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        while (fd == -1 && errno == EINTR);
        if (fd < 0) {
            // A missing last name is a success with m_found false, so that a caller can create it.
            // A followed link to a missing file ends here too, with the target's folder and name.
            // A missing folder on the way fails.
            if (errno == ENOENT && last) {
                m_entry = part;
                return true;
            }
            return fail(errno);
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            return fail(error);
        }
        if (S_ISLNK(st.st_mode) && (!last || followLast) && OnProc(fd)) {
            // The system's own links (a descriptor, a process's folder),
            // which name no path: followed by the system itself. No one
            // but the system puts links there.
            ::close(fd);
            if (last) {
                m_entry = part;
                m_systemLink = true;
                // Follows the link, so m_state describes what it leads to, while m_entry stays the
                // link's own name.
                m_found = ::fstatat(m_folder, part.constData(), &m_state, 0) == 0;
                return true;
            }
            const int next = OpenFolder(m_folder, part.constData());
            if (next < 0)
                return fail(errno);
            enter(next, Joined(m_folderPath, part));
            continue;
        }
        if (S_ISLNK(st.st_mode) && (!last || followLast)) {
            QByteArray target;
            struct stat folder {};
            if (!ReadLink(fd, target) || ::fstat(m_folder, &folder) != 0) {
                const int error = errno;
                ::close(fd);
                return fail(error);
            }
            ::close(fd);
            // Judged before the target is used, with the folder's state taken from the open
            // descriptor.
            if (!MayFollow(folder, st.st_uid, use)) {
                Refuse(folder, Joined(m_folderPath, part), st.st_uid,
                       target.startsWith('/') ? target : Joined(m_folderPath, target), use);
                return fail(ELinkRefused);
            }
            // The count covers the whole walk, not one step: the 40th link is still followed, the
            // 41st fails with ELOOP.
            if (++links > MaxLinks || target.isEmpty())
                return fail(target.isEmpty() ? ENOENT : ELOOP);
            if (target.startsWith('/')) {
                const int top = OpenFolder(AT_FDCWD, "/");
                if (top < 0)
                    return fail(errno);
                enter(top, "/");
            }
            // The target's steps replace the link: in "a/b/c" with "b" leading to "x/y", the steps
            // left are "x", "y", "c". A relative target goes on from m_folder, the folder that
            // holds the link.
            Prepend(parts, target);
            if (parts.empty())
                parts.push_back(".");  // a link to its folder or to "/"

            continue;
        }
        // A last link that was not to be followed ends here too, and m_state then describes the
        // link.
        if (last) {
            ::close(fd);
            m_entry = part;
            m_found = true;
            m_state = st;
            return true;
        }
        if (!S_ISDIR(st.st_mode)) {
            ::close(fd);
            return fail(ENOTDIR);
        }
        enter(fd, Joined(m_folderPath, part));
    }
    // The name ends in a folder ("/", "..", a link to a folder by "x/."):
    // the entry is the folder itself.
    m_entry = ".";
    m_found = ::fstat(m_folder, &m_state) == 0;
    return m_found || fail(errno);
}

// The full name with its links followed, or empty when the walk fails. The last entry need not
// exist.
QByteArray ResolvedName(const QByteArray& path, TWalkUse use)
{
    TNameWalk walk;
    return walk.Walk(path, true, use) ? walk.Path() : QByteArray();
}

bool ProcessInGroup(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    // Asked with size 0, the call returns just the number of groups. The effective group was
    // tested first because this list need not include it.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[size_t(i)] == gid)
            return true;
    return false;
}
