#pragma once
// Following a name to the file it means, one step at a time, the way the
// kernel's protection of links in shared folders does, carried further: a
// link standing in a folder anyone may write (sticky or not) is followed
// only when it is the user's own or the folder owner's; in a folder that
// only its owner and one group may write, a link of a member of that group
// is followed too, since the group shares the data; in other folders every
// link is followed when the name is read. A name written or created
// follows less: only the user's links and the superuser's, and, in a folder
// the user may write himself, the folder owner's and (in a group's folder,
// the user one of the group) a fellow member's; a sticky folder anyone may
// write keeps the kernel's rule (the user's and the folder owner's). So
// another user's link in his own folder, or a member's link in a group's
// folder the user is not in, never makes the user change a file of his
// own elsewhere. A link that names nothing is judged the same way, and
// every link of a chain by the folder it stands in.
//
// Each step is judged on what its opening found: the folder is held open,
// the entry opened itself (never followed), its owner and its target read
// from that very opening. Every name the program reads, writes or creates
// goes through here.
#include <QByteArray>
#include <QString>

#include <cerrno>

#include <sys/stat.h>
#include <sys/types.h>

// errno of a link refused by the rule; its words are RefusedLinkText().
constexpr int ELinkRefused = ENOLINK;

// The words of the last refusal in this thread: the link, its owner, the
// file it names and why it is not followed.
QString RefusedLinkText();

// A user by name where the system knows it, else by number.
QString UserNameOf(uid_t uid);

// What the name is walked for: a write or a create follows fewer links.
enum class TWalkUse { Read, Write };

class TNameWalk {
public:
    TNameWalk() = default;
    ~TNameWalk();
    TNameWalk(TNameWalk&& other) noexcept;
    TNameWalk& operator=(TNameWalk&& other) noexcept;
    TNameWalk(const TNameWalk&) = delete;
    TNameWalk& operator=(const TNameWalk&) = delete;

    // Walks the path to its last entry, following the links the rule lets
    // through; the last entry itself too when `followLast`. False with
    // errno: ELinkRefused, ELOOP for a chain too long, ENOENT or ENOTDIR
    // for a folder on the way that is not there, or the system's.
    bool Walk(const QByteArray& path, bool followLast, TWalkUse use = TWalkUse::Read);
    // The same from the folder another walk holds, never by its path: a
    // relative name, judged as if walked from there (a link of the entry
    // itself by that folder's rule).
    bool WalkFrom(const TNameWalk& from, const QByteArray& relative, bool followLast, TWalkUse use = TWalkUse::Read);

    // The folder that holds the entry, held open (O_PATH) while the walk lives.
    int Folder() const { return m_folder; }
    // The entry's name in that folder ("." for the folder itself).
    const QByteArray& Entry() const { return m_entry; }
    // The folder's path and the entry, no link on the way.
    QByteArray Path() const;
    QByteArray FolderPath() const { return m_folderPath; }
    // Something stands under the entry; its state as found, the entry
    // itself (a link when the last step was not followed).
    bool Found() const { return m_found; }
    const struct stat& State() const { return m_state; }
    // The entry is one of the system's own links (/proc/self/fd/N), which
    // only the system follows: it is opened followed, and State is what it names.
    bool SystemLink() const { return m_systemLink; }
    // The flag that opens the entry as the walk meant it: O_NOFOLLOW but for a system link.
    int NoFollow() const;
    // Another entry of the same folder, held on its own (the folder's
    // descriptor duplicated), its state as it stands now, never followed.
    // False with errno when the descriptor cannot be had.
    bool Beside(const TNameWalk& folder, const QByteArray& entry);

private:
    void Reset();
    bool WalkOn(const QByteArray& path, bool followLast, TWalkUse use);
    int m_folder = -1;
    QByteArray m_folderPath;
    QByteArray m_entry;
    bool m_found = false;
    bool m_systemLink = false;
    struct stat m_state {};
};

// The name walked to the file it means, with no link on the way; empty
// with errno as TNameWalk::Walk.
QByteArray ResolvedName(const QByteArray& path, TWalkUse use = TWalkUse::Read);

// The process's groups hold this one (its own, or one it was given).
bool ProcessInGroup(gid_t gid);
