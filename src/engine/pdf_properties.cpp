/*
 * Passes a PDF through to a target device and then appends an incremental update to it. While the
 * writer works, writeData keeps the first 64 KiB and the last 2 KiB and counts the bytes accepted.
 * appendProperties finds object numbers, dates and trailer values in those two pieces, writes new
 * objects under the old numbers and closes with a cross-reference section linked to the earlier
 * one. It has to run after the writer has ended, because the trailer must already be in the tail.
 * The byte count serves as the file offset throughout.
 */
#include "engine/pdf_properties_p.h"

#include "core/error.h"

#include <QRegularExpression>

namespace r20::engine {

namespace {

constexpr qsizetype kHeadBytes = 64 * 1024;
constexpr qsizetype kTailBytes = 2048;

// A text string of the PDF: UTF-16BE with its byte-order mark, in hex (no escapes needed).
QByteArray pdfText(const QString &text)
{
    // "Aé" becomes <FEFF004100E9>. A character beyond U+FFFF is two QChars and so comes out as a
    // surrogate pair, as UTF-16 requires.
    QByteArray hex("<FEFF");
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

// Escapes the double quote as well as <, > and &, so the result also fits inside a double-quoted
// attribute.
QByteArray xmlText(const QString &text) { return text.toHtmlEscaped().toUtf8(); }

// Latin-1 maps each byte to one character and back, so binary data around the match does no harm.
// An empty result means no match.
QByteArray captured(const QRegularExpression &re, const QByteArray &in, int group = 1)
{
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(in));
    return m.hasMatch() ? m.captured(group).toLatin1() : QByteArray();
}

} // namespace

qint64 PdfPropertiesDevice::writeData(const char *data, qint64 length)
{
    // Only the missing part is taken: with 65000 bytes held, a write of 1000 adds 536.
    if (m_head.size() < kHeadBytes)
        m_head.append(data, qsizetype(std::min<qint64>(length, kHeadBytes - m_head.size())));
    // Appending first and then cutting the front keeps a trailer whole even when it arrives in
    // several small writes.
    m_tail.append(data, qsizetype(length));
    if (m_tail.size() > kTailBytes)
        m_tail.remove(0, m_tail.size() - kTailBytes);
    // The target may take fewer bytes than offered; only those taken count towards later offsets.
    const qint64 done = m_target.write(data, length);
    if (done > 0)
        m_written += done;
    return done;
}

// Writes straight to the target, so the head and tail still hold just the writer's own output. A
// short write counts as a failure.
void PdfPropertiesDevice::put(const QByteArray &bytes)
{
    if (m_target.write(bytes) != bytes.size())
        throw Error(QStringLiteral("Não foi possível gravar as propriedades do documento PDF: %1").arg(m_target.errorString()));
    m_written += bytes.size();
}

void PdfPropertiesDevice::appendProperties(const QString &title, const Report::Properties &properties, const QString &creator)
{
    // These patterns depend on the exact line layout of the objects Qt writes. The first five are
    // looked up in the head, the other four in the tail.
    static const QRegularExpression infoRe(QStringLiteral("(\\d+) 0 obj\\n<<\\n/Title "));
    static const QRegularExpression dateRe(QStringLiteral("/CreationDate \\((D:[^)]*)\\)"));
    static const QRegularExpression producerRe(QStringLiteral("/Producer (\\([^\\n]*\\))\\n"));
    static const QRegularExpression xmpRe(QStringLiteral("(\\d+) 0 obj\\n<<\\n/Type /Metadata /Subtype /XML"));
    static const QRegularExpression xmpDateRe(QStringLiteral("xmp:CreateDate=\"([^\"]*)\""));
    static const QRegularExpression sizeRe(QStringLiteral("/Size (\\d+)"));
    static const QRegularExpression rootRe(QStringLiteral("/Root (\\d+ 0 R)"));
    static const QRegularExpression idRe(QStringLiteral("(/ID \\[[^\\]]*\\])"));
    static const QRegularExpression startRe(QStringLiteral("startxref\\n(\\d+)"));
    const QByteArray info = captured(infoRe, m_head);
    const QByteArray created = captured(dateRe, m_head);
    const QByteArray producer = captured(producerRe, m_head);
    const QByteArray metadata = captured(xmpRe, m_head);
    const QByteArray size = captured(sizeRe, m_tail);
    const QByteArray root = captured(rootRe, m_tail);
    const QByteArray previous = captured(startRe, m_tail);
    // The update cannot be linked to the document without these four values. The check comes
    // before the first put, so on failure nothing has been appended; date, producer and metadata
    // may be missing.
    if (info.isEmpty() || size.isEmpty() || root.isEmpty() || previous.isEmpty())
        throw Error(QStringLiteral("O documento PDF gravado não tem a forma esperada; suas propriedades não puderam ser gravadas."));

    struct Entry {
        QByteArray number;
        qint64 offset;
    };
    std::vector<Entry> entries;

    // The offset is noted before put moves m_written on, since the table must point at the
    // object's first byte.
    entries.push_back({info, m_written});
    QByteArray dict = info + " 0 obj\n<<\n";
    auto add = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            dict += QByteArray("/") + key + ' ' + pdfText(value) + '\n';
    };
    add("Title", title);
    add("Author", properties.author);
    add("Subject", properties.subject);
    add("Creator", creator);
    // The producer was captured with its parentheses and the date without, hence the different
    // wrapping.
    if (!producer.isEmpty())
        dict += "/Producer " + producer + '\n';
    if (!created.isEmpty())
        dict += "/CreationDate (" + created + ")\n";
    dict += ">>\nendobj\n";
    put(dict);

    if (!metadata.isEmpty()) {
        // PDF/A: the metadata says what the information dictionary says.
        const QByteArray xmpDate = captured(xmpDateRe, m_head);
        const QByteArray qtProducer = QByteArrayLiteral("Qt " QT_VERSION_STR);
        QByteArray xmp = "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                         "  <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                         "    <rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" rdf:about=\"\">\n";
        if (!title.isEmpty())
            xmp += "      <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xmlText(title)
                   + "</rdf:li></rdf:Alt></dc:title>\n";
        if (!properties.author.isEmpty())
            xmp += "      <dc:creator><rdf:Seq><rdf:li>" + xmlText(properties.author) + "</rdf:li></rdf:Seq></dc:creator>\n";
        if (!properties.subject.isEmpty())
            xmp += "      <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xmlText(properties.subject)
                   + "</rdf:li></rdf:Alt></dc:description>\n";
        xmp += "    </rdf:Description>\n"
               "    <rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" rdf:about=\"\" xmp:CreatorTool=\""
               + xmlText(creator) + "\"";
        if (!xmpDate.isEmpty())
            xmp += " xmp:CreateDate=\"" + xmpDate + "\" xmp:ModifyDate=\"" + xmpDate + "\"";
        xmp += "/>\n"
               "    <rdf:Description xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" rdf:about=\"\" pdf:Producer=\""
               + qtProducer + "\"/>\n"
               "    <rdf:Description xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" rdf:about=\"\" pdfaid:part=\"1\" "
               "pdfaid:conformance=\"B\"/>\n"
               "  </rdf:RDF>\n"
               "</x:xmpmeta>\n"
               "<?xpacket end='w'?>";
        entries.push_back({metadata, m_written});
        // Length counts the XMP packet alone, not the line break before endstream.
        put(metadata + " 0 obj\n<<\n/Type /Metadata /Subtype /XML\n/Length " + QByteArray::number(xmp.size())
            + "\n>>\nstream\n" + xmp + "\nendstream\nendobj\n");
    }

    // The update's cross-reference section: one subsection per object.
    const qint64 xref = m_written;
    // Object 0 heads the list of free objects. Entries have a fixed width of 20 bytes, so offset
    // 12345 is written as 0000012345.
    QByteArray table = "xref\n0 1\n0000000000 65535 f \n";
    for (const Entry &e : entries)
        table += e.number + " 1\n" + QByteArray::number(e.offset).rightJustified(10, '0') + " 00000 n \n";
    // Size stays as it was because the update reuses existing object numbers. Prev leads readers
    // to the earlier table for the objects not replaced here.
    table += "trailer\n<<\n/Size " + size + "\n/Info " + info + " 0 R\n/Root " + root + "\n/Prev " + previous + '\n';
    if (const QByteArray id = captured(idRe, m_tail); !id.isEmpty())
        table += id + '\n';
    table += ">>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    put(table);
}

} // namespace r20::engine
