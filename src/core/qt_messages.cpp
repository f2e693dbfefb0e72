/*
 * Swaps Qt's message handler for one that prints just fatal messages, unless an environment
 * variable asks for the rest.
 */
#include "core/qt_messages.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace r20 {

namespace {

// Qt itself aborts the program once this returns from a fatal message.
void fatalOnly(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

void keepQtMessagesForDevelopers()
{
    if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES") || qEnvironmentVariableIntValue("R20_QT_MESSAGES") == 1)
        return;
    qInstallMessageHandler(fatalOnly);
}

} // namespace r20
