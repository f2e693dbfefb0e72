#pragma once

// The one way out of r20: everything it writes to its standard output and
// standard error passes through a MaskedOutput, which masks the secrets in
// use (session::redactSecrets) line by line, so that no message, result row
// or echoed statement can show a password, whatever path printed it.

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <cstdio>

namespace r20::cli {

class MaskedOutput : public QIODevice {
public:
    // Writes to `stream` (stdout or stderr), which stays open.
    explicit MaskedOutput(FILE *stream);
    ~MaskedOutput() override;

    // Writes what is left of an unfinished line.
    void flushPending();

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    void put(const QByteArray &line);

    QFile m_file;
    QByteArray m_pending; // the start of a line whose end has not come yet
};

// A value the user gave, as a message echoes it: whole when short, else its
// start, "…" and its length, so that a mistaken megabyte does not fill the screen.
QString echoed(const QString &value);

// The message with every quoted value ('...' or "...") echoed as above.
QString withShortEchoes(const QString &message);

} // namespace r20::cli
