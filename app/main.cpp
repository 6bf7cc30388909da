// Program entry: the start-up order of the update tool.
#include "app/MainForm.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Обновление"));
    QApplication::setOrganizationName(QStringLiteral("Talvek"));
    TMainForm mainForm;
    mainForm.show();
    app.exec();
    return 0;
}
