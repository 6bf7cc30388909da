/*
 * Works out control states and list lines from a table description and writes typed page values
 * back into it. The two StoreLookup overloads share one template, because fields and form columns
 * name their link members alike, and differ in how they read the group number. Both group choosers
 * walk info.Fields, build a text key from group number, source and object, keep one line per key
 * and sort the lines. Those lines hold plain pointers into info.Fields, so they must not outlive
 * its fields. Between calls only TLookupSourceMemory keeps state, namely the texts last shown for
 * each source.
 */
#include "tables/TblLookupEdit.h"

#include "common/TextUtils.h"
#include "database/SqlNames.h"

#include <algorithm>
#include <map>

namespace {

// The link text with which a register lookup keeps the full list of types. It is compared exactly,
// including case.
const QString kRegisterLink = QStringLiteral("DOC@NOM_D");

// Guards toInt in both group choosers. Empty text or text with a sign or blank gives false, and
// the caller then uses -1, so unreadable text is not taken for group 0.
bool IsDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar ch : text)
        if (!ch.isDigit())
            return false;
    return true;
}

// Joins number, kind and object: group 3 of query "A.B" gives "3QFA.B", and sources other than 2
// get "TF". The number is not padded, so sorting by key is text sorting and puts group 10 before
// group 2.
QString LookupKey(int groupNo, int source, const QString& object)
{
    return QString::number(groupNo) + (source == 2 ? QStringLiteral("QF") : QStringLiteral("TF")) + object;
}

// The tab splits the line into two columns: number 3, field CODE, object GOODS and caption Goods
// give "3  CODE", a tab, then "GOODS- [Goods]".
QString ChooserLine(const QString& number, const TTblField& field, const QString& object, const QString& caption)
{
    return number + QStringLiteral("  ") + field.FieldName + u'\t' + object + QStringLiteral("- [") + caption + u']';
}

} // namespace

// ---- lookup types and sources

const QStringList& LookupTypeNames()
{
    static const QStringList names{QStringLiteral("связь отсутствует"),
                                   QStringLiteral("допустим подбор по справочнику"),
                                   QStringLiteral("контроль с возможностью игнорировать"),
                                   QStringLiteral("строгий контроль"),
                                   QStringLiteral("забор значения из справочника")};
    return names;
}

bool ReducedLookupTypes(int source, const QString& link)
{
    return source == 1 && link != kRegisterLink;
}

std::vector<int> LookupTypeCodes(bool reduced)
{
    return reduced ? std::vector<int>{0, 1, 4} : std::vector<int>{0, 1, 2, 3, 4};
}

// With the reduced list type 4 stays 4, while 2 and 3 become 1, so the field remains linked but
// loses the control it can no longer have.
int LookupTypeInList(int type, bool reduced)
{
    const std::vector<int> codes = LookupTypeCodes(reduced);
    return std::find(codes.begin(), codes.end(), type) != codes.end() ? type : 1;
}

// Starts from the defaults of TLookupControls and sets what the state changes. The common part
// comes first, then one branch per kind of source; a branch may override the common part, so the
// order matters.
TLookupControls LookupControlStates(const TLookupState& s)
{
    TLookupControls c;
    const bool edit = !s.ReadOnly;
    const bool reg = s.Source == 1;
    c.ValidateVisible = s.Type == 2 || s.Type == 3;
    c.LinkEdit = s.Target;
    c.LinkButton = s.Target && edit;
    c.ClearTarget = !s.Target;
    c.ObjectVisible = !reg;
    c.ObjectEdit = s.Target && !reg;
    c.ObjectButton = c.ObjectEdit && edit;
    // Follows ObjectEdit, so the group is emptied for the register too, where that edit is never
    // enabled.
    c.ClearGroup = !c.ObjectEdit;
    c.RegisterEdit = reg && s.Target;
    c.RegisterButton = c.RegisterEdit && edit;
    c.ClearRegister = reg && !s.Target;
    c.OptionPagesVisible = s.Source != 2;
    c.QueryBoxVisible = s.Source == 2;
    // Computed for every source, although the box around these controls is shown for source 2
    // alone.
    c.QueryControls = s.Type != 0 && s.HasObject;
    // The query form does not look at Options: its buttons depend on the type and on whether the
    // query has parameters or macro-parameters at all.
    if (s.Source == 2) {
        c.ParamsButton = s.Type != 0 && s.Params > 0;
        c.MacroButton = s.Type != 0 && s.Macros > 0;
        c.AutoFill = false;
        c.QueryCountsBlank = !s.HasObject;
    } else if (reg) {
        c.Expressions = s.Type != 0;
        c.ExpressionButtons = c.Expressions && edit;
        c.MessageSheetVisible = false;
        c.ServerFilterSheetVisible = false;
        c.ClearMessage = true;
        c.PrefixVisible = false;
        // Overrides the value set above for types 2 and 3.
        c.ValidateVisible = false;
        c.ActivateCaptionSheet = true;
        c.ClearRegisterOptions = s.Type == 0;
    } else {
        c.Expressions = s.Options;
        c.ServerFilter = s.Options;
        c.AutoFill = s.Options;
        c.AutoFillLabel = s.Options;
        c.Prefix = s.Options;
        // ReadOnly switches off the buttons, the message and HideEdit, but the expression edits
        // above stay enabled by Options alone, so their texts can still be looked at.
        c.ExpressionButtons = s.Options && edit;
        c.ServerFilterButtons = c.ExpressionButtons;
        c.Message = c.ExpressionButtons;
        c.HideEdit = c.ExpressionButtons;
        // Needs type 2 or 3 as well as Options. The other two branches leave it at its default,
        // false.
        c.ValidateEnabled = c.ValidateVisible && s.Options;
        c.ClearOptions = !s.Options;
    }
    return c;
}

// The whole trimmed text must be a number: " 12 " gives 12, while "12 a" or a value beyond int
// gives 0.
int WholeNumberOf(const QString& text)
{
    bool ok = false;
    const int value = TrimText(text).toInt(&ok);
    return ok ? value : 0;
}

namespace {

// A table field and a form column keep their links under the same names.
template <class TRecord>
void StoreLookupInto(TRecord& rec, const TLookupPageInput& in, bool target, bool options, int group)
{
    // The two flags work independently: a part whose flag is false leaves its members of the
    // record as they were.
    if (target) {
        rec.LookupForm = AliasOfDisplayText(in.ObjectText);
        // Sources other than 1 and 2 are stored as 0, which also keeps the value within the byte.
        rec.LookupSource = static_cast<uint8_t>(in.Source == 1 || in.Source == 2 ? in.Source : 0);
        // The register's link is kept as typed, since it may be an expression; for the other
        // sources the alias is taken out of the displayed text.
        rec.LookupField = in.Source == 1 ? in.RegisterText : AliasOfDisplayText(in.LinkText);
        rec.LookupGroup = group;
    }
    if (!options)
        return;
    // A query form reuses the restriction and filter members for its parameter and macro-parameter
    // texts. Returning here leaves the caption, message, server filter and check flags untouched.
    if (in.Source == 2) {
        rec.LookupRestrict = in.QueryParams;
        rec.LookupFilter = in.QueryMacros;
        return;
    }
    rec.LookupAutoFill = in.AutoFill;
    rec.LookupRestrict = in.Restrict;
    rec.LookupPrefix = in.Prefix;
    rec.LookupCaption = in.Caption;
    rec.LookupFilter = in.Filter;
    rec.LookupMessage = in.Message;
    rec.LookupRestrictCheck = in.RestrictCheck;
    rec.LookupFilterCheck = in.FilterCheck;
    rec.LookupServerFilter = in.ServerFilter;
    rec.LookupServerFilterCheck = in.ServerFilterCheck;
    rec.LookupHideEdit = in.HideEdit;
}

// Overwrites all four texts, also with empty ones. A source not shown since the last Clear
// therefore empties the field's link instead of leaving the former source's texts there.
template <class TRecord>
void TakeSourceTexts(TRecord& rec, int source, const TLookupTexts& kept)
{
    rec.LookupSource = static_cast<uint8_t>(source);
    rec.LookupForm = kept.Object;
    rec.LookupField = kept.Link;
    rec.LookupRestrict = kept.Restrict;
    rec.LookupFilter = kept.Filter;
}

// Reads digits up to the first other character: "12 GOODS" gives 12, "GOODS 12" gives 0. A run of
// digits too long for int also gives 0, because toInt fails.
int LeadingGroupNumber(const QString& text)
{
    int digits = 0;
    while (digits < text.size() && text.at(digits).isDigit())
        ++digits;
    return digits == 0 ? 0 : text.left(digits).toInt();
}

} // namespace

void StoreLookup(TTblField& field, const TLookupPageInput& in, bool target, bool options)
{
    // For a field the group text must be a number as a whole, so "5 a" stores group 0, where the
    // column overload stores 5.
    StoreLookupInto(field, in, target, options, WholeNumberOf(in.GroupText));
}

void StoreLookup(TTfColumn& column, const TLookupPageInput& in, bool target, bool options)
{
    StoreLookupInto(column, in, target, options, LeadingGroupNumber(in.GroupText));
}

void TLookupSourceMemory::Switch(TTblField& field, int oldSource, const TLookupTexts& shown, int newSource)
{
    // Saving comes before taking: when both sources share a slot, the field gets back the texts
    // just shown rather than older ones. Slot maps a source outside 0..2 to 0, and that 0 is also
    // what the field stores.
    m_texts[Slot(oldSource)] = shown;
    TakeSourceTexts(field, int(Slot(newSource)), m_texts[Slot(newSource)]);
}

void TLookupSourceMemory::Switch(TTfColumn& column, int oldSource, const TLookupTexts& shown, int newSource)
{
    // The same order as for a field: remember what was shown first, then read the new slot.
    m_texts[Slot(oldSource)] = shown;
    TakeSourceTexts(column, int(Slot(newSource)), m_texts[Slot(newSource)]);
}

QString LookupQueryName(const QString& group, const QString& alias)
{
    // An empty group counts as the main one, and the name of the main group is compared without
    // regard to case.
    if (group.isEmpty() || group.compare(QStringLiteral("Основная"), Qt::CaseInsensitive) == 0)
        return alias;
    return group + u'.' + alias;
}

// ---- the field-group chooser

TLookupGroupLines LookupGroupLines(const TTblInfoBase& info, int currentSource, const QString& currentObject,
                                   const QString& currentGroupText, const TLookupCaptionOf& captionOf)
{
    struct TGroup {
        const TTblField* Field;
        QString Caption;
    };
    // The map tells keys apart by case although the sort below ignores it, so objects differing
    // only in case keep separate lines.
    std::map<QString, TGroup> groups;
    int highest = 0;
    for (int i = 0; i < info.Fields.Count(); ++i) {
        const TTblField* f = info.Fields.GetItem(i);
        // Takes only fields with a link, a group number and an object. Register links are left
        // out, so their group numbers do not raise the next free number either.
        if (f->LookupLink == 0 || f->LookupGroup == 0 || f->LookupForm.isEmpty()
            || (f->LookupSource != 0 && f->LookupSource != 2))
            continue;
        // The next free number follows the highest one and gaps are not filled: groups 2 and 5
        // give 6.
        highest = std::max(highest, int(f->LookupGroup));
        const QString key = LookupKey(f->LookupGroup, f->LookupSource, f->LookupForm);
        auto found = groups.find(key);
        if (found == groups.end()) {
            groups.emplace(key, TGroup{f, captionOf(f->LookupSource, f->LookupForm)});
            continue;
        }
        // A field that only takes a value never stands for its group.
        const TTblField* rep = found->second.Field;
        // Among the other types the highest code wins and the earlier field wins a tie: codes 4,
        // 1, 3, 3 in field order end with the first field of code 3.
        if (f->LookupLink != 4 && (rep->LookupLink == 4 || rep->LookupLink < f->LookupLink))
            found->second.Field = f;
    }
    std::vector<std::pair<QString, TGroup>> sorted(groups.begin(), groups.end());
    // Keys equal but for case keep the order the map gave them, so the list comes out the same
    // each time.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });

    TLookupGroupLines result;
    result.NextFree = highest + 1;
    result.Lines.push_back({QStringLiteral("0\t[нет группы]"), nullptr, 0, -1, QString()});
    const int currentGroup = IsDigits(currentGroupText) ? currentGroupText.toInt() : -1;
    const int kind = currentSource == 0 || currentSource == 2 ? currentSource : 1;
    int firstOfObject = -1;
    int exact = -1;
    for (const auto& [key, group] : sorted) {
        const TTblField& f = *group.Field;
        const int row = int(result.Lines.size());
        result.Lines.push_back({ChooserLine(QString::number(f.LookupGroup), f, f.LookupForm, group.Caption), &f,
                                int(f.LookupGroup), f.LookupSource, f.LookupForm});
        if (f.LookupSource == kind && f.LookupForm == currentObject) {
            if (firstOfObject < 0)
                firstOfObject = row;
            if (exact < 0 && int(f.LookupGroup) == currentGroup)
                exact = row;
        }
    }
    result.Lines.push_back(
        {QString::number(result.NextFree) + QStringLiteral("\t[новая группа]"), nullptr, result.NextFree, -1, {}});
    // Prefers the line with the same source, object and group number, then the first line of the
    // same object, then the line without a group. With object GOODS in groups 2 and 4, group text
    // "4" picks the second of them and an empty text the first.
    result.Selected = exact >= 0 ? exact : (firstOfObject >= 0 ? firstOfObject : 0);
    return result;
}

// ---- value import

bool CanAddImport(const TTblField& field)
{
    return field.ImportedLookups.Count() < kMaxImportVariants;
}

QString ImportLineText(int source, const QString& groupText, const QString& object, const QString& link)
{
    // The register shows its link alone and ignores group and object. For the other sources an
    // empty object marks a variant not yet filled in; otherwise group 3, GOODS and CODE give "3
    // GOODS.CODE".
    if (source == 1 || object.isEmpty())
        return source == 1 && !link.isEmpty() ? link : QStringLiteral("<новый>");
    return groupText + u' ' + object + u'.' + link;
}

QString ImportLineText(const TImportedLookup& lookup)
{
    return ImportLineText(lookup.Source, QString::number(lookup.GroupNo), lookup.Form, lookup.Field);
}

TImportCaptions ImportSourceCaptions(int source)
{
    if (source == 1)
        return {QStringLiteral("Формула для вычисл-я типа док.:"), QStringLiteral("Элемент массива общих мест:"),
                QStringLiteral("Реестр документов")};
    if (source == 2)
        return {QStringLiteral("Псевдоним запросной формы:"), QStringLiteral("Поле связи в запросе:"),
                QStringLiteral("Запросная форма")};
    return {QStringLiteral("Табличная форма справочника:"), QStringLiteral("Поле связи в справочнике:"),
            QStringLiteral("Табличная форма")};
}

// The reverse of ImportSourceCaptions: the first two texts must stay equal to the Source captions
// there, because any text not recognised counts as source 2.
int ImportSourceOf(const QString& sourceCaption)
{
    if (sourceCaption == QStringLiteral("Табличная форма"))
        return 0;
    if (sourceCaption == QStringLiteral("Реестр документов"))
        return 1;
    return 2;
}

void StoreImport(TImportedLookup& lookup, const TImportPageInput& in)
{
    lookup.Source = static_cast<uint8_t>(ImportSourceOf(in.SourceCaption));
    // Relies on the source stored just above. The register's formula and element are kept as
    // typed, since cutting an alias out of them could change an expression.
    if (lookup.Source == 1) {
        lookup.Field = in.LinkText;
        lookup.Form = in.ObjectText;
    } else {
        lookup.Field = AliasOfDisplayText(in.LinkText);
        lookup.Form = AliasOfDisplayText(in.ObjectText);
    }
    int digits = 0;
    while (digits < in.GroupText.size() && in.GroupText.at(digits).isDigit())
        ++digits;
    // Without leading digits the text taken is empty and the group becomes 0.
    lookup.GroupNo = static_cast<uint16_t>(in.GroupText.left(digits).toUInt());
    lookup.UseOwnLink = in.OwnLink;
    // Keeps the choice within 0..3: -1, which a list without a selection commonly gives, is stored
    // as 0.
    lookup.OnAbsent = static_cast<uint8_t>(std::clamp(in.Absent, 0, 3));
}

TImportGroupLines ImportGroupLines(const TTblInfoBase& info, int currentSource, const QString& currentObject,
                                   const QString& currentGroupText, const TLookupCaptionOf& captionOf)
{
    struct TCandidate {
        QString Key;
        QString Caption;
        const TTblField* Field;
    };
    std::vector<TCandidate> candidates;
    for (int i = 0; i < info.Fields.Count(); ++i) {
        const TTblField* f = info.Fields.GetItem(i);
        // Only links of types 1 to 3 are offered as groups to import from; a field without a link
        // or with type 4 is passed over.
        if (f->LookupLink < 1 || f->LookupLink > 3)
            continue;
        QString key;
        // Register links are grouped by their restriction text instead of a group number, and one
        // without a restriction cannot be offered. The "0" in front sorts them before groups 1 and
        // up.
        if (f->LookupSource == 1) {
            if (f->LookupRestrict.isEmpty())
                continue;
            key = QStringLiteral("0RF") + f->LookupRestrict;
        } else {
            if (f->LookupGroup == 0 || f->LookupForm.isEmpty())
                continue;
            key = LookupKey(f->LookupGroup, f->LookupSource, f->LookupForm);
        }
        // The first field with a key stands for its group, and later ones are dropped whatever
        // their type. Case is ignored here, unlike in the map of LookupGroupLines.
        const bool listed = std::any_of(candidates.begin(), candidates.end(), [&](const TCandidate& c) {
            return c.Key.compare(key, Qt::CaseInsensitive) == 0;
        });
        if (listed)
            continue;
        const QString caption = f->LookupSource == 1 ? QStringLiteral("???") : captionOf(f->LookupSource, f->LookupForm);
        candidates.push_back({key, caption, f});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const TCandidate& a, const TCandidate& b) {
        return (a.Key + a.Caption).compare(b.Key + b.Caption, Qt::CaseInsensitive) < 0;
    });
    TImportGroupLines result;
    const int currentGroup = IsDigits(currentGroupText) ? currentGroupText.toInt() : -1;
    for (const TCandidate& c : candidates) {
        const TTblField& f = *c.Field;
        const bool reg = f.LookupSource == 1;
        const QString object = reg ? f.LookupRestrict : f.LookupForm;
        // Only the first match is taken, and there is no fallback to the object alone: without an
        // exact match Selected stays -1. A register line shows 0, but it is the field's own group
        // number that is compared.
        if (result.Selected < 0 && f.LookupSource == currentSource && object == currentObject
            && int(f.LookupGroup) == currentGroup)
            result.Selected = int(result.Lines.size());
        result.Lines.push_back(
            {ChooserLine(reg ? QStringLiteral("0") : QString::number(f.LookupGroup), f, object, c.Caption), &f, c.Key});
    }
    return result;
}

QString MainLinkText(const TTblField& field)
{
    if (field.LookupLink == 0)
        return field.FieldName;
    // Indexed by the type code. Entry 0 is there only to keep the positions, as a field without a
    // link has already returned; a code above 4 gets no word.
    static const char* const words[] = {"", ", допустим подбор", ", можно игнорировать", ", строгий контроль",
                                        ", забор значения"};
    const QString word = field.LookupLink <= 4 ? QString::fromUtf8(words[field.LookupLink]) : QString();
    return field.Caption + QStringLiteral(" [") + field.FieldName + u']' + word + QStringLiteral(", группа ")
           + QString::number(field.LookupGroup) + QStringLiteral(", поле ") + field.LookupForm + u'.'
           + field.LookupField;
}

QStringList LinkedFieldLines(const TTblInfoBase& info, const TTblField& field)
{
    QStringList lines;
    const bool reg = field.LookupSource == 1;
    // Group 0 links nothing together, except for the register, where the restriction text does the
    // grouping.
    if (field.LookupGroup == 0 && !reg)
        return lines;
    if (reg && field.LookupRestrict.isEmpty())
        return lines;
    // The object of a link: the register's restriction, else the form or query.
    auto objectOf = [](const TTblField& f) { return f.LookupSource == 1 ? f.LookupRestrict : f.LookupForm; };
    const QString own = objectOf(field);
    for (int i = 0; i < info.Fields.Count(); ++i) {
        const TTblField* g = info.Fields.GetItem(i);
        // Compares addresses, so the field passed in must be the object held in info.Fields; a
        // copy would not be recognised as the field itself.
        if (g == &field)
            continue;
        QString object = objectOf(*g);
        QString link;
        bool counts = false;
        // A field with import variants is judged by them alone, and its own link is ignored. The
        // loop stops at the first variant that fits, so a field gives at most one line.
        if (g->ImportedLookups.Count() == 0) {
            counts = g->LookupSource == field.LookupSource && g->LookupLink != 0
                     && g->LookupGroup == field.LookupGroup && object == own;
            link = g->LookupField;
        } else {
            for (int k = 0; k < g->ImportedLookups.Count() && !counts; ++k) {
                const TImportedLookup* imp = g->ImportedLookups.GetItem(k);
                counts = imp->Source == field.LookupSource && imp->GroupNo == field.LookupGroup
                         && imp->Form == own;
                if (counts) {
                    object = imp->Form;
                    link = imp->Field;
                }
            }
        }
        if (counts)
            lines << g->Caption + QStringLiteral(" [") + g->FieldName + QStringLiteral("] - ") + object + u'.' + link;
    }
    return lines;
}

// ---- triggers

int RowAfterRemoval(int removedRow, int remaining)
{
    if (remaining <= 0)
        return -1;
    // The row that moved up takes the place: with 3 rows left, removing row 1 selects row 1, and
    // removing row 3, the former last, selects row 2.
    return removedRow < remaining ? removedRow : remaining - 1;
}

// The duplicate test comes first and distinguishes case. The name is raised to upper case only for
// the identifier test, and the message shows it as typed.
TTblEditCheck CheckTriggerName(const TTblInfoBase& info, const QString& name)
{
    for (int i = 0; i < info.Triggers.Count(); ++i)
        if (info.Triggers.GetItem(i)->TriggerName == name)
            return TTblEditCheck::Fail(TTblEditCheck::Information, QStringLiteral("Мастер таблиц"),
                                       QStringLiteral("Указанный тригер уже есть в списке"),
                                       TTblEditControl::None);
    // The name goes into statements: only a plain identifier is taken.
    if (!IsPlainSqlIdentifier(name.toUpper()))
        return TTblEditCheck::Fail(TTblEditCheck::Error, QStringLiteral("Мастер таблиц"),
                                   QStringLiteral("Недопустимое имя триггера: \"") + name + u'"',
                                   TTblEditControl::None);
    return TTblEditCheck::Passed();
}

// ---- the physical-table chooser

QString PresetTableName(const QString& tableName, int serverType)
{
    // Types 0 to 2 get a trimmed name with an extension, so " GOODS " of type 0 becomes
    // "GOODS.DB". For other types the name is returned unchanged, blanks included.
    if (serverType == 0)
        return TrimText(tableName) + QStringLiteral(".DB");
    if (serverType == 1 || serverType == 2)
        return TrimText(tableName) + QStringLiteral(".DBF");
    return tableName;
}

int ProposedFieldAction(const TTblInfoBase& info)
{
    return info.Fields.Count() > 0 ? 0 : 2;
}

TChosenTable ChosenTableName(const QString& chosen, bool standardAlias)
{
    const int dot = chosen.indexOf(u'.');
    // On a server a dot may separate owner and table, so there the name stays whole and the type
    // is left alone. On a desktop database "goods.dbf" gives "goods" with type 1, and another
    // extension gives type 0.
    if (!standardAlias || dot < 0)
        return {chosen, -1};
    const QString extension = chosen.mid(dot);
    return {chosen.left(dot), extension.compare(QLatin1String(".DBF"), Qt::CaseInsensitive) == 0 ? 1 : 0};
}

void ApplyTableColumns(TTblInfoBase& info, const TTblInfoBase& columns, int fieldAction)
{
    if (fieldAction == 0)
        return;
    // Clearing comes before columns is read, so info and columns must be different objects. The
    // loop after it serves both actions.
    if (fieldAction == 2)
        info.Fields.Clear();
    for (int i = 0; i < columns.Fields.Count(); ++i) {
        const TTblField* column = columns.Fields.GetItem(i);
        // Searches the list as it grows, so a column name occurring twice is added once, even
        // after a clear.
        if (info.FindField(column->FieldName))
            continue;
        info.Fields.Add()->Assign(*column);
    }
}
