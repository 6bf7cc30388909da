/*
 * Gives a condition dialog a working copy of a condition group, checks the values typed into it
 * and keeps named schemes of conditions in a configuration-base file. Fill copies the target into
 * Work; the item methods and the loading of schemes then change Work alone, and Confirm copies it
 * back once its checks pass. ActiveCount, SchemeIndex and FilterMode run beside Work and must be
 * kept in step with it. Items are stored and read through WriteScheme and ReadScheme, which have
 * to agree on keys and property numbers. Fill must come before ReadSchemes, which looks up the
 * target's name.
 */
#include "filters/CondDialog.h"

#include "filters/CondMatch.h"
#include "filters/CondText.h"

#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "dataset/FieldOrigins.h"

namespace {

const QString kSchemeProps = QStringLiteral("__PROP_GROUP");

// The section path of an open base (made when missing with create); raises
// when it cannot be made.
int OpenSection(TCustomConfigBase& base, const QString& section, bool create)
{
    const int part = base.OpenPath(-1, section, false, create);
    // Only a creating call raises on failure. With create false the handle goes back as it is and
    // the caller has to test it, as ImportSchemes does with IsValid.
    if (create)
        RequireHandle(part, QStringLiteral("оглавление"), section);
    return part;
}

// The part above a section that ends with "<last>\", and that last name.
QString ParentPath(const QString& section, QString& last)
{
    QString path = section;
    if (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    // The separator stays with the parent: "Forms\Filter\" gives last "Filter" and the path
    // "Forms\". When no separator is left, as for "Filter\", cut is -1, so last takes the whole
    // name and the path is empty.
    const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
    last = path.mid(cut + 1);
    return cut < 0 ? QString() : path.left(cut + 1);
}

// Writes a group as a scheme of stored form 1: the group properties the
// caller gives, then one collection per active item.
void WriteScheme(TCustomConfigBase& base, int section, const QString& name, const TCondGroup& group,
                 const std::function<void(TCfgProps&)>& props, bool withItems)
{
    TCfgHandle part(base, base.OpenPart(section, name, true), false);
    RequireHandle(part.Get(), QStringLiteral("оглавление"), name);
    {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), kSchemeProps, true), true);
        RequireHandle(coll.Get(), QStringLiteral("коллекцию"), kSchemeProps);
        TCfgProps p(base, coll.Get());
        props(p);
        p.WBool(5, true);
    }
    // The way out for SetDefault, which rewrites the properties above and touches no item
    // collection.
    if (!withItems)
        return;
    for (const auto& item : group) {
        // ReadScheme takes a missing collection as a switched-off item, so an item that is off is
        // stored by removing its collection. Otherwise the condition saved earlier would come back
        // on the next load.
        if (!item->IsActive()) {
            base.DeleteCollection(part.Get(), item->FieldNames);
            continue;
        }
        TCfgHandle coll(base, base.OpenCollection(part.Get(), item->FieldNames, true), true);
        RequireHandle(coll.Get(), QStringLiteral("коллекцию"), item->FieldNames);
        TCfgProps p(base, coll.Get());
        item->WriteStored(p);
    }
}

// Reads a scheme's items into a group (stored form 1), keyed by field names
// or, in the older form, by number; properties 1 and 2 to the caller.
void ReadScheme(TCustomConfigBase& base, int part, TCondGroup& group, const std::function<void(TCfgProps&)>& props)
{
    // Starts false, so a scheme without the property collection is read in the older form. An item
    // with Id 3 and FieldNames "CODE" is then sought under "3", and under "CODE" once property 5
    // has been read as true.
    bool byNames = false;
    {
        TCfgHandle coll(base, base.OpenCollection(part, kSchemeProps, false), true);
        if (coll.IsValid()) {
            TCfgProps p(base, coll.Get());
            props(p);
            p.Bool(5, byNames);
        }
    }
    // The group decides what is read: its items must already be there, and a stored collection
    // that matches none of them is ignored. That is why ImportSchemes copies Work into each new
    // group before reading.
    for (const auto& item : group) {
        const QString key = byNames ? item->FieldNames : QString::number(item->Id);
        TCfgHandle coll(base, base.OpenCollection(part, key, false), true);
        if (!coll.IsValid()) {
            item->Operator = coNone;
            continue;
        }
        TCfgProps p(base, coll.Get());
        item->ReadStored(p);
    }
}

int ActiveItems(const TCondGroup& group)
{
    int n = 0;
    for (const auto& item : group)
        n += item->IsActive() ? 1 : 0;
    return n;
}

} // namespace

const std::array<TCondOperatorRow, 14>& CondOperatorRows()
{
    // A row's position has to equal its code, since NextOperatorRow and RowEnabled index the table
    // by code. Row 2 stays as an empty place holder for the same reason.
    static const std::array<TCondOperatorRow, 14> rows{{
        {0, "rbtnEQ", "Равно", true, false},
        {1, "rbtnEQ2", "Буквально равно", true, true},
        {2, "", "", false, false},
        {3, "rbtnGT", "Больше", true, false},
        {4, "rbtnLT", "Меньше", true, false},
        {5, "rbtnGE", "Больше или равно", true, false},
        {6, "rbtnLE", "Меньше или равно", true, false},
        {7, "rbtnSUBS", "Входит в строку", true, true},
        {8, "rbtnINCL", "Включает в себя", true, true},
        {9, "rbtnBW", "Начинается с", true, true},
        {10, "rbtnEW", "Кончается на", true, true},
        {11, "rbtnLIKE", "Похоже на", true, true},
        {12, "rbtnRANGE", "В диапазоне от", true, false},
        {13, "rbtnNOCOND", "Нет условий", false, false},
    }};
    return rows;
}

// SetOperator goes by this answer when it decides whether extra values and the negation survive a
// change of operator. coNotEqual is not named here because SetOperator has already turned it into
// a negated coEqual.
bool IsMultiValueOperator(int code)
{
    return code == coEqual || code == coLiteralEqual || (code >= coIn && code <= coRange);
}

int NextOperatorRow(int code, bool down, bool textRowsAllowed)
{
    const auto& rows = CondOperatorRows();
    int c = code;
    for (int guard = 0; guard < 14; ++guard) {
        // Adding 13 modulo 14 is one step back without a negative remainder: Up from 0 gives 13,
        // and Down from 13 gives 0. With text rows not allowed, Down from 0 passes over 1 and 2
        // and stops at 3.
        c = down ? (c + 1) % 14 : (c + 13) % 14;
        if (c == coNotEqual)
            continue;
        if (rows[size_t(c)].TextOnly && !textRowsAllowed)
            continue;
        return c;
    }
    return code;
}

QString DateMaskOf(const QString& mask)
{
    QString m = mask;
    // Index of the last character that is neither 0 nor 9, so the current run of digit places
    // starts right after it; -1 while there is none.
    qsizetype remembered = -1;
    for (qsizetype i = 0; i < m.size(); ++i) {
        const QChar ch = m.at(i);
        // A colon marks a time unless a backslash stands before it. The cut takes the digit places
        // before the colon and at most two after it. In "99.99.9999 99:99:99" remembered is 10, so
        // the first colon removes "99:99" and leaves "99.99.9999 :99"; the second removes ":99",
        // and the final trim drops the space.
        if (ch == u':' && (i == 0 || m.at(i - 1) != u'\\')) {
            qsizetype end = i + 1;
            for (int k = 0; k < 2 && end < m.size() && (m.at(end) == u'0' || m.at(end) == u'9'); ++k)
                ++end;
            m.remove(remembered + 1, end - remembered - 1);
            // The text has shrunk, so the scan resumes right after the remembered character; the
            // loop's increment turns -1 into 0.
            i = remembered;
            continue;
        }
        if (ch != u'0' && ch != u'9')
            remembered = i;
    }
    return m.trimmed();
}

QString DateEditMask(const QString& fieldMask)
{
    if (!fieldMask.isEmpty())
        return DateMaskOf(fieldMask);
    // The short date format decides the year places: "dd.mm.yyyy" gives four of them, a format
    // without "yyyy" gives two.
    return FormatSettings().ShortDateFormat.contains(QStringLiteral("yyyy")) ? QStringLiteral("##.##.####")
                                                                             : QStringLiteral("##.##.##");
}

bool ApplyValueText(const QString& text, uint8_t valueKind, bool literalRowEnabled, const QString& emptyMaskText,
                    TParam& holder, QString* normalized)
{
    // With the literal row on, spaces are a value of their own: a single space in a text item is
    // stored, while with the row off the same text clears the holder.
    const bool empty = literalRowEnabled ? text.isEmpty() : text.trimmed().isEmpty();
    if (empty) {
        TValueItem::SetText(holder, QString());
        return true;
    }
    QString value = text;
    bool ok = true;
    if (valueKind == vkDate) {
        // Text equal to emptyMaskText means that no date was entered, so it clears the holder
        // instead of failing the conversion below.
        if (text == emptyMaskText) {
            TValueItem::SetText(holder, QString());
            return true;
        }
        TDateTime date = 0;
        ok = TryStrToDateTime(text.trimmed(), date);
        if (ok) {
            // DateToStr leaves out a time typed along with the date, so the holder and normalized
            // both get the date alone.
            value = DateToStr(date);
            if (normalized)
                *normalized = value;
        }
    } else if (valueKind == vkNumber) {
        double number = 0;
        // The parsed number serves only as a test; the holder receives the text as typed.
        ok = TryStrToFloat(text.trimmed(), number);
    }
    if (!ok) {
        ShowMessageBox(QStringLiteral("Недопустимое значение"), QStringLiteral("Ошибка"), MB_OK | MB_ICONHAND);
        return false;
    }
    TValueItem::SetText(holder, value);
    return true;
}

// ---------------------------------------------------------------- the copy

void TCondDialog::Fill(TCondGroup& target, bool fillAnew)
{
    Target = &target;
    // A group named by no scheme (a table form's own conditions) is called
    // by what the dialog does, as a data set's own groups are named.
    Caption = !target.Name.isEmpty() ? target.Name
              : FilterDialog         ? QStringLiteral("Фильтр")
                                     : QStringLiteral("Поиск");
    OwnWork = std::make_unique<TCondGroup>(target.Name, 0xFFFFFF, true, 0, true, false);
    Work = OwnWork.get();
    Work->Assign(target);
    // Runs backwards because a deletion shifts the items behind it. Only an item's first field is
    // looked at, and an item without fields stays.
    for (int i = Work->Count() - 1; i >= 0; --i) {
        const TCondItem* item = Work->GetItem(i);
        const TField* field = item->FieldCount > 0 ? item->Fields[0] : nullptr;
        if (field && FieldOriginOf(field) == TFieldOrigin::ClientComputed)
            Work->Delete(i);
    }
    // Only the operator and the negation are reset. The values stay in the copy and are there
    // again when the user picks an operator.
    if (fillAnew)
        for (const auto& item : *Work) {
            item->Operator = coNone;
            item->Negated = false;
        }
    CountActive();
}

// A full recount, for when items have been copied or removed in bulk. SetOperator and CommitItem
// adjust the number by one instead, so they depend on it being right beforehand.
void TCondDialog::CountActive()
{
    ActiveCount = Work ? ActiveItems(*Work) : 0;
}

void TCondDialog::ReadSchemes()
{
    // Reset before the base is opened, so a file that does not open leaves an empty list and no
    // selection.
    Schemes.clear();
    SchemeIndex = -1;
    TConfigBase base;
    TCfgBaseOpen open(base, FileName, true, QString());
    if (!open)
        return;
    TCfgHandle section(base, OpenSection(base, Section, true), false);
    for (const auto& [name, isPart] : ListChildNames(base, section.Get()))
        if (isPart)
            Schemes << name;
    if (!Target || Target->Name.isEmpty())
        return;
    // Case is ignored in the match, and SchemeIndex then points at the spelling held in the base,
    // which may differ from the target's.
    for (int i = 0; i < Schemes.size(); ++i)
        if (Schemes[i].compare(Target->Name, Qt::CaseInsensitive) == 0) {
            SchemeIndex = i;
            break;
        }
    if (SchemeIndex < 0)
        return;
    TCfgHandle part(base, base.OpenPart(section.Get(), Schemes[SchemeIndex], true), false);
    // Only the default mark is taken from the scheme. Its conditions are not loaded, since Work
    // already holds the target's, which may differ from the stored ones.
    if (FilterDialog && part.IsValid()) {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), kSchemeProps, false), true);
        if (coll.IsValid()) {
            TCfgProps p(base, coll.Get());
            p.Bool(1, DefaultScheme);
        }
    }
}

// ---------------------------------------------------------------- an item

bool TCondDialog::RowEnabled(const TCondItem& item, int code, bool itemOff) const
{
    const auto& row = CondOperatorRows()[size_t(code)];
    if (!row.RadioName[0])
        return false;
    // With itemOff just the coNone row remains. Otherwise a text-only row also needs a text item
    // and NoTextOps unset: a vkNumber item is offered "Больше" but not "Начинается с".
    if (itemOff && code != coNone)
        return false;
    return !(row.TextOnly && (item.ValueKind != vkText || NoTextOps));
}

void TCondDialog::SetOperator(TCondItem& item, int code)
{
    int op = code;
    bool negated = item.Negated;
    // The table has no button for coNotEqual, so it is kept as coEqual with the negation set.
    if (op == coNotEqual) {
        op = coEqual;
        negated = true;
    }
    // Compares with the old operator, so it has to run before the assignment below. The count
    // moves only when the item crosses coNone: coNone to coEqual adds one, coEqual to coGreater
    // changes nothing.
    if (op != item.Operator) {
        if (item.Operator == coNone)
            ++ActiveCount;
        else if (op == coNone)
            --ActiveCount;
    }
    item.Operator = uint8_t(op);
    if (!IsMultiValueOperator(op)) {
        negated = false;
        // Values are removed from the end, so the first one survives: 5, 7, 9 becomes 5.
        while (item.Values.Count() > 1)
            item.Values.Delete(item.Values.Count() - 1);
    }
    // CommitItem keeps an entry that has either end, so a range end left over from coRange would
    // hold on to an entry whose value is empty.
    if (op != coRange)
        for (const auto& v : item.Values)
            TValueItem::SetText(v->RangeEnd, QString());
    item.Negated = negated;
}

void TCondDialog::CommitItem(TCondItem& item)
{
    if (!item.IsActive())
        return;
    // An item with no values at all starts as incomplete, so it reaches the switch-off at the end.
    bool complete = item.Values.Count() > 0;
    for (const auto& v : item.Values)
        if (v->Value.IsNull() || (item.Operator == coRange && v->RangeEnd.IsNull()))
            complete = false;
    if (complete)
        return;
    for (int i = item.Values.Count() - 1; i >= 0; --i) {
        const TValueItem* v = item.Values.GetItem(i);
        // An entry goes only when both its ends are missing. For coRange with the entries (5,
        // none) and (none, none) the second is removed, while the first stays half filled and the
        // item stays on.
        if (v->Value.IsNull() && v->RangeEnd.IsNull())
            item.Values.Delete(i);
    }
    if (item.Values.Count() == 0) {
        item.Operator = coNone;
        item.Negated = false;
        --ActiveCount;
    }
}

void TCondDialog::ClearAll()
{
    for (const auto& item : *Work) {
        item->Operator = coNone;
        item->Negated = false;
        item->Values.Clear();
    }
    ActiveCount = 0;
    // Lets go of the scheme as well: SelectedScheme is then empty, and SetDefault writes nothing
    // until a scheme is selected again.
    SchemeIndex = -1;
}

// ---------------------------------------------------------------- schemes

void TCondDialog::LoadScheme(const QString& name, const QString& fileName, const QString& section,
                             int32_t& activeCount, bool& defaultScheme, bool filterProps, TCondGroup& group)
{
    TConfigBase base;
    TCfgBaseOpen open(base, fileName, true, QString());
    if (!open)
        throw EConfigBase(QStringLiteral("Не удалось открыть '") + fileName + QLatin1Char('\''));
    TCfgHandle sectionPart(base, OpenSection(base, section, true), false);
    // A name the section does not have is made here as an empty part, which ReadScheme then reads
    // as every item being off.
    TCfgHandle part(base, base.OpenPart(sectionPart.Get(), name, true), false);
    RequireHandle(part.Get(), QStringLiteral("оглавление"), name);
    // Both defaults are set before reading because the callback runs only if the scheme has its
    // property collection, and takes nothing from it when filterProps is false.
    defaultScheme = false;
    group.FilterMode = 0;
    ReadScheme(base, part.Get(), group, [&](TCfgProps& p) {
        if (filterProps) {
            p.Bool(1, defaultScheme);
            p.Long(2, group.FilterMode);
        }
    });
    activeCount = ActiveItems(group);
}

void TCondDialog::SelSchema(int index)
{
    if (index < 0 || index >= Schemes.size())
        return;
    SchemeIndex = index;
    // ActiveCount and DefaultScheme go in by reference, so they are refreshed together with Work.
    // Outside a filter dialog the stored mode is not read and FilterMode ends up 0.
    LoadScheme(Schemes[index], FileName, Section, ActiveCount, DefaultScheme, FilterDialog, *Work);
    FilterMode = Work->FilterMode;
}

void TCondDialog::SaveScheme(const QString& name, bool withItems)
{
    TConfigBase base;
    TCfgBaseOpen open(base, FileName, true, QString());
    if (!open)
        throw EConfigBase(QStringLiteral("Не удалось открыть '") + FileName + QLatin1Char('\''));
    TCfgHandle section(base, OpenSection(base, Section, true), false);
    if (FilterDialog && withItems && SchemeIndex < 0) {
        // A scheme saved anew under an existing name keeps its mark.
        TCfgHandle part(base, base.OpenPart(section.Get(), name, false), false);
        if (part.IsValid()) {
            TCfgHandle coll(base, base.OpenCollection(part.Get(), kSchemeProps, false), true);
            if (coll.IsValid()) {
                TCfgProps p(base, coll.Get());
                p.Bool(1, DefaultScheme);
            }
        }
    }
    // Properties 1 and 2 belong to filter schemes only. With withItems false the stored mode is
    // left alone too, so changes made to Work but not yet saved do not slip into the base with the
    // mark.
    WriteScheme(base, section.Get(), name, *Work, [&](TCfgProps& p) {
        if (!FilterDialog)
            return;
        p.WBool(1, DefaultScheme);
        if (withItems)
            p.WLong(2, FilterMode);
    }, withItems);
    // One scheme of a section at most is the default, so giving the mark to this one takes it from
    // the others.
    if (FilterDialog && DefaultScheme)
        for (const auto& [other, isPart] : ListChildNames(base, section.Get())) {
            // The store finds parts whatever the case: the scheme just written
            // under another case is this one and keeps its mark.
            if (!isPart || other.compare(name, Qt::CaseInsensitive) == 0)
                continue;
            TCfgHandle part(base, base.OpenPart(section.Get(), other, true), false);
            TCfgHandle coll(base, base.OpenCollection(part.Get(), kSchemeProps, true), true);
            RequireHandle(coll.Get(), QStringLiteral("коллекцию"), kSchemeProps);
            TCfgProps(base, coll.Get()).WBool(1, false);
        }
    // Closed by hand, the handle before its base, so that a save that fails raises before the list
    // and the selection are changed.
    section.Close();
    base.Close();
    int found = -1;
    for (int i = 0; i < Schemes.size(); ++i)
        if (Schemes[i].compare(name, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    // A name that differs from a listed one only in case selects that entry with its old spelling,
    // so the list gets no duplicate.
    if (found < 0) {
        Schemes << name;
        found = int(Schemes.size()) - 1;
    }
    SchemeIndex = found;
}

void TCondDialog::DeleteScheme()
{
    if (SchemeIndex < 0)
        return;
    {
        TConfigBase base;
        TCfgBaseOpen open(base, FileName, true, QString());
        if (!open)
            throw EConfigBase(QStringLiteral("Не удалось открыть '") + FileName + QLatin1Char('\''));
        TCfgHandle section(base, OpenSection(base, Section, true), false);
        base.DeletePart(section.Get(), Schemes[SchemeIndex]);
        section.Close();
        base.Close();
    }
    // Comes after the base is closed, so a failed save keeps the scheme in the list, and before
    // ClearAll, which resets SchemeIndex.
    Schemes.removeAt(SchemeIndex);
    ClearAll();
    DefaultScheme = false;
}

void TCondDialog::SetDefault(bool on)
{
    DefaultScheme = on;
    // Without a selected scheme the mark stays in the dialog only and nothing is written.
    if (SchemeIndex >= 0)
        SaveScheme(Schemes[SchemeIndex], false);
}

// Compares the path text alone, ignoring case, and opens no file. ImportSchemes does not ask this
// itself, so the check has to be made before calling it.
bool TCondDialog::IsOwnConfig(const QString& file)
{
    return file.compare(ResolveDatFileName(QStringLiteral("Config.dat")), Qt::CaseInsensitive) == 0;
}

int TCondDialog::ImportSchemes(const QString& file)
{
    // The source schemes read whole first, so that the own section is
    // replaced in one save only once they are all there.
    struct TImported {
        QString Name;
        std::unique_ptr<TCondGroup> Group;
    };
    std::vector<TImported> imported;
    {
        TConfigBase source;
        TCfgBaseOpen open(source, file, false, QString());
        if (!open)
            return 1;
        // Looked up without creating, so a source file that lacks the section is not given one.
        TCfgHandle section(source, OpenSection(source, Section, false), false);
        std::vector<QString> names;
        if (section.IsValid())
            for (const auto& [name, isPart] : ListChildNames(source, section.Get()))
                if (isPart)
                    names.push_back(name);
        if (names.empty()) {
            ShowMessageBox(QStringLiteral("В файле ") + file +
                               QStringLiteral(" отсутствует раздел настроек фильтра, соответствующий выбранной "
                                              "табличной форме."),
                           QString(), MB_OK);
            return 1;
        }
        // Asked before the own base is opened, so any answer but yes leaves the stored schemes and
        // Work as they are.
        if (ShowMessageBox(QStringLiteral("Сейчас будут загружены и записаны в конфигурационный\nфайл новые "
                                          "настройки установки фильтра.\nСтарые настройки установки фильтра будут "
                                          "удалены.\nЗагрузить новые настройки установки фильтра ?"),
                           QStringLiteral("Внимание"), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 2;
        for (const QString& name : names) {
            auto group = std::make_unique<TCondGroup>(name);
            group->Assign(*Work);
            group->Name = name;
            TCfgHandle part(source, source.OpenPart(section.Get(), name, false), false);
            if (part.IsValid())
                ReadScheme(source, part.Get(), *group, [&](TCfgProps& p) {
                    p.Bool(1, group->DefaultScheme);
                    p.Long(2, group->FilterMode);
                });
            imported.push_back({name, std::move(group)});
        }
    }
    {
        TConfigBase base;
        TCfgBaseOpen open(base, FileName, true, QString());
        if (!open)
            throw EConfigBase(QStringLiteral("Не удалось открыть '") + FileName + QLatin1Char('\''));
        QString last;
        const QString parentPath = ParentPath(Section, last);
        {
            // The whole section is deleted, so old schemes whose names the source does not have go
            // as well. The parent handle is confined to this block, ahead of the section being
            // made again below.
            TCfgHandle parent(base, OpenSection(base, parentPath, true), false);
            base.DeletePart(parent.Get(), last);
        }
        TCfgHandle section(base, OpenSection(base, Section, true), false);
        for (const auto& s : imported)
            WriteScheme(base, section.Get(), s.Name, *s.Group, [&](TCfgProps& p) {
                p.WBool(1, s.Group->DefaultScheme);
                p.WLong(2, s.Group->FilterMode);
            }, true);
        section.Close();
        // A save that fails here raises and leaves the old schemes.
        base.Close();
    }
    Schemes.clear();
    for (const auto& s : imported)
        Schemes << s.Name;
    SchemeIndex = -1;
    // At least one name was found above, so index 0 exists. Selecting it replaces Work with the
    // first scheme, read back from the file just written.
    SelSchema(0);
    return 0;
}

void TCondDialog::SyncOnlyForSelect()
{
    if (!OnlyForSelectVisible)
        return;
    // Takes the mode held by Work and sets the dialog's own. If Work can be built as SQL and has
    // mode 0, OnlyForSelect becomes true and FilterMode 2; with mode 1, or when no SQL can be
    // built, they become false and 1.
    OnlyForSelect = Work->CanBuildSql() && Work->FilterMode != 1;
    FilterMode = OnlyForSelect ? 2 : 1;
}

// ---------------------------------------------------------------- OK

bool TCondDialog::Confirm(int& result)
{
    if (const QString reason = FilterMode == 2 ? Work->ClientReason() : QString(); !reason.isEmpty()) {
        ShowMessageBox(reason + QStringLiteral("\nДля такого фильтра невозможно обеспечить\nрежим 'Учитывать фильтр "
                                               "только при выборке'"),
                       QStringLiteral("Ошибка"), MB_OK | MB_ICONHAND);
        return false;
    }
    // The item on display has not been left yet, so its clean-up happens here, before
    // RefusedValueText and OnCheck see the group.
    if (TCondItem* item = Work->GetItem(ItemIndex))
        CommitItem(*item);
    if (const QString why = RefusedValueText(*Work); !why.isEmpty()) {
        ShowMessageBox(why, QStringLiteral("Ошибка"), MB_OK | MB_ICONHAND);
        return false;
    }
    if (OnCheck) {
        // 0 keeps the dialog open, 2 closes it as cancelled with the target unchanged, and any
        // other answer goes on to the copy below.
        const int answer = OnCheck(*Work);
        if (answer == 0)
            return false;
        if (answer == 2) {
            result = 2;
            return true;
        }
    }
    // The target is changed only from here on. Mode and name are set after Assign because the
    // dialog keeps its own: SyncOnlyForSelect changes FilterMode here and not in Work, and the
    // name is that of the selected scheme, empty when there is none.
    Target->Assign(*Work);
    Target->FilterMode = FilterMode;
    Target->Name = SelectedScheme();
    result = 1;
    return true;
}
