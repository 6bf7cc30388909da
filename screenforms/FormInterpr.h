#pragma once
// The widget-free core of running a stored screen form: reading the form
// element, the two passes over the control tree (creation and placing, then
// properties), the tab order, and the anchoring of controls to the window's
// edges. The window side supplies the platform controls through the element
// factory and an IFormBuildHost.
#include "screenforms/CreateCtls.h"
#include "screenforms/FormSizeLimits.h"
#include "screenforms/WizRW.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Property codes of the form element and the common ones of the controls.
enum : TPropCode {
    fpCentred = 20,          // 1, logical
    fpMinWidth = 577,        // 36, integer
    fpMinHeight = 593,       // 37
    fpMaxWidth = 609,        // 38
    fpMaxHeight = 625,       // 39
    fpEventProcedure = 947,  // 59, text
    fpTabOrder = 97,         // 6, integer
    fpAnchors = 561,         // 35, integer
    fpBinding = 419,         // 26, text: the place and further fields
    fpCaption = 435,         // 27, text
    fpFont = 515,            // 32, text
};

// Anchoring flags.
enum : qint32 {
    faFollowVert = 1,
    faFollowHorz = 2,
    faStretchVert = 4,
    faStretchHorz = 8,
};

struct TFormElement {
    TPropHeader Header;
    bool Centred = false;
    TFormSizeLimits Limits;
    QString EventProcedure;
};

// The form element's group; unknown properties are passed over.
TFormElement ReadFormElement(TFWReader& reader);

// Limits not given, or a fixed size, keep the window's border a dialog one.
bool HasDialogBorder(const TFormSizeLimits& limits);

// "Ошибка в элементе <name>:\n<message>".
QString PropertyErrorText(const QString& elementName, const QString& message);

struct TCtlGeometry {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Width = 0;
    qint32 Height = 0;
    bool operator==(const TCtlGeometry&) const = default;
};

// An element of a running form: anchoring and the kept size, and the two
// steps around its properties. The window side adds the platform control.
class TFormCtl : public TCreateCtl {
public:
    using TCreateCtl::TCreateCtl;

    virtual void BeforeProperties() {}
    virtual void AfterProperties() {}

    // The stretch a move passes on to a container's children (0 where the
    // control did not stretch).
    struct TStretch {
        qint32 X = 0;
        qint32 Y = 0;
        bool Any() const { return X != 0 || Y != 0; }
    };
    // Moves or stretches the geometry by the window's growth. The kept size
    // grows in whole pixels, so repeated resizing accumulates exactly.
    TStretch Follow(TCtlGeometry& geometry, qint32 dx, qint32 dy);
    // Keeps the size the platform control took from its bounds.
    void KeepSize(qint32 width, qint32 height)
    {
        KeptWidth = width;
        KeptHeight = height;
    }

    qint32 Anchors = 0;
    qint32 KeptWidth = 0;
    qint32 KeptHeight = 0;
    TFWRect Bounds;
    // Its place does not exist: it stays hidden.
    bool Hidden = false;
};

// What the window side does while the tree is read.
class IFormBuildHost {
public:
    virtual ~IFormBuildHost() = default;
    // Puts a created control on the window (container null) or into the
    // container, on the page when the page is not empty.
    virtual void PlaceControl(TCreateCtl& control, TCreateCtl* container, const TParentProp& page) = 0;
    // A container's page block: a page control makes its tab sheet.
    virtual void OpenPage(TCreateCtl& container, const TParentProp& page) = 0;
    // Whether the control's platform control can hold children.
    virtual bool HoldsChildren(TCreateCtl& control) = 0;
    // One property failed; the build goes on.
    virtual void ShowPropertyError(const QString& text) = 0;
};

struct TTabItem {
    TCreateCtl* Control = nullptr;
    qint16 Order = 0;
    bool Given = false;
};

// Ascending by order; an entry without an order keeps its stream position
// as its order.
void SortTabItems(std::vector<TTabItem>& items);

// Reads the control tree after the form element in two passes over the same
// bytes and applies the tab order.
class TFormTreeReader {
public:
    TFormTreeReader(TFWReader& reader, TCreateCtls& factory, IFormBuildHost& host)
        : m_reader(reader), m_factory(factory), m_host(host)
    {
    }

    // False when the form has no control tree. An unknown element class or
    // a damaged stream raises.
    bool Read();
    const std::vector<TTabItem>& TabItems() const { return m_tabs; }

private:
    void BuildElement(TCreateCtl* container, const TParentsProps& pages);
    void ApplyElement(size_t& tabCounter);
    void ApplyProperties(TCreateCtl& control, TTabItem* tab);
    void SkipPages();

    TFWReader& m_reader;
    TCreateCtls& m_factory;
    IFormBuildHost& m_host;
    std::vector<TTabItem> m_tabs;
    std::vector<TCreateCtl*> m_created;
    size_t m_next = 0;
};

// The sizing rule: the proposed window rectangle of a drag kept within the
// limits of the client size. The frame is the window's size less its
// client size; the edge is the dragged one (1 left, 2 right, 3 top, 4 top
// left, 5 top right, 6 bottom, 7 bottom left, 8 bottom right).
void ApplySizeLimits(const TFormSizeLimits& limits, qint32 frameWidth, qint32 frameHeight, int edge, TFWRect& rect);

// The order in which a form opens its grids: every master before its
// details.
class TGridOpenOrder {
public:
    struct TItem {
        QString Place;   // the grid's place
        QString Master;  // the master's place; empty when none
    };
    // Whether the array holds the place.
    std::function<bool(const QString&)> Exists;
    // A grid names a master the array lacks; its master is then cleared.
    std::function<void(const QString& place)> MasterMissing;
    // Masters naming each other in a circle: told once per sort.
    std::function<void(const QString& place)> MasterCycle;

    // Drops the masters the array lacks, telling each once.
    void CheckMasters(std::vector<TItem>& items) const;
    // Masters first. Grids whose masters run in a circle lose their
    // masters and count as unordered; the circle is told once.
    void Sort(std::vector<TItem>& items) const;
    // -1: a must follow b; 1: b must follow a; 0: no order.
    int Compare(std::vector<TItem>& items, size_t a, size_t b) const;

private:
    int CompareChain(std::vector<TItem>& items, const QString& a, const QString& b, QStringList seenA,
                     QStringList seenB) const;
    TItem* Find(std::vector<TItem>& items, const QString& place) const;
    void BreakCircles(std::vector<TItem>& items) const;
    mutable bool m_cycleTold = false;
};

// The log entry of a form's opening: "Псевдоним <alias>" ("неизвестен"
// without one) and the way it runs.
inline const QString FormOpenLogCaption = QStringLiteral("Открытие экранной формы");
QString FormOpenLogText(const QString& alias, bool testMode, bool inserting, bool readOnly);

// Where a form's window stood, kept per form in the workplace settings
// under "SFORMS\<alias>\", collection "LAYOUT": 10 state (0 normal,
// 2 maximised), 20 left, 30 top, 40 width, 50 height.
struct TFormLayout {
    std::optional<qint32> State;
    std::optional<qint32> Left, Top, Width, Height;
};
enum : qint32 { flsNormal = 0, flsMinimised = 1, flsMaximised = 2 };
// Nothing is read when the file, the path or the collection is missing.
TFormLayout LoadFormLayout(const QString& alias);
// The state always; place and size only when the state is normal, the
// size only for a sizeable window.
void SaveFormLayout(const QString& alias, qint32 state, const TFWRect& place, bool withSize);
// A stored place wholly off the screen comes back onto it; one that shows
// at least partly stays.
TFWRect PullOntoScreen(const TFWRect& place, const TFWRect& screen);

// Whether cancelling a modified form asks to save: the workplace setting
// "cfg_CloseSForm" says so and the table form does not edit in place ("E").
bool AskToSaveOnCancel(bool closeSFormSetting, const QString& tableFormModes);

// A button's command text: a text with a carriage return is a procedure of
// its own, kept whole; otherwise the alias before "[" (empty without one).
QString ButtonCommandText(const QString& binding);

// The reference-book keys an edit of the place's base allows: bit 0 F7,
// 1 Shift, 2 Alt, 3 Ctrl. A read-only edit keeps only those its base
// still needs.
enum : int { f7kPlain = 1, f7kShift = 2, f7kAlt = 4, f7kCtrl = 8, f7kAll = 15 };
int AllowedF7Keys(const QString& baseName, bool readOnly);
