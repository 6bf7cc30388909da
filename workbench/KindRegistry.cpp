/*
 * Keeps the table of master kinds, each under its number, and answers the frame's questions about
 * them. RegisterKind checks a descriptor for conflicts, adds a program command that starts the
 * master, and stores the descriptor; the returned token takes both back. The other look-ups rest
 * on FindKind or on a walk over the table. They hand out pointers and references into it, which
 * hold only until the kind's token is released.
 */
#include "workbench/KindRegistry.h"

#include "workbench/CompareServices.h"
#include "workbench/MasterDispatch.h"
#include "common/Commands.h"
#include "common/MessageBox.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

// One slot per kind byte: the frame asks for a kind's traits and operations
// on every node it compares, so the look-up is an index.
std::array<std::unique_ptr<TKindDescriptor>, 256>& Slots()
{
    // Created on first use, so the table is ready even for a registration that runs during static
    // initialization.
    static std::array<std::unique_ptr<TKindDescriptor>, 256> registry;
    return registry;
}

QString Named(const TKindDescriptor& d)
{
    return QStringLiteral("«%1» (вид %2)").arg(d.Caption).arg(int(d.Id));
}

TCompareServices& NoServices()
{
    // One object shared by all kinds without services, so anything stored in it would be seen by
    // all of them.
    static TCompareServices none;
    return none;
}

} // namespace

TKindRegistration::TKindRegistration(TKindRegistration&& other) noexcept
    : m_kind(other.m_kind), m_active(other.m_active), m_command(std::move(other.m_command))
{
    // The kind now belongs to this token alone; a release of the old one must not empty the slot.
    other.m_active = false;
}

TKindRegistration& TKindRegistration::operator=(TKindRegistration&& other) noexcept
{
    // Without this check, a token moved onto itself would release its own kind.
    if (this != &other) {
        Release();
        m_kind = other.m_kind;
        m_active = other.m_active;
        m_command = std::move(other.m_command);
        other.m_active = false;
    }
    return *this;
}

void TKindRegistration::Release()
{
    // Resetting the slot destroys the descriptor, so pointers obtained earlier from FindKind or
    // RegisteredKinds end here. The flag keeps a second call from clearing a slot that another
    // registration may have taken since.
    if (m_active)
        Slots()[m_kind].reset();
    m_active = false;
    m_command.Release();
}

TKindRegistration RegisterKind(TKindDescriptor descriptor)
{
    if (const TKindDescriptor* held = FindKind(descriptor.Id))
        throw EKindConflict(QStringLiteral("Мастер %1 не зарегистрирован: его вид уже занят мастером %2.")
                                .arg(Named(descriptor), Named(*held)));
    // Stored in upper case because KindOfAutoTypeCode compares an upper-cased query with it
    // directly. Kinds with an empty code never conflict over it.
    descriptor.AutoTypeCode = descriptor.AutoTypeCode.toUpper();
    if (!descriptor.AutoTypeCode.isEmpty()) {
        if (const TKindDescriptor* held = KindOfAutoTypeCode(descriptor.AutoTypeCode))
            throw EKindConflict(
                QStringLiteral("Мастер %1 не зарегистрирован: тип файлов \"%2\" уже запускает мастер %3.")
                    .arg(Named(descriptor), descriptor.AutoTypeCode, Named(*held)));
    }
    const MasterKind kind = descriptor.Id;
    TCommandDef command;
    command.Id = KindCommandId(descriptor);
    command.Caption = descriptor.Caption;
    // The handler keeps only the number and looks up the entry when it runs, so it holds no
    // pointer into the table.
    command.Handler = [kind] { RunMasterEntry(kind); };
    // The command comes before the slot: if its registration throws, the table is unchanged. The
    // descriptor is also moved away in the next step, so its caption and id must have been read by
    // then.
    TRegistration commandToken = ProgramCommands().Register(std::move(command));
    Slots()[kind] = std::make_unique<TKindDescriptor>(std::move(descriptor));
    return TKindRegistration(kind, std::move(commandToken));
}

QString KindCommandId(const TKindDescriptor& descriptor)
{
    // A menu name "Forms" gives "master.Forms"; without a menu name, kind 7 gives "master.7".
    return QStringLiteral("master.") +
           (descriptor.MenuName.isEmpty() ? QString::number(int(descriptor.Id)) : descriptor.MenuName);
}

const TKindDescriptor* FindKind(int kind)
{
    // Takes an int so that values outside the byte range, such as -1 or 256, give null instead of
    // wrapping round to another kind.
    return kind >= 0 && kind < 256 ? Slots()[static_cast<std::size_t>(kind)].get() : nullptr;
}

std::vector<const TKindDescriptor*> RegisteredKinds()
{
    std::vector<const TKindDescriptor*> kinds;
    for (const auto& slot : Slots())
        if (slot)
            kinds.push_back(slot.get());
    // The table is walked by number and the sort is stable, so kinds with equal group and order
    // stay in the order of their numbers.
    std::stable_sort(kinds.begin(), kinds.end(), [](const TKindDescriptor* a, const TKindDescriptor* b) {
        return std::tie(a->MenuGroup, a->MenuOrder) < std::tie(b->MenuGroup, b->MenuOrder);
    });
    return kinds;
}

const TKindDescriptor* KindOfAutoTypeCode(const QString& typeCode)
{
    const QString code = typeCode.toUpper();
    // An empty code must stop here, or it would match the first kind that has none.
    if (code.isEmpty())
        return nullptr;
    for (const auto& slot : Slots())
        if (slot && slot->AutoTypeCode == code)
            return slot.get();
    return nullptr;
}

// ---- what the frame reads of a kind ----

const TKindTraits& KindTraits(int kind)
{
    // Default traits stand in for an unknown kind, so callers read the fields without a null
    // check.
    static const TKindTraits none;
    const TKindDescriptor* d = FindKind(kind);
    return d ? d->Traits : none;
}

QString MasterCaption(MasterKind kind)
{
    const TKindDescriptor* d = FindKind(kind);
    return d ? d->Caption : QString();
}

// Unlike the traits and services, operations may be null, and the caller must check for it.
TMasterOperations* MasterOperations(int kind)
{
    const TKindDescriptor* d = FindKind(kind);
    return d ? d->Operations : nullptr;
}

TCompareServices& CompareServices(int kind)
{
    const TKindDescriptor* d = FindKind(kind);
    return d && d->Services ? *d->Services : NoServices();
}

bool HasMasterEntry(MasterKind kind)
{
    const TKindDescriptor* d = FindKind(kind);
    return d && d->Entry;
}

void RunMasterEntry(MasterKind kind, const QString& newPath, const QString& installedPath)
{
    // This check also covers the look-up below, which uses the descriptor without testing it for
    // null.
    if (!HasMasterEntry(kind)) {
        ShowMessageBox(QStringLiteral("«%1» в этой сборке программы недоступен.").arg(MasterCaption(kind)),
                       QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Copy: an entry may register kinds itself.
    const TMasterEntry entry = FindKind(kind)->Entry;
    entry(newPath, installedPath);
}
