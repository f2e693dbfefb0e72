#pragma once

// The module's standard error box.
//
// Every slot and entry point that can fail runs its body through runGuarded():
//
//     connect(button, &QToolButton::clicked, this, [this] {
//         r20::ui::runGuarded(this, [&] { doTheWork(); });
//     });
//
// r20::Abort ends the body silently (the message was already shown); any other
// r20::Error or std::exception shows its message in a critical message box; no
// exception ever leaves runGuarded(), so none crosses the Qt event loop.

#include <QString>

#include <exception>
#include <functional>
#include <utility>

class QWidget;

namespace r20::ui {

// Shows `message` in the standard error box (modal, critical icon) over
// `parent`'s window, or over the active window when parent is null. The box
// is titled with the report's title, whatever window or program it comes from.
void showErrorBox(QWidget *parent, const QString &message);

// The report's title (core/report_title.h).
QString errorBoxTitle();

// Replaces what showErrorBox() does (tests, the command line); returns the
// previous replacement. An empty function restores the message box.
using ErrorBoxHandler = std::function<void(QWidget *parent, const QString &message)>;
ErrorBoxHandler setErrorBoxHandler(ErrorBoxHandler handler);

// The text the error box shows for the exception being handled; empty for Abort.
// Call only inside a catch block.
QString currentExceptionMessage();

// Runs `body`; returns true when it ended normally, false when it threw (after
// the error box, or nothing for Abort).
template <class F>
bool runGuarded(QWidget *parent, F &&body) noexcept
{
    try {
        std::forward<F>(body)();
        return true;
    } catch (...) {
        try {
            const QString message = currentExceptionMessage();
            if (!message.isEmpty()) showErrorBox(parent, message);
        } catch (...) {
            // Showing the box itself failed (out of memory): nothing sane is left to do
            // but keep the exception inside.
        }
        return false;
    }
}

} // namespace r20::ui
