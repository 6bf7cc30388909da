/*
 * Keeps the user's Word printing settings and answers questions about Word versions and document
 * types. CheckWordPrinting combines the built-in version with the stored engine switch to decide
 * whether a document may be printed. The version list and the two index functions share one fixed
 * order of nine versions, from 7 to 16 without 13, and have to be changed together.
 */
#include "printforms/WordPrintSettings.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "commonwin/WindowPlacement.h"
#include "platform/Registry.h"

namespace {

// The writer of this system reads and writes what Word 2016 does.
const QString BuiltInWordProgId = QStringLiteral("Word.Application.16");

}  // namespace

// A missing value reads as 0, which counts as switched on, because CheckWordPrinting refuses only
// -1.
int ReadWordEngineVersion()
{
    return RegReadInteger(WordPrintKey, QStringLiteral("EngineVersion"), 0);
}

// The argument is inverted: true stores -1 and disables printing through Word, false stores 2.
void WriteWordEngineVersion(bool off)
{
    SaveSetting(WordPrintKey, QStringLiteral("EngineVersion"), QString::number(off ? -1 : 2));
}

bool ReadWordShowDialog()
{
    // The default of 1 makes the dialog appear until the user has turned it off.
    return RegReadInteger(WordPrintKey, QStringLiteral("ShowDialog"), 1) != 0;
}

void WriteWordShowDialog(bool flag)
{
    SaveSetting(WordPrintKey, QStringLiteral("ShowDialog"), QString::number(flag ? 1 : 0));
}

// Looks only at the last three characters, enough for a dot and two digits: "Word.Application.16"
// leaves ".16" and gives 16, while a tail of "n.8" gives 8. Without a dot or a number the result
// is 0.
int WordVersionOfProgId(const QString& progId)
{
    const QString tail = progId.right(3);
    const qsizetype dot = tail.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    bool ok = false;
    const int version = tail.mid(dot + 1, 2).toInt(&ok);
    return ok ? version : 0;
}

int GetWordVersion()
{
    return WordVersionOfProgId(BuiltInWordProgId);
}

QString WordVersionText(int version)
{
    switch (version) {
    case 0:
        // Version 0 stands for "none found" in WordVersionOfProgId, so it has no text.
        return QString();
    case 7:
        return QStringLiteral("7.0");
    case 8:
        return QStringLiteral("97 (8.0)");
    case 9:
        return QStringLiteral("2000 (9.0)");
    case 10:
        return QStringLiteral("2002 (10.0)");
    case 11:
        return QStringLiteral("2003 (11.0)");
    case 12:
        return QStringLiteral("2007 (12.0)");
    case 14:
        return QStringLiteral("2010 (14.0)");
    case 15:
        return QStringLiteral("2013 (15.0)");
    case 16:
        return QStringLiteral("2016 (16.0)");
    default:
        // A version without a name of its own is shown as its bare number, for example "13".
        return QString::number(version);
    }
}

int GetWordVersionText(QString& text)
{
    const int version = GetWordVersion();
    text = WordVersionText(version);
    return version;
}

// The first reason that applies becomes the message, and an empty message means printing is
// allowed. The required version is a minimum: 16 meets 12 or 16, but not 17.
bool CheckWordPrinting(bool showMessage, int requiredVersion)
{
    const int version = GetWordVersion();
    QString message;
    if (version <= 0)
        message = QStringLiteral("Microsoft Word не был установлен на этом компьютере.\nПечать через Microsoft Word невозможна.");
    else if (ReadWordEngineVersion() == -1)
        message = QStringLiteral("Не установлена поддержка печати через Microsoft Word.");
    else if (version < requiredVersion)
        message = QStringLiteral("Версия Microsoft Word, на которую рассчитан этот документ или шаблон,\nне "
                                 "соответствует версии Microsoft Word, установленной на компьютере.");
    if (message.isEmpty())
        return true;
    if (showMessage) {
        // The wait window is hidden while the error is shown and brought back only if it was
        // visible before.
        const bool shown = IsWaitWindowShown();
        if (shown)
            HideWaitWindow();
        ShowErrorMessage(message + QStringLiteral("\nФормирование или печать документа невозможна."));
        if (shown)
            ShowWaitWindow(true);
    }
    return false;
}

// Accepts the extension with or without a dot, with outer spaces and in any case: "docx" and "
// .Doc " both pass. Empty text and a lone dot do not. The message quotes the extension as it was
// given.
bool IsWordDocumentType(const QString& extension, bool showMessage)
{
    QString ext = extension.trimmed();
    bool result = false;
    if (!ext.isEmpty() && ext != QLatin1String(".")) {
        if (!ext.startsWith(QLatin1Char('.')))
            ext.prepend(QLatin1Char('.'));
        ext = ext.toUpper();
        // no registry of document classes here: the two Word types only
        result = ext == QLatin1String(".DOC") || ext == QLatin1String(".DOCX");
    }
    if (!result && showMessage)
        ShowErrorMessage(QStringLiteral("Тип документа ") + extension +
                         QStringLiteral(" не соответствует документу Microsoft Word."));
    return result;
}

// Replaces the list's contents. The order of the entries must match WordVersionIndex, which
// computes positions without looking at the list.
void FillWordVersionList(TWordVersionList& list)
{
    list.clear();
    const std::pair<int, const char*> entries[] = {{7, "7.0"},   {8, "8.0"},   {9, "2000"},
                                                   {10, "2002"}, {11, "2003"}, {12, "2007"},
                                                   {14, "2010"}, {15, "2013"}, {16, "2016"}};
    for (const auto& [version, name] : entries) {
        auto descr = std::make_unique<WordCtl::TWordVersionDescr>();
        descr->Version = version;
        descr->Name = QString::fromLatin1(name);
        list.push_back(std::move(descr));
    }
}

// Version 10 named "2002" gives "Microsoft Word 2002 (Office XP)".
QString WordVersionDisplayText(const WordCtl::TWordVersionDescr& descr)
{
    QString edition;
    switch (descr.Version) {
    case 7:
        edition = QStringLiteral("Office 95");
        break;
    case 8:
        edition = QStringLiteral("Office 97");
        break;
    case 9:
        edition = QStringLiteral("Office 2000");
        break;
    case 10:
        edition = QStringLiteral("Office XP");
        break;
    case 11:
        edition = QStringLiteral("Office 2003");
        break;
    case 12:
        edition = QStringLiteral("Office 2007");
        break;
    case 14:
        edition = QStringLiteral("Office 2010");
        break;
    case 15:
        edition = QStringLiteral("Office 2013");
        break;
    case 16:
        edition = QStringLiteral("Office 2016");
        break;
    default:
        break;
    }
    return QStringLiteral("Microsoft Word ") + descr.Name + QStringLiteral(" (") + edition + QLatin1Char(')');
}

// The gap at 13 shifts later versions by one more: 12 gives 5, 14 gives 6 and 16 gives 8. Versions
// outside the list give -1.
int WordVersionIndex(int version)
{
    if (version >= 7 && version <= 12)
        return version - 7;
    if (version >= 14 && version <= 16)
        return version - 8;
    return -1;
}

// Inverse of WordVersionIndex: 5 gives 12, 6 gives 14, and an index outside 0 to 8 gives -1.
int WordVersionOfIndex(int index)
{
    if (index < 0 || index > 8)
        return -1;
    return index <= 5 ? index + 7 : index + 8;
}
