#include "CommonResources.h"

#include <QDir>

static void RegisterQelvCommonResources()
{
    Q_INIT_RESOURCE(QelvCommon);
}

void InitCommonResources()
{
    static const bool registered = (RegisterQelvCommonResources(), true);
    (void)registered;
}

QPixmap CommonPicture(const QString &path)
{
    InitCommonResources();
    return QPixmap(QStringLiteral(":/qelv/") + path);
}
