/*
 * Provides screen-form data by two routes and the means to check it. FormStream turns a list of
 * elements into the bytes of a form, which ReadInfo reads into a description; FillEveryKind sets
 * up a description directly, without a stream. ExpectSameControls compares two descriptions, and
 * ContainerLines turns the containers into text that can be compared with a list. A TBoxes object
 * has to exist before the call whose message boxes are to be caught.
 */
#pragma once
// Screen-form descriptions for the tests: forms built in code with every
// kind filled, streams built with the form-stream writer, and the boxes the
// description shows, caught.
#include "common/MessageBox.h"
#include "masters/ScrInfo.h"
#include "screenforms/FormTestUtil.h"

#include <QStringList>

inline TPropValue P(TPropCode code, const Variant& value) { return TPropValue(code, value); }

// Each element gets the same rectangle, so a test that looks at bounds must set its own
// afterwards.
inline TTestElement El(const QString& cls, const QString& name, std::vector<TPropValue> props = {}, qint32 page = -1)
{
    return TTestElement(cls, name, TFWRect{1, 2, 30, 40}, std::move(props), page);
}

// A form stream of the elements at the top level, with the form group first.
inline QByteArray FormStream(std::vector<TTestElement> controls, std::vector<TPropValue> formProps = {})
{
    TTestForm form;
    form.Form = TTestElement(ScrClass::Form, QStringLiteral("Карточка"), TFWRect{0, 0, 400, 300}, formProps);
    // Has to be asked before the next line moves the vector away. A form without controls is
    // written without a tree.
    form.HasTree = !controls.empty();
    form.Controls = std::move(controls);
    return WriteForm(form);
}

// Collects the boxes shown while it lives.
struct TBoxes {
    QStringList Texts;
    // The handler keeps a pointer to this object, so the object must stay where it was created.
    // Texts is declared first and therefore outlives the scope that appends to it. Each box is
    // answered with OK, also one that asks a question.
    TMessageBoxPresenterScope Scope{[this](const TMessageBoxRequest& r) {
        Texts.append(r.text);
        return IDOK;
    }};
};

// A description read from the stream; the read's answer in ok.
inline std::unique_ptr<TScrInfo> ReadInfo(const QByteArray& bytes, bool* ok = nullptr)
{
    // The alias and file name are fixed, and the bytes must be in the item before ReadForm runs.
    // The description is returned even when the read fails, so a test that cares about failure
    // must pass ok.
    auto info = std::make_unique<TScrInfo>();
    info->SetAlias(QStringLiteral("F1"));
    info->SetDatFile(QStringLiteral("FORMS.DAT"));
    info->GetItem().BinData.SetBytes(bytes);
    const bool read = info->ReadForm(false);
    if (ok)
        *ok = read;
    return info;
}

// One control of every kind at the top level, every field off its default.
inline void FillEveryKind(TScrInfo& info)
{
    // The number n makes the controls differ from each other. With n = 1 the bounds are 1, 2, 51,
    // 21 and the font size is 11; with n = 11 they are 11, 12, 61, 31 and 21. The callers pass 1
    // to 11, so the remainder by 16 leaves the anchors equal to n and never zero.
    auto base = [](TScrControl& c, const char* name, int n) {
        c.Name = QString::fromLatin1(name);
        c.ContainerText = ScrTopLevel;
        c.Text = QStringLiteral("Текст ") + c.Name;
        c.Bounds = {n, n + 1, n + 50, n + 20};
        c.Anchors = n % 16;
        // A kind that has no font is left without one.
        if (c.Font) {
            c.Font->Name = QStringLiteral("Arial");
            c.Font->Size = 10 + n;
            c.Font->Bold = true;
            c.Font->Color = 255;
            c.Font->Charset = 204;
        }
    };
    // Each collection gets one item appended, so the item is found at index 0 only if the
    // description came in empty; NewDoc of the master's fixture relies on that.
    TScrEdit& e = *info.Edits.Add();
    base(e, "Edit1", 1);
    e.DataSource = QStringLiteral("ДОК@СУММА;###");
    e.ReadOnly = e.Ctl3D = e.OkCancelButtons = e.WordWrap = true;
    e.Formula = QStringLiteral("A+B");
    e.Alignment = 2;
    e.TabOrder = 3;
    TScrLabel& l = *info.Labels.Add();
    base(l, "Label1", 2);
    l.FocusControl = QStringLiteral("Edit1");
    l.WordWrap = true;
    TScrButton& b = *info.Buttons.Add();
    base(b, "Button1", 3);
    b.Default = b.Cancel = b.ReadOnlyDisabled = true;
    b.ActionKind = 110;
    b.ActionArg = QStringLiteral("Процедура");
    b.Hint = QStringLiteral("Подсказка");
    b.NumGlyphs = 2;
    // The length is given explicitly, so the glyph takes exactly five bytes and does not depend on
    // a terminator.
    b.Glyph = QByteArray("\x01\x02\x03\x04\x05", 5);
    b.TabOrder = 4;
    TScrPage& pg = *info.Pages.Add();
    base(pg, "Pages1", 4);
    pg.TabOrder = 5;
    TScrGroup& g = *info.Groups.Add();
    base(g, "Group1", 5);
    g.TabOrder = 6;
    // A shape gets the common fields only.
    base(*info.Shapes.Add(), "Shape1", 6);
    TScrGrid& gr = *info.Grids.Add();
    base(gr, "Grid1", 7);
    gr.DataSource = QStringLiteral("ДОК@СТРОКИ");
    gr.ReadOnly = gr.DelayedInit = true;
    gr.TableForm = QStringLiteral("TF1");
    gr.KeyFields = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    gr.Calculations = QStringList{QStringLiteral("1"), QStringLiteral("SUMMA"), QStringLiteral("ИТОГ")};
    gr.TabOrder = 7;
    gr.MasterElement = QStringLiteral("ДОК@ИД");
    gr.MasterLinkFields = QStringLiteral("ID=DOC_ID");
    TScrCheckBox& cb = *info.CheckBoxes.Add();
    base(cb, "CheckBox1", 8);
    cb.DataSource = QStringLiteral("ДОК@ФЛАГ;1;0");
    cb.Alignment = true;
    cb.TabOrder = 8;
    cb.IgnoreFieldChecks = 1;
    TScrRadioGroup& rg = *info.RadioGroups.Add();
    base(rg, "RadioGroup1", 9);
    rg.DataSource = QStringLiteral("ДОК@ВИД;1;Один;2;Два");
    rg.Columns = 2;
    rg.TabOrder = 9;
    rg.IgnoreFieldChecks = 1;
    TScrComboBox& co = *info.ComboBoxes.Add();
    base(co, "ComboBox1", 10);
    co.DataSource = QStringLiteral("ДОК@ТИП;1;А");
    co.ListStyle = QStringLiteral("1");
    co.TabOrder = 10;
    co.IgnoreFieldChecks = 1;
    TScrImage& im = *info.Images.Add();
    base(im, "Image1", 11);
    im.DataSource = QStringLiteral("ДОК@ФОТО");
    im.TabOrder = 11;
}

// Every collection equal, also in what the kinds' equality leaves out.
inline void ExpectSameControls(const TScrInfo& a, const TScrInfo& b)
{
    // These checks do not stop at a failure, so one run reports every collection that differs.
    EXPECT_TRUE(a.Edits == b.Edits);
    EXPECT_TRUE(a.Labels == b.Labels);
    EXPECT_TRUE(a.Buttons == b.Buttons);
    EXPECT_TRUE(a.Pages == b.Pages);
    EXPECT_TRUE(a.Groups == b.Groups);
    EXPECT_TRUE(a.Shapes == b.Shapes);
    EXPECT_TRUE(a.Grids == b.Grids);
    EXPECT_TRUE(a.CheckBoxes == b.CheckBoxes);
    EXPECT_TRUE(a.RadioGroups == b.RadioGroups);
    EXPECT_TRUE(a.ComboBoxes == b.ComboBoxes);
    EXPECT_TRUE(a.Images == b.Images);
    // The counts are asserted before the loop, because indexing by the count of x would run past
    // the end of a shorter y. A mismatch leaves only this lambda, and the remaining collections
    // are still compared.
    auto common = [](const auto& x, const auto& y) {
        ASSERT_EQ(x.Count(), y.Count());
        for (int i = 0; i < x.Count(); ++i) {
            EXPECT_EQ(x[i]->Anchors, y[i]->Anchors) << x[i]->Name.toStdString();
            EXPECT_EQ(x[i]->Font, y[i]->Font) << x[i]->Name.toStdString();
        }
    };
    common(a.Edits, b.Edits);
    common(a.Labels, b.Labels);
    common(a.Buttons, b.Buttons);
    common(a.Pages, b.Pages);
    common(a.Groups, b.Groups);
    common(a.Shapes, b.Shapes);
    common(a.Grids, b.Grids);
    common(a.CheckBoxes, b.CheckBoxes);
    common(a.RadioGroups, b.RadioGroups);
    common(a.ComboBoxes, b.ComboBoxes);
    common(a.Images, b.Images);
}

// Containers as "key: name class tab" lines in stored order.
inline QStringList ContainerLines(const TScrInfo& info)
{
    QStringList lines;
    for (int i = 0; i < info.Containers.Count(); ++i) {
        const auto& e = info.Containers.At(i);
        // The space before the tab text is added even when that text is empty, so an expected line
        // then ends in a space.
        lines.append(e.Key + QStringLiteral(": ") + e.Item.Name + u' ' + e.Item.ClassName + u' ' + e.Item.TabText);
    }
    return lines;
}
