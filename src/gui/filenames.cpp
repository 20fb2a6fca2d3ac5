/*
 * Converts with Qt's UTF-8 calls under _WIN32 and with QFile's file-name encoding elsewhere,
 * matching in both directions.
 */
#include "filenames.h"

#include <QFile>

namespace filenames {

std::string ToCore(const QString& name)
{
#ifdef _WIN32
    return name.toStdString();
#else
    return QFile::encodeName(name).toStdString();
#endif
}

QString FromCore(const std::string& name)
{
#ifdef _WIN32
    return QString::fromStdString(name);
#else
    return QFile::decodeName(name.c_str());
#endif
}

} // namespace filenames
