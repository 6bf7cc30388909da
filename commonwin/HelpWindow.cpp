#include "commonwin/HelpWindow.h"

#include "common/ChmFile.h"
#include "common/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kScheme = QStringLiteral("chm");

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

bool Unreadable(const THelpCall& call)
{
    call.Failure = QStringLiteral("Не удалось прочитать файл справки ") + QDir::toNativeSeparators(call.Path);
    return false;
}

} // namespace

TChmBrowser::TChmBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setOpenExternalLinks(true);
}

QVariant TChmBrowser::loadResource(int type, const QUrl& name)
{
    if (!m_file || (name.scheme() != kScheme && !name.isRelative()))
        return QTextBrowser::loadResource(type, name);
    QByteArray data;
    if (!m_file->Read(TChmFile::EntryPath(name.path(QUrl::FullyDecoded)), data))
        return QVariant();
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
        return TChmFile::DecodeText(data);
    return data;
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
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    // The file's start page, whatever page the window first showed.
    connect(home, &QPushButton::clicked, this, [this] { m_browser->setSource(PageUrl(m_startPage)); });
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
    resize(760, 560);
}

void THelpWindow::ShowPage(std::shared_ptr<TChmFile> file, const QString& path, const QString& page)
{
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
}

THelpWindow* CurrentHelpWindow()
{
    return Window();
}

bool ShowCompiledHelp(const THelpCall& call)
{
    std::shared_ptr<TChmFile> file = TChmFile::Open(call.Path);
    if (!file) {
        return Unreadable(call);
    }
    QString page;
    if (call.Command == HH_HELP_CONTEXT) {
        page = file->TopicOfContext(quint32(call.Data));
    } else if (call.Command == HH_ALINK_LOOKUP) {
        for (const QString& keyword : call.Link.Keywords.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            page = file->TopicOfKeyword(keyword);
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
    if (page.isEmpty() && !holds(file->StartPage())) {
        return Unreadable(call);
    }
    if (!Window())
        Window() = new THelpWindow;
    THelpWindow* window = Window();
    window->ShowPage(std::move(file), call.Path, page);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}
