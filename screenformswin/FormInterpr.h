#pragma once
// The running screen form: the interpreter builds a window of bound controls
// from a stored form stream; each element becomes an interpreted control
// over its platform control.
#include "controls/KGetForm.h"
#include "screenforms/FormInterpr.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceControls.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class TFormInterpr;
class IPlaceMessageTarget;

// The window of a running screen form; owns its own copy of the places.
class TInterpForm : public TKGetForm, public IPlaceForm {
    Q_OBJECT
public:
    TInterpForm(TFormInterpr* interpreter, bool testMode, const TMasOb& masOb);
    ~TInterpForm() override;

    TMasOb& MasOb() { return *m_masOb; }
    TFormInterpr* Interpreter() const { return m_interpreter; }
    bool TestMode() const { return m_testMode; }
    // A bound control that takes the form's place messages.
    void AddMessageTarget(IPlaceMessageTarget* target) { m_targets.push_back(target); }

    // IPlaceForm
    void PerformMessage(quint32 message, qintptr wParam, const QString& name) override;
    bool IsScreenForm() const override { return true; }
    bool IsInputForm() const override { return false; }

    bool Modified = true;
    QString EventProcedure;

private:
    TFormInterpr* m_interpreter;
    bool m_testMode;
    std::unique_ptr<TMasOb> m_masOb;
    std::vector<IPlaceMessageTarget*> m_targets;
};

// One element of the running form over its platform control.
class TFICtl : public TFormCtl {
public:
    TFICtl(const QString& name, TFormInterpr& interpreter, QWidget* control);

    void CreateControl(const QString&) override {}
    void SetBounds(const TFWRect& bounds) override;
    void SetVisible(bool visible) override;
    void ApplyProperty(const TPropValue& value) override;
    QWidget* GetControl() const { return m_control; }

protected:
    // Property 26: the binding text.
    virtual void Bind(const QString&) {}
    virtual void SetText(const QString& text);
    // Property 32: an empty text takes the window's font.
    virtual void SetFontText(const QString& text);
    TInterpForm& Window() const;
    TFormInterpr& m_interpreter;
    QPointer<QWidget> m_control;
};

class TFIWinCtl : public TFICtl {
public:
    TFIWinCtl(const QString& name, TFormInterpr& interpreter, QWidget* control);
    bool IsWindowless() const override { return false; }
    void ApplyProperty(const TPropValue& value) override;
    // Where children on the page go; none here.
    virtual QWidget* GetPageParent(const TParentProp&) { return nullptr; }
};

class TFICtls : public TCreateCtls {
public:
    explicit TFICtls(TFormInterpr& interpreter) : m_interpreter(interpreter) {}

    void AddElement(TCreateCtl* element) override { m_items.emplace_back(element); }
    TCreateCtl* GetElement(int index) const override { return m_items[size_t(index)].get(); }
    int GetCount() const override { return int(m_items.size()); }

    TCreateCtl* CreateEdit(const QString& name) override;
    TCreateCtl* CreateButton(const QString& name) override;
    TCreateCtl* CreatePages(const QString& name) override;
    TCreateCtl* CreateGroup(const QString& name) override;
    TCreateCtl* CreateLabel(const QString& name) override;
    TCreateCtl* CreateShape(const QString& name) override;
    TCreateCtl* CreateCheckBox(const QString& name) override;
    TCreateCtl* CreateRadioGroup(const QString& name) override;

private:
    TFormInterpr& m_interpreter;
    std::vector<std::unique_ptr<TCreateCtl>> m_items;
};

class TFormInterpr : public IFormBuildHost {
public:
    TFormInterpr(TMasOb& masOb, bool testMode);
    ~TFormInterpr() override;

    // Builds the window from a form stream; false after showing the error.
    bool ReadForm(QByteArrayView data);
    bool BuildControls(TFWReader& reader);

    TInterpForm* Window() const { return m_window.get(); }
    TFICtl* FindFICtl(const QWidget* control) const;
    const TFormSizeLimits& Limits() const { return m_limits; }
    // Puts the control in the tab chain of its parent at the position.
    void SetTabOrder(QWidget* control, int order);

    QString CaptionOverride;
    QString Alias;

    // IFormBuildHost
    void PlaceControl(TCreateCtl& control, TCreateCtl* container, const TParentProp& page) override;
    void OpenPage(TCreateCtl& container, const TParentProp& page) override;
    bool HoldsChildren(TCreateCtl& control) override;
    void ShowPropertyError(const QString& text) override;

private:
    void ChainTabOrder();

    TMasOb& m_masOb;
    bool m_testMode;
    std::unique_ptr<TFICtls> m_ctls;
    std::unique_ptr<TInterpForm> m_window;
    TFormSizeLimits m_limits;
    qint32 m_clientWidth = 0;
    qint32 m_clientHeight = 0;
    // The tab chain of each parent, in order.
    std::map<QWidget*, std::vector<QWidget*>> m_tabChains;
};
