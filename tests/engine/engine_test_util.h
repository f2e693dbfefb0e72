/*
 * Runs a report to its last page and reduces the pages to lists of placed texts that tests can
 * compare. runReport() produces the lists, textsOf() and findText() read them, and row(), i() and
 * s() build the pipeline rows a report prints.
 */
#pragma once

#include "engine/document.h"
#include "engine/model.h"
#include "engine/page.h"
#include "engine/pipeline.h"

#include "app.h"

#include <gtest/gtest.h>

namespace r20::engine::test {

// One application for the whole test program (fonts need it, the viewer needs widgets).
class EngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { r20::test::app(); }
};

// A page of text positions, flattened for assertions.
using Texts = std::vector<Page::PlacedText>;

inline std::vector<Texts> runReport(Report &report)
{
    // The document ends with this function, so its texts are copied out page by page.
    ReportDocument doc(&report);
    doc.start();
    doc.generateAll();
    std::vector<Texts> pages;
    for (int i = 0; i < doc.pageCount(); ++i)
        pages.push_back(doc.page(i)->placedTexts());
    return pages;
}

inline QStringList textsOf(const std::vector<Texts> &pages)
{
    QStringList out;
    for (const auto &p : pages)
        for (const auto &t : p)
            out << t.text;
    return out;
}

inline QStringList textsOf(const Texts &page)
{
    QStringList out;
    for (const auto &t : page)
        out << t.text;
    return out;
}

// Gives the first match in page order or nullptr; the pointer is good only as long as the page's
// vector is.
inline const Page::PlacedText *findText(const Texts &page, const QString &text)
{
    for (const auto &t : page)
        if (t.text == text)
            return &t;
    return nullptr;
}

inline std::vector<Variant> row(std::initializer_list<Variant> values)
{
    return std::vector<Variant>(values);
}

inline Variant i(int v) { return Variant::fromInt32(v); }
inline Variant s(const char *v) { return Variant::fromString(QString::fromUtf8(v)); }

} // namespace r20::engine::test
