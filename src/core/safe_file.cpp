#include "core/safe_file.h"

#include "core/file_system.h"
#include "core/stop.h"

#include <QByteArray>
#include <QFileInfo>
#include <QIODevice>

#include <map>
#include <mutex>
#include <optional>

namespace r20 {

namespace {

std::mutex g_mutex;
// Path -> the file it named when it was protected. An entry counts only while
// its path still names that file: an inode number is reused once a file goes.
std::map<QString, FileIdentity> g_protected;

std::optional<FileIdentity> idOf(const QString &path)
{
    const FileStatus status = fileStatus(path);
    if (status.kind == FileKind::Missing)
        return std::nullopt;
    return status.id;
}

bool isProtected(const FileIdentity &id)
{
    std::lock_guard lock(g_mutex);
    for (auto it = g_protected.begin(); it != g_protected.end();) {
        if (idOf(it->first) != it->second) {
            it = g_protected.erase(it);
            continue;
        }
        if (it->second == id)
            return true;
        ++it;
    }
    return false;
}

[[noreturn]] void failWrite(const QString &path, const QString &reason)
{
    throw Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2. O arquivo anterior, se havia um, "
                               "ficou como estava.")
                    .arg(path, reason));
}

// The device handed to writers: buffers small writes and passes them on
// whole, so that a short write (a full disk) is an error here rather than
// data silently dropped.
class CheckedDevice : public QIODevice {
public:
    explicit CheckedDevice(FileReplacement &file) : m_file(file) { open(QIODevice::WriteOnly); }

    bool failed() const { return m_failed; }

    bool flushAll()
    {
        if (m_failed)
            return false;
        if (!m_buffer.isEmpty() && !m_file.write(m_buffer.constData(), m_buffer.size())) {
            m_failed = true;
            return false;
        }
        m_buffer.clear();
        return true;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_failed)
            return -1;
        m_buffer.append(data, size);
        if (m_buffer.size() >= kChunk && !flushAll())
            return -1;
        return size;
    }

private:
    static constexpr qint64 kChunk = 256 * 1024;
    FileReplacement &m_file;
    QByteArray m_buffer;
    bool m_failed = false;
};

} // namespace

QString refusedTargetReason(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("nenhum arquivo de saída foi informado");
    // What counts is the file that would be replaced: a symlink is followed.
    const FileStatus status = fileStatus(path);
    switch (status.kind) {
    case FileKind::Missing: return {};
    case FileKind::Directory: return QStringLiteral("\"%1\" é uma pasta, não um arquivo").arg(path);
    case FileKind::Other:
        return QStringLiteral("\"%1\" não é um arquivo comum (dispositivo, FIFO ou soquete)").arg(path);
    case FileKind::Regular: break;
    }
    if (isProtected(status.id))
        return QStringLiteral("\"%1\" é a base de dados em uso e não pode ser substituída").arg(path);
    return {};
}

void checkTarget(const QString &path)
{
    const QString reason = refusedTargetReason(path);
    if (!reason.isEmpty())
        throw RefusedTarget(QStringLiteral("Arquivo de saída recusado: %1.").arg(reason));
}

void protectFile(const QString &path)
{
    const auto id = idOf(path);
    if (!id)
        return;
    std::lock_guard lock(g_mutex);
    g_protected[QFileInfo(path).absoluteFilePath()] = *id;
}

void writeFileSafely(const QString &path, const std::function<void(QIODevice &)> &write, NewFile newFile)
{
    checkTarget(path);
    throwIfStopped();
    FileReplacement file(path, newFile == NewFile::OwnerOnly);
    if (!file.open())
        failWrite(path, file.reason());
    CheckedDevice device(file);
    write(device); // an exception leaves the replacement uncommitted: the temporary file goes
    if (!device.flushAll()) {
        file.cancel();
        failWrite(path, file.reason());
    }
    throwIfStopped();
    if (!file.commit())
        failWrite(path, file.reason());
}

} // namespace r20
