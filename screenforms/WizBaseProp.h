#pragma once
// An element description as the form designer hands it to the form-stream
// writer: class name, name, bounds and the property values by index.
#include "screenforms/PropValue.h"

#include <QString>

// An element's bounds in its parent's client coordinates.
struct TFWRect {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;

    qint32 Width() const { return Right - Left; }
    qint32 Height() const { return Bottom - Top; }
    bool operator==(const TFWRect&) const = default;
};

class TWizBaseProp {
public:
    virtual ~TWizBaseProp() = default;
    virtual void GetClassName(QString& className) const = 0;
    virtual void GetName(QString& name) const = 0;
    virtual void GetBounds(TFWRect& bounds) const = 0;
    // The property at the index; the end marker after the last one.
    virtual TPropValue GetProperty(int index) const = 0;
    // The page the element lies on.
    virtual TParentProp GetPage() const = 0;
};

// An element placed on pages.
class TWCProp : public TWizBaseProp {
public:
    // A page with the element's number there; empty when the number is 0.
    struct TPanelInfo {
        TPanelInfo() = default;
        TPanelInfo(const TParentProp& page, qint32 number) : Page(page), Number(number) {}
        bool IsEmpty() const { return Number == 0; }
        bool operator==(const TPanelInfo& other) const
        {
            return Page.SameName(other.Page) && Number == other.Number;
        }

        TParentProp Page;
        qint32 Number = 0;
    };

    TParentProp GetPage() const override { return TParentProp(); }
    virtual TPanelInfo GetPanelInfo() const { return TPanelInfo(); }
};
