/*
 * Compares two table form descriptions and builds a text protocol of their differences in eight
 * numbered sections. CompareTfInfoLines creates a TTfComparer for one run, and CompareTfInfo wraps
 * that call and passes the result on for display. Columns, orders, criteria and buttons describe
 * their items through TMatching callbacks and share the Match loop, while totals have a pairing of
 * their own because their keys may repeat. Paired items are compared property by property by small
 * helpers that write only when the values differ. All output lands in one line list in call order,
 * so the order of calls in Run is the order of the protocol.
 */
#include "tableforms/TfCompare.h"

#include "common/TextUtils.h"
#include "common/WaitBox.h"
#include "platform/ShortCut.h"
#include "tableforms/CompareWriter.h"
#include "tableforms/TfEditCaptions.h"
#include "tableforms/TfInfo.h"

#include <functional>

namespace {

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString ItemOf(const QStringList& items, int index)
{
    return index >= 0 && index < items.size() ? items.at(index) : QStringLiteral("???");
}

bool HasLineFeed(const QString& text) { return text.contains(QLatin1Char('\n')); }

// A text of the actions and events in a block: "<нет>", the one-line
// text after its kind's caption, or the several lines unchanged.
QString BlockValue(const QString& text, const QString& oneLineCaption)
{
    if (IsEmptyValue(text))
        return QStringLiteral("<нет>");
    // Emptiness has to be tested first, because an empty text has no line feed either and would
    // come out here as a bare caption.
    if (!HasLineFeed(text))
        return oneLineCaption + QLatin1Char(' ') + text;
    return text;
}

bool IsTotal(const TXTotal& t) { return !IsEmptyValue(t.Expression); }
// Splits the items without an expression in two: an empty name or a single character such as "-"
// is a separator, a name of two characters or more is a header. TotalHeader applies the same
// length test, so the two have to change together.
bool IsSeparator(const TXTotal& t) { return !IsTotal(t) && t.Name.size() <= 1; }

// The pairing of two collections by a key: right-only items in a first
// pass, then every left item with its counterpart or none; positions are
// compared until the first right-only item.
struct TMatching {
    // Both counts bound the loops in Match, and the indexes handed to the callbacks are zero-based
    // positions in the matching side's collection.
    int LeftCount = 0;
    int RightCount = 0;
    // Whether the right item at r has a counterpart on the left.
    std::function<bool(int r)> RightPresent;
    // The first right position matching the left item at k, -1 none.
    std::function<int(int k)> RightOf;
    // Called right after Header for the same item, so it has to write only the line that says the
    // left side lacks it.
    std::function<void(int r)> RightOnly;
    std::function<void(int k)> LeftOnly;
    // Receives the left position first and the right one second; the two may differ even when no
    // position line was written, because earlier left-only items move the rest.
    std::function<void(int k, int r)> Pair;
    // The flag tells which side the index belongs to; a right-only item has no left position, so
    // its title can come only from the right collection.
    std::function<void(int k, bool right)> Header;
};

// Holds the state of a single comparison: the two inputs, the output list and a caption set that
// changes along the way. Make a new object for each run, because Link leaves the captions switched
// to the last lookup source it met.
class TTfComparer {
public:
    TTfComparer(const TTfInfo& left, const TTfInfo& right, QStringList& lines)
        : L(left), R(right), m_lines(lines), W(lines)
    {
    }

    void Run(const QString& leftFile, const QString& rightFile)
    {
        // The title goes straight into the list before the first section is opened, and each of
        // the calls below opens its own section with a fixed number. Moving a call therefore puts
        // the numbers out of sequence.
        Title(leftFile, rightFile);
        General();
        Columns();
        Orders();
        Criteria();
        Totals();
        Buttons();
        Tree();
        Events();
        W.EndSection();
        m_lines << QString();
    }
    // Meaningful only after Run, since the flag is gathered by the writer while the sections are
    // written.
    bool Differences() const { return W.Differences; }

private:
    // The inputs are held by reference and not copied, so both must outlive the comparer. The
    // section callbacks also keep pointers to items inside them.
    const TTfInfo& L;
    const TTfInfo& R;
    // The same list that W was constructed on. Title, the blank lines and the writer all append to
    // it, so their calls must stay in the order in which the text is to be read.
    QStringList& m_lines;
    TProtocolWriter W;
    // Must stay declared above the joined labels below: members are initialised in declaration
    // order, and those labels read their captions from this object. It is not const because Link
    // switches some captions by lookup source.
    TTfEditCaptions C;
    const QString kPosition = QStringLiteral("Порядковый номер: ");
    // Labels joined from several captions, made once a run.
    const QString m_uniqMessage = FormatProtocolLabel(C.ColUniqGrBox + QStringLiteral(" - ") + C.UniqErrorMsgLabel);
    const QString m_uniqTrim = C.ColUniqGrBox + QStringLiteral(" - ") + C.cbUseTrim;
    const QString m_viewMain = C.GroupBox8 + QLatin1Char('/') + C.ColFormatLabel;
    const QString m_viewNull = C.GroupBox8 + QLatin1Char('/') + C.ColFormatForNullLabel;
    const QString m_viewNeg = C.GroupBox8 + QLatin1Char('/') + C.ColFormatForNegLabel;
    const QString m_rangeFrom = C.ColRangeGrBox + QStringLiteral(" - ") + C.ColRangeBeginLabel;
    const QString m_rangeTo = C.ColRangeGrBox + QStringLiteral(" - ") + C.ColRangeEndLabel;
    const QString m_rangeMessage =
        FormatProtocolLabel(C.ColRangeGrBox + QStringLiteral(" - ") + C.RangeCheckErrorMsgLabel);
    const QString m_verifyMessage =
        FormatProtocolLabel(C.ColVerifyExprGrBox + QStringLiteral(" - ") + C.ColVerifyErrMsgLabel);

    // ---- shared -------------------------------------------------------------

    void Title(const QString& leftFile, const QString& rightFile)
    {
        WriteComparisonTitle(m_lines, QStringLiteral("табличной формы"), QStringLiteral("табличных форм"),
                             {L.Alias, L.Caption, R.Alias, R.Caption, leftFile, rightFile});
    }

    // A trimmed comparison shown through ValueOrNoneText.
    void Optional(const QString& caption, const QString& left, const QString& right)
    {
        // The test ignores what TextsDiffer ignores, but the line shows the original texts, with
        // an empty side replaced by the ValueOrNoneText wording.
        if (TextsDiffer(left, right))
            W.Diff(FormatProtocolLabel(caption), ValueOrNoneText(left), ValueOrNoneText(right));
    }
    // An exact comparison shown through ValueOrNoneText.
    void Exact(const QString& label, const QString& left, const QString& right)
    {
        // Takes a label that is already formatted, unlike Optional, which formats the caption
        // itself. A difference in outer spaces counts here, so "A" and "A " give a line, whereas
        // the trimmed test in Optional gives none.
        if (left != right)
            W.Diff(label, ValueOrNoneText(left), ValueOrNoneText(right));
    }
    // A number labelled by a caption formatted only when it differs.
    void Number(const QString& caption, int left, int right)
    {
        if (left != right)
            W.Diff(FormatProtocolLabel(caption), QString::number(left), QString::number(right));
    }
    void Value(const QString& caption, int left, int right, const std::function<QString(int)>& text)
    {
        if (left != right)
            W.Diff(FormatProtocolLabel(caption), text(left), text(right));
    }
    // Expects a formatted label, like Exact, but uses the trimmed test of Optional. The callers
    // pass the message labels joined once for the run.
    void LongOptional(const QString& label, const QString& left, const QString& right)
    {
        if (TextsDiffer(left, right))
            W.LongDiff(label, ValueOrNoneText(left), ValueOrNoneText(right));
    }
    // An action or event text: one line with the label, or a block.
    void Procedure(const QString& label, bool labelLine, const QString& left, const QString& right,
                   const QString& oneLineCaption)
    {
        // Writes without comparing, so the caller must have found a difference first. The short
        // form needs both texts to be free of line feeds; a single line feed on either side sends
        // both through the block form, so that the two are shown in the same way.
        if (!HasLineFeed(left) && !HasLineFeed(right)) {
            W.Diff(label, ValueOrNoneText(TrimControls(left)), ValueOrNoneText(TrimControls(right)));
            return;
        }
        // In the block form, a left "A" and a right "B\nC" give the label line, the caption
        // followed by "A", the dashes, then "B\nC" unchanged. Events pass false here because their
        // caption equals the label and would appear twice.
        if (labelLine)
            W.Line(label);
        W.Line(BlockValue(left, oneLineCaption));
        W.Line(kCmpDashes);
        W.Line(BlockValue(right, oneLineCaption));
    }

    // Calls every callback without a check, so the section must set them all; an empty
    // std::function would throw. Nothing is marked as used: RightOf gives the first match, so left
    // items with an equal key would pair with the same right item. Collections whose keys repeat
    // need the bookkeeping that Totals has.
    void Match(const TMatching& m)
    {
        // Counts the left-only items passed so far, or is -1 once position checks are off.
        int shift = 0;
        for (int r = 0; r < m.RightCount; ++r) {
            if (m.RightPresent(r))
                continue;
            m.Header(r, true);
            m.RightOnly(r);
            // Right-only items are found before any pair is handled, so a single one turns off the
            // position lines for the whole collection: an inserted item would move all those after
            // it and each would be reported as moved.
            shift = -1;
        }
        for (int k = 0; k < m.LeftCount; ++k) {
            m.Header(k, false);
            const int r = m.RightOf(k);
            if (r < 0) {
                m.LeftOnly(k);
                // Keeps -1 as it is, since counting up from it would turn the position check on
                // again.
                if (shift >= 0)
                    ++shift;
                continue;
            }
            // A pair counts as unmoved if its position is equal or differs just by the left-only
            // items before it. With left A, B, C and right B, C, A sets the shift to 1, B is at 1
            // against 0, and 0 + 1 = 1 gives no line. With right C, B instead, B is at 1 in both
            // and C at 2 against 0, so only C is reported.
            if (shift >= 0 && r != k && r + shift != k)
                W.Line(kPosition + QString::number(k) + kCmpArrows + QString::number(r));
            m.Pair(k, r);
        }
        W.Object(QString());
    }

    QString Source(int source) const
    {
        switch (source) {
        case 0: return C.TFormRBtn;
        case 1: return C.ReeRBtn;
        case 2: return C.QFormRBtn;
        default: return QString();
        }
    }

    // ---- 1. general settings ----------------------------------------------

    void General()
    {
        W.Section(1, C.TfSheet);
        W.Text(C.TblAliasLabel, L.TblAlias, R.TblAlias);
        W.Text(C.TfTitleLabel, L.Caption, R.Caption);
        W.Flag(C.CanLookup, L.CanLookup != 0, R.CanLookup != 0);
        Optional(C.lbCLDDateField, L.Calendar.DateField, R.Calendar.DateField);
        Optional(C.lbMemoField, L.MemoField, R.MemoField);
        Optional(C.lbMemoCaption, L.MemoCaption, R.MemoCaption);
        // Only bit 2 of the flags belongs to this section; bit 1 is compared in Totals, and there
        // only if neither side has bit 2 set.
        W.Flag(C.cbFilterReg, (L.FilterFlags & 2) != 0, (R.FilterFlags & 2) != 0);
        // The setting is stored in the positive sense but shown under a negative caption, so both
        // sides are inverted to make the printed state agree with the caption.
        W.Flag(C.cbNoLoadAllFields, !L.LoadAllFields, !R.LoadAllFields);
        W.Flag(C.cbLookupCompatibility, L.LookupCompat, R.LookupCompat);
        // Slots at or past the used count read as empty, so leftovers in the arrays are never
        // compared. With two key fields on the left and three on the right, index 2 compares an
        // empty text with the third name and yields one line.
        auto key = [](const TRestrictInfo& r, int i) { return i < r.NumKeyFields ? r.KeyFields[i] : QString(); };
        auto value = [](const TRestrictInfo& r, int i) { return i < r.NumKeyVals ? r.KeyVals[i] : QString(); };
        // Runs over the full capacity and not over either count, so that a key present on just one
        // side is still seen. The number in the label is the zero-based slot.
        for (int i = 0; i < TRestrictInfo::MaxKeys; ++i) {
            Exact(QStringLiteral("Ключевое поле ") + QString::number(i) + QStringLiteral(": "), key(L.Restrict, i),
                  key(R.Restrict, i));
            Exact(QStringLiteral("Значение ключа ") + QString::number(i) + QStringLiteral(": "), value(L.Restrict, i),
                  value(R.Restrict, i));
        }
        W.Flag(C.KeyPrefixChkBx, L.Restrict.CheckPrefix, R.Restrict.CheckPrefix);
        W.Flag(C.HideKeyColumns, L.Restrict.HideKeyColumns, R.Restrict.HideKeyColumns);
        Exact(FormatProtocolLabel(C.ScrFormBtn), L.ScreenForms, R.ScreenForms);
        Exact(FormatProtocolLabel(C.PrtFormBtn), L.PrintForms, R.PrintForms);
        Exact(FormatProtocolLabel(C.RepFormBtn), L.ReportTemplates, R.ReportTemplates);
        Exact(FormatProtocolLabel(C.HelpIDLabel), L.HelpId, R.HelpId);
    }

    // ---- 2. columns ---------------------------------------------------------

    QString ColumnDescription(const TTfColumn& c) const
    {
        switch (c.ColumnKind) {
        case 0: return C.TblFieldRbtn + QStringLiteral(" (") + c.FieldName + QLatin1Char(')');
        case 1: return C.CalcFieldRbtn;
        case 2: return C.LookupFieldRbtn;
        case 3: return C.DictionaryRBtn;
        default: return QStringLiteral("???");
        }
    }

    static int FindColumnPair(const TTfInfo& other, const TTfColumn& c)
    {
        for (int i = 0; i < other.Columns.Count(); ++i) {
            const TTfColumn& o = *other.Columns.GetItem(i);
            // The kind is part of the key: a calculated column never pairs with a lookup column,
            // even under the same caption. Column relies on this when it reads the kind from the
            // left side alone.
            if (o.ColumnKind != c.ColumnKind)
                continue;
            // Field columns are identified by their exact field name, which lets a changed caption
            // show up as a difference. The other kinds are identified by caption, so changing that
            // caption breaks the pair.
            if (c.ColumnKind == 0 ? o.FieldName == c.FieldName : !TextsDiffer(o.Caption, c.Caption))
                return i;
        }
        return -1;
    }

    void Columns()
    {
        W.Section(2, C.ColumnSheet);
        // Belongs to the whole form and not to a column, so it is written before the matching
        // starts, with a blank line to set it apart from the first column title.
        if (L.FixedColumns != R.FixedColumns) {
            W.Diff(FormatProtocolLabel(C.ColFixedGrBox), QString::number(L.FixedColumns),
                   QString::number(R.FixedColumns));
            m_lines << QString();
        }
        TMatching m;
        m.LeftCount = L.Columns.Count();
        m.RightCount = R.Columns.Count();
        m.RightPresent = [this](int r) {
            const TTfColumn& c = *R.Columns.GetItem(r);
            if (c.ColumnKind == 0)
                return L.FindColumn(c.FieldName) != nullptr;
            return FindColumnPair(L, c) >= 0;
        };
        m.RightOf = [this](int k) { return FindColumnPair(R, *L.Columns.GetItem(k)); };
        m.Header = [this](int i, bool right) {
            const TTfColumn* c = (right ? R : L).Columns.GetItem(i);
            // The item pointer is captured by value, so the title function stays usable after
            // Header has returned; capturing the local variable by reference would leave it
            // dangling. The other sections do the same.
            W.ObjectBy([c] { return QStringLiteral("Колонка ") + Quoted(c->Caption) + QLatin1Char(':'); });
        };
        m.RightOnly = [this](int r) {
            W.Line(C.GroupBox13 + QStringLiteral(": ") + kCmpAbsent + kCmpArrows
                   + ColumnDescription(*R.Columns.GetItem(r)));
        };
        m.LeftOnly = [this](int k) {
            W.Line(FormatProtocolLabel(C.GroupBox13) + ColumnDescription(*L.Columns.GetItem(k)) + kCmpArrows
                   + kCmpAbsent);
        };
        m.Pair = [this](int k, int r) { Column(*L.Columns.GetItem(k), *R.Columns.GetItem(r)); };
        Match(m);
    }

    QString Uniqueness(int mode) const
    {
        switch (mode) {
        case 0: return C.ColUniqNoneRbtn;
        case 1: return C.ColUniqYesRbtn;
        case 2: return C.ColUniqWarnRbtn;
        default: return QStringLiteral("???");
        }
    }
    QString TitleAlignment(int value) const
    {
        switch (value) {
        case 0: return C.ColTitleAlignLeftRbtn;
        case 1: return C.ColTitleAlignRightRbtn;
        case 2: return C.ColTitleAlignCenterRbtn;
        default: return QStringLiteral("???");
        }
    }
    QString ColumnAlignment(int value) const
    {
        return value == 0 ? QStringLiteral("по умолчанию") : TitleAlignment(value - 1);
    }

    void Column(const TTfColumn& l, const TTfColumn& r)
    {
        // Valid for both sides, since FindColumnPair accepts only columns of equal kind.
        const int kind = l.ColumnKind;
        // Can report something only for kind 0, because the other kinds were paired by this very
        // caption with the same test.
        Optional(C.ColNameLabel, l.Caption, r.Caption);
        W.Flag(C.ColLookupVisibleChkBx, l.LookupVisible, r.LookupVisible);
        W.Flag(C.ColHiddenChkBx, l.HiddenInEdit, r.HiddenInEdit);
        if (kind == 0) {
            W.Flag(C.ReadOnlyChkBx, l.ReadOnly, r.ReadOnly);
            // When the modes differ, one line tells the change, and the message and trim setting
            // are left out. They are compared only under an equal mode.
            if (l.UniqueCheck != r.UniqueCheck) {
                Value(C.ColUniqGrBox, l.UniqueCheck, r.UniqueCheck, [this](int v) { return Uniqueness(v); });
            } else {
                LongOptional(m_uniqMessage, l.UniqueMessage, r.UniqueMessage);
                W.Flag(m_uniqTrim, l.UniqueTrim, r.UniqueTrim);
            }
        }
        if (kind == 1) {
            Optional(C.CalcFieldGrBx, l.Formula, r.Formula);
            Number(C.FldCalcLenLabel, l.ResultLength, r.ResultLength);
            Value(C.FldCalcTypeLabel, l.ResultType, r.ResultType, [this](int v) { return C.CalcTypeText(v); });
        }
        if (kind == 2) {
            Optional(C.LookupFieldGrBx, l.LookupTable, r.LookupTable);
            Optional(C.KeyFieldsLabel, l.KeyFields, r.KeyFields);
            Optional(C.LookupKeyFieldsLabel, l.LookupKeyFields, r.LookupKeyFields);
            Optional(C.LookupResultFieldLabel, l.LookupResultField, r.LookupResultField);
        }
        if (kind == 3) {
            Optional(C.ColFieldNameLabel, l.FieldName, r.FieldName);
            // The stored flag is read-only, the caption is for the opposite state, hence the
            // inversion on both sides. Kind 0 shows the same field uninverted under another
            // caption.
            W.Flag(C.LVChkBx, !l.ReadOnly, !r.ReadOnly);
        }
        W.Text(C.ColTitleGrBox, l.Title, r.Title);
        Value(C.ColTitleAlignLabel, l.TitleAlignment, r.TitleAlignment, [this](int v) { return TitleAlignment(v); });
        Value(C.ColAlignLabel, l.Alignment, r.Alignment, [this](int v) { return ColumnAlignment(v); });
        Number(C.ColWidthLabel, l.Width, r.Width);
        Optional(C.ColEditFormatLabel, l.EditFormat, r.EditFormat);
        Optional(m_viewMain, l.DisplayFormat, r.DisplayFormat);
        Optional(m_viewNull, l.NullFormat, r.NullFormat);
        Optional(m_viewNeg, l.NegativeFormat, r.NegativeFormat);
        W.Flag(C.cbLongTextAsHint, l.LongTextAsHint, r.LongTextAsHint);
        // Limits and message are compared only if the check has the same state on both sides;
        // otherwise the flag line stands for the whole group. The verify check below follows the
        // same rule.
        if (l.RangeCheck != r.RangeCheck) {
            W.Flag(C.ColRangeGrBox, l.RangeCheck, r.RangeCheck);
        } else {
            Optional(m_rangeFrom, l.RangeFrom, r.RangeFrom);
            Optional(m_rangeTo, l.RangeTo, r.RangeTo);
            LongOptional(m_rangeMessage, l.RangeMessage, r.RangeMessage);
        }
        if (l.VerifyCheck != r.VerifyCheck) {
            W.Flag(C.ColVerifyExprGrBox, l.VerifyCheck, r.VerifyCheck);
        } else {
            Optional(C.ColVerifyExprGrBox, l.VerifyExpr, r.VerifyExpr);
            LongOptional(m_verifyMessage, l.VerifyMessage, r.VerifyMessage);
        }
        Value(C.LinkTypeLabel, l.LookupLink, r.LookupLink, [](int v) { return GetLinkModeName(v, false); });
        // The details are compared only if both columns have a link. If one side is 0, the link
        // type line above already tells the difference, and the details would be set against
        // unused values.
        if (l.LookupLink != 0 && r.LookupLink != 0)
            Link(l, r);
        W.Flag(C.CallLookupEvent, l.LookupEvent, r.LookupEvent);
        W.Flag(C.FieldChangeEvent, l.ChangeEvent, r.ChangeEvent);
        W.Flag(C.FieldValidateEvent, l.ValidateEvent, r.ValidateEvent);
        W.Flag(C.FieldCalcEvent, l.CalcEvent, r.CalcEvent);
        Optional(C.CustCalcFieldNameLabel, l.CalcName, r.CalcName);
        ImportedLookups(l, r);
    }

    void Link(const TTfColumn& l, const TTfColumn& r)
    {
        // The captions and the set of compared fields below depend on a single source, so
        // different sources are reported alone. The return comes before the captions are switched,
        // so they remain as an earlier column left them.
        if (l.LookupSource != r.LookupSource) {
            Value(C.LookupSourceGroupBox, l.LookupSource, r.LookupSource, [this](int v) { return Source(v); });
            return;
        }
        const int s = l.LookupSource;
        // The captions stay switched for later columns, as in the editor.
        C.SetLookupSourceCaptions(s);
        // Runs after the captions were switched, because the labels used from here on must be
        // those of the current source. Source 1 has no line for the form.
        if (s != 1)
            W.Text(C.LinkTfLabel, l.LookupForm, r.LookupForm);
        W.Text(C.LinkFieldLabel, l.LookupField, r.LookupField);
        W.Number(QStringLiteral("Номер группы полей: "), l.LookupGroup, r.LookupGroup);
        W.Flag(C.LinkAutoAddChkBx, l.LookupAutoFill, r.LookupAutoFill);
        Optional(s == 2 ? C.QParamsEditBitBtn : C.TabSheet3, l.LookupRestrict, r.LookupRestrict);
        if (s == 0) {
            W.Flag(C.LookupRestrictPrefixChkBx, l.LookupPrefix != 0, r.LookupPrefix != 0);
            W.Flag(C.LookupRestrictValidateChkBx, l.LookupRestrictCheck != 0, r.LookupRestrictCheck != 0);
        }
        // Chosen once for two lines: the filter and its message are both written under this
        // caption, so one column can show the same label twice.
        const QString& filter = s == 2 ? C.MacroParamsBitBtn : C.TabSheet4;
        Optional(filter, l.LookupFilter, r.LookupFilter);
        Optional(filter, l.LookupMessage, r.LookupMessage);
        if (s == 0)
            W.Flag(C.LookupFilterValidateChkBx, l.LookupFilterCheck != 0, r.LookupFilterCheck != 0);
        if (s != 2)
            Optional(C.lbFormCaptionExpr, l.LookupCaption, r.LookupCaption);
        if (s == 0) {
            Optional(C.tsLookupSFilter, l.LookupServerFilter, r.LookupServerFilter);
            W.Flag(C.LookupSFilterValidateChkBx, l.LookupServerFilterCheck != 0, r.LookupServerFilterCheck != 0);
            W.Flag(C.LookupSHideEditButtonChkBx, l.LookupHideEdit != 0, r.LookupHideEdit != 0);
        }
    }

    void ImportedLookups(const TTfColumn& l, const TTfColumn& r)
    {
        for (int i = 0; i < l.ImportedLookups.Count(); ++i) {
            const TImportedLookup& mine = *l.ImportedLookups.GetItem(i);
            // Identifies the import inside each line, because several may belong to one column.
            // Group 2, form F and field A give "2 F.A " in front of the caption.
            const QString prefix = QString::number(mine.GroupNo) + QLatin1Char(' ') + mine.Form + QLatin1Char('.')
                                   + mine.Field + QLatin1Char(' ');
            const TImportedLookup* other = r.ImportedLookups.FindEqual(mine);
            if (!other) {
                W.Line(FormatProtocolLabel(C.ImportLinkPage) + prefix + kCmpArrows + kCmpAbsent);
                continue;
            }
            Value(prefix + C.LookupSourceGroupBox, mine.Source, other->Source, [this](int v) { return Source(v); });
            W.Flag(prefix + C.CheckOwnLink, mine.UseOwnLink, other->UseOwnLink);
            Value(prefix + C.LabelAbsent, mine.OnAbsent, other->OnAbsent,
                  [this](int v) { return ItemOf(C.ComboAbsent, v); });
        }
    }

    // ---- 3. sort orders -----------------------------------------------------

    static int FindOrder(const TOrders& orders, const QString& name)
    {
        // The name is compared exactly, so names that differ only in case or outer spaces do not
        // pair and appear as one order missing on each side.
        for (int i = 0; i < orders.Count(); ++i)
            if (orders.GetItem(i)->Name == name)
                return i;
        return -1;
    }

    void Orders()
    {
        W.Section(3, C.OrderSheet);
        TMatching m;
        m.LeftCount = L.Orders.Count();
        m.RightCount = R.Orders.Count();
        m.RightPresent = [this](int r) { return FindOrder(L.Orders, R.Orders.GetItem(r)->Name) >= 0; };
        m.RightOf = [this](int k) { return FindOrder(R.Orders, L.Orders.GetItem(k)->Name); };
        m.Header = [this](int i, bool right) {
            const TOrder* o = (right ? R : L).Orders.GetItem(i);
            W.ObjectBy([o] { return QStringLiteral("Сортировка ") + Quoted(o->Caption) + QLatin1Char(':'); });
        };
        m.RightOnly = [this](int r) {
            W.Line(C.OrderIndexLabel + QStringLiteral(": ") + kCmpAbsent + kCmpArrows + R.Orders.GetItem(r)->Name);
        };
        m.LeftOnly = [this](int k) {
            W.Line(FormatProtocolLabel(C.OrderIndexLabel) + L.Orders.GetItem(k)->Name + kCmpArrows + kCmpAbsent);
        };
        m.Pair = [this](int k, int r) {
            const TOrder& l = *L.Orders.GetItem(k);
            const TOrder& o = *R.Orders.GetItem(r);
            W.Text(C.OrderNameLabel, l.Caption, o.Caption);
            W.Text(C.IndexLabel, l.GetOrderText(), o.GetOrderText());
            W.Flag(C.OrderDefault, l.Default, o.Default);
            W.Flag(C.PrefSearch, l.IncSearch, o.IncSearch);
        };
        Match(m);
    }

    // ---- 4. search criteria -------------------------------------------------

    static int FindCriterion(const TCondGroup& conds, const QString& fields)
    {
        // The field list is the key, compared by TextsDiffer, so a renamed criterion still pairs
        // and its caption is reported by Criterion.
        for (int i = 0; i < conds.Count(); ++i)
            if (!TextsDiffer(conds.GetItem(i)->FieldNames, fields))
                return i;
        return -1;
    }

    void Criteria()
    {
        W.Section(4, C.CondSheet);
        TMatching m;
        m.LeftCount = L.Conds.Count();
        m.RightCount = R.Conds.Count();
        m.RightPresent = [this](int r) { return FindCriterion(L.Conds, R.Conds.GetItem(r)->FieldNames) >= 0; };
        m.RightOf = [this](int k) { return FindCriterion(R.Conds, L.Conds.GetItem(k)->FieldNames); };
        m.Header = [this](int i, bool right) {
            const TCondItem* c = (right ? R : L).Conds.GetItem(i);
            W.ObjectBy([c] { return QStringLiteral("Критерий поиска ") + Quoted(c->Caption) + QLatin1Char(':'); });
        };
        m.RightOnly = [this](int r) {
            W.Line(C.CondFieldsLabel + QLatin1Char(' ') + kCmpAbsent + kCmpArrows + R.Conds.GetItem(r)->FieldNames);
        };
        m.LeftOnly = [this](int k) {
            W.Line(FormatProtocolLabel(C.CondFieldsLabel) + L.Conds.GetItem(k)->FieldNames + kCmpArrows + kCmpAbsent);
        };
        m.Pair = [this](int k, int r) { Criterion(*L.Conds.GetItem(k), *R.Conds.GetItem(r)); };
        Match(m);
    }

    void Criterion(const TCondItem& l, const TCondItem& r)
    {
        W.Text(C.CondNameLabel, l.Caption, r.Caption);
        W.Flag(C.IsDopCallLookup, l.LookupLink, r.LookupLink);
        // Lookup details are compared only when both criteria have a link; a link on one side
        // alone is covered by the flag line above.
        if (l.LookupLink && r.LookupLink) {
            if (l.LookupSource != r.LookupSource) {
                Value(C.DopLookupSourceGroupBox, l.LookupSource, r.LookupSource, [this](int v) { return Source(v); });
            } else {
                const int s = l.LookupSource;
                // These two fields are compared exactly and printed as stored, so an empty one
                // shows as nothing, without the ValueOrNoneText wording used by Optional.
                if (l.LookupForm != r.LookupForm)
                    W.Diff(FormatProtocolLabel(C.DopLinkTfLabel), l.LookupForm, r.LookupForm);
                if (l.LookupField != r.LookupField)
                    W.Diff(FormatProtocolLabel(C.DopLinkFieldLabel), l.LookupField, r.LookupField);
                Optional(s == 2 ? C.DopQParamsEditBitBtn : C.TabSheet1, l.LookupRestriction, r.LookupRestriction);
                if (s == 0)
                    W.Flag(C.DopLookupRestrictPrefixChkBx, l.RestrictByPrefix, r.RestrictByPrefix);
                Optional(s == 2 ? C.DopMacroParamsBitBtn : C.TabSheet2, l.LookupFilter, r.LookupFilter);
                if (s != 2)
                    Optional(C.TabSheet6, l.LookupCaption, r.LookupCaption);
            }
        }
        W.Flag(C.CallDopLookupEvent, l.LookupEvent, r.LookupEvent);
    }

    // ---- 5. totals ----------------------------------------------------------

    void TotalHeader(const TXTotal& t, int position)
    {
        if (IsTotal(t))
            W.Object(QStringLiteral("Описание итога ") + Quoted(t.Name) + QLatin1Char(':'));
        else if (t.Name.size() <= 1)
            W.Object(QStringLiteral("Разделитель с порядковым номером ") + QString::number(position));
        else
            W.Object(QStringLiteral("Описание заголовка ") + Quoted(t.Name) + QLatin1Char(':'));
    }

    // A left total matches by its expression, a header by its name.
    static bool TotalsMatch(const TXTotal& l, const TXTotal& r)
    {
        // Only the left item's kind decides the key. A left header can therefore pair with a right
        // total of the same name, and the expression line then shows what was added.
        if (IsTotal(l))
            return !TextsDiffer(l.Expression, r.Expression);
        return !TextsDiffer(l.Name, r.Name);
    }

    void Totals()
    {
        W.Section(5, C.TotlSheet);
        // If either form has bit 2 set, the server filter line is skipped altogether. Flags 1
        // against 0 reach the comparison, while 3 against 0 do not, and General reports their bit
        // 2.
        const bool ask = (L.FilterFlags & 2) != 0 || (R.FilterFlags & 2) != 0;
        if (!ask)
            W.Flag(C.cbServerFilter, (L.FilterFlags & 1) != 0, (R.FilterFlags & 1) != 0);
        const int nl = L.Totals.Count();
        const int nr = R.Totals.Count();
        // One character for each right item: "0" is free, "1" is paired. It lets equal totals pair
        // one to one and leaves the right-only items to be picked out at the end.
        QString taken = RepeatText(QStringLiteral("0"), nr);
        auto isTaken = [&](int a) { return taken.at(a) == QLatin1Char('1'); };
        // Counts the left items without a counterpart so far; k - s is then where the current item
        // would stand on the right if those were simply removed.
        int s = 0;
        for (int k = 0; k < nl; ++k) {
            const TXTotal& l = *L.Totals.GetItem(k);
            const bool separator = IsSeparator(l);
            int found = -1;
            auto positional = [&](const std::function<bool(int)>& fits) {
                // Tries the same position first, then the shifted one. With left A, B, C and right
                // B, C, A finds nothing and s becomes 1; B at 1 fails against C, then fits at 1 -
                // 1 = 0. When s is 0 both candidates are the same, so the loop stops after one.
                for (int a : {k, k - s}) {
                    if (a < 0)
                        break;
                    if (a < nr && !isTaken(a) && fits(a))
                        return a;
                    if (s == 0)
                        break;
                }
                return -1;
            };
            // Totals and headers may be searched for across the whole right side if the positions
            // fail. Separators are paired by position alone, since they carry no key that would
            // tell one from another.
            if (!separator) {
                found = positional([&](int a) { return TotalsMatch(l, *R.Totals.GetItem(a)); });
                if (found < 0)
                    found = ScanTotal(k, s, taken);
            } else {
                found = positional([&](int a) { return IsSeparator(*R.Totals.GetItem(a)); });
            }
            TotalHeader(l, k);
            if (found < 0) {
                W.Line(FormatProtocolLabel(C.TotlExprLabel) + ValueOrNoneText(l.Expression) + kCmpArrows
                       + kCmpAbsent);
                ++s;
                continue;
            }
            // Marks the item before the next left one is handled; otherwise an equal total further
            // down could pair with it again.
            taken[found] = QLatin1Char('1');
            // Uses the same shift rule as Match, but right-only items do not turn it off, as they
            // are unknown until the left pass is over. Left position 2 found at 0 with s at 1
            // gives a line, because 0 + 1 is not 2.
            if (found != k && found + s != k)
                W.Line(kPosition + QString::number(k) + kCmpArrows + QString::number(found));
            const TXTotal& r = *R.Totals.GetItem(found);
            W.Text(C.TotlNameLabel, l.Name, r.Name);
            W.Text(C.TotlExprLabel, l.Expression, r.Expression);
            const QString group = C.GroupBox2 + QLatin1Char('/');
            Optional(group + C.TotlFormatLabel, l.MainFormat, r.MainFormat);
            Optional(group + C.TotlFormatForNullLabel, l.ZeroFormat, r.ZeroFormat);
            Optional(group + C.TotlFormatForNegLabel, l.NegativeFormat, r.NegativeFormat);
        }
        // Whatever is still free after the left pass is right-only, so this loop has to come last;
        // in Match such items are written first.
        for (int n = 0; n < nr; ++n) {
            if (isTaken(n))
                continue;
            const TXTotal& r = *R.Totals.GetItem(n);
            TotalHeader(r, n);
            W.Line(C.TotlExprLabel + QLatin1Char(' ') + kCmpAbsent + kCmpArrows + ValueOrNoneText(r.Expression));
        }
        W.Object(QString());
    }

    // The first right total neither taken nor kept for a later left one by
    // position that matches the left total at k; -1 none.
    int ScanTotal(int k, int s, const QString& taken) const
    {
        const int nl = L.Totals.Count();
        const TXTotal& l = *L.Totals.GetItem(k);
        // Tells whether a later left item could take the right one at its own or its shifted
        // position. With left E, Z, E and right W, Z, E, the first E must not take the last one: a
        // = 2 matches left 2, so it is held back. The first E is then reported as absent, and the
        // other two pairs stay in place.
        auto reserved = [&](int a) {
            const TXTotal& r = *R.Totals.GetItem(a);
            for (int v : {a, a + s}) {
                if (v > k && v < nl && TotalsMatch(*L.Totals.GetItem(v), r))
                    return true;
                if (s == 0)
                    break;
            }
            return false;
        };
        // Needs the taken string and s as they stand at item k, before either is updated for it.
        // Only the first free match is returned, so among equal totals the lowest right position
        // wins.
        for (int a = 0; a < R.Totals.Count(); ++a) {
            if (taken.at(a) == QLatin1Char('1') || reserved(a))
                continue;
            if (TotalsMatch(l, *R.Totals.GetItem(a)))
                return a;
        }
        return -1;
    }

    // ---- 6. tool buttons ----------------------------------------------------

    static int FindButton(const TTfToolBar& bar, const QString& id)
    {
        // Buttons are identified by their id and not by the hint, so a changed hint is reported as
        // a property of the pair.
        for (int i = 0; i < bar.Count(); ++i)
            if (!TextsDiffer(bar.GetItem(i)->ButtonId, id))
                return i;
        return -1;
    }

    void Buttons()
    {
        W.Section(6, C.TfSpecSheet);
        TMatching m;
        m.LeftCount = L.ToolBar.Count();
        m.RightCount = R.ToolBar.Count();
        m.RightPresent = [this](int r) { return FindButton(L.ToolBar, R.ToolBar.GetItem(r)->ButtonId) >= 0; };
        m.RightOf = [this](int k) { return FindButton(R.ToolBar, L.ToolBar.GetItem(k)->ButtonId); };
        m.Header = [this](int i, bool right) {
            const TTfToolItem* b = (right ? R : L).ToolBar.GetItem(i);
            W.ObjectBy([b] { return QStringLiteral("Кнопка ") + Quoted(b->Hint) + QLatin1Char(':'); });
        };
        m.RightOnly = [this](int r) {
            W.Line(C.ToolIDLabel + QLatin1Char(' ') + kCmpAbsent + kCmpArrows + R.ToolBar.GetItem(r)->ButtonId);
        };
        m.LeftOnly = [this](int k) {
            W.Line(FormatProtocolLabel(C.ToolIDLabel) + L.ToolBar.GetItem(k)->ButtonId + kCmpArrows + kCmpAbsent);
        };
        m.Pair = [this](int k, int r) { Button(*L.ToolBar.GetItem(k), *R.ToolBar.GetItem(r)); };
        Match(m);
    }

    void TrimmedOptional(const QString& caption, const QString& left, const QString& right)
    {
        // Trims before the comparison, so the printed values are the trimmed ones as well, whereas
        // Optional on its own prints the texts as stored.
        Optional(caption, TrimControls(left), TrimControls(right));
    }

    void Button(const TTfToolItem& l, const TTfToolItem& r)
    {
        W.Text(C.ToolHintLabel, l.Hint, r.Hint);
        W.Flag(C.ToolDisableChkBx, l.Hidden, r.Hidden);
        // The check is made here because Procedure writes its output unconditionally.
        if (TextsDiffer(l.Action, r.Action))
            Procedure(FormatProtocolLabel(C.BProcSheet), true, l.Action, r.Action, C.RadioButton2);
        TrimmedOptional(C.LabelTFName, l.DetailForm, r.DetailForm);
        TrimmedOptional(C.LabelMasterKey, l.MasterKey, r.MasterKey);
        TrimmedOptional(C.LabelDetailKey, l.DetailKey, r.DetailKey);
        TrimmedOptional(C.LabelDetailCaption, l.DetailCaption, r.DetailCaption);
        W.Flag(C.cbDetailReadonly, l.DetailReadOnly, r.DetailReadOnly);
        W.Flag(C.LocalMenuChkBox, l.LocalMenu, r.LocalMenu);
        // The hot key is compared only if both buttons are in the local menu; if one is not, the
        // flag line above tells the difference.
        if (l.LocalMenu && r.LocalMenu && l.HotKey != r.HotKey)
            W.Diff(FormatProtocolLabel(C.HotKeyLabel), ValueOrNoneText(ShortCutToText(l.HotKey)),
                   ValueOrNoneText(ShortCutToText(r.HotKey)));
    }

    // ---- 7. group tree ------------------------------------------------------

    void Tree()
    {
        W.Section(7, C.TfTreeSheet);
        const int mode = L.GetTreeMode();
        if (mode != R.GetTreeMode()) {
            W.Diff(FormatProtocolLabel(C.TreeMode), ItemOf(C.TreeModeItems, mode - 1),
                   ItemOf(C.TreeModeItems, R.GetTreeMode() - 1));
            return;
        }
        // The modes are equal here, so neither form has tree settings to compare.
        if (mode == 0)
            return;
        auto label = [](const QString& caption) { return FormatProtocolLabel(caption); };
        Exact(label(C.L2), L.GetTreeAllGroupsCaption(), R.GetTreeAllGroupsCaption());
        Exact(label(C.L3), L.GetTreeByGroupsCaption(), R.GetTreeByGroupsCaption());
        const int lStart = L.GetTreeStartGroup();
        const int rStart = R.GetTreeStartGroup();
        if (lStart != rStart) {
            // The start group carries two values in one number: its sign selects the sort type,
            // and a negative value holds the group as its complement. So -1 means group 0 and -4
            // means group 3, and even group 0 can have either sort type.
            auto number = [](int v) { return v >= 0 ? v : ~v; };
            W.Number(label(C.L4), number(lStart), number(rStart));
            // Values 3 and -4 share group 3 and differ only in the sort type, which is why it is
            // tested apart from the number. The list must hold two items, as they are read by at
            // without a range check.
            if ((lStart >= 0) != (rStart >= 0))
                W.Diff(label(C.SortType), C.SortTypeItems.at(lStart >= 0 ? 1 : 0),
                       C.SortTypeItems.at(rStart >= 0 ? 1 : 0));
        }
        if (L.GetTreeGroupingMode() != R.GetTreeGroupingMode())
            W.Diff(label(C.GrouppingMode), ItemOf(C.GrouppingModeItems, L.GetTreeGroupingMode() ? 1 : 0),
                   ItemOf(C.GrouppingModeItems, R.GetTreeGroupingMode() ? 1 : 0));
        W.Flag(C.CodeFilter, L.GetTreeCodeFilter(), R.GetTreeCodeFilter());
        Exact(label(C.L18), L.GetTreeTopGroupCode(), R.GetTreeTopGroupCode());
        Exact(label(C.L1), L.GetTreeExtCondition(), R.GetTreeExtCondition());
        // The two branches read some of the same getters, such as the code field and the name
        // field, but under the captions of their own mode.
        if (mode == 2) {
            Exact(label(C.Label3), L.GetTreeGroupCodeFields(), R.GetTreeGroupCodeFields());
            Exact(label(C.L15), L.GetTreeGroupTable(), R.GetTreeGroupTable());
            Exact(label(C.L13), L.GetTreeCodeField(), R.GetTreeCodeField());
            Exact(label(C.L17), L.GetTreeGroupRefField(), R.GetTreeGroupRefField());
            Exact(label(C.L16), L.GetTreeNameField(), R.GetTreeNameField());
            Exact(label(C.lbKindAlias), L.GetTreeKindField(), R.GetTreeKindField());
            // Stored as permissions but shown as prohibitions, so both sides are inverted here and
            // in the next line.
            W.Flag(C.DisableAddEdit, !L.GetTreeAllowAddEdit(), !R.GetTreeAllowAddEdit());
            W.Flag(C.DisableMove, !L.GetTreeAllowMove(), !R.GetTreeAllowMove());
            // Two settings packed as bits: bit 1 selects the filter item, bit 2 is a separate
            // flag. Values 3 and 1 agree in the first and differ only in the second, so just the
            // flag line can appear.
            const int lFilter = L.GetTreeFilterMode();
            const int rFilter = R.GetTreeFilterMode();
            if ((lFilter & 1) != (rFilter & 1))
                W.Diff(label(C.FilterMode), ItemOf(C.FilterModeItems, lFilter & 1),
                       ItemOf(C.FilterModeItems, rFilter & 1));
            W.Flag(C.FilterMode + QLatin1Char('/') + C.CanSetupSelection, (lFilter & 2) != 0, (rFilter & 2) != 0);
        } else {
            Exact(label(C.L7), L.GetTreeCodeField(), R.GetTreeCodeField());
            Exact(label(C.L8), L.GetTreeGroupRefField(), R.GetTreeGroupRefField());
            Exact(label(C.L10), L.GetTreeNameField(), R.GetTreeNameField());
            Exact(label(C.L9), L.GetTreeGroupFlagField(), R.GetTreeGroupFlagField());
            Exact(label(C.L11), L.GetTreeFullPathField(), R.GetTreeFullPathField());
            Exact(label(C.L5), L.GetTreeDupCodeMessage(), R.GetTreeDupCodeMessage());
            Exact(label(C.L6), L.GetTreeGroupMessage(), R.GetTreeGroupMessage());
            W.Flag(C.chkUpdatePath, L.GetTreeUpdatePath(), R.GetTreeUpdatePath());
        }
    }

    // ---- 8. events ----------------------------------------------------------

    QString ErrorMode(int mode) const
    {
        // Guards the list access: only 0 and 1 are read from the items, and any other number
        // counts as not set.
        return mode == 0 || mode == 1 ? C.RadioErrorItems.at(mode) : QStringLiteral("не задано");
    }

    void Events()
    {
        W.Section(8, C.GroupBox6);
        const QStringList& names = TfEventNames();
        // Events have fixed positions, so the same index is the same event on both sides and no
        // matching is needed. The name list must have at least this many entries.
        for (int e = 0; e < TfEventCount; ++e) {
            const TTfEvent& l = L.Events[e];
            const TTfEvent& r = R.Events[e];
            const QString& name = names.at(e);
            W.ObjectBy([&name] { return FormatProtocolLabel(name); });
            // A difference in the text settles the event: it is written as a procedure, and the
            // error mode is not looked at.
            if (TextsDiffer(l.Text, r.Text)) {
                Procedure(FormatProtocolLabel(C.RadioButton5), false, l.Text, r.Text, C.RadioButton5);
                continue;
            }
            const bool lSet = l.Mode == 0 || l.Mode == 1;
            const bool rSet = r.Mode == 0 || r.Mode == 1;
            // Different numbers outside 0 and 1 both mean not set, so -1 against 2 gives no line,
            // while 1 against 2 does.
            if (l.Mode == r.Mode || (!lSet && !rSet))
                continue;
            W.Diff(FormatProtocolLabel(C.RadioError), ErrorMode(l.Mode), ErrorMode(r.Mode));
        }
        W.Object(QString());
    }
};

} // namespace

// Works without any display, so it also suits callers that need just the lines and the flag.
TTfComparison CompareTfInfoLines(const TTfInfo& left, const TTfInfo& right, const QString& leftFile,
                                 const QString& rightFile)
{
    TTfComparison result;
    // Keeps a reference to result.Lines and fills it in place, so the result must exist before the
    // comparer; the flag is copied over only after Run has finished.
    TTfComparer comparer(left, right, result.Lines);
    comparer.Run(leftFile, rightFile);
    result.Differences = comparer.Differences();
    return result;
}

void CompareTfInfo(const TTfInfo& left, const TTfInfo& right, const QString& leftFile, const QString& rightFile,
                   int& code)
{
    // The wait cursor covers the comparison alone and is reset before the protocol is shown, so
    // the user does not meet it there.
    SetHourglassCursor();
    TTfComparison comparison = CompareTfInfoLines(left, right, leftFile, rightFile);
    SetArrowCursor();
    // The lines are moved out, so comparison.Lines must not be read after this call. The code
    // argument is not touched here but handed on by name to the protocol call.
    ShowComparisonProtocol(std::move(comparison.Lines), comparison.Differences, QStringLiteral("tfcomp.txt"), code);
}
