/*
 * Holds back text until its line ends, masks it through session::redactSecrets and only then
 * writes it, because a secret split over two writes could not be matched in either half. An
 * unfinished line goes out when the device is flushed or destroyed. The echo helpers work earlier,
 * on the values a message quotes.
 */
#include "output.h"

#include "session/secrets.h"

#include <QRegularExpression>

#include <algorithm>

namespace r20::cli {

namespace {

constexpr qsizetype kLongestEcho = 80;
constexpr qsizetype kEchoedStart = 60;
// A line longer than this is masked and written in pieces rather than kept
// whole: the secrets are short, the rows of a result may not be.
constexpr qsizetype kLongestLine = 1 << 20;

} // namespace

MaskedOutput::MaskedOutput(FILE *stream)
{
    m_file.open(stream, QIODevice::WriteOnly | QIODevice::Unbuffered);
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

MaskedOutput::~MaskedOutput() { flushPending(); }

void MaskedOutput::put(const QByteArray &line)
{
    const QString masked = session::redactSecrets(QString::fromUtf8(line));
    m_file.write(masked.toUtf8());
}

qint64 MaskedOutput::writeData(const char *data, qint64 size)
{
    m_pending.append(data, qsizetype(size));
    qsizetype start = 0;
    for (qsizetype end; (end = m_pending.indexOf('\n', start)) >= 0; start = end + 1)
        put(m_pending.sliced(start, end + 1 - start));
    m_pending.remove(0, start);
    if (m_pending.size() > kLongestLine) {
        // Cut after a blank or a tab, which no masked token crosses.
        qsizetype cut = std::max(m_pending.lastIndexOf(' '), m_pending.lastIndexOf('\t')) + 1;
        // Without a blank or tab lastIndexOf gives -1, so cut is 0 and everything pending goes
        // out, which keeps the buffer bounded.
        if (cut <= 0)
            cut = m_pending.size();
        put(m_pending.first(cut));
        m_pending.remove(0, cut);
    }
    m_file.flush();
    // Bytes still pending count as written too, so the caller does not send them again.
    return size;
}

void MaskedOutput::flushPending()
{
    if (!m_pending.isEmpty()) {
        put(m_pending);
        m_pending.clear();
    }
    m_file.flush();
}

QString echoed(const QString &value)
{
    if (value.size() <= kLongestEcho)
        return value;
    // A value of 100 characters becomes its first 60 and "… (100 caracteres)".
    return QStringLiteral("%1… (%2 caracteres)").arg(value.left(kEchoedStart)).arg(value.size());
}

QString withShortEchoes(const QString &message)
{
    // The 81 is kLongestEcho + 1: change both together.
    static const QRegularExpression quoted(QStringLiteral(R"re('([^']{81,})'|"([^"]{81,})")re"));
    QString out;
    qsizetype done = 0;
    for (auto it = quoted.globalMatch(message); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int group = m.capturedStart(1) >= 0 ? 1 : 2;
        out += QStringView(message).mid(done, m.capturedStart(group) - done);
        out += echoed(m.captured(group));
        // The closing quote is not skipped; the next stretch copies it.
        done = m.capturedEnd(group);
    }
    out += QStringView(message).mid(done);
    return out;
}

} // namespace r20::cli
