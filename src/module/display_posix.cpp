/*
 * Works out which platforms Qt would try and tests them in that order, stopping at the first that
 * should start. Each test first looks for an installed plugin and then, where a display server is
 * needed, makes a short trial connection. The client libraries are loaded at run time, so this
 * module does not need them to be present. If all candidates fail, their reasons are joined into
 * one message for the user.
 */
#include "module/display.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>

#include <dlfcn.h>

namespace r20::module {

namespace {

// Qt's order: QT_QPA_PLATFORM when set; else the desktop session's kind,
// then its built-in default (xcb on this system). Each entry may carry
// arguments after ':'.
QList<QByteArray> platformCandidates()
{
    // The variable may list several platforms: "wayland;xcb" gives two candidates, tried in that
    // order.
    const QByteArray fromEnv = qgetenv("QT_QPA_PLATFORM");
    if (!fromEnv.isEmpty())
        return fromEnv.split(';');
    QByteArray names = "xcb";
    const QByteArray session = qgetenv("XDG_SESSION_TYPE");
    if (session == "wayland") {
        const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP").toLower() + qgetenv("XDG_SESSION_DESKTOP").toLower();
        // A Wayland session tries "wayland;xcb", except under GNOME, where the list stays "xcb".
        if (!desktop.contains("gnome"))
            names = "wayland";
    }
    // Keeps xcb as the fallback without listing it twice.
    if (!names.contains("xcb"))
        names += ";xcb";
    return names.split(';');
}

bool pluginInstalled(const QString &key)
{
    QStringList folders;
    // This folder holds the plugins directly, while the library paths below keep them in a
    // "platforms" subfolder.
    const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!own.isEmpty())
        folders << own;
    for (const QString &path : QCoreApplication::libraryPaths())
        folders << path + QStringLiteral("/platforms");
    for (const QString &folder : folders) {
        for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files)) {
            // Reads the plugin's metadata without loading its code.
            const QJsonObject meta = QPluginLoader(file.absoluteFilePath()).metaData();
            // Skips files that are not platform plugins; a file that is no plugin at all has empty
            // metadata and is skipped as well.
            if (!meta.value(QLatin1String("IID")).toString().startsWith(
                    QLatin1String("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface")))
                continue;
            const QJsonArray keys = meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
            // One plugin can serve several names, so its whole key list is compared.
            for (const QJsonValue &k : keys)
                if (k.toString().compare(key, Qt::CaseInsensitive) == 0)
                    return true;
        }
    }
    return false;
}

// Opens and closes a connection through the client library the plugin itself uses.
bool xcbAccepts(const QByteArray &display)
{
    // Without the client library the plugin could not load either, so this counts as a refusal.
    void *lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return false;
    using Connect = void *(*)(const char *, int *);
    using HasError = int (*)(void *);
    using Disconnect = void (*)(void *);
    const auto connect = reinterpret_cast<Connect>(dlsym(lib, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(dlsym(lib, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(lib, "xcb_disconnect"));
    bool ok = false;
    // A symbol that is not found is null and must not be called.
    if (connect && hasError && disconnect) {
        if (void *c = connect(display.constData(), nullptr)) {
            // xcb_connect returns an object even when the connection fails, so only the error
            // state tells success.
            ok = hasError(c) == 0;
            disconnect(c); // also frees a connection in error
        }
    }
    dlclose(lib);
    return ok;
}

bool waylandAccepts()
{
    void *lib = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return false;
    using Connect = void *(*)(const char *);
    using Disconnect = void (*)(void *);
    const auto connect = reinterpret_cast<Connect>(dlsym(lib, "wl_display_connect"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(lib, "wl_display_disconnect"));
    bool ok = false;
    if (connect && disconnect) {
        // A null name makes the library take the display from WAYLAND_DISPLAY or its default;
        // unlike xcb, failure is a null result.
        if (void *c = connect(nullptr)) {
            ok = true;
            disconnect(c);
        }
    }
    dlclose(lib);
    return ok;
}

// Why this platform would fail, or empty when it will start.
std::optional<QString> platformProblem(const QByteArray &entry)
{
    const qsizetype colon = entry.indexOf(':');
    // Drops the arguments: "xcb:abc" gives "xcb", and an entry without a colon is taken whole.
    const QString name = QString::fromLocal8Bit(entry.left(colon < 0 ? entry.size() : colon)).trimmed();
    if (name.isEmpty())
        return QStringLiteral("nome de plataforma vazio");
    // Checked before any connection, since a reachable display is of no use without the plugin.
    if (!pluginInstalled(name))
        return QStringLiteral("o plugin da plataforma \"%1\" não está instalado").arg(name);
    const QString lower = name.toLower();
    // These draw without a display server, so an installed plugin is enough.
    if (lower == QLatin1String("offscreen") || lower == QLatin1String("minimal"))
        return std::nullopt;
    if (lower == QLatin1String("xcb")) {
        const QByteArray display = qgetenv("DISPLAY");
        if (display.isEmpty())
            return QStringLiteral("a variável DISPLAY não está definida");
        if (!xcbAccepts(display))
            return QStringLiteral("não foi possível conectar ao display \"%1\"").arg(QString::fromLocal8Bit(display));
        return std::nullopt;
    }
    // The prefix also covers variants such as "wayland-egl".
    if (lower.startsWith(QLatin1String("wayland"))) {
        if (!waylandAccepts())
            return QStringLiteral("não foi possível conectar ao servidor Wayland");
        return std::nullopt;
    }
    // An installed but unknown platform counts as a problem, because a wrong guess would let Qt
    // end the host process.
    return QStringLiteral("a plataforma \"%1\" não pode ser verificada antes de abrir").arg(name);
}

} // namespace

std::optional<QString> missingDisplay()
{
    QStringList problems;
    for (const QByteArray &entry : platformCandidates()) {
        const std::optional<QString> problem = platformProblem(entry);
        // One usable candidate is enough; problems of earlier ones are dropped, as Qt would move
        // on from them too.
        if (!problem)
            return std::nullopt;
        problems << *problem;
    }
    return QStringLiteral("Não há tela disponível para abrir a janela do relatório (%1). "
                          "Defina DISPLAY, ou QT_QPA_PLATFORM=offscreen para uso sem tela.")
        .arg(problems.join(QStringLiteral("; ")));
}

} // namespace r20::module
