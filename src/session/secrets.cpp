#include "session/secrets.h"

#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <mutex>

namespace r20::session {

namespace {

std::mutex g_mutex;
QStringList g_secrets; // longest first, so a secret that contains another is masked whole
QtMessageHandler g_previous = nullptr;
bool g_installed = false;

void filterHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString clean = redactSecrets(message);
    QtMessageHandler previous;
    {
        std::lock_guard lock(g_mutex);
        previous = g_previous;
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
    std::lock_guard lock(g_mutex);
    if (g_secrets.contains(secret))
        return;
    g_secrets.append(secret);
    std::stable_sort(g_secrets.begin(), g_secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

void forgetSecrets()
{
    std::lock_guard lock(g_mutex);
    g_secrets.clear();
}

QString redactSecrets(QString text)
{
    {
        std::lock_guard lock(g_mutex);
        for (const QString &s : g_secrets)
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
    std::lock_guard lock(g_mutex);
    if (g_installed)
        return;
    g_previous = qInstallMessageHandler(filterHandler);
    g_installed = true;
}

void removeSecretFilter()
{
    std::lock_guard lock(g_mutex);
    if (!g_installed)
        return;
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    g_installed = false;
}

} // namespace r20::session
