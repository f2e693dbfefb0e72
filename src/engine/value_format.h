#pragma once

// The text a print object shows for a value: by its display format
// ("#,0;-#,0", "#,0.000;-#,0.000") and the format settings the run was given
// (separators, the short date). Nothing here reads process-wide state.

#include "core/format_settings.h"
#include "core/variant.h"

#include <QDate>
#include <QString>

namespace r20::engine {

// One per run: keeps the last display format parsed, since formats repeat
// endlessly within a run. Not shared between threads.
class ValueFormatter {
public:
    explicit ValueFormatter(const FormatSettings &settings);

    // Dates in the short date format; an empty text for null.
    QString value(const Variant &value, const QString &displayFormat);
    QString number(double value, const QString &displayFormat);
    QString date(const QDate &date) const;
    const FormatSettings &settings() const noexcept { return m_settings; }

    // The pieces of a display format that matter here: decimals, grouping, and
    // the literal text around the number in the positive and negative sections.
    struct NumberFormat {
        int decimals = 0;
        bool grouped = false;
        QString prefix, suffix, negPrefix = QStringLiteral("-"), negSuffix;
    };

private:
    FormatSettings m_settings;
    QString m_lastFormat;
    NumberFormat m_lastParsed;
    bool m_hasLast = false;
};

// One value formatted on its own (a formatter made for the call).
QString formatValue(const Variant &value, const QString &displayFormat, const FormatSettings &settings);
QString formatNumber(double value, const QString &displayFormat, const FormatSettings &settings);

} // namespace r20::engine
