#pragma once
// The program's help window: pages of a compiled help file shown in a text
// browser that reads pictures, styles and linked pages from the same file,
// and from nowhere else. Links to the file's pages and pictures open in the
// window, links to the web in the desktop's browser.
#include "commonwin/Help.h"

#include <QTextBrowser>
#include <QTextObjectInterface>
#include <QWidget>

#include <memory>

class TChmFile;

// The pictures of a page drawn from the document's resources alone: the
// text's own handler reads a picture it does not find there from the disk,
// by the name the page gives it.
class TChmPictures : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument* doc, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int position,
                    const QTextFormat& format) override;
};

class TChmBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TChmBrowser(QWidget* parent = nullptr);
    void SetFile(std::shared_ptr<TChmFile> file) { m_file = std::move(file); }
    // Whether the page (a "chm:" address) is in the file.
    bool Holds(const QUrl& page) const;
    // An entry of the file, nothing for any other name.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    std::shared_ptr<TChmFile> m_file;
};

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);
    // Shows the page ("/x.htm#part") of the file, the file's start page when
    // the page is empty; false when it cannot (no memory for it).
    bool ShowPage(std::shared_ptr<TChmFile> file, const QString& path, const QString& page);
    QString FilePath() const { return m_path; }
    TChmBrowser* Browser() const { return m_browser; }

private:
    void FollowLink(const QUrl& link);

    TChmBrowser* m_browser;
    QString m_path;
    QString m_startPage;
};

// The help window now on screen, if any; help calls reuse it.
THelpWindow* CurrentHelpWindow();
// Answers a help call on a compiled help file in the help window.
bool ShowCompiledHelp(const THelpCall& call);
