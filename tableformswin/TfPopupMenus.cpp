/*
 * Builds popup menus for components that are not widgets and lets several windows share one.
 * TriggerPopupItemFor stores the clicked form on the action, and the handler connected in AddItem
 * reads it back during the trigger.
 */
#include "tableformswin/TfPopupMenus.h"

#include "tableforms/CfgParamForm.h"
#include "tableforms/TfCom.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>

namespace {

const char* const kClickedIn = "tfClickedIn";

class TPopupMenus : public ITfPopupMenus {
public:
    QObject* CreateMenu(QObject* owner) override
    {
        auto* menu = new QMenu();
        // A menu has no widget owner here: it goes with the component.
        if (owner)
            QObject::connect(owner, &QObject::destroyed, menu, [menu] { delete menu; });
        return menu;
    }
    int ItemCount(QObject* menu) override
    {
        auto* m = qobject_cast<QMenu*>(menu);
        return m ? int(m->actions().size()) : 0;
    }
    void AddItem(QObject* menu, const QString& caption, const QString& shortcut,
                 std::function<void(TTfCom*)> onClick) override
    {
        auto* m = qobject_cast<QMenu*>(menu);
        if (!m)
            return;
        QAction* item = m->addAction(caption);
        item->setShortcut(QKeySequence(shortcut));
        QObject::connect(item, &QAction::triggered, m, [item, onClick = std::move(onClick)] {
            onClick(dynamic_cast<TTfCom*>(item->property(kClickedIn).value<QObject*>()));
        });
    }
};
TPopupMenus g_menus;

}  // namespace

void TriggerPopupItemFor(QAction* item, TTfCom* form)
{
    if (!item)
        return;
    // The handler may destroy the menu and this item with it. Clearing the property afterwards
    // keeps a later plain trigger from seeing an old form.
    QPointer<QAction> guarded(item);
    item->setProperty(kClickedIn, QVariant::fromValue<QObject*>(form));
    item->trigger();
    if (guarded)
        guarded->setProperty(kClickedIn, QVariant());
}

void RegisterTfPopupMenus() { TService<ITfPopupMenus>::Register(&g_menus); }
void ReleaseTfPopupMenus() { TService<ITfPopupMenus>::Unregister(&g_menus); }
