/*
 * Identifies, replaces, moves and restricts files through Win32 calls. A replacement goes through
 * open(), write() and commit() in that order: a temporary file beside the target is filled,
 * flushed, closed and then given the target's name, and discard() removes it if that does not
 * happen. OwnerOnlyAcl supplies the owner-only rights both to open(), for a new private file, and
 * to restrictToOwner(). Error codes become Portuguese text in reasonOf(), so a code from
 * GetLastError() must be read before another system call replaces it.
 */
#include "core/file_system.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace r20 {

namespace {

// Callers keep the result in a variable, because the pointer from c_str() lasts no longer than the
// string.
std::wstring native(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

// What the system said, as the user reads it; the system's own text for anything rarer.
QString reasonOf(DWORD error, const QString &fallback)
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return QStringLiteral("não há espaço livre no disco");
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return QStringLiteral("permissão negada");
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED: return QStringLiteral("o arquivo está aberto em outro programa");
    case ERROR_WRITE_PROTECT: return QStringLiteral("o disco é somente leitura");
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return QStringLiteral("a pasta não existe");
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_GEN_FAILURE: return QStringLiteral("erro de entrada e saída");
    case ERROR_FILE_TOO_LARGE: return QStringLiteral("o arquivo excede o tamanho máximo");
    case ERROR_SUCCESS: break;
    default:
        // The callers here pass an empty fallback, so a code without an entry above gets the
        // system's own message.
        if (fallback.isEmpty()) {
            wchar_t *text = nullptr;
            // With ALLOCATE_BUFFER the function allocates the text and stores its address through
            // the pointer, hence the cast of &text; LocalFree() gives it back. trimmed() drops the
            // line break that system messages end with.
            const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                               | FORMAT_MESSAGE_IGNORE_INSERTS,
                                           nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
            QString message = n ? QString::fromWCharArray(text, int(n)).trimmed() : QString();
            LocalFree(text);
            if (message.isEmpty())
                message = QStringLiteral("erro %1 do sistema").arg(error);
            return message;
        }
    }
    return fallback.isEmpty() ? QStringLiteral("erro desconhecido") : fallback;
}

// Owns one Win32 handle and closes it at the end of its scope.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() { close(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    // Both values are tested because CreateFileW() reports failure as INVALID_HANDLE_VALUE, while
    // other calls use null.
    bool valid() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    void close()
    {
        if (valid())
            CloseHandle(h);
        // Resetting the value makes a second close(), such as the destructor's, do nothing.
        h = INVALID_HANDLE_VALUE;
    }
};

// The process's user: the owner of what it creates.
std::vector<BYTE> currentUserSid()
{
    Handle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token.h))
        return {};
    DWORD size = 0;
    // The first call is expected to fail and just supplies the size the buffer needs.
    GetTokenInformation(token.h, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token.h, TokenUser, buffer.data(), size, &size))
        return {};
    // The SID lies inside buffer, which ends with this function, so the bytes are copied into a
    // vector of their own. An empty vector tells the callers that the user could not be found.
    const PSID sid = reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid;
    std::vector<BYTE> copy(GetLengthSid(sid));
    CopySid(DWORD(copy.size()), copy.data(), sid);
    return copy;
}

// A DACL that grants everything to the process's user and nothing to anyone else.
struct OwnerOnlyAcl {
    // Each step needs the one before it: the SID, the ACL made from it, the descriptor that points
    // to the ACL, and the attributes that point to the descriptor. Any failure leaves ok false.
    OwnerOnlyAcl()
    {
        sid = currentUserSid();
        if (sid.empty())
            return;
        EXPLICIT_ACCESS_W access{};
        access.grfAccessPermissions = GENERIC_ALL;
        access.grfAccessMode = SET_ACCESS;
        access.grfInheritance = NO_INHERITANCE;
        access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        access.Trustee.TrusteeType = TRUSTEE_IS_USER;
        // With TRUSTEE_IS_SID this member carries a pointer to the SID instead of a name, hence
        // the cast.
        access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid.data());
        if (SetEntriesInAclW(1, &access, nullptr, &acl) != ERROR_SUCCESS)
            acl = nullptr;
        // SE_DACL_PROTECTED keeps the entries a folder passes on to its files from being added;
        // without it others could gain access by inheritance.
        if (acl && InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)
            && SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE)
            && SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
            attributes.nLength = sizeof attributes;
            attributes.lpSecurityDescriptor = &descriptor;
            attributes.bInheritHandle = FALSE;
            ok = true;
        }
    }
    ~OwnerOnlyAcl()
    {
        if (acl)
            LocalFree(acl);
    }
    // A copy would point into the first object's descriptor and free the same ACL a second time.
    OwnerOnlyAcl(const OwnerOnlyAcl &) = delete;
    OwnerOnlyAcl &operator=(const OwnerOnlyAcl &) = delete;

    std::vector<BYTE> sid;
    PACL acl = nullptr;
    SECURITY_DESCRIPTOR descriptor{};
    SECURITY_ATTRIBUTES attributes{};
    // open() and restrictToOwner() test this before they use attributes or acl.
    bool ok = false;
};

// A text that does not convert counts as no match, so othersMayAccess() then takes the entry for
// someone else's.
bool sameSid(PSID a, const char *text)
{
    PSID b = nullptr;
    if (!ConvertStringSidToSidA(text, &b))
        return false;
    const bool same = EqualSid(a, b);
    LocalFree(b);
    return same;
}

} // namespace

FileStatus fileStatus(const QString &path)
{
    // FILE_FLAG_BACKUP_SEMANTICS in the call below is what lets CreateFileW() open a folder.
    const std::wstring name = native(path);
    // Opened for no access at all: only to ask what it is. Follows a symlink.
    Handle file(CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FileStatus status;
    if (!file.valid()) {
        // The attributes may still tell the kind when the file cannot be opened. The id then stays
        // zero, so equal ids prove nothing for such a result.
        const DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return status;
        status.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Directory : FileKind::Regular;
        return status;
    }
    if (GetFileType(file.h) != FILE_TYPE_DISK) {
        status.kind = FileKind::Other; // a device: NUL, CON, COM1, a pipe
        return status;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.h, &info)) {
        status.kind = FileKind::Regular;
        return status;
    }
    status.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Directory : FileKind::Regular;
    // The index comes in two halves: high 1 and low 2 give 4294967298. The high half is widened
    // before the shift, as a 32-bit value cannot be shifted by 32.
    status.id = {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return status;
}

// temporary names the file to delete if the replacement is given up: open() sets it, and discard()
// or a successful commit() empties it.
struct FileReplacement::Impl {
    QString target;
    bool ownerOnly = false;
    std::wstring temporary;
    Handle file;
    bool committed = false;
    QString reason;

    // Keeps the first reason, so a later failure does not cover the cause.
    bool fail(DWORD error)
    {
        if (reason.isEmpty())
            reason = reasonOf(error, {});
        return false;
    }

    void discard() noexcept
    {
        // The file was opened with no sharing, so DeleteFileW() would fail while this handle is
        // open.
        file.close();
        if (!temporary.empty())
            DeleteFileW(temporary.c_str());
        temporary.clear();
    }
};

FileReplacement::FileReplacement(const QString &path, bool ownerOnly) : d(std::make_unique<Impl>())
{
    const QFileInfo info(path);
    // A symlink is written through: its target gets the new content.
    d->target = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    d->ownerOnly = ownerOnly;
}

FileReplacement::~FileReplacement()
{
    // This also clears up after a commit() that failed, where the temporary file is still on the
    // disk.
    if (!d->committed)
        d->discard();
}

bool FileReplacement::open()
{
    const QFileInfo target(d->target);
    const bool isNew = !target.exists();
    OwnerOnlyAcl acl;
    if (isNew && d->ownerOnly && !acl.ok)
        return d->fail(GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED);
    // An existing target needs no ACL here, since ReplaceFileW() in commit() carries its own
    // rights over to the new content.
    SECURITY_ATTRIBUTES *security = isNew && d->ownerOnly ? &acl.attributes : nullptr;
    // Beside the target, so that putting it in place is a rename on one volume.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The random number is written as 8 hexadecimal digits: for relatorio.pdf and 0x1a2b the
        // name is .relatorio.pdf.00001a2b.tmp.
        const QString name = QStringLiteral("%1/.%2.%3.tmp")
                                 .arg(target.absolutePath(), target.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const std::wstring temporary = native(name);
        // CREATE_NEW fails on a name already taken, so another file is never overwritten; the
        // share mode 0 keeps other programs out until the handle is closed.
        d->file.h = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, security, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        if (d->file.valid()) {
            d->temporary = temporary;
            return true;
        }
        // Only a name clash is worth another random number; any other error ends the attempt at
        // once.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return d->fail(GetLastError());
    }
    return d->fail(ERROR_FILE_EXISTS);
}

bool FileReplacement::write(const char *data, std::int64_t size)
{
    if (!d->file.valid())
        return d->fail(ERROR_INVALID_HANDLE);
    std::int64_t done = 0;
    while (done < size) {
        // WriteFile() takes a 32-bit length, so the data goes in pieces of at most 1 MiB: 2.5 MiB
        // is written as 1048576, 1048576 and 524288 bytes.
        const DWORD chunk = DWORD(std::min<std::int64_t>(size - done, 1 << 20));
        DWORD written = 0;
        if (!WriteFile(d->file.h, data + done, chunk, &written, nullptr))
            return d->fail(GetLastError());
        // A write that succeeds with no bytes would repeat this loop forever. It has no error
        // code, so the reason is set directly.
        if (written == 0) {
            d->reason = QStringLiteral("a gravação não avançou");
            return false;
        }
        done += written;
    }
    return true;
}

bool FileReplacement::commit()
{
    // The handle is invalid when open() failed or was not called, and after cancel() or an earlier
    // commit().
    if (!d->file.valid())
        return d->fail(ERROR_INVALID_HANDLE);
    // The data must reach the disk before the rename, or a power cut could leave the target's name
    // on incomplete content.
    if (!FlushFileBuffers(d->file.h))
        return d->fail(GetLastError());
    // Opened without sharing, the temporary file could not be renamed while this handle is open.
    d->file.close();
    const std::wstring target = native(d->target);
    // An existing target keeps its access rights and attributes: its content is replaced.
    bool placed = false;
    DWORD error = ERROR_SUCCESS;
    if (QFileInfo::exists(d->target)) {
        // A target another program holds without sharing its deletion (a viewer
        // with the report open) cannot be replaced: said before trying, since a
        // failed ReplaceFileW may leave a file of its own beside the target.
        Handle probe(CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        // Other failures of the probe are not final: ReplaceFileW() is still tried and its own
        // error is the one reported.
        if (!probe.valid() && GetLastError() == ERROR_SHARING_VIOLATION)
            return d->fail(ERROR_SHARING_VIOLATION);
        probe.close();
        // The null backup name means the old content is not kept. The flag lets the replacement go
        // on when attributes or access rights cannot be merged.
        placed = ReplaceFileW(target.c_str(), d->temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                              nullptr);
        error = placed ? ERROR_SUCCESS : GetLastError();
    }
    // A new target, or one that ReplaceFileW renamed away before failing: the
    // temporary file takes the name. A target in use is left alone.
    if (!placed && (error == ERROR_SUCCESS || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT
                    || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)) {
        // MOVEFILE_REPLACE_EXISTING also covers a target that appeared after the existence check
        // above.
        placed = MoveFileExW(d->temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        error = placed ? ERROR_SUCCESS : GetLastError();
    }
    if (!placed)
        return d->fail(error);
    // The temporary name no longer exists; emptying it leaves a later cancel() nothing to delete.
    d->temporary.clear();
    d->committed = true;
    return true;
}

void FileReplacement::cancel() noexcept { d->discard(); }

QString FileReplacement::reason() const { return d->reason; }

bool syncFile(const QString &path, QString *reason)
{
    const std::wstring name = native(path);
    // FlushFileBuffers() needs a handle with write access, although nothing is written here.
    Handle file(CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid() && FlushFileBuffers(file.h))
        return true;
    // The code is read while file is still in scope, before its destructor makes another system
    // call.
    if (reason)
        *reason = reasonOf(GetLastError(), {});
    return false;
}

// A rename is durable once the file system's log has it: nothing to ask for.
void syncFolder(const QString &) noexcept {}

PlaceResult placeNewFile(const QString &from, const QString &to, QString *reason)
{
    // MOVEFILE_COPY_ALLOWED is not passed below, so a move to another volume fails instead of
    // turning into a copy and a delete.
    const std::wstring source = native(from);
    const std::wstring target = native(to);
    // Without MOVEFILE_REPLACE_EXISTING the move fails rather than replace a file.
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        return PlaceResult::Placed;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return PlaceResult::TargetExists;
    if (reason)
        *reason = reasonOf(error, {});
    return PlaceResult::Failed;
}

std::optional<bool> othersMayAccess(const QString &path)
{
    const std::wstring name = native(path);
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // owner and dacl point into descriptor, so it is freed only after the loop has finished with
    // them.
    if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<BYTE> user = currentUserSid();
    bool others = dacl == nullptr; // no DACL at all: everyone may do everything
    // WRITE_DAC and WRITE_OWNER count as access because their holder could grant himself the rest.
    // An entry that gives nothing in this mask, such as reading attributes alone, is passed over.
    constexpr ACCESS_MASK kUse = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_READ | GENERIC_WRITE
        | GENERIC_ALL | WRITE_DAC | WRITE_OWNER;
    // The first entry that counts for someone else settles the answer. A DACL with no entries
    // grants nothing, so the loop does not run and the result is false.
    for (DWORD i = 0; dacl && !others && i < dacl->AceCount; ++i) {
        void *entry = nullptr;
        if (!GetAce(dacl, i, &entry))
            continue;
        const auto *header = static_cast<ACE_HEADER *>(entry);
        // Entries that do not allow access are skipped, as are inherit-only ones, which apply to
        // children and not to this object.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        const auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(entry);
        if (!(allowed->Mask & kUse))
            continue;
        // The SID is stored inside the entry and SidStart is its first part, so its address serves
        // as the PSID.
        PSID sid = const_cast<DWORD *>(&allowed->SidStart);
        // The owner, the system and the administrators: as root is on Linux.
        if ((owner && EqualSid(sid, owner)) || (!user.empty() && EqualSid(sid, user.data())) || sameSid(sid, "S-1-5-18")
            || sameSid(sid, "S-1-5-32-544"))
            continue;
        others = true;
    }
    LocalFree(descriptor);
    return others;
}

QString ownerOnlyCommand(const QString &path)
{
    // /inheritance:r drops inherited entries, and the SIDs removed are Everyone, Users and
    // Authenticated Users. arg() fills in %1 alone; %USERNAME% stays in the text for the command
    // prompt to expand.
    return QStringLiteral("icacls \"%1\" /inheritance:r /grant:r \"%USERNAME%:F\" /remove *S-1-1-0 *S-1-5-32-545 *S-1-5-11")
        .arg(QDir::toNativeSeparators(path));
}

bool restrictToOwner(const QString &path, QString *reason)
{
    OwnerOnlyAcl acl;
    std::wstring name = native(path);
    // The PROTECTED flag drops the entries inherited from the folder, which would otherwise stay
    // beside the new one. The null owner and group are left as they are. This call returns its
    // error code, so GetLastError() is not consulted.
    const DWORD error = acl.ok ? SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                                       DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                       nullptr, nullptr, acl.acl, nullptr)
                               : ERROR_ACCESS_DENIED;
    if (error == ERROR_SUCCESS)
        return true;
    if (reason)
        *reason = reasonOf(error, {});
    return false;
}

QString executableFilePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0)
            return {};
        // A path that does not fit is cut and n equals the buffer size, so only a smaller n is a
        // whole path. Otherwise the buffer doubles from 260 to 520, 1040 and so on.
        if (n < buffer.size())
            return QDir::fromNativeSeparators(QString::fromWCharArray(buffer.data(), int(n)));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace r20
