// The run loop of the server object: a text split into statements, each run
// under the object's error, answer and progress modes, with the progress box
// and the server-error window.
#include "common/FieldAccess.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "common/WaitBox.h"
#include "database/ServerErrorView.h"
#include "database/KQuery.h"
#include "database/ServerError.h"
#include "database/ServerStoredObject.h"

#include <optional>

namespace {

// The lowest bit of the group that is set, 0 when none is.
int LowestOf(int flags, std::initializer_list<int> group)
{
    // Returns the first listed bit found, which is the lowest only because the lists below run
    // upwards. Flags 0x06 against ErrorModes give 0x02.
    for (int bit : group)
        if (flags & bit)
            return bit;
    return 0;
}

// RunStatements reads these so: 4 passes over the error in silence, 2 throws it once the loop is
// left, anything else opens the error window.
constexpr std::initializer_list<int> ErrorModes = {0x01, 0x02, 0x04};
// 0x10 lets a run go on past a failed statement, by itself in error mode 4 or through the window's
// skip answer when the user is asked.
constexpr std::initializer_list<int> AnswerModes = {0x10, 0x20};
// 0x400 switches progress off; ShowProgress treats the other two alike.
constexpr std::initializer_list<int> ProgressModes = {0x100, 0x200, 0x400};

}  // namespace

// ---------------------------------------------------------------- scope

TLocal_RestoreFromInit::TLocal_RestoreFromInit(TServerStoredObject* object)
    : m_object(object), m_restore(object && object->Idle)
{
    // m_restore has already taken the old value, so of nested scopes only the outermost finds Idle
    // true and restores the modes.
    if (m_object)
        m_object->Idle = false;
}

TLocal_RestoreFromInit::~TLocal_RestoreFromInit()
{
    if (!m_restore)
        return;
    // Set here as well, since RestoreFromInit returns before its own assignment while HoldModes is
    // on, and the next scope would then not restore.
    m_object->Idle = true;
    try {
        m_object->RestoreFromInit();
    } catch (...) {
        // Closing the progress box is all that can fail here.
    }
}

// ---------------------------------------------------------------- modes

TServerStoredObject& TServerStoredObject::SetModes(int flags)
{
    // Changes the current modes and not the Init ones, so the setting lasts until the next
    // RestoreFromInit. A group without a bit keeps its mode: 0x24 sets ErrorMode 4 and AnswerMode
    // 0x20 and leaves ProgressMode.
    if (const int mode = LowestOf(flags, ErrorModes))
        ErrorMode = mode;
    if (const int mode = LowestOf(flags, AnswerModes))
        AnswerMode = mode;
    if (const int mode = LowestOf(flags, ProgressModes))
        ProgressMode = mode;
    return *this;
}

void TServerStoredObject::SetInitModes(int flags)
{
    // A group without a bit gives 0, which the setters ignore, so its modes stay as they were.
    SetErrorMode(LowestOf(flags, ErrorModes));
    SetAnswerMode(LowestOf(flags, AnswerModes));
    SetProgressMode(LowestOf(flags, ProgressModes));
}

void TServerStoredObject::SetErrorMode(int mode)
{
    // Sets the lasting mode together with the current one. A combined value such as 3 is ignored,
    // not reduced to one bit.
    if (mode == 1 || mode == 2 || mode == 4)
        InitErrorMode = ErrorMode = mode;
}

void TServerStoredObject::SetAnswerMode(int mode)
{
    if (mode == 0x10 || mode == 0x20)
        InitAnswerMode = AnswerMode = mode;
}

void TServerStoredObject::SetProgressMode(int mode)
{
    if (mode == 0x100 || mode == 0x200 || mode == 0x400)
        InitProgressMode = ProgressMode = mode;
}

void TServerStoredObject::RestoreFromInit()
{
    // HoldModes carries everything over the end of a run: the modes, an open progress box and the
    // cancel flags.
    if (HoldModes)
        return;
    // Comes before ProgressMode is put back: in mode 0x400 ShowProgress returns at once, and a box
    // opened by this run would stay.
    ShowProgress(false);
    ErrorMode = InitErrorMode;
    ProgressMode = InitProgressMode;
    AnswerMode = InitAnswerMode;
    Idle = true;
    Cancelled = false;
    // A Yes given after the run's last check would otherwise abort the next run.
    m_abortPending = false;
}

// ---------------------------------------------------------------- progress

void TServerStoredObject::ShowProgress(bool show, bool cancellable)
{
    if (CurrentProgressMode() == 0x400)
        return;
    if (!show) {
        // The text may stand in either place, as the choice further down decides. The object's own
        // box is destroyed, the wait window only has its text blanked.
        if (m_progressBox)
            m_progressBox.reset();
        else if (IsWaitWindowShown())
            WaitMessage(QString(), WAIT_STATUS);
        return;
    }
    QString caption = CurrentEM.ProgressText;
    QString status = CurrentEM.ProgressStatus;
    // A caption set on the object takes the first line and moves the operation's text down to the
    // status, in place of the operation's own status.
    if (!ProgressCaption.isEmpty()) {
        caption = ProgressCaption;
        status = CurrentEM.ProgressText;
    }
    m_progressStatus = status;
    // An open box is reused and keeps the cancel handler it was made with. Otherwise a cancel or a
    // status needs a new box, while a caption alone goes to the wait window if one is shown.
    if (m_progressBox) {
        m_progressBox->SetText(caption);
        m_progressBox->SetStatus(status);
        m_progressBox->SetVisible(true);
    } else if (!CancelQuestion.isEmpty() || cancellable) {
        m_progressBox = std::make_unique<TWaitBox>(caption, status, [this](QObject*) { CancelProgress(); });
    } else if (IsWaitWindowShown() && IsEmptyValue(status)) {
        WaitMessage(caption, WAIT_STATUS);
    } else {
        m_progressBox = std::make_unique<TWaitBox>(caption, status);
    }
    RaisePendingCancel();
}

void TServerStoredObject::UpdateProgress(const QString& text, const QString& status)
{
    // Only the object's own box is updated; a caption that went to the wait window stays as it is.
    if (!m_progressBox)
        return;
    if (!status.isEmpty())
        m_progressStatus = status;
    // A new caption blanks the box's status line: the status is put back.
    if (!text.isEmpty())
        m_progressBox->SetText(text);
    if (!text.isEmpty() || !status.isEmpty())
        m_progressBox->SetStatus(m_progressStatus);
    RaisePendingCancel();
}

void TServerStoredObject::CancelProgress()
{
    // Without a question only Cancelled is set, and RaisePendingCancel does not react to that.
    // With one, No clears Cancelled and Yes also sets m_abortPending, so the EAbort comes from the
    // run's next check and not out of the box's handler.
    if (CancelQuestion.isEmpty()) {
        Cancelled = true;
        return;
    }
    Cancelled = ShowMessageBox(CancelQuestion, QString(), MB_YESNO | MB_ICONQUESTION) == IDYES;
    if (Cancelled)
        m_abortPending = true;
}

void TServerStoredObject::RaisePendingCancel()
{
    if (!m_abortPending)
        return;
    // Cleared before the throw, so that one Yes raises one EAbort.
    m_abortPending = false;
    throw EAbort();
}

int TServerStoredObject::ShowErrorDialog(const EServerError& error, bool skipAllowed)
{
    const int flags = skipAllowed ? 0 : esNoSkip;
    // Made at the first error and kept for later ones.
    if (!m_errorDialog)
        m_errorDialog = NewServerErrorWindow();
    // With no one to ask the error is not retried: the run ends with it.
    if (!m_errorDialog)
        return DefaultServerErrorAnswer(&error, flags, 0);
    return m_errorDialog->Execute(&error, flags, 0);
}

// ---------------------------------------------------------------- the loop

bool TServerStoredObject::ExecSql(const QString& text) { return RunStatements(text, true, nullptr); }

// Only the last statement is opened, in dataSet or, when that is null, in m_openQuery; those
// before it are executed.
bool TServerStoredObject::OpenSql(const QString& text, TQuery* dataSet) { return RunStatements(text, false, dataSet); }

void TServerStoredObject::SplitStatements(const QString& text)
{
    StatementList.clear();
    // A "$#" inside a literal is the literal's own.
    qsizetype from = 0;
    for (qsizetype at; (at = IndexOutsideQuotes(text, u"$#", from)) >= 0; from = at + 2)
        StatementList << text.mid(from, at - from).trimmed();
    StatementList << text.mid(from).trimmed();
    // Blank pieces are removed from the end, so that a removal does not shift those still to be
    // looked at. "A$# $#B$#" leaves A and B.
    for (int i = StatementList.size() - 1; i >= 0; --i)
        if (StatementList[i].isEmpty())
            StatementList.removeAt(i);
}

void TServerStoredObject::Attempt(const QString& statement, TQuery* query)
{
    if (!query) {
        int rows = 0;
        try {
            rows = ExecuteStatement(statement);
        } catch (const EDatabaseError& e) {
            // The engine tells a definition it does not take without naming
            // the column: it is found by asking for each column alone.
            if (!m_newTable || e.Kind() != TDbErrorKind::Other || dynamic_cast<const EServerError*>(&e))
                throw;
            // If no single column turns out to be refused, the engine's error goes on unchanged.
            const QString column = RefusedColumn(*m_newTable);
            if (column.isEmpty())
                throw;
            throw EDatabaseError(e.Message(), TDbErrorKind::DefinitionRefused, e.NativeCode(), e.GdsCode(),
                                 e.Table(), column);
        }
        // The match is case-sensitive. Other statements leave InsertedRows alone, so the count of
        // an INSERT outlasts the statements after it.
        if (statement.contains(QLatin1String("INSERT INTO")))
            InsertedRows = rows;
        return;
    }
    // ObjectNameParam must hold the name before the run; BuildTriggerListSql and
    // BuildAutoIncFieldSql see to that for their queries.
    if (TParam* param = query->Params().FindParam(QStringLiteral("object_name")))
        SetParamText(param, ObjectNameParam);
    query->Open();
}

bool TServerStoredObject::RunStatements(const QString& text, bool executeOnly, TQuery* dataSet)
{
    // Declared first, so that the ways out by exception pass through its destructor too.
    TLocal_RestoreFromInit scope(this);
    // An empty text is how a builder says there is nothing to run, and counts as done. A text of
    // blanks or separators alone splits into nothing, skips the loop and answers false.
    if (text.isEmpty())
        return true;
    SplitStatements(text);
    bool answer = false;
    // The error of mode 2 waits here until the loop is left: thrown inside the handler, it would
    // be swallowed by the catch-all there.
    std::optional<EServerError> pending;
    ShowProgress(true);
    for (int i = 0; i < StatementList.size(); ++i) {
        RaisePendingCancel();
        const QString statement = StatementList[i];
        TQuery* query = nullptr;
        if (!executeOnly && i == StatementList.size() - 1) {
            query = dataSet ? dataSet : m_openQuery.get();
            query->Close();
            query->SetSQL(statement);
        }
        bool retry = true;
        while (retry) {
            retry = false;
            try {
                Attempt(statement, query);
                answer = true;
            } catch (const EAbort&) {
                throw;
            } catch (const Exception& e) {
                // Stored whatever the error mode, so that a caller who gets only false, such as
                // RecreateIndexes, can still name the cause.
                LastFailureCause = EngineCauseText(e);
                try {
                    // A server that did not answer (or whose call the user
                    // ended) is the cause, named with its database.
                    const QString trouble = ServerTroubleText(e);
                    const EServerError handled(
                        trouble.isEmpty() ? CurrentEM.ErrorText : CurrentEM.ErrorText + u'\n' + trouble, QString(), -1, &e);
                    const int mode = CurrentErrorMode();
                    if (mode == 4) {
                        // With 0x10 the failed statement counts as passed and the next one runs.
                        answer = CurrentAnswerMode() == 0x10;
                    } else if (mode == 2) {
                        pending.emplace(handled.Details, QString(), -1, &handled);
                    } else {
                        ShowProgress(false);
                        const int choice = ShowErrorDialog(handled, CurrentAnswerMode() == 0x10);
                        // Retry repeats the same statement, skip goes on to the next one, and any
                        // other answer ends the run with false.
                        retry = choice == esAnswerRetry;
                        answer = choice == esAnswerSkip;
                    }
                } catch (...) {
                    // A failure while the error is being reported also ends the run with false.
                    answer = false;
                }
            }
        }
        // pending is tested by itself, because answer may still be true from the statement before.
        if (pending || !answer)
            break;
    }
    if (pending)
        throw EServerError(*pending);
    return answer;
}
