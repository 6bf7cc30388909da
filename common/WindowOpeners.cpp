#include "common/WindowOpeners.h"

#include "common/Service.h"

#include <array>

namespace {

std::array<TWindowOpener, WindowKindCount>& Openers()
{
    static std::array<TWindowOpener, WindowKindCount> openers;
    return openers;
}

std::size_t Slot(TWindowKind kind)
{
    return static_cast<std::size_t>(kind);
}

template <TWindowKind K>
bool Filled()
{
    return HasOpener(K);
}

// Every kind's opener is a service the start-up check expects to be lent,
// or to be listed with the work that brings it.
const bool declared = [] {
    DeclareService(OpenerServiceName(TWindowKind::TableForm), &Filled<TWindowKind::TableForm>);
    DeclareService(OpenerServiceName(TWindowKind::Lookup), &Filled<TWindowKind::Lookup>);
    DeclareService(OpenerServiceName(TWindowKind::Tree), &Filled<TWindowKind::Tree>);
    DeclareService(OpenerServiceName(TWindowKind::Query), &Filled<TWindowKind::Query>);
    DeclareService(OpenerServiceName(TWindowKind::Report), &Filled<TWindowKind::Report>);
    DeclareService(OpenerServiceName(TWindowKind::ScreenForm), &Filled<TWindowKind::ScreenForm>);
    return true;
}();

// What the window keeps of its opening, gone with the window.
class TKeptParts : public QObject {
public:
    explicit TKeptParts(QObject* window) : QObject(window) {}
    ~TKeptParts() override
    {
        while (!Parts.empty())
            Parts.pop_back();
    }
    std::vector<std::shared_ptr<void>> Parts;
};

} // namespace

QString WindowKindName(TWindowKind kind)
{
    switch (kind) {
    case TWindowKind::TableForm: return QStringLiteral("табличная форма");
    case TWindowKind::Lookup: return QStringLiteral("справочник");
    case TWindowKind::Tree: return QStringLiteral("дерево");
    case TWindowKind::Query: return QStringLiteral("запрос");
    case TWindowKind::Report: return QStringLiteral("отчет");
    case TWindowKind::ScreenForm: return QStringLiteral("экранная форма");
    }
    return {};
}

QString OpenerServiceName(TWindowKind kind)
{
    return QStringLiteral("Открытие окон вида «%1»").arg(WindowKindName(kind));
}

// ---- TOpenScope ----

TOpenScope::~TOpenScope()
{
    Clear();
}

void TOpenScope::Clear()
{
    // Last made, first gone: a window goes before the model it shows.
    while (!m_parts.empty()) {
        TPart part = std::move(m_parts.back());
        m_parts.pop_back();
        delete part.Object.data();
        part.Hold.reset();
    }
}

TOpenResult TOpenScope::Refused(const QString& reason)
{
    Clear();
    TOpenResult result;
    result.Refused = true;
    result.Reason = reason;
    return result;
}

TOpenResult TOpenScope::Opened(QObject* window, bool accepted)
{
    TOpenResult result;
    result.Accepted = accepted;
    // A modal window has closed: nothing of it stays.
    if (!window) {
        Clear();
        return result;
    }
    TKeptParts* kept = nullptr;
    auto keep = [&](std::shared_ptr<void> part) {
        if (!kept)
            kept = new TKeptParts(window);
        kept->Parts.push_back(std::move(part));
    };
    for (TPart& part : m_parts) {
        QObject* object = part.Object.data();
        if (part.Hold) {
            keep(std::move(part.Hold));
        } else if (object && object != window && !object->parent()) {
            // A widget takes a parent of its own kind only: it goes with
            // the window, unless someone has taken it meanwhile.
            if (object->isWidgetType())
                keep(std::shared_ptr<void>(nullptr, [guard = QPointer<QObject>(object)](void*) { delete guard.data(); }));
            else
                object->setParent(window);
        }
    }
    m_parts.clear();
    result.Window.reset(window);
    return result;
}

// ---- the openers ----

TRegistration RegisterOpener(TWindowKind kind, TWindowOpener opener)
{
    (void)declared;
    TWindowOpener& slot = Openers()[Slot(kind)];
    if (slot)
        throw EOpenerConflict(QStringLiteral("Открытие окон вида «%1» уже зарегистрировано.").arg(WindowKindName(kind)));
    slot = std::move(opener);
    return TRegistration([kind] { Openers()[Slot(kind)] = nullptr; });
}

bool HasOpener(TWindowKind kind)
{
    (void)declared;
    return bool(Openers()[Slot(kind)]);
}

TOpenResult OpenWindow(const TOpenRequest& request)
{
    if (!HasOpener(request.Kind))
        throw EWindowKindMissing(QStringLiteral("Открытие окон вида «%1» в этой сборке программы недоступно.")
                                     .arg(WindowKindName(request.Kind)));
    // Copy: an opener may register or release openers itself.
    const TWindowOpener opener = Openers()[Slot(request.Kind)];
    TOpenScope scope;
    TOpenResult result = opener(request, scope);
    if (result.Refused)
        result.Window.reset();
    return result;
}
