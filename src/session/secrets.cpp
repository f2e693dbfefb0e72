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

void forgetSecrets()
{
    std::lock_guard lock(state().mutex);
    state().secrets.clear();
}

QString redactSecrets(QString text)
{
    {
        std::lock_guard lock(state().mutex);
        for (const QString &s : state().secrets)
            text.replace(s, QString::fromUtf16(kRedacted));
    }
    // Connection parameters and role statements whose values we were never told about.
    static const QRegularExpression passwordParam(QStringLiteral(R"(((?:PASSWORD|PWD|SENHA\w*)\s*=\s*)[^\s;\r\n]+)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression identifiedBy(QStringLiteral(R"((IDENTIFIED\s+BY\s+)("[^"]*"|\S+))"),
                                                 QRegularExpression::CaseInsensitiveOption);
    text.replace(passwordParam, QStringLiteral("\\1****"));
    text.replace(identifiedBy, QStringLiteral("\\1****"));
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
