/*
 * Serves the file tests on Windows through the Win32 file and security calls and Qt's test mode
 * for standard paths. Paths pass through native first, which gives them backslashes and wide
 * characters.
 */
#include "platform_files.h"

#include <QDir>
#include <QStandardPaths>

#include <windows.h>

#include <aclapi.h>

namespace r20::test {

namespace {

std::wstring native(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

} // namespace

bool makeHardLink(const QString &existing, const QString &link)
{
    // The new name comes first, the reverse of POSIX link.
    return CreateHardLinkW(native(link).c_str(), native(existing).c_str(), nullptr) != 0;
}

QString deviceFile() { return QStringLiteral("NUL"); }

bool letEveryoneRead(const QString &path)
{
    std::wstring name = native(path);
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // On success old points into descriptor, so descriptor may be freed only after old has been
    // merged.
    if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old, nullptr,
                              &descriptor)
        != ERROR_SUCCESS)
        return false;
    EXPLICIT_ACCESS_W access{};
    access.grfAccessPermissions = GENERIC_READ;
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    // By its SID: the group's name depends on the system's language.
    BYTE everyone[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof everyone;
    if (!CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size)) {
        LocalFree(descriptor);
        return false;
    }
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(everyone);
    PACL acl = nullptr;
    // Merges the read grant into the existing entries, which stay in force; the file is touched
    // only if the merge succeeded.
    bool ok = SetEntriesInAclW(1, &access, old, &acl) == ERROR_SUCCESS
        && SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr)
            == ERROR_SUCCESS;
    if (acl)
        LocalFree(acl);
    LocalFree(descriptor);
    return ok;
}

TemporarySettingsFolder::TemporarySettingsFolder(const QString &)
{
    // The user's folders come from the system, not from the environment.
    QStandardPaths::setTestModeEnabled(true);
    // Asked after test mode is on, otherwise this would be the user's real folder.
    m_path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Clears what an earlier run left, but only the r20 subfolder.
    QDir(m_path + QStringLiteral("/r20")).removeRecursively();
}

TemporarySettingsFolder::~TemporarySettingsFolder()
{
    QDir(m_path + QStringLiteral("/r20")).removeRecursively();
    QStandardPaths::setTestModeEnabled(false);
}

} // namespace r20::test
