#pragma once
// What the server-error window shows: the message, which of its buttons are
// visible where and with what caption, and the engine entry its details
// part shows. Kept apart from the window so that it is tested without one.
#include "common/Service.h"
#include "database/ServerError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <memory>

// Button flags of the window.
constexpr int esNoSkip = 0x01;
constexpr int esNoRetry = 0x10;
constexpr int esNoDetails = 0x100;

// Answers of the window: nothing shown (pass the error on), cancel, skip,
// retry.
constexpr int esAnswerNone = 0;
constexpr int esAnswerCancel = 1;
constexpr int esAnswerSkip = 2;
constexpr int esAnswerRetry = 3;

class TServerErrorView {
public:
    struct TButton {
        bool Visible = true;
        int Left = 0;
        QString Caption;
    };
    // The fields of the details part for one entry.
    struct TEntryView {
        QString BdeError;
        QString BdeErrorAux;
        QString ServerError;
        QString Message;
        bool PreviousEnabled = false;
        bool NextEnabled = false;
        bool BdeTitleEnabled = false;
        bool ServerTitleEnabled = false;
    };

    TServerErrorView();

    // The button row's geometry: its width, the width of the three action
    // buttons and of the Details button.
    void SetButtonRow(int rowWidth, int buttonWidth, int detailsWidth);
    // Takes the error to show with the flags and details page asked for;
    // false, with nothing taken, for no error or a silent abort.
    bool Load(const std::exception* error, int flags, int page);
    // The window comes up: the first own entry, the buttons placed.
    void Show();
    void ToggleDetails();
    void Previous();
    void Next();

    // Whether the details part has an entry to show.
    bool HasCurrentEntry() const;
    TEntryView CurrentEntry() const;
    // The messages of the error's own entries (the list page).
    QStringList OwnMessages() const;

    QString WindowCaption;  // stays for later showings
    QString MessageText;
    int Page = 0;

    int CurrentError = 0;
    std::array<int, 4> ButtonLefts{};
    int ButtonFlags = 0;
    bool DetailsShown = false;
    int FirstOwnError = 0;
    bool HasSourceError = false;
    QList<TDBError> Entries;

    TButton Skip;
    TButton Retry;
    TButton Cancel;
    TButton Details;

private:
    int m_rowWidth = 0;
    int m_buttonWidth = 0;
};

// One server-error window: shows an error modally with the button flags
// (esNoSkip, esNoRetry, esNoDetails) and details page; the answer
// (esAnswer...). A window keeps its caption for later showings.
class IServerErrorWindow {
public:
    virtual ~IServerErrorWindow() = default;
    virtual int Execute(const std::exception* error, int buttonFlags, int detailsPage) = 0;
};

// The window library's server-error windows.
class IServerErrorRequest {
public:
    static QString ServiceName() { return QStringLiteral("Окно ошибки сервера"); }
    virtual ~IServerErrorRequest() = default;
    virtual std::unique_ptr<IServerErrorWindow> NewWindow() = 0;
};

// A window of the registered library, null with none registered.
std::unique_ptr<IServerErrorWindow> NewServerErrorWindow();
// The answer when no one can be asked: nothing shown for no error or a
// silent abort (esAnswerNone), otherwise Cancel, never Retry.
int DefaultServerErrorAnswer(const std::exception* error, int buttonFlags, int detailsPage);
// Asks in a window of its own, freed after use; the default answer with no
// window library.
int RequestServerErrorAnswer(const std::exception* error, int buttonFlags, int detailsPage);

// Shows a failed engine operation under its heading. An everyday engine
// error is told in the user's words, the engine's own text after "Детали:"
// in the same message; any other error with its own text, as a message.
void ShowEngineError(const QString& heading, const std::exception& error);
