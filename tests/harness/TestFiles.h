// Whole files for tests that arrange files or read back what was written.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes the bytes as the whole file; false when it cannot be opened or written in full.
inline bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The file's bytes; empty when it cannot be read.
inline QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
