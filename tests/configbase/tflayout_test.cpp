// Table-form layouts kept per user in CONFIG.DAT: what a window saves comes
// back on loading, in the places the stored form gives.
#include "FacadeTestUtil.h"

#include "configbase/TfLayout.h"

#include <QDir>
#include <QFile>

namespace {

// A grid as the table-form window would present it.
class TFakeGrid : public TLayoutGrid {
public:
    // These defaults describe an ordinary child window with no frozen columns; a test changes just
    // what its case needs.
    int Fixed = 0;
    TWindowKind Kind = wkMdiChild;
    // Each map is keyed by column address. A column missing from a map answers -1 through the
    // getters below, so a test lists just the columns that have a value.
    std::map<const TXColumn*, int> Widths, Positions, Indexes;
    // Holds addresses of column descriptions, so its entries must come from the very form object
    // that is passed to the save.
    std::set<const TTfColumn*> HiddenByDescription;
    // Tells whether a save got as far as the slave layouts: 1 after a good save, still 0 after one
    // that met a damaged base.
    int SlaveSaves = 0;

    int GetFixedColumns() const override { return Fixed; }
    TWindowKind GetWindowKind() const override { return Kind; }
    int GetColumnOwnWidth(const TXColumn* c) const override { return Widths.count(c) ? Widths.at(c) : -1; }
    int GetColumnPosition(const TXColumn* c) const override { return Positions.count(c) ? Positions.at(c) : -1; }
    int ColumnIndex(const TXColumn* c) const override { return Indexes.count(c) ? Indexes.at(c) : -1; }
    bool IsColumnHiddenByDescription(const TTfColumn& c) const override { return HiddenByDescription.count(&c) > 0; }
    void SaveSlaveLayouts() override { ++SlaveSaves; }
};

// A condition group that keeps only what the layout looks at: its name,
// the active flag and the colour number (property 3 of "__PROP_GROUP").
class TFakeCondGroup : public TLayoutCondGroup {
public:
    QString Name;
    bool Active = false;
    int ColorNumber = 0;

    bool GetActive() const override { return Active; }
    int GetColorNumber() const override { return ColorNumber; }
    // A negative handle means there is nothing to read: without the part the object stays as it
    // was, without the group it takes just the name. Filter mode reads the flag from property 1,
    // the other mode the colour number from property 3, never both. Handles are closed in the
    // reverse order of opening.
    void LoadFromConfig(TCustomConfigBase& base, int part, bool filterMode, const QString& name) override
    {
        const int setting = base.OpenPart(part, name, false);
        if (setting < 0)
            return;
        Name = name;
        const int group = base.OpenCollection(setting, "__PROP_GROUP", false);
        if (group >= 0) {
            if (filterMode)
                base.ReadBool(group, 1, Active);
            else
                base.ReadInt(group, 3, ColorNumber);
            base.CloseCollection(group);
        }
        base.ClosePart(setting);
    }
    // The cast needs the other group to be a fake too, which holds because the registered factory
    // makes nothing else. Active is not copied, so the receiver keeps its own flag.
    void Assign(const TLayoutCondGroup& other) override
    {
        const auto& o = static_cast<const TFakeCondGroup&>(other);
        Name = o.Name;
        ColorNumber = o.ColorNumber;
    }
};

// Makes distinct pointer values that serve as map keys: n = 2 gives 0x1000 + 32 = 0x1020. No
// column lives at such an address, so nothing may dereference it.
TXColumn* FakeColumn(int n)
{
    return reinterpret_cast<TXColumn*>(static_cast<quintptr>(0x1000 + n * 16));
}

// The saved and the loaded description are both built here, so the names under which the layout is
// stored match on both sides.
void MakeForm(TTfInfoBase& f)
{
    f.Alias = "ZAKAZ";
    f.FixedColumns = 1;
    f.Calendar.DateField = "ADATE";
    TTfColumn* c = f.Columns.Add();
    c->FieldName = "ID";
    c = f.Columns.Add();
    // This column gets no field name, and the tests find it stored under X_CALC1 instead.
    c->ColumnKind = 1;
    c = f.Columns.Add();
    c->FieldName = "NAME";
    f.Trees.Add()->TreeName = QStringLiteral("Группы");
    f.Trees.Add()->TreeName = "";
}

} // namespace

// Prepares folders for two users and points CONFIG.DAT at one of them, so a test changes the user
// by calling User() again. Condition groups are made through a registered service, which here
// hands out the fakes.
class TfLayoutTest : public FacadeFixture {
protected:
    void SetUp() override
    {
        QDir().mkpath(Path("ivanov"));
        QDir().mkpath(Path("petrov"));
        TService<ILayoutCondGroups>::Register(&groups);
        User("ivanov");
    }
    // The service was given the address of a member of this fixture, so it has to be withdrawn
    // before the fixture is destroyed, or the next test would find a dangling pointer.
    void TearDown() override { TService<ILayoutCondGroups>::Register(nullptr); }
    struct TGroups : ILayoutCondGroups {
        std::unique_ptr<TLayoutCondGroup> NewCondGroup() override { return std::make_unique<TFakeCondGroup>(); }
    } groups;
    // Each user's CONFIG.DAT lies where the configuration redirects it.
    void User(const QString& name) { RegisterDatFilePath("CONFIG.DAT", Folder() + name + "\\"); }

    // Reads ivanov's base whichever user is current. The lines come back indented by two spaces a
    // level, so "PART TFORMS" stands at the margin and a collection of the form's part has four
    // spaces before it.
    QStringList Stored()
    {
        TConfigBaseFile base;
        EXPECT_TRUE(base.Open(Path("ivanov/CONFIG.DAT"), false, "", 0));
        return DescribeBase(base);
    }
};

// Saves a form with distinct values, checks the names in the stored base, then loads into a fresh
// description built the same way. A second user then shows that nothing leaks between the two
// bases.
TEST_F(TfLayoutTest, RoundTripsPerUser)
{
    TTfInfoBase saved;
    MakeForm(saved);
    saved.WindowState = 2;
    saved.ChildLeft = 10, saved.ChildTop = 20, saved.ChildWidth = 300, saved.ChildHeight = 400;
    saved.CalendarPageShown = 1;
    saved.TreePanelWidth = 150;
    saved.Calendar.CalendarSetting = 5;
    saved.Calendar.CalendarShown = false;
    saved.Trees.GetItem(0)->LayoutText = "G-17";
    // Ties each description to its fake grid column, the key under which the grid's maps answer.
    for (int i = 0; i < 3; ++i)
        saved.Columns.GetItem(i)->GridColumn = FakeColumn(i);
    TFakeGrid grid;
    // The description says 1 frozen column and the grid 3, so the number is stored as it is; an
    // equal number would be stored as -1, as the next test shows.
    grid.Fixed = 3;
    // The third column is left out, so the grid answers -1 for its width and -1 is what must load.
    grid.Widths = {{FakeColumn(0), 80}, {FakeColumn(1), 90}};
    grid.Positions = {{FakeColumn(0), 0}, {FakeColumn(1), 1}, {FakeColumn(2), 2}};
    // The indexes differ from the positions above, so the loaded 2, 0, 1 show that the place comes
    // from ColumnIndex and not from GetColumnPosition.
    grid.Indexes = {{FakeColumn(0), 2}, {FakeColumn(1), 0}, {FakeColumn(2), 1}};
    TTfInfoBase::SaveGridLayout(saved, grid);
    EXPECT_EQ(grid.SlaveSaves, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_TRUE(QFile::exists(Path("ivanov/CONFIG.DAT"))); // created on the first save

    const QStringList stored = Stored();
    EXPECT_EQ(stored.mid(0, 3), QStringList({"PART TFORMS", "  PART ZAKAZ", "    COLL LAYOUT"}));
    EXPECT_TRUE(stored.contains(QStringLiteral("    COLL Группы_LAYOUT")));
    EXPECT_TRUE(stored.contains("      COLL X_CALC1"));

    TTfInfoBase loaded;
    MakeForm(loaded);
    TTfInfoBase::LoadGridLayout(loaded, nullptr, nullptr);
    EXPECT_EQ(loaded.SavedFixedColumns, 3);
    EXPECT_EQ(loaded.WindowState, 2);
    EXPECT_EQ(loaded.ChildLeft, 10);
    EXPECT_EQ(loaded.ChildHeight, 400);
    EXPECT_EQ(loaded.FormLeft, -1); // not this kind of window
    EXPECT_EQ(loaded.CalendarPageShown, 1);
    EXPECT_EQ(loaded.TreePanelWidth, 150);
    EXPECT_EQ(loaded.Calendar.CalendarSetting, 5);
    EXPECT_FALSE(loaded.Calendar.CalendarShown);
    EXPECT_EQ(loaded.Trees.GetItem(0)->LayoutText, "G-17");
    const int expected[3][3] = {{80, -1, 2}, {90, -1, 0}, {-1, -1, 1}}; // width, hidden, position
    for (int i = 0; i < 3; ++i) {
        const TTfColumn* c = loaded.Columns.GetItem(i);
        EXPECT_EQ(c->LayoutWidth, expected[i][0]) << i;
        EXPECT_EQ(c->LayoutHidden, expected[i][1]) << i;
        EXPECT_EQ(c->LayoutPosition, expected[i][2]) << i;
    }

    // Another user has a CONFIG.DAT of his own (made with the type code "CO").
    User("petrov");
    TTfInfoBase other;
    MakeForm(other);
    // Nothing was saved for petrov, so the fields that hold 10 and 3 for ivanov stay at -1 here.
    TTfInfoBase::LoadGridLayout(other, nullptr, nullptr);
    EXPECT_EQ(other.ChildLeft, -1);
    EXPECT_EQ(other.SavedFixedColumns, -1);
    TConfigBaseFile petrov;
    ASSERT_TRUE(petrov.Open(Path("petrov/CONFIG.DAT"), false, "CO", 0));
    uint8_t version = 0;
    QString code;
    petrov.GetVersion(version, code);
    EXPECT_EQ(code, "CO");
}

// A lookup window stores its own four measures and the detail panel's height. FormLeft is filled
// in as well, but it belongs to another kind of window and must not come back.
TEST_F(TfLayoutTest, WindowKindsFrozenColumnsAndHiddenColumns)
{
    TTfInfoBase f;
    MakeForm(f);
    f.LookupLeft = 1, f.LookupTop = 2, f.LookupWidth = 3, f.LookupHeight = 4, f.DetailPanelHeight = 5;
    f.FormLeft = 6;
    f.Columns.GetItem(0)->GridColumn = FakeColumn(0);
    f.Columns.GetItem(0)->LayoutHidden = 1; // the user hid it
    f.Columns.GetItem(2)->GridColumn = FakeColumn(2);
    f.Columns.GetItem(2)->LayoutHidden = 1;
    TFakeGrid grid;
    grid.Kind = TLayoutGrid::wkLookup;
    // Equal to the description's count, which is what makes the stored number -1, seen below as
    // ffffffff.
    grid.Fixed = f.FixedColumns;
    grid.Widths = {{FakeColumn(0), 80}, {FakeColumn(2), 70}};
    // The third column is hidden both by the user and by the description. The description wins, so
    // no flag is stored for it.
    grid.HiddenByDescription = {f.Columns.GetItem(2)};
    TTfInfoBase::SaveGridLayout(f, grid);

    const QStringList stored = Stored();
    const qsizetype layout = stored.indexOf("    COLL LAYOUT");
    ASSERT_GE(layout, 0);
    QStringList numbers;
    // Walks the lines indented by six spaces right after the heading and keeps what stands before
    // the first colon: "      10:2:ffffffff" gives "10". The first line indented less ends the
    // walk, so other collections add no numbers.
    for (qsizetype i = layout + 1; i < stored.size() && stored[i].startsWith("      "); ++i)
        numbers << stored[i].trimmed().section(':', 0, 0);
    EXPECT_EQ(numbers, QStringList({"10", "36", "46", "56", "66", "67", "70", "72", "73"}));
    EXPECT_TRUE(stored.contains("      10:2:ffffffff")); // frozen columns as described: -1
    const qsizetype id = stored.indexOf("      COLL ID");
    ASSERT_GE(id, 0);
    // The next heading follows two lines after this one, so the flag is the only value stored for
    // the column; its width of 80 is left out and loads as -1.
    EXPECT_EQ(stored[id + 1], "        16:6:01");            // hidden by the user, no width
    EXPECT_EQ(stored[id + 2], "      COLL X_CALC1");
    const qsizetype name = stored.indexOf("      COLL NAME");
    ASSERT_GE(name, 0);
    // Being the last line, or being followed by a line without a colon, both mean that the
    // collection holds no value.
    EXPECT_TRUE(name + 1 == stored.size() || !stored[name + 1].contains(':')); // hidden by the description

    TTfInfoBase loaded;
    MakeForm(loaded);
    // Set beforehand, so that the last check can tell an ignored value from one that was loaded.
    loaded.WindowState = 1;
    TTfInfoBase::LoadGridLayout(loaded, nullptr, nullptr);
    EXPECT_EQ(loaded.SavedFixedColumns, -1);
    EXPECT_EQ(loaded.LookupHeight, 4);
    EXPECT_EQ(loaded.DetailPanelHeight, 5);
    EXPECT_EQ(loaded.FormLeft, -1);
    EXPECT_EQ(loaded.Columns.GetItem(0)->LayoutHidden, 1);
    EXPECT_EQ(loaded.Columns.GetItem(0)->LayoutWidth, -1);

    // A window state outside 0..2 is ignored.
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Open(Path("ivanov/CONFIG.DAT"), false, "", 0));
        const int c = base.OpenPath(-1, "TFORMS\\ZAKAZ\\LAYOUT", true, false);
        // 3 is the first number above the allowed range. The inner scope ends the life of this
        // base object before the load opens the same file.
        base.WriteInt(c, 20, 3);
        base.CloseCollection(c);
    }
    TTfInfoBase::LoadGridLayout(loaded, nullptr, nullptr);
    EXPECT_EQ(loaded.WindowState, 1);
}

// The place of an embedded form is stored under a key made of the embedding name, the form and the
// page. The filter is looked up under that same key, but the colour conditions under the form
// alone.
TEST_F(TfLayoutTest, EmbeddedFormKeepsItsPlaceButColoursComeFromTheForm)
{
    TTfInfoBase f;
    MakeForm(f);
    f.ChildLeft = 77;
    TFakeGrid grid;
    TTfInfoBase::SaveGridLayout(f, grid, "DOC", "PAGE2");
    EXPECT_EQ(MakeLayoutKey(f, "DOC", "PAGE2"), "EFTF__DOC\\ZAKAZ\\PAGE2\\");

    // Filter settings under the embedded place, colouring conditions under the form.
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Open(Path("ivanov/CONFIG.DAT"), false, "", 0));
        // Writes one number into the property group of a setting, by its full path from the root
        // (-1), and closes it before the next call.
        auto setting = [&](const QString& path, int prop, int value) {
            const int c = base.OpenPath(-1, path + "\\__PROP_GROUP", true, true);
            base.WriteInt(c, prop, value);
            base.CloseCollection(c);
        };
        // OLD is inactive, so the search goes on to CURRENT and ends there: LATER is active too
        // but comes after it, and PLAIN lies under the form, not under the embedded place.
        setting("TFORMS\\EFTF__DOC\\ZAKAZ\\PAGE2\\TABLE_FILTER\\OLD", 1, 0);
        setting("TFORMS\\EFTF__DOC\\ZAKAZ\\PAGE2\\TABLE_FILTER\\CURRENT", 1, 1);
        setting("TFORMS\\EFTF__DOC\\ZAKAZ\\PAGE2\\TABLE_FILTER\\LATER", 1, 1);
        setting("TFORMS\\ZAKAZ\\TABLE_FILTER\\PLAIN", 1, 1);
        // Colour numbers run from 1 to 16. RED (1) and BLUE (16) are the two ends, ZERO (0) and
        // OUT (17) fall just outside, and EMB has a good number but lies in the wrong place.
        setting("TFORMS\\ZAKAZ\\COLOR_COND\\RED", 3, 1);
        setting("TFORMS\\ZAKAZ\\COLOR_COND\\ZERO", 3, 0);
        setting("TFORMS\\ZAKAZ\\COLOR_COND\\BLUE", 3, 16);
        setting("TFORMS\\ZAKAZ\\COLOR_COND\\OUT", 3, 17);
        setting("TFORMS\\EFTF__DOC\\ZAKAZ\\PAGE2\\COLOR_COND\\EMB", 3, 2);
    }

    TTfInfoBase loaded;
    MakeForm(loaded);
    TFakeCondGroup filter;
    // The filter is filled only when it is active on entry; the idle group further down keeps the
    // default and stays without a name.
    filter.Active = true;
    std::array<std::unique_ptr<TLayoutCondGroup>, 16> colors;
    TTfInfoBase::LoadGridLayout(loaded, &filter, &colors, "DOC", "PAGE2");
    EXPECT_EQ(loaded.ChildLeft, 77);
    EXPECT_EQ(filter.Name, "CURRENT");
    QStringList loadedColors;
    // Slot i holds colour i + 1, so slot 0 reads "1=RED" and slot 15 "16=BLUE"; the other slots
    // must be empty.
    for (size_t i = 0; i < colors.size(); ++i)
        if (colors[i])
            loadedColors << QString::number(i + 1) + "=" + static_cast<TFakeCondGroup&>(*colors[i]).Name;
    EXPECT_EQ(loadedColors, QStringList({"1=RED", "16=BLUE"}));

    // An inactive filter group is left alone.
    TFakeCondGroup idle;
    TTfInfoBase::LoadGridLayout(loaded, &idle, nullptr, "DOC", "PAGE2");
    EXPECT_EQ(idle.Name, "");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Both calls meet a file that is no base. Neither may throw, the fields keep their -1, and the
// user is told by a message.
TEST_F(TfLayoutTest, ADamagedBaseIsShownNeverThrown)
{
    QFile bad(Path("ivanov/CONFIG.DAT"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a configuration base at all");
    bad.close();
    TTfInfoBase f;
    MakeForm(f);
    TFakeGrid grid;
    EXPECT_NO_THROW(TTfInfoBase::LoadGridLayout(f, nullptr, nullptr));
    EXPECT_NO_THROW(TTfInfoBase::SaveGridLayout(f, grid));
    EXPECT_EQ(f.ChildLeft, -1);
    // One message for the load and one for the save.
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(grid.SlaveSaves, 0);
}
