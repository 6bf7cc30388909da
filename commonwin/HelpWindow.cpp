#include "commonwin/HelpWindow.h"

#include "common/ChmFile.h"
#include "common/MessageBox.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QScreen>
#include <QTextFormat>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kScheme = QStringLiteral("chm");

// A step of the window: nothing may leave a slot, and a step that fails
// (for want of memory too) leaves the page as it was.
template <class Step>
bool Guarded(Step&& step) noexcept
{
    try {
        step();
        return true;
    } catch (...) {
        return false;
    }
}

QPointer<THelpWindow>& Window()
{
    static QPointer<THelpWindow> window;
    return window;
}

QUrl PageUrl(const QString& page)
{
    QUrl url;
    url.setScheme(kScheme);
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    url.setPath(hash < 0 ? page : page.left(hash));
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    return url;
}

// A window of the default size or less, over the middle of the window the
// user works in and whole, frame included, on that window's screen. The
// frame of a window just shown may not be known yet: that window's is like
// the one it comes up over.
void Place(THelpWindow* window, QWidget* near, bool fresh)
{
    QScreen* screen = near ? near->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QSize margins = window->frameGeometry().size() - window->size();
    if (margins.isNull() && near)
        margins = near->frameGeometry().size() - near->size();
    const QSize size = window->size().boundedTo(available.size() * 9 / 10).boundedTo(available.size() - margins);
    window->resize(size);
    QRect frame(window->frameGeometry().topLeft(), size + margins);
    if (fresh)
        frame.moveCenter(near ? near->frameGeometry().center() : available.center());
    frame.moveLeft(qBound(available.left(), frame.left(), available.right() - frame.width() + 1));
    frame.moveTop(qBound(available.top(), frame.top(), available.bottom() - frame.height() + 1));
    window->move(frame.topLeft());
}

// The page of the help file a link names: "x.htm", "../sub/x.htm#part" and
// "#part" as the browser resolved them against the page shown, or the file's
// own address ("ms-its:velmirt.chm::/x.htm") naming this file. Empty for any
// other link.
QUrl PageOfLink(const QUrl& link, const QString& file)
{
    if (link.scheme() == kScheme)
        return link;
    const QString written = link.path(QUrl::FullyDecoded);
    const qsizetype inside = written.indexOf(QLatin1String("::"));
    if (inside < 0 || (link.scheme().compare(QLatin1String("ms-its"), Qt::CaseInsensitive) != 0 &&
                       link.scheme().compare(QLatin1String("mk"), Qt::CaseInsensitive) != 0))
        return QUrl();
    QString named = written.left(inside);
    named = named.mid(qMax(named.lastIndexOf(QLatin1Char(':')), qMax(named.lastIndexOf(QLatin1Char('/')),
                                                                       named.lastIndexOf(QLatin1Char('\\')))) + 1);
    if (named.compare(QFileInfo(file).fileName(), Qt::CaseInsensitive) != 0)
        return QUrl();
    QUrl page = PageUrl(TChmFile::EntryPath(written.mid(inside)));
    page.setFragment(link.fragment(QUrl::FullyDecoded), QUrl::DecodedMode);
    return page;
}

bool IsWebLink(const QUrl& link)
{
    for (const char* scheme : {"http", "https", "mailto"}) {
        if (link.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A picture by its name, as the help file's links name it: the image readers
// would take a page beginning "<!--" or "<?xml" for a drawing.
bool IsPicture(const QUrl& name)
{
    static const QStringList pictures{QStringLiteral("bmp"), QStringLiteral("dib"),  QStringLiteral("gif"),
                                      QStringLiteral("ico"), QStringLiteral("jpe"),  QStringLiteral("jpeg"),
                                      QStringLiteral("jpg"), QStringLiteral("png"),  QStringLiteral("svg"),
                                      QStringLiteral("tif"), QStringLiteral("tiff")};
    return pictures.contains(QFileInfo(name.path(QUrl::FullyDecoded)).suffix(), Qt::CaseInsensitive);
}

// A picture of a page as its resource holds it, else the sign the text
// draws for a missing one.
QPixmap PagePicture(QTextDocument* doc, const QTextFormat& format)
{
    const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
    QPixmap picture;
    if (data.userType() == QMetaType::QPixmap)
        picture = data.value<QPixmap>();
    else if (data.userType() == QMetaType::QImage)
        picture = QPixmap::fromImage(data.value<QImage>());
    else if (data.userType() == QMetaType::QByteArray)
        picture.loadFromData(data.toByteArray());
    if (picture.isNull())
        picture = QPixmap(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
    return picture;
}

} // namespace

QSizeF TChmPictures::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format)
{
    const QTextImageFormat image = format.toImageFormat();
    const bool width = image.hasProperty(QTextFormat::ImageWidth);
    const bool height = image.hasProperty(QTextFormat::ImageHeight);
    QSizeF size(qRound(image.width()), qRound(image.height()));
    if (width && height)
        return size;
    Guarded([&] {
        // A side the page leaves out keeps the picture's proportions.
        const QSizeF own = PagePicture(doc, format).deviceIndependentSize();
        if (!width)
            size.setWidth(height && own.height() > 0 ? qRound(size.height() * own.width() / own.height())
                                                     : own.width());
        if (!height)
            size.setHeight(width && own.width() > 0 ? qRound(size.width() * own.height() / own.width())
                                                    : own.height());
    });
    return size;
}

void TChmPictures::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int,
                              const QTextFormat& format)
{
    Guarded([&] {
        const QPixmap picture = PagePicture(doc, format);
        painter->drawPixmap(rect, picture, QRectF(picture.rect()));
    });
}

TChmBrowser::TChmBrowser(QWidget* parent) : QTextBrowser(parent)
{
    // Links are followed by the window: the browser would hand the file's
    // own addresses to the desktop.
    setOpenLinks(false);
    document()->documentLayout()->registerHandler(QTextFormat::ImageObject, new TChmPictures(this));
}

bool TChmBrowser::Holds(const QUrl& page) const
{
    QByteArray data;
    return m_file && page.scheme() == kScheme && m_file->Read(TChmFile::EntryPath(page.path(QUrl::FullyDecoded)), data);
}

QVariant TChmBrowser::loadResource(int type, const QUrl& name)
{
    // Any other name gets an empty resource, not a null one: for a null one
    // the document reads the name from the disk itself, files, pipes and
    // devices alike.
    const QVariant nothing{QByteArray()};
    try {
        // A picture written out in the page's own text: the document decodes it.
        if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
            return QVariant();
        QByteArray data;
        if (!m_file || (name.scheme() != kScheme && !name.isRelative()) ||
            !m_file->Read(TChmFile::EntryPath(name.path(QUrl::FullyDecoded)), data))
            return nothing;
        // A link to a picture shows it as a page of its own.
        if (type == QTextDocument::HtmlResource && IsPicture(name))
            return QStringLiteral("<html><body><img src=\"%1\"></body></html>")
                .arg(name.toString(QUrl::RemoveFragment | QUrl::FullyEncoded).toHtmlEscaped());
        if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
            return TChmFile::DecodeText(data);
        return data;
    } catch (...) {
        return nothing;
    }
}

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* back = new QPushButton(QStringLiteral("Назад"), this);
    auto* forward = new QPushButton(QStringLiteral("Вперед"), this);
    auto* home = new QPushButton(QStringLiteral("В начало"), this);
    m_browser = new TChmBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpText"));
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QPushButton::clicked, this, [this] { Guarded([this] { m_browser->backward(); }); });
    connect(forward, &QPushButton::clicked, this, [this] { Guarded([this] { m_browser->forward(); }); });
    // The file's start page, whatever page the window first showed.
    connect(home, &QPushButton::clicked, this,
            [this] { Guarded([this] { m_browser->setSource(PageUrl(m_startPage)); }); });
    // A link clicked or taken with Enter.
    connect(m_browser, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& link) { Guarded([&] { FollowLink(link); }); });
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addWidget(home);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);
    // Esc closes the window from the text and from its buttons alike.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    resize(760, 560);
}

bool THelpWindow::ShowPage(std::shared_ptr<TChmFile> file, const QString& path, const QString& page)
{
    return Guarded([&] {
        const QString start = file->StartPage();
        const QString title = file->Title().isEmpty() ? QFileInfo(path).fileName() : file->Title();
        if (path != m_path) {
            // Another file: its own history and start page.
            m_browser->clear();
            m_browser->clearHistory();
        }
        m_path = path;
        m_startPage = start;
        m_browser->SetFile(std::move(file));
        setWindowTitle(title);
        m_browser->setSource(PageUrl(page.isEmpty() ? start : page), QTextDocument::HtmlResource);
    });
}

void THelpWindow::FollowLink(const QUrl& link)
{
    if (IsWebLink(link)) {
        if (!QDesktopServices::openUrl(link))
            ShowMessageBox(QStringLiteral("Не удалось открыть ссылку ") + link.toDisplayString(), QString(),
                           MB_ICONINFORMATION);
        return;
    }
    const QUrl page = PageOfLink(link, m_path);
    if (page.isEmpty()) {
        ShowMessageBox(QStringLiteral("Не удалось открыть ссылку ") + link.toDisplayString(), QString(),
                       MB_ICONINFORMATION);
        return;
    }
    // The page stays when the file lacks the one named.
    if (!m_browser->Holds(page)) {
        ShowMessageBox(QStringLiteral("Страница \"%1\" не найдена в файле справки %2")
                           .arg(page.path(QUrl::FullyDecoded).mid(1), QDir::toNativeSeparators(m_path)),
                       QString(), MB_ICONINFORMATION);
        return;
    }
    m_browser->setSource(page);
}

namespace {

// The call answered in the help window; an exception may leave it.
bool ShowInWindow(const THelpCall& call)
{
    std::shared_ptr<TChmFile> file = TChmFile::Open(call.Path);
    if (!file)
        return false;
    QString page;
    if (call.Command == HH_HELP_CONTEXT) {
        page = file->TopicOfContext(quint32(call.Data));
    } else if (call.Command == HH_ALINK_LOOKUP) {
        for (const QString& keyword : call.Link.Keywords.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            page = file->TopicOfAKeyword(keyword);
            if (!page.isEmpty())
                break;
        }
        if (page.isEmpty()) {
            ShowMessageBox(call.Link.MsgText, call.Link.MsgTitle, MB_ICONINFORMATION);
            return false;
        }
    }
    const auto holds = [&file](const QString& page) {
        QByteArray data;
        return !page.isEmpty() && file->Read(PageUrl(page).path(QUrl::FullyDecoded), data);
    };
    if (!holds(page))
        page.clear();  // a map naming a page the file lacks: its start
    if (page.isEmpty() && !holds(file->StartPage()))
        return false;
    // While a modal window is up the help window is its own, so that it
    // comes up in front of it and is not blocked by it; otherwise it stands
    // alone, as the desktop's.
    QWidget* owner = QApplication::activeModalWidget();
    QWidget* near = owner ? owner : QApplication::activeWindow();
    if (near && Window() && near->window() == Window())
        near = Window()->parentWidget();
    bool fresh = !Window();
    if (fresh)
        Window() = new THelpWindow(owner);
    THelpWindow* window = Window();
    if (window->parentWidget() != owner) {
        window->setParent(owner, Qt::Window);
        fresh = true;
    }
    if (!window->ShowPage(std::move(file), call.Path, page)) {
        // Half a page is no help: the window goes, and the call is refused.
        delete window;
        return false;
    }
    fresh = fresh || !window->isVisible();
    window->show();
    Place(window, near, fresh);
    window->raise();
    window->activateWindow();
    return true;
}

} // namespace

THelpWindow* CurrentHelpWindow()
{
    return Window();
}

bool ShowCompiledHelp(const THelpCall& call)
{
    bool shown = false;
    Guarded([&] { shown = ShowInWindow(call); });
    return shown;
}
