#pragma once

// The document properties of a written PDF. Qt's writer gives a document its
// title and creator only; the author and the subject are added by an
// incremental update appended to what it wrote: a new information dictionary
// and, for PDF/A, new XMP metadata that says the same (as PDF/A requires).

#include "engine/model.h"

#include <QByteArray>
#include <QIODevice>

namespace r20::engine {

// Passes everything the PDF writer writes on to `target`, remembering the
// objects it must refer to (the information dictionary, the metadata, the
// trailer). Open it write-only before handing it to the writer.
class PdfPropertiesDevice : public QIODevice {
public:
    explicit PdfPropertiesDevice(QIODevice &target) : m_target(target) {}

    bool isSequential() const override { return true; }

    // After the writer has finished: appends the update giving the document
    // `title`, the author and subject of `properties` (empty ones left out)
    // and `creator`. Throws r20::Error.
    void appendProperties(const QString &title, const Report::Properties &properties, const QString &creator);

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override;

private:
    void put(const QByteArray &bytes);

    QIODevice &m_target;
    QByteArray m_head; // the first objects: information dictionary, metadata
    QByteArray m_tail; // the cross-reference table's end and the trailer
    qint64 m_written = 0;
};

} // namespace r20::engine
