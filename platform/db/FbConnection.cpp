// One attachment to a Firebird database and every call it makes to the
// engine: the attachment and its end, transactions, the lane each call to a
// server goes through (TFbConnection::Call), and the engine's errors sorted
// into the layer's kinds. Texts cross here in the connection's character set.
#include "platform/db/FbConnection.h"

#include "platform/CodePage.h"
#include "platform/db/Termination.h"

#include <QAtomicInteger>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstring>
#include <ibase.h>
#include <sys/stat.h>
#include <mutex>
#include <vector>

using namespace Firebird;

namespace {

QAtomicInteger<quint64> g_serial;

// The attachments of the process, for a cancel from another thread: an
// attachment leaves before it is detached, under the same lock.
std::mutex g_attachedLock;
std::vector<Firebird::IAttachment*> g_attached;

// The character sets a connection may speak, with the code page of their
// bytes. NONE passes bytes unconverted: they are taken as the system's own
// code page.
struct TCharSet {
    const char* Name;
    unsigned Id;
    const char* CodePage;
};
constexpr TCharSet kCharSets[] = {
    {"WIN1251", 52, "windows-1251"}, {"UTF8", 4, "UTF-8"},        {"UNICODE_FSS", 3, "UTF-8"},
    {"NONE", 0, "windows-1251"},     {"ASCII", 2, "ISO-8859-1"},  {"WIN1250", 51, "windows-1250"},
    {"WIN1252", 53, "windows-1252"}, {"DOS866", 48, "IBM866"},    {"KOI8R", 63, "KOI8-R"},
    {"KOI8U", 64, "KOI8-U"},         {"ISO8859_1", 21, "ISO-8859-1"}, {"ISO8859_5", 35, "ISO-8859-5"},
};

// isc_tpb_lock_timeout takes the seconds as a little-endian number.
void AppendNumber(QByteArray& tpb, int value)
{
    tpb.append(char(4));
    for (int i = 0; i < 4; ++i)
        tpb.append(char((quint32(value) >> (8 * i)) & 0xFF));
}

QByteArray TransactionParameters(const TFbTransactionMode& mode)
{
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    tpb.append(char(isc_tpb_write));
    if (mode.Snapshot) {
        tpb.append(char(isc_tpb_concurrency));
    } else {
        tpb.append(char(isc_tpb_read_committed));
        tpb.append(char(isc_tpb_rec_version));
    }
    if (mode.LockTimeout > 0) {
        tpb.append(char(isc_tpb_wait));
        tpb.append(char(isc_tpb_lock_timeout));
        // The engine ends the wait when its clock of whole seconds has
        // ticked that many times, which may come up to a second early: one
        // tick more makes the wait last at least the seconds asked for.
        AppendNumber(tpb, mode.LockTimeout + 1);
    } else {
        tpb.append(char(isc_tpb_nowait));
    }
    return tpb;
}

// The engine's messages, one line each; their arguments (names, values)
// arrive in the connection's character set.
QString StatusText(const intptr_t* vector, const TFbConnection* connection)
{
    QString text;
    char buf[1024];
    const ISC_STATUS* p = vector;
    while (fb_interpret(buf, sizeof buf, &p) > 0) {
        if (!text.isEmpty())
            text += u'\n';
        text += connection ? connection->Decode(QByteArrayView(buf)) : QString::fromUtf8(buf);
    }
    return text;
}

// Calls visit with a pointer at each GDS code of the status vector, in
// order, until it answers false.
template <typename F>
void WalkGdsCodes(const intptr_t* vector, F visit)
{
    for (const intptr_t* p = vector; *p != isc_arg_end;) {
        const intptr_t type = *p++;
        if (type == isc_arg_cstring) {
            p += 2;
            continue;
        }
        if (type == isc_arg_gds && !visit(p))
            return;
        ++p;
    }
}

QList<qint64> GdsCodes(const intptr_t* vector)
{
    QList<qint64> codes;
    WalkGdsCodes(vector, [&codes](const intptr_t* p) {
        codes << qint64(*p);
        return true;
    });
    return codes;
}

// The number of the transaction that holds a conflicting row, when the
// engine names it (-1 when not).
qint64 ConcurrentTransaction(const intptr_t* vector)
{
    qint64 number = -1;
    WalkGdsCodes(vector, [&number](const intptr_t* p) {
        if (*p != isc_concurrent_transaction)
            return true;
        if (p[1] == isc_arg_number) {
            number = qint64(p[2]);
        } else if (p[1] == isc_arg_string) {
            bool ok = false;
            const qint64 n = QByteArray(reinterpret_cast<const char*>(p[2])).toLongLong(&ok);
            number = ok ? n : -1;
        }
        return false;
    });
    return number;
}

// The table an error is about: of a violated key or reference the second
// name the engine gives with it (the first is the constraint's); of an
// object in use its name when it is a table or view (the engine gives the
// kind and the quoted name: TABLE "GOODS").
QString ErrorTable(const intptr_t* vector, const TFbConnection* connection)
{
    auto decode = [connection](intptr_t text) {
        const char* bytes = reinterpret_cast<const char*>(text);
        return connection ? connection->Decode(QByteArrayView(bytes)) : QString::fromUtf8(bytes);
    };
    QString table;
    WalkGdsCodes(vector, [&](const intptr_t* p) {
        if (*p == isc_obj_in_use) {
            if (p[1] != isc_arg_string)
                return false;
            const QString object = decode(p[2]);
            const qsizetype space = object.indexOf(u' ');
            const QString kind = object.left(space);
            QString name = object.mid(space + 1).trimmed();
            if (space > 0 && name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"') &&
                (kind == u"TABLE" || kind == u"VIEW"))
                table = name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
            return false;
        }
        if (*p != isc_unique_key_violation && *p != isc_foreign_key)
            return true;
        if (p[1] == isc_arg_string && p[3] == isc_arg_string)
            table = decode(p[4]);
        return false;
    });
    return table;
}

// The table and the column of a value the engine refused as empty: it
// names the column "TABLE"."COLUMN" and gives the value as "*** null ***".
// False for any other error.
bool EmptyValueColumn(const intptr_t* vector, const TFbConnection* connection, QString& table, QString& column)
{
    auto decode = [connection](intptr_t text) {
        const char* bytes = reinterpret_cast<const char*>(text);
        return connection ? connection->Decode(QByteArrayView(bytes)) : QString::fromUtf8(bytes);
    };
    bool empty = false;
    WalkGdsCodes(vector, [&](const intptr_t* p) {
        if (*p != isc_not_valid)
            return true;
        if (p[1] != isc_arg_string || p[3] != isc_arg_string || decode(p[4]) != QLatin1String("*** null ***"))
            return false;
        empty = true;
        // Each name quoted, a quote inside doubled.
        static const QRegularExpression names(QStringLiteral("^(?:\"((?:[^\"]|\"\")*)\"\\.)?\"((?:[^\"]|\"\")*)\"$"));
        const QString named = decode(p[2]);
        if (const QRegularExpressionMatch m = names.match(named); m.hasMatch()) {
            table = m.captured(1).replace(QLatin1String("\"\""), QLatin1String("\""));
            column = m.captured(2).replace(QLatin1String("\"\""), QLatin1String("\""));
        } else {
            column = named;
        }
        return false;
    });
    return empty;
}

EDatabaseError MakeError(const intptr_t* vector, const TFbConnection* connection, const QString& statement,
                         bool rowLocked, TDbErrorKind forcedKind)
{
    const int sqlcode = int(isc_sqlcode(vector));
    const QList<qint64> codes = GdsCodes(vector);
    TDbErrorKind kind =
        forcedKind != TDbErrorKind::Other ? forcedKind : FirebirdErrorKind(sqlcode, codes, rowLocked, statement);
    QString table = ErrorTable(vector, connection);
    QString column;
    if (forcedKind == TDbErrorKind::Other && EmptyValueColumn(vector, connection, table, column))
        kind = TDbErrorKind::ValueRequired;
    const QString text = StatusText(vector, connection);
    // The engine words a request past its size in a message of no code of
    // its own.
    if (forcedKind == TDbErrorKind::Other && codes.contains(isc_random)
        && text.contains(QLatin1String("request size limit exceeded")))
        kind = TDbErrorKind::RequestTooLarge;
    return EDatabaseError(text, kind, QString::number(sqlcode),
                          codes.isEmpty() ? 0 : codes.first(), table, column);
}

}  // namespace

IMaster* FbMaster()
{
    static IMaster* master = fb_get_master_interface();
    return master;
}

TFbStatus::TFbStatus() : m_wrapper(FbMaster()->getStatus()) {}
TFbStatus::~TFbStatus() { m_wrapper.dispose(); }

EDatabaseError FbError(const FbException& e, const QString& statement, TDbErrorKind kind)
{
    return MakeError(e.getStatus()->getErrors(), nullptr, statement, true, kind);
}

QByteArray TFbConnection::CodePageOfCharSet(const QString& name)
{
    for (const TCharSet& c : kCharSets)
        if (name == QLatin1String(c.Name))
            return c.CodePage;
    return {};
}

int TFbConnection::BytesPerChar(unsigned charSetId)
{
    switch (charSetId) {
    case 3: return 3;   // UNICODE_FSS
    case 4:             // UTF8
    case 69: return 4;  // GB18030
    case 5:
    case 6:
    case 44:
    case 56:
    case 57:
    case 67:
    case 68: return 2;  // the double-byte East Asian sets
    default: return 1;
    }
}

TFbConnection::TFbConnection(const TOptions& options)
    : m_serial(g_serial.fetchAndAddRelaxed(1) + 1), m_status(FbMaster()->getStatus())
{
    // A program that is ending opens nothing more: a first attachment loads
    // the engine, which can take longer than the ending may.
    if (TTerminationWatch::Requested()) {
        m_status.dispose();
        throw EDatabaseError(QStringLiteral("Программа завершается: подключение к базе данных не выполняется"),
                             TDbErrorKind::ConnectFailed);
    }
    m_charSet = options.CharSet.trimmed().toUpper();
    if (m_charSet.isEmpty())
        m_charSet = QStringLiteral("WIN1251");
    const TCharSet* cs = nullptr;
    for (const TCharSet& c : kCharSets)
        if (m_charSet == QLatin1String(c.Name))
            cs = &c;
    if (!cs) {
        m_status.dispose();
        throw EDatabaseError(QStringLiteral("Character set %1 is not supported for a connection").arg(options.CharSet),
                             TDbErrorKind::ConnectFailed);
    }
    m_charSetId = cs->Id;
    m_codePage = cs->CodePage;
    m_options = options;
    m_options.CharSet = m_charSet;
    if (m_options.UserName.isEmpty())
        m_options.UserName = QStringLiteral("SYSDBA");
    m_codec = m_codePage == "windows-1251" ? TCodec::Cp1251 : m_codePage == "UTF-8" ? TCodec::Utf8 : TCodec::Other;
    try {
        IUtil* util = FbMaster()->getUtilInterface();
        IXpbBuilder* dpb = util->getXpbBuilder(&m_status, IXpbBuilder::DPB, nullptr, 0);
        struct TDispose {
            IXpbBuilder* b;
            ~TDispose() { b->dispose(); }
        } guard{dpb};
        // Every text of the parameter block is UTF-8; each is an item of
        // its own, so no value can add another.
        dpb->insertTag(&m_status, isc_dpb_utf8_filename);
        dpb->insertString(&m_status, isc_dpb_user_name,
                          (options.UserName.isEmpty() ? QStringLiteral("SYSDBA") : options.UserName).toUtf8().constData());
        if (!options.Password.isEmpty())
            dpb->insertString(&m_status, isc_dpb_password, options.Password.toUtf8().constData());
        if (!options.RoleName.isEmpty())
            dpb->insertString(&m_status, isc_dpb_sql_role_name, options.RoleName.toUtf8().constData());
        dpb->insertString(&m_status, isc_dpb_lc_ctype, cs->Name);
        const QByteArray path = options.Path.toUtf8();
        // Before attaching: a file put in its place afterwards is another one.
        struct stat file;
        if (::stat(path.constData(), &file) == 0) {
            m_fileKnown = true;
            m_fileDevice = quint64(file.st_dev);
            m_fileInode = quint64(file.st_ino);
        }
        Attach(path, dpb);
        std::lock_guard attached(g_attachedLock);
        g_attached.push_back(m_attachment);
    } catch (const EDatabaseError& e) {
        // A server that left the attachment unanswered.
        m_status.dispose();
        EDatabaseError err = e;
        err.SetDatabase(m_options.DisplayName);
        throw err;
    } catch (const FbException& e) {
        // The embedded engine of another process that has the file open
        // keeps every other process out of it; a server none listens for
        // is not reached at all.
        const intptr_t* vector = e.getStatus()->getErrors();
        const QList<qint64> codes = GdsCodes(vector);
        const TDbErrorKind kind = codes.contains(isc_already_opened) ? TDbErrorKind::DatabaseHeld
            : codes.contains(isc_shutdown)                            ? TDbErrorKind::ServerShutdown
            : codes.contains(isc_network_error) || codes.contains(isc_net_connect_err)
                || codes.contains(isc_net_connect_listen_err) || codes.contains(isc_conn_lost)
                || codes.contains(isc_net_read_err) || codes.contains(isc_net_write_err)
            ? TDbErrorKind::ServerUnreachable
            : TDbErrorKind::ConnectFailed;
        // Before the attachment the engine speaks no character set of ours:
        // the file names in its words are UTF-8, as they were given.
        EDatabaseError err = MakeError(vector, nullptr, QString(), true, kind);
        err.SetDatabase(m_options.DisplayName);
        m_status.dispose();
        throw err;
    }
}

bool TFbConnection::IsRemotePath(const QString& path)
{
    // "host:path", "host/port:path", "inet://host/path"; a Windows drive's
    // letter is no host.
    if (path.startsWith(QLatin1String("inet://"), Qt::CaseInsensitive) ||
        path.startsWith(QLatin1String("inet4://"), Qt::CaseInsensitive) ||
        path.startsWith(QLatin1String("inet6://"), Qt::CaseInsensitive))
        return true;
    const qsizetype colon = path.indexOf(u':');
    if (colon < 2)
        return false;
    const QStringView host = QStringView(path).left(colon);
    return !host.contains(u'\\') && !host.startsWith(u'/') && !host.startsWith(u'.');
}

namespace {

// An attachment made on a lane, shared with it: when the caller gave up
// waiting, the lane detaches what it made once the server answers.
struct TAttaching {
    std::mutex Lock;
    IAttachment* Attachment = nullptr;
    bool GivenUp = false;
};

// The client library's time-out of connecting, in the whole seconds the
// parameter takes: a few past the program's own limit, which decides first
// and says what happened (the library's own refusal says only "rejected").
void InsertConnectTimeout(ThrowStatusWrapper& status, IXpbBuilder* dpb)
{
    dpb->insertInt(&status, isc_dpb_connect_timeout, (ServerLane::StopLimitMs() + 999) / 1000 + 5);
}

}  // namespace

void TFbConnection::Attach(const QByteArray& path, IXpbBuilder* dpb)
{
    if (!IsRemotePath(m_options.Path)) {
        // The engine, loaded by the first attachment, takes SIGTERM for itself.
        const TEngineCall call;
        m_attachment = FbMaster()->getDispatcher()->attachDatabase(&m_status, path.constData(),
                                                                   dpb->getBufferLength(&m_status),
                                                                   dpb->getBuffer(&m_status));
        return;
    }
    InsertConnectTimeout(m_status, dpb);
    m_lane = std::make_shared<ServerLane::TServerLane>();
    const QByteArray block(reinterpret_cast<const char*>(dpb->getBuffer(&m_status)), dpb->getBufferLength(&m_status));
    auto attaching = std::make_shared<TAttaching>();
    // Everything the call uses is its own: it may outlive this wait.
    auto call = [path, block, attaching] {
        TFbStatus status;
        IAttachment* made = nullptr;
        {
            const TEngineCall engine;
            made = FbMaster()->getDispatcher()->attachDatabase(status.get(), path.constData(), unsigned(block.size()),
                                                               reinterpret_cast<const unsigned char*>(block.constData()));
        }
        std::lock_guard guard(attaching->Lock);
        if (attaching->GivenUp)
            FbEndOrRelease(made, [&](IAttachment* a) { a->detach(status.get()); });
        else
            attaching->Attachment = made;
    };
    try {
        m_lane->Run(std::move(call), m_options.DisplayName, ServerLane::TCallKind::Attach, {}, {});
    } catch (...) {
        std::lock_guard guard(attaching->Lock);
        attaching->GivenUp = true;
        m_lane.reset();
        throw;
    }
    m_attachment = attaching->Attachment;
}

void TFbConnection::Call(ServerLane::TCallKind kind, std::function<void()> call)
{
    if (!m_lane) {
        call();
        return;
    }
    if (m_broken)
        throw EDatabaseError(QStringLiteral("Соединение с сервером потеряно."), TDbErrorKind::ConnectionLost, {}, 0, {},
                             {}, m_options.DisplayName);
    IAttachment* attachment = m_attachment;
    // Whether the server is alive: a new attachment of the same user, on a
    // time-out of its own.
    auto probe = [options = m_options, charSet = m_charSet](int timeoutMs) {
        TFbStatus status;
        IXpbBuilder* dpb = FbMaster()->getUtilInterface()->getXpbBuilder(status.get(), IXpbBuilder::DPB, nullptr, 0);
        struct TDispose {
            IXpbBuilder* b;
            ~TDispose() { b->dispose(); }
        } guard{dpb};
        dpb->insertTag(status.get(), isc_dpb_utf8_filename);
        dpb->insertString(status.get(), isc_dpb_user_name, options.UserName.toUtf8().constData());
        if (!options.Password.isEmpty())
            dpb->insertString(status.get(), isc_dpb_password, options.Password.toUtf8().constData());
        dpb->insertInt(status.get(), isc_dpb_connect_timeout, qMax(1, (timeoutMs + 999) / 1000));
        IAttachment* a = FbMaster()->getDispatcher()->attachDatabase(
            status.get(), options.Path.toUtf8().constData(), dpb->getBufferLength(status.get()), dpb->getBuffer(status.get()));
        FbEndOrRelease(a, [&](IAttachment* att) { att->detach(status.get()); });
        return true;
    };
    attachment->addRef();
    auto breakCall = [attachment](bool hard) {
        CheckStatusWrapper status(FbMaster()->getStatus());
        attachment->cancelOperation(&status, hard ? fb_cancel_abort : fb_cancel_raise);
        status.dispose();
    };
    // The break may run after this call is over: it keeps the attachment.
    const std::shared_ptr<IAttachment> held(attachment, [](IAttachment* a) { a->release(); });
    try {
        m_lane->Run(std::move(call), m_options.DisplayName, kind, probe,
                    [breakCall, held](bool hard) { breakCall(hard); });
    } catch (const EDatabaseError& e) {
        if (e.Kind() == TDbErrorKind::ServerNotAnswering) {
            m_broken = true;
            EDatabaseError err = e;
            err.SetDatabase(m_options.DisplayName);
            throw err;
        }
        throw;
    }
}

void TFbConnection::Let(std::function<void()> release)
{
    // A call left running may still end what it was given: nothing of it is
    // let go twice.
    if (m_lane && m_lane->Abandoned())
        return;
    if (m_lane)
        m_lane->Post(std::move(release));
    else
        release();
}

TFbConnection::~TFbConnection()
{
    {
        std::lock_guard guard(g_attachedLock);
        std::erase(g_attached, m_attachment);
    }
    auto end = [reset = m_reset, resetOut = m_resetOut, transaction = m_transaction, attachment = m_attachment] {
        TFbStatus status;
        if (resetOut)
            resetOut->release();
        if (reset)
            reset->release();
        if (transaction)
            FbEndOrRelease(transaction, [&](ITransaction* t) { t->rollback(status.get()); });
        if (attachment)
            FbEndOrRelease(attachment, [&](IAttachment* a) { a->detach(status.get()); });
    };
    m_transaction = nullptr;
    m_attachment = nullptr;
    m_reset = nullptr;
    m_resetOut = nullptr;
    if (m_lane && m_lane->Abandoned()) {
        // What a call left running may still use is kept.
    } else if (m_lane && m_broken) {
        // A broken connection ends on its lane, whenever the server lets it.
        m_lane->Post(end);
    } else if (m_lane) {
        try {
            m_lane->Run(end, m_options.DisplayName, ServerLane::TCallKind::Detach, {}, {});
        } catch (const EDatabaseError&) {
            // Given up on: the lane ends it once the server answers.
        }
    } else {
        end();
    }
    m_status.dispose();
}

bool TFbConnection::SameFileAsAttached() const
{
    if (!m_fileKnown)
        return true;  // a server's file: its engine keeps it
    struct stat file;
    return ::stat(m_options.Path.toUtf8().constData(), &file) == 0 && quint64(file.st_dev) == m_fileDevice
        && quint64(file.st_ino) == m_fileInode && file.st_nlink > 0;
}

bool TFbConnection::Alive()
{
    if (!m_attachment)
        return false;
    try {
        Ask(ServerLane::TCallKind::Read, [attachment = m_attachment](ThrowStatusWrapper& st) { attachment->ping(&st); });
        return true;
    } catch (const FbException&) {
        return false;
    } catch (const EDatabaseError&) {
        return false;
    }
}

bool TFbConnection::ResetSession()
{
    // Context variables of the session go; rows a temporary table keeps
    // across commits cannot go without its delete triggers firing, so a
    // session holding any is not taken up again.
    static const char kReset[] =
        "EXECUTE BLOCK RETURNS (KEPT INTEGER) AS "
        "DECLARE N VARCHAR(80) CHARACTER SET UNICODE_FSS; "
        "DECLARE T VARCHAR(63) CHARACTER SET UNICODE_FSS; "
        "DECLARE D INTEGER; "
        "BEGIN "
        "  KEPT = 0; "
        "  FOR SELECT MON$VARIABLE_NAME FROM MON$CONTEXT_VARIABLES "
        "      WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION AND MON$TRANSACTION_ID IS NULL INTO :N DO "
        "    D = RDB$SET_CONTEXT('USER_SESSION', :N, NULL); "
        "  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_TYPE = 4 INTO :T DO "
        "  BEGIN "
        "    D = NULL; "
        "    EXECUTE STATEMENT 'SELECT FIRST 1 1 FROM \"' || REPLACE(:T, '\"', '\"\"') || '\"' INTO :D; "
        "    IF (D IS NOT NULL) THEN KEPT = 1; "
        "  END "
        "  SUSPEND; "
        "END";
    if (!m_attachment)
        return false;
    ITransaction* tx = nullptr;
    bool reset = false;
    try {
        if (m_transaction)
            Rollback();
        // Read only: its end writes nothing, which a commit to a file with
        // forced writes would wait for.
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                     isc_tpb_nowait};
        tx = Ask(ServerLane::TCallKind::Read, [attachment = m_attachment, tpb](ThrowStatusWrapper& st) {
            return attachment->startTransaction(&st, sizeof tpb, tpb);
        });
        if (!m_reset) {
            IMetadataBuilder* builder = FbMaster()->getMetadataBuilder(&m_status, 1);
            struct TRelease {
                IMetadataBuilder* b;
                ~TRelease() { b->release(); }
            } guard{builder};
            builder->setType(&m_status, 0, SQL_LONG + 1);
            builder->setLength(&m_status, 0, sizeof(ISC_LONG));
            m_resetOut = builder->getMetadata(&m_status);
            m_reset = Ask(ServerLane::TCallKind::Read, [attachment = m_attachment, tx](ThrowStatusWrapper& st) {
                return attachment->prepare(&st, tx, 0, kReset, SQL_DIALECT_V6, 0);
            });
        }
        const std::vector<unsigned char> out =
            Ask(ServerLane::TCallKind::Read, [reset = m_reset, tx, meta = m_resetOut,
                                              length = m_resetOut->getMessageLength(&m_status)](ThrowStatusWrapper& st) {
                std::vector<unsigned char> message(length, 0);
                reset->execute(&st, tx, nullptr, nullptr, meta, message.data());
                tx->commit(&st);
                return message;
            });
        tx = nullptr;
        ISC_LONG kept = 1;
        ISC_SHORT null = -1;
        std::memcpy(&kept, out.data() + m_resetOut->getOffset(&m_status, 0), sizeof kept);
        std::memcpy(&null, out.data() + m_resetOut->getNullOffset(&m_status, 0), sizeof null);
        reset = null == 0 && kept == 0;
    } catch (const FbException&) {
    } catch (const EDatabaseError&) {
    }
    if (tx)
        Let([tx] {
            TFbStatus status;
            FbEndOrRelease(tx, [&](ITransaction* t) { t->rollback(status.get()); });
        });
    return reset;
}

void TFbConnection::Renew() { m_serial = g_serial.fetchAndAddRelaxed(1) + 1; }

void TFbConnection::CancelRunningStatements()
{
    CheckStatusWrapper status(FbMaster()->getStatus());
    std::lock_guard guard(g_attachedLock);
    for (IAttachment* a : g_attached) {
        // Nothing running is nothing to cancel: the engine's error says so.
        status.init();
        a->cancelOperation(&status, fb_cancel_raise);
    }
    status.dispose();
}

QString TFbConnection::Decode(QByteArrayView bytes) const
{
    switch (m_codec) {
    case TCodec::Cp1251: return FromCp1251(bytes);
    case TCodec::Utf8: return QString::fromUtf8(bytes);
    case TCodec::Other: break;
    }
    return FromCodePage(bytes, m_codePage);
}

QByteArray TFbConnection::Encode(QStringView text, bool* complete) const
{
    switch (m_codec) {
    case TCodec::Cp1251: return ToCp1251(text, complete);
    case TCodec::Utf8: *complete = true; return text.toUtf8();
    case TCodec::Other: break;
    }
    return ToCodePage(text, m_codePage, complete);
}

QByteArray TFbConnection::Encode(QStringView text, const QString& what) const
{
    bool complete = true;
    QByteArray bytes = Encode(text, &complete);
    if (!complete)
        throw EDatabaseError(QStringLiteral("%1 holds characters that the connection's character set %2 cannot carry")
                                 .arg(what, m_charSet));
    return bytes;
}

ITransaction* TFbConnection::Begin(const TFbTransactionMode& mode)
{
    const QByteArray tpb = TransactionParameters(mode);
    try {
        return Ask(ServerLane::TCallKind::Read, [attachment = m_attachment, tpb](ThrowStatusWrapper& st) {
            return attachment->startTransaction(&st, unsigned(tpb.size()),
                                                reinterpret_cast<const unsigned char*>(tpb.constData()));
        });
    } catch (const FbException& e) {
        throw Error(e, QString(), mode.Snapshot);
    }
}

void TFbConnection::Start(const TFbTransactionMode& mode)
{
    if (m_transaction)
        return;
    m_transaction = Begin(mode);
    m_mode = mode;
}

void TFbConnection::Commit()
{
    if (!m_transaction)
        return;
    try {
        Ask(ServerLane::TCallKind::Commit, [tx = m_transaction](ThrowStatusWrapper& st) { tx->commit(&st); });
        m_transaction = nullptr;
    } catch (const EDatabaseError&) {
        // Not answered: the transaction goes with the broken connection.
        Rollback();
        throw;
    } catch (const FbException& e) {
        // The engine keeps a transaction whose commit failed: end it, so
        // that the connection does not go on holding its locks.
        EDatabaseError err = Error(e, QStringLiteral("COMMIT"), m_mode.Snapshot);
        Rollback();
        throw err;
    }
}

void TFbConnection::Rollback()
{
    ITransaction* tx = m_transaction;
    if (!tx)
        return;
    m_transaction = nullptr;
    if (m_broken) {
        // Nothing of it is on the server any more.
        Let([tx] { tx->release(); });
        return;
    }
    try {
        Ask(ServerLane::TCallKind::Rollback, [tx](ThrowStatusWrapper& st) { tx->rollback(&st); });
    } catch (const FbException& e) {
        Let([tx] { tx->release(); });
        throw Error(e, QStringLiteral("ROLLBACK"), m_mode.Snapshot);
    } catch (const EDatabaseError&) {
        throw;  // given up on: the transaction goes with the broken connection
    }
}

bool TFbConnection::IsTransactionActive(qint64 number)
{
    const unsigned char items[] = {isc_info_active_transactions, isc_info_end};
    std::array<unsigned char, 4096> buf;
    try {
        buf = Ask(ServerLane::TCallKind::Read, [attachment = m_attachment, items](ThrowStatusWrapper& st) {
            std::array<unsigned char, 4096> info;
            attachment->getInfo(&st, sizeof items, items, unsigned(info.size()), info.data());
            return info;
        });
    } catch (const FbException&) {
        return true;  // cannot tell: the row may well be held still
    } catch (const EDatabaseError&) {
        return true;
    }
    for (const unsigned char* p = buf.data(); p < buf.data() + buf.size() && *p == isc_info_active_transactions;) {
        const int len = int(isc_portable_integer(p + 1, 2));
        if (isc_portable_integer(p + 3, short(len)) == number)
            return true;
        p += 3 + len;
    }
    return false;
}

EDatabaseError TFbConnection::Error(const FbException& e, const QString& statement, bool snapshot)
{
    const intptr_t* vector = e.getStatus()->getErrors();
    // A read-committed transaction meets an update conflict only on a row
    // that another transaction holds: a retry may succeed. A snapshot meets
    // it also on a row changed and committed since the snapshot began,
    // which no retry can write.
    bool rowLocked = true;
    if (snapshot) {
        const qint64 holder = ConcurrentTransaction(vector);
        if (holder >= 0)
            rowLocked = IsTransactionActive(holder);
    }
    EDatabaseError error = MakeError(vector, this, statement, rowLocked, TDbErrorKind::Other);
    if (BreaksConnection(error.Kind())) {
        m_broken = true;
        error.SetDatabase(m_options.DisplayName);
    }
    return error;
}

// ---------------------------------------------------------------- work

TFbWork::TFbWork(TFbConnection& connection, const TFbTransactionMode& mode) : m_connection(connection)
{
    if (connection.InTransaction()) {
        m_transaction = connection.Transaction();
        m_snapshot = connection.TransactionMode().Snapshot;
    } else {
        m_transaction = connection.Begin(mode);
        m_own = true;
        m_snapshot = mode.Snapshot;
    }
}

TFbWork::~TFbWork()
{
    if (!m_own || !m_transaction)
        return;
    ITransaction* tx = m_transaction;
    if (m_connection.Broken()) {
        m_connection.Let([tx] { tx->release(); });
        return;
    }
    try {
        m_connection.Ask(ServerLane::TCallKind::Rollback, [tx](ThrowStatusWrapper& st) {
            FbEndOrRelease(tx, [&st](ITransaction* t) { t->rollback(&st); });
        });
    } catch (...) {
        // Given up on: the transaction goes with the broken connection.
    }
}

void TFbWork::Commit()
{
    if (!m_own || !m_transaction)
        return;
    ITransaction* tx = m_transaction;
    try {
        m_connection.Ask(ServerLane::TCallKind::Commit, [tx](ThrowStatusWrapper& st) { tx->commit(&st); });
        m_transaction = nullptr;
    } catch (const FbException& e) {
        throw m_connection.Error(e, QStringLiteral("COMMIT"), m_snapshot);
    }
}
