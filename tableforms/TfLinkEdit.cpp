/*
 * Turns a column's stored lookup settings into display texts and control flags, and writes edited
 * ones back. Two editors do this, each around a view V: TTfLinkEditor for the column's own link,
 * and TTfImportEditor for its list of import variants. In both, a selection fills V from the
 * stored record, user actions change V, and a store step strips captions and copies V back, so
 * pending edits must be stored before V is refilled or the record changes. Link kinds follow the
 * source number: 0 is a form over a table, 1 a register, 2 a query reached through the
 * ITfQueryLookups service, which may be absent. Free functions build the texts and scan the form's
 * columns and table's fields for links that share a group.
 */
#include "tableforms/TfLinkEdit.h"

#include "tableforms/TfEditCaptions.h"

#include "tableforms/TfEditModel.h"
#include "tables/TblMan.h"
#include "common/CharClasses.h"

#include <algorithm>

namespace {

const QString kRegisterLink = QStringLiteral("DOC@NOM_D");
const QString kMissing = QStringLiteral(" - [???]");

// A link of a column or of a table field, as the group choosers and the
// linked-field list read it.
struct TLinkCandidate {
    // 0 is a form, 1 a register and 2 a query. For a register the identifying name is in Restrict,
    // otherwise it is in Form.
    int Source = 0;
    // 0 means no link. Codes 1 to 3 grow stricter, while 4 takes over a value and ranks below them
    // when groups are merged.
    int Link = 0;
    int Group = 0;
    QString Form;
    QString Field;
    QString Restrict;
    QString Name; // the column's or field's name
    // Not owned: it points into the column or field the candidate was made from, so a candidate
    // must not outlive that record. It stays null when MainLinkOf finds no link to copy.
    const TImportedLookups* Imports = nullptr;
};

// Works for form columns and table fields alike because both carry the same Lookup member names.
// The name is passed in, since a column and a field choose it differently.
template <class TRecord>
TLinkCandidate CandidateOf(const TRecord& rec, const QString& name)
{
    return {rec.LookupSource, rec.LookupLink, int(rec.LookupGroup), rec.LookupForm, rec.LookupField,
            rec.LookupRestrict, name, &rec.ImportedLookups};
}

QString ColumnFieldName(const TTfColumn& column)
{
    return column.FieldName.isEmpty() ? column.CalcName : column.FieldName;
}

// Finds the first column of kind 0 with exactly this field name, case included, or null. Other
// kinds are passed over even if their FieldName matches.
const TTfColumn* BoundColumn(const TTfInfo& info, const QString& fieldName)
{
    for (int i = 0; i < info.Columns.Count(); ++i) {
        const TTfColumn* c = info.Columns.GetItem(i);
        if (c->ColumnKind == 0 && c->FieldName == fieldName)
            return c;
    }
    return nullptr;
}

// The form's lookup columns with a link from the last to the first, then the
// table's fields, each by its bound linked column or by its own link.
std::vector<TLinkCandidate> LinkCandidates(const TTfInfo& info, const TTblInfoBase& table)
{
    std::vector<TLinkCandidate> out;
    // The direction matters to the choosers: on equal keys they keep the candidate met first, so
    // the last such column in the form wins.
    for (int i = info.Columns.Count() - 1; i >= 0; --i) {
        const TTfColumn* c = info.Columns.GetItem(i);
        if (c->ColumnKind == 2 && c->LookupLink != 0)
            out.push_back(CandidateOf(*c, ColumnFieldName(*c)));
    }
    for (int i = 0; i < table.Fields.Count(); ++i) {
        const TTblField* f = table.Fields.GetItem(i);
        const TTfColumn* bound = BoundColumn(info, f->FieldName);
        // A bound column without a link does not hide the field: the field's own link is used
        // instead. Either way the candidate is named after the field.
        if (bound && bound->LookupLink != 0)
            out.push_back(CandidateOf(*bound, f->FieldName));
        else
            out.push_back(CandidateOf(*f, f->FieldName));
    }
    return out;
}

// Group 3 with alias CARD gives 3QFCARD for a query and 3TFCARD otherwise.
// TTfImportEditor::GroupLines splits the key at its first F, so no F may come before the alias.
QString GroupKey(int group, int source, const QString& alias)
{
    return QString::number(group) + (source == 2 ? QStringLiteral("QF") : QStringLiteral("TF")) + alias;
}

QString CaptionOfForm(TTfMan& forms, int source, const QString& alias)
{
    if (source == 2) {
        ITfQueryLookups* queries = TService<ITfQueryLookups>::Find();
        return queries ? queries->CaptionOf(alias) : QStringLiteral("???");
    }
    const TTfItemPtr item = forms.FindItem(alias);
    return item ? item->Caption : QStringLiteral("???");
}

// A value text is pairs of lines (name, value), each ending with a line feed.
bool IsPairText(const QString& text)
{
    if (text.isEmpty())
        return true;
    // The line feed that ends the last value yields one empty piece, which is dropped before
    // counting. So "a\n1\n" leaves two lines and passes, while "a\n" leaves one and fails.
    QStringList lines = text.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines.size() % 2 == 0;
}

// What a query takes from a stored value text: nothing from a broken one.
QString PairsOnly(const QString& text)
{
    return IsPairText(text) ? text : QString();
}

// Falls back to the text itself when no alias can be taken from it, which keeps names shown
// without a caption, such as those of registers.
QString CurrentText(const QString& shown)
{
    const QString alias = AliasOfDisplayText(shown);
    return alias.isEmpty() ? shown : alias;
}

} // namespace

// ---- display texts

QString TfDisplayText(const QString& alias, const QString& caption)
{
    // The " - [" between alias and caption is relied on elsewhere: the group choosers take a query
    // field without it as unresolved.
    return alias + QStringLiteral(" - [") + caption + u']';
}

QString TfMissingDisplayText(const QString& alias)
{
    return alias + kMissing;
}

bool IsTfBlank(const QString& text)
{
    // Characters up to code 32 count as blank, and so does an empty text, because all_of holds for
    // an empty range. A no-break space, code 160, is not blank.
    return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() <= 32; });
}

bool IsTfCleanName(const QString& text)
{
    if (IsTfBlank(text))
        return false;
    // Spaces inside a name pass; a tab, a line break or code 127 does not. "A B" is accepted and
    // "A\tB" refused.
    return std::none_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 32 || ch.unicode() == 127; });
}

QString TfTableDisplay(TTblMan& tables, const QString& alias)
{
    if (alias.isEmpty())
        return {};
    const TTblItemPtr item = tables.FindItem(alias);
    return item ? TfDisplayText(item->TblInfo->Alias.isEmpty() ? alias : item->TblInfo->Alias, item->TblInfo->Caption)
                : QString();
}

QString TfFormDisplay(TTfMan& forms, const QString& alias)
{
    if (alias.isEmpty())
        return {};
    const TTfItemPtr item = forms.FindItem(alias);
    return item ? TfDisplayText(item->Alias, item->Caption) : QString();
}

// ---- the lookup-table column

QString TfLookupMessageCaption()
{
    return QStringLiteral("Мастер табличных форм");
}

// compat is both input and output: a true value is switched off here and the text reports it. With
// compat off and the column linked the result is empty, so there is nothing to show; with both
// reasons the two messages are joined by a blank line.
QString TfLookupEditableMessage(bool& compat, bool linked)
{
    QString text;
    if (compat) {
        compat = false;
        text = QStringLiteral("Чтобы редактировать такие колонки, был выключен режим совместимости с 10 версией для "
                              "полей, вычисляемых по другой таблице");
    }
    if (!linked) {
        if (!text.isEmpty())
            text += QStringLiteral(".\n\n");
        text += QStringLiteral("Редактирование этой колонки будет возможно после настройки связи со справочником");
    }
    return text;
}

// Collects the forms whose table alias equals the given one, in the order of the collection,
// skipping null items.
std::vector<TTfItemPtr> TfCardForms(TTfMan& forms, const QString& tableAlias)
{
    std::vector<TTfItemPtr> out;
    TTfCollect& items = forms.GetItems();
    for (int i = 0; i < items.Count(); ++i) {
        TTfItemPtr item = items.GetItem(i);
        if (item && item->TblAlias == tableAlias)
            out.push_back(item);
    }
    return out;
}

QString TfAppendKeyField(const QString& text, const QString& field)
{
    return text.isEmpty() ? field : text + u';' + field;
}

// True only for a form that exists and names a different table. A missing form or one without a
// table alias gives false.
bool TfLinkFormOffTable(TTfMan& forms, const QString& linkFormAlias, const QString& lookupTable)
{
    const TTfItemPtr item = forms.FindItem(linkFormAlias);
    return item && !item->TblAlias.isEmpty() && item->TblAlias != lookupTable;
}

// ---- the column's link

std::vector<int> TfLinkCodes(int kind, int source, const QString& registerLink)
{
    // Columns of kind 2 can only be unlinked or have link code 1, whatever the source. For the
    // others the list depends on the source and, for a register, on its name.
    if (kind == 2)
        return {0, 1};
    return LookupTypeCodes(ReducedLookupTypes(source, registerLink));
}

namespace {

// Converts a link code to its position in the list, which is what V.Entry holds, or -1 if the list
// lacks it.
int EntryOf(const std::vector<int>& codes, int code)
{
    const auto at = std::find(codes.begin(), codes.end(), code);
    return at == codes.end() ? -1 : int(at - codes.begin());
}

} // namespace

// The present texts are copied in first, so a caption that SetLookupSourceCaptions leaves alone
// returns to V unchanged.
void TTfLinkEditor::SetCaptions(int source)
{
    TTfEditCaptions captions;
    captions.TabSheet3 = V.RestrictTab;
    captions.TabSheet4 = V.FilterTab;
    captions.LinkTfLabel = V.FormLabel;
    captions.LinkFieldLabel = V.FieldLabel;
    captions.SetLookupSourceCaptions(source);
    V.RestrictTab = captions.TabSheet3;
    V.FilterTab = captions.TabSheet4;
    V.FormLabel = captions.LinkTfLabel;
    V.FieldLabel = captions.LinkFieldLabel;
}

// Gives the text to store for the current query: parameter values when macros is false, macro
// values when it is true. The caller passes the column's stored text as kept, which is returned
// when the query cannot supply a new one.
QString TTfLinkEditor::QueryValueText(bool macros, const QString& kept) const
{
    // Only a loaded description rewrites the texts: a missing query keeps
    // them, and so does a text that is not pairs of lines.
    ITfQueryLookups* queries = TService<ITfQueryLookups>::Find();
    if (!Query || !queries || queries->View(*Query).Alias.isEmpty() || !IsPairText(kept))
        return kept;
    return queries->ValueText(*Query, macros);
}

// Starts a fresh session for a column: the memory of switched sources and the Touched mark are
// dropped. Null, or a kind other than 0 and 2, leaves a default view. Edits of the previous column
// are not stored here.
void TTfLinkEditor::ColumnSelected(TTfColumn* column)
{
    m_memory.Clear();
    Touched = false;
    V.LinkFieldOff = false;
    if (!column || (column->ColumnKind != 0 && column->ColumnKind != 2)) {
        V = TTfLinkView{};
        return;
    }
    V.Codes = TfLinkCodes(column->ColumnKind, column->LookupSource, column->LookupField);
    V.Entry = EntryOf(V.Codes, column->LookupLink);
    // Must precede the calls below, which take the source from V.Source and the query from Query.
    ShowLookupSource(*column);
    // A kind 2 column with a code outside 0 and 1 is shown at the first entry; its stored
    // LookupLink is not rewritten here.
    if (V.Entry < 0 && column->ColumnKind == 2)
        V.Entry = 0;
    if (V.Entry < 0) {
        // The register's short list lacks the stored type: it turns into 1.
        V.Entry = EntryOf(V.Codes, 1);
        // The page has to be filled before LinkTypeChanged, because that method first stores the
        // page into the column under the old code. Left unfilled, the page would overwrite the
        // saved link with the previous contents of V.
        if (column->LookupLink != 0)
            ShowColumnLink(*column, true, column->LookupLink != 4 || column->LookupSource == 1);
        LinkTypeChanged(*column, V.Entry);
        return;
    }
    // Code 4 only takes over a value, so its link is shown without the detail options.
    if (column->LookupLink != 0)
        ShowColumnLink(*column, true, column->LookupLink != 4);
    else
        EnableLinkControls(*column, false, false);
}

void TTfLinkEditor::ShowLookupSource(const TTfColumn& column)
{
    const int source = column.LookupSource;
    if (source == 2) {
        ITfQueryLookups* queries = TService<ITfQueryLookups>::Find();
        // A broken value text reaches the query as empty, while the column keeps the original.
        // QueryValueText later returns that original instead of replacing it.
        Query = queries ? queries->Load(column.LookupForm, PairsOnly(column.LookupRestrict),
                                        PairsOnly(column.LookupFilter))
                        : nullptr;
    }
    // A source above 2 is remembered as -1. The page, the control states and the store step treat
    // it as 0, while V.Source still tells it apart from a real form link.
    V.Source = source <= 2 ? source : -1;
    V.Page.Source = V.Source < 0 ? 0 : V.Source;
}

// Fills the object and link texts for the given alias and field, which need not be the column's
// stored ones: GroupChosen and QueryChosen pass their own. The column supplies only its kind.
void TTfLinkEditor::ShowLinkForm(const TTfColumn& column, const QString& alias, const QString& field)
{
    if (V.Source == 2) {
        V.Page.ObjectText.clear();
        V.Page.LinkText.clear();
        ITfQueryLookups* queries = TService<ITfQueryLookups>::Find();
        TTfQueryView view;
        if (Query && queries)
            view = queries->View(*Query);
        // An empty alias in the view means there is no loaded description, either because the
        // service or the query is missing or because the query could not be read.
        if (!view.Alias.isEmpty()) {
            V.Page.ObjectText = TfDisplayText(alias, view.Caption);
            V.ParamsCount = QStringLiteral("Кол-во параметров в запросе            -  ") + QString::number(view.Params);
            V.MacrosCount = QStringLiteral("Кол-во макропараметров в запросе -  ") + QString::number(view.Macros);
            QString caption;
            if (field.isEmpty())
                V.Page.LinkText.clear();
            else if (queries->ResultFieldCaption(*Query, field, caption))
                V.Page.LinkText = TfDisplayText(field, caption);
            else
                V.Page.LinkText = field;
        } else if (!alias.isEmpty()) {
            V.Page.ObjectText = TfMissingDisplayText(alias);
            V.Page.LinkText = field.isEmpty() ? QString() : TfMissingDisplayText(field);
        }
        return;
    }
    TTfItemPtr item;
    if (alias.isEmpty()) {
        V.Page.ObjectText.clear();
    } else {
        item = m_forms.FindItem(alias);
        V.Page.ObjectText = item ? TfDisplayText(item->Alias, item->Caption) : TfMissingDisplayText(alias);
    }
    if (item) {
        // Loads the form's table into LookupTbl before the caption is asked for, since
        // GetTfFieldCaption is handed that description.
        m_tables.LoadTblInfo(item->TblAlias, LookupTbl, 0);
        QString caption;
        if (IsTfBlank(field)) {
            V.Page.LinkText.clear();
        } else {
            GetTfFieldCaption(item, field, caption, &m_forms, &LookupTbl);
            V.Page.LinkText = TfDisplayText(field, caption);
        }
        // For a kind 2 column the result field is decided by the column itself. When the form lies
        // on the lookup table, its ready text replaces the one built from the field.
        if (column.ColumnKind == 2) {
            V.LinkFieldOff = false;
            if (!V.LookupResultText.isEmpty() && item->TblAlias == V.LookupTableAlias)
                V.Page.LinkText = V.LookupResultText;
        }
        return;
    }
    V.Page.LinkText = IsTfBlank(field) ? QString() : field + FormatFieldCaptionSuffix(LookupTbl, field);
}

// Computes the control flags from the view and column, then wipes the page texts that do not apply
// to this state. It must run before option values are copied into the page, as ShowColumnLink
// does, or they could be wiped.
void TTfLinkEditor::EnableLinkControls(const TTfColumn& column, bool linked, bool details)
{
    const int source = V.Source < 0 ? 0 : V.Source;
    SetCaptions(source);
    TLookupState state;
    state.Source = source;
    // An unlinked call passes type 0 even if the column still holds a code, so the controls follow
    // the caller's wish and not the stored value.
    state.Type = linked ? column.LookupLink : 0;
    state.Target = linked;
    state.Options = details;
    state.ReadOnly = ReadOnlyMode;
    state.HasObject = !column.LookupForm.isEmpty();
    ITfQueryLookups* queries = TService<ITfQueryLookups>::Find();
    TTfQueryView view;
    if (source == 2 && Query && queries)
        view = queries->View(*Query);
    state.Params = view.Params;
    state.Macros = view.Macros;
    V.Ctl = LookupControlStates(state);
    V.SourceButtons = SourceGroupEnabled && column.ColumnKind == 0;
    V.OptionPage = linked;
    V.LinkFieldOff = false;
    V.QueryEdit = source == 2 && !view.Alias.isEmpty();
    // For a register the last code in the list takes no caption expression. With codes {0, 1, 4},
    // for example, entry 2 turns caption editing off.
    const bool lastEntry = !V.Codes.empty() && V.Entry == int(V.Codes.size()) - 1;
    V.CaptionEdit = source == 1 ? linked && !lastEntry : V.Ctl.Expressions;
    V.CaptionButtons = source == 1 ? V.CaptionEdit && !ReadOnlyMode : V.Ctl.ExpressionButtons;
    TLookupPageInput& p = V.Page;
    // The clear flags touch only V.Page. The column keeps its values until StoreColumnLink runs,
    // which is why LinkTypeChanged stores before coming here.
    if (V.Ctl.ClearTarget) {
        p.ObjectText.clear();
        p.LinkText.clear();
    }
    if (V.Ctl.ClearGroup)
        p.GroupText.clear();
    if (V.Ctl.ClearRegister)
        p.RegisterText.clear();
    // Without a query the two counter labels are shown with no number, replacing counts left from
    // an earlier one.
    if (source == 2 && p.ObjectText.isEmpty()) {
        V.ParamsCount = QStringLiteral("Кол-во параметров в запросе            -  ");
        V.MacrosCount = QStringLiteral("Кол-во макропараметров в запросе -  ");
    }
    if (V.Ctl.ClearMessage)
        p.Message.clear();
    if (V.Ctl.ClearRegisterOptions) {
        p.Restrict.clear();
        p.Filter.clear();
        p.Caption.clear();
        p.ServerFilter.clear();
        p.ServerFilterCheck = false;
        p.HideEdit = false;
    }
    if (V.Ctl.ClearOptions) {
        p.Restrict.clear();
        p.Filter.clear();
        p.Message.clear();
        p.Caption.clear();
        p.ServerFilter.clear();
        p.Prefix = false;
        p.RestrictCheck = false;
        p.FilterCheck = false;
        p.ServerFilterCheck = false;
        p.HideEdit = false;
    }
}

void TTfLinkEditor::ShowColumnLink(const TTfColumn& column, bool withForm, bool details)
{
    if (withForm) {
        ShowLinkForm(column, column.LookupForm, column.LookupField);
        V.Page.GroupText = QString::number(column.LookupGroup);
    }
    // Runs between the form texts and the options: it may clear either, and the options are then
    // copied from the column afresh.
    EnableLinkControls(column, true, details);
    TLookupPageInput& p = V.Page;
    p.AutoFill = column.LookupAutoFill;
    p.Restrict = column.LookupRestrict;
    p.Prefix = column.LookupPrefix != 0;
    p.Filter = column.LookupFilter;
    p.Message = column.LookupMessage;
    p.Caption = column.LookupCaption;
    p.RestrictCheck = column.LookupRestrictCheck != 0;
    p.FilterCheck = column.LookupFilterCheck != 0;
    p.ServerFilter = column.LookupServerFilter;
    p.ServerFilterCheck = column.LookupServerFilterCheck != 0;
    p.HideEdit = column.LookupHideEdit != 0;
    // A register link has no form or group, and its name is kept in LookupField, so the name goes
    // to the register box and the other two are emptied.
    if (V.Source == 1) {
        p.GroupText.clear();
        p.ObjectText.clear();
        p.RegisterText = column.LookupField;
    }
}

void TTfLinkEditor::StoreColumnLink(TTfColumn& column, bool withForm, bool details) const
{
    // The adjustments below are made on a copy, so what the user sees in V does not change when
    // the link is stored.
    TLookupPageInput page = V.Page;
    page.Source = V.Source == 1 || V.Source == 2 ? V.Source : 0;
    if (page.Source == 2) {
        // For a query the values come from the loaded query and not from the page, with the
        // column's present texts as fallback.
        page.QueryParams = QueryValueText(false, column.LookupRestrict);
        page.QueryMacros = QueryValueText(true, column.LookupFilter);
    }
    // A link field with a line break or a control character is no name.
    const QString field = page.Source == 1 ? page.RegisterText : AliasOfDisplayText(page.LinkText);
    // A blank name fails this test as well, and both possible holders of the field are then
    // emptied before the store.
    if (!IsTfCleanName(field)) {
        page.RegisterText.clear();
        page.LinkText.clear();
    }
    StoreLookup(column, page, withForm, details);
}

// The entry is a position in V.Codes, not a link code. Picking the code the column already has
// only updates V.Entry and leaves Touched alone.
void TTfLinkEditor::LinkTypeChanged(TTfColumn& column, int entry)
{
    if (entry < 0 || entry >= int(V.Codes.size()))
        return;
    V.Entry = entry;
    const int code = V.Codes[size_t(entry)];
    const int old = column.LookupLink;
    if (code == old)
        return;
    Touched = true;
    const bool reg = V.Source == 1;
    // The page still belongs to the old code, so it is stored, with that code's detail rule,
    // before LookupLink changes. Coming from code 0 there is no link to save.
    if (old != 0)
        StoreColumnLink(column, true, old != 4 || reg);
    column.LookupLink = static_cast<uint8_t>(code);
    if (code != 0)
        ShowColumnLink(column, true, code != 4 || reg);
    else
        EnableLinkControls(column, false, false);
    if (column.ColumnKind != 2)
        return;
    const TTfItemPtr item = m_forms.FindItem(AliasOfDisplayText(V.Page.ObjectText));
    if (item && item->TblAlias == V.LookupTableAlias && !V.LookupResultText.isEmpty())
        V.Page.LinkText = V.LookupResultText;
    if (code == 1) {
        // Resets V.Ctl to the unlinked state first, because this call overwrites the whole set;
        // the flags a kind 2 column needs are then switched on one by one.
        EnableLinkControls(column, false, false);
        const bool edit = !ReadOnlyMode;
        TLookupControls& c = V.Ctl;
        c.ObjectEdit = true;
        c.ObjectButton = edit;
        c.ClearGroup = false;
        V.OptionPage = true;
        c.Expressions = true;
        c.ExpressionButtons = true;
        V.CaptionEdit = V.CaptionButtons = true;
        c.Prefix = c.PrefixVisible = true;
        c.ValidateVisible = c.ValidateEnabled = true;
        c.MessageSheetVisible = c.Message = true;
        c.ServerFilterSheetVisible = c.ServerFilter = c.ServerFilterButtons = c.HideEdit = true;
    }
    // The link field of a kind 2 column is not chosen by hand. This must follow
    // EnableLinkControls, which sets LinkFieldOff back to false.
    V.Ctl.LinkEdit = false;
    V.Ctl.LinkButton = false;
    V.LinkFieldOff = true;
}

// Moves the column to another source, letting m_memory take the texts shown for the old one, and
// then rebuilds the view from the column. A source outside 0 to 2 is ignored.
void TTfLinkEditor::SwitchSource(TTfColumn& column, int source)
{
    if (source < 0 || source > 2)
        return;
    const int old = V.Source < 0 ? 0 : V.Source;
    TLookupTexts shown;
    shown.Object = AliasOfDisplayText(V.Page.ObjectText);
    // The texts must be gathered while V.Source and Query still describe the old source. A
    // register's name has its own box, and a query's values are read from Query, which is replaced
    // below.
    shown.Link = old == 1 ? V.Page.RegisterText : AliasOfDisplayText(V.Page.LinkText);
    shown.Restrict = old == 2 ? QueryValueText(false, column.LookupRestrict) : V.Page.Restrict;
    shown.Filter = old == 2 ? QueryValueText(true, column.LookupFilter) : V.Page.Filter;
    m_memory.Switch(column, old, shown, source);
    Touched = true;
    V.Source = source;
    V.Page.Source = source;
    if (source == 2) {
        ITfQueryLookups* queries = TService<ITfQueryLookups>::Find();
        Query = queries ? queries->Load(column.LookupForm, PairsOnly(column.LookupRestrict),
                                        PairsOnly(column.LookupFilter))
                        : nullptr;
    }
    ShowLinkForm(column, column.LookupForm, column.LookupField);
    V.Codes = TfLinkCodes(column.ColumnKind, source, column.LookupField);
    V.Entry = EntryOf(V.Codes, column.LookupLink);
    // If the new list lacks the column's code, a register shows code 1 and other sources show
    // their first entry. The column's code is not changed here.
    if (V.Entry < 0)
        V.Entry = source == 1 ? EntryOf(V.Codes, 1) : 0;
    const bool details = source == 1 || column.LookupLink != 4;
    if (column.LookupLink != 0)
        ShowColumnLink(column, true, details);
    else
        EnableLinkControls(column, false, false);
}

// The list of codes depends on the register's name, so a new name can remove the code in use. The
// link then turns into code 1, by the same rule as in ColumnSelected.
void TTfLinkEditor::RegisterLinkChanged(TTfColumn& column)
{
    if (V.Source != 1)
        return;
    V.Codes = TfLinkCodes(column.ColumnKind, 1, V.Page.RegisterText);
    V.Entry = EntryOf(V.Codes, column.LookupLink);
    if (V.Entry < 0) {
        V.Entry = EntryOf(V.Codes, 1);
        LinkTypeChanged(column, V.Entry);
    }
}

void TTfLinkEditor::QueryChosen(TTfColumn& column, const QString& name, std::shared_ptr<TQueryInfo> query)
{
    column.LookupForm = name;
    Touched = true;
    // Set before ShowLinkForm, which reads the caption and counts from it. The empty field passed
    // there drops the previous query's link field.
    Query = std::move(query);
    ShowLinkForm(column, name, QString());
    EnableLinkControls(column, true, true);
}

// Changes the view only; the column receives the form when the link is stored. A null item leaves
// everything as it was.
void TTfLinkEditor::FormChosen(const TTfColumn& column, const TTfItemPtr& item)
{
    if (!item)
        return;
    V.Page.ObjectText = TfDisplayText(item->Alias, item->Caption);
    if (column.ColumnKind == 2)
        return;
    // The chosen link field survives if the new form can caption it and is cleared otherwise. For
    // a kind 2 column it is left alone above.
    const QString field = AliasOfDisplayText(V.Page.LinkText);
    m_tables.LoadTblInfo(item->TblAlias, LookupTbl, 0);
    QString caption;
    if (IsTfBlank(field) || !GetTfFieldCaption(item, field, caption, &m_forms, &LookupTbl))
        V.Page.LinkText.clear();
    else
        V.Page.LinkText = TfDisplayText(field, caption);
}

bool TTfLinkEditor::FormOffLookupTable(const TTfItemPtr& item) const
{
    // Unlike TfLinkFormOffTable, this does not excuse a form without a table alias: it counts as
    // off unless the lookup table's alias is empty too.
    return item && item->TblAlias != V.LookupTableAlias;
}

// Builds the rows of the group chooser: one row for each distinct group, source and form in use,
// between a fixed "no group" row and a "new group" row.
TTfLinkEditor::TGroupLines TTfLinkEditor::GroupLines(const TTfInfo& info, const TTblInfoBase& table,
                                                      const TTfColumn& column) const
{
    struct TEntry {
        QString Key;
        QString Caption;
        TLinkCandidate Rep;
    };
    std::vector<TEntry> entries;
    int highest = 0;
    for (const TLinkCandidate& c : LinkCandidates(info, table)) {
        // Only links that can share a group count, so unlinked, ungrouped, formless and register
        // ones are left out. A kind 2 column is offered form links only.
        if (c.Link == 0 || c.Group == 0 || IsTfBlank(c.Form) || c.Source == 1
            || (column.ColumnKind == 2 && c.Source != 0))
            continue;
        // Taken over the accepted candidates to number the new group: groups 2 and 5 lead to 6,
        // and none at all leads to 1.
        highest = std::max(highest, c.Group);
        const QString key = GroupKey(c.Group, c.Source, c.Form);
        // Keys are matched without regard to case. On a match the codes rank 4, 1, 2, 3 from
        // weakest to strictest, so candidates 4, 2 and 1 leave 2 as the representative, and a tie
        // keeps the earlier one.
        auto at = std::find_if(entries.begin(), entries.end(),
                               [&](const TEntry& e) { return e.Key.compare(key, Qt::CaseInsensitive) == 0; });
        if (at == entries.end()) {
            entries.push_back({key, CaptionOfForm(m_forms, c.Source, c.Form), c});
            continue;
        }
        // Each group is represented by its strictest link.
        if (c.Link != 4 && (at->Rep.Link == 4 || at->Rep.Link < c.Link))
            at->Rep = c;
    }
    // The comparison is textual, so group 10 sorts before group 2.
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        return (a.Key + u'=' + a.Caption).compare(b.Key + u'=' + b.Caption, Qt::CaseInsensitive) < 0;
    });
    TGroupLines out;
    out.Highest = highest;
    const QString groupText = V.Page.GroupText;
    const int currentGroup = IsDigitText(groupText) ? groupText.toInt() : 0;
    // A register or unknown source becomes 1, which matches no entry since register links were
    // skipped above, so nothing is preselected by the loop.
    const int currentSource = V.Source == 0 || V.Source == 2 ? V.Source : 1;
    const QString currentForm = AliasOfDisplayText(V.Page.ObjectText);
    // GroupChosen relies on this row being first and the new-group row being last. Their source of
    // -1 stands for no link.
    out.Lines.push_back({QStringLiteral("0\t[нет группы]"), 0, -1, QString()});
    for (const TEntry& e : entries) {
        const TLinkCandidate& c = e.Rep;
        const int row = int(out.Lines.size());
        out.Lines.push_back({QString::number(c.Group) + QStringLiteral("  ") + c.Name + u'\t' + c.Form
                                 + QStringLiteral("- [") + e.Caption + u']',
                             c.Group, c.Source, c.Form});
        // The first row with the current form is taken provisionally, and a later row that also
        // has the current group replaces it. With the form in groups 1 and 3 and group 3 current,
        // the row of 3 ends up selected.
        if (c.Source == currentSource && c.Form.compare(currentForm, Qt::CaseInsensitive) == 0
            && (c.Group == currentGroup || out.Selected <= 0))
            out.Selected = row;
    }
    out.Lines.push_back({QString::number(highest + 1) + QStringLiteral("\t[новая группа]"), highest + 1, -1, {}});
    return out;
}

void TTfLinkEditor::GroupChosen(TTfColumn& column, const TGroupLines& lines, int row)
{
    if (row < 0 || row >= int(lines.Lines.size()))
        return;
    // The first and last rows change the group number alone; the form and field on the page stay.
    if (row == int(lines.Lines.size()) - 1) {
        V.Page.GroupText = QString::number(lines.Highest + 1);
        return;
    }
    if (row == 0) {
        V.Page.GroupText = QStringLiteral("0");
        return;
    }
    const TGroupLine& line = lines.Lines[size_t(row)];
    // Read before SwitchSource, which rewrites the link text, so the user's field can be tried
    // against the chosen form.
    const QString field = AliasOfDisplayText(V.Page.LinkText);
    if (V.Source != line.Source)
        SwitchSource(column, line.Source);
    if (AliasOfDisplayText(V.Page.ObjectText) != line.Alias) {
        if (line.Source == 2) {
            ITfQueryLookups* queries = TService<ITfQueryLookups>::Find();
            // ShowLinkForm describes whatever Query holds, so the row's query is loaded first,
            // with no parameter or macro values.
            Query = queries ? queries->Load(line.Alias, QString(), QString()) : nullptr;
        }
        ShowLinkForm(column, line.Alias, field);
        if (line.Source == 0 ? V.Page.LinkText.contains(QStringLiteral("???"))
                             : !V.Page.LinkText.contains(QStringLiteral(" - [")))
            V.Page.LinkText.clear();
    }
    // A row such as "3  NAME\tCARD- [Cards]" yields 3, the part before the first space.
    const QString number = line.Text.section(u' ', 0, 0);
    if (number != V.Page.GroupText)
        V.Page.GroupText = number;
}

// ---- value import

const QStringList& TfAbsentNames()
{
    static const QStringList names{QStringLiteral("Заполнить поле значением, зависимые без изменений"),
                                   QStringLiteral("Заполнить поле значением, очистить зависимые"),
                                   QStringLiteral("Не изменять поле, зависимые без изменений"),
                                   QStringLiteral("Очистить поле, очистить зависимые")};
    return names;
}

void TTfImportEditor::ShowColumnImports(const TTfInfo& info, const TTblInfoBase& table, TTfColumn* column)
{
    // Saves pending edits while m_current still points into the previous column, so that column
    // must still exist when another one is shown.
    StoreCurrent();
    // Cleared before V is reset: Select stores the current variant first and would otherwise write
    // the blank view into the old one.
    m_current = nullptr;
    m_column = column;
    V = TTfImportView{};
    if (column) {
        for (int i = 0; i < column->ImportedLookups.Count(); ++i)
            V.Lines << ImportLineText(*column->ImportedLookups.GetItem(i));
        V.MainLabel = TfMainLinkText(*column, table);
        V.Children = TfLinkedFieldLines(info, table, *column);
    }
    V.AddEnabled = column && !ReadOnlyMode && column->ImportedLookups.Count() < kMaxTfImportVariants;
    if (V.Lines.isEmpty())
        return;
    Select(0);
}

// Makes the variant current and fills the view from it; item must not be null. The edits of the
// previous variant must already be stored, as Select does.
void TTfImportEditor::ShowItem(TImportedLookup* item)
{
    m_current = item;
    V.Page.GroupText = QString::number(item->GroupNo);
    ShowSource(item->Source, item->Form, item->Field);
    V.Page.OwnLink = item->UseOwnLink;
    // Values above 3 have no text in TfAbsentNames and are shown as 2, the choice that leaves the
    // field and its dependents unchanged.
    V.Page.Absent = item->OnAbsent <= 3 ? item->OnAbsent : 2;
    // The page keeps the source as a caption; ImportSourceOf turns it back into a number when the
    // row text or group list is built.
    V.Page.SourceCaption = ImportSourceCaptions(item->Source).Source;
}

void TTfImportEditor::Select(int row)
{
    // A row out of range, such as the -1 passed after the last deletion, stores the pending edits
    // and leaves an empty page with nothing current.
    if (!m_column || row < 0 || row >= m_column->ImportedLookups.Count()) {
        StoreCurrent();
        m_current = nullptr;
        V.Row = -1;
        V.Page = TImportPageInput{};
        V.FormText.clear();
        V.FieldText.clear();
        V.On = false;
        V.DeleteEnabled = false;
        return;
    }
    StoreCurrent();
    V.Row = row;
    ShowItem(m_column->ImportedLookups.GetItem(row));
    V.On = true;
    V.DeleteEnabled = !V.Lines.isEmpty();
    UpdateLineText();
}

void TTfImportEditor::StoreCurrent()
{
    if (!m_current)
        return;
    // The form and field texts live beside the page in V, so they are put into a copy of it before
    // the store.
    TImportPageInput page = V.Page;
    page.ObjectText = V.FormText;
    page.LinkText = V.FieldText;
    StoreImport(*m_current, page);
}

// Appends a variant and selects it; false means no column or the limit reached. V.Lines and
// ImportedLookups must grow and shrink together, as a row number indexes both.
bool TTfImportEditor::Add()
{
    if (!m_column || m_column->ImportedLookups.Count() >= kMaxTfImportVariants)
        return false;
    StoreCurrent();
    m_current = nullptr;
    m_column->ImportedLookups.Add();
    // A placeholder that keeps the two lists equal in length; Select replaces it at once through
    // UpdateLineText.
    V.Lines << QStringLiteral("<новый>");
    Select(int(V.Lines.size()) - 1);
    V.AddEnabled = !ReadOnlyMode && m_column->ImportedLookups.Count() < kMaxTfImportVariants;
    return true;
}

void TTfImportEditor::DeleteCurrent()
{
    if (!m_column || !m_current || V.Lines.isEmpty())
        return;
    const int row = m_column->ImportedLookups.IndexOf(m_current);
    if (row < 0)
        return;
    // Forgotten before the deletion, or the StoreCurrent inside Select would write through a
    // pointer to the removed variant.
    m_current = nullptr;
    m_column->ImportedLookups.Delete(row);
    V.Lines.removeAt(row);
    V.AddEnabled = !ReadOnlyMode;
    if (V.Lines.isEmpty()) {
        Select(-1);
        return;
    }
    // The row above becomes current: deleting row 2 selects row 1, while deleting row 0 selects
    // the new row 0.
    Select(row == 0 ? 0 : row - 1);
}

// Fills the form and field texts for a variant. Sources other than 0 and 2 show the names as they
// are, without looking anything up.
void TTfImportEditor::ShowSource(int source, const QString& alias, const QString& field)
{
    V.FormText.clear();
    V.FieldText.clear();
    if (source != 0 && source != 2) {
        V.FormText = alias;
        V.FieldText = field;
        return;
    }
    if (alias.isEmpty())
        return;
    if (source == 0) {
        const TTfItemPtr item = m_forms.FindItem(alias);
        if (item) {
            V.FormText = TfDisplayText(alias, item->Caption);
            // ImportTbl must describe this form's table before the field caption is requested from
            // it.
            m_tables.LoadTblInfo(item->TblAlias, ImportTbl, 0);
            QString caption;
            if (!field.isEmpty()) {
                GetTfFieldCaption(item, field, caption, &m_forms, &ImportTbl);
                V.FieldText = TfDisplayText(field, caption);
            }
        } else {
            V.FormText = TfMissingDisplayText(alias);
            if (!field.isEmpty())
                V.FieldText = field + FormatFieldCaptionSuffix(ImportTbl, field);
        }
        return;
    }
    ITfQueryLookups* queries = TService<ITfQueryLookups>::Find();
    // The query is needed only for its captions and is released on return; unlike TTfLinkEditor,
    // this editor does not keep it.
    std::shared_ptr<TQueryInfo> query = queries ? queries->Load(alias, QString(), QString()) : nullptr;
    const TTfQueryView view = query ? queries->View(*query) : TTfQueryView{};
    if (view.Alias.isEmpty()) {
        // A query that cannot be read keeps the variant's names.
        V.FormText = TfMissingDisplayText(alias);
        V.FieldText = field.isEmpty() ? QString() : TfMissingDisplayText(field);
        return;
    }
    V.FormText = TfDisplayText(alias, view.Caption);
    QString caption;
    // A field the query does not return stays bare, and GroupChosen uses the missing bracket to
    // clear it.
    V.FieldText = !field.isEmpty() && queries->ResultFieldCaption(*query, field, caption) ? TfDisplayText(field, caption)
                                                                                         : field;
}

// Rebuilds the list row from the page, so edits appear in the list before they are stored.
// Register names are taken whole, others without their captions.
void TTfImportEditor::UpdateLineText()
{
    if (V.Row < 0 || V.Row >= V.Lines.size())
        return;
    const int source = ImportSourceOf(V.Page.SourceCaption);
    const QString form = source == 1 ? V.FormText : AliasOfDisplayText(V.FormText);
    const QString field = source == 1 ? V.FieldText : AliasOfDisplayText(V.FieldText);
    const QString text = ImportLineText(source, QString::number(TfLeadingNumber(V.Page.GroupText)), form, field);
    if (V.Lines[V.Row] != text)
        V.Lines[V.Row] = text;
}

// Lists the groups a variant can refer to. Unlike the link editor's list it has no fixed first and
// last rows, includes registers and skips links of code 4.
TTfImportEditor::TGroupLines TTfImportEditor::GroupLines(const TTfInfo& info, const TTblInfoBase& table) const
{
    struct TEntry {
        QString Text;
        TLinkCandidate Cand;
    };
    std::vector<TEntry> entries;
    for (const TLinkCandidate& c : LinkCandidates(info, table)) {
        if (c.Link == 0 || c.Link == 4)
            continue;
        QString key;
        QString caption;
        if (c.Source == 1) {
            if (c.Restrict.isEmpty())
                continue;
            // A register has no group, so it is keyed under 0 by its Restrict text, and one
            // without that text cannot be referred to.
            key = QStringLiteral("0RF") + c.Restrict;
            caption = QStringLiteral("???");
        } else {
            if (c.Group == 0 || c.Form.isEmpty())
                continue;
            key = GroupKey(c.Group, c.Source, c.Form);
            caption = CaptionOfForm(m_forms, c.Source, c.Form);
        }
        // Compares the part before the first equals sign, ignoring case. The first candidate with
        // a key stays, with no ranking by strictness.
        const bool listed = std::any_of(entries.begin(), entries.end(), [&](const TEntry& e) {
            return e.Text.section(u'=', 0, 0).compare(key, Qt::CaseInsensitive) == 0;
        });
        if (!listed)
            entries.push_back({key + u'=' + caption, c});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TEntry& a, const TEntry& b) { return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0; });
    TGroupLines out;
    const int currentSource = ImportSourceOf(V.Page.SourceCaption);
    const int currentGroup = IsDigitText(V.Page.GroupText) ? V.Page.GroupText.toInt() : 0;
    const QString currentForm = CurrentText(V.FormText);
    for (const TEntry& e : entries) {
        // For "12TFCARD=Cards" f is 3 and eq is 8: the two characters before T give 12, the four
        // after F give CARD, and the rest after the equals sign is the caption.
        const int f = int(e.Text.indexOf(u'F'));
        const int eq = int(e.Text.indexOf(u'='));
        const QString number = e.Text.left(f - 1);
        const QString alias = e.Text.mid(f + 1, eq - f - 1);
        const TLinkCandidate& c = e.Cand;
        const int group = c.Source == 1 ? 0 : c.Group;
        // Here the source, group and name must all agree, with exact case; a register is compared
        // by its Restrict text. If several rows agree, the last one is selected.
        if (c.Source == currentSource && group == currentGroup
            && (c.Form == currentForm || (c.Source == 1 && c.Restrict == currentForm)))
            out.Selected = int(out.Lines.size());
        out.Lines.push_back({number + QStringLiteral("  ") + c.Name + u'\t' + alias + QStringLiteral("- [")
                                 + e.Text.mid(eq + 1) + u']',
                             group, c.Source, c.Form, c.Restrict});
    }
    return out;
}

void TTfImportEditor::GroupChosen(const TGroupLines& lines, int row)
{
    if (row < 0 || row >= int(lines.Lines.size()))
        return;
    const TGroupLine& line = lines.Lines[size_t(row)];
    // Kept before ShowSource empties the text, so the same field can be tried in the chosen group.
    const QString field = CurrentText(V.FieldText);
    V.Page.SourceCaption = ImportSourceCaptions(line.Source).Source;
    // A register row passes its Restrict text as the name, matching the way its key was built in
    // GroupLines.
    ShowSource(line.Source, line.Source == 1 ? line.Restrict : line.Alias, field);
    if (line.Source == 2 && !V.FieldText.contains(QStringLiteral(" - [")))
        V.FieldText.clear();
    if (line.Source == 0 && V.FieldText.contains(QStringLiteral("???")))
        V.FieldText.clear();
    V.Page.GroupText = line.Text.section(u' ', 0, 0);
    UpdateLineText();
}

// ---- related fields

namespace {

struct TMainLink {
    TLinkCandidate Link;
    // Tells the reader that the link was taken from the table field and not from the column; empty
    // otherwise.
    QString Suffix;
};

// The column's own link comes first, then, for kind 0, that of its table field, even when the
// field is unlinked. Failing both, only source and group are filled and Link stays 0.
TMainLink MainLinkOf(const TTfColumn& column, const TTblInfoBase& table)
{
    if (column.LookupLink != 0)
        return {CandidateOf(column, column.FieldName), QString()};
    if (column.ColumnKind == 0)
        if (const TTblField* f = table.FindField(column.FieldName))
            return {CandidateOf(*f, f->FieldName), QStringLiteral(" (из таблицы)")};
    TLinkCandidate own;
    own.Source = column.LookupSource;
    own.Group = column.LookupGroup;
    return {own, QString()};
}

QString NamePart(const TTfColumn& column)
{
    if (column.ColumnKind == 0 && !IsTfBlank(column.FieldName))
        return column.Caption + QStringLiteral(" [") + column.FieldName + u']';
    return column.Caption;
}

// The name that identifies a link's target: the Restrict text for a register and the form or query
// alias for the rest.
QString CompareText(const TLinkCandidate& c)
{
    return c.Source == 1 ? c.Restrict : c.Form;
}

// The field a candidate takes from the main link's group, or false.
bool MatchesMainLink(const TLinkCandidate& c, const TLinkCandidate& main, bool variantsCount, QString& field)
{
    const QString own = CompareText(main);
    // A record with import variants is judged by them alone; its own link is compared only when it
    // has none.
    if (!c.Imports || c.Imports->Count() == 0) {
        if (c.Source == main.Source && c.Link != 0 && c.Group == main.Group && CompareText(c) == own) {
            field = c.Field;
            return true;
        }
        return false;
    }
    for (int k = 0; k < c.Imports->Count(); ++k) {
        const TImportedLookup* imp = c.Imports->GetItem(k);
        if (imp->Source == main.Source && int(imp->GroupNo) == main.Group && imp->Form == own) {
            field = imp->Field;
            // The first variant that fits decides. With variantsCount false the match is refused,
            // though field has already been set, so callers must look at the result first.
            return variantsCount;
        }
    }
    return false;
}

} // namespace

QString TfMainLinkText(const TTfColumn& column, const TTblInfoBase& table)
{
    const TMainLink main = MainLinkOf(column, table);
    const TLinkCandidate& m = main.Link;
    if (m.Link == 0)
        return NamePart(column);
    // Indexed by link code, with the empty word for 0. A code above 4 adds no word.
    static const char* const words[] = {"", ", допустим подбор", ", можно игнорировать", ", строгий контроль",
                                        ", забор значения"};
    const QString word = m.Link <= 4 ? QString::fromUtf8(words[m.Link]) : QString();
    // A result looks like "Caption [CODE], строгий контроль, группа 2, поле CARD.ID", with the
    // table suffix, if there is one, right after the group.
    return NamePart(column) + word + QStringLiteral(", группа ") + QString::number(m.Group) + main.Suffix
           + QStringLiteral(", поле ") + m.Form + u'.' + m.Field;
}

QStringList TfLinkedFieldLines(const TTfInfo& info, const TTblInfoBase& table, const TTfColumn& column)
{
    QStringList lines;
    const TLinkCandidate main = MainLinkOf(column, table).Link;
    const bool reg = main.Source == 1;
    // A form or query link needs a nonzero group to have related fields. A register needs no group
    // but must have its Restrict text, by which the others are matched.
    if (!(reg || main.Group != 0) || (reg && main.Restrict.isEmpty()))
        return lines;
    const QString own = CompareText(main);
    for (int i = 0; i < info.Columns.Count(); ++i) {
        const TTfColumn* c = info.Columns.GetItem(i);
        // The column is recognised by address, so it must be the very object held in info and not
        // a copy.
        if (c == &column)
            continue;
        QString field;
        if (MatchesMainLink(CandidateOf(*c, c->FieldName), main, true, field))
            lines << NamePart(*c) + QStringLiteral(" - ") + own + u'.' + field;
    }
    for (int i = 0; i < table.Fields.Count(); ++i) {
        const TTblField* f = table.Fields.GetItem(i);
        if (column.ColumnKind == 0 && f->FieldName == column.FieldName)
            continue;
        const TTfColumn* bound = BoundColumn(info, f->FieldName);
        // A bound column with its own link overrides the field's and was already judged in the
        // loop above.
        if (bound && bound->LookupLink != 0)
            continue;
        TLinkCandidate c = CandidateOf(*f, f->FieldName);
        // An unlinked bound column leaves the field's link in force but brings its own variants,
        // in place of the field's.
        if (bound)
            c.Imports = &bound->ImportedLookups;
        QString field;
        // Variants of a bound column were matched in the first loop, so they are not counted again
        // here; without this the same column would be listed twice.
        if (MatchesMainLink(c, main, !bound, field))
            lines << (bound ? NamePart(*bound) : f->Caption + QStringLiteral(" [") + f->FieldName + u']')
                         + QStringLiteral(" - ") + own + u'.' + field;
    }
    return lines;
}
