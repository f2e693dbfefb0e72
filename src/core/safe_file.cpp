#include "core/safe_file.h"

#include "core/stop.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <map>
#include <utility>

namespace r20 {

namespace {

using FileId = std::pair<dev_t, ino_t>;

std::mutex g_mutex;
// Path -> the file it named when it was protected. An entry counts only while
// its path still names that file: an inode number is reused once a file goes.
std::map<QString, FileId> g_protected;

std::optional<FileId> idOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

bool isProtected(const FileId &id)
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

// What the system said, as the user reads it; Qt's text for anything rarer.
QString reasonOf(int error, const QString &fallback)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("não há espaço livre no disco");
    case EDQUOT: return QStringLiteral("a cota de disco foi excedida");
    case EACCES:
    case EPERM: return QStringLiteral("permissão negada");
    case EROFS: return QStringLiteral("o sistema de arquivos é somente leitura");
    case ENOENT: return QStringLiteral("a pasta não existe");
    case EIO: return QStringLiteral("erro de entrada e saída");
    case EFBIG: return QStringLiteral("o arquivo excede o tamanho máximo");
    default: return fallback.isEmpty() ? QStringLiteral("erro desconhecido") : fallback;
    }
}

[[noreturn]] void failWrite(const QString &path, const QString &reason)
{
    throw Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2. O arquivo anterior, se havia um, "
                               "ficou como estava.")
                    .arg(path, reason));
}

// The device handed to writers: buffers small writes and passes them on
// whole, so that a short write (a full disk) is an error here rather than
// data silently dropped; QSaveFile itself only reports the bytes it took.
class CheckedDevice : public QIODevice {
public:
    explicit CheckedDevice(QSaveFile &file) : m_file(file) { open(QIODevice::WriteOnly); }

    bool failed() const { return m_errno != 0 || !m_reason.isEmpty(); }
    QString reason() const { return reasonOf(m_errno, m_reason); }

    bool flushAll()
    {
        if (failed())
            return false;
        qint64 done = 0;
        while (done < m_buffer.size()) {
            errno = 0;
            const qint64 n = m_file.write(m_buffer.constData() + done, m_buffer.size() - done);
            if (n <= 0) {
                m_errno = errno;
                m_reason = m_file.errorString();
                if (m_errno == 0 && m_reason.isEmpty())
                    m_reason = QStringLiteral("a gravação não avançou");
                return false;
            }
            done += n;
        }
        m_buffer.clear();
        return true;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (failed())
            return -1;
        m_buffer.append(data, size);
        if (m_buffer.size() >= kChunk && !flushAll())
            return -1;
        return size;
    }

private:
    static constexpr qint64 kChunk = 256 * 1024;
    QSaveFile &m_file;
    QByteArray m_buffer;
    int m_errno = 0;
    QString m_reason;
};

} // namespace

QString refusedTargetReason(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("nenhum arquivo de saída foi informado");
    struct stat st {};
    // stat follows a symlink: what counts is the file that would be replaced.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("\"%1\" é uma pasta, não um arquivo").arg(path);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("\"%1\" não é um arquivo comum (dispositivo, FIFO ou soquete)").arg(path);
    if (isProtected({st.st_dev, st.st_ino}))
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

void writeFileSafely(const QString &path, const std::function<void(QIODevice &)> &write,
                     std::optional<QFileDevice::Permissions> newFileMode)
{
    checkTarget(path);
    throwIfStopped();
    const bool isNew = !QFileInfo::exists(path);
    QSaveFile file(path);
    // Unbuffered: CheckedDevice buffers, and sees every short write.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failWrite(path, reasonOf(errno, file.errorString()));
    // Before any byte: a private file is never readable by others, not even briefly.
    if (isNew && newFileMode && !file.setPermissions(*newFileMode))
        failWrite(path, reasonOf(errno, file.errorString()));
    CheckedDevice device(file);
    write(device); // an exception leaves QSaveFile uncommitted: the temporary file goes
    if (!device.flushAll()) {
        file.cancelWriting();
        failWrite(path, device.reason());
    }
    throwIfStopped();
    if (!file.commit())
        failWrite(path, reasonOf(errno, file.errorString()));
}

} // namespace r20
