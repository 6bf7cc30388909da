/*
 * Decides what a server-error window displays, and what answer stands in when no window library is
 * registered. A TServerErrorView needs SetButtonRow before Show, since Show places the buttons in
 * the slots computed there. Load takes the error and the flags, then Show goes to the first own
 * entry and lays out the row. Previous and Next move the position that CurrentEntry turns into
 * field texts. The free functions ask a window from the registered service or fall back to the
 * default answer, while ShowEngineError uses plain message boxes instead.
 */
#include "database/ServerErrorView.h"

#include "common/MessageBox.h"

namespace {

const QString DetailsClosed = QStringLiteral("Детали >>");
const QString DetailsOpen = QStringLiteral("<< Детали");

QString CodeText(int code) { return code == 0 ? QString() : QString::number(code); }

}  // namespace

TServerErrorView::TServerErrorView() : WindowCaption(QStringLiteral("Ошибка сервера"))
{
    Skip.Caption = QStringLiteral("Пропустить");
    Retry.Caption = QStringLiteral("Повторить");
    Cancel.Caption = QStringLiteral("Отменить");
    Details.Caption = DetailsClosed;
}

// The three action buttons run from the left with gaps of 5, and Details is set from the right
// edge. A row of 400 with buttons of 90 and a Details button of 80 gives 5, 100, 195 and 315.
// Overlap is not tested, so the row must be wide enough for all four.
void TServerErrorView::SetButtonRow(int rowWidth, int buttonWidth, int detailsWidth)
{
    m_rowWidth = rowWidth;
    m_buttonWidth = buttonWidth;
    ButtonLefts[0] = 5;
    ButtonLefts[1] = ButtonLefts[0] + buttonWidth + 5;
    ButtonLefts[2] = ButtonLefts[1] + buttonWidth + 5;
    ButtonLefts[3] = rowWidth - detailsWidth - 5;
}

bool TServerErrorView::Load(const std::exception* error, int flags, int page)
{
    // Tested before anything is stored, so a refused Load leaves the former contents as they were.
    if (!error || dynamic_cast<const EAbort*>(error))
        return false;
    int firstOwn = 0;
    HasSourceError = EngineErrorsOf(error, Entries, firstOwn);
    ButtonFlags = flags;
    if (const auto* server = dynamic_cast<const EServerError*>(error)) {
        FirstOwnError = server->FirstOwnError;
        // A server error brings its own page, which overrides the one asked for.
        page = server->DetailsPage;
        MessageText = server->Details;
        if (!server->DialogCaption.isEmpty())
            WindowCaption = server->DialogCaption;
    } else if (const auto* plain = dynamic_cast<const Exception*>(error)) {
        MessageText = plain->Message();
    } else {
        MessageText = QString::fromUtf8(error->what());
    }
    // Any value but 1, -1 included, becomes page 0.
    Page = page == 1 ? 1 : 0;
    return true;
}

void TServerErrorView::Show()
{
    CurrentError = FirstOwnError;
    Skip.Visible = Retry.Visible = Cancel.Visible = Details.Visible = true;
    Skip.Left = ButtonLefts[0];
    Retry.Left = ButtonLefts[1];
    Cancel.Left = ButtonLefts[2];
    Details.Left = ButtonLefts[3];
    // Counts the action buttons alone, not Details.
    int visible = 3;
    if (ButtonFlags & esNoSkip) {
        Skip.Visible = false;
        Retry.Left = ButtonLefts[0];
        Cancel.Left = ButtonLefts[1];
        --visible;
    }
    if (ButtonFlags & esNoRetry) {
        Retry.Visible = false;
        // With Skip hidden as well, Cancel moves to the first slot; otherwise it takes the one
        // Retry left.
        Cancel.Left = Skip.Visible ? ButtonLefts[1] : ButtonLefts[0];
        --visible;
    }
    // Set on every showing, because an earlier one with Cancel alone may have renamed it.
    Cancel.Caption = QStringLiteral("Отменить");
    // Every entry of the list belongs to the error: one of them is enough.
    if (!(ButtonFlags & esNoDetails) && HasSourceError && Entries.size() > FirstOwnError) {
        Details.Caption = DetailsShown ? DetailsOpen : DetailsClosed;
        return;
    }
    Details.Visible = false;
    DetailsShown = false;
    // Without Details a shortened row is centred: in a row of 400 with buttons of 90, two stand at
    // 105 and 205, a single one at 155. All three together keep their slots.
    const int middle = m_rowWidth / 2;
    if (visible == 2) {
        TButton& left = Skip.Visible ? Skip : Retry;
        left.Left = middle - 5 - m_buttonWidth;
        Cancel.Left = middle + 5;
    } else if (visible == 1) {
        Cancel.Left = (m_rowWidth - m_buttonWidth) / 2;
        Cancel.Caption = QStringLiteral("Продолжить");
    }
}

void TServerErrorView::ToggleDetails()
{
    DetailsShown = !DetailsShown;
    Details.Caption = DetailsShown ? DetailsOpen : DetailsClosed;
}

void TServerErrorView::Previous()
{
    if (CurrentError > FirstOwnError)
        --CurrentError;
}

void TServerErrorView::Next()
{
    // For an empty list the bound is -1, so the position stays where it is.
    if (CurrentError < Entries.size() - 1)
        ++CurrentError;
}

bool TServerErrorView::HasCurrentEntry() const
{
    return HasSourceError && CurrentError >= FirstOwnError && CurrentError < Entries.size();
}

TServerErrorView::TEntryView TServerErrorView::CurrentEntry() const
{
    TEntryView view;
    if (!HasCurrentEntry())
        return view;
    const TDBError& e = Entries[CurrentError];
    view.BdeError = CodeText(e.ErrorCode);
    // The low byte of the engine's code: 513 (0x201) shows 1, while 512 leaves the field empty
    // because CodeText blanks a zero.
    view.BdeErrorAux = CodeText(e.SubCode());
    // Firebird's codes are negative: any code but 0 is the server's.
    view.ServerError = CodeText(e.NativeError);
    view.Message = e.Message;
    view.PreviousEnabled = CurrentError != FirstOwnError;
    view.NextEnabled = CurrentError != Entries.size() - 1;
    view.BdeTitleEnabled = e.ErrorCode != 0;
    view.ServerTitleEnabled = e.NativeError != 0;
    return view;
}

QStringList TServerErrorView::OwnMessages() const
{
    QStringList messages;
    for (int i = FirstOwnError; HasSourceError && i < Entries.size(); ++i)
        messages << Entries[i].Message;
    return messages;
}

std::unique_ptr<IServerErrorWindow> NewServerErrorWindow()
{
    IServerErrorRequest* request = TService<IServerErrorRequest>::Find();
    return request ? request->NewWindow() : nullptr;
}

int DefaultServerErrorAnswer(const std::exception* error, int buttonFlags, int detailsPage)
{
    TServerErrorView view;
    return view.Load(error, buttonFlags, detailsPage) ? esAnswerCancel : esAnswerNone;
}

int RequestServerErrorAnswer(const std::exception* error, int buttonFlags, int detailsPage)
{
    if (std::unique_ptr<IServerErrorWindow> window = NewServerErrorWindow())
        return window->Execute(error, buttonFlags, detailsPage);
    return DefaultServerErrorAnswer(error, buttonFlags, detailsPage);
}

void ShowEngineError(const QString& heading, const std::exception& error)
{
    const QString words = EngineErrorLead(error);
    const QString own = dynamic_cast<const Exception*>(&error) ? static_cast<const Exception&>(error).Message()
                                                                 : QString::fromUtf8(error.what());
    if (words.isEmpty()) {
        // ShowExceptionMessage is given just an exception, so the heading has to go into the text
        // of a new one.
        const Exception shown(heading + u'\n' + own);
        ShowExceptionMessage(&shown);
        return;
    }
    // One message box, not the server-error window: the logon also fails
    // inside other dialogs' checks, where a box is the one answer expected.
    ShowMessageBox(heading + u'\n' + words + QStringLiteral("\n\nДетали:\n") + own, QString(), MB_ICONHAND);
}
