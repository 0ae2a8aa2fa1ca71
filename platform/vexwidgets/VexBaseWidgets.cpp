#include "VexBaseWidgets.h"

#include <QFile>
#include <QMutex>
#include <QSet>

namespace {

// Addresses of the pages alive now, so that a host can tell a page from any other object a type id creates.
QMutex livePagesMutex;
QSet<const void *> livePages;

void notePage(const void *page, bool alive)
{
    QMutexLocker locker(&livePagesMutex);
    if (alive)
        livePages.insert(page);
    else
        livePages.remove(page);
}

} // namespace

ISkin::~ISkin() = default;

VexBaseWidgets::VexBaseWidgets(QWidget *parent)
    : QWidget(parent)
{
    notePage(this, true);
}

bool VexBaseWidgets::isPage(const void *object)
{
    QMutexLocker locker(&livePagesMutex);
    return livePages.contains(object);
}

VexBaseWidgets::VexBaseWidgets(const VexBaseWidgets &other)
    : QWidget(other.parentWidget())
    , ISkin()
    , m_title(other.m_title)
    , m_pluginId(other.m_pluginId)
    , m_skinFiles(other.m_skinFiles)
{
    setWindowTitle(m_title);
    notePage(this, true);
}

VexBaseWidgets::~VexBaseWidgets()
{
    notePage(this, false);
}

void VexBaseWidgets::Refresh()
{
    LoadSkin();
    update();
}

void VexBaseWidgets::AddSkinFile(const QString &path)
{
    if (!path.isEmpty() && !m_skinFiles.contains(path))
        m_skinFiles.append(path);
}

// Files that cannot be read are skipped; a page without any readable file keeps the application's sheet.
void VexBaseWidgets::LoadSkin()
{
    QString sheet;
    for (const QString &path : qAsConst(m_skinFiles)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        sheet += QString::fromUtf8(file.readAll());
        sheet += QLatin1Char('\n');
    }
    if (!sheet.isEmpty())
        setStyleSheet(sheet);
}

QStringList VexBaseWidgets::skinFiles() const
{
    return m_skinFiles;
}

void VexBaseWidgets::SetTitle(const QString &title)
{
    m_title = title;
    setWindowTitle(title);
}

QString VexBaseWidgets::Title() const
{
    return m_title;
}

void VexBaseWidgets::setPluginID(int funcId)
{
    m_pluginId = funcId;
}

int VexBaseWidgets::pluginID() const
{
    return m_pluginId;
}
