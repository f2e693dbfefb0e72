/*
 * Queries, restricts and replaces files through POSIX calls and Qt's QSaveFile. A replacement runs
 * through open(), write() and commit() in that order; each returns false on failure, and the
 * reason stays in Impl for reason(). The free functions keep no state. Error codes become
 * Portuguese text in reasonOf(), so errno has to be read before another call can change it.
 */
#include "core/file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace r20 {

namespace {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// What the system said, as the user reads it; `fallback` (Qt's text) for anything rarer.
QString reasonOf(int error, const QString &fallback)
{
    // 0 means the system reported no error, so Qt's text is used; a code without an entry of its
    // own gets strerror() only when Qt gave no text.
    switch (error) {
    case ENOSPC: return QStringLiteral("não há espaço livre no disco");
    case EDQUOT: return QStringLiteral("a cota de disco foi excedida");
    case EACCES:
    case EPERM: return QStringLiteral("permissão negada");
    case EROFS: return QStringLiteral("o sistema de arquivos é somente leitura");
    case ENOENT: return QStringLiteral("a pasta não existe");
    case EIO: return QStringLiteral("erro de entrada e saída");
    case EFBIG: return QStringLiteral("o arquivo excede o tamanho máximo");
    case 0: break;
    default:
        if (fallback.isEmpty())
            return QString::fromLocal8Bit(std::strerror(error));
    }
    return fallback.isEmpty() ? QStringLiteral("erro desconhecido") : fallback;
}

} // namespace

FileStatus fileStatus(const QString &path)
{
    // stat() follows links. Any failure, a dangling link included, gives Missing and a zero id, so
    // ids mean something only when kind is not Missing.
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0)
        return {};
    FileStatus status;
    status.kind = S_ISREG(st.st_mode) ? FileKind::Regular : S_ISDIR(st.st_mode) ? FileKind::Directory : FileKind::Other;
    status.id = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    return status;
}

// QSaveFile does the work here: a temporary file beside the target, fsync, rename.
struct FileReplacement::Impl {
    // Whether the target exists is settled at construction; open() relies on it to leave a
    // replaced file's permissions alone.
    Impl(const QString &path, bool ownerOnly) : file(path), ownerOnly(ownerOnly), isNew(!QFileInfo::exists(path)) {}

    // Keeps the first reason, so a later failure that merely follows from it does not hide the
    // cause.
    bool fail(int error)
    {
        if (reason.isEmpty())
            reason = reasonOf(error, file.errorString());
        return false;
    }

    QSaveFile file;
    bool ownerOnly;
    bool isNew;
    QString reason;
};

FileReplacement::FileReplacement(const QString &path, bool ownerOnly) : d(std::make_unique<Impl>(path, ownerOnly)) {}

FileReplacement::~FileReplacement() = default; // an uncommitted QSaveFile removes its temporary file

bool FileReplacement::open()
{
    // Unbuffered: the caller buffers, and every short write is seen here.
    errno = 0;
    if (!d->file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return d->fail(errno);
    // Before any byte: a private file is never readable by others, not even briefly.
    errno = 0;
    if (d->isNew && d->ownerOnly && !d->file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return d->fail(errno);
    return true;
}

bool FileReplacement::write(const char *data, std::int64_t size)
{
    std::int64_t done = 0;
    while (done < size) {
        // Cleared because Qt can fail without a system error, and an old value would then name the
        // wrong cause.
        errno = 0;
        const qint64 n = d->file.write(data + done, size - done);
        if (n <= 0) {
            if (errno == 0 && d->file.errorString().isEmpty())
                d->reason = QStringLiteral("a gravação não avançou");
            return d->fail(errno);
        }
        // A short write goes on from where it stopped: 4 of 10 bytes written leave 6 for the next
        // turn.
        done += n;
    }
    return true;
}

bool FileReplacement::commit()
{
    errno = 0;
    if (!d->file.commit())
        return d->fail(errno);
    return true;
}

void FileReplacement::cancel() noexcept { d->file.cancelWriting(); }

QString FileReplacement::reason() const { return d->reason; }

bool syncFile(const QString &path, QString *reason)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    // Saved before close(), which may set errno itself.
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced && reason)
        *reason = reasonOf(error, {});
    return synced;
}

void syncFolder(const QString &folder) noexcept
{
    const int dir = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

PlaceResult placeNewFile(const QString &from, const QString &to, QString *reason)
{
    // link() fails rather than replace a file that appeared meanwhile.
    if (::link(native(from).constData(), native(to).constData()) != 0) {
        const int error = errno;
        if (error == EEXIST)
            return PlaceResult::TargetExists;
        // Paths on two different file systems end up here too, since a hard link cannot cross
        // them.
        if (reason)
            *reason = reasonOf(error, {});
        return PlaceResult::Failed;
    }
    ::unlink(native(from).constData());
    return PlaceResult::Placed;
}

std::optional<bool> othersMayAccess(const QString &path)
{
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0)
        return std::nullopt;
    // Mode 0640 leaves 040 under the mask and gives true; 0600 leaves 0 and gives false.
    return (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

QString ownerOnlyCommand(const QString &path) { return QStringLiteral("chmod 600 %1").arg(path); }

bool restrictToOwner(const QString &path, QString *reason)
{
    if (::chmod(native(path).constData(), S_IRUSR | S_IWUSR) == 0)
        return true;
    if (reason)
        *reason = reasonOf(errno, {});
    return false;
}

// Linux keeps this link to the running program; canonicalFilePath() follows it and gives an empty
// string when its target no longer exists.
QString executableFilePath() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(); }

} // namespace r20
