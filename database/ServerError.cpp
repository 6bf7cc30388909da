/*
 * Turns data-access exceptions into text for the user and packs them into EServerError, which
 * carries that text together with the engine's entries. EngineErrorsOf reduces an exception to a
 * list of entries, from which the engine's lines are drawn. The words come from the error's kind,
 * with a table, column or key name where one is known, and the engine's lines follow them. An
 * empty string means there is nothing to say, and callers test for it to choose a fallback. The
 * wrapping constructor copies kind, codes and names from its source, so the wrapped error can
 * still be worded by the same functions.
 */
#include "database/ServerError.h"

#include <QRegularExpression>

namespace {

// Like the other small getters here, it accepts a null source, since dynamic_cast of a null
// pointer gives null. The wrapping constructor relies on that in its initialiser list, before it
// has tested source.
TDbErrorKind KindOf(const std::exception* source)
{
    const auto* db = dynamic_cast<const EDatabaseError*>(source);
    return db ? db->Kind() : TDbErrorKind::Other;
}

QString NativeCodeOf(const std::exception* source)
{
    const auto* db = dynamic_cast<const EDatabaseError*>(source);
    return db ? db->NativeCode() : QString();
}

// The engine's own error as it reached us: a data-access error with the
// engine's code whose text no layer of ours worded.
const EDatabaseError* RawEngineError(const std::exception& error)
{
    const auto* engine = dynamic_cast<const EDatabaseError*>(&error);
    // EServerError is itself an EDatabaseError and passes the first cast, so it has to be excluded
    // by name: its text may already have been worded by us.
    if (!engine || dynamic_cast<const EServerError*>(&error) || engine->NativeCode().isEmpty())
        return nullptr;
    return engine;
}

qint64 GdsCodeOf(const std::exception* source)
{
    const auto* db = dynamic_cast<const EDatabaseError*>(source);
    return db ? db->GdsCode() : 0;
}

// The table and the column the engine named, kept by an error made from
// its error.
QString TableOf(const std::exception* source)
{
    const auto* db = dynamic_cast<const EDatabaseError*>(source);
    return db ? db->Table() : QString();
}

QString ColumnOf(const std::exception* source)
{
    const auto* db = dynamic_cast<const EDatabaseError*>(source);
    return db ? db->Column() : QString();
}

QString DatabaseOf(const std::exception* source)
{
    const auto* db = dynamic_cast<const EDatabaseError*>(source);
    return db ? db->Database() : QString();
}

// Unlike the getters above it needs a non-null source, because the fallback calls what(), whose
// bytes are read as UTF-8.
QString MessageOf(const std::exception* source)
{
    const auto* plain = dynamic_cast<const Exception*>(source);
    return plain ? plain->Message() : QString::fromUtf8(source->what());
}

}  // namespace

QString EngineErrorKindText(TDbErrorKind kind)
{
    switch (kind) {
    case TDbErrorKind::LockConflict:
        return QStringLiteral("Запись заблокирована другим пользователем. Повторите попытку позже.");
    case TDbErrorKind::RecordChanged: return QStringLiteral("Запись была изменена другим пользователем.");
    case TDbErrorKind::RecordDeleted: return QStringLiteral("Запись была удалена другим пользователем.");
    case TDbErrorKind::KeyViolation: return QStringLiteral("Нарушение уникальности ключа");
    case TDbErrorKind::ForeignKey:
        return QStringLiteral("Нарушение ссылочной целостности: нет связанной записи или на запись есть ссылки.");
    case TDbErrorKind::ValueTooLong: return QStringLiteral("Значение не помещается в поле.");
    case TDbErrorKind::ConnectionLost:
    case TDbErrorKind::ServerNotAnswering:
    case TDbErrorKind::ServerShutdown:
    case TDbErrorKind::ServerUnreachable:
    // These kinds share the words of ServerTroubleWords; a blank error carrying just the kind is
    // made for the call, so no database can be named here.
    case TDbErrorKind::TransactionLost: return ServerTroubleWords(EDatabaseError(QString(), kind));
    case TDbErrorKind::OutcomeUnknown:
        return QStringLiteral("Сервер не ответил на подтверждение транзакции: записаны ли её изменения, пока не "
                              "известно.");
    case TDbErrorKind::CancelledByUser: return QStringLiteral("Прервано пользователем.");
    case TDbErrorKind::ConnectFailed: return QStringLiteral("Не удалось подключиться к базе данных.");
    case TDbErrorKind::ObjectMissing: return QStringLiteral("Таблица или другой объект не найден в базе данных.");
    case TDbErrorKind::ObjectInUse:
        return QStringLiteral("Таблица или другой объект используется другим пользователем или программой. "
                              "Повторите попытку позже.");
    case TDbErrorKind::ValueRequired: return QStringLiteral("Не заполнено обязательное поле.");
    case TDbErrorKind::DefinitionRefused: return QStringLiteral("Сервер не принял описание поля.");
    case TDbErrorKind::RequestTooLarge:
        return QStringLiteral("Условие отбора слишком велико для сервера: сервер не может его выполнить.");
    case TDbErrorKind::DatabaseHeld:
        return QStringLiteral("База данных открыта другой программой. Встроенный сервер Firebird допускает к файлу "
                              "базы данных только одну программу: закройте другую программу или подключайтесь к базе "
                              "данных через сервер Firebird.");
    // Empty marks a kind without words of its own; callers then fall back to a general phrase or
    // the engine's text.
    default: return QString();
    }
}

namespace {

// The words of an error's kind; the server's troubles name the database as
// the user knows it.
QString ServerKindText(const EDatabaseError& error)
{
    // Asked first because it gets the whole error, database included, whereas the fallback knows
    // only the kind.
    const QString trouble = ServerTroubleWords(error);
    return trouble.isEmpty() ? EngineErrorKindText(error.Kind()) : trouble;
}

// The words of an error's kind, with what the engine named (when it did):
// a table in use, a column left empty.
QString KindTextOf(const EDatabaseError& error)
{
    const TDbErrorKind kind = error.Kind();
    // A name is used only when the error carries one; otherwise the kind's general sentence at the
    // end serves.
    if (kind == TDbErrorKind::ObjectInUse && !error.Table().isEmpty())
        return QStringLiteral("Таблица ") + error.Table() +
               QStringLiteral(" используется другим пользователем или программой. Повторите попытку позже.");
    if (kind == TDbErrorKind::ValueRequired && !error.Column().isEmpty())
        return RequiredFieldText(error.Column());
    if (kind == TDbErrorKind::DefinitionRefused && !error.Column().isEmpty())
        return QStringLiteral("Сервер не принял описание поля ") + error.Column() + u'.';
    return ServerKindText(error);
}

}  // namespace

// Leaves out the table and column names that KindTextOf would work in.
QString EngineErrorWords(const EDatabaseError& error) { return ServerKindText(error); }

QString ServerTroubleText(const std::exception& error)
{
    const auto* db = dynamic_cast<const EDatabaseError*>(&error);
    return db ? ServerTroubleWords(*db) : QString();
}

QString RequiredFieldText(const QString& field)
{
    return QStringLiteral("Поле \"") + field + QStringLiteral("\" должно быть заполнено.");
}

QString EngineErrorUserText(const EDatabaseError& error)
{
    const QString text = KindTextOf(error);
    // A table in use is already named within its own sentence, so the heading would repeat it. A
    // key violation on ORDERS, by contrast, gets "Таблица ORDERS" on a line above its words.
    if (text.isEmpty() || error.Table().isEmpty() || error.Kind() == TDbErrorKind::ObjectInUse)
        return text;
    return QStringLiteral("Таблица ") + error.Table() + u'\n' + text;
}

namespace {

// The engine's own lines of an error, each once, in order.
QStringList EngineLines(const std::exception& error)
{
    QList<TDBError> entries;
    int first = 0;
    EngineErrorsOf(&error, entries, first);
    QStringList lines;
    // Starts at the error's own entries. For an exception of another kind the list is empty and no
    // lines result. Duplicates are compared after trimming: entries "A\nB" and " A" give A and B.
    for (int i = first; i < entries.size(); ++i)
        for (const QString& line : entries[i].Message.split(u'\n'))
            if (!line.trimmed().isEmpty() && !lines.contains(line.trimmed()))
                lines << line.trimmed();
    return lines;
}

// The key or index a key violation names: the engines quote it in double
// quotes (Firebird), single quotes (MS SQL Server) or parentheses (Oracle);
// a parenthesis of Firebird's own words comes before its quoted name.
QString ViolatedKeyName(const QStringList& lines)
{
    static const QRegularExpression patterns[] = {QRegularExpression(QStringLiteral("\"([^\"]+)\"")),
                                                  QRegularExpression(QStringLiteral("'([^']+)'")),
                                                  QRegularExpression(QStringLiteral("\\(([^()\\s]+)\\)"))};
    // The pattern is the outer loop, so a double-quoted name in a later line wins over a
    // parenthesis in an earlier one. Within a line the first match counts: constraint "PK_A" on
    // table "T" gives PK_A.
    for (const QRegularExpression& pattern : patterns)
        for (const QString& line : lines)
            if (const QRegularExpressionMatch m = pattern.match(line); m.hasMatch())
                return m.captured(1).trimmed();
    return QString();
}

// The words of an error's kind, the violated key named after them, the
// table in use named in them; empty for a kind that has none.
QString KindWords(const EDatabaseError& error, const QStringList& lines)
{
    const TDbErrorKind kind = error.Kind();
    QString words = KindTextOf(error);
    // Only here is the key searched for; in other errors a quoted word could be something else,
    // such as a table.
    if (kind == TDbErrorKind::KeyViolation)
        if (const QString key = ViolatedKeyName(lines); !key.isEmpty())
            words += u' ' + key;
    return words;
}

// The words, then the engine's own text that names what failed (the table,
// the column).
QString WordsAndEngineText(const QString& words, const QStringList& lines)
{
    if (lines.isEmpty())
        return words;
    // The full stop is added only where the words lack one, as after a key name: "Нарушение
    // уникальности ключа PK_A. Сообщение сервера: ...".
    return words + (words.endsWith(u'.') ? QString() : QStringLiteral(".")) + QStringLiteral(" Сообщение сервера: ") +
           lines.join(QStringLiteral("; "));
}

const QString kOtherEngineError = QStringLiteral("Ошибка сервера базы данных.");

// Whether the text is the engine's own (no layer of ours worded it).
bool IsEngineText(const std::exception& error, const QString& text)
{
    const QString trimmed = text.trimmed();
    // An empty text must be refused first, since contains() is true for an empty string and would
    // take it for the engine's.
    if (trimmed.isEmpty())
        return false;
    // A raw engine error must match its message in full; for others it is enough that the text
    // occurs in the joined lines.
    if (const EDatabaseError* engine = RawEngineError(error))
        return trimmed == engine->Message().trimmed();
    const QStringList lines = EngineLines(error);
    return !lines.isEmpty() && lines.join(u'\n').contains(trimmed);
}

}  // namespace

QString EngineCauseText(const std::exception& error)
{
    // A raw error goes the short way. What remains is a non-database exception, which has no cause
    // text, or an error already wrapped or lacking a native code, whose kind words may be missing;
    // then its lines alone are returned.
    if (RawEngineError(error))
        return EngineErrorLine(error);
    const auto* engine = dynamic_cast<const EDatabaseError*>(&error);
    if (!engine)
        return QString();
    const QStringList lines = EngineLines(error);
    QString words = KindWords(*engine, lines);
    // A server error the engine caused still tells it is one.
    if (words.isEmpty() && !engine->NativeCode().isEmpty())
        words = kOtherEngineError;
    return words.isEmpty() ? lines.join(u' ') : WordsAndEngineText(words, lines);
}

// Answers for raw engine errors only, and for those the result is not empty. EngineErrorLine uses
// the empty result to tell the two cases apart.
QString EngineErrorLead(const std::exception& error)
{
    const EDatabaseError* engine = RawEngineError(error);
    if (!engine)
        return QString();
    const QString words = KindWords(*engine, EngineLines(error));
    return words.isEmpty() ? kOtherEngineError : words;
}

QString EngineErrorLine(const std::exception& error)
{
    const QString lead = EngineErrorLead(error);
    return lead.isEmpty() ? QString() : WordsAndEngineText(lead, EngineLines(error));
}

QString WithEngineCause(const std::exception& error, const QString& message)
{
    // A message that is merely the engine's text is replaced by the worded cause instead of being
    // joined to it.
    if (IsEngineText(error, message))
        return EngineCauseText(error);
    const QString cause = EngineCauseText(error);
    // Passing a message through here again does not append the same cause twice.
    if (cause.isEmpty() || message.contains(cause))
        return message;
    QString text = message.trimmed();
    // The stops go because a colon follows: "Не сохранено." with cause "X." becomes "Не сохранено:
    // X.". A message of nothing but stops leaves the cause alone.
    while (text.endsWith(u'.'))
        text.chop(1);
    if (text.isEmpty())
        return cause;
    // Words the message says already (a save's refusal) are not said again.
    const auto* engine = dynamic_cast<const EDatabaseError*>(&error);
    const QString words = engine ? KindTextOf(*engine) : QString();
    const QStringList lines = EngineLines(error);
    // KindTextOf is compared rather than KindWords, so the words are recognised even without the
    // key name. WordsAndEngineText puts back the full stop removed above.
    if (!words.isEmpty() && !lines.isEmpty() && message.contains(words))
        return WordsAndEngineText(text, lines);
    return text + QStringLiteral(": ") + cause;
}

QString EngineFailureText(const QString& operation, const std::exception& error)
{
    const QString message = MessageOf(&error);
    // The operation is named only when the message is the engine's own or blank. A message worded
    // by the program stands without the operation and just gains the cause.
    if (IsEngineText(error, message) || (message.trimmed().isEmpty() && !EngineCauseText(error).isEmpty()))
        return operation + QStringLiteral(": ") + EngineCauseText(error);
    return WithEngineCause(error, message);
}

// Reads the first ";"-separated part: "ORA-00001;x" becomes 00001 and gives 1. An empty or
// non-numeric code gives 0, so 0 also stands for no number.
int NativeErrorNumber(const QString& nativeCode)
{
    QString first = nativeCode.section(u';', 0, 0).trimmed();
    if (first.startsWith(QLatin1String("ORA-"), Qt::CaseInsensitive))
        first = first.mid(4);
    bool ok = false;
    const int number = first.toInt(&ok);
    return ok ? number : 0;
}

bool EngineErrorsOf(const std::exception* error, QList<TDBError>& entries, int& firstOwn)
{
    entries.clear();
    firstOwn = 0;
    // The derived class is tested first, as the cast below would accept it too and reduce its list
    // to one entry. The list is returned whole, and callers must start at firstOwn. Null or
    // another kind of exception gives false with both outputs reset.
    if (const auto* server = dynamic_cast<const EServerError*>(error)) {
        entries = server->Errors();
        firstOwn = server->FirstOwnError;
        return true;
    }
    if (const auto* db = dynamic_cast<const EDatabaseError*>(error)) {
        // The data-access layer reports the server's code only.
        entries.append({0, NativeErrorNumber(db->NativeCode()), db->Message()});
        return true;
    }
    return false;
}

EServerError::EServerError(const QString& message, const QString& caption, int detailsPage,
                           const std::exception* source)
    : EDatabaseError(message, KindOf(source), NativeCodeOf(source), GdsCodeOf(source), TableOf(source),
                     ColumnOf(source), DatabaseOf(source))
{
    // A page of -1 means not given: it becomes 0 unless the source is an EServerError, whose page
    // is then taken over.
    DetailsPage = detailsPage == -1 ? 0 : detailsPage;
    const auto* sourceServer = dynamic_cast<const EServerError*>(source);
    if (!source) {
        Details = message;
        DialogCaption = caption;
    } else {
        if (sourceServer && detailsPage == -1)
            DetailsPage = sourceServer->DetailsPage;
        // Details already set deeper down win over the new message, along with their caption, so
        // repeated wrapping keeps the first explanation. The new message still goes to the base
        // class.
        if (sourceServer && !sourceServer->Details.isEmpty()) {
            DialogCaption = sourceServer->DialogCaption;
            Details = sourceServer->Details;
        } else if (!message.isEmpty()) {
            Details = message;
        } else {
            Details = MessageOf(source);
        }
        // An everyday engine error without a text of the operation is told
        // in the user's words; the engine's own text stays among the
        // entries (the details).
        const auto* engine = dynamic_cast<const EDatabaseError*>(source);
        // Replaces the engine's raw message set just above; a kind without words leaves it in
        // place.
        if (engine && !sourceServer && message.isEmpty()) {
            const QString words = EngineErrorUserText(*engine);
            if (!words.isEmpty())
                Details = words;
        }
        if (DialogCaption.isEmpty())
            DialogCaption = caption;
    }
    // The base keeps no entries of its own: every entry belongs to this error.
    FirstOwnError = int(m_errors.size());
    if (!source)
        return;
    QList<TDBError> entries;
    int first = 0;
    if (EngineErrorsOf(source, entries, first)) {
        // Only the source's own entries are taken over, and they become this error's own.
        for (int i = first; i < entries.size(); ++i)
            m_errors.append(entries[i]);
        return;
    }
    // A plain exception has no entries, so its message is kept as one with zero codes, unless
    // Details already shows the same text.
    if (Details != MessageOf(source))
        m_errors.append({0, 0, MessageOf(source)});
}

EServerError::EServerError(const QString& message, const QString& caption, int detailsPage,
                           const QStringList* texts)
    : EDatabaseError(message)
{
    Details = message;
    DialogCaption = caption;
    DetailsPage = detailsPage == -1 ? 0 : detailsPage;
    FirstOwnError = int(m_errors.size());
    // Each text becomes an entry with zero codes; a null list adds none.
    if (texts)
        for (const QString& text : *texts)
            m_errors.append({0, 0, text});
}

// Looks at this error's own entries only. Asking for 0 finds entries that carry no number.
bool EServerError::HasNativeError(int nativeError) const
{
    for (int i = FirstOwnError; i < m_errors.size(); ++i)
        if (m_errors[i].NativeError == nativeError)
            return true;
    return false;
}
