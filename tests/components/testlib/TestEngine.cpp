// A report engine for the bridge's tests ("TalvekFR.dll"). Its template is
// text: lines "NAME=", "CAPTION=", "PAGES=", "PARAM=name|value|description|visible",
// "DATASET=file|alias", "MASTER=detail|master", "FORMULA=text". It logs what
// the program asks of it; the tests read the log and steer the designer
// through the exported Test* functions.
#include "components/FastReportAbi.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

// C linkage keeps the plain name and default visibility keeps the symbol exported, so that the
// functions can be found by name in the loaded library.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The first two are classes that GetClassObject creates; the other two are interfaces answered by
// the report and by a parameter.
const TalvekGuid kEngineComponentClass = {0x268E0AB3, 0xBBD1, 0x4586, {0x8C, 0x6F, 0xB2, 0x86, 0x22, 0x57, 0xF5, 0x2E}};
const TalvekGuid kEngineReportClass = {0xDCE5C57C, 0x7EDB, 0x4F6B, {0x96, 0x8F, 0x8C, 0x14, 0x52, 0xF1, 0xB7, 0xDE}};
const TalvekGuid kParameters = {0xBCC1CC80, 0x1755, 0x4760, {0xAF, 0x5A, 0x77, 0x90, 0x64, 0x9E, 0x11, 0x56}};
const TalvekGuid kParameter = {0x4536E22A, 0x2787, 0x4253, {0x8D, 0x17, 0xCF, 0x61, 0x7C, 0x98, 0x69, 0xB8}};

// State of the whole library, shared by all reports: the log and object count collect what
// happens, and the three g_design values are set through TestEngineDesign and read by Design.
std::string g_log;
int g_live = 0;
int g_designSaves = 0;
bool g_designChanged = false;
std::string g_designCaption;

void Log(const std::string& line)
{
    g_log += line;
    g_log += '\n';
}

bool Same(const TalvekGuid* a, const TalvekGuid& b)
{
    return a && std::memcmp(a, &b, sizeof b) == 0;
}

// Copies exactly Size bytes, without relying on a closing zero. A null text or null data gives an
// empty string.
std::string Str(const TalvekText* t)
{
    return t && t->Data ? std::string(t->Data, std::size_t(t->Size)) : std::string();
}

// For texts received from the program: copies the content first and then lets the owner free it.
// Lent texts have no Release and are just copied.
std::string Take(TalvekText& t)
{
    std::string s = Str(&t);
    if (t.Release)
        t.Release(&t);
    return s;
}

void FreeText(TalvekText* t)
{
    delete[] t->Data;
    t->Data = nullptr;
}

// Fills a text that the receiver must free through Release. The closing zero is stored but not
// counted in Size.
void Out(TalvekText* out, const std::string& s)
{
    char* data = new char[s.size() + 1];
    std::memcpy(data, s.c_str(), s.size() + 1);
    out->Data = data;
    out->Size = int32_t(s.size());
    out->Release = &FreeText;
}

// Passes a string without copying. Release is null because the string keeps its memory, so the
// result is valid while s lives and stays unchanged.
TalvekText Lend(const std::string& s)
{
    return TalvekText{s.data(), int32_t(s.size()), nullptr};
}

// Calls an object of the program through its slot table, with the object itself as first argument.
// Fn must match the function behind the slot; the cast hides any mismatch from the compiler.
template <class Fn, class... A>
auto Call(TalvekObject* o, int slot, A... a)
{
    return reinterpret_cast<Fn>(o->Slots[slot])(o, a...);
}

int32_t ReleaseOf(TalvekObject* o)
{
    return Call<TalvekReleaseSlot>(o, 2);
}

// Empty parts are kept, so positions stay reliable: "a||1" gives "a", "" and "1", and an empty
// text gives one empty part.
std::vector<std::string> Split(const std::string& s, char c)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(c, from);
        parts.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

// ---- objects

struct TObject;

// The binary object, and the C++ object behind it.
struct THeader {
    // Must stay first, since Self casts a TalvekObject pointer to THeader. Owner is needed because
    // TObject has virtual functions, and its address need not be that of the header inside it.
    TalvekObject Abi;
    TObject* Owner;
};

struct TObject {
    THeader Header;
    // A shorter name for the same field, not a second copy: setting Abi.Slots in a constructor
    // changes what callers see.
    TalvekObject& Abi = Header.Abi;
    int Count = 1;
    TObject()
    {
        Header.Owner = this;
        ++g_live;
    }
    // Virtual because Release deletes through a TObject pointer; the derived destructors give back
    // the references they hold.
    virtual ~TObject() { --g_live; }
};

// T has to be the object's real type or a base of it; the cast does not check. The slot tables
// ensure this, as each is set by the matching type's constructor.
template <class T>
T* Self(TalvekObject* o)
{
    return static_cast<T*>(reinterpret_cast<THeader*>(o)->Owner);
}

int32_t AddRef(TalvekObject* o)
{
    return ++Self<TObject>(o)->Count;
}

int32_t Release(TalvekObject* o)
{
    TObject* self = Self<TObject>(o);
    // Kept in a local because the object may be deleted before the return.
    const int count = --self->Count;
    if (count == 0)
        delete self;
    return count;
}

TalvekResult NoInterface(TalvekObject*, const TalvekGuid*, TalvekObject** out)
{
    if (!out)
        return TALVEK_E_POINTER;
    *out = nullptr;
    return TALVEK_E_NOINTERFACE;
}

// Casts a function to the common slot type; Call casts it back on the other side.
#define SLOT(f) reinterpret_cast<TalvekSlot>(&f)

struct TParam {
    std::string Name, Value, Description;
    bool Visible = true;
};

struct TReport;

// A view of one entry of the report's Params. It holds an index rather than a pointer, since the
// vector may move its elements, and it keeps the report alive through a counted reference.
struct TParameter : TObject {
    TReport* Owner;
    std::size_t Index;
    TParameter(TReport* owner, std::size_t index);
    ~TParameter() override;
};

struct TParameters : TObject {
    TReport* Owner;
    // Position of the next parameter to hand out; each enumerator has its own.
    std::size_t Cursor = 0;
    explicit TParameters(TReport* owner);
    ~TParameters() override;
};

struct TReport : TObject {
    std::string Name, Caption;
    int Pages = 1;
    bool ReadOnly = false;
    std::vector<TParam> Params;
    std::vector<std::pair<std::string, std::string>> DataSets;
    std::vector<std::pair<std::string, std::string>> Masters;
    std::vector<std::string> Formulas;
    // Both are null until SetHost, and from then on each is a reference the report owns and
    // releases in its destructor.
    TalvekObject* Evaluate = nullptr;
    TalvekObject* QueryMan = nullptr;
    TReport();
    ~TReport() override
    {
        if (Evaluate)
            ReleaseOf(Evaluate);
        if (QueryMan)
            ReleaseOf(QueryMan);
    }
    // Writes the template in the form that Parse reads, so that saving and loading give the same
    // report. Nothing is escaped: names and values must not contain line breaks, nor "|" in lines
    // made of several fields.
    std::string Text() const
    {
        std::string s = "NAME=" + Name + "\nCAPTION=" + Caption + "\nPAGES=" + std::to_string(Pages) + "\n";
        for (const TParam& p : Params)
            s += "PARAM=" + p.Name + "|" + p.Value + "|" + p.Description + "|" + (p.Visible ? "1" : "0") + "\n";
        for (const auto& d : DataSets)
            s += "DATASET=" + d.first + "|" + d.second + "\n";
        for (const auto& m : Masters)
            s += "MASTER=" + m.first + "|" + m.second + "\n";
        for (const std::string& f : Formulas)
            s += "FORMULA=" + f + "\n";
        return s;
    }
    // The lists are emptied first, so a second load replaces them. Name, Caption and Pages keep
    // their former values if the text has no line for them.
    void Parse(const std::string& text)
    {
        Params.clear();
        DataSets.clear();
        Masters.clear();
        Formulas.clear();
        for (const std::string& line : Split(text, '\n')) {
            // Splitting at the first "=" lets the value hold further ones, as a formula may. Lines
            // without any, such as the empty piece after the last line break, are skipped.
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            if (key == "NAME")
                Name = value;
            else if (key == "CAPTION")
                Caption = value;
            else if (key == "PAGES")
                Pages = std::stoi(value);
            else if (key == "PARAM") {
                // "a|1||1" gives the name "a", the value "1", no description and visible. With
                // fewer than four fields at() throws, and so does std::stoi above for a page count
                // that is no number.
                const auto f = Split(value, '|');
                Params.push_back({f.at(0), f.at(1), f.at(2), f.at(3) == "1"});
            } else if (key == "DATASET") {
                const auto f = Split(value, '|');
                DataSets.emplace_back(f.at(0), f.at(1));
            } else if (key == "MASTER") {
                const auto f = Split(value, '|');
                Masters.emplace_back(f.at(0), f.at(1));
            } else if (key == "FORMULA")
                Formulas.push_back(value);
        }
    }
};

// ---- parameters

TalvekResult ParameterSetProps(TalvekObject* o, const TalvekText* value, const TalvekText* description,
                               int32_t visible)
{
    TParameter* p = Self<TParameter>(o);
    TParam& param = p->Owner->Params.at(p->Index);
    param.Value = Str(value);
    param.Description = Str(description);
    // The flag is read from the lowest byte alone, so 256 counts as false and 1 as true.
    // SetReadOnly does the same.
    param.Visible = (visible & 0xFF) != 0;
    Log("SETPARAM " + param.Name + "=" + param.Value);
    return TALVEK_S_OK;
}

// The three texts are fresh copies for the caller to free. The byte called ignored gets a fixed 7,
// whatever the parameter holds; the visibility is in the last one.
TalvekResult ParameterGetProps(TalvekObject* o, TalvekText* name, TalvekText* value, TalvekText* description,
                               uint8_t* ignored, uint8_t* visible)
{
    TParameter* p = Self<TParameter>(o);
    const TParam& param = p->Owner->Params.at(p->Index);
    Out(name, param.Name);
    Out(value, param.Value);
    Out(description, param.Description);
    *ignored = 7;
    *visible = param.Visible ? 1 : 0;
    return TALVEK_S_OK;
}

TalvekResult ParameterQueryInterface(TalvekObject* o, const TalvekGuid* iid, TalvekObject** out)
{
    if (!out)
        return TALVEK_E_POINTER;
    if (Same(iid, kParameter)) {
        // The same object is handed out again, so it needs one more reference for the new holder.
        AddRef(o);
        *out = o;
        return TALVEK_S_OK;
    }
    return NoInterface(o, iid, out);
}

const TalvekSlot kParameterSlots[] = {SLOT(ParameterQueryInterface), SLOT(AddRef), SLOT(Release),
                                      SLOT(ParameterSetProps), SLOT(ParameterGetProps)};

// The reference taken on the report here is given back in the destructor, so a parameter stays
// usable after the program has released its report.
TParameter::TParameter(TReport* owner, std::size_t index) : Owner(owner), Index(index)
{
    Abi.Slots = kParameterSlots;
    AddRef(&Owner->Abi);
}
TParameter::~TParameter()
{
    Release(&Owner->Abi);
}

TalvekResult ParametersNext(TalvekObject* o, int32_t count, TalvekObject** out, int32_t* fetched)
{
    TParameters* p = Self<TParameters>(o);
    // Only the simplest form is accepted: one parameter at a time and no pointer for the number
    // fetched.
    if (count != 1 || !out || fetched)
        return TALVEK_E_INVALIDARG;
    *out = nullptr;
    // The end is reported with TALVEK_S_FALSE and a null object; ParametersReset starts the
    // enumeration over.
    if (p->Cursor >= p->Owner->Params.size())
        return TALVEK_S_FALSE;
    *out = &(new TParameter(p->Owner, p->Cursor++))->Abi;
    return TALVEK_S_OK;
}

TalvekResult ParametersReset(TalvekObject* o)
{
    Self<TParameters>(o)->Cursor = 0;
    return TALVEK_S_OK;
}

// Finds the first parameter whose name matches exactly, case included. An unknown name gives null
// and TALVEK_S_FALSE, and the cursor of the enumeration is not moved.
TalvekResult ParametersFind(TalvekObject* o, const TalvekText* name, TalvekObject** out)
{
    TParameters* p = Self<TParameters>(o);
    *out = nullptr;
    for (std::size_t i = 0; i < p->Owner->Params.size(); ++i)
        if (p->Owner->Params[i].Name == Str(name)) {
            *out = &(new TParameter(p->Owner, i))->Abi;
            return TALVEK_S_OK;
        }
    return TALVEK_S_FALSE;
}

TalvekResult Unused(TalvekObject*)
{
    return TALVEK_E_NOTIMPL;
}

// Position is what counts: Next is slot 3, Reset slot 5 and Find slot 7. Unused fills slots 4 and
// 6 so that the later ones keep their numbers.
const TalvekSlot kParametersSlots[] = {SLOT(NoInterface),    SLOT(AddRef), SLOT(Release),       SLOT(ParametersNext),
                                       SLOT(Unused),         SLOT(ParametersReset), SLOT(Unused), SLOT(ParametersFind)};

TParameters::TParameters(TReport* owner) : Owner(owner)
{
    Abi.Slots = kParametersSlots;
    AddRef(&Owner->Abi);
}
TParameters::~TParameters()
{
    Release(&Owner->Abi);
}

// ---- the report

TalvekResult ReportQueryInterface(TalvekObject* o, const TalvekGuid* iid, TalvekObject** out)
{
    if (!out)
        return TALVEK_E_POINTER;
    // Each query creates a new enumerator, which starts at the first parameter.
    if (Same(iid, kParameters)) {
        *out = &(new TParameters(Self<TReport>(o)))->Abi;
        return TALVEK_S_OK;
    }
    return NoInterface(o, iid, out);
}

TalvekResult SaveToStream(TalvekObject* o, TalvekStream* stream)
{
    const std::string text = Self<TReport>(o)->Text();
    stream->Write(stream->Self, text.data(), int32_t(text.size()));
    return TALVEK_S_OK;
}

TalvekResult LoadFromStream(TalvekObject* o, TalvekStream* stream)
{
    std::string text;
    char buffer[256];
    // Reads pieces of up to 256 bytes until the stream gives nothing or an error. Parsing waits
    // for the whole text, because a line may be cut between two pieces.
    for (int32_t n; (n = stream->Read(stream->Self, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    Self<TReport>(o)->Parse(text);
    Log("LOAD " + std::to_string(text.size()));
    return TALVEK_S_OK;
}

TalvekResult SetHost(TalvekObject* o, TalvekObject* evaluate, TalvekObject* queryMan)
{
    TReport* r = Self<TReport>(o);
    // The report goes on using both objects during Prepare, so it takes its own references before
    // storing them.
    Call<TalvekAddRefSlot>(evaluate, 1);
    Call<TalvekAddRefSlot>(queryMan, 1);
    r->Evaluate = evaluate;
    r->QueryMan = queryMan;
    return TALVEK_S_OK;
}

// The number formats matter to tests that compare the log: std::to_string writes six decimals, so
// 1.5 appears as "1.500000". The text is copied and not freed; that is left to the caller.
std::string VariantText(const TalvekVariant& v)
{
    switch (v.Type) {
    case TALVEK_VT_INT: return std::to_string(v.Int);
    case TALVEK_VT_FLOAT: return std::to_string(v.Float);
    case TALVEK_VT_BOOL: return v.Int ? "true" : "false";
    case TALVEK_VT_TEXT: return Str(&v.Text);
    case TALVEK_VT_DATE: return "date " + std::to_string(v.Float);
    default: return "empty";
    }
}

// Asks a data set for its error text through slot 28 and frees the text after copying it.
std::string ErrorOf(TalvekObject* dataSet)
{
    TalvekText text{};
    Call<TalvekDataSetGetText>(dataSet, 28, &text);
    return Take(text);
}

// Runs the report against the program's objects in a fixed order: fetch and register the data
// sets, link details to masters, open and count rows, calculate the formulas, release. Outcomes go
// to the log, and the call succeeds even if single data sets or formulas failed.
TalvekResult Prepare(TalvekObject* o, TalvekEngineDataSetCallback callback, void* user, uint8_t* prepared)
{
    TReport* r = Self<TReport>(o);
    std::map<std::string, TalvekObject*> opened;
    for (const auto& d : r->DataSets) {
        TalvekText file = Lend(d.first), alias = Lend(d.second);
        TalvekObject* dataSet = nullptr;
        uint8_t rows = 0;
        const TalvekResult got = Call<TalvekQueryManGetQuery>(r->QueryMan, 3, &file, &alias, &dataSet, &rows);
        // A data set that could not be fetched is logged and left out of opened, so the later
        // steps pass it by.
        if (got < 0) {
            Log("GETQUERY FAILED " + d.second);
            continue;
        }
        // The program sees the data set before it is registered with the evaluator and before it
        // is opened.
        callback(user, &alias, dataSet);
        Call<TalvekEvaluateAddDataSet>(r->Evaluate, 5, dataSet, &alias);
        // The reference received from GetQuery is kept in the map until the end of Prepare.
        opened[d.second] = dataSet;
    }
    // Linking comes before opening. The first name is the detail, which receives the second as its
    // master; at() throws if either was not fetched.
    for (const auto& m : r->Masters) {
        const TalvekResult linked = Call<TalvekDataSetSetMaster>(opened.at(m.first), 25, opened.at(m.second));
        Log("MASTER " + m.first + " " + std::to_string(linked) + (linked < 0 ? " " + ErrorOf(opened.at(m.first)) : ""));
    }
    // Goes through the template's list and not the map, which is sorted by alias, so the log
    // follows the order of the template.
    for (const auto& d : r->DataSets) {
        const auto found = opened.find(d.second);
        if (found == opened.end())
            continue;
        TalvekObject* dataSet = found->second;
        if (Call<TalvekDataSetAction>(dataSet, 17) < 0) {
            Log("OPEN FAILED " + d.second + ": " + ErrorOf(dataSet));
            continue;
        }
        int count = 0;
        std::string first;
        Call<TalvekDataSetAction>(dataSet, 19);
        // The loop ends at the end of the data or when the flag cannot be read, which keeps a
        // failing data set from looping forever. Slot 21 moves on after each row.
        for (uint8_t eof = 0; Call<TalvekDataSetGetFlag>(dataSet, 4, &eof) >= 0 && !eof; Call<TalvekDataSetAction>(dataSet, 21)) {
            // The text of field 0 is taken from the first row alone. Three rows starting with "x"
            // in a data set "d" give "ROWS d 3 x".
            if (count++ == 0) {
                TalvekObject* field = nullptr;
                Call<TalvekDataSetGetField>(dataSet, 6, 0, &field);
                TalvekText text{};
                Call<TalvekFieldGetText>(field, 8, &text);
                first = Take(text);
                ReleaseOf(field);
            }
        }
        Log("ROWS " + d.second + " " + std::to_string(count) + " " + first);
    }
    // Formulas come after the data sets have been opened and before they are released, since the
    // evaluator was given those same objects.
    for (const std::string& f : r->Formulas) {
        TalvekText text = Lend(f);
        TalvekVariant value{};
        const TalvekResult got = Call<TalvekEvaluateCalculate>(r->Evaluate, 3, &text, &value);
        Log("FORMULA " + f + " = " + (got < 0 ? "error" : VariantText(value)));
        // A calculated text belongs to this side now; numbers carry no Release, as value starts
        // zeroed.
        if (value.Text.Release)
            value.Text.Release(&value.Text);
    }
    for (auto& entry : opened)
        ReleaseOf(entry.second);
    *prepared = 1;
    return TALVEK_S_OK;
}

TalvekResult FinishPrepare(TalvekObject*)
{
    Log("FINISH");
    return TALVEK_S_OK;
}

// Plays the user's work in the designer as set by TestEngineDesign. With two saves and the caption
// "New" the callback runs once with "New 1" and once with "New 2". The changed flag is set
// separately and does not depend on the number of saves.
TalvekResult Design(TalvekObject* o, TalvekEngineSaveCallback callback, void* user, uint8_t* changed)
{
    TReport* r = Self<TReport>(o);
    Log("DESIGN " + r->Name + " " + r->Caption + (r->ReadOnly ? " readonly" : ""));
    for (int i = 0; i < g_designSaves; ++i) {
        if (!g_designCaption.empty())
            r->Caption = g_designCaption + " " + std::to_string(i + 1);
        callback(user);
    }
    *changed = g_designChanged ? 1 : 0;
    return TALVEK_S_OK;
}

TalvekResult Preview(TalvekObject*, void*)
{
    Log("PREVIEW");
    return TALVEK_S_OK;
}

TalvekResult PrintRange(TalvekObject*, const TalvekText* range, int32_t copies)
{
    Log("PRINT " + Str(range) + " x" + std::to_string(copies));
    return TALVEK_S_OK;
}

TalvekResult GetPageCount(TalvekObject* o, int32_t* out)
{
    *out = Self<TReport>(o)->Pages;
    return TALVEK_S_OK;
}

TalvekResult GetFlag12(TalvekObject*, uint8_t* out)
{
    *out = 0;
    return TALVEK_S_OK;
}

TalvekResult SetReadOnly(TalvekObject* o, int32_t flag)
{
    Self<TReport>(o)->ReadOnly = (flag & 0xFF) != 0;
    return TALVEK_S_OK;
}

TalvekResult GetCaption(TalvekObject* o, TalvekText* out)
{
    Out(out, Self<TReport>(o)->Caption);
    return TALVEK_S_OK;
}

TalvekResult SetCaption(TalvekObject* o, const TalvekText* text)
{
    Self<TReport>(o)->Caption = Str(text);
    return TALVEK_S_OK;
}

TalvekResult GetName(TalvekObject* o, TalvekText* out)
{
    Out(out, Self<TReport>(o)->Name);
    return TALVEK_S_OK;
}

TalvekResult SetName(TalvekObject* o, const TalvekText* text)
{
    Self<TReport>(o)->Name = Str(text);
    return TALVEK_S_OK;
}

TalvekResult SetVariable(TalvekObject*, const TalvekText* name, const TalvekVariant* value)
{
    Log("VAR " + Str(name) + "=" + VariantText(*value));
    return TALVEK_S_OK;
}

// The numbers used by callers are the positions here: SaveToStream is slot 3, SetHost 5, Prepare 6
// and SetVariable 18. A new function can go only at the end without shifting the others.
const TalvekSlot kReportSlots[] = {
    SLOT(ReportQueryInterface), SLOT(AddRef),       SLOT(Release),      SLOT(SaveToStream), SLOT(LoadFromStream),
    SLOT(SetHost),              SLOT(Prepare),      SLOT(FinishPrepare), SLOT(Design),      SLOT(Preview),
    SLOT(PrintRange),           SLOT(GetPageCount), SLOT(GetFlag12),    SLOT(SetReadOnly),  SLOT(GetCaption),
    SLOT(SetCaption),           SLOT(GetName),      SLOT(SetName),      SLOT(SetVariable),
};

// Defined down here because the table needs the functions above, and they in turn need the
// complete TReport.
TReport::TReport()
{
    Abi.Slots = kReportSlots;
}

// ---- the component

TalvekResult Initialize(TalvekObject*, TalvekObject* application)
{
    // The application is checked for null but not kept, so no reference to it is taken.
    if (!application)
        return TALVEK_E_POINTER;
    Log("INIT");
    return TALVEK_S_OK;
}

const TalvekSlot kComponentSlots[] = {SLOT(NoInterface), SLOT(AddRef), SLOT(Release), SLOT(Initialize)};

struct TComponent : TObject {
    TComponent() { Abi.Slots = kComponentSlots; }
};

}  // namespace

// Creates a component or a report with one reference for the caller. The requested interface is
// not looked at, and an unknown class fails with *out already null.
EXPORT TalvekResult GetClassObject(const TalvekGuid* classId, const TalvekGuid*, TalvekObject** out)
{
    if (!out)
        return TALVEK_E_POINTER;
    *out = nullptr;
    if (Same(classId, kEngineComponentClass)) {
        *out = &(new TComponent)->Abi;
        return TALVEK_S_OK;
    }
    if (Same(classId, kEngineReportClass)) {
        *out = &(new TReport)->Abi;
        return TALVEK_S_OK;
    }
    return TALVEK_E_FAIL;
}

// The pointer leads into the log itself, so the text must be copied before the next logged call or
// clearing.
EXPORT const char* TestEngineLog()
{
    return g_log.c_str();
}

EXPORT void TestEngineClearLog()
{
    g_log.clear();
}

// Counts components, reports, enumerators and parameters alike. Zero after a test means that the
// program has released everything it received from the engine.
EXPORT int TestEngineLiveObjects()
{
    return g_live;
}

// The settings stay in force for later Design calls until they are set anew. A null caption is
// stored as empty, and then saving leaves the report's caption alone.
EXPORT void TestEngineDesign(int saves, int changed, const char* caption)
{
    g_designSaves = saves;
    g_designChanged = changed != 0;
    g_designCaption = caption ? caption : "";
}
