/*
 * Creates the test program's single QApplication on first use, hands its deletion to a GoogleTest
 * environment, and switches the current formats to Brazilian separators.
 */
#include "app.h"

#include "core/format_settings.h"

#include <gtest/gtest.h>

namespace r20::test {

namespace {

class AppEnvironment : public ::testing::Environment {
public:
    void TearDown() override { delete QCoreApplication::instance(); }
};

} // namespace

QApplication &app()
{
    if (auto *existing = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return *existing;
    // QApplication keeps references to argc and argv, so they are static to outlive this call.
    static int argc = 1;
    static char name[] = "r20_tests";
    static char *argv[] = {name, nullptr};
    auto *instance = new QApplication(argc, argv);
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);
    return *instance;
}

void useBrazilianFormats()
{
    FormatSettings pt;
    pt.decimalSeparator = QLatin1Char(',');
    pt.thousandSeparator = QLatin1Char('.');
    FormatSettings::setCurrent(pt);
}

} // namespace r20::test
