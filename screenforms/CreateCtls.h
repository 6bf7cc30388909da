#pragma once
// The element factories: an interpreter of screen forms or print forms turns
// each element class name of a form stream into a live element through its
// factory, which creates it hidden; the reader then places it, applies its
// stored properties and shows it.
#include "screenforms/PropValue.h"
#include "screenforms/WizBaseProp.h"

#include <QString>

class TCreateCtls;

// One live element created from a form stream.
class TCreateCtl {
public:
    explicit TCreateCtl(const QString& name) : Name(name) {}
    virtual ~TCreateCtl() = default;
    TCreateCtl(const TCreateCtl&) = delete;
    TCreateCtl& operator=(const TCreateCtl&) = delete;

    // Windowed kinds answer false: the reader keeps their tab order aside
    // and reads a group of children only after one of them.
    virtual bool IsWindowless() const { return true; }
    virtual void Prepare() {}
    // Called after SetBounds.
    virtual void CreateControl(const QString& name) = 0;
    virtual void CreateDefault(const QString& name) { CreateControl(name); }
    virtual void SetBounds(const TFWRect& bounds) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void ApplyProperty(const TPropValue& value) = 0;

    QString Name;
    TCreateCtls* Owner = nullptr;
    QString ClassName;
};

// The factory of one interpreter. The interpreter that derives from it keeps
// the elements; every creator of this base refuses its kind with
// "Элемент <kind> не поддерживается в данном мастере форм".
class TCreateCtls {
public:
    virtual ~TCreateCtls() = default;

    // Keeps a created element.
    virtual void AddElement(TCreateCtl* element) = 0;
    virtual TCreateCtl* GetElement(int index) const = 0;
    virtual int GetCount() const = 0;

    // Creators, one per element kind; each returns a new element or null.
    virtual TCreateCtl* CreateEdit(const QString& name);
    virtual TCreateCtl* CreateButton(const QString& name);
    virtual TCreateCtl* CreatePages(const QString& name);
    virtual TCreateCtl* CreateGroup(const QString& name);
    virtual TCreateCtl* CreateLabel(const QString& name);
    virtual TCreateCtl* CreateShape(const QString& name);
    virtual TCreateCtl* CreateGrid(const QString& name);
    virtual TCreateCtl* CreateCheckBox(const QString& name);
    virtual TCreateCtl* CreateRadioGroup(const QString& name);
    virtual TCreateCtl* CreateComboBox(const QString& name);
    virtual TCreateCtl* CreateImage(const QString& name);
    virtual TCreateCtl* CreateEditPrt(const QString& name);
    virtual TCreateCtl* CreateLinePrt(const QString& name);

    // The element of a stored class name, created hidden, owned by this
    // factory and handed to AddElement; null when the creator gave none. An
    // unknown class raises "Неверный тип элемента: '<class>'".
    TCreateCtl* CreateElement(const QString& className, const QString& name);
    // The first element whose name equals the name exactly; null when none.
    TCreateCtl* FindElement(const QString& name) const;
};
