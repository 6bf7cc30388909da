// Server errors, what the server-error window shows of them, and the window
// itself; a picture of it over a real Firebird key violation when
// TALVEK_SCREENSHOTS names a folder.
#include "Screenshots.h"
#include "../database/ServerTestInfo.h"
#include "../database/TestXTable.h"
#include "commonwin/WindowTestUtils.h"
#include "databasewin/FrmEServ.h"
#include "database/InterbaseStoredObject.h"
#include "database/ServerError.h"
#include "platform/FbTestDatabase.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// Follows a server error from the exception to the user's answer. EServerError is made from
// different causes; TServerErrorView turns an error and its flags into button positions, captions
// and entries, tested here without a window; TfrmEServ shows the same modally and returns the
// button pressed. The last test takes its error from a real Firebird key violation. Row, Button
// and DetailsButton are the widths given to the view, and the expected positions are worked out
// from them.
constexpr int Row = 440;
constexpr int Button = 100;
constexpr int DetailsButton = 90;

// The native code is text, as the engine reports it; EServerError turns it into the number -803.
// Tests keep the result in a local variable, because the errors built on it take a pointer to
// their cause.
EDatabaseError KeyViolation()
{
    return EDatabaseError(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK_T\""),
                          TDbErrorKind::KeyViolation, QStringLiteral("-803"));
}

// The widths are set before Load and Show, since the button positions depend on them. The error
// must be one that Load accepts: a null pointer or an EAbort would fail the check here.
TServerErrorView Shown(const std::exception* error, int flags, int page = 0)
{
    TServerErrorView view;
    view.SetButtonRow(Row, Button, DetailsButton);
    EXPECT_TRUE(view.Load(error, flags, page));
    view.Show();
    return view;
}

}  // namespace

TEST(ServerError, MadeFromItsCause)
{
    const EDatabaseError engine = KeyViolation();
    // Page -1 names no page of its own: the result is 0 for an engine error or no cause at all,
    // but 1 when the cause is a server error on page 1, as with wrapped below.
    const EServerError fromEngine(QStringLiteral("Ошибка при вставке"), QStringLiteral("Вставка"), -1, &engine);
    EXPECT_EQ(fromEngine.Details, QStringLiteral("Ошибка при вставке"));
    EXPECT_EQ(fromEngine.DialogCaption, QStringLiteral("Вставка"));
    EXPECT_EQ(fromEngine.DetailsPage, 0);
    EXPECT_EQ(fromEngine.Kind(), TDbErrorKind::KeyViolation);
    EXPECT_EQ(fromEngine.NativeCode(), QStringLiteral("-803"));
    ASSERT_EQ(fromEngine.ErrorCount(), 1);
    EXPECT_EQ(fromEngine.Errors()[0].NativeError, -803);
    EXPECT_EQ(fromEngine.Errors()[0].Message, engine.Message());
    EXPECT_TRUE(fromEngine.HasNativeError(-803));
    EXPECT_FALSE(fromEngine.HasNativeError(2714));

    // A server error passes on its page, texts and entries.
    const QStringList texts{QStringLiteral("Поле A"), QStringLiteral("Поле B")};
    const EServerError listed(QStringLiteral("Структура не совпадает"), QStringLiteral("Проверка"), 1, &texts);
    // What the cause already has wins: the caption stays "Проверка" and not "Другой", and in
    // onList below the text "x" gives way to the details of fromEngine.
    const EServerError wrapped(QString(), QStringLiteral("Другой"), -1, &listed);
    EXPECT_EQ(wrapped.DetailsPage, 1);
    EXPECT_EQ(wrapped.Details, listed.Details);
    EXPECT_EQ(wrapped.DialogCaption, QStringLiteral("Проверка"));
    EXPECT_EQ(wrapped.ErrorCount(), 2);
    const EServerError onList(QStringLiteral("x"), QString(), 0, &fromEngine);
    EXPECT_EQ(onList.DetailsPage, 0);
    EXPECT_EQ(onList.Details, QStringLiteral("Ошибка при вставке"));

    // Another kind of cause: an entry only when its message adds something.
    const Exception same(QStringLiteral("Нет доступа"));
    EXPECT_EQ(EServerError(QStringLiteral("Нет доступа"), QString(), 0, &same).ErrorCount(), 0);
    const EServerError differs(QStringLiteral("Ошибка"), QString(), 0, &same);
    ASSERT_EQ(differs.ErrorCount(), 1);
    EXPECT_EQ(differs.Errors()[0].Message, QStringLiteral("Нет доступа"));
    EXPECT_EQ(EServerError(QString(), QString(), 0, &same).Details, QStringLiteral("Нет доступа"));

    // Without a cause: no entries.
    const EServerError alone(QStringLiteral("Таблица 'T' уже есть в базе"), QString(), -1,
                             static_cast<const std::exception*>(nullptr));
    EXPECT_EQ(alone.ErrorCount(), 0);
    EXPECT_EQ(alone.DetailsPage, 0);

    // The first number of a list counts, so "2627;3621" gives 2627. The hyphen in "ORA-00955" is
    // no minus sign and its leading zeros drop out, whereas "-803" above keeps its sign. Empty
    // text gives 0.
    EXPECT_EQ(NativeErrorNumber(QStringLiteral("2627;3621")), 2627);
    EXPECT_EQ(NativeErrorNumber(QStringLiteral("ORA-00955")), 955);
    EXPECT_EQ(NativeErrorNumber(QString()), 0);
}

TEST(ServerErrorView, ButtonsFollowTheFlagsAndTheEntries)
{
    const EDatabaseError engine = KeyViolation();
    const EServerError withEntries(QStringLiteral("Ошибка"), QString(), -1, &engine);
    // The cast is needed because the constructor also takes a pointer to a QStringList, and a bare
    // nullptr would fit both.
    const EServerError withoutEntries(QStringLiteral("Ошибка"), QString(), -1,
                                      static_cast<const std::exception*>(nullptr));
    // With a row of 440 and buttons of 100 the middle is 220. A single button starts at 170, two
    // centred ones at 115 and 225, leaving a gap of 10, and three at 5, 110 and 215. The details
    // button starts at 440 - 90 - 5 = 345.
    const int middle = Row / 2;
    struct TCase {
        const char* Name;
        const EServerError* Error;
        int Flags;
        bool Skip, Retry, Details;
        // A position of -1 belongs to a button that is hidden in that case and is not compared.
        int SkipLeft, RetryLeft, CancelLeft;
        const char* Cancel;
    };
    // As the cases show, 0x01 hides Skip, 0x10 hides Retry and 0x100 hides the details even when
    // there are entries. Buttons are centred only when the details button is absent and fewer than
    // three remain. Cancel reads "Продолжить" once it is the only answer left.
    const TCase cases[] = {
        {"only Cancel, centred", &withoutEntries, 0x11, false, false, false, -1, -1, (Row - Button) / 2,
         "Продолжить"},
        {"no Skip, with details", &withEntries, 0x01, false, true, true, -1, 5, 10 + Button, "Отменить"},
        {"all three, with details", &withEntries, 0, true, true, true, 5, 10 + Button, 15 + 2 * Button, "Отменить"},
        {"three stay in place", &withoutEntries, 0, true, true, false, 5, 10 + Button, 15 + 2 * Button,
         "Отменить"},
        {"two centred", &withoutEntries, 0x01, false, true, false, -1, middle - 5 - Button, middle + 5,
         "Отменить"},
        {"Skip and Cancel centred", &withEntries, 0x110, true, false, false, middle - 5 - Button, -1, middle + 5,
         "Отменить"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TServerErrorView v = Shown(c.Error, c.Flags);
        EXPECT_EQ(v.Skip.Visible, c.Skip);
        EXPECT_EQ(v.Retry.Visible, c.Retry);
        EXPECT_TRUE(v.Cancel.Visible);
        EXPECT_EQ(v.Details.Visible, c.Details);
        if (c.Skip)
            EXPECT_EQ(v.Skip.Left, c.SkipLeft);
        if (c.Retry)
            EXPECT_EQ(v.Retry.Left, c.RetryLeft);
        EXPECT_EQ(v.Cancel.Left, c.CancelLeft);
        EXPECT_EQ(v.Cancel.Caption, QString::fromUtf8(c.Cancel));
        if (c.Details)
            EXPECT_EQ(v.Details.Left, Row - DetailsButton - 5);
    }
}

TEST(ServerErrorView, DetailsWalkTheOwnEntries)
{
    const QStringList texts{QStringLiteral("первая"), QStringLiteral("вторая"), QStringLiteral("третья")};
    const EServerError error(QStringLiteral("Ошибки"), QStringLiteral("Проверка"), 0, &texts);
    TServerErrorView v = Shown(&error, 0x11);
    EXPECT_EQ(v.WindowCaption, QStringLiteral("Проверка"));
    ASSERT_TRUE(v.Details.Visible);
    EXPECT_EQ(v.CurrentEntry().Message, QStringLiteral("первая"));
    EXPECT_FALSE(v.CurrentEntry().PreviousEnabled);
    EXPECT_TRUE(v.CurrentEntry().NextEnabled);
    // A native code of 0 leaves the field empty and its caption grey.
    EXPECT_EQ(v.CurrentEntry().ServerError, QString());
    EXPECT_FALSE(v.CurrentEntry().ServerTitleEnabled);
    EXPECT_FALSE(v.CurrentEntry().BdeTitleEnabled);

    // Stepping past either end changes nothing: Previous stays on entry 0, and three calls of Next
    // over three entries stop at index 2.
    v.Previous();
    EXPECT_EQ(v.CurrentError, 0);
    v.Next();
    v.Next();
    EXPECT_EQ(v.CurrentEntry().Message, QStringLiteral("третья"));
    EXPECT_FALSE(v.CurrentEntry().NextEnabled);
    v.Next();
    EXPECT_EQ(v.CurrentError, 2);
    v.Previous();
    EXPECT_EQ(v.CurrentEntry().Message, QStringLiteral("вторая"));
    EXPECT_EQ(v.OwnMessages(), texts);

    // Details stay open for the next showing; the window's caption stays too.
    v.ToggleDetails();
    EXPECT_EQ(v.Details.Caption, QStringLiteral("<< Детали"));
    const EDatabaseError engine = KeyViolation();
    // The same view is loaded again, this time with a bare engine error. That has neither a
    // caption nor a page of its own, so the old caption remains and the page comes from the last
    // argument.
    ASSERT_TRUE(v.Load(&engine, 0, 1));
    v.Show();
    EXPECT_TRUE(v.DetailsShown);
    EXPECT_EQ(v.Details.Caption, QStringLiteral("<< Детали"));
    EXPECT_EQ(v.WindowCaption, QStringLiteral("Проверка"));
    EXPECT_EQ(v.Page, 1);
    EXPECT_EQ(v.MessageText, engine.Message());
    EXPECT_EQ(v.CurrentEntry().ServerError, QStringLiteral("-803"));
    EXPECT_TRUE(v.CurrentEntry().ServerTitleEnabled);

    // Nothing to show for no error and for the silent abort; no details
    // for an error that is no engine error.
    EXPECT_FALSE(v.Load(nullptr, 0, 0));
    const EAbort abort;
    EXPECT_FALSE(v.Load(&abort, 0, 0));
    const std::runtime_error plain("plain");
    ASSERT_TRUE(v.Load(&plain, 0, 0));
    v.Show();
    // The details were still open from the showing before. An error without entries has to close
    // them as well as hide their button.
    EXPECT_FALSE(v.Details.Visible);
    EXPECT_FALSE(v.DetailsShown);
    EXPECT_FALSE(v.HasCurrentEntry());
}

TEST(FrmEServ, AnswersByTheButtonPressed)
{
    const EDatabaseError engine = KeyViolation();
    const EServerError error(QStringLiteral("Ошибка при вставке записи"), QString(), -1, &engine);
    TfrmEServ w;
    struct TCase {
        QPushButton* Button;
        int Answer;
    };
    // The entry without a button closes the window by reject, which must count as Cancel. One
    // window serves all the rounds, so no answer may carry over from the round before.
    for (const TCase& c : {TCase{w.btnRetry, esAnswerRetry}, TCase{w.btnSkip, esAnswerSkip},
                           TCase{w.btnCancel, esAnswerCancel}, TCase{nullptr, esAnswerCancel}}) {
        // Execute blocks until the window closes, so the action has to be arranged before the
        // call, once for each showing.
        OnModal<TfrmEServ>([&c](TfrmEServ* d) {
            if (c.Button)
                c.Button->click();
            else
                d->reject();
        });
        EXPECT_EQ(w.Execute(&error, 0, 0), c.Answer);
    }
    // No action is arranged here: without an error the call must return at once and open no
    // window.
    EXPECT_EQ(w.Execute(nullptr, 0, 0), esAnswerNone);

    // The details part opens and shows the entry.
    OnModal<TfrmEServ>([](TfrmEServ* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Ошибка сервера"));
        EXPECT_EQ(d->lbMessage->text(), QStringLiteral("Ошибка при вставке записи"));
        EXPECT_FALSE(d->btnSkip->isVisible());
        // Skip is hidden and the details button is present, so the row is not centred and Retry
        // moves to the left edge, as in the view's own cases.
        EXPECT_EQ(d->btnRetry->x(), 5);
        EXPECT_FALSE(d->panPullDown->isVisible());
        d->btnDetails->click();
        EXPECT_TRUE(d->panPullDown->isVisible());
        EXPECT_EQ(d->btnDetails->text(), QStringLiteral("<< Детали"));
        EXPECT_EQ(d->edServerError->text(), QStringLiteral("-803"));
        EXPECT_TRUE(d->lbServerTitle->isEnabled());
        EXPECT_EQ(d->edBdeError->text(), QString());
        EXPECT_FALSE(d->lbBdeTitle->isEnabled());
        EXPECT_EQ(d->memError->toPlainText(), KeyViolation().Message());
        d->btnCancel->click();
    });
    EXPECT_EQ(w.Execute(&error, esNoSkip, 0), esAnswerCancel);

    // The list page lists the entries; one window of its own answers too.
    const QStringList texts{QStringLiteral("раз"), QStringLiteral("два")};
    const EServerError listed(QStringLiteral("Ошибки"), QString(), 1, &texts);
    OnModal<TfrmEServ>([&texts](TfrmEServ* d) {
        // The error was made with page 1, and that wins over the 0 passed to
        // ShowServerErrorDialog.
        EXPECT_EQ(d->ntbPullDown->currentWidget(), d->pgList);
        ASSERT_EQ(d->lstErrors->count(), 2);
        EXPECT_EQ(d->lstErrors->item(1)->text(), texts[1]);
        EXPECT_EQ(d->btnCancel->text(), QStringLiteral("Отменить"));
        d->btnSkip->click();
    });
    EXPECT_EQ(ShowServerErrorDialog(&listed, 0x10, 0), esAnswerSkip);
}

TEST(FrmEServ, PictureOfAFirebirdKeyViolation)
{
    if (ScreenshotFolder().isEmpty())
        GTEST_SKIP() << "TALVEK_SCREENSHOTS not set";
    TTestRecordServices services;
    TFbTestDatabase db;
    db.Exec("CREATE TABLE T (A INTEGER NOT NULL, CONSTRAINT PK_T PRIMARY KEY (A))");
    db.Exec("INSERT INTO T (A) VALUES (1)");
    auto info = MakeOrdersInfo(db.Alias);
    TInterbaseStoredObject ib(info.get(), false);
    ib.SelectOperation(63);
    ib.CurrentEM.ErrorText = QStringLiteral("Ошибка при вставке данных в таблицу T");
    try {
        ib.SetModes(0x402).ExecSql("INSERT INTO T (A) VALUES (1)");
        // Reached only if the duplicate row was accepted. FAIL returns from the test and throws
        // nothing, so the handler below does not see it.
        FAIL() << "no key violation";
    } catch (const EServerError& e) {
        ASSERT_TRUE(e.HasNativeError(-803));
        // SaveScreenshot is given names without an extension, as in the other tests, so ".png" is
        // taken off first.
        auto shot = [](QWidget* w, const char* name) {
            SaveScreenshot(w, QString::fromUtf8(name).remove(QStringLiteral(".png")));
        };
        OnModal<TfrmEServ>([&](TfrmEServ* d) {
            shot(d, "eserv_closed.png");
            d->btnDetails->click();
            shot(d, "eserv_details.png");
            d->btnCancel->click();
        });
        // Called inside the handler, where the caught exception that e refers to is still alive
        // while the window shows it.
        ShowServerErrorDialog(&e, esNoSkip, 0);
    }
}
