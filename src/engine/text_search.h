#pragma once

// Finding a text in the laid-out pages of a document, as a reader would:
// ignoring case and accents ("acem" finds "ACÉM").

#include <QRectF>
#include <QString>

#include <vector>

namespace r20::engine {

class ReportDocument;

struct TextHit {
    int page = 0;  // from 1
    QRectF boxMm;  // the text holding the match, in millimetres on the paper
    QString text;  // that text, whole

    friend bool operator==(const TextHit &, const TextHit &) = default;
};

// Every text of the document's generated pages that contains `needle`, page
// by page in drawing order. An empty or blank needle finds nothing. Pages the
// document no longer keeps are skipped.
std::vector<TextHit> findText(const ReportDocument &document, const QString &needle);

// The form texts are compared in: lower case, accents removed, blanks collapsed.
QString searchKey(const QString &text);

} // namespace r20::engine
