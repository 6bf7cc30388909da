#pragma once
// The table form of the configuration-parameter declarations ("CFGDB_DSC")
// as a parameter editor: it lists only the parameters open to users, fills
// a row from the chosen declaration, refuses changes to a declared type,
// and sets a parameter's current value ("Значение параметра...", Ctrl+F7).
#include "common/Service.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QObject;
class TField;
class TTfCom;
class TXTable;

// Raised while a parameter value is being stored from this form.
extern bool IsCfgValueSetting;

void CfgParamTfInit(TTfCom* component);
void CfgParamCallLookup(TXTable* table);
void CfgParamFieldChange(TField* field, const QVariant& value);
void CfgParamBeforeEditCell(QObject* grid);
void CfgParamCustButtonClick(TTfCom* component, const QString& action);
void CfgParamValueMenuClick(TTfCom* component);

// The items of a table form's popup menu, lent by the window folder; with
// none lent a form has no popup menu.
class ITfPopupMenus {
public:
    static QString ServiceName() { return QStringLiteral("Контекстные меню табличных форм"); }
    static constexpr bool Optional = true;
    virtual ~ITfPopupMenus() = default;
    // A new empty menu owned by the owner.
    virtual QObject* CreateMenu(QObject* owner) = 0;
    virtual int ItemCount(QObject* menu) = 0;
    // A menu is shared by every opening of its component: onClick gets the
    // component of the form whose window the item was clicked in (null
    // when clicked outside a form's window).
    virtual void AddItem(QObject* menu, const QString& caption, const QString& shortcut,
                         std::function<void(TTfCom* form)> onClick) = 0;
};

// A component the first opening of the configuration database makes: for
// an alias or a table type, every opening on a copy, a menu of its own.
std::unique_ptr<TTfCom> MakeConfigFormComponent(const QString& alias, const QString& tableType,
                                                std::function<void(TTfCom*)> onInit);
// The component of table type "CFG" (made at the first opening of the
// configuration database) and its lender.
void RegisterCfgParamForm();
void ReleaseCfgParamForm();
