#pragma once
// Template wizards: the record by which a wizard describes itself, and the
// registry through which other windows ask about open wizards (their kind,
// the object they edit), order them to save, and hear of their saving and
// of their modified state.
#include <QString>
#include <QStringList>

#include <functional>

struct TWizardInfo {
    TWizardInfo() = default;
    TWizardInfo(quint32 ownMessage, quint32 ownerMessage, const QString& text1, const QString& text2,
                const QString& text3, quint32 number, const QString& text4, quint8 kind);
    // A copy starts its own count of saves.
    TWizardInfo(const TWizardInfo& other);
    TWizardInfo& operator=(const TWizardInfo& other);

    quint32 OwnMessage = 0;
    quint32 OwnerMessage = 0;
    quint32 Number = 0;
    QString Text1, Text2, Text3, Text4;
    quint32 Counter = 0;
    quint8 Kind = 0;  // 1: a Word template
};

// What an open wizard answers. The modified state and the save follow the
// hooks a concrete wizard supplies.
class TWizardLogic {
public:
    TWizardLogic();
    virtual ~TWizardLogic();
    TWizardLogic(const TWizardLogic&) = delete;
    TWizardLogic& operator=(const TWizardLogic&) = delete;

    // 1: treat as changed; -1: follow the flag; other values: ignore.
    virtual int ModifiedHook(bool) { return -1; }
    // 1: modified; -1: the flag; other values: not modified.
    virtual int IsModifiedHook() { return -1; }
    virtual bool DoSave() { return false; }
    virtual TWizardInfo GetInfo(bool forQuery) = 0;
    virtual void ShowProperties(int) {}

    bool Save();
    void SetModified(bool flag);
    bool IsModified();
    // Both save buttons follow this.
    std::function<void(bool enabled)> OnSaveEnabled;

protected:
    bool m_modified = false;
};

// An owner window: hears the five texts of a save (the four texts and the
// counter) and the texts of a modified-state change.
using TWizardNotice = std::function<void(const QStringList& texts)>;
struct TWizardOwner {
    TWizardNotice Saved;
    TWizardNotice ModifiedChanged;
};
void RegisterWizardOwner(quint32 ownerMessage, TWizardOwner* owner);
void UnregisterWizardOwner(quint32 ownerMessage, TWizardOwner* owner);

// The first open wizard of that kind; null when none.
TWizardLogic* FindWizardOfKind(quint8 kind);
// The first open wizard whose own query is that message and that edits the
// object named by the second and fourth texts; null when none.
TWizardLogic* FindWizardWindow(quint32 ownMessage, const QString& text2, const QString& text4);
// Orders a wizard to save, as its save button does.
bool OrderWizardSave(TWizardLogic* wizard);
