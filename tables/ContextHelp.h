#pragma once
// The user-written help of a table form or a stored query, kept as rich
// text in the table described as "CONTEXT_HELP", and the way the help
// buttons reach its window when "kfg_cntx_help" is on.
#include "common/Service.h"

#include <QByteArray>
#include <QString>

// Kinds of objects with a help entry.
constexpr int kHelpTableForm = 1;
constexpr int kHelpStoredQuery = 2;

// The help window; lent by the window library.
class IContextHelpWindow {
public:
    static QString ServiceName() { return QStringLiteral("Окно контекстной справки"); }
    virtual ~IContextHelpWindow() = default;
    // Loads the entry and shows the window modally.
    virtual void ShowContextHelp(int objectType, const QString& alias, bool readOnly) = 0;
};

// False, showing nothing, when the parameter is off and force is not set.
bool ShowContextHelp(int objectType, const QString& alias, bool readOnly, bool force);
// The current value of "kfg_cntx_help".
bool ContextHelpEnabled();

// One object's entry.
class TContextHelp {
public:
    // Reads the entry; an object without one has empty text.
    void LoadHelp(int objectType, const QString& alias);
    // Writes the text into the entry, making it on the first save.
    void SaveHelp(const QByteArray& rtf);

    int ObjectType = kHelpTableForm;
    QString ObjectAlias;
    QByteArray Text;
};
