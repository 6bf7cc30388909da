/*
 * Keeps two process-wide lists, one of open wizards and one of owner windows, and carries news
 * from the first to the second. A wizard lists itself when constructed and leaves when destroyed.
 * Saving it or changing its modified state looks up the owner by the OwnerMessage in the wizard's
 * own record and calls whichever callback that owner has set. The finders walk the wizards in
 * order of creation and ask each for its record. The lists hold plain pointers and own nothing, so
 * an owner must unregister before it is destroyed.
 */
#include "screenforms/WizardInfo.h"

#include <QMultiMap>

#include <algorithm>
#include <vector>

namespace {

std::vector<TWizardLogic*>& OpenWizards()
{
    static std::vector<TWizardLogic*> wizards;
    return wizards;
}

QMultiMap<quint32, TWizardOwner*>& Owners()
{
    static QMultiMap<quint32, TWizardOwner*> owners;
    return owners;
}

// Several owners may register under one message: constFind gives the one inserted last, and once
// that one is removed the earlier one is found again.
TWizardOwner* OwnerOf(quint32 message)
{
    const auto it = Owners().constFind(message);
    return it == Owners().cend() ? nullptr : it.value();
}

}  // namespace

TWizardInfo::TWizardInfo(quint32 ownMessage, quint32 ownerMessage, const QString& text1, const QString& text2,
                         const QString& text3, quint32 number, const QString& text4, quint8 kind)
    : OwnMessage(ownMessage),
      OwnerMessage(ownerMessage),
      Number(number),
      Text1(text1),
      Text2(text2),
      Text3(text3),
      Text4(text4),
      Kind(kind)
{
}

TWizardInfo::TWizardInfo(const TWizardInfo& other)
    : OwnMessage(other.OwnMessage),
      OwnerMessage(other.OwnerMessage),
      Number(other.Number),
      Text1(other.Text1),
      Text2(other.Text2),
      Text3(other.Text3),
      Text4(other.Text4),
      Kind(other.Kind)
{
}

TWizardInfo& TWizardInfo::operator=(const TWizardInfo& other)
{
    if (this == &other)
        return *this;
    OwnMessage = other.OwnMessage;
    OwnerMessage = other.OwnerMessage;
    Number = other.Number;
    Text1 = other.Text1;
    Text2 = other.Text2;
    Text3 = other.Text3;
    Text4 = other.Text4;
    // Unlike the copy constructor, assignment takes over the count of saves.
    Counter = other.Counter;
    Kind = other.Kind;
    return *this;
}

TWizardLogic::TWizardLogic()
{
    // The wizard is listed before its derived part is built, and the finders call the pure virtual
    // GetInfo, so none of them may run until construction ends.
    OpenWizards().push_back(this);
}

TWizardLogic::~TWizardLogic()
{
    auto& wizards = OpenWizards();
    wizards.erase(std::remove(wizards.begin(), wizards.end(), this), wizards.end());
}

bool TWizardLogic::Save()
{
    if (!DoSave())
        return false;
    const TWizardInfo info = GetInfo(false);
    if (TWizardOwner* owner = OwnerOf(info.OwnerMessage); owner && owner->Saved)
        owner->Saved({info.Text1, info.Text2, info.Text3, info.Text4, QString::number(info.Counter)});
    return true;
}

void TWizardLogic::SetModified(bool flag)
{
    const int hook = ModifiedHook(flag);
    // With hook 1 each call goes on and m_modified is left alone. With -1 only a real change does,
    // so SetModified(true) on an already modified wizard tells nobody.
    if (hook != 1 && !(hook == -1 && m_modified != flag))
        return;
    if (hook == -1)
        m_modified = flag;
    if (OnSaveEnabled)
        OnSaveEnabled(flag);
    const TWizardInfo info = GetInfo(false);
    if (TWizardOwner* owner = OwnerOf(info.OwnerMessage); owner && owner->ModifiedChanged)
        owner->ModifiedChanged({info.Text1, info.Text2, info.Text3, info.Text4});
}

bool TWizardLogic::IsModified()
{
    const int hook = IsModifiedHook();
    return hook == 1 || (hook == -1 && m_modified);
}

void RegisterWizardOwner(quint32 ownerMessage, TWizardOwner* owner)
{
    Owners().insert(ownerMessage, owner);
}

void UnregisterWizardOwner(quint32 ownerMessage, TWizardOwner* owner)
{
    // Removes only this pair; another owner under the same message stays.
    Owners().remove(ownerMessage, owner);
}

TWizardLogic* FindWizardOfKind(quint8 kind)
{
    for (TWizardLogic* wizard : OpenWizards())
        if (wizard->GetInfo(true).Kind == kind)
            return wizard;
    return nullptr;
}

TWizardLogic* FindWizardWindow(quint32 ownMessage, const QString& text2, const QString& text4)
{
    for (TWizardLogic* wizard : OpenWizards()) {
        if (wizard->GetInfo(true).OwnMessage != ownMessage)
            continue;
        const TWizardInfo info = wizard->GetInfo(false);
        if (info.Text2 == text2 && info.Text4 == text4)
            return wizard;
    }
    return nullptr;
}

bool OrderWizardSave(TWizardLogic* wizard)
{
    return wizard && wizard->Save();
}
