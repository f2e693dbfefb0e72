#pragma once

#include <QString>

// What the file tests need of the system, one implementation per system
// (platform_files_posix.cpp, platform_files_windows.cpp).
namespace r20::test {

// A second name for an existing file (a hard link).
bool makeHardLink(const QString &existing, const QString &link);

// A path that names a device, not a file.
QString deviceFile();

// Lets every user of the machine read `path` (a file its owner shared).
bool letEveryoneRead(const QString &path);

// Moves the user's configuration folder (where settingsFilePath() lies) to a
// folder of the test's for as long as the object lives, and gives its path:
// on Linux `dir` through XDG_CONFIG_HOME, on Windows Qt's test folder, emptied.
class TemporarySettingsFolder {
public:
    explicit TemporarySettingsFolder(const QString &dir);
    ~TemporarySettingsFolder();
    TemporarySettingsFolder(const TemporarySettingsFolder &) = delete;
    TemporarySettingsFolder &operator=(const TemporarySettingsFolder &) = delete;
    QString path() const { return m_path; }

private:
    QString m_path;
};

} // namespace r20::test
