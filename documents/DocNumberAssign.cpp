/*
 * Checks a document's number against the numbering form of its type and against the register,
 * offers another where that is allowed, and moves the counter when the document is stored.
 * AssignDocNumber tests the input and hands it to a TAssignment, which loads the counter, releases
 * the previous number, checks the register and then takes the counter steps. The TReeInfo travels
 * through these by reference and is changed on the way, so their order matters.
 * CheckReleasedDocNumber goes the other way: it sets the counter back so that a freed number can
 * be used again, with TReleaseQuery asking the register. Results are 0 refused, 1 accepted, 2
 * accepted without being unique.
 */
#include "documents/DocNumberAssign.h"

#include "common/CharClasses.h"
#include "common/ChoiceRequest.h"
#include "common/FieldAccess.h"
#include "common/MessageBox.h"
#include "common/NumUtils.h"
#include "common/Service.h"
#include "common/TextUtils.h"
#include "database/ConfigDB.h"
#include "database/KQuery.h"
#include "documents/DocNumbering.h"
#include "documents/DocNumbers.h"
#include "documents/NumberingCounters.h"
#include "documents/SqlNames.h"
#include "filters/CondText.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "screenforms/MasOb.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// The type, number and date places are required by AssignDocNumber. The other two are optional: a
// missing place reads as 0 or as not in use.
const QString kAssignTypePlace = QStringLiteral("DOC@TYP_D");
const QString kAssignNumberPlace = QStringLiteral("DOC@NOM_D");
const QString kAssignDatePlace = QStringLiteral("DOC@DATA_D");
const QString kAssignNumPlace = QStringLiteral("DOC@NUM");
const QString kAssignCorrectionPlace = QStringLiteral("DOC@NOM_ISP");

// Control characters count as blank too, and so does the empty text.
bool IsBlankNumber(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 32)
            return false;
    return true;
}

// The control level compared as text; a CHAR column's trailing blanks do
// not count.
QString Level(const TReeInfo& info)
{
    // Being text, levels are ordered by character: the empty level sorts before "0", and the tests
    // for more than "2" need a text that sorts after it.
    return TrimTextRight(info.D_LEVEL);
}

void AssignBox(const QString& text, quint16 flags)
{
    ShowMessageBox(text, QStringLiteral(" "), flags);
}

int AskBox(const QString& text, const QString& caption, quint16 flags)
{
    return ShowMessageBox(text, caption.isEmpty() ? QStringLiteral(" ") : caption, flags);
}

TNullDate PlaceDate(const TMesto* place)
{
    return place && !place->Value.IsEmptyOrNull() ? place->Value.AsDate() : TNullDate();
}

// A missing place and a text that is no integer both give 0, which callers read as no type set or
// no correction.
int PlaceInteger(const TMesto* place)
{
    return place ? place->AsText().trimmed().toInt() : 0;
}

// Decides in the whole assignment whether numbers are compared by their numeric part or as plain
// text.
bool NumPlaceInUse(const TMesto* place)
{
    return place && place->Value.Defined;
}

// Unreadable, empty or overflowing digits give 0, so a caller cannot tell them from a real zero.
qint64 DigitsValue(const QString& digits)
{
    bool ok = false;
    const qint64 value = digits.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// The template split once: prefix, suffix, digits and width.
struct TTemplateSplit {
    QString Prefix, Suffix, Digits;
    // Count of characters in the numeric part. PadDigits and CounterSteps may widen it after the
    // split.
    int Width = 0;
    qint64 Next = 0;  // the template's value + 1
    // Has to run again after N_START or N_POS is replaced, otherwise the parts describe the old
    // template; CounterSteps does so when it takes a new form.
    void Split(TReeInfo& info)
    {
        Next = 0;
        Width = SplitDocNumber(info, Prefix, Suffix, Digits, Next);
    }
    // Begins with the prefix and ends after the numeric part with the suffix.
    bool Fits(const TReeInfo& info, const QString& number) const
    {
        // N_POS counts from 1. With prefix "A-", N_POS 3, width 4 and suffix "/K", the suffix is
        // expected from index 3 + 4 - 1 = 6, so "A-0012/K" fits and "A-00012/K" does not. The
        // characters between prefix and suffix are not tested. The max keeps the index from going
        // negative.
        return number.startsWith(Prefix) && number.mid(std::max(info.N_POS + Width - 1, 0)) == Suffix;
    }
};

QChar FillOf(const QString& prefix, const QString& digits)
{
    // An empty prefix counts as blank. Digits "0012" without a prefix are filled with zeros, "
    // 12" with blanks; after a visible prefix the fill is always zero.
    return IsBlankNumber(prefix) && !digits.startsWith(u'0') ? u' ' : u'0';
}

// Digits filled to the width between a prefix and a suffix; a blank prefix
// gives way to extra digits (N_POS and the width keep the change).
QString PadDigits(TReeInfo& info, const QString& digits, QString prefix, const QString& suffix, int& width,
                  QChar fill)
{
    const QString d = digits.trimmed();
    // Each extra digit takes the place of one blank of the prefix, so the total length stays. With
    // three blanks, N_POS 4 and width 3, "12345" ends with N_POS 2, width 5 and one blank in
    // front. With a visible prefix nothing shifts and the number just grows longer.
    while (d.size() > width && IsBlankNumber(prefix) && info.N_POS > 1) {
        --info.N_POS;
        ++width;
        prefix = prefix.left(info.N_POS - 1);
    }
    return prefix + PadTextLeft(d, std::max(int(d.size()), width), fill) + suffix;
}

// The fixed-point text of the value without decimals.
QString ValueDigits(qint64 value)
{
    return QString::number(value);
}

// The duplicate text: where the number already stands.
QString DuplicateText(const TReeInfo& info, const QString& message)
{
    // A message that already names a document and its number gets the register in front, with its
    // leading blanks cut. Any other message is put after the name of the type.
    if (message.contains(QStringLiteral(" с номером ")))
        return QStringLiteral("В реестре ") + message.mid(std::max(0, int(message.indexOf(QRegularExpression(QStringLiteral("\\S"))))));
    return TrimTextRight(info.NAME_D) + QStringLiteral(" с номером ") + message;
}

// The places are looked up once for one assignment. A pointer is null where the document has no
// such place, and the places belong to the TMasOb, which must outlive this struct.
struct TAssignPlaces {
    TMesto* Number = nullptr;
    TMesto* Type = nullptr;
    TMesto* Date = nullptr;
    TMesto* Num = nullptr;
    explicit TAssignPlaces(TMasOb& masOb)
        : Number(masOb.FindMesto(kAssignNumberPlace)),
          Type(masOb.FindMesto(kAssignTypePlace)),
          Date(masOb.FindMesto(kAssignDatePlace)),
          Num(masOb.FindMesto(kAssignNumPlace))
    {
    }
};

// The number is passed both as text and as the value of its digits, and the two must belong
// together. The message, if asked for, is overwritten even when the number is free.
bool IsFree(TReeInfo& info, const TAssignPlaces& places, TMasOb& masOb, const QString& number, qint64 value,
            QString* message = nullptr)
{
    QString m;
    const bool free = IsDocNumberFree(info, places.Number, places.Date, places.Type, masOb, m, number, value);
    if (message)
        *message = m;
    return free;
}

// Holds the type's row of SPR_DOK until the transaction ends: the storing of
// a number of the type waits for the one before it.
void LockDocTypeRow(const TReeInfo& info)
{
    const std::shared_ptr<TTblInfo> types = GlobalTblMan().GetTblInfo(QStringLiteral("SPR_DOK"));
    // WITH LOCK is Firebird syntax, so on other servers no row is locked here.
    if (types->ServerType != stInterbase)
        return;
    const TSqlNames names(*types);
    TKQuery lock;
    lock.DatabaseName = types->DbAlias;
    lock.SetSQL(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = :tip WITH LOCK").arg(names.Column("TIP"), types->TableName));
    lock.ParamByName(QStringLiteral("tip"))->SetTyped(ftInteger, info.TIP);
    lock.Open();
}

// Another user's storing holds the rows; the whole assignment runs again.
class ENumberingConflict : public Exception {
public:
    using Exception::Exception;
};

bool IsRowConflict(const std::exception& e)
{
    // The cast of the address gives null for an exception of another type instead of throwing.
    // Just these two kinds are worth another try; other database errors would come back the same.
    const auto* db = dynamic_cast<const EDatabaseError*>(&e);
    return db && (db->Kind() == TDbErrorKind::LockConflict || db->Kind() == TDbErrorKind::RecordChanged);
}

int ReadConfigInteger(TDescript& descript)
{
    // Starts at 0, which for both settings read here means that the user is asked.
    int value = 0;
    ConfigDB().GetDescriptInteger(descript, value);
    return value;
}

// Steps of the assignment after the type record and the counter are in
// place; the counter and type rows are written here.
class TAssignment {
public:
    // Number and info are held by reference, so each step changes the caller's variables at once;
    // the caller has to keep copies if it wants to try again. The object is made for a single Run.
    TAssignment(TMasOb& masOb, QString& number, bool isStoring, TReeInfo& info, const QString& prevNumber,
                bool allowRenumber, const TNullDate* prevDate)
        : m_masOb(masOb),
          m_number(number),
          m_storing(isStoring),
          m_info(info),
          m_prevNumber(prevNumber),
          m_allowRenumber(allowRenumber),
          m_prevDate(prevDate),
          m_places(masOb)
    {
    }

    int Run(const TNullDate& date);
    bool Written() const { return m_written; }

private:
    bool ReleasePrevious();
    int RegisterCheck();
    bool PickAnother();
    void CounterSteps();
    void GapQuestion(const QString& numberPrefix, const QString& numberSuffix);
    int AskNumberForm(bool numPartAllowed, const QString& question);

    TMasOb& m_masOb;
    QString& m_number;
    bool m_storing;
    TReeInfo& m_info;
    const QString& m_prevNumber;
    bool m_allowRenumber;
    const TNullDate* m_prevDate;
    TAssignPlaces m_places;
    TNullDate m_date;
    // The parts of the document's own number, set by ReleasePrevious. m_digits follows when
    // another number is picked, while prefix and suffix keep the typed shape.
    QString m_prefix, m_suffix, m_digits;
    int m_digitCount = 0;
    TTemplateSplit m_template;
    // The next value the counter would give, one above the template's, unless a group counter
    // replaces it.
    qint64 m_counter = 0;
    // The value Run returns; a step sets it to 0 to refuse the number.
    int m_result = 1;
    // 0 leaves the counter alone, 1 moves it on within its period, 2 starts a new period with this
    // number.
    int m_change = 0;
    // False when the type row must keep its template, because the counter belongs to a branch or a
    // later period already has one.
    bool m_alsoType = true;
    bool m_written = false;
    bool m_periodChanged = false;
    // The type as it stood for the previous date; filled when the date has moved to another
    // numbering period, so that m_info keeps the new one.
    TReeInfo m_previousInfo;
};

// Finds out whether the document gives up its previous number and, from level "3" on, lets
// CheckReleasedDocNumber deal with it. False means that the assignment stops. It also splits the
// new number into the members that RegisterCheck, PickAnother and CounterSteps read, so it must
// run before them even for a document without a previous number.
bool TAssignment::ReleasePrevious()
{
    const bool numInUse = NumPlaceInUse(m_places.Num);
    QString oldDigits;
    // Both dates have to lie in the period of the loaded counter. Otherwise the old number belongs
    // to another counter and is released even if its text stays the same.
    if (!IsBlankNumber(m_prevNumber) && m_prevDate && !m_prevDate->IsNull() &&
        !(IsInNumberingPeriod(m_info, m_date) && IsInNumberingPeriod(m_info, *m_prevDate))) {
        m_periodChanged = true;
        int code = m_info.TIP;
        if (!ReadDocType(code, 0, m_previousInfo))
            return false;
        LoadNumberingCounter(m_previousInfo, *m_prevDate);
    } else if (!IsBlankNumber(m_prevNumber) && numInUse) {
        QString p, s;
        qint64 c = 0;
        SplitDocNumber(m_info, p, s, oldDigits, c, m_prevNumber);
    }
    qint64 c = 0;
    m_digitCount = SplitDocNumber(m_info, m_prefix, m_suffix, m_digits, c, m_number);
    // With the numeric place in use, a change around the digits releases nothing: from "A-0012" to
    // "B-0012" the value 12 stays taken. Without that place any change of the text counts.
    if (Level(m_info) > QStringLiteral("2") && !IsBlankNumber(m_prevNumber) &&
        (m_periodChanged ||
         (m_number != m_prevNumber && (!numInUse || StrToInt(m_digits.trimmed()) != StrToInt(oldDigits.trimmed())))))
        return CheckReleasedDocNumber(m_prevNumber, m_masOb, m_periodChanged ? m_previousInfo : m_info, 1,
                                      m_allowRenumber, m_prevDate);
    return true;
}

// Takes the next number of the type. If the typed number had another form than the template and
// the numeric place is in use, just the digits are taken over and the typed prefix and suffix
// stay. False leaves the number as it was.
bool TAssignment::PickAnother()
{
    const bool keepsForm = m_template.Fits(m_info, m_number);
    QString picked;
    NextDocNumber(picked, m_masOb, 0);
    // No number to offer: the document keeps none rather than an empty one.
    if (picked.isEmpty())
        return false;
    m_number = picked;
    {
        QString p, s;
        qint64 c = 0;
        SplitDocNumber(m_info, p, s, m_digits, c, picked);
    }
    if (keepsForm || !NumPlaceInUse(m_places.Num))
        return true;
    // The picked number in the shape of the typed one.
    QString e = m_digits.trimmed();
    qint64 value = DigitsValue(e);
    const QChar fill = FillOf(m_prefix, m_digits);
    // Position and width are local copies here, unlike in PadDigits, so the shape of a typed
    // number does not alter N_POS or the template.
    int p = int(m_prefix.size()) + 1;
    QString prefix = m_prefix;
    int n = m_digitCount;
    // Counts up until the register has no such number. A typed "B-007" with the picked digits
    // "016" gives "B-016"; if that is taken, "B-017" follows. The text and m_digits are set
    // together, because the numeric place is filled from m_digits at the end.
    for (;;) {
        while (e.size() > n && IsBlankNumber(prefix) && p > 1) {
            --p;
            ++n;
            prefix = prefix.left(p - 1);
        }
        m_number = prefix + PadTextLeft(e, std::max(int(e.size()), n), fill) + m_suffix;
        m_digits = e;
        if (IsFree(m_info, m_places, m_masOb, m_number, value))
            return true;
        ++value;
        e = ValueDigits(value);
    }
}

// Level "0" is not checked at all, and level "1" just on storing, where the user may accept a
// duplicate and the result is 2. At the other levels a taken number is refused or replaced by
// another.
int TAssignment::RegisterCheck()
{
    const QString level = Level(m_info);
    if (level == u"0" || (!m_storing && level == u"1"))
        return 1;
    try {
        QString message;
        if (IsFree(m_info, m_places, m_masOb, m_number, DigitsValue(m_digits), &message))
            return 1;
        const QString text = DuplicateText(m_info, message);
        if (level == u"1") {
            return AskBox(text + QStringLiteral(".\nЗаписать еще один документ c номером ") + m_number.trimmed() +
                              u'?',
                          QString(), MB_OKCANCEL | MB_ICONQUESTION) == IDOK
                       ? 2
                       : 0;
        }
        // Without leave to renumber, or with the group "*", there is no other number to offer, so
        // the duplicate is final.
        if (!m_allowRenumber || m_info.N_GRUP.trimmed() == u"*") {
            AssignBox(text, MB_ICONHAND);
            return 0;
        }
        // Bit 1 of the setting picks another number without the question.
        if (!(ReadConfigInteger(AutoNumsDescript()) & 1) &&
            AskBox(text + QStringLiteral(".\nПодобрать другой номер для этого документа?"), QString(),
                   MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return 0;
        return PickAnother() ? 1 : 0;
    } catch (const std::exception& e) {
        // A conflict must reach AssignDocNumber, which rolls back and tries again; shown here, it
        // would end as a plain refusal. Other errors are shown and refuse the number.
        if (IsRowConflict(e))
            throw;
        ShowExceptionMessage(&e);
        return 0;
    }
}

// Returns what to do with a number that does not fit the template: 0 makes it the new form, 1
// accepts it and keeps the form, 2 changes just the numeric part of the template, -1 refuses the
// document. Settings 1 and 2 give the answers 0 and 1 without asking.
int TAssignment::AskNumberForm(bool numPartAllowed, const QString& question)
{
    const int v = ReadConfigInteger(NumDocsDescript());
    TChoiceQuestion choice{m_info.NAME_D,
                           question,
                           {QStringLiteral("изменить форму нумерации в справочнике"),
                            QStringLiteral("этот номер принять, но форму не менять")},
                           0,
                           QString(),
                           102,
                           QString()};
    if (v <= 0 && numPartAllowed) {
        choice.Items << QStringLiteral("в справочнике изменить числовую часть");
        return RequestChoice(choice);
    }
    // Where the numeric part may not be changed, setting 4 falls through to the question with two
    // items.
    if (v == 4 && numPartAllowed)
        return 2;
    if (v <= 0 || v == 4)
        return RequestChoice(choice);
    if (v == 1 || v == 2)
        return v - 1;
    AskBox(question + QStringLiteral(".\nДокумент с таким номером записывать в реестр не разрешается"),
           m_info.NAME_D, MB_ICONINFORMATION);
    return -1;
}

// Called when the number skips values. Looks for the first free number from the counter on and
// offers it. If that is the document's own number, there is no real gap and the counter moves on
// as usual.
void TAssignment::GapQuestion(const QString& numberPrefix, const QString& numberSuffix)
{
    qint64 v = m_counter;
    const QChar fill = FillOf(numberPrefix, m_template.Digits);
    while (m_result != 0) {
        const QString e = ValueDigits(v);
        const QString candidate = PadDigits(m_info, e, numberPrefix, numberSuffix, m_template.Width, fill);
        if (!IsFree(m_info, m_places, m_masOb, candidate, v)) {
            ++v;
            continue;
        }
        if (candidate == m_number)
            return;
        // Without leave to renumber the answer counts as No: the number is kept and the counter
        // stays where it is, so the skipped numbers can still be given.
        const int answer =
            m_allowRenumber ? AskBox(QStringLiteral("Следующим по порядку должен быть номер ") + candidate.trimmed() +
                                         QStringLiteral("\nПрисвоить этот номер документу?"),
                                     QString(), MB_YESNOCANCEL | MB_ICONQUESTION)
                            : IDNO;
        if (answer == IDYES) {
            // Asked again because another user may have taken the number while the question stood
            // open; then the search goes on with the next value.
            if (IsFree(m_info, m_places, m_masOb, candidate, v)) {
                m_number = candidate;
                m_digits = e;
                return;
            }
            ++v;
            continue;
        }
        m_change = 0;
        // Cancel refuses the document, while No just leaves the counter alone.
        if (answer != IDNO)
            m_result = 0;
        return;
    }
}

// Decides whether the number moves the counter, builds the new template in N_START and writes it
// to the counter row and the type row. N_START is also set in cases where m_change ends at 0; then
// it stays in memory and is not written.
void TAssignment::CounterSteps()
{
    m_change = 1;
    m_alsoType = m_info.CounterBranch == 0;
    const QChar letter = NumberingLetter(m_info.N_TIME);
    if (HasNumberingPeriod(letter) && !m_info.N_DATE.IsNull()) {
        TNullDate first, end;
        QString text;
        GetNumberingPeriod(letter, m_info.N_DATE, first, end, text);
        // The period is that of the counter, not of the document. A document before it must not
        // touch the counter, and one on or after the end opens the next period, so the end itself
        // is already outside.
        if (m_date < first)
            m_change = 0;
        else if (m_date >= end)
            m_change = 2;
        if (!m_info.LatestCounterDate.IsNull() && m_info.LatestCounterDate > end)
            m_alsoType = false;
    }
    if (m_change == 1) {
        bool fits = m_template.Fits(m_info, m_number);
        // The counter has outgrown the template. After "999" the counter is 1000: with width 3 the
        // text after the third character is "0" and not the empty suffix, so "1000" does not fit;
        // with width 4 it does.
        if (!fits && ValueDigits(m_counter).size() > m_template.Width) {
            m_template.Width = int(ValueDigits(m_counter).size());
            fits = m_template.Fits(m_info, m_number);
        }
        int choice = 1;
        if (!fits) {
            const QString question = QStringLiteral("Номер документа не отвечает форме нумерации документов этого типа");
            choice = AskNumberForm(NumPlaceInUse(m_places.Num) || Level(m_info) == u"0", question);
            if (choice == 0) {
                // The digits of the new form need not begin where they did behind the old prefix,
                // so the old position is dropped before the split.
                if (!m_number.startsWith(m_template.Prefix))
                    m_info.N_POS = 0;
                m_info.N_START = m_number;
                m_template.Split(m_info);
            } else if (choice == 2) {
                m_info.N_START = ApplyNumericPart(m_info, m_digits);
            } else {
                m_change = 0;
                if (choice == -1)
                    m_result = 0;
            }
        }
        if (fits || choice == 2) {
            QString numberPrefix, numberSuffix, numberDigits;
            qint64 next = 0;
            SplitDocNumber(m_info, numberPrefix, numberSuffix, numberDigits, next, m_number);
            if (!m_info.N_GRUP.trimmed().isEmpty())
                GetGroupCounter(m_info, m_date, next);
            const QString level = Level(m_info);
            // Both sides are one above their numbers. With the template at 0012 the counter is 13:
            // number 0012 gives 13 and changes nothing, 0013 gives 14 and is the next in order,
            // 0015 gives 16 and leaves a gap from 13 on.
            if (next <= m_counter) {
                m_change = 0;
            } else if (m_counter + 1 < next && (level.isEmpty() || level > QStringLiteral("1"))) {
                // May replace m_number and m_digits, so N_START is built after it.
                GapQuestion(numberPrefix, numberSuffix);
            } else if (level > QStringLiteral("2")) {
                const QString following =
                    PadDigits(m_info, ValueDigits(next), m_template.Prefix, m_template.Suffix, m_template.Width,
                              FillOf(m_template.Prefix, m_template.Digits));
                // If the number after this one is already taken, the counter is not moved.
                if (!IsFree(m_info, m_places, m_masOb, following, next))
                    m_change = 0;
            }
            m_info.N_START = fits ? m_number : ApplyNumericPart(m_info, m_digits);
        }
    } else if (m_change == 2) {
        m_info.N_START = m_number;
    }
    if (m_change > 0 && m_info.MaxNumberLength != 0) {
        // The counter row comes first. When the type row is to stay as it is, m_change is cleared
        // so that the next step skips it.
        SaveNumberingCounter(m_info, m_date);
        m_written = true;
        if (!m_alsoType)
            m_change = 0;
    }
    if (m_change > 0) {
        try {
            // No row changed means that the type is not in the table, and the document is refused.
            if (UpdateDocTypeRow(m_info, m_info.TIP, m_date) > 0) {
                m_written = true;
            } else {
                AssignBox(QStringLiteral("Не могу отметить в справочнике видов документов."), MB_ICONEXCLAMATION);
                m_result = 0;
            }
        } catch (const std::exception& e) {
            if (IsRowConflict(e))
                throw;
            ShowExceptionMessage(&e);
            m_result = 0;
        }
    }
}

// The order is fixed: counter, release, template, register, counter steps. A duplicate accepted
// with 2 still goes through the counter steps; the group "*" has none.
int TAssignment::Run(const TNullDate& date)
{
    m_date = date;
    // This first load is needed to learn whether there is a counter row to lock.
    LoadNumberingCounter(m_info, m_date);
    if (m_storing) {
        // Another user storing a number of the type waits here or conflicts.
        if (m_info.CounterId > 0)
            LockCounterRow(m_info);
        else
            LockDocTypeRow(m_info);
        // Another user may have moved the counter between the first load and the lock, so it is
        // read again once the row is held.
        LoadNumberingCounter(m_info, m_date);
    }
    m_number = TrimTextRight(m_number);
    // A maximum of 0 or 1 sets no limit.
    if (m_info.MaxNumberLength > 1 && m_number.size() > m_info.MaxNumberLength) {
        AssignBox(QStringLiteral("Длина номера слишком велика: ") + QString::number(m_number.size()) +
                      QStringLiteral(", максимальная: ") + QString::number(m_info.MaxNumberLength),
                  MB_ICONEXCLAMATION);
        return 0;
    }
    if (!ReleasePrevious())
        return 0;
    // Splits after the release, because CheckReleasedDocNumber may have put an earlier number into
    // N_START and the next value must follow from that.
    m_template.Split(m_info);
    m_counter = m_template.Next;
    if (!IsBlankNumber(m_info.N_GRUP) && m_info.N_GRUP.trimmed() != u"*")
        GetGroupCounter(m_info, m_date, m_counter);
    // A bare number is brought to the width of the template before it is compared: "7" becomes
    // "0007" with the template "0012". Without this it would neither fit the form nor match the
    // stored text.
    if (m_allowRenumber && IsBlankNumber(m_template.Prefix) && IsBlankNumber(m_template.Suffix) &&
        IsDigitText(m_number.trimmed()))
        m_number = PadDigits(m_info, m_number.trimmed(), m_template.Prefix, m_template.Suffix, m_template.Width,
                             FillOf(m_template.Prefix, m_template.Digits));
    m_result = RegisterCheck();
    if (m_result != 0 && m_storing && m_info.N_GRUP.trimmed() != u"*")
        CounterSteps();
    // Comes last because the digits may have been replaced by the register check or by the gap
    // question.
    if (NumPlaceInUse(m_places.Num) && m_result != 0)
        m_places.Num->SetValue(TMValue(int(DigitsValue(m_digits))));
    return m_result;
}

// Tries of one storing against other users' storing of the same type.
constexpr int kStoringAttempts = 5;

}  // namespace

TDescript& AutoNumsDescript()
{
    // Made on the first call and shared from then on, since callers get a reference to the same
    // object.
    static TDescript descript(QStringLiteral("cfg_AutoNums"), QStringLiteral("Автоматический подбор занятого номера"),
                              cfgInteger, false, QStringLiteral("0"));
    return descript;
}

TDescript& NumDocsDescript()
{
    static TDescript descript(QStringLiteral("cfg_NumDocs"),
                              QStringLiteral("Номер документа не по форме нумерации"), cfgInteger, false,
                              QStringLiteral("0"));
    return descript;
}

// Needs a type, a non-blank number and a date, and returns 0 with a message when one is missing.
// On storing, the number and the info may come back changed. A conflict that cannot be tried again
// is thrown, so callers must expect exceptions besides the result.
int AssignDocNumber(TMasOb& masOb, QString& number, bool isStoring, TReeInfo& info, const QString& prevNumber,
                    bool allowRenumber, const TNullDate* prevDate)
{
    const TAssignPlaces places(masOb);
    const int docType = PlaceInteger(places.Type);
    if (docType == 0) {
        AssignBox(QStringLiteral("Не задан тип документа."), MB_ICONEXCLAMATION);
        return 0;
    }
    if (!places.Number || IsBlankNumber(number)) {
        AssignBox(QStringLiteral("Не задан номер документа."), MB_ICONEXCLAMATION);
        return 0;
    }
    const TNullDate date = PlaceDate(places.Date);
    if (date.IsNull()) {
        AssignBox(QStringLiteral("Не задана дата документа."), MB_ICONEXCLAMATION);
        return 0;
    }
    // A record of the same type is used as the caller gave it, without reading it again.
    if (info.TIP != docType) {
        int code = docType;
        if (!ReadDocType(code, 0, info))
            return 0;
    }
    // A correction repeats the number of another document, so neither the register nor the counter
    // is consulted.
    if (PlaceInteger(masOb.FindMesto(kAssignCorrectionPlace)) > 0)
        return 2;
    if (!isStoring)
        return TAssignment(masOb, number, false, info, prevNumber, allowRenumber, prevDate).Run(date);

    // The counter row and the type row are written together or not at all.
    TDatabase* db = CounterDatabase();
    // A transaction opened by the caller is also ended by the caller. A conflict is then passed
    // on, as a new try would need a rollback that is not ours to make.
    const bool ownTransaction = db && !db->InTransaction();
    // Run pads or replaces the number and changes the info, so each new attempt needs both as they
    // first came.
    const QString typed = number;
    const TReeInfo before = info;
    for (int attempt = 1;; ++attempt) {
        if (ownTransaction)
            db->StartTransaction();
        try {
            TAssignment assignment(masOb, number, true, info, prevNumber, allowRenumber, prevDate);
            const int result = assignment.Run(date);
            if (ownTransaction)
                db->Commit();
            // With our own transaction, the notice goes out after the commit, when the new counter
            // can be seen by others.
            if (assignment.Written())
                NotifyNumberingChanged(info.TIP);
            return result;
        } catch (const std::exception& e) {
            // Commit can raise as well, so the state is asked before rolling back.
            if (ownTransaction && db->InTransaction())
                db->Rollback();
            // The fifth conflict is thrown to the caller. Questions answered during a failed
            // attempt may come up again in the next one.
            if (!IsRowConflict(e) || !ownTransaction || attempt == kStoringAttempts)
                throw;
        }
        // The other user's number is in the register now: the checks run
        // again on what the caller gave.
        number = typed;
        info = before;
        // The waits grow by 50 ms, from 50 to 200, half a second in all before the last attempt.
        QThread::msleep(50 * attempt);
    }
}

// The info is taken by value, so the caller's record keeps its template and counter. The number is
// still changed in place.
int AssignDocNumberOfCopy(TMasOb& masOb, QString& number, bool isStoring, TReeInfo info, const QString& prevNumber,
                          bool allowRenumber, const TNullDate* prevDate)
{
    return AssignDocNumber(masOb, number, isStoring, info, prevNumber, allowRenumber, prevDate);
}

// For callers that hold no type record: a new one is read for each call and dropped afterwards.
int ValidateDocNumber(TMasOb& masOb, QString& number, bool isStoring, const QString& prevNumber, bool allowRenumber,
                      const TNullDate* prevDate)
{
    int docType = PlaceInteger(masOb.FindMesto(kAssignTypePlace));
    if (docType == 0) {
        AssignBox(QStringLiteral("Не задан тип документа."), MB_ICONEXCLAMATION);
        return 0;
    }
    TReeInfo info;
    if (!ReadDocType(docType, 0, info))
        return 0;
    return AssignDocNumber(masOb, number, isStoring, info, prevNumber, allowRenumber, prevDate);
}

namespace {

// "%" and "_" of a text match only themselves in a LIKE pattern.
QString LikeLiteral(const QString& text)
{
    QString result;
    for (QChar c : text) {
        // The backslash is escaped too, since Like names it as the escape character: "A_1%"
        // becomes "A\_1\%".
        if (c == u'\\' || c == u'%' || c == u'_')
            result += u'\\';
        result += c;
    }
    return result;
}

// The register's questions about a released number: later numbers of a past
// date, and the number before it.
struct TReleaseQuery {
    // Holds references, so it must not outlive the info and the table. The other fields have to be
    // filled before Ask.
    TReleaseQuery(TReeInfo& info, TMasOb& masOb, const TTblInfo& table) : Info(info), MasOb(masOb), Table(table) {}
    TReeInfo& Info;
    TMasOb& MasOb;
    const TTblInfo& Table;
    bool NumInUse = false;
    // False adds the released number's own prefix and suffix as a second mask beside that of the
    // template.
    bool Fits = false;
    QString Number;  // without trailing blanks
    // FormNumber is the released number written in the form of the template, Digits its numeric
    // part.
    QString TemplatePrefix, TemplateSuffix, NumberPrefix, NumberSuffix, FormNumber, Digits;
    int Width = 0;
    // 0 means no restriction to a branch.
    int Branch = 0;

    QString Column(const QString& place) const { return RegisterColumn(Table, place); }
    // The leading blank separates the function from the SQL before it; the union part cuts it off
    // where it builds its own line.
    QString NullAs() const
    {
        if (Table.ServerType == stOracle)
            return QStringLiteral(" NVL");
        return Table.ServerType == stInterbase ? QStringLiteral(" COALESCE") : QStringLiteral(" ISNULL");
    }
    static QString Like(const QString& column, const QString& param)
    {
        return column + QStringLiteral(" LIKE :") + param + QStringLiteral(" ESCAPE '\\'");
    }

    // Count of later numbers dated before the counter date; P and V from the
    // register when there are none.
    int Ask(QString& message, QString& previous, qint64& value, bool& typeRowToo)
    {
        const QString dt = Column(kAssignDatePlace), nc = Column(kAssignNumberPlace), tc = Column(kAssignTypePlace);
        const QString uc = NumInUse ? Column(kAssignNumPlace) : QString();
        const QString i = NullAs();
        const QString num = i + u'(' + uc + QStringLiteral(", 0)");
        const QString branch = Branch ? QStringLiteral(" and X_BRANCH_OFFICE=:branch") : QString();
        QString line1 = QStringLiteral("Select Count(*) From ") + Table.TableName + QStringLiteral(" Where ") + tc +
                        QStringLiteral("=:tip And ") + dt + QStringLiteral("<:n_date") + branch;
        // A filled numeric column is compared by value. Rows where it is null or 0 are compared as
        // text, but only with numbers under the same mask, since other shapes have no common
        // order.
        if (NumInUse) {
            line1 += QStringLiteral(" and ( ") + num + QStringLiteral(">:nd or (") + Like(nc, QStringLiteral("tmask")) +
                     QStringLiteral(" and ") + num + QStringLiteral("=0 and ") + nc + QStringLiteral(">:fn)");
            if (!Fits)
                line1 += QStringLiteral(" or (") + Like(nc, QStringLiteral("nmask")) + QStringLiteral(" and ") + num +
                         QStringLiteral("=0 and ") + nc + QStringLiteral(">:num)");
            line1 += QStringLiteral(") ");
        } else {
            line1 += QStringLiteral(" and ") + nc + QStringLiteral(">:num");
        }
        QString line2;
        TNullDate first, end;
        message = QStringLiteral("В реестре");
        const QChar letter = NumberingLetter(Info.N_TIME);
        if (HasNumberingPeriod(letter)) {
            QString text;
            GetNumberingPeriod(letter, Info.N_DATE, first, end, text);
            line2 = QStringLiteral(" And ") + dt + QStringLiteral(">=:first_day");
            message += QStringLiteral(" за ") + text;
            // The type row already serves a later period and must not be set back.
            if (!Info.LatestCounterDate.IsNull() && Info.LatestCounterDate > end)
                typeRowToo = false;
        }
        TKQuery query;
        query.DatabaseName = Table.DbAlias;
        // A parameter may be set just when the statement contains it, so these conditions must
        // match the ones that build the text. The branch occurs in the count alone, hence the
        // flag.
        auto bind = [&](bool union_) {
            query.ParamByName(QStringLiteral("tip"))->SetTyped(ftInteger, Info.TIP);
            SetParamDate(query.ParamByName(QStringLiteral("n_date")), Info.N_DATE);
            if (!line2.isEmpty())
                SetParamDate(query.ParamByName(QStringLiteral("first_day")), first);
            if (Branch && !union_)
                query.ParamByName(QStringLiteral("branch"))->SetTyped(ftInteger, Branch);
            if (NumInUse) {
                query.ParamByName(QStringLiteral("nd"))->SetTyped(ftLargeint, DigitsValue(Digits));
                query.ParamByName(QStringLiteral("tmask"))
                    ->SetTyped(ftString, LikeLiteral(TemplatePrefix) + u'%' + LikeLiteral(TemplateSuffix));
                query.ParamByName(QStringLiteral("fn"))->SetTyped(ftString, FormNumber);
            }
            if (!NumInUse || !Fits)
                query.ParamByName(QStringLiteral("num"))->SetTyped(ftString, Number);
            if (NumInUse && !Fits)
                query.ParamByName(QStringLiteral("nmask"))
                    ->SetTyped(ftString, LikeLiteral(NumberPrefix) + u'%' + LikeLiteral(NumberSuffix));
        };
        query.SetSQL(QStringList{line1, line2});
        bind(false);
        query.Open();
        const int count = query.Fields(0)->AsInteger();
        // Later numbers exist, so the released one cannot be given back; previous and value stay
        // untouched and the caller completes the message.
        if (count != 0)
            return count;
        query.Close();

        QStringList lines;
        line1 = QStringLiteral("Select Max(") + nc + QStringLiteral(") From ") + Table.TableName +
                QStringLiteral(" Where ") + tc + QStringLiteral("=:tip And ") + dt + QStringLiteral("<=:n_date");
        if (NumInUse)
            line1 += QStringLiteral(" and ( ( ") + num + QStringLiteral(">0 and ") + num + QStringLiteral("<:nd) or (") +
                     Like(nc, QStringLiteral("tmask")) + QStringLiteral(" and ") + num + QStringLiteral("=0 and ") + nc +
                     QStringLiteral("<:fn)) ");
        else
            line1 += QStringLiteral(" And ") + nc + QStringLiteral("<:num");
        lines << line1 << line2;
        if (NumInUse && !Fits) {
            lines << QStringLiteral("union")
                  << QStringLiteral("select Max(") + nc + QStringLiteral(") From ") + Table.TableName +
                         QStringLiteral(" Where ") + tc + QStringLiteral("=:tip And ") + dt + QStringLiteral("<=:n_date")
                  << QStringLiteral(" and ( ") + Like(nc, QStringLiteral("nmask")) + QStringLiteral(" and ")
                  << num.mid(1) + QStringLiteral("=0 and ") + nc + QStringLiteral("<:num) ");
            // The period limit belongs to one SELECT, so the second half of the union needs it
            // again.
            if (!line2.isEmpty())
                lines << line2;
        }
        query.SetSQL(lines);
        bind(true);
        query.Open();
        qint64 largest = 0;
        previous.clear();
        if (NumInUse) {
            for (query.First(); !query.Eof(); query.Next()) {
                // Max over no rows still returns one row, with a null.
                if (query.Fields(0)->IsNull())
                    continue;
                const QString text = query.Fields(0)->AsString();
                QString p, s, d;
                qint64 c = 0;
                SplitDocNumber(Info, p, s, d, c, text);
                const qint64 v = DigitsValue(d);
                // The union may return two candidates of different shapes, so they are compared by
                // their digits: of 9 and 11 the text with 11 wins.
                if (previous.isEmpty() || v > largest) {
                    previous = text;
                    largest = v;
                }
            }
        } else if (!query.IsEmpty()) {
            previous = query.Fields(0)->AsString();
        }
        previous = TrimTextRight(previous);
        // The number found becomes the new template, so it must have the template's prefix and
        // suffix and a numeric part above 0.
        const bool keep = !previous.isEmpty() && previous.startsWith(TemplatePrefix) &&
                          previous.mid(std::max(Info.N_POS + Width - 1, 0)) == TemplateSuffix &&
                          std::trunc(TextToFloat(SubText(previous, int(TemplatePrefix.size()) + 1, Width))) > 0;
        if (!keep) {
            previous.clear();
            // A number of another shape still tells the value. With 11 the largest, value becomes
            // 12, and the caller builds value - 1 = 11 in the form of the template.
            if (NumInUse && largest != 0)
                value = largest + 1;
        }
        return 0;
    }
};

}  // namespace

// Returns true when the caller may go on and false when the user cancels. Kind 0 asks as for a
// deletion, kind 1 as for a change of number, and kind 2 gives the number back without a question.
// Levels up to "2" and corrections pass at once. The info is changed: N_START, and N_POS where
// padding shifts it.
bool CheckReleasedDocNumber(const QString& released, TMasOb& masOb, TReeInfo& info, int kind, bool allowRenumber,
                            const TNullDate* prevDate)
{
    if (PlaceInteger(masOb.FindMesto(kAssignCorrectionPlace)) > 0 || !(Level(info) > QStringLiteral("2")))
        return true;
    bool typeRowToo = true;
    TMesto* datePlace = masOb.FindMesto(kAssignDatePlace);
    TNullDate date;
    // With a previous date given, the counter in info must already be loaded for its period, as
    // TAssignment does; without one it is loaded here.
    if (prevDate && !prevDate->IsNull()) {
        date = *prevDate;
    } else {
        date = PlaceDate(datePlace);
        LoadNumberingCounter(info, date);
    }
    QString periodText;
    const QChar letter = NumberingLetter(info.N_TIME);
    if (HasNumberingPeriod(letter) && !date.IsNull()) {
        TNullDate first, end;
        QString text;
        GetNumberingPeriod(letter, date, first, end, text);
        periodText = QStringLiteral(" за ") + text;
    }
    int branch = 0;
    // A branch has its own counter, so the type row stays. The register can be narrowed to the
    // branch only if it has that field.
    if (info.CounterBranch != 0) {
        typeRowToo = false;
        if (masOb.FindMesto(QStringLiteral("_FIELDS@X_BRANCH_OFFICE")))
            branch = info.CounterBranch;
    }
    TTemplateSplit tmpl;
    tmpl.Split(info);
    QString numberPrefix, numberSuffix, numberDigits;
    qint64 unused = 0;
    const int digitCount = SplitDocNumber(info, numberPrefix, numberSuffix, numberDigits, unused, released);

    QString number = released;
    // The same padding as in Run, so that the released number is compared in the form in which it
    // was assigned.
    if (allowRenumber && IsBlankNumber(tmpl.Prefix) && IsBlankNumber(tmpl.Suffix) && IsDigitText(number.trimmed()))
        number = PadDigits(info, number.trimmed(), tmpl.Prefix, tmpl.Suffix, tmpl.Width,
                           FillOf(tmpl.Prefix, tmpl.Digits));
    const bool fits = tmpl.Fits(info, number);
    const QString formNumber = fits ? number : ApplyNumericPart(info, numberDigits);
    // The digits are read at the template's place if the number fits, otherwise at the place found
    // in the number itself. With prefix "A-" and width 4, "A-0011" gives 11.
    qint64 value = qint64(std::trunc(TextToFloat(fits ? SubText(number, int(tmpl.Prefix.size()) + 1, tmpl.Width)
                                                      : SubText(number, int(numberPrefix.size()) + 1, digitCount))));
    const bool numInUse = NumPlaceInUse(masOb.FindMesto(kAssignNumPlace));
    int count = 0;
    QString message, previous;
    if ((!fits && !numInUse) || value < 1) {
        // Not a real count: it leads to the message that the number will stay unused.
        count = 1;
        message = QStringLiteral("Номер '") + number +
                  QStringLiteral("' не отвечает форме нумерации документов этого вида\nи не может быть автоматически "
                                 "использован для другого документа") +
                  periodText;
    } else {
        // The counter has not reached this number, so there is nothing to set back. With the
        // template at 0012 Next is 13, and a released 0013 ends here while 0012 goes on.
        if (value >= tmpl.Next)
            return true;
        const TTblInfo* table = masOb.GetTblInfo();
        if (datePlace && table && !info.N_DATE.IsNull()) {
            TReleaseQuery query(info, masOb, *table);
            query.NumInUse = numInUse;
            query.Fits = fits;
            query.Number = TrimTextRight(number);
            query.TemplatePrefix = tmpl.Prefix;
            query.TemplateSuffix = tmpl.Suffix;
            query.NumberPrefix = numberPrefix;
            query.NumberSuffix = numberSuffix;
            query.FormNumber = formNumber;
            query.Digits = numberDigits;
            query.Width = tmpl.Width;
            query.Branch = branch;
            count = query.Ask(message, previous, value, typeRowToo);
        }
        if (count > 0)
            message += QStringLiteral(" есть номера документов,\nотносящиеся к прошедшей дате и большие ") +
                       number.trimmed() + u'.';
    }
    if (count > 0) {
        message += QStringLiteral("\nНомер ") + formNumber.trimmed() + QStringLiteral(" останется пропущенным.");
        if (kind == 0)
            return AskBox(message + QStringLiteral("\nБудем удалять документ?"), QStringLiteral("Удаление документа"),
                          MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
        // OK lets the change go on and leaves the gap; the counter is not touched on this path.
        if (kind == 1)
            return AskBox(message + QStringLiteral("\nБудем менять номер документа?"),
                          QStringLiteral("Изменение номера документа"), MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
        return AskBox(message, QString(), MB_ICONINFORMATION) != 0;
    }
    const int answer = kind == 2 ? IDYES
                                 : AskBox(QStringLiteral("Использовать номер ") + formNumber.trimmed() +
                                              QStringLiteral(" для следующего документа") + periodText + u'?',
                                          QStringLiteral("Нумерация документов"), MB_YESNOCANCEL | MB_ICONQUESTION);
    // No keeps the counter as it is and lets the caller go on; Cancel stops the caller's
    // operation.
    if (answer == IDNO)
        return true;
    if (answer != IDYES)
        return false;
    // Nothing usable was found in the register, so the number before is computed: value 12 gives
    // "0011" in a zero-filled template of width 4.
    if (IsBlankNumber(previous))
        previous = PadDigits(info, ValueDigits(value - 1), tmpl.Prefix, tmpl.Suffix, tmpl.Width,
                             FillOf(tmpl.Prefix, tmpl.Digits));
    bool written = false;
    if (!date.IsNull() && info.MaxNumberLength != 0) {
        // The counter is set to the number before the released one, so the next number given is
        // the released one: after "0011" comes "0012".
        info.N_START = previous;
        SaveNumberingCounter(info, date);
        written = true;
    }
    if (typeRowToo) {
        const std::shared_ptr<TTblInfo> types = GlobalTblMan().GetTblInfo(QStringLiteral("SPR_DOK"));
        const TSqlNames names(*types);
        TKQuery update;
        update.DatabaseName = info.DatabaseName;
        // Writes the template alone; the other columns of the type row keep their values.
        update.SetSQL(QStringList{QStringLiteral("UPDATE ") + info.TableName,
                                  QStringLiteral(" SET ") + names.Column("N_START") + QStringLiteral(" = :n_start"),
                                  QStringLiteral(" WHERE ") + names.Column("TIP") + QStringLiteral(" = :tip")});
        update.ParamByName(QStringLiteral("n_start"))->SetTyped(ftString, previous);
        update.ParamByName(QStringLiteral("tip"))->SetTyped(ftInteger, info.TIP);
        update.ExecSQL();
        if (update.RowsAffected() > 0)
            written = true;
    }
    if (written)
        NotifyNumberingChanged(info.TIP);
    return true;
}
