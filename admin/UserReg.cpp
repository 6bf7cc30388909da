#include "admin/UserReg.h"

#include "common/MessageBox.h"
#include "platform/Exception.h"

#include <QFileInfo>

namespace {
TUserReg* g_current = nullptr;
}  // namespace

TUserReg* CurrentUserReg()
{
    return g_current;
}

TUserReg::TUserReg(QObject* owner) : QObject(owner)
{
    m_logon.DataFile = QStringLiteral("ADMIN");
}

TUserReg::~TUserReg()
{
    if (g_current == this) {
        g_current = nullptr;
        PublishDatPathLogon(nullptr);
    }
}

void TUserReg::SetDataFile(const QString& name)
{
    SetLogonDataFile(m_logon, name);
}

void TUserReg::Publish()
{
    g_current = this;
    PublishDatPathLogon(&m_logon);
}

void TUserReg::Loaded()
{
    if (QFileInfo(m_logon.DataFile).suffix().isEmpty())
        m_logon.DataFile += QStringLiteral(".dat");
    Publish();
}

void TUserReg::PublishSettings()
{
    if (m_logon.CfgFile.isEmpty()) {
        ShowMessageBox(QStringLiteral("Не задано имя конфигурационного файла"), QString(), MB_OK);
        throw EAbort();
    }
    Publish();
}
