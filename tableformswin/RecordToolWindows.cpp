/*
 * Answers three requests of the table code with Qt windows: each small class turns one interface's
 * Call into a dialog or a desktop action, and a namespace-scope object of it is entered in the
 * TService registry. Registering and releasing handle the same three objects, so the two lists
 * must stay in step.
 */
#include "tableformswin/RecordToolWindows.h"

#include "commonwin/AskChoice.h"
#include "controls/InpAll.h"
#include "tables/ColumnFill.h"
#include "tables/FileFields.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

class TColumnFillDialog : public IColumnFillRequest {
public:
    bool Call(TColumnFillAsk& ask) override
    {
        if (!ask.Replace)
            return AskValue(ask.Caption, ask.Notice, ask.Value, false, ask.Field, ask.Prompt) == mrOk;
        // The dialog works on a copy: a cancelled one leaves ask.Find as it came in, and mrOk
        // alone writes it back.
        TMValue find = ask.Find;
        const int answer = AskValueEx(ask.Caption, ask.Notice, ask.Value, false, true, ask.Field, ask.Prompt,
                                      QString(), QString(), 0, 2, find);
        if (answer == mrOk)
            ask.Find = find;
        return answer == mrOk;
    }
};
TColumnFillDialog g_columnFill;

class TFieldListDialog : public IFileFieldListRequest {
public:
    int Call(const QStringList& items, const QString& prompt) override { return SelectFromList(items, prompt, 0); }
};
TFieldListDialog g_fieldList;

class TDesktopOpener : public IFileOpenRequest {
public:
    // fromLocalFile makes a file URL of the path, so a # in a file name is not taken for a URL
    // fragment.
    void Call(const QString& path) override { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
};
TDesktopOpener g_opener;

}  // namespace

void RegisterRecordToolWindows()
{
    TService<IColumnFillRequest>::Register(&g_columnFill);
    TService<IFileFieldListRequest>::Register(&g_fieldList);
    TService<IFileOpenRequest>::Register(&g_opener);
}

void ReleaseRecordToolWindows()
{
    TService<IColumnFillRequest>::Unregister(&g_columnFill);
    TService<IFileFieldListRequest>::Unregister(&g_fieldList);
    TService<IFileOpenRequest>::Unregister(&g_opener);
}
