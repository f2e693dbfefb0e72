/*
 * Overloads of PrintTo that GoogleTest picks up when it prints a value in a failed assertion.
 */
#pragma once

// Readable failure messages for Qt values in GoogleTest.

#include "core/variant.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }
inline void PrintTo(const QDate &d, std::ostream *os) { *os << d.toString(Qt::ISODate).toStdString(); }
inline void PrintTo(const QDateTime &d, std::ostream *os) { *os << d.toString(Qt::ISODate).toStdString(); }
// Hex, because the bytes need not be readable text.
inline void PrintTo(const QByteArray &b, std::ostream *os) { *os << b.toHex().toStdString(); }

namespace r20 {
// GoogleTest finds PrintTo by argument-dependent lookup, so this overload has to stand in
// Variant's own namespace. The text is cut at 80 characters.
inline void PrintTo(const Variant &v, std::ostream *os)
{
    *os << variantTypeName(v.type()).toStdString() << '(' << v.toString().left(80).toStdString() << ')';
}
} // namespace r20
