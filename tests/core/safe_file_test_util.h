/*
 * Helpers that set up files, read them back and list a folder, so that a test can compare the disk
 * before and after a safe write. The writer made by bytes is what expectRefused passes to
 * writeFileSafely.
 */
#pragma once

// What the safe-write tests share.

#include "core/safe_file.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QStringList>

#include <gtest/gtest.h>

namespace r20::test {

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    // The marker keeps a file that can't be opened distinct from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

inline void writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline QStringList entries(const QString &dir)
{
    // Hidden and System also bring in dot files, FIFOs and dangling links, so leftovers can't
    // escape the count.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

inline auto bytes(const QByteArray &b)
{
    // Captures a copy, so the writer stays valid after the argument is gone.
    return [b](QIODevice &d) { d.write(b); };
}

// Expects writeFileSafely to refuse `path` with `reason`, naming the path.
inline void expectRefused(const QString &path, const char *reason)
{
    // Only RefusedTarget counts as a refusal; another exception escapes and fails the test.
    try {
        writeFileSafely(path, bytes("PDF"));
        ADD_FAILURE() << "written";
    } catch (const RefusedTarget &e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(reason))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
    }
}

} // namespace r20::test
