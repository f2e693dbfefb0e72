/*
 * Counts lines by shaping the text with page resources made for this call and wrapping it at
 * wrapWidth(); a text that fits within kEps, or has no room at all, is one line without wrapping.
 */
#include "engine/text_fit.h"

#include "engine/layout_p.h"

namespace r20::engine {

int printedLineCount(const Report &report, const PrintObject &object, const QString &text)
{
    const bool fixedBox = !object.autoSize && (object.kind == ObjectKind::DataText || object.kind == ObjectKind::Label);
    if (text.isEmpty() || fixedBox)
        return 1;
    TextShaper shaper(std::make_shared<PageResources>());
    ShapedText shaped;
    shaper.shape(text, shaper.style(object.font), shaped);
    const double room = wrapWidth(object, report.root().pageSetup.printableWidth());
    if (shaped.width <= room + kEps || room <= 0)
        return 1;
    return int(TextShaper::wrap(text, shaped, room).size());
}

} // namespace r20::engine
