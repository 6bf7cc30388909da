#pragma once
// The controls of a screen-form description: the common part every control
// has (anchors and font), the eleven control kinds with the tab sheet of a
// page control, and their owning collections. Each kind copies itself from
// a description of its own kind and compares itself over the fields the
// screen-form master shows; the form stream's property codes of all of them
// stand in one table here.
#include "common/KList.h"
#include "screenforms/FormFont.h"
#include "screenforms/PropValue.h"
#include "screenforms/WizBaseProp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// Property codes of the form element and the controls (number * 16 + kind).
namespace ScrProp {
// Form element.
constexpr TPropCode Centered = 20;
constexpr TPropCode TableName = 451;
constexpr TPropCode MinWidth = 577;
constexpr TPropCode MinHeight = 593;
constexpr TPropCode MaxWidth = 609;
constexpr TPropCode MaxHeight = 625;
constexpr TPropCode ExternalEvent = 947;
// Controls.
constexpr TPropCode TabOrder = 97;
constexpr TPropCode FocusControl = 117;
constexpr TPropCode Default = 132;
constexpr TPropCode Cancel = 148;
constexpr TPropCode ActionKind = 161;
constexpr TPropCode DataSource = 419;  // the button's action argument too
constexpr TPropCode Text = 435;
constexpr TPropCode OkCancelButtons = 468;
constexpr TPropCode WordWrap = 484;
constexpr TPropCode Columns = 497;
constexpr TPropCode Font = 515;
constexpr TPropCode ListStyle = 531;
constexpr TPropCode Formula = 547;
constexpr TPropCode Anchors = 561;
constexpr TPropCode TableForm = 691;
constexpr TPropCode KeyFields = 707;
constexpr TPropCode Calculations = 723;
constexpr TPropCode Glyph = 758;
constexpr TPropCode NumGlyphs = 769;
constexpr TPropCode CheckAlignment = 785;  // logical kept as an integer
constexpr TPropCode ReadOnly = 804;        // the button's ReadOnlyDisabled too
constexpr TPropCode Hint = 819;
constexpr TPropCode EditAlignment = 881;
constexpr TPropCode DelayedInit = 900;
constexpr TPropCode IgnoreFieldChecks = 913;
constexpr TPropCode MasterElement = 915;
constexpr TPropCode MasterLinkFields = 931;
constexpr TPropCode Ctl3D = 961;  // logical kept as an integer
} // namespace ScrProp

// The properties of one element in writing order.
using TScrPropList = std::vector<TPropValue>;

bool SameFont(const TFormFont& a, const TFormFont& b);
bool SameRect(const TFWRect& a, const TFWRect& b);

// The common part of every control description.
class CtlCommon {
public:
    virtual ~CtlCommon() = default;

    bool HasFont() const { return Font.has_value(); }
    // Copies a description of the same kind; another kind changes nothing.
    virtual void Assign(const CtlCommon& source) = 0;

    // Anchors, and the font's settings when both have a font.
    void AssignCommon(const CtlCommon& other, const char* place);
    // Takes the value when it is the font (515) or the anchors (561) and
    // answers true; a font text that does not read leaves a line on the
    // error stream. An anchors value that is no integer raises.
    bool GetCtlCommon(const TPropValue& value, const char* place);
    // The anchors, then the font when there is one.
    void AddCtlCommon(TScrPropList& props) const;

    // Edges the control keeps its distance to: 1 bottom, 2 right, 4 top, 8 left.
    qint32 Anchors = 0;
    std::optional<TFormFont> Font;

protected:
    explicit CtlCommon(bool hasFont);
    // Kinds copy their own fields by assignment; the common part goes
    // through AssignCommon.
    CtlCommon(const CtlCommon&) = default;
    CtlCommon& operator=(const CtlCommon&) { return *this; }
};

// The three fields that open every control kind, and the element text that
// all eleven carry.
class TScrControl : public CtlCommon {
public:
    QString Name;
    QString ContainerText;  // "Форма", "<group> (группа)", "<pages> (страницы) / <tab>"
    QString Text;
    TFWRect Bounds;

protected:
    using CtlCommon::CtlCommon;
};

// An owning collection of one kind.
template <class T>
class TScrCollection {
public:
    TScrCollection() = default;
    TScrCollection(const TScrCollection& source) { Assign(source); }
    TScrCollection& operator=(const TScrCollection& source)
    {
        if (this != &source)
            Assign(source);
        return *this;
    }

    T* Add()
    {
        m_items.push_back(std::make_unique<T>());
        return m_items.back().get();
    }
    T* GetItem(int index) const
    {
        if (index < 0 || index >= Count())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
        return m_items[size_t(index)].get();
    }
    T* operator[](int index) const { return GetItem(index); }
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }
    void Delete(int index)
    {
        GetItem(index);
        m_items.erase(m_items.begin() + index);
    }
    void Exchange(int a, int b)
    {
        GetItem(a);
        GetItem(b);
        std::swap(m_items[size_t(a)], m_items[size_t(b)]);
    }
    // Clears, then one new item per source item, copied by the kind's Assign.
    void Assign(const TScrCollection& source)
    {
        if (this == &source)
            return;
        Clear();
        for (const auto& item : source.m_items)
            Add()->Assign(*item);
    }
    bool operator==(const TScrCollection& other) const
    {
        if (this == &other)
            return true;
        if (Count() != other.Count())
            return false;
        for (size_t i = 0; i < m_items.size(); ++i)
            if (!(*m_items[i] == *other.m_items[i]))
                return false;
        return true;
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

class TScrEdit : public TScrControl {
public:
    TScrEdit() : TScrControl(true) {}
    void Assign(const CtlCommon& source) override;
    bool operator==(const TScrEdit& other) const;
    bool operator!=(const TScrEdit& other) const { return !(*this == other); }

    QString DataSource;  // the common place, optionally ";" and an edit mask
    bool ReadOnly = false;
    bool Ctl3D = false;
    QString Formula;
    bool OkCancelButtons = false;
    bool WordWrap = false;
    qint32 Alignment = 0;  // 0 automatic, 1 left, 2 right
    qint32 TabOrder = 0;
};

class TScrLabel : public TScrControl {
public:
    TScrLabel() : TScrControl(true) {}
    void Assign(const CtlCommon& source) override;
    bool operator==(const TScrLabel& other) const;
    bool operator!=(const TScrLabel& other) const { return !(*this == other); }

    QString FocusControl;
    bool WordWrap = false;
};

class TScrButton : public TScrControl {
public:
    TScrButton() : TScrControl(true) {}
    void Assign(const CtlCommon& source) override;
    bool operator==(const TScrButton& other) const;
    bool operator!=(const TScrButton& other) const { return !(*this == other); }

    bool Default = false;
    bool Cancel = false;
    qint32 ActionKind = 0;  // 1 OK, 2 Cancel, 107 Save, 108 Command, 109 Print, 110 Procedure
    QString ActionArg;
    QString Hint;
    qint32 NumGlyphs = 0;
    std::optional<QByteArray> Glyph;  // the image bytes; none without an image
    bool ReadOnlyDisabled = false;
    qint32 TabOrder = 0;
};

class TScrTabSheet : public CtlCommon {
public:
    TScrTabSheet() : CtlCommon(false) {}
    void Assign(const CtlCommon& source) override;
    bool operator==(const TScrTabSheet& other) const { return Caption == other.Caption; }
    bool operator!=(const TScrTabSheet& other) const { return !(*this == other); }

    QString Caption;
};

using TScrTabSheets = TScrCollection<TScrTabSheet>;

class TScrPage : public TScrControl {
public:
    TScrPage() : TScrControl(true) {}
    void Assign(const CtlCommon& source) override;
    bool operator==(const TScrPage& other) const;
    bool operator!=(const TScrPage& other) const { return !(*this == other); }

    TScrTabSheets TabSheets;
    qint32 TabOrder = 0;
};

class TScrGroup : public TScrControl {
public:
    TScrGroup() : TScrControl(true) {}
    void Assign(const CtlCommon& source) override;
    bool operator==(const TScrGroup& other) const;
    bool operator!=(const TScrGroup& other) const { return !(*this == other); }

    qint32 TabOrder = 0;
};

class TScrShape : public TScrControl {
public:
    TScrShape() : TScrControl(false) {}
    void Assign(const CtlCommon& source) override;
    bool operator==(const TScrShape& other) const;
    bool operator!=(const TScrShape& other) const { return !(*this == other); }
};

class TScrGrid : public TScrControl {
public:
    TScrGrid() : TScrControl(true) {}
    void Assign(const CtlCommon& source) override;
    bool operator==(const TScrGrid& other) const;
    bool operator!=(const TScrGrid& other) const { return !(*this == other); }

    QString DataSource;
    bool ReadOnly = false;
    QString TableForm;
    QStringList KeyFields;     // field pairs
    QStringList Calculations;  // kind, text, value name
    qint32 TabOrder = 0;
    bool DelayedInit = false;
    QString MasterElement;
    QString MasterLinkFields;
};

class TScrCheckBox : public TScrControl {
public:
    TScrCheckBox() : TScrControl(true) {}
    void Assign(const CtlCommon& source) override;
    bool operator==(const TScrCheckBox& other) const;
    bool operator!=(const TScrCheckBox& other) const { return !(*this == other); }

    QString DataSource;
    bool Alignment = false;  // the text stands right of the box
    qint32 TabOrder = 0;
    qint32 IgnoreFieldChecks = 0;
};

class TScrRadioGroup : public TScrControl {
public:
    TScrRadioGroup() : TScrControl(true) {}
    void Assign(const CtlCommon& source) override;
    bool operator==(const TScrRadioGroup& other) const;
    bool operator!=(const TScrRadioGroup& other) const { return !(*this == other); }

    QString DataSource;
    qint32 Columns = 1;
    qint32 TabOrder = 0;
    qint32 IgnoreFieldChecks = 0;
};

class TScrComboBox : public TScrControl {
public:
    TScrComboBox() : TScrControl(true) {}
    void Assign(const CtlCommon& source) override;
    bool operator==(const TScrComboBox& other) const;
    bool operator!=(const TScrComboBox& other) const { return !(*this == other); }

    QString DataSource;
    QString ListStyle;  // "0" a drop-down list, else a list always open
    qint32 TabOrder = 0;
    qint32 IgnoreFieldChecks = 0;
};

class TScrImage : public TScrControl {
public:
    TScrImage() : TScrControl(false) {}
    void Assign(const CtlCommon& source) override;
    bool operator==(const TScrImage& other) const;
    bool operator!=(const TScrImage& other) const { return !(*this == other); }

    QString DataSource;
    qint32 TabOrder = 0;
};

using TScrEdits = TScrCollection<TScrEdit>;
using TScrLabels = TScrCollection<TScrLabel>;
using TScrButtons = TScrCollection<TScrButton>;
using TScrPages = TScrCollection<TScrPage>;
using TScrGroups = TScrCollection<TScrGroup>;
using TScrShapes = TScrCollection<TScrShape>;
using TScrGrids = TScrCollection<TScrGrid>;
using TScrCheckBoxs = TScrCollection<TScrCheckBox>;
using TScrRadioGroups = TScrCollection<TScrRadioGroup>;
using TScrComboBoxs = TScrCollection<TScrComboBox>;
using TScrImages = TScrCollection<TScrImage>;
