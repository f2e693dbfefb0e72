#include "session/secrets.h"

#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <mutex>

namespace r20::session {

namespace {

struct State {
    std::mutex mutex;
    QStringList secrets; // longest first, so a secret that contains another is masked whole
    QtMessageHandler previous = nullptr;
    bool installed = false;

    // Qt may still log while static objects go away: never leave it a handler
    // whose state is gone.
    ~State()
    {
        if (installed)
            qInstallMessageHandler(previous);
    }
};

State &state()
{
    static State s;
    return s;
}

void filterHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString clean = redactSecrets(message);
    QtMessageHandler previous;
    {
        std::lock_guard lock(state().mutex);
        previous = state().previous;
    }
    if (previous) {
        previous(type, context, clean);
        return;
    }
    // No previous handler: let Qt's default one print the cleaned text.
    qInstallMessageHandler(nullptr);
    qt_message_output(type, context, clean);
    qInstallMessageHandler(filterHandler);
}

} // namespace

void registerSecret(const QString &secret)
{
    if (secret.size() < 3)
        return;
    std::lock_guard lock(state().mutex);
    QStringList &secrets = state().secrets;
    if (secrets.contains(secret))
        return;
    secrets.append(secret);
    std::stable_sort(secrets.begin(), secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

void forgetSecret(const QString &secret)
{
    std::lock_guard lock(state().mutex);
    state().secrets.removeAll(secret);
}

void forgetSecrets()
{
    std::lock_guard lock(state().mutex);
    state().secrets.clear();
}

namespace {

bool isOpening(QChar c) { return QStringView(u"\"'([{<").contains(c); }
bool isClosing(QChar c) { return QStringView(u"\"')]}>.,;:!?").contains(c); }

// The secret at [from, to) stands as a token of its own: only blanks, quotes,
// brackets or closing punctuation separate it from the rest. Inside a word, a
// path or a file name it is left alone.
bool standsAlone(const QString &text, qsizetype from, qsizetype to)
{
    qsizetype i = from;
    while (i > 0 && isOpening(text[i - 1]))
        --i;
    if (i > 0 && !text[i - 1].isSpace())
        return false;
    qsizetype j = to;
    while (j < text.size() && isClosing(text[j]))
        ++j;
    return j == text.size() || text[j].isSpace();
}

// Length of a value after "PWD=", "PASSWORD=", "IDENTIFIED BY" at `at`: a
// value quoted by a driver ({...} with }} inside, "...", '...') whole, a
// known secret whole (even with blanks or ';' in it), anything else up to a
// blank or ';'.
qsizetype valueLength(const QString &text, qsizetype at, const QStringList &secrets)
{
    if (at >= text.size())
        return 0;
    const QChar open = text[at];
    if (open == QLatin1Char('{')) {
        qsizetype i = at + 1;
        while (i < text.size()) {
            if (text[i] == QLatin1Char('}')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('}')) {
                    i += 2;
                    continue;
                }
                return i + 1 - at;
            }
            ++i;
        }
        return text.size() - at;
    }
    if (open == QLatin1Char('"') || open == QLatin1Char('\'')) {
        const qsizetype close = text.indexOf(open, at + 1);
        return (close < 0 ? text.size() : close + 1) - at;
    }
    qsizetype i = at;
    while (i < text.size() && !text[i].isSpace() && text[i] != QLatin1Char(';'))
        ++i;
    qsizetype length = i - at;
    for (const QString &s : secrets)
        if (s.size() > length && QStringView(text).mid(at).startsWith(s))
            length = s.size();
    return length;
}

} // namespace

QString redactSecrets(QString text)
{
    QStringList secrets;
    {
        std::lock_guard lock(state().mutex);
        secrets = state().secrets;
    }
    const QString mask = QString::fromUtf16(kRedacted);

    // Values of password parameters and role statements, told about or not.
    static const QRegularExpression valueKey(
        QStringLiteral(R"(\b(?:PASSWORD|PWD|SENHA\w*)\s*=\s*|\bIDENTIFIED\s+BY\s+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = valueKey.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() < done)
            continue; // inside a value already masked
        const qsizetype at = m.capturedEnd();
        const qsizetype length = valueLength(text, at, secrets);
        out += QStringView(text).mid(done, at - done);
        if (length > 0)
            out += mask;
        done = at + length;
    }
    out += QStringView(text).mid(done);
    text = out;

    // The secrets in use where they stand as a token of their own, in any
    // letter case: Oracle folds an unquoted name to upper case as it echoes it.
    for (const QString &s : secrets) {
        for (qsizetype at = text.indexOf(s, 0, Qt::CaseInsensitive); at >= 0; at = text.indexOf(s, at, Qt::CaseInsensitive)) {
            if (standsAlone(text, at, at + s.size())) {
                text.replace(at, s.size(), mask);
                at += mask.size();
            } else {
                at += 1;
            }
        }
    }
    return text;
}

void installSecretFilter()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    if (s.installed)
        return;
    s.previous = qInstallMessageHandler(filterHandler);
    s.installed = true;
}

void removeSecretFilter()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    if (!s.installed)
        return;
    qInstallMessageHandler(s.previous);
    s.previous = nullptr;
    s.installed = false;
}

} // namespace r20::session
