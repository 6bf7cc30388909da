/*
 * Turns the class name of a stored element into a live element. CreateElement looks the name up in
 * a table of member pointers and calls the creator on this object, so the override of a derived
 * factory runs where there is one and the base creator throws otherwise. The new element gets its
 * class name, hidden state and owner before AddElement receives it. FindElement searches the kept
 * elements through GetCount and GetElement.
 */
#include "screenforms/CreateCtls.h"

#include "platform/Exception.h"

#include <memory>

namespace {

// Being [[noreturn]], it lets the creators below have a result type and yet no return statement.
[[noreturn]] void NotSupported(const char* kind)
{
    throw Exception(QStringLiteral("Элемент ") + QLatin1String(kind) +
                    QStringLiteral(" не поддерживается в данном мастере форм"));
}

using TCreator = TCreateCtl* (TCreateCtls::*)(const QString&);

struct TElementKind {
    const char* ClassName;
    // Several class names may share a creator: "TWizCtlGridPrt" leads to CreateGrid, so the base
    // refusal names "TWizCtlGrid".
    TCreator Creator;
};

// In the order the class names are compared.
const TElementKind ElementKinds[] = {
    {"TWizCtlEdit", &TCreateCtls::CreateEdit},
    {"TWizCtlButton", &TCreateCtls::CreateButton},
    {"TWizCtlLabel", &TCreateCtls::CreateLabel},
    {"TWizCtlPages", &TCreateCtls::CreatePages},
    {"TWizCtlGroup", &TCreateCtls::CreateGroup},
    {"TWizCtlShape", &TCreateCtls::CreateShape},
    {"TWizCtlGrid", &TCreateCtls::CreateGrid},
    {"TWizCtlCheckBox", &TCreateCtls::CreateCheckBox},
    {"TWizCtlRadioGroup", &TCreateCtls::CreateRadioGroup},
    {"TWizCtlComboBox", &TCreateCtls::CreateComboBox},
    {"TWizCtlImage", &TCreateCtls::CreateImage},
    {"TWizCtlEditPrt", &TCreateCtls::CreateEditPrt},
    {"TWizCtlGridPrt", &TCreateCtls::CreateGrid},
    {"TWizCtlShapePrt", &TCreateCtls::CreateShape},
    {"TWizCtlLinePrt", &TCreateCtls::CreateLinePrt},
};

} // namespace

TCreateCtl* TCreateCtls::CreateEdit(const QString&) { NotSupported("TWizCtlEdit"); }
TCreateCtl* TCreateCtls::CreateButton(const QString&) { NotSupported("TWizCtlButton"); }
TCreateCtl* TCreateCtls::CreatePages(const QString&) { NotSupported("TWizCtlPages"); }
TCreateCtl* TCreateCtls::CreateGroup(const QString&) { NotSupported("TWizCtlGroup"); }
TCreateCtl* TCreateCtls::CreateLabel(const QString&) { NotSupported("TWizCtlLabel"); }
TCreateCtl* TCreateCtls::CreateShape(const QString&) { NotSupported("TWizCtlShape"); }
TCreateCtl* TCreateCtls::CreateGrid(const QString&) { NotSupported("TWizCtlGrid"); }
TCreateCtl* TCreateCtls::CreateCheckBox(const QString&) { NotSupported("TWizCtlCheckBox"); }
TCreateCtl* TCreateCtls::CreateRadioGroup(const QString&) { NotSupported("TWizCtlRadioGroup"); }
TCreateCtl* TCreateCtls::CreateComboBox(const QString&) { NotSupported("TWizCtlComboBox"); }
TCreateCtl* TCreateCtls::CreateImage(const QString&) { NotSupported("NewWinCtlImage"); }
TCreateCtl* TCreateCtls::CreateEditPrt(const QString&) { NotSupported("TWizCtlEditPr"); }
TCreateCtl* TCreateCtls::CreateLinePrt(const QString&) { NotSupported("TWizCtlLinePrt"); }

TCreateCtl* TCreateCtls::CreateElement(const QString& className, const QString& name)
{
    for (const TElementKind& kind : ElementKinds) {
        // The comparison is exact, letter case included.
        if (className != QLatin1String(kind.ClassName))
            continue;
        // Held here so that an exception from the steps before release() deletes the element.
        std::unique_ptr<TCreateCtl> element((this->*kind.Creator)(name));
        if (!element)
            return nullptr;
        element->ClassName = className;
        element->SetVisible(false);
        element->Owner = this;
        // From here on AddElement is answerable for the element; the pointer returned to the
        // caller does not carry ownership.
        TCreateCtl* created = element.release();
        AddElement(created);
        return created;
    }
    // Reached only when the whole table has no such name; a known kind that is refused throws from
    // its creator instead.
    throw Exception(QStringLiteral("Неверный тип элемента: '") + className + QLatin1Char('\''));
}

TCreateCtl* TCreateCtls::FindElement(const QString& name) const
{
    // An index may give null, which is passed over.
    for (int i = 0; i < GetCount(); ++i)
        if (TCreateCtl* element = GetElement(i); element && element->Name == name)
            return element;
    return nullptr;
}
