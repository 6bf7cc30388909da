#pragma once
// The kinds the frame knows are the ones registered: each master hands in
// one descriptor of its kind (captions, codes, traits, its entry and its
// operations), and the main menu, the automatic mode, the version dialog
// and the dispatch read them from here. A registration is a token that
// takes the kind back when it goes.
#include "workbench/MasterKinds.h"
#include "workbench/ToolServices.h"

#include "common/Registration.h"
#include "platform/Exception.h"

#include <QString>

#include <vector>

class TMasterOperations;
class TCompareServices;

struct TKindDescriptor {
    MasterKind Id = MasterKind(0);
    // The main-menu command, and the kind's name in messages.
    QString Caption{};
    // The version dialog's title when it is not the caption.
    QString RunTitle{};
    // Object name of the menu command; commands of one group stand together,
    // groups apart by separators, both in ascending order.
    QString MenuName{};
    int MenuGroup = 0;
    int MenuOrder = 0;
    // The type code that starts this kind from the command line ("-a"),
    // and what it then runs when that is not Entry (a choice between kinds).
    QString AutoTypeCode{};
    TMasterEntry AutoEntry{};
    // Empty: the entries of the codes table for the kind's byte.
    QString DefaultDat{};
    QString Section{};
    QString FileCode{};
    TKindTraits Traits{};
    // Empty: the master is not in this build and says so when chosen.
    TMasterEntry Entry{};
    TMasterOperations* Operations = nullptr;
    TCompareServices* Services = nullptr;
};

// A kind that cannot join: its byte or its command-line type code is taken.
class EKindConflict : public Exception {
public:
    using Exception::Exception;
};

class TKindRegistration {
public:
    TKindRegistration() = default;
    // The kind's slot and its main-menu command go together.
    TKindRegistration(MasterKind kind, TRegistration command)
        : m_kind(kind), m_active(true), m_command(std::move(command))
    {
    }
    TKindRegistration(TKindRegistration&& other) noexcept;
    TKindRegistration& operator=(TKindRegistration&& other) noexcept;
    TKindRegistration(const TKindRegistration&) = delete;
    TKindRegistration& operator=(const TKindRegistration&) = delete;
    ~TKindRegistration() { Release(); }
    void Release();

private:
    MasterKind m_kind = MasterKind(0);
    bool m_active = false;
    TRegistration m_command;
};
using TKindRegistrations = std::vector<TKindRegistration>;

// Refuses a second kind of the same byte or command-line type code with
// EKindConflict naming both, a command the program's registry refuses with
// its ECommandConflict; nothing is registered then. The kind's main-menu
// command (KindCommandId) runs its entry.
[[nodiscard]] TKindRegistration RegisterKind(TKindDescriptor descriptor);
const TKindDescriptor* FindKind(int kind);
// "master." and the menu command's object name (the kind's number without one).
QString KindCommandId(const TKindDescriptor& descriptor);
// In menu order.
std::vector<const TKindDescriptor*> RegisteredKinds();
// The kind started by a command-line type code (compared in upper case).
const TKindDescriptor* KindOfAutoTypeCode(const QString& typeCode);
