#pragma once

// The report's test fixture: the hand-made plant with its report rows, a
// session on it as the module opens one, and the report over that session
// (no logo, Brazilian number formats), with a temporary folder for what the
// test writes. The report's choices of a test start from the window's
// defaults on the plant's production day: report::defaultChoices(kProducao).

#include "plant.h"

#include "report/r20_report.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace r20::test {

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file of that name in the test's temporary folder.
    QString file(const char *name) const;
    // The values of one of the session's scratch lists (report::kListaOrdens, ...).
    QStringList lista(int chave);

    Plant plant{{.rows = PlantRows::Report}};
    std::unique_ptr<Session> session;
    std::unique_ptr<report::R20Report> report;
    QTemporaryDir out;
};

} // namespace r20::test
