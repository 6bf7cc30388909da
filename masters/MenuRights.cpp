/*
 * Finds and moves the access rights of a menu item in the rights store. A move opens the menu's
 * part, dumps the source part as text into memory, loads that text into the destination part and
 * finally deletes the source. Part handles are held by a scope object, so they are closed on
 * returns and exceptions alike, and closed early where a part is about to be reopened or deleted.
 */
#include "masters/MenuRights.h"

#include "configbase/ConfigBaseText.h"
#include "configbase/CustomConfigBase.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QFileInfo>

namespace {

// Closes a part handle when it goes out of scope.
class TPartScope {
public:
    TPartScope(TCustomConfigBase& store, int handle) : m_store(store), m_handle(handle) {}
    ~TPartScope()
    {
        if (m_handle >= 0)
            m_store.ClosePart(m_handle);
    }
    TPartScope(const TPartScope&) = delete;
    TPartScope& operator=(const TPartScope&) = delete;
    int Get() const { return m_handle; }
    bool IsValid() const { return m_handle >= 0; }
    // The handle is set to -1, so the destructor does not close it a second time.
    void Close()
    {
        if (m_handle >= 0)
            m_store.ClosePart(m_handle);
        m_handle = -1;
    }

private:
    TCustomConfigBase& m_store;
    int m_handle;
};

const QString MoveFailed = QStringLiteral("Ошибка при создании временного файла прав доступа.");

} // namespace

QString MenuRightsPartName(const QString& menuFile)
{
    QString name = menuFile;
    // QFileInfo splits at backslashes only on Windows, hence the change to slashes.
    // "Menus\main.v2.mnu" gives "MNUUSERMAIN.V2", as just the last extension is cut.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QStringLiteral("MNUUSER") + QFileInfo(name).completeBaseName().toUpper();
}

bool HasMenuItemRights(TCustomConfigBase& store, const QString& partName, const QString& code)
{
    TPartScope menu(store, store.OpenPart(-1, partName, false));
    if (!menu.IsValid())
        return false;
    TPartScope item(store, store.OpenPart(menu.Get(), code, false));
    return item.IsValid();
}

void MoveMenuItemRights(TCustomConfigBase& store, const QString& partName, const QString& fromCode,
                        const QString& toCode)
{
    TPartScope menu(store, store.OpenPart(-1, partName, true));
    if (!menu.IsValid())
        return;
    QByteArray text;
    {
        TPartScope source(store, store.OpenPart(menu.Get(), fromCode, false));
        if (!source.IsValid())
            return;
        QBuffer out(&text);
        if (!out.open(QIODevice::WriteOnly))
            throw Exception(MoveFailed);
        try {
            DumpPartText(store, out, source.Get());
        } catch (const Exception&) {
            throw Exception(MoveFailed);
        }
    }
    {
        // A destination made here and left half filled goes again.
        TPartScope probe(store, store.OpenPart(menu.Get(), toCode, false));
        // Remembered so that a failed load deletes a part made here but not one that was there
        // before.
        const bool existed = probe.IsValid();
        probe.Close();
        TPartScope target(store, store.OpenPart(menu.Get(), toCode, true));
        if (!target.IsValid())
            throw Exception(MoveFailed);
        QBuffer in(&text);
        in.open(QIODevice::ReadOnly);
        try {
            LoadPartText(store, in, target.Get());
        } catch (const Exception&) {
            target.Close();
            if (!existed)
                store.DeletePart(menu.Get(), toCode);
            throw Exception(MoveFailed);
        }
    }
    // The two codes must differ, or this would delete the part just filled; CarryMenuRights checks
    // that beforehand.
    store.DeletePart(menu.Get(), fromCode);
}
