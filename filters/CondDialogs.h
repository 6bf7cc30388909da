#pragma once
// The entries through which every subsystem shows the condition dialogs.
// The windows live in a later folder, which lends them here at start-up.
#include "common/Service.h"
#include "filters/CondColor.h"

class ICondDialogs {
public:
    static QString ServiceName() { return QStringLiteral("Диалоги условий"); }
    virtual ~ICondDialogs() = default;
    // "Обработка для данного фильтра была прервана": 0 change the
    // conditions, 1 fill them anew, -1 cancelled.
    virtual int AskInterrupted() = 0;
    // The search or filter dialog over the filled logic; its modal result.
    virtual int ShowCondForm(TCondDialog& dialog) = 0;
    // The colouring window; its modal result.
    virtual int ShowColorForm(TCondColorDialog& dialog) = 0;
};

// The entries themselves are operations of TCondGroup: Edit, ExecuteDialog,
// ApplyScheme and EditColorSettings.
