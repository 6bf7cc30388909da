/*
 * Turns messages, questions and exceptions into a TMessageBoxRequest and passes it to
 * PresentMessageBox, the one way to the screen. There the text gets its folder names, then the box
 * is either held by HoldParallelBox, shown by the presenter or, with no presenter, written to the
 * error stream. Held and written boxes return at once with an answer worked out from their button
 * flags.
 */
#include "common/MessageBox.h"

#include "common/Parallel.h"
#include "common/TextUtils.h"
#include "platform/Exception.h"
#include "platform/HeldFolders.h"
#include "platform/db/DbError.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

QString ResolveCaption(const QString& caption)
{
    if (!IsEmptyValue(caption))
        return caption;
    return QCoreApplication::applicationName();
}

// The answer a box gives when nobody can see it: what Escape would give.
int UnattendedAnswer(quint16 flags)
{
    // The low four bits hold the button set. A yes/no question with its second button as default
    // is 4 + 32 + 256 = 292, and 292 & 15 = 4 gives IDNO, as that box has no Cancel.
    switch (flags & 0x0F) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

int PresentMessageBox(TMessageBoxRequest request)
{
    // A folder reached through its held descriptor is named by its path.
    request.text = WithOwnFolderNames(std::move(request.text));
    // This comes before the presenter is looked up: a held box gets its answer here, and the
    // calling code goes on without waiting for a user.
    if (HoldParallelBox(request))
        return UnattendedAnswer(request.flags);
    IMessageBoxPresenter* presenter = TService<IMessageBoxPresenter>::Find();
    return presenter ? presenter->Call(request) : ShowMessageOnErrorStream(request);
}

QString ExceptionText(const std::exception& e)
{
    // The server's troubles in the program's words; the engine's own text,
    // when there is one, after them as the details.
    if (const auto* db = dynamic_cast<const EDatabaseError*>(&e)) {
        const QString words = ServerTroubleWords(*db);
        // The details need both a native code and a message that isn't blank. An error without
        // words of its own falls through to the general cases below.
        if (!words.isEmpty())
            return db->NativeCode().isEmpty() || db->Message().trimmed().isEmpty()
                ? words
                : words + QStringLiteral("\n\nДетали:\n") + db->Message();
    }
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

// The message as a sentence: a full stop after it, unless it ends one
// already (two full stops read as a slip).
QString Sentence(const QString& text)
{
    // Only the test uses the trimmed copy, so a line break after a closing full stop doesn't bring
    // a second one; the text itself is returned with its spaces.
    const QString trimmed = text.trimmed();
    if (trimmed.endsWith(u'.') || trimmed.endsWith(u'!') || trimmed.endsWith(u'?') || trimmed.endsWith(u'…'))
        return text;
    return text + u'.';
}

bool ShowsNothing(const std::exception* e)
{
    // False also promises a non-null pointer, which both ShowExceptionMessage overloads rely on
    // when they dereference it.
    return e == nullptr || dynamic_cast<const EAbort*>(e) != nullptr;
}

}  // namespace

int ShowMessageOnErrorStream(const TMessageBoxRequest& request)
{
    std::fprintf(stderr, "%s\n%s\n", request.caption.toLocal8Bit().constData(),
                 request.text.toLocal8Bit().constData());
    return UnattendedAnswer(request.flags);
}

int ShowMessageBox(const QString& text, const QString& caption, quint16 flags)
{
    TMessageBoxRequest request;
    request.caption = ResolveCaption(caption);
    request.text = text;
    request.flags = flags | MB_TASKMODAL;
    return PresentMessageBox(std::move(request));
}

int ShowOwnedMessageBox(QWidget* owner, const QString& text, const QString& caption, quint16 flags)
{
    TMessageBoxRequest request;
    request.owner = owner;
    // Set even when owner is null, so the presenter can tell this box from one meant for the
    // active window.
    request.owned = true;
    request.caption = ResolveCaption(caption);
    request.text = text;
    request.flags = flags | MB_TASKMODAL;
    return PresentMessageBox(std::move(request));
}

int AskQuestion(const QString& text, const QString& caption, const QString& buttons,
                quint16 defaultButton)
{
    // Upper-casing first lets "ync" match "YNC"; an unknown code ends as a plain OK box.
    const QString code = IsEmptyValue(buttons) ? QStringLiteral("YN") : UpperText(buttons);
    quint16 flags = MB_ICONQUESTION;
    if (code == u"OC")
        flags |= MB_OKCANCEL;
    else if (code == u"YNC")
        flags |= MB_YESNOCANCEL;
    else if (code == u"YN")
        flags |= MB_YESNO;
    else
        flags |= MB_OK;
    const int def = defaultButton == 0 ? 1 : defaultButton;
    // The default-button bits are two: a larger number would spill into the
    // modality bits.
    flags |= static_cast<quint16>((std::min(def, 4) - 1) << 8);
    // Button 2 has become (2 - 1) << 8 = 256, which is MB_DEFBUTTON2; button 9 is cut to 4 and
    // gives 768.
    return ShowMessageBox(text, caption, flags);
}

void ShowErrorMessage(const QString& text)
{
    // The icon flag leaves the button bits at 0, which is MB_OK, so there is no choice to return.
    ShowMessageBox(text, QStringLiteral("Ошибка"), MB_ICONHAND);
}

void ShowWarningMessage(const QString& text)
{
    ShowMessageBox(text, QStringLiteral("Предупреждение"), MB_ICONEXCLAMATION);
}

void ShowExceptionMessage(const std::exception* e)
{
    if (ShowsNothing(e))
        return;
    // The empty caption is replaced by the application name in ShowMessageBox.
    ShowMessageBox(Sentence(ExceptionText(*e)), QString(), MB_ICONHAND);
}

void ShowExceptionMessage(QWidget* owner, const std::exception* e)
{
    if (ShowsNothing(e))
        return;
    ShowOwnedMessageBox(owner, Sentence(ExceptionText(*e)), QString(), MB_ICONHAND);
}

int ShowMessageBoxRequest(TMessageBoxRequest request)
{
    // Only the caption and the modality flag are completed here; owner, cursor and beep stay as
    // the caller set them.
    request.caption = ResolveCaption(request.caption);
    request.flags |= MB_TASKMODAL;
    return PresentMessageBox(std::move(request));
}
