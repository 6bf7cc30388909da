/*
 * Writes a new and an installed screen-form file, compares them through the workbench of the base
 * fixture and reads forms back for checking. WriteVersions sets both paths and fills the files,
 * Prepare compares them, and OpenForms does the two in turn. Open then expands a form's node,
 * which needs the prepared trees. Stored goes to the installed file through a store of its own, so
 * it shows what was really saved.
 */
#pragma once
// Ground of the screen-form master's tests: two "FORMS.DAT" files written
// from descriptions built in code, the installed form read back from its
// file, and the workbench prepared over them.
#include "workbench/TestKinds.h"
#include "MasterFixtureBase.h"
#include "ScrFormTestUtil.h"

#include "masters/ScrMaster.h"
#include "masters/ScrMasterNodes.h"

#include <functional>

// One form to be written. Fill may be null; otherwise it runs after the common properties are set
// and may overwrite them, as NewDoc does with the bounds.
struct TScrRow {
    QString Alias;
    QString Caption;
    std::function<void(TScrInfo&)> Fill;
};

class ScrMasterTest : public TMasterTestBase {
public:
    ScrMasterTest() : TMasterTestBase(Scr) {}

    void SetUp() override
    {
        TMasterTestBase::SetUp();
        // The kinds are registered after the base has set up and removed after it has torn down,
        // so they are still there for whatever the base releases.
        RegisterTestKinds(ScreenFormMasterKinds());
    }

    void TearDown() override
    {
        TMasterTestBase::TearDown();
        UnregisterTestKinds(ScreenFormMasterKinds());
    }

    // Leaves a file with a version and no forms, replacing an older one. The base is closed at the
    // end so that a store can then open the file.
    static void CreateFormsFile(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 256));
        base.SetVersion(10, QStringLiteral("SC"));
        base.Close();
    }

    static void WriteScrForms(const QString& path, const std::vector<TScrRow>& rows,
                              const QString& author = QStringLiteral("petrov"),
                              const QString& time = QStringLiteral("01.02.2024 10:00:00"))
    {
        // Any forms already in the file are lost: a call writes the whole set and does not add to
        // it.
        CreateFormsFile(path);
        TFWMan store;
        store.UsePriorities = false;
        store.AddDatFile(path, 0);
        for (const TScrRow& r : rows) {
            TScrInfo info;
            info.SetAlias(r.Alias);
            info.SetCaption(r.Caption);
            info.SetTableName(QStringLiteral("DOCS"));
            info.SetTableForm(QStringLiteral("DOCS_TF"));
            info.Bounds = {10, 20, 410, 320};
            if (r.Fill)
                r.Fill(info);
            // The store is handed the item and not the description, so the form has to be written
            // into the item before SaveItem. A failure here ends the function and leaves the
            // remaining rows unsaved.
            ASSERT_TRUE(info.WriteForm());
            info.SetDatFile(path);
            store.SaveItem(info.GetItem(), wsStream, r.Alias, author, time);
        }
    }

    // The installed form as its file now holds it (null when absent).
    static std::unique_ptr<TScrInfo> StoredIn(const QString& path, const QString& alias)
    {
        TFWMan store;
        store.UsePriorities = false;
        store.AddDatFile(path, 0);
        // Asked before loading, so that an absent alias gives null and not a failed read.
        if (!store.ItemExists(alias, path))
            return nullptr;
        TWMan::TItem item;
        item.DatFile = path;
        store.LoadItem(item, alias);
        auto info = std::make_unique<TScrInfo>(item);
        // A form that cannot be read marks the test as failed, yet the description is still
        // returned.
        EXPECT_TRUE(info->ReadForm(false));
        return info;
    }
    std::unique_ptr<TScrInfo> Stored(const QString& alias) { return StoredIn(curPath, alias); }

    // Opens a form in the new tree as the window does: both "Форма" nodes
    // filled and compared.
    void Open(const QString& formText)
    {
        TUpgradeNode* node = NewNode(formText);
        // Stops before a null node reaches Expand. This ends only Open, so the calling test goes
        // on unless it checks for a fatal failure.
        ASSERT_TRUE(node) << formText.toStdString();
        wb->NewTree().Expand(node);
    }

    // New: DOC (every kind, changed), ADDED (new only), SAME (as installed),
    // CASE; installed: DOC (every kind), case (differs in case only), SAME,
    // OLD (installed only).
    void WriteVersions(const QString& newAuthor = QStringLiteral("petrov"),
                       const QString& newTime = QStringLiteral("01.02.2024 10:00:00"))
    {
        newPath = dir.filePath(QStringLiteral("new/FORMS.DAT"));
        curPath = dir.filePath(QStringLiteral("cur/FORMS.DAT"));
        // The author and time given by the caller go to this file only. The installed file takes
        // the defaults, so without arguments both versions carry the same stamp.
        WriteScrForms(newPath, {{"DOC", "Документ новый", [](TScrInfo& i) { NewDoc(i); }},
                                {"ADDED", "Новая", [](TScrInfo& i) { FillEveryKind(i); }},
                                {"SAME", "Та же", nullptr},
                                {"CASE", "Регистр", nullptr}},
                      newAuthor, newTime);
        // SAME stands last here and third in the new file, so pairing the forms by position would
        // not match it.
        WriteScrForms(curPath, {{"DOC", "Документ", [](TScrInfo& i) { FillEveryKind(i); }},
                                {"case", "Регистр", nullptr},
                                {"OLD", "Старая", nullptr},
                                {"SAME", "Та же", nullptr}});
    }
    void OpenForms()
    {
        // A test that has to alter a file before the comparison calls WriteVersions and Prepare
        // itself and makes its change in between.
        WriteVersions();
        Prepare();
    }

    // The installed DOC changed in every property a replace can copy.
    static void NewDoc(TScrInfo& i)
    {
        // Starting from the same filling as the installed DOC gives both forms the same controls
        // under the same names, so they differ only by what is set below. The shape and the tab
        // orders are left alone and stay equal.
        FillEveryKind(i);
        i.Bounds = {15, 25, 415, 325};
        i.Centered = true;
        // Seven kinds get a new text; page control, shape, grid and image keep theirs.
        for (TScrControl* c : std::initializer_list<TScrControl*>{i.Edits[0], i.Labels[0], i.Buttons[0], i.Groups[0],
                                                                  i.CheckBoxes[0], i.RadioGroups[0], i.ComboBoxes[0]})
            c->Text += QStringLiteral(" новый");
        for (TScrControl* c : std::initializer_list<TScrControl*>{i.Edits[0], i.Labels[0], i.Buttons[0], i.Pages[0],
                                                                  i.Groups[0], i.Grids[0], i.CheckBoxes[0],
                                                                  i.RadioGroups[0], i.ComboBoxes[0]}) {
            // The page control's value is put back below to 4, which FillEveryKind gave it as 4 %
            // 16, so its anchors equal the installed ones. The font is used here without a check,
            // so a kind without a font must not join this list.
            c->Anchors = 15;
            c->Font->Name = QStringLiteral("Tahoma");
            c->Font->Italic = true;
            c->Font->Size = 14;
        }
        // A page control's anchors have no copy of their own.
        i.Pages[0]->Anchors = 4;
        // The image is not in the list above, so its anchors are changed by themselves, from 11 to
        // 15.
        i.Images[0]->Anchors = 15;
        TScrEdit& e = *i.Edits[0];
        e.DataSource = QStringLiteral("ДОК@ИТОГ");
        // FillEveryKind turned these flags on, so turning them off makes each one a difference.
        e.ReadOnly = e.Ctl3D = e.OkCancelButtons = e.WordWrap = false;
        e.Formula = QStringLiteral("C");
        e.Alignment = 1;
        TScrLabel& l = *i.Labels[0];
        l.FocusControl = QStringLiteral("Grid1");
        l.WordWrap = false;
        TScrButton& b = *i.Buttons[0];
        b.Default = b.Cancel = b.ReadOnlyDisabled = false;
        b.ActionKind = 1;
        b.ActionArg.clear();
        b.NumGlyphs = 1;
        // Takes the glyph away altogether instead of setting another, so the two versions differ
        // in having one at all.
        b.Glyph.reset();
        b.Hint = QStringLiteral("Новая подсказка");
        TScrGrid& g = *i.Grids[0];
        g.DataSource = QStringLiteral("ДОК@НОВЫЕ");
        g.ReadOnly = g.DelayedInit = false;
        g.TableForm = QStringLiteral("TF2");
        g.KeyFields = QStringList{QStringLiteral("C"), QStringLiteral("D")};
        g.Calculations = QStringList{QStringLiteral("2"), QStringLiteral("S"), QStringLiteral("Т")};
        g.MasterElement = QStringLiteral("ДОК@КОД");
        g.MasterLinkFields = QStringLiteral("A=B");
        TScrCheckBox& cb = *i.CheckBoxes[0];
        cb.DataSource = QStringLiteral("ДОК@ФЛАГ2;1;0");
        cb.Alignment = false;
        cb.IgnoreFieldChecks = 0;
        TScrRadioGroup& rg = *i.RadioGroups[0];
        rg.DataSource = QStringLiteral("ДОК@ВИД;1;Один");
        rg.Columns = 3;
        rg.IgnoreFieldChecks = 0;
        TScrComboBox& co = *i.ComboBoxes[0];
        co.DataSource = QStringLiteral("ДОК@ТИП;2;Б");
        co.ListStyle = QStringLiteral("0");
        co.IgnoreFieldChecks = 0;
        i.Images[0]->DataSource = QStringLiteral("ДОК@ЛОГО");
    }
};
