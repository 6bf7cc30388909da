#include "screenformswin/FormInterpr.h"

#include "common/MessageBox.h"
#include "screenformswin/BoundControlsQt.h"
#include "screenforms/ValueList.h"
#include "screenformswin/FormFontQt.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>

#include <algorithm>

namespace {

// The place a binding text names; a name the array lacks hides the control.
TMesto* BindingPlace(TMasOb& masOb, const QString& binding, bool& hidden)
{
    const QString name = binding.section(QLatin1Char(';'), 0, 0);
    TMesto* place = masOb.FindMesto(name);
    if (!place)
        hidden = !name.isEmpty();
    return place;
}

class TFICtlLabel : public TFICtl {
public:
    TFICtlLabel(const QString& name, TFormInterpr& interpreter) : TFICtl(name, interpreter, new QLabel) {}
    QLabel* Label() const { return static_cast<QLabel*>(GetControl()); }
    void BeforeProperties() override { Label()->setTextFormat(Qt::PlainText); }
    void ApplyProperty(const TPropValue& value) override
    {
        if (value.Code == MakePropCode(30, pkLogical))
            Label()->setWordWrap(VarToBool(value.Value));
        else
            TFICtl::ApplyProperty(value);
    }

protected:
    void SetText(const QString& text) override
    {
        Label()->setText(text);
        // The stored rectangle stays, whatever the text's size.
        SetBounds(Bounds);
    }
    // A label keeps its own font when the text is empty.
    void SetFontText(const QString& text) override
    {
        if (!text.isEmpty())
            TFICtl::SetFontText(text);
    }
};

class TFICtlShape : public TFICtl {
public:
    TFICtlShape(const QString& name, TFormInterpr& interpreter) : TFICtl(name, interpreter, new QFrame)
    {
        static_cast<QFrame*>(GetControl())->setFrameShape(QFrame::Box);
    }
};

class TFICtlGroup : public TFIWinCtl {
public:
    TFICtlGroup(const QString& name, TFormInterpr& interpreter) : TFIWinCtl(name, interpreter, new QGroupBox) {}

protected:
    void SetText(const QString& text) override { static_cast<QGroupBox*>(GetControl())->setTitle(text); }
};

class TFICtlPages : public TFIWinCtl {
public:
    TFICtlPages(const QString& name, TFormInterpr& interpreter) : TFIWinCtl(name, interpreter, new QTabWidget) {}
    QTabWidget* Tabs() const { return static_cast<QTabWidget*>(GetControl()); }

    QWidget* GetPageParent(const TParentProp& page) override
    {
        for (int i = 0; i < Tabs()->count(); ++i)
            if (Tabs()->widget(i)->objectName() == page.Name)
                return Tabs()->widget(i);
        auto* sheet = new QWidget;
        sheet->setObjectName(page.Name);
        Tabs()->addTab(sheet, page.Title);
        return sheet;
    }

protected:
    void SetText(const QString&) override {}
};

class TFICtlEdit : public TFIWinCtl {
public:
    TFICtlEdit(const QString& name, TFormInterpr& interpreter, TMasEdit* edit)
        : TFIWinCtl(name, interpreter, edit), m_edit(edit)
    {
    }

protected:
    void Bind(const QString& binding) override
    {
        TMesto* place = BindingPlace(*m_edit->Logic.MasOb, binding, Hidden);
        if (!place)
            return;
        m_edit->SetValue(place->Value);
        // An edit with a formula keeps the place; any other binding gives way.
        auto* other = dynamic_cast<TMasEdit*>(place->Control);
        if (place->Control && place->Control != m_edit && !(other && other->Logic.Formula.HasFormula()))
            place->Control = nullptr;
        if (!place->Control)
            m_edit->Bind(place);
        else
            m_edit->Logic.Place = place;
    }
    void SetText(const QString&) override {}

private:
    TMasEdit* m_edit;
};

class TFICtlCheckBox : public TFIWinCtl {
public:
    TFICtlCheckBox(const QString& name, TFormInterpr& interpreter, TMasCheckBox* box)
        : TFIWinCtl(name, interpreter, box), m_box(box)
    {
    }

protected:
    void Bind(const QString& binding) override
    {
        TMesto* place = BindingPlace(*m_box->MasOb, binding, Hidden);
        if (!place)
            return;
        m_box->Bind(place);
        m_box->SetItemValues(binding);
        m_box->SetValue(place->Value);
    }
    void SetText(const QString& text) override { m_box->setText(text); }

private:
    TMasCheckBox* m_box;
};

class TFICtlRadioGroup : public TFIWinCtl {
public:
    TFICtlRadioGroup(const QString& name, TFormInterpr& interpreter, TMasRadioGroup* group)
        : TFIWinCtl(name, interpreter, group), m_group(group)
    {
    }
    void ApplyProperty(const TPropValue& value) override
    {
        if (value.Code == MakePropCode(31, pkInteger))
            m_group->SetColumns(VarToInteger(value.Value));
        else
            TFIWinCtl::ApplyProperty(value);
    }

protected:
    // The place, then value and caption pairs.
    void Bind(const QString& binding) override
    {
        TMesto* place = BindingPlace(*m_group->Binding.MasOb, binding, Hidden);
        if (!place)
            return;
        m_group->ClearItems();
        QString list = binding.section(QLatin1Char(';'), 1);
        QString caption;
        TMValue item;
        while (NextValueItem(place->Value.GetType(), list, caption, item))
            m_group->AddItem(caption, item);
        m_group->Bind(place);
        m_group->SetValue(place->Value);
    }
    void SetText(const QString& text) override { m_group->setTitle(text); }

private:
    TMasRadioGroup* m_group;
};

class TFICtlButton : public TFIWinCtl {
public:
    TFICtlButton(const QString& name, TFormInterpr& interpreter, TMasButton* button)
        : TFIWinCtl(name, interpreter, button)
    {
    }

protected:
    void SetText(const QString& text) override { static_cast<TMasButton*>(GetControl())->setText(text); }
};

}  // namespace

// ---- window

TInterpForm::TInterpForm(TFormInterpr* interpreter, bool testMode, const TMasOb& masOb)
    : TKGetForm(nullptr), m_interpreter(interpreter), m_testMode(testMode), m_masOb(std::make_unique<TMasOb>(masOb))
{
    m_masOb->OwnerForm = this;
}

TInterpForm::~TInterpForm()
{
    m_targets.clear();
    if (m_masOb && m_masOb->OwnerForm == this)
        m_masOb->OwnerForm = nullptr;
}

void TInterpForm::PerformMessage(quint32 message, qintptr wParam, const QString& name)
{
    if (message == PlaceChangedMessage)
        Modified = wParam != 0;
    qintptr result = 0;
    for (IPlaceMessageTarget* target : m_targets)
        if (target->PlaceMessage(message, wParam, name, result))
            break;
}

// ---- controls

TFICtl::TFICtl(const QString& name, TFormInterpr& interpreter, QWidget* control)
    : TFormCtl(name), m_interpreter(interpreter), m_control(control)
{
    control->setObjectName(name);
    control->hide();
}

TInterpForm& TFICtl::Window() const { return *m_interpreter.Window(); }

void TFICtl::SetBounds(const TFWRect& bounds)
{
    Bounds = bounds;
    if (!m_control)
        return;
    m_control->setGeometry(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    KeepSize(m_control->width(), m_control->height());
}

void TFICtl::SetVisible(bool visible)
{
    if (m_control)
        m_control->setVisible(visible && !Hidden);
}

void TFICtl::SetText(const QString& text) { m_control->setWindowTitle(text); }

void TFICtl::SetFontText(const QString& text)
{
    if (text.isEmpty()) {
        m_control->setFont(Window().font());
        return;
    }
    TFormFont font;
    FontFromText(text, font);
    m_control->setFont(ToQFont(font));
    QPalette palette = m_control->palette();
    palette.setColor(QPalette::WindowText, ToQColor(font));
    palette.setColor(QPalette::Text, ToQColor(font));
    m_control->setPalette(palette);
}

void TFICtl::ApplyProperty(const TPropValue& value)
{
    switch (value.Code) {
    case fpCaption: SetText(VarToString(value.Value)); break;
    case fpAnchors: Anchors = VarToInteger(value.Value); break;
    case fpFont: SetFontText(VarToString(value.Value)); break;
    case fpBinding: Bind(VarToString(value.Value)); break;
    default: break;
    }
}

TFIWinCtl::TFIWinCtl(const QString& name, TFormInterpr& interpreter, QWidget* control)
    : TFICtl(name, interpreter, control)
{
}

void TFIWinCtl::ApplyProperty(const TPropValue& value)
{
    if (value.Code == fpTabOrder)
        m_interpreter.SetTabOrder(GetControl(), VarToInteger(value.Value));
    else
        TFICtl::ApplyProperty(value);
}

// ---- factory

TCreateCtl* TFICtls::CreateEdit(const QString& name)
{
    TInterpForm& window = *m_interpreter.Window();
    auto* edit = new TMasEdit(nullptr, &window.MasOb());
    window.AddMessageTarget(edit);
    return new TFICtlEdit(name, m_interpreter, edit);
}

TCreateCtl* TFICtls::CreateButton(const QString& name)
{
    TInterpForm& window = *m_interpreter.Window();
    auto* button = new TMasButton(nullptr, &window.MasOb());
    window.AddMessageTarget(button);
    return new TFICtlButton(name, m_interpreter, button);
}

TCreateCtl* TFICtls::CreatePages(const QString& name) { return new TFICtlPages(name, m_interpreter); }
TCreateCtl* TFICtls::CreateGroup(const QString& name) { return new TFICtlGroup(name, m_interpreter); }
TCreateCtl* TFICtls::CreateLabel(const QString& name) { return new TFICtlLabel(name, m_interpreter); }
TCreateCtl* TFICtls::CreateShape(const QString& name) { return new TFICtlShape(name, m_interpreter); }

TCreateCtl* TFICtls::CreateRadioGroup(const QString& name)
{
    TInterpForm& window = *m_interpreter.Window();
    auto* group = new TMasRadioGroup(nullptr, &window.MasOb());
    window.AddMessageTarget(group);
    return new TFICtlRadioGroup(name, m_interpreter, group);
}

TCreateCtl* TFICtls::CreateCheckBox(const QString& name)
{
    TInterpForm& window = *m_interpreter.Window();
    auto* box = new TMasCheckBox(nullptr, &window.MasOb());
    window.AddMessageTarget(box);
    return new TFICtlCheckBox(name, m_interpreter, box);
}

// ---- interpreter

TFormInterpr::TFormInterpr(TMasOb& masOb, bool testMode) : m_masOb(masOb), m_testMode(testMode) {}

TFormInterpr::~TFormInterpr()
{
    // The window deletes the platform controls; the list then the rest.
    m_window.reset();
    m_ctls.reset();
}

bool TFormInterpr::ReadForm(QByteArrayView data)
{
    try {
        TFWStreamR reader(data);
        return BuildControls(reader);
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    } catch (...) {
        ShowMessageBox(QStringLiteral("Ошибка открытия формы."), QString(), MB_OK | MB_ICONEXCLAMATION);
    }
    return false;
}

bool TFormInterpr::BuildControls(TFWReader& reader)
{
    m_window.reset();
    m_ctls = std::make_unique<TFICtls>(*this);
    m_tabChains.clear();
    Alias.clear();

    // The controls that bind them now are the places' controls.
    const TMasObPos pos = m_masOb.SavePos();
    m_masOb.StartEnum(QString());
    while (TMesto* place = m_masOb.NextMesto(QString()))
        place->Control = nullptr;
    m_masOb.RestorePos(pos);

    m_window = std::make_unique<TInterpForm>(this, m_testMode, m_masOb);
    m_window->MasOb().Modified = false;

    const TFormElement form = ReadFormElement(reader);
    m_window->EventProcedure = form.EventProcedure;
    const TFWRect& bounds = form.Header.Bounds;
    m_window->setWindowTitle((m_testMode ? QStringLiteral("Тест - ") : QString()) +
                             (CaptionOverride.isEmpty() ? form.Header.Name : CaptionOverride));
    m_window->resize(bounds.Width(), bounds.Height());
    if (form.Centred) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    } else {
        m_window->move(bounds.Left, bounds.Top);
    }
    if (HasDialogBorder(form.Limits))
        m_window->setFixedSize(bounds.Width(), bounds.Height());
    m_limits = form.Limits;
    m_limits.FitSize(bounds.Width(), bounds.Height());
    m_clientWidth = bounds.Width();
    m_clientHeight = bounds.Height();

    TFormTreeReader tree(reader, *m_ctls, *this);
    if (tree.Read())
        ChainTabOrder();
    return true;
}

TFICtl* TFormInterpr::FindFICtl(const QWidget* control) const
{
    if (!m_ctls)
        return nullptr;
    for (int i = 0; i < m_ctls->GetCount(); ++i)
        if (auto* ctl = dynamic_cast<TFICtl*>(m_ctls->GetElement(i)); ctl && ctl->GetControl() == control)
            return ctl;
    return nullptr;
}

void TFormInterpr::SetTabOrder(QWidget* control, int order)
{
    std::vector<QWidget*>& chain = m_tabChains[control->parentWidget()];
    chain.erase(std::remove(chain.begin(), chain.end(), control), chain.end());
    if (order < 0)
        return;
    chain.insert(chain.begin() + std::min<size_t>(size_t(order), chain.size()), control);
}

void TFormInterpr::ChainTabOrder()
{
    for (const auto& [parent, chain] : m_tabChains)
        for (size_t i = 1; i < chain.size(); ++i)
            QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TFormInterpr::PlaceControl(TCreateCtl& control, TCreateCtl* container, const TParentProp& page)
{
    auto& ctl = static_cast<TFICtl&>(control);
    QWidget* parent = m_window.get();
    if (container) {
        auto& owner = static_cast<TFIWinCtl&>(*container);
        parent = page.IsEmpty() ? nullptr : owner.GetPageParent(page);
        if (!parent)
            parent = owner.GetControl();
    }
    ctl.GetControl()->setParent(parent);
}

void TFormInterpr::OpenPage(TCreateCtl& container, const TParentProp& page)
{
    static_cast<TFIWinCtl&>(container).GetPageParent(page);
}

bool TFormInterpr::HoldsChildren(TCreateCtl& control) { return dynamic_cast<TFIWinCtl*>(&control) != nullptr; }

void TFormInterpr::ShowPropertyError(const QString& text)
{
    ShowOwnedMessageBox(m_window.get(), text, m_window ? m_window->windowTitle() : QString(),
                        MB_OK | MB_ICONEXCLAMATION);
}
