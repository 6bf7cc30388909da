#pragma once
// Printing into a PDF file writes the file whole: the pages go to an unseen
// file, which takes the chosen name only once the document ended complete.
#include <QString>

#include <memory>

class QPrinter;
class QWidget;
class TWholeFile;

// A PDF printer without its file asks the user for one, proposing the
// document's name; false when cancelled. Other printers need nothing.
bool AskPdfFile(QWidget* owner, QPrinter& printer, const QString& dialogTitle);

class TPrintFileWhole {
public:
    // Before the printer's painter begins; a printer that prints to no file
    // is left alone. Raises when the chosen file cannot be written.
    explicit TPrintFileWhole(QPrinter& printer);
    // Gives the printer its file name back; a file not put in place is gone.
    ~TPrintFileWhole();
    TPrintFileWhole(const TPrintFileWhole&) = delete;
    TPrintFileWhole& operator=(const TPrintFileWhole&) = delete;

    // After the painter ended: a document that is whole takes the chosen
    // name, else raises with the cause.
    void Commit();

private:
    QPrinter& m_printer;
    QString m_target;
    std::unique_ptr<TWholeFile> m_file;
};
