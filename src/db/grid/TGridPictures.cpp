/*
 * Looks pictures up under ":/qrs/" in the grid resource, which is registered on first use, and
 * caches each pixmap by name.
 */
#include "TGridPictures.h"

#include <QHash>

static void initGridResources() { Q_INIT_RESOURCE(grid); }

QPixmap TGridPictures::get(const QString& name)
{
    static bool loaded = (initGridResources(), true);
    Q_UNUSED(loaded);
    static QHash<QString, QPixmap> cache;
    auto it = cache.find(name);
    // An unknown name is cached too, as a null pixmap.
    if (it == cache.end()) it = cache.insert(name, QPixmap(QStringLiteral(":/qrs/") + name));
    return *it;
}
