#pragma once
// Windows opened by kind and name. Each window library registers an opener
// for the kinds it shows; an opener checks the rights, makes the data set,
// the model and then the window, all through the scope it is handed, so
// that a refusal or an error leaves nothing made. A kind without an opener
// says that it is not in this build.
#include "common/Registration.h"
#include "platform/Exception.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

enum class TWindowKind { TableForm, Lookup, Tree, Query, Report, ScreenForm };
constexpr int WindowKindCount = 6;

// Modal, a choice from a reference book, or inside another window.
enum class TOpenMode { Window, Modal, Lookup, Embedded };

struct TOpenRequest {
    TWindowKind Kind = TWindowKind::TableForm;
    QString Name;
    TOpenMode Mode = TOpenMode::Window;
    QObject* Owner = nullptr;
    // The main menu has checked the user's rights and left its marks on
    // the catalogue entry: the opener checks none of its own.
    bool RightsChecked = false;
};

struct TOpenResult {
    // The window made and not closed yet (a modal one has closed: null).
    std::unique_ptr<QObject> Window;
    bool Refused = false;
    // Why, when the opener has not shown it already.
    QString Reason;
    // A modal or choosing window closed with OK.
    bool Accepted = false;
};

// What an opener makes on the way to its window. Everything made here goes
// when the opener refuses or fails; when it opens, the parts live as long as
// the window.
class TOpenScope {
public:
    TOpenScope() = default;
    ~TOpenScope();
    TOpenScope(const TOpenScope&) = delete;
    TOpenScope& operator=(const TOpenScope&) = delete;

    template <class T, class... A>
    T* Make(A&&... args)
    {
        return Keep(std::make_unique<T>(std::forward<A>(args)...));
    }
    template <class T>
    T* Keep(std::unique_ptr<T> part)
    {
        T* raw = part.get();
        TPart p;
        if constexpr (std::is_base_of_v<QObject, T>)
            p.Object = part.release();
        else
            p.Hold = std::shared_ptr<T>(std::move(part));
        m_parts.push_back(std::move(p));
        return raw;
    }
    // Ends the opening with the window, one of the parts made here.
    TOpenResult Opened(QObject* window, bool accepted = false);
    // Ends it with a refusal: every part goes now.
    TOpenResult Refused(const QString& reason = QString());
    int PartCount() const { return static_cast<int>(m_parts.size()); }

private:
    struct TPart {
        // Not an object.
        std::shared_ptr<void> Hold;
        // An object, which may go with its parent first.
        QPointer<QObject> Object;
    };
    std::vector<TPart> m_parts;
    void Clear();
};

using TWindowOpener = std::function<TOpenResult(const TOpenRequest&, TOpenScope&)>;

class EWindowKindMissing : public Exception {
public:
    using Exception::Exception;
};

class EOpenerConflict : public Exception {
public:
    using Exception::Exception;
};

// "табличная форма", "справочник", ...
QString WindowKindName(TWindowKind kind);
// The service name under which the start-up check lists the kind's opener.
QString OpenerServiceName(TWindowKind kind);

// One opener per kind: a second is refused with EOpenerConflict.
[[nodiscard]] TRegistration RegisterOpener(TWindowKind kind, TWindowOpener opener);
bool HasOpener(TWindowKind kind);
// EWindowKindMissing for a kind without an opener; an opener's error
// reaches the caller with nothing left made.
TOpenResult OpenWindow(const TOpenRequest& request);
