#pragma once

#include "core/variant.h"
#include "engine/model.h"
#include "engine/pipeline.h"
#include "ui/error_box.h"
#include "app.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace r20::forms::test {

using r20::test::app;

// Widget tests: one application, and the error box replaced by a record of its messages.
class FormsTest : public ::testing::Test {
protected:
    FormsTest() { app(); } // before the windows that fixtures hold as members
    void SetUp() override
    {
        m_previous = ui::setErrorBoxHandler([this](QWidget *, const QString &message) { errors.push_back(message); });
    }
    void TearDown() override { ui::setErrorBoxHandler(m_previous); }

    QStringList errors;

private:
    ui::ErrorBoxHandler m_previous;
};

// Runs `step` from the event loop of the next modal window to open (or after
// five seconds without one, so that a failing test does not hang).
inline void whenModal(std::function<void()> step)
{
    auto *poll = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, waited, step = std::move(step)] {
        if (!QApplication::activeModalWidget() && ++*waited < 500) return;
        poll->stop();
        poll->deleteLater();
        step();
    });
    poll->start(10);
}

// A plain report of `pages` pages: 50 numbered rows a page under a page header.
class NumberedReport {
public:
    explicit NumberedReport(int pages)
    {
        report.pipelineName = QStringLiteral("r");
        report.bindPipeline(QStringLiteral("r"), &rows);
        report.pageHeader().height = 10;
        report.pageHeader().addLabel(QStringLiteral("t"), QStringLiteral("Relatório de teste"), {0, 0, 80, 6});
        report.detail().height = 5;
        report.detail().addDataText(QStringLiteral("n"), QStringLiteral("N"), {0, 0, 40, 4});
        for (int k = 0; k < 50 * pages; ++k)
            rows.addRow({Variant::fromInt32(k + 1)});
    }

    engine::MemoryPipeline rows{{QStringLiteral("N")}};
    engine::Report report;
};

} // namespace r20::forms::test
