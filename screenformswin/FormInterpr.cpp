/*
 * Builds a Qt window from a stored form and ties its controls to the places of the common array.
 * ReadForm wraps the data in a stream, and BuildControls makes the window and lets the tree reader
 * create the elements through the TFICtls factory. Wrappers turn the stored properties into calls
 * on their widgets; the binding property finds the place that several later properties rely on.
 * Tab positions are gathered per parent while properties are read and are joined into one chain
 * once the tree is complete. The window owns the widgets placed in it, so it is destroyed before
 * the list of wrappers.
 */
#include "screenformswin/FormInterpr.h"

#include "common/MessageBox.h"
#include "screenformswin/BoundControlsQt.h"
#include "screenforms/PlaceActions.h"
#include "screenforms/ValueList.h"
#include "screenformswin/FormFontQt.h"
#include "screenformswin/MasGrid.h"
#include "screenformswin/MasImage.h"
#include "common/SysUtils.h"
#include "tables/DataSetUtils.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"
#include "tables/MasterDetailFilter.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>

#include <algorithm>
#include <functional>
#include <set>

namespace {

// Packs a property number and its kind into one code, with the kind in the low four bits: number
// 30 and kind 2 give 30 * 16 + 2 = 482. The kind must stay below 16 or it would run into the
// number. Being constexpr, the result can serve as a case label.
constexpr TPropCode PropCode(int number, int kind) { return TPropCode((number << 4) | kind); }

// The place a binding text names; a name the array lacks hides the control.
TMesto* BindingPlace(TMasOb& masOb, const QString& binding, bool& hidden)
{
    // Only the part before the first ";" names the place: "A.B;1;Yes" looks up "A.B".
    const QString name = binding.section(QLatin1Char(';'), 0, 0);
    TMesto* place = masOb.FindMesto(name);
    // An empty name that finds nothing leaves the flag alone, so an element without a binding
    // stays visible. The flag is never lowered here.
    if (!place)
        hidden = !name.isEmpty();
    return place;
}

// A control of values and captions bound to its place: the binding names the
// place, then pairs of a value and its caption.
template <class TChoiceControl>
TMesto* BindChoices(TChoiceControl& control, const QString& binding, bool& hidden)
{
    TMesto* place = BindingPlace(*control.Binding.MasOb, binding, hidden);
    if (!place)
        return nullptr;
    // The old items go first, so binding a second time does not double them.
    control.ClearItems();
    QString list = binding.section(QLatin1Char(';'), 1);
    QString caption;
    TMValue item;
    // Each pass takes the next pair off the list. The value is read by the type of the place's
    // current value, so that type must be right before the control is bound.
    while (NextValueItem(place->Value.GetType(), list, caption, item))
        control.AddItem(caption, item);
    control.Bind(place);
    // The value goes in last, when the items it is to be matched with are already there.
    control.SetValue(place->Value);
    return place;
}

class TFICtlLabel : public TFICtl {
public:
    TFICtlLabel(const QString& name, TFormInterpr& interpreter) : TFICtl(name, interpreter, new QLabel) {}
    QLabel* Label() const { return static_cast<QLabel*>(GetControl()); }
    // QLabel otherwise guesses the format, and a caption that looks like markup would be drawn as
    // rich text.
    void BeforeProperties() override { Label()->setTextFormat(Qt::PlainText); }
    void ApplyProperty(const TPropValue& value) override
    {
        if (value.Code == MakePropCode(30, pkLogical)) {
            Label()->setWordWrap(VarToBool(value.Value));
        } else if (value.Code == MakePropCode(7, pkControlName)) {
            // The control the label's accelerator moves the focus to.
            TFICtl* target = m_interpreter.FindByName(VarToString(value.Value));
            // An unknown name or a windowless target gives null, which also clears a buddy set
            // before.
            Label()->setBuddy(target && !target->IsWindowless() ? target->GetControl() : nullptr);
        } else {
            TFICtl::ApplyProperty(value);
        }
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

// A rectangle drawn with the mask pen: its black outline and white fill are
// ANDed with what lies below, so the outline shows and the fill leaves the
// controls under it visible.
class TMaskShape : public QWidget {
public:
    // Clicks go through the shape to the controls it covers.
    TMaskShape() { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Per colour channel, a white source gives 0xFF & d = d and keeps what is below, while a
        // black one gives 0x00 & d = 0.
        painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        // With a pen one pixel wide, drawRect covers one pixel more than the rectangle's width and
        // height. A widget of 100 by 50 therefore draws 99 by 49, which keeps the right and bottom
        // lines inside it.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

class TFICtlShape : public TFICtl {
public:
    TFICtlShape(const QString& name, TFormInterpr& interpreter) : TFICtl(name, interpreter, new TMaskShape) {}
};

// As a TFIWinCtl the group box passes HoldsChildren and can be the container of other elements; it
// has no pages of its own.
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

    // Finds a page's sheet by its object name and adds a tab the first time the name is asked for,
    // so later calls get the same sheet. Tabs stand in the order of those first calls, and a title
    // is used only when its sheet is made.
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

    void AfterProperties() override
    {
        // The window is the context object, so the connection ends when either the window or the
        // page control is destroyed.
        QObject::connect(Tabs(), &QTabWidget::currentChanged, &Window(),
                         [window = &Window(), tabs = Tabs()](int) { window->PageChanged(tabs); });
    }

protected:
    void SetText(const QString&) override {}
};

// The standard actions given to places that have none.
const std::shared_ptr<const TMValid>& MasEditValid()
{
    // Made on first use and then shared by the places that get it. The action is const, so no
    // place can change it for the others.
    static const auto action = std::make_shared<const TMValid>(QStringLiteral("MasEditValid"), QString(), false);
    return action;
}
const std::shared_ptr<const TMSpr>& MasEditSpr()
{
    static const auto action = std::make_shared<const TMSpr>(QStringLiteral("MasEditSpr"), QString(), QString());
    return action;
}
const std::shared_ptr<const TMSpr>& MasEditValList()
{
    static const auto action = std::make_shared<const TMSpr>(QStringLiteral("MasEditValList"), QString(), QString());
    return action;
}
const std::shared_ptr<const TMValid>& MasOtherValid()
{
    static const auto action = std::make_shared<const TMValid>(QStringLiteral("MasOtherValid"), QString(), false);
    return action;
}

// Property 57 of the choice controls: a place bound to a field checks
// through the standard action.
void GiveOtherValid(TMesto* place, const TPropValue& value)
{
    // The place comes from the binding, so this property has an effect only after the control is
    // bound. An action the place already has is kept.
    if (place && VarToInteger(value.Value) != 0 && !place->Name.FieldName.isEmpty() && !place->Valid)
        place->Valid = MasOtherValid();
}

const QColor kBlue(0, 0, 255);

// Line edits draw their text with the Text role and labels with WindowText, so both are set.
// Working on a copy of the palette keeps its other roles.
void SetTextColour(QWidget* control, const QColor& colour)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::WindowText, colour);
    control->setPalette(palette);
}

// An edit is set up by several properties that build on each other. The binding finds the place,
// the text property starts SetupField, and a formula makes the edit the place's control.
// SetupField leaves without a place, so the binding has to be applied before the text.
class TFICtlEdit : public TFIWinCtl {
public:
    TFICtlEdit(const QString& name, TFormInterpr& interpreter, TMasEdit* edit)
        : TFIWinCtl(name, interpreter, edit), m_edit(edit)
    {
    }
    void ApplyProperty(const TPropValue& value) override
    {
        switch (value.Code) {
        case PropCode(29, pkLogical): m_edit->SetOCButtons(VarToBool(value.Value)); break;
        case PropCode(30, pkLogical): m_edit->SetWordWrap(VarToBool(value.Value)); break;
        case PropCode(34, pkText): SetFormula(VarToString(value.Value)); break;
        case PropCode(50, pkLogical):
            // The flat look is given only when this property itself makes the edit read-only; one
            // that was read-only before keeps its frame. The grey rule applies in both cases, and
            // a false value changes nothing.
            if (VarToBool(value.Value)) {
                if (!m_edit->IsReadOnly()) {
                    m_edit->SetReadOnly(true);
                    FlatLook();
                }
                GreyRule();
            }
            break;
        case PropCode(55, pkInteger): m_edit->SetGEAlign(TGEAlign(VarToInteger(value.Value))); break;
        case PropCode(60, pkLogical):
            // True gives a read-only edit its frame and black text back, while false makes the
            // edit read-only. The grey rule follows either way.
            if (VarToBool(value.Value)) {
                if (m_edit->IsReadOnly()) {
                    m_edit->setFrame(true);
                    m_edit->Ctl3D = true;
                    SetTextColour(m_edit, Qt::black);
                }
            } else {
                m_edit->SetReadOnly(true);
            }
            GreyRule();
            break;
        default: TFIWinCtl::ApplyProperty(value); break;
        }
    }

protected:
    void Bind(const QString& binding) override
    {
        TMesto* place = BindingPlace(*m_edit->Logic.MasOb, binding, Hidden);
        if (!place)
            return;
        // Everything after the first ";" is the mask, further semicolons included: "X;00;0" gives
        // the mask "00;0".
        m_edit->SetEditMask(binding.section(QLatin1Char(';'), 1));
        m_edit->SetValue(place->Value);
        // An edit with a formula keeps the place; any other binding gives way.
        auto* other = dynamic_cast<TMasEdit*>(place->Control);
        if (place->Control && place->Control != m_edit && !(other && other->Logic.Formula.HasFormula()))
            place->Control = nullptr;
        // When the place still has a control here, it is either this edit or another one with a
        // formula. This edit then only refers to the place, so the edit with the formula stays the
        // one the place knows.
        if (!place->Control)
            m_edit->Bind(place);
        else
            m_edit->Logic.Place = place;
        const bool dateHint = place->Value.GetType() == 2;
        // The allowed keys depend on whether the edit is read-only at this moment. A property that
        // restricts the edit later has to take keys back, which GreyRule does.
        const int keys = AllowedF7Keys(place->Name.BaseName, m_edit->IsReadOnly());
        if (place->ShiftSpr && (keys & (f7kShift | f7kAlt | f7kCtrl))) {
            m_edit->SetOnF7Keys([edit = m_edit](QObject* sender, TF7Info& info) {
                edit->RunShiftReferenceBook(sender, info);
            });
            const TMShiftSpr& action = *place->ShiftSpr;
            const std::pair<TF7EventDesc*, std::pair<int, QString>> shiftKeys[] = {
                {&m_edit->F7Keys().Shift, {f7kShift, action.ShiftHint}},
                {&m_edit->F7Keys().Ctrl, {f7kCtrl, action.CtrlHint}},
                {&m_edit->F7Keys().Alt, {f7kAlt, action.AltHint}},
            };
            // A key must be both allowed and described: with only CtrlHint filled in, Ctrl is
            // enabled and Shift and Alt stay as they were.
            for (const auto& [key, allowed] : shiftKeys)
                if ((keys & allowed.first) && !allowed.second.isEmpty()) {
                    key->SetHint(allowed.second);
                    key->SetEnabled(true);
                }
        }
        if (!(keys & f7kPlain))
            return;
        // The hint of the place's own action comes first. Without one, the date hint is used for
        // its value type and an empty text for the others.
        if (place->Spr)
            m_edit->SetHintF7(!place->Spr->Hint.isEmpty() ? place->Spr->Hint
                              : dateHint                  ? QStringLiteral("Выбор даты")
                                                          : QString());
    }
    // The text is no caption: the place's field sets the edit up.
    void SetText(const QString&) override { SetupField(); }
    void SetFontText(const QString& text) override
    {
        // The base class colours the text from the stored font, which would undo the blue of a
        // frameless edit, so the blue is put back afterwards.
        TFIWinCtl::SetFontText(text);
        if (!m_edit->hasFrame())
            SetTextColour(m_edit, kBlue);
    }

private:
    // The missing frame is also the mark by which SetFontText later knows that the text has to
    // stay blue.
    void FlatLook()
    {
        m_edit->setFrame(false);
        m_edit->Ctl3D = false;
        SetTextColour(m_edit, kBlue);
    }
    // Greys the edit, takes it out of the tab order and leaves it reachable by a click. It can run
    // before the edit is bound, so a missing place is asked about with an empty name.
    void GreyRule()
    {
        QPalette palette = m_edit->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        m_edit->setPalette(palette);
        m_edit->ColorAlt = palette.color(QPalette::Button);
        m_interpreter.SetTabOrder(m_edit, -1);
        m_edit->setFocusPolicy(Qt::ClickFocus);
        TMesto* place = m_edit->Logic.Place;
        // The keys are asked for as if the edit were read-only, whatever its real state, and the
        // handlers of keys not allowed then are removed.
        const int keys = AllowedF7Keys(place ? place->Name.BaseName : QString(), true);
        if (!(keys & f7kPlain))
            m_edit->SetOnF7(nullptr);
        if (!(keys & (f7kShift | f7kAlt | f7kCtrl))) {
            m_edit->SetOnF7Keys(nullptr);
            for (TF7EventDesc* key : {&m_edit->F7Keys().Shift, &m_edit->F7Keys().Ctrl, &m_edit->F7Keys().Alt})
                key->SetEnabled(false);
        }
    }
    // One formula counts per place. If another edit over the same place already has a formula, the
    // user is told and this edit goes without its own. A control without a formula gives way.
    void SetFormula(const QString& text)
    {
        if (text.isEmpty())
            return;
        TMesto* place = m_edit->Logic.Place;
        auto* other = place ? dynamic_cast<TMasEdit*>(place->Control) : nullptr;
        if (other && other != m_edit && other->Logic.Formula.HasFormula()) {
            ShowMessageBox(QStringLiteral("Элемент ") + place->FullName() +
                               QStringLiteral(" указан в двух полях ввода с формулой.\nБудет учитываться только одна "
                                              "из этих формул"),
                           QString(), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        // The place is claimed before the formula is tried, so this edit stays its control even if
        // the formula throws.
        if (place)
            place->Control = m_edit;
        try {
            m_edit->Logic.SetFormula(text);
        } catch (const std::exception&) {
            // A formula that does not work leaves the edit as it is.
        }
    }
    // Applies the rules of the table field to the edit: length, hint, read-only state, reference
    // book and default value. The steps that can make the edit read-only come first, because the
    // reference book and the default are meant for an editable one.
    void SetupField()
    {
        TMesto* place = m_edit->Logic.Place;
        TMasOb& masOb = *m_edit->Logic.MasOb;
        if (!place || place->Name.FieldName.isEmpty())
            return;
        // A validation the place brought along is kept; only an empty one gets the standard
        // action.
        if (!place->Valid)
            place->Valid = MasEditValid();
        if (masOb.DataSet && !masOb.DataSet->Active())
            masOb.DataSet->Open();
        const TTblInfo* table = masOb.GetTblInfo();
        const TTblField* field = table ? table->FindField(place->Name.FieldName) : nullptr;
        // The name is compared without regard to case. Such a place is made read-only whatever its
        // field says, and it gets this hint instead of the field's caption.
        if (place->Name.BaseName.compare(QStringLiteral("NAME_D"), Qt::CaseInsensitive) == 0) {
            m_edit->SetReadOnly(true);
            m_edit->setToolTip(QStringLiteral("Для работы с файлом нажмите правую кнопку мыши"));
        } else if (field) {
            m_edit->setToolTip(field->Caption);
        }
        if (!field)
            return;
        // A length of 0 must not reach setMaxLength, which would then let nothing be typed. Type 4
        // with subtype 133 is left without this limit too.
        if (!(field->FieldType == 4 && field->SubType == 133) && field->Length > 0)
            m_edit->setMaxLength(field->Length);
        const bool calculated = field->ColumnKind == 1 || field->FieldType == 15;
        if (calculated) {
            // Read before SetReadOnly, which would otherwise make the first half of the test true
            // for any edit. An edit that was already read-only with its 3D look, such as property
            // 60 leaves, keeps that look.
            const bool kept3D = m_edit->IsReadOnly() && m_edit->Ctl3D;
            m_edit->SetReadOnly(true);
            // The user cannot change this value, so no validation is attached to it.
            m_edit->OnValid = nullptr;
            if (!kept3D) {
                FlatLook();
                QPalette palette = m_edit->palette();
                palette.setColor(QPalette::Base, palette.color(QPalette::Button));
                m_edit->setPalette(palette);
                m_edit->ColorAlt = palette.color(QPalette::Button);
            }
            m_interpreter.SetTabOrder(m_edit, -1);
            m_edit->setFocusPolicy(Qt::ClickFocus);
            m_edit->setToolTip(place->Name.Caption);
        } else if (const QString& reason = AttachedField(masOb, *field).ReadOnlyReason; !reason.isEmpty()) {
            // The reason text doubles as the hint. The edit is made read-only before GreyRule
            // greys it and takes its keys back.
            m_edit->SetReadOnly(true);
            m_edit->setToolTip(reason);
            GreyRule();
        }
        // A reference book the place already has is kept, except in the group "_FIELDS", where the
        // field's own settings may replace it.
        if (place->Spr && place->Name.Group != QStringLiteral("_FIELDS"))
            return;
        // Asked only here because the branches above may just have made the edit read-only. Such
        // an edit gets neither a reference book nor a default from its field.
        if (calculated || m_edit->IsReadOnly())
            return;
        // The place and its action are looked up when the key is used, not captured now, so the
        // handler follows a later change of either and does nothing when one is missing.
        const auto reference = [edit = m_edit](QObject*, TF7Info& info) {
            TMesto* p = edit->Logic.Place;
            if (p && p->Spr && edit->Logic.MasOb)
                RunSprAction(*p->Spr, info, *p, *edit->Logic.MasOb);
        };
        // A field with both a lookup and a value list gets the lookup, and the default of its
        // value list is then not taken.
        if (!field->LookupForm.isEmpty() || field->LookupLink != 0) {
            place->Spr = MasEditSpr();
            m_edit->SetOnF7(reference);
        } else if (field->HasValueList) {
            place->Spr = MasEditValList();
            m_edit->SetOnF7(reference);
            // Only an empty or null place is filled, so a value that is already there is never
            // overwritten.
            if (field->HasDefault && place->Value.IsEmptyOrNull())
                TakeValueListDefault(*field, *place, masOb);
        }
    }
    // The description the data set's field is bound to: the one its run-time
    // settings are given on.
    static const TTblField& AttachedField(const TMasOb& masOb, const TTblField& field)
    {
        const TTblField* attached =
            masOb.DataSet && field.DataField ? masOb.DataSet->GetTblField(field.DataField) : nullptr;
        // Without a data set, a bound data field or a description for it, the table's own
        // description serves.
        return attached ? *attached : field;
    }
    // An empty place of a field that asks for a default starts with it.
    void TakeValueListDefault(const TTblField& field, TMesto& place, TMasOb& masOb)
    {
        const QString text = ValueListDefaultText(field);
        if (text.isEmpty())
            return;
        // The text is tried on a copy, so a text that SetAsText refuses leaves the place, the edit
        // and the modified flag as they were.
        TMValue value = place.Value;
        if (!value.SetAsText(text, false))
            return;
        place.SetValue(value);
        m_edit->SetValue(place.Value);
        // BuildControls clears this flag before the tree is read, so a default taken here makes
        // the new form count as changed.
        masOb.Modified = true;
    }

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
        // The place comes first, then the values for the two states, then the value to show,
        // because the state shown depends on those values. SetItemValues gets the whole binding,
        // with the place's name still in front.
        m_box->Bind(place);
        m_box->SetItemValues(binding);
        m_box->SetValue(place->Value);
    }
    void SetText(const QString& text) override { m_box->setText(text); }
    void ApplyProperty(const TPropValue& value) override
    {
        // Zero puts the text to the left of the box, since a right-to-left layout draws the box on
        // the right. Other numbers give the usual order.
        if (value.Code == MakePropCode(49, pkInteger))
            m_box->setLayoutDirection(VarToInteger(value.Value) == 0 ? Qt::RightToLeft : Qt::LeftToRight);
        else if (value.Code == MakePropCode(57, pkInteger))
            GiveOtherValid(m_box->Place, value);
        else
            TFIWinCtl::ApplyProperty(value);
    }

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
        else if (value.Code == MakePropCode(57, pkInteger))
            GiveOtherValid(m_group->Binding.Place, value);
        else
            TFIWinCtl::ApplyProperty(value);
    }

protected:
    // The place, then value and caption pairs.
    void Bind(const QString& binding) override
    {
        TMesto* place = BindChoices(*m_group, binding, Hidden);
        if (!place)
            return;
        // A computed field is shown, never chosen.
        const TTblInfo* table = m_group->Binding.MasOb->GetTblInfo();
        const TTblField* field =
            table && !place->Name.FieldName.isEmpty() ? table->FindField(place->Name.FieldName) : nullptr;
        // The same test as for calculated fields in an edit. The whole group is disabled, so the
        // place's value stays visible but no other item can be picked.
        if (field && (field->ColumnKind == 1 || field->FieldType == 15)) {
            m_group->OnValid = nullptr;
            m_group->setEnabled(false);
        }
    }
    void SetText(const QString& text) override { m_group->setTitle(text); }

private:
    TMasRadioGroup* m_group;
};

class TFICtlButton : public TFIWinCtl {
public:
    TFICtlButton(const QString& name, TFormInterpr& interpreter, TMasButton* button)
        : TFIWinCtl(name, interpreter, button), m_button(button)
    {
    }
    void ApplyProperty(const TPropValue& value) override
    {
        switch (value.Code) {
        case PropCode(8, pkLogical): m_button->setDefault(VarToBool(value.Value)); break;
        case PropCode(9, pkLogical): m_button->Cancel = VarToBool(value.Value); break;
        case PropCode(10, pkInteger): {
            const quint16 command = quint16(VarToInteger(value.Value));
            m_button->Logic.ButtonCommand = command;
            // These two commands turn AutoClose on, and no other command turns it off here.
            if (command == bcFormulaOnly || command == bcCancel)
                m_button->AutoClose = true;
            break;
        }
        case PropCode(34, pkText): {
            const QString text = VarToString(value.Value);
            // The second argument is the button's state at this moment. Bind can change that state
            // through UpdateEnabled, so it matters which of the two properties is applied first.
            if (!text.isEmpty())
                m_button->Logic.SetFormula(text, !m_button->isEnabled());
            break;
        }
        case PropCode(47, pkBinary): {
            QPixmap glyph;
            // Data that cannot be read as a picture leaves the icon as it was.
            if (glyph.loadFromData(PropValueToData(value)))
                m_button->setIcon(QIcon(glyph));
            break;
        }
        case PropCode(48, pkInteger): break;
        case PropCode(50, pkLogical):
            if (VarToBool(value.Value))
                Window().ViewModeButtons.emplace_back(m_button);
            break;
        case PropCode(51, pkText): {
            const QString hint = VarToString(value.Value);
            // An empty text clears the tooltip but keeps the design-time hint that was set before.
            m_button->setToolTip(hint);
            if (!hint.isEmpty())
                m_button->DesignTimeHint = hint;
            break;
        }
        default: TFIWinCtl::ApplyProperty(value); break;
        }
    }

protected:
    // A text with a line break is a procedure of its own; otherwise the
    // alias before the caption in brackets.
    void Bind(const QString& binding) override
    {
        m_button->Logic.CommandText = ButtonCommandText(binding);
        // Whether the button is enabled depends on its command text, so this has to follow the
        // line above.
        m_button->UpdateEnabled();
        // The whole binding is looked up here, not just the part before a ";". Finding no place is
        // normal for a button that only runs a command, so it is not hidden for that.
        if (TMesto* place = m_button->Logic.MasOb->FindMesto(binding)) {
            m_button->Logic.Place = place;
            place->Control = m_button;
        }
    }
    void SetText(const QString& text) override { m_button->setText(text); }

private:
    TMasButton* m_button;
};

class TFICtlComboBox : public TFIWinCtl {
public:
    TFICtlComboBox(const QString& name, TFormInterpr& interpreter, TMasComboBox* box)
        : TFIWinCtl(name, interpreter, box), m_box(box)
    {
    }
    // The rectangle is remembered because SetStyle has to apply it again after changing the style.
    void SetBounds(const TFWRect& bounds) override
    {
        m_rect = bounds;
        TFIWinCtl::SetBounds(bounds);
    }
    void ApplyProperty(const TPropValue& value) override
    {
        if (value.Code == MakePropCode(33, pkText))
            SetStyle(VarToString(value.Value));
        else if (value.Code == MakePropCode(57, pkInteger))
            GiveOtherValid(m_box->Binding.Place, value);
        else
            TFIWinCtl::ApplyProperty(value);
    }

protected:
    void Bind(const QString& binding) override
    {
        BindChoices(*m_box, binding, Hidden);
    }
    void SetText(const QString&) override {}

private:
    // "0;" a drop-down list, "1;" simple; others keep the style.
    void SetStyle(const QString& text)
    {
        // Without a ";" the number read is an empty one.
        const qsizetype end = text.indexOf(QLatin1Char(';'));
        const int style = StrToInt(end < 0 ? QString() : text.left(end));
        // The selection is read before the style changes and put back afterwards, so the chosen
        // item survives the switch. For example, "1;" selects the simple style, while "2;" leaves
        // the style alone and only repeats the selection and the bounds.
        const int selected = m_box->ItemIndex();
        if (style == 0 || style == 1)
            m_box->SetSimpleStyle(style == 1);
        m_box->SetItemIndexQuiet(selected);
        TFIWinCtl::SetBounds(m_rect);
    }

    TMasComboBox* m_box;
    TFWRect m_rect;
};

class TFICtlImage : public TFIWinCtl {
public:
    TFICtlImage(const QString& name, TFormInterpr& interpreter, TMasImage* image)
        : TFIWinCtl(name, interpreter, image), m_image(image)
    {
    }

protected:
    // A picture whose place is missing stays, empty.
    void Bind(const QString& binding) override
    {
        TMesto* place = m_image->MasOb->FindMesto(binding.section(QLatin1Char(';'), 0, 0));
        if (!place)
            return;
        // The place is set before the picture is loaded, and the image then replaces whatever
        // control the place had.
        m_image->Place = place;
        m_image->LoadFromBlob(place->Value);
        place->Control = m_image;
    }
    void SetText(const QString&) override {}

private:
    TMasImage* m_image;
};

}  // namespace

// ---- controls

TFICtl::TFICtl(const QString& name, TFormInterpr& interpreter, QWidget* control)
    : TFormCtl(name), m_interpreter(interpreter), m_control(control)
{
    // The name is what FindChild-style lookups in Qt see. The widget has no parent yet and would
    // show as a window of its own, so it stays hidden until it is placed and made visible.
    control->setObjectName(name);
    control->hide();
}

// Valid only while the interpreter has a window, which BuildControls makes before it reads the
// first element.
TInterpForm& TFICtl::Window() const { return *m_interpreter.Window(); }

void TFICtl::SetBounds(const TFWRect& bounds)
{
    Bounds = bounds;
    if (!m_control)
        return;
    m_control->setGeometry(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    // A widget's minimum or maximum size can alter the size asked for, so the size it really got
    // is passed on. Bounds still holds the stored rectangle.
    KeepSize(m_control->width(), m_control->height());
}

void TFICtl::SetVisible(bool visible)
{
    // Hidden is raised when a binding names an unknown place, and it wins over every request to
    // show the control.
    if (m_control)
        m_control->setVisible(visible && !Hidden);
}

void TFICtl::SetText(const QString& text) { m_control->setWindowTitle(text); }

void TFICtl::SetFontText(const QString& text)
{
    // An empty text means the window's font as it is at this moment. The colours are left alone in
    // that case.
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

// The end of the chain: wrappers handle their own codes and pass the rest up to here. A code that
// nobody knows is ignored without an error.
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
    // Only windowed elements take a tab position. For labels and shapes the same code falls
    // through to the base class and is ignored.
    if (value.Code == fpTabOrder)
        m_interpreter.SetTabOrder(GetControl(), VarToInteger(value.Value));
    else
        TFICtl::ApplyProperty(value);
}

// ---- factory

namespace {

// A control over the window's places, told of their changes.
template <class TCtl, class TControl>
TCreateCtl* NewPlaceCtl(const QString& name, TFormInterpr& interpreter)
{
    // The control starts without a place, which the binding property finds later. The window must
    // already exist, because its array and its list of message targets are used here.
    TInterpForm& window = *interpreter.Window();
    auto* control = new TControl(nullptr, &window.MasOb());
    window.AddMessageTarget(control);
    return new TCtl(name, interpreter, control);
}

}  // namespace

TCreateCtl* TFICtls::CreateEdit(const QString& name)
{
    return NewPlaceCtl<TFICtlEdit, TMasEdit>(name, m_interpreter);
}

TCreateCtl* TFICtls::CreateButton(const QString& name)
{
    return NewPlaceCtl<TFICtlButton, TMasButton>(name, m_interpreter);
}

TCreateCtl* TFICtls::CreatePages(const QString& name) { return new TFICtlPages(name, m_interpreter); }
TCreateCtl* TFICtls::CreateGroup(const QString& name) { return new TFICtlGroup(name, m_interpreter); }
TCreateCtl* TFICtls::CreateLabel(const QString& name) { return new TFICtlLabel(name, m_interpreter); }
TCreateCtl* TFICtls::CreateShape(const QString& name) { return new TFICtlShape(name, m_interpreter); }

TCreateCtl* TFICtls::CreateRadioGroup(const QString& name)
{
    return NewPlaceCtl<TFICtlRadioGroup, TMasRadioGroup>(name, m_interpreter);
}

TCreateCtl* TFICtls::CreateComboBox(const QString& name)
{
    return NewPlaceCtl<TFICtlComboBox, TMasComboBox>(name, m_interpreter);
}

TCreateCtl* TFICtls::CreateImage(const QString& name)
{
    TInterpForm& window = *m_interpreter.Window();
    // Unlike the edits, buttons, choice controls and grids, an image is not added to the window's
    // message targets.
    return new TFICtlImage(name, m_interpreter, new TMasImage(nullptr, &window.MasOb()));
}

TCreateCtl* TFICtls::CreateGrid(const QString& name)
{
    TInterpForm& window = *m_interpreter.Window();
    auto* grid = new TMasGrid(nullptr, &window.MasOb(), &window);
    window.AddMessageTarget(grid);
    return new TFICtlGrid(name, m_interpreter, grid);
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
    // A grid leaves its master before the window deletes both.
    for (TFICtlGrid* grid : Grids) {
        TMasGrid* masGrid = grid->Grid();
        if (!masGrid)
            continue;
        TXTable& table = *masGrid->Table();
        if (!table.MasterSource)
            continue;
        // The filter is switched off while the master is still set, and only then is the link cut.
        if (TMasterDetailServFilter* filter = FindMasterDetailFilter(table))
            filter->Active = false;
        table.MasterSource = nullptr;
    }
    // The list holds bare pointers, so it is emptied before the grids go.
    Grids.clear();
    // The window deletes the platform controls; the list then the rest.
    m_window.reset();
    m_ctls.reset();
}

// Returns false when an exception ended the reading, after showing its own text or a general
// message. The window built up to that point is not taken down here; the next read or the
// destructor does that.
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
    // These two hold bare pointers to widgets and wrappers and are emptied before their targets
    // go. The window is destroyed before the old list of wrappers is replaced, the same order as
    // in the destructor.
    Grids.clear();
    m_byWidget.clear();
    m_window.reset();
    m_ctls = std::make_unique<TFICtls>(*this);
    m_tabChains.clear();
    Alias.clear();

    // The controls that bind them now are the places' controls.
    const TMasObPos pos = m_masOb.SavePos();
    m_masOb.StartEnum(QString());
    // The window of an earlier read is already gone, so a pointer left in a place would lead to a
    // deleted widget.
    while (TMesto* place = m_masOb.NextMesto(QString()))
        place->Control = nullptr;
    // The walk above moves the array's current position, so the caller gets its own back.
    m_masOb.RestorePos(pos);

    m_window = std::make_unique<TInterpForm>(this, m_testMode, m_masOb);
    m_window->MasOb().Modified = false;
    // A hook set from outside is kept, also across repeated reads.
    if (!PrintHook)
        PrintHook = [this](TFormInterpr&) { DefaultPrint(); };

    // The form's own element stands first in the stream, and the tree of controls follows from the
    // same reader.
    const TFormElement form = ReadFormElement(reader);
    m_window->EventProcedure = form.EventProcedure;
    const TFWRect& bounds = form.Header.Bounds;
    m_window->setWindowTitle((m_testMode ? QStringLiteral("Тест - ") : QString()) +
                             (CaptionOverride.isEmpty() ? form.Header.Name : CaptionOverride));
    m_window->resize(bounds.Width(), bounds.Height());
    if (form.Centred) {
        // The size must be set before this, since the window's own centre is subtracted. On an
        // available area of 1920 by 1040 at the origin the centre is (959, 519); a window of 400
        // by 300 has its centre at (199, 149) and moves to (760, 370).
        if (QScreen* screen = QGuiApplication::primaryScreen())
            m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    } else {
        m_window->move(bounds.Left, bounds.Top);
    }
    m_dialogBorder = ::HasDialogBorder(form.Limits);
    m_limits = form.Limits;
    // The limits are adjusted to the form's own size before they are applied below.
    m_limits.FitSize(bounds.Width(), bounds.Height());
    if (m_dialogBorder) {
        m_window->setFixedSize(bounds.Width(), bounds.Height());
    } else {
        // Dragging an edge keeps within the limits (0: none on that side).
        m_window->setMinimumSize(std::max(m_limits.MinWidth, 0), std::max(m_limits.MinHeight, 0));
        // A missing limit becomes QWIDGETSIZE_MAX, Qt's value for no maximum. Passing the 0 on
        // would hold the window at no width or height.
        m_window->setMaximumSize(m_limits.MaxWidth > 0 ? m_limits.MaxWidth : QWIDGETSIZE_MAX,
                                 m_limits.MaxHeight > 0 ? m_limits.MaxHeight : QWIDGETSIZE_MAX);
    }
    // Qt hides a visible window when its flags change, so this belongs before the window is shown.
    m_window->setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                             Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    m_clientWidth = bounds.Width();
    m_clientHeight = bounds.Height();

    TFormTreeReader tree(reader, *m_ctls, *this);
    // The tab chain needs every control under its final parent, so it waits for the whole tree, as
    // do the restrictions of the grids. Both are skipped when the reader gives false.
    if (tree.Read()) {
        ChainTabOrder();
        for (TFICtlGrid* grid : Grids)
            grid->Grid()->Logic.ApplyRestrictions();
    }
    // Also reached when the tree reader gives false, so true means only that nothing was thrown.
    return true;
}

TFICtl* TFormInterpr::FindFICtl(const QWidget* control) const
{
    // A widget without a wrapper, such as a page's sheet, gives null; TabOwner relies on that to
    // climb past it.
    return m_byWidget.value(control);
}

TFICtl* TFormInterpr::FindByName(const QString& name) const
{
    return m_ctls ? dynamic_cast<TFICtl*>(m_ctls->FindElement(name)) : nullptr;
}

// Puts a control at a position among those of its parent, or takes it out when the order is
// negative. The chain is chosen by the current parent, so the control has to be placed before its
// tab order is applied.
void TFormInterpr::SetTabOrder(QWidget* control, int order)
{
    std::vector<QWidget*>& chain = m_tabChains[control->parentWidget()];
    // Removed first, so a repeated call moves the control and never lists it twice.
    chain.erase(std::remove(chain.begin(), chain.end(), control), chain.end());
    if (order < 0)
        return;
    // A position past the end is cut to the end. With A at 1, B at 0 and C at 2 arriving in that
    // order, the chain grows from [A] to [B, A] to [B, A, C].
    chain.insert(chain.begin() + std::min<size_t>(size_t(order), chain.size()), control);
}

// The parent itself counts only if it is the window. A group box therefore gives the owner above
// it, and a page's sheet gives its page control. Null means that the climb met neither the window
// nor a control with a wrapper.
QWidget* TFormInterpr::TabOwner(QWidget* parent) const
{
    // The control (or the window) a parent's controls are tabbed into: a
    // page control's sheets sit in its stack, not straight under it.
    for (QWidget* widget = parent; widget; widget = widget->parentWidget())
        if (widget == m_window.get() || (widget != parent && FindFICtl(widget)))
            return widget;
    return nullptr;
}

void TFormInterpr::ChainTabOrder()
{
    // One chain for the window, as the designer tabs: a parent's controls in
    // their order, each container's own controls right after it (a page
    // control's pages in page order), then on.
    std::vector<QWidget*> order;
    std::set<QWidget*> walked;
    // Suppose the window's chain is [edit, pages, button] and the two pages hold a and b. The walk
    // adds edit, then pages, goes down to a and b, and comes back for button: edit, pages, a, b,
    // button. The set of walked parents keeps each parent from being visited twice.
    std::function<void(QWidget*)> walk = [&](QWidget* parent) {
        if (!walked.insert(parent).second)
            return;
        if (const auto it = m_tabChains.find(parent); it != m_tabChains.end())
            for (QWidget* control : it->second) {
                order.push_back(control);
                walk(control);
            }
        std::vector<QWidget*> sheets;
        // Besides the sheets of a page control, this finds containers that have a chain but no tab
        // position of their own. Their controls come after those of the parent that owns them.
        for (const auto& [other, chain] : m_tabChains)
            if (other != parent && !walked.count(other) && TabOwner(other) == parent)
                sheets.push_back(other);
        // The chains are keyed by widget, which says nothing about page order, so the sheets are
        // sorted by their tab index.
        if (auto* pages = qobject_cast<QTabWidget*>(parent))
            std::stable_sort(sheets.begin(), sheets.end(), [pages](QWidget* a, QWidget* b) {
                return pages->indexOf(a) < pages->indexOf(b);
            });
        for (QWidget* sheet : sheets)
            walk(sheet);
    };
    walk(m_window.get());
    // Each call links one control behind another, so the pairs must be set from first to last.
    // With fewer than two controls nothing is linked.
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // The first in tab order that can take the focus has it when the window
    // shows (Qt would give it to the first control made).
    const auto first = std::find_if(order.begin(), order.end(), [this](QWidget* w) {
        // The window may not be shown yet, and isVisible would then be false for its controls.
        // isVisibleTo tells whether a control will show once the window does.
        return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(m_window.get());
    });
    if (first != order.end())
        (*first)->setFocus();
    // Controls inside a container left out of the tab order still tab among
    // themselves.
    for (const auto& [parent, chain] : m_tabChains)
        if (!walked.count(parent))
            for (size_t i = 1; i < chain.size(); ++i)
                QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// Gives a new control its Qt parent: the window, the container, or the sheet of a named page. A
// container that has no such page takes the control itself.
void TFormInterpr::PlaceControl(TCreateCtl& control, TCreateCtl* container, const TParentProp& page)
{
    auto& ctl = static_cast<TFICtl&>(control);
    QWidget* parent = m_window.get();
    if (container) {
        // The cast is unchecked and relies on the container being a TFIWinCtl, which is what
        // HoldsChildren tests.
        auto& owner = static_cast<TFIWinCtl&>(*container);
        parent = page.IsEmpty() ? nullptr : owner.GetPageParent(page);
        if (!parent)
            parent = owner.GetControl();
    }
    // The Qt parent owns the widget from here on, so it is deleted together with the window. The
    // map then leads from the widget back to its wrapper.
    ctl.GetControl()->setParent(parent);
    m_byWidget.insert(ctl.GetControl(), &ctl);
}

void TFormInterpr::OpenPage(TCreateCtl& container, const TParentProp& page)
{
    // The returned sheet is not needed; the call is made for the tab it adds, so a page without
    // controls appears as well.
    static_cast<TFIWinCtl&>(container).GetPageParent(page);
}

// Elements derived from TFICtl alone, such as labels and shapes, cannot be containers.
bool TFormInterpr::HoldsChildren(TCreateCtl& control) { return dynamic_cast<TFIWinCtl*>(&control) != nullptr; }

void TFormInterpr::ShowPropertyError(const QString& text)
{
    // The title is left empty when there is no window to take it from.
    ShowOwnedMessageBox(m_window.get(), text, m_window ? m_window->windowTitle() : QString(),
                        MB_OK | MB_ICONEXCLAMATION);
}
