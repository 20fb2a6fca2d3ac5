#pragma once

#include <QByteArray>
#include <QString>

// Puts bytes in place of the file at path, making its folder and any missing
// parents first. Written through a temporary file renamed over the old one,
// so a failure leaves the old file whole. False when anything failed.
bool WriteWholeFile(const QString& path, const QByteArray& bytes);
