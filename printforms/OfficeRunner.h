#pragma once
// OpenOffice Writer documents through LibreOffice: no automation bridge
// here, so one runner starts the office program with an argument list
// (never a shell), a time limit and its exit code checked: headless
// conversion to .odt or .pdf, printing once per copy, and opening a
// document for preview or editing. The document formulas of a template are
// kept as one user-defined property of its "meta.xml".
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>

class TNameWalk;
class TWorkFolder;

// The office program on the search path ("soffice", else "libreoffice");
// empty when none. A test may put another in its place.
QString OfficeProgram();
void SetOfficeProgramForTest(const QString& program);

// False, with "OpenOffice Writer не установлен на этом компьютере!\nПечать
// невозможна." when asked, when no office program is found. Never raises.
bool IsOpenOfficeInstalled(bool showMessage);
// "odt", ".odt", ".ODT" are; "." and blanks are not. Never raises.
bool IsOpenOfficeDocumentType(const QString& extension, bool showMessage);
// "major.minor" of the office program; empty when none answers.
QString GetOpenOfficeVersion();
// The installed version against the given one, each with ".0.0" appended:
// negative, 0 or positive.
int64_t CompareOpenOfficeVersion(const QString& version);

QString DoubleSeparator(const QString& text, QChar separator);
QString UndoubleSeparator(const QString& text, QChar separator);
// A doubled separator is one separator of the piece; a single one ends the
// piece (empty pieces included); a last non-empty piece is added.
void SplitBySeparator(const QString& text, QStringList& list, QChar separator);

// The user field that holds the whole formula list.
inline const char* const AllFormulasField = "tvsqlFmlAllFormulas";
// The formula list of an unpacked "meta.xml": the all-formulas field cut
// into name=value entries, else every non-empty "tvsqlFml..." property.
void ReadUserFields(const QString& metaPath, std::map<QString, QString>& fields);
// The list written as the all-formulas field, ";" inside an entry doubled.
void WriteUserFields(const QString& metaPath, const std::map<QString, QString>& fields);

class TOfficeRunner {
public:
    // Seconds a headless run may take before it is ended.
    explicit TOfficeRunner(int timeLimitSeconds = 120) : m_timeLimit(timeLimitSeconds) {}

    // The file converted into the folder as "odt" (writer8), "pdf"
    // (writer_pdf_Export), "doc" (MS Word 97) or "docx" (MS Word 2007 XML);
    // the path of the result. LibreOffice converts a copy in a work folder
    // of the run's own; its result, the very file it made there, goes in
    // place through the door, as any file the program writes whole (a link
    // under the result's name judged, never written through).
    QString Convert(const QString& file, const QString& format, const QString& folder) const;
    // The same into a place the caller walked to and holds (the result's
    // folder and entry), `result` naming it; the file read from its place
    // the caller holds, when given.
    void Convert(const QString& file, const QString& format, const TNameWalk& place, const QString& result,
                 const TNameWalk* source = nullptr) const;
    // One print run per copy on the default printer, of a copy in a work
    // folder of the run's own; none for copies < 1.
    void Print(const QString& file, int copies) const;
    // The office window on the document, not waited for: for editing, or
    // read-only for a preview.
    void Open(const QString& file, bool preview) const;

    // The arguments of each run, for the record.
    static QStringList ConvertArguments(const QString& file, const QString& format, const QString& folder);
    static QStringList PrintArguments(const QString& file);
    static QStringList OpenArguments(const QString& file, bool preview);

private:
    QString PrivateCopy(const QString& file, const TWorkFolder& work, const TNameWalk* source = nullptr) const;
    void RunHeadless(QStringList arguments, const QString& file, const TWorkFolder& work) const;
    int m_timeLimit;
};
