// Oracle's conversions and what SQLite is given for them.
//
// Implicit: text compared with a number or a date is read as one
// (r20_to_number, r20_as_date; a literal is converted here, in the session's
// date format); dates concatenated or passed to text functions become
// r20_to_char_date.
// Explicit: TO_CHAR, TO_DATE and TO_NUMBER become the module's r20_to_char,
// r20_to_char_date, r20_to_date and r20_to_number, a constant TO_DATE a
// date literal; their format models are checked here when written as
// literals. NVL and COALESCE become coalesce(), NVL2 a CASE. The columns of
// UNION, INTERSECT and MINUS take one type from both branches.
//
// Dates travel as text "YYYY-MM-DD HH:MM:SS", which sorts and compares as
// the dates do.

#include "sql/oracle_format.h"
#include "sql/translator_p.h"

namespace r20::sql::detail {

using namespace ast;

VT typeOfDeclared(const QString &declared)
{
    const QString d = declared.toUpper();
    if (d.startsWith(QLatin1String("NUMBER")) || d.startsWith(QLatin1String("INTEGER")) || d.startsWith(QLatin1String("INT")) ||
        d.startsWith(QLatin1String("FLOAT")) || d.startsWith(QLatin1String("DECIMAL")) || d.startsWith(QLatin1String("NUMERIC")) ||
        d.startsWith(QLatin1String("SMALLINT")) || d.startsWith(QLatin1String("REAL")) || d.startsWith(QLatin1String("DOUBLE")) ||
        d.startsWith(QLatin1String("BINARY_")))
        return VT::Number;
    if (d.contains(QLatin1String("CHAR")) || d.startsWith(QLatin1String("CLOB")) || d.startsWith(QLatin1String("NCLOB")) ||
        d.startsWith(QLatin1String("LONG")) || d.startsWith(QLatin1String("TEXT")))
        return VT::Text;
    if (d.startsWith(QLatin1String("DATE")) || d.startsWith(QLatin1String("TIMESTAMP")))
        return VT::Date;
    if (d.isEmpty())
        return VT::Unknown;
    return VT::Other;
}

QString genericDeclared(VT vt)
{
    switch (vt) {
    case VT::Number: return QStringLiteral("NUMBER");
    case VT::Text: return QStringLiteral("VARCHAR2");
    case VT::Date: return QStringLiteral("DATE");
    default: return QString();
    }
}

Out Translator::toNumber(const Out &o) const
{
    if (o.type.vt == VT::Number || o.type.vt == VT::Null)
        return o;
    if (o.type.vt == VT::Date)
        oraError("ORA-00932", QStringLiteral("tipos de dados inconsistentes: esperava NUMBER, obteve DATE"));
    if (o.lit == Out::Lit::String) {
        if (auto n = oracle::parseNumber(o.literal)) {
            const QString text = n->integral ? QString::number(n->i) : QString::number(n->d, 'g', 17);
            return Out{text, Type{VT::Number, {}, {}}, Out::Lit::Number, text};
        }
    }
    return Out{QStringLiteral("r20_to_number(") + o.sql + QLatin1Char(')'), Type{VT::Number, {}, {}}, Out::Lit::None, {}};
}

Out Translator::toDate(const Out &o) const
{
    if (o.type.vt == VT::Date || o.type.vt == VT::Null)
        return o;
    if (o.type.vt == VT::Number)
        oraError("ORA-00932", QStringLiteral("tipos de dados inconsistentes: esperava DATE, obteve NUMBER"));
    if (o.lit == Out::Lit::String) {
        const auto session = *oracle::parseDateFormat(oracle::sessionDateFormat());
        if (auto d = oracle::parseDate(o.literal, session, nullptr))
            return Out{stringLiteral(oracle::canonicalDate(*d)), Type{VT::Date, {}, {}}, Out::Lit::None, {}};
    }
    return Out{QStringLiteral("r20_as_date(") + o.sql + QLatin1Char(')'), Type{VT::Date, {}, {}}, Out::Lit::None, {}};
}

Out Translator::dateAsText(const Out &o) const
{
    if (o.type.vt != VT::Date)
        return o;
    return Out{QStringLiteral("r20_to_char_date(") + o.sql + QLatin1Char(')'), Type{VT::Text, {}, {}}, Out::Lit::None, {}};
}

Out Translator::toText(const Out &o) const
{
    switch (o.type.vt) {
    case VT::Text:
    case VT::Null:
        return o;
    case VT::Date:
        return dateAsText(o);
    case VT::Number:
        if (o.lit == Out::Lit::Number) {
            const auto n = oracle::parseNumber(o.literal);
            const QString text = n ? (n->integral ? oracle::numberText(n->i) : oracle::numberText(n->d)) : o.literal;
            return Out{stringLiteral(text), Type{VT::Text, {}, {}}, Out::Lit::String, text};
        }
        [[fallthrough]];
    default:
        return Out{QStringLiteral("r20_to_char(") + o.sql + QLatin1Char(')'), Type{VT::Text, {}, {}}, Out::Lit::None, {}};
    }
}

Out Translator::convertTo(const Out &o, VT target) const
{
    switch (target) {
    case VT::Number: return toNumber(o);
    case VT::Date: return toDate(o);
    case VT::Text: return toText(o);
    default: return o;
    }
}

// Oracle converts text to the number or date it is compared with; a bind of
// unknown type is converted the same way (a number or date bound as such
// passes unchanged).
void Translator::coerce(Out &a, Out &b, int pos) const
{
    auto fix = [&](const Out &known, Out &other) {
        if (known.type.vt == VT::Number && (other.type.vt == VT::Text || other.type.vt == VT::Unknown))
            other = toNumber(other);
        else if (known.type.vt == VT::Date && (other.type.vt == VT::Text || other.type.vt == VT::Unknown))
            other = toDate(other);
    };
    if ((a.type.vt == VT::Number && b.type.vt == VT::Date) || (a.type.vt == VT::Date && b.type.vt == VT::Number))
        oraError("ORA-00932", QStringLiteral("tipos de dados inconsistentes: não é possível comparar DATE com NUMBER (posição %1)").arg(pos));
    fix(a, b);
    fix(b, a);
}

void Translator::checkFormat(const Out &fmt, VT valueType, int pos, bool date) const
{
    if (fmt.lit != Out::Lit::String)
        return; // checked when it runs
    QString error;
    if (date) {
        if (!oracle::parseDateFormat(fmt.literal, &error))
            unsupported(QStringLiteral("Construção não suportada: ") + error, pos);
        return;
    }
    if (valueType == VT::Number) {
        if (!oracle::parseNumberFormat(fmt.literal, &error))
            unsupported(QStringLiteral("Construção não suportada: ") + error, pos);
        return;
    }
    QString dateError;
    if (!oracle::parseNumberFormat(fmt.literal, &error) && !oracle::parseDateFormat(fmt.literal, &dateError))
        unsupported(QStringLiteral("Construção não suportada: ") + error, pos);
}

void Translator::mergeSetColumn(Type &t, const Type &r) const
{
    // A branch that is only NULL says nothing of the type: the other one decides. A
    // bind keeps its name while every branch is that same bind (":D D UNION ALL :D D"),
    // so the column still takes the bound value's type.
    if (t.vt == VT::Null) {
        t = r;
    } else if (r.vt == VT::Null) {
    } else if (t.vt == VT::Unknown) {
        const QString bind = t.bind == r.bind ? t.bind : QString();
        t = Type{r.vt, QString(), bind};
    } else {
        if (t.declared != r.declared)
            t.declared.clear();
        if (t.bind != r.bind)
            t.bind.clear();
    }
    if ((t.vt == VT::Number && (r.vt == VT::Text || r.vt == VT::Date)) ||
        (t.vt == VT::Text && (r.vt == VT::Number || r.vt == VT::Date)) ||
        (t.vt == VT::Date && (r.vt == VT::Number || r.vt == VT::Text)))
        oraError("ORA-01790", QStringLiteral("a expressão deve ter o mesmo tipo de dados da expressão correspondente"));
}

// --- conversion functions ------------------------------------------------

Out emitNvl(const FunctionCall &c)
{
    const Out a = c.arg(0);
    Out b = c.arg(1);
    VT t = a.lit == Out::Lit::Null ? b.type.vt : a.type.vt;
    if (a.lit != Out::Lit::Null && (t == VT::Number || t == VT::Date || t == VT::Text) && b.type.vt != t)
        b = c.t.convertTo(b, t);
    if (t == VT::Unknown)
        t = b.type.vt;
    return c.emitted({a.sql, b.sql}, t);
}

Out emitNvl2(const FunctionCall &c)
{
    const Out a = c.arg(0);
    const Out b = c.arg(1);
    const Out x = c.arg(2);
    return Out{QStringLiteral("CASE WHEN %1 IS NOT NULL THEN %2 ELSE %3 END").arg(a.sql, b.sql, x.sql), Type{b.type.vt, {}, {}},
               Out::Lit::None, {}};
}

Out emitCoalesce(const FunctionCall &c)
{
    QStringList s;
    VT t = VT::Unknown;
    for (const Out &o : c.t.args(c.e, c.scope)) {
        s << o.sql;
        if (t == VT::Unknown && o.lit != Out::Lit::Null)
            t = o.type.vt;
    }
    return c.emitted(s, t);
}

Out emitToChar(const FunctionCall &c)
{
    const Out v = c.arg(0);
    if (c.e.args.size() == 1) {
        if (v.type.vt == VT::Date)
            return c.call(QStringLiteral("r20_to_char_date"), {v.sql}, VT::Text);
        return c.t.toText(v);
    }
    const Out f = c.arg(1);
    c.t.checkFormat(f, v.type.vt, c.e.args[1]->position, v.type.vt == VT::Date);
    if (v.type.vt == VT::Date)
        return c.call(QStringLiteral("r20_to_char_date"), {v.sql, f.sql}, VT::Text);
    return c.call(QStringLiteral("r20_to_char"), {v.sql, f.sql}, VT::Text);
}

Out emitToDate(const FunctionCall &c)
{
    const Out v = c.t.toText(c.arg(0));
    const bool hasFormat = c.e.args.size() == 2;
    const Out f = hasFormat ? c.arg(1)
                            : Out{stringLiteral(oracle::sessionDateFormat()), Type{VT::Text, {}, {}}, Out::Lit::String,
                                  oracle::sessionDateFormat()};
    c.t.checkFormat(f, VT::Date, hasFormat ? c.e.args[1]->position : c.e.position, true);
    if (v.lit == Out::Lit::String && f.lit == Out::Lit::String) {
        const auto fmt = oracle::parseDateFormat(f.literal);
        if (auto d = oracle::parseDate(v.literal, *fmt, nullptr))
            return Out{stringLiteral(oracle::canonicalDate(*d)), Type{VT::Date, {}, {}}, Out::Lit::None, {}};
    }
    return c.call(QStringLiteral("r20_to_date"), {v.sql, f.sql}, VT::Date);
}

Out emitToNumber(const FunctionCall &c)
{
    const Out v = c.arg(0);
    if (v.type.vt == VT::Date)
        c.t.oraError("ORA-00932", QStringLiteral("tipos de dados inconsistentes: esperava NUMBER, obteve DATE"));
    return c.emitted({v.sql}, VT::Number);
}

} // namespace r20::sql::detail
