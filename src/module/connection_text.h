#pragma once

// The host's connection text: name=value lines.

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace r20::module {

class ConnectionText {
public:
    // Lines end in CR LF, a lone CR or a lone LF; a line is split at its first
    // "="; names and values are kept exactly (no trimming); lines without "="
    // are skipped.
    static ConnectionText parse(const QString &text);
    // The host hands 8-bit text in the Windows ANSI code page (Windows-1252).
    static ConnectionText fromAnsi(const QByteArray &bytes);

    // The value of the first line with that name (letter case ignored); empty when absent.
    QString value(const QString &name) const;
    bool contains(const QString &name) const;

    const std::vector<std::pair<QString, QString>> &lines() const noexcept { return m_lines; }

private:
    std::vector<std::pair<QString, QString>> m_lines;
};

} // namespace r20::module
