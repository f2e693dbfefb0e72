/*
 * Keeps secrets out of core files and off the screen: it makes the process non-dumpable and reads
 * a line from /dev/tty with echo off, so redirected standard input or output does not matter.
 */
#include "core/process.h"

#include <QByteArray>

#include <cstdio>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>

namespace r20 {

void protectProcessMemory()
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // A zero core limit does not bind a core piped to a handler, so the process is also made
    // non-dumpable.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void setUpConsole() {}

std::optional<QString> readHiddenLine(const QString &prompt)
{
    FILE *tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return std::nullopt;
    const int fd = fileno(tty);
    termios saved{};
    const bool isTerminal = tcgetattr(fd, &saved) == 0;
    if (isTerminal) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fd, TCSAFLUSH, &silent);
    }
    std::fputs(prompt.toLocal8Bit().constData(), tty);
    std::fflush(tty);
    QByteArray line;
    for (int c; (c = std::fgetc(tty)) != EOF && c != '\n';)
        line.append(char(c));
    if (isTerminal)
        tcsetattr(fd, TCSAFLUSH, &saved);
    // With echo off, the user's Enter did not move the cursor.
    std::fputs("\n", tty);
    std::fclose(tty);
    if (line.endsWith('\r'))
        line.chop(1);
    const QString text = QString::fromLocal8Bit(line);
    line.fill('\0');
    return text;
}

void prepareQt() {}

const char *qtPlatform(bool headless) { return headless ? "offscreen" : nullptr; }

} // namespace r20
