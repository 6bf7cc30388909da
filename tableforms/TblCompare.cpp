/*
 * Compares two table descriptions and builds a text protocol of their differences, which can then
 * be shown in a window. TTblComparer walks the general properties, the fields and the indexes in
 * that order and hands each difference to a TProtocolWriter. The writer puts an object's header in
 * front of its first difference and marks a section that had none. Title, comparer and writer
 * append to one shared list, so the order of calls is the order of the text. The window's answer
 * comes back to the caller as a code.
 */
#include "tableforms/TblCompare.h"

#include "tableforms/CompareWriter.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "tableforms/FieldTypeNames.h"
#include "tables/TblEditCaptions.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

#include <QCoreApplication>

#include <exception>

namespace {

const QString& kArrows = kCmpArrows;
const QString& kAbsent = kCmpAbsent;

QString OptionalText(const QString& text, bool present = true) { return ValueOrNoneText(text, present); }

QString OfThree(int value, const QString& a, const QString& b, const QString& c, const QString& other)
{
    switch (value) {
    case 0: return a;
    case 1: return b;
    case 2: return c;
    default: return other;
    }
}

QString AbsentAction(int value)
{
    switch (value) {
    case 0: return QStringLiteral("Заполнить поле значением, зависимые без изменений");
    case 1: return QStringLiteral("Заполнить поле значением, очистить зависимые");
    case 2: return QStringLiteral("Не изменять поле, зависимые без изменений");
    case 3: return QStringLiteral("Очистить поле, очистить зависимые");
    default: return QStringLiteral("???");
    }
}

// Serves one run. It keeps references to both descriptions and writes into the caller's list, so
// all three must outlive it. The captions in C are held by value because Lookup rewrites them for
// the lookup source at hand.
class TTblComparer {
public:
    TTblComparer(const TTblInfo& left, const TTblInfo& right, QStringList& lines)
        : L(left), R(right), W(lines), C(TblEditCaptions())
    {
    }

    void Run(const QString& leftFile, const QString& rightFile, QStringList& lines)
    {
        // The title goes straight into the list: a line sent through the writer would count as a
        // difference.
        Title(leftFile, rightFile, lines);
        General();
        Fields();
        Indexes();
        // Section closes the section before it, so the last one needs this explicit end to get its
        // mark when nothing differed.
        W.EndSection();
    }
    bool Differences() const { return W.Differences; }

private:
    const TTblInfo& L;
    const TTblInfo& R;
    TProtocolWriter W;
    TTblEditCaptions C;

    void Title(const QString& leftFile, const QString& rightFile, QStringList& lines)
    {
        WriteComparisonTitle(lines, QStringLiteral("таблицы"), QStringLiteral("таблиц"),
                             {L.Alias, L.Caption, R.Alias, R.Caption, leftFile, rightFile});
    }

    // The mode is an index into the captions of the radio group, and the range test covers modes
    // without a caption.
    QString HistoryMode(int mode) const
    {
        return mode >= 0 && mode < C.HistoryRegimItems.size() ? C.HistoryRegimItems.at(mode) : QStringLiteral("???");
    }

    void General()
    {
        W.Section(1, C.TblSheet);
        W.Text(C.TblDescLabel, L.Caption, R.Caption);
        W.Text(C.TblTypeLabel, L.TableType, R.TableType);
        W.Text(C.Label1, L.DbAlias, R.DbAlias);
        W.Text(C.Label2, L.TableName, R.TableName);
        W.Flag(C.cbCreateTable, L.AutoCreate, R.AutoCreate);
        W.Text(C.AliasTblHistoryLabel, L.HistoryAlias, R.HistoryAlias);
        W.Text(C.FieldRealUniqLabel, L.HistoryKeyFields, R.HistoryKeyFields);
        if (L.HistoryMode != R.HistoryMode)
            W.Diff(FormatProtocolLabel(C.HistoryRegimRadioGroup), HistoryMode(L.HistoryMode),
                   HistoryMode(R.HistoryMode));
        W.Text(C.FieldDateHistoryLabel, L.HistoryDateField, R.HistoryDateField);
    }

    // The alias decides first and the field name is the fallback. A field F1 with alias A on one
    // side and alias B on the other is thus paired when A is unknown there, and Field reports the
    // changed alias instead of one field lost and one added. The base class is named because the
    // call is meant for its FindField, not the one of TTblInfo.
    static TTblField* Partner(const TTblInfo& other, const TTblField& field)
    {
        if (TTblField* byAlias = other.FindField(field.Alias))
            return byAlias;
        return other.TTblInfoBase::FindField(field.FieldName);
    }

    static QString FieldHeader(const TTblField& f)
    {
        return QStringLiteral("Поле с псевдонимом ") + f.Alias + QStringLiteral(" (") + f.Caption + QStringLiteral("):");
    }

    // Two stored markers, each enclosed in tabs, are replaced by the captions of the matching
    // options. An enabled but empty default reads "<пусто>", which keeps it apart from a disabled
    // one: with HasDefault false the result is "<нет>" whatever the text holds.
    QString DefaultValue(const TTblField& f) const
    {
        QString text = f.DefaultValue;
        if (text == QStringLiteral("\t<дата>\t")) {
            text = C.FldIsDefDateRbtn;
            if (f.SubType == 136)
                text.replace(QStringLiteral("дата"), QStringLiteral("RGUID"));
        } else if (text == QStringLiteral("\t<пользователь>\t")) {
            text = C.FldIsDefUserRbtn;
        } else if (text.isEmpty()) {
            text = QStringLiteral("<пусто>");
        }
        return OptionalText(text, f.HasDefault);
    }

    QString Uniqueness(int mode) const
    {
        return OfThree(mode, C.FldUniqNoneRbtn, C.FldUniqYesRbtn, C.FldUniqWarnRbtn, QStringLiteral("???"));
    }

    QString Source(int source) const { return OfThree(source, C.TFormRBtn, C.ReeRBtn, C.QFormRBtn, QString()); }

    QString Sub(const QString& group, const QString& caption) const { return group + QStringLiteral(" - ") + caption; }

    // For texts that may run long: label, left value and right value each get lines of their own.
    void LongOptional(const QString& caption, const QString& left, const QString& right)
    {
        if (TextsDiffer(left, right))
            W.LongDiff(FormatProtocolLabel(caption), OptionalText(left), OptionalText(right));
    }

    // Expects two fields already paired by Partner. Properties that depend on a switch are
    // compared once the switch itself agrees; when it differs, that one line stands for the whole
    // group.
    void Field(const TTblField& l, const TTblField& r)
    {
        W.Text(C.FldAliasLabel, l.Alias, r.Alias);
        W.Text(C.FieldNameLabel, l.FieldName, r.FieldName);
        W.Text(C.FldDescLabel, l.Caption, r.Caption);
        W.Text(C.lbGroup, l.AccountGroup, r.AccountGroup);
        if (TextsDiffer(l.Place, r.Place))
            W.Diff(QStringLiteral("Элемент массива общих мест: "), OptionalText(l.Place), OptionalText(r.Place));
        // As with the other coded values here, the codes are compared and the names serve for
        // display.
        if (l.FieldType != r.FieldType)
            W.Diff(FormatProtocolLabel(C.FldTypeLabel), GetFieldTypeName(l.FieldType), GetFieldTypeName(r.FieldType));
        if (l.SubType != r.SubType)
            W.Diff(FormatProtocolLabel(C.FldSubTypeLabel), GetFieldSubtypeName(l.SubType),
                   GetFieldSubtypeName(r.SubType));
        W.Number(FormatProtocolLabel(C.FldLenLabel), l.Length, r.Length);
        W.Number(FormatProtocolLabel(C.FldDecLabel), l.Decimals, r.Decimals);
        W.Flag(C.cbMemoField, l.IsMemo(), r.IsMemo());
        if (l.NotNull != r.NotNull) {
            auto null = [](bool notNull) { return notNull ? QStringLiteral("не допустимо") : QStringLiteral("допустимо"); };
            W.Diff(FormatProtocolLabel(C.FldNullLabel), null(l.NotNull), null(r.NotNull));
        }
        // A list left over in a description that has it switched off is ignored. The lists are
        // compared exactly, blanks at the ends included, and the side without a list is shown as
        // "<нет>".
        if ((l.HasValueList || r.HasValueList) && (l.HasValueList != r.HasValueList || l.ValueList != r.ValueList))
            W.LongDiff(FormatProtocolLabel(C.FldValListGrBox), OptionalText(l.ValueList, l.HasValueList),
                       OptionalText(r.ValueList, r.HasValueList));
        // The same rule as for value lists: switched off on both sides means equal, whatever the
        // texts hold.
        if ((l.HasDefault || r.HasDefault) && (l.HasDefault != r.HasDefault || l.DefaultValue != r.DefaultValue))
            W.Diff(FormatProtocolLabel(C.FldDefaultValGrBox), DefaultValue(l), DefaultValue(r));
        // With a default on one side alone, the line above has already reported it.
        if (l.HasDefault && r.HasDefault)
            W.Flag(C.FldDefaultValGrBox + C.cbChangedVal, l.DefaultOnChange, r.DefaultOnChange);
        // Different modes are reported alone. Equal modes lead to the message and the trim flag,
        // even when both modes are 0.
        if (l.UniqueCheck != r.UniqueCheck) {
            W.Diff(FormatProtocolLabel(C.FldUniqGrBox), Uniqueness(l.UniqueCheck), Uniqueness(r.UniqueCheck));
        } else {
            LongOptional(Sub(C.FldUniqGrBox, C.UniqErrorMsgLabel), l.UniqueMessage, r.UniqueMessage);
            W.Flag(Sub(C.FldUniqGrBox, C.cbUseTrim), l.UniqueTrim, r.UniqueTrim);
        }
        // The limits and the message are compared when the check is on in both descriptions; with
        // both off nothing is written.
        if (l.RangeCheck != r.RangeCheck) {
            W.Flag(C.FldRangeGrBox, l.RangeCheck, r.RangeCheck);
        } else if (l.RangeCheck) {
            if (TextsDiffer(l.RangeFrom, r.RangeFrom))
                W.Diff(FormatProtocolLabel(Sub(C.FldRangeGrBox, C.FldRangeBeginLabel)), OptionalText(l.RangeFrom),
                       OptionalText(r.RangeFrom));
            if (TextsDiffer(l.RangeTo, r.RangeTo))
                W.Diff(FormatProtocolLabel(Sub(C.FldRangeGrBox, C.FldRangeEndLabel)), OptionalText(l.RangeTo),
                       OptionalText(r.RangeTo));
            LongOptional(Sub(C.FldRangeGrBox, C.RangeCheckErrorMsgLabel), l.RangeMessage, r.RangeMessage);
        }
        // Unlike the range check, the expression and the message are compared even when the check
        // is off on both sides.
        if (l.VerifyCheck != r.VerifyCheck) {
            W.Flag(C.FldVerifyExprGrBox, l.VerifyCheck, r.VerifyCheck);
        } else {
            if (TextsDiffer(l.VerifyExpr, r.VerifyExpr))
                W.Diff(FormatProtocolLabel(C.FldVerifyExprGrBox), OptionalText(l.VerifyExpr),
                       OptionalText(r.VerifyExpr));
            LongOptional(C.FldVerifyExprGrBox + QLatin1Char('/') + C.FldVerifyErrMsgLabel, l.VerifyMessage,
                         r.VerifyMessage);
        }
        if (l.LookupLink != r.LookupLink)
            W.Diff(FormatProtocolLabel(C.FldLookupTypeLabel), GetLinkModeName(l.LookupLink, false),
                   GetLinkModeName(r.LookupLink, false));
        // Mode 0 means no link, so there are no details to compare unless both fields have one.
        // Different sources are reported alone, because Lookup takes its captions and its choice
        // of properties from a single source.
        if (l.LookupLink != 0 && r.LookupLink != 0) {
            if (l.LookupSource != r.LookupSource)
                W.Diff(FormatProtocolLabel(C.LookupSourceGroupBox), Source(l.LookupSource), Source(r.LookupSource));
            else
                Lookup(l, r);
        }
        ImportedLookups(l, r);
        W.Flag(C.NoHistory, l.NoHistory, r.NoHistory);
    }

    // Requires the same LookupSource in both fields, as Field ensures, so the left one is used for
    // both. The source decides which properties are compared and under which caption.
    void Lookup(const TTblField& l, const TTblField& r)
    {
        const int source = l.LookupSource;
        SetLookupCaptions(C, source);
        if (source != 1)
            W.Text(C.FldLookupTfLabel, l.LookupForm, r.LookupForm);
        W.Text(C.FldLookupFieldLabel, l.LookupField, r.LookupField);
        W.Number(QStringLiteral("Номер группы полей: "), l.LookupGroup, r.LookupGroup);
        W.Flag(C.FldLookupAutoAddChkBx, l.LookupAutoFill, r.LookupAutoFill);
        // The same stored property is edited under another caption for source 2, so the label
        // changes and the compared values do not.
        W.Text(source == 2 ? C.QParamsEditBitBtn : C.TabSheet3, l.LookupRestrict, r.LookupRestrict);
        if (source == 0) {
            W.Flag(C.FldLookupRestrictPrefixChkBx, l.LookupPrefix, r.LookupPrefix);
            W.Flag(C.FldLookupRestrictValidateChkBx, l.LookupRestrictCheck, r.LookupRestrictCheck);
        }
        W.Text(source == 2 ? C.MacroParamsBitBtn : C.TabSheet4, l.LookupFilter, r.LookupFilter);
        // The message for a record outside the filter has a page of its own.
        if (TextsDiffer(l.LookupMessage, r.LookupMessage))
            W.Diff(FormatProtocolLabel(C.tsMsgText), OptionalText(TrimControls(l.LookupMessage)),
                   OptionalText(TrimControls(r.LookupMessage)));
        if (source == 0)
            W.Flag(C.FldLookupFilterValidateChkBx, l.LookupFilterCheck, r.LookupFilterCheck);
        if (source != 2)
            W.Text(C.lbFormCaptionExpr, l.LookupCaption, r.LookupCaption);
        if (source == 0) {
            W.Text(C.tsFldLookupSFilter, l.LookupServerFilter, r.LookupServerFilter);
            W.Flag(C.FldLookupSFilterValidateChkBx, l.LookupServerFilterCheck, r.LookupServerFilterCheck);
            W.Flag(C.FldLookupSHideEditButtonChkBx, l.LookupHideEdit, r.LookupHideEdit);
        }
        // C is shared by the whole run, so the captions go back to those of source 0 before
        // ImportedLookups and the next field use them.
        SetLookupCaptions(C, 0);
    }

    void ImportedLookups(const TTblField& l, const TTblField& r)
    {
        for (int i = 0; i < l.ImportedLookups.Count(); ++i) {
            const TImportedLookup& mine = *l.ImportedLookups.GetItem(i);
            // The prefix tells several imported lookups of one field apart: group 2, form F and
            // field X give "2 F.X ".
            const QString prefix = QString::number(mine.GroupNo) + QLatin1Char(' ') + mine.Form + QLatin1Char('.')
                                   + mine.Field + QLatin1Char(' ');
            // A match may still differ in its source, its own-link flag and its action for an
            // absent value, which are compared below.
            const TImportedLookup* other = r.ImportedLookups.FindEqual(mine);
            if (!other) {
                W.Line(FormatProtocolLabel(C.ImportLinkPage) + prefix + kArrows + kAbsent);
                continue;
            }
            if (mine.Source != other->Source)
                W.Diff(FormatProtocolLabel(prefix + C.LookupSourceGroupBox), Source(mine.Source),
                       Source(other->Source));
            W.Flag(prefix + C.CheckOwnLink, mine.UseOwnLink, other->UseOwnLink);
            if (mine.OnAbsent != other->OnAbsent)
                W.Diff(FormatProtocolLabel(prefix + C.LabelAbsent), AbsentAction(mine.OnAbsent),
                       AbsentAction(other->OnAbsent));
        }
    }

    // Runs in two passes. The first takes the left fields in their order and compares each with
    // its partner or notes it as absent on the right; the second adds the right fields that have
    // no partner on the left.
    void Fields()
    {
        W.Section(2, C.FieldsSheet);
        const QString aliasLabel = FormatProtocolLabel(C.FldAliasLabel);
        for (int i = 0; i < L.Fields.Count(); ++i) {
            const TTblField& l = *L.Fields.GetItem(i);
            // This just names the object. The writer puts the header out with the first line that
            // follows, so a field without differences leaves no trace in the protocol.
            W.Object(FieldHeader(l));
            if (const TTblField* r = Partner(R, l))
                Field(l, *r);
            else
                W.Line(aliasLabel + l.Alias + kArrows + kAbsent);
        }
        for (int i = 0; i < R.Fields.Count(); ++i) {
            const TTblField& r = *R.Fields.GetItem(i);
            // Fields with a partner are the business of the first pass.
            if (Partner(L, r))
                continue;
            W.Object(FieldHeader(r));
            W.Line(aliasLabel + kAbsent + kArrows + r.Alias);
        }
        // Drops a header still waiting, so the last field cannot show up in front of a line of the
        // next section.
        W.Object(QString());
    }

    static QString IndexHeader(const TTblIndex& x)
    {
        return QStringLiteral("Индекс ") + x.IndexName + QStringLiteral(" (") + x.Caption + QStringLiteral("):");
    }

    void Indexes()
    {
        W.Section(3, C.IndexesSheet);
        // IndexCreation packs two flags into one number: 1 sets both, 2 creating alone, 3 opening
        // alone, and other values neither. Modes 1 and 3 therefore differ in a single line, the
        // one for creating.
        auto opening = [](int mode) { return mode == 1 || mode == 3; };
        auto creating = [](int mode) { return mode == 1 || mode == 2; };
        W.Flag(C.cbCreateIndexes, opening(L.IndexCreation), opening(R.IndexCreation));
        W.Flag(C.cbCreateIndexes1, creating(L.IndexCreation), creating(R.IndexCreation));
        const QString nameLabel = FormatProtocolLabel(C.IndexNameLabel);
        for (int i = 0; i < L.Indexes.Count(); ++i) {
            const TTblIndex& l = *L.Indexes.GetItem(i);
            W.Object(IndexHeader(l));
            // Indexes are paired by name alone, without a second attempt as for fields, so a
            // renamed index appears once as absent on the right and once as absent on the left.
            const TTblIndex* r = R.Indexes.FindByName(l.IndexName);
            if (!r) {
                W.Line(nameLabel + l.IndexName + kArrows + kAbsent);
                continue;
            }
            W.Text(C.IndexDescLabel, l.Caption, r->Caption);
            W.Text(C.IndexKeyLabel, l.KeyFields, r->KeyFields);
            W.Flag(C.IndexPrimary, l.Primary, r->Primary);
            W.Flag(C.IndexUniq, l.Unique, r->Unique);
            // The message matters for a unique index. If just one of the two is unique, the flag
            // above has already told the difference.
            if (l.Unique && r->Unique)
                W.Text(C.UniqViolMsgLabel, l.UniqueMessage, r->UniqueMessage);
            W.Flag(C.IndexCaseInsensitive, l.CaseInsensitive, r->CaseInsensitive);
            W.Flag(C.IndexNoOpen, l.NoOpenWithout, r->NoOpenWithout);
        }
        for (int i = 0; i < R.Indexes.Count(); ++i) {
            const TTblIndex& r = *R.Indexes.GetItem(i);
            if (L.Indexes.FindByName(r.IndexName))
                continue;
            W.Object(IndexHeader(r));
            W.Line(nameLabel + kAbsent + kArrows + r.IndexName);
        }
        W.Object(QString());
    }
};

} // namespace

// Anything other than Cancel or Yes, closing with OK included, means going on to the next
// comparison.
int ComparisonResultCode(int windowResult)
{
    if (windowResult == IDCANCEL)
        return CMP_STOP;
    return windowResult == IDYES ? CMP_IMPORT : CMP_NEXT;
}

// Turns a form caption into a label for one protocol line. "field type.." is capitalised, loses
// both dots and becomes "Field type: ", while "Unique?" keeps its mark and becomes "Unique? ". An
// empty caption gives ": ".
QString FormatProtocolLabel(const QString& caption)
{
    QString text = TrimControls(caption);
    // The first letter is raised when a lower-case letter follows it. "iD" stays as it is, and so
    // does a caption whose second character is a digit or a blank. The length test guards the
    // access to the second character.
    if (text.size() >= 2 && text.at(1).toUpper() != text.at(1))
        text[0] = text.at(0).toUpper();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (!text.endsWith(QLatin1Char(':')) && !text.endsWith(QLatin1Char('?')))
        text += QLatin1Char(':');
    // A caption broken over two lines on the form has to stay one line in the protocol.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text + QLatin1Char(' ');
}

// Modes 0 and 3 have one wording for both forms. An unknown mode gives an empty text, so callers
// that want a visible mark must add their own.
QString GetLinkModeName(int mode, bool shortWording)
{
    switch (mode) {
    case 0: return QStringLiteral("нет связи");
    case 1: return shortWording ? QStringLiteral("только подбор") : QStringLiteral("допустим выбор из справочника");
    case 2:
        return shortWording ? QStringLiteral("предупреждение") : QStringLiteral("контроль с возможностью игнорировать");
    case 3: return QStringLiteral("строгий контроль");
    case 4: return shortWording ? QStringLiteral("забор значения") : QStringLiteral("забор значения из справочника");
    default: return QString();
    }
}

void SetPrimaryIndexOrder(TXTable& dataSet)
{
    // Without a description, or without a primary index in it, the data set keeps the order it
    // has.
    const TTblInfoBase* info = dataSet.GetTblInfo();
    if (!info)
        return;
    if (const TTblIndex* primary = info->Indexes.FindPrimary())
        dataSet.SetOrderByName(primary->IndexName);
}

// Builds the protocol without touching the screen. Differences is read after Run, since the writer
// sets it as lines come in.
TTblComparison CompareTblInfoLines(const TTblInfo& left, const TTblInfo& right, const QString& leftFile,
                                   const QString& rightFile)
{
    TTblComparison result;
    TTblComparer comparer(left, right, result.Lines);
    comparer.Run(leftFile, rightFile, result.Lines);
    result.Differences = comparer.Differences();
    return result;
}

void CompareTblInfo(const TTblInfo& left, const TTblInfo& right, const QString& leftFile, const QString& rightFile,
                    int& code)
{
    SetHourglassCursor();
    TTblComparison comparison = CompareTblInfoLines(left, right, leftFile, rightFile);
    // The arrow returns before the window opens, so the hourglass covers the comparison itself and
    // not the time spent reading the result.
    SetArrowCursor();
    ShowComparisonProtocol(std::move(comparison.Lines), comparison.Differences, QStringLiteral("tblcomp.txt"), code);
}

namespace {
// Cuts characters with codes up to 32 from both ends, so tabs and line breaks go as well, while a
// no-break space (160) stays, unlike with QString::trimmed. For a tab, a blank, "ab", a blank and
// a line break, from stops at 2 and to at 4, which leaves "ab". The view points into the given
// text and must not outlive it.
QStringView TrimmedView(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from).unicode() <= 32)
        ++from;
    while (to > from && text.at(to - 1).unicode() <= 32)
        --to;
    return QStringView(text).mid(from, to - from);
}
} // namespace

QString TrimControls(const QString& text)
{
    return TrimmedView(text).toString();
}

// Blanks at the ends do not count but letter case does: "A " equals "A", while "a" and "A" differ.
// Comparing views avoids copying either text.
bool TextsDiffer(const QString& a, const QString& b)
{
    return TrimmedView(a) != TrimmedView(b);
}

// Tells apart what would look alike in the protocol: an absent or empty text gives "<нет>", one
// made of blanks gives "<пробел>". Other texts are returned untrimmed.
QString ValueOrNoneText(const QString& text, bool present)
{
    if (!present || text.isEmpty())
        return QStringLiteral("<нет>");
    if (TrimControls(text).isEmpty())
        return QStringLiteral("<пробел>");
    return text;
}

void TProtocolWriter::Section(int number, const QString& caption)
{
    // Must run before m_header moves on, because it may still append its mark to the caption of
    // the previous section.
    EndSection();
    m_lines << QString() << QString::number(number) + QStringLiteral(". ") + caption;
    // An index, not a reference, is kept to the caption line, since the list grows while the
    // section is being filled.
    m_header = m_lines.size() - 1;
    m_sectionLines = false;
}

// A header of -1 means that no section is open, so a repeated call adds nothing.
void TProtocolWriter::EndSection()
{
    if (m_header >= 0 && !m_sectionLines)
        m_lines[m_header] += kCmpNoDifferences;
    m_header = -1;
}

// Every line written here counts as a difference, for the section and for the whole protocol. Two
// differences of one object give an empty line, the header and then both lines, because the header
// is cleared after its first use.
void TProtocolWriter::Line(const QString& line)
{
    // The header may be supplied as a function, which is called when a first difference needs it
    // and then dropped, so its text is not built for objects that are equal.
    if (m_makeObject) {
        m_object = m_makeObject();
        m_makeObject = nullptr;
    }
    if (!m_object.isEmpty()) {
        m_lines << QString() << m_object;
        m_object.clear();
    }
    m_lines << line;
    m_sectionLines = true;
    Differences = true;
}

void TProtocolWriter::LongDiff(const QString& label, const QString& left, const QString& right)
{
    Line(label);
    Line(left);
    Line(kCmpDashes);
    Line(right);
}

void WriteComparisonTitle(QStringList& lines, const QString& one, const QString& many, const TComparedPair& p)
{
    auto quoted = [](const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); };
    // Equal aliases are treated as two versions of one object: a single heading with the left
    // caption, followed by both files. A changed caption is left to the comparison itself.
    if (p.LeftAlias == p.RightAlias) {
        lines << QStringLiteral("Сравнение описаний ") + one + QLatin1Char(' ') + p.LeftAlias + QStringLiteral(": ")
                     + quoted(p.LeftCaption)
              << QStringLiteral("в файлах\t<--  ") + p.LeftFile << QStringLiteral("       и\t-->  ") + p.RightFile;
        return;
    }
    // File names are compared without regard to letter case. The same file is named once in the
    // heading; different ones are named under each object.
    const bool sameFile = p.LeftFile.compare(p.RightFile, Qt::CaseInsensitive) == 0;
    lines << QStringLiteral("Сравнение описаний ") + many
                 + (sameFile ? QStringLiteral(" в файле ") + p.LeftFile : QString()) + QLatin1Char(':');
    lines << QStringLiteral("<--  ") + p.LeftAlias + QStringLiteral(": ") + quoted(p.LeftCaption);
    if (!sameFile)
        lines << QStringLiteral("\tв файле ") + p.LeftFile;
    lines << QStringLiteral("-->  ") + p.RightAlias + QStringLiteral(": ") + quoted(p.RightCaption);
    if (!sameFile)
        lines << QStringLiteral("\tв файле ") + p.RightFile;
}

void ShowComparisonProtocol(QStringList lines, bool differences, const QString& fileName, int& code)
{
    // When nothing differs, the window opens just for a code of 0 on entry. With another code the
    // call returns at once and leaves the code as it was.
    if (!differences && code != 0)
        return;
    try {
        TComparisonProtocol protocol;
        protocol.Lines = std::move(lines);
        protocol.Title = QStringLiteral("Результат сравнения описаний");
        // The code is input as well as output: it has to be read here, before the window's answer
        // replaces it below.
        protocol.Options = (code == CMP_MORE ? CMP_OPT_MORE : 0) | (differences ? CMP_OPT_DIFFERENCES : 0);
        protocol.FileName = fileName;
        IComparisonProtocolWindow* window = TService<IComparisonProtocolWindow>::Find();
        // Without a registered window the answer counts as OK, which becomes CMP_NEXT. If the call
        // throws, the assignment does not happen and the caller keeps the code it passed in.
        code = ComparisonResultCode(window ? window->Call(protocol) : IDOK);
        // Lets waiting events, such as the repainting of what the closed window covered, be
        // handled before the caller goes on.
        QCoreApplication::processEvents();
    } catch (const std::exception& e) {
        // The error is shown here and not passed on, so one failed display does not break off a
        // caller that works through several descriptions.
        ShowExceptionMessage(&e);
    }
}
