#pragma once
// Whether printing through Word may go ahead: the per-user switch and the
// dialog flag under "\Software\Talvek\SQL\WordPrint", the version of the
// Word this system drives (its own WordprocessingML writer, which answers
// as Word 2016), and which file types are Word documents. The list of
// known Word versions for the version choice.
#include <QString>

#include <memory>
#include <vector>

inline const QString WordPrintKey = QStringLiteral("\\Software\\Talvek\\SQL\\WordPrint");

// "EngineVersion": -1 off, 2 on; 0 when absent or unreadable.
int ReadWordEngineVersion();
void WriteWordEngineVersion(bool off);
// "ShowDialog": true unless it exists and reads false.
bool ReadWordShowDialog();
void WriteWordShowDialog(bool flag);

// The major version of a program identifier such as "Word.Application.11":
// the (at most two) digits after the first "." of its last three
// characters; 0 when there are none.
int WordVersionOfProgId(const QString& progId);
// The installed Word's major version: the built-in writer's.
int GetWordVersion();
// The text of a major version: "2003 (11.0)", "" for 0, the number for
// versions the table does not know.
QString WordVersionText(int version);
int GetWordVersionText(QString& text);

// False with a message, shown (after the wait window is hidden, which is
// shown again afterwards) when asked: no Word, printing switched off, or a
// Word older than the required version (-1 requires none).
bool CheckWordPrinting(bool showMessage, int requiredVersion);
// ".doc" and ".docx" in any case, with or without the dot, are; "." and
// blanks are not, nor any other type.
bool IsWordDocumentType(const QString& extension, bool showMessage);

namespace WordCtl {
struct TWordVersionDescr {
    int Version = 0;
    QString Name;
};
}  // namespace WordCtl
using TWordVersionList = std::vector<std::unique_ptr<WordCtl::TWordVersionDescr>>;
// 7 "7.0" ... 16 "2016", no 13.
void FillWordVersionList(TWordVersionList& list);
// "Microsoft Word " + name + " (" + Office edition + ")".
QString WordVersionDisplayText(const WordCtl::TWordVersionDescr& descr);
// The list index of a version, -1 for none; the version of an index.
int WordVersionIndex(int version);
int WordVersionOfIndex(int index);
