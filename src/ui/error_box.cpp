/*
 * Sends an error message to a replaceable handler or, when none is set, to a modal message box,
 * and turns the exception being handled into that message.
 */
#include "ui/error_box.h"

#include "core/error.h"
#include "core/report_title.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace r20::ui {

namespace {
ErrorBoxHandler &handlerStorage()
{
    // Built on first use, so a handler can be set even during static initialisation.
    static ErrorBoxHandler handler;
    return handler;
}
} // namespace

ErrorBoxHandler setErrorBoxHandler(ErrorBoxHandler handler)
{
    return std::exchange(handlerStorage(), std::move(handler));
}

void showErrorBox(QWidget *parent, const QString &message)
{
    if (const ErrorBoxHandler &handler = handlerStorage()) {
        handler(parent, message);
        return;
    }
    QWidget *owner = parent ? parent->window() : QApplication::activeWindow();
    // Not the application's name: in a module that is the host's, or the one the module made up.
    QMessageBox::critical(owner, errorBoxTitle(), message);
}

QString errorBoxTitle() { return QString::fromUtf16(kTituloRelatorio); }

QString currentExceptionMessage()
{
    try {
        // Rethrows the current exception to sort it by type; with none being handled, this ends
        // the program. Abort goes first because it is also an Error.
        throw;
    } catch (const Abort &) {
        return {};
    } catch (const Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        const QString text = QString::fromLocal8Bit(e.what());
        return text.isEmpty() ? QStringLiteral("Erro desconhecido.") : text;
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

} // namespace r20::ui
