// Oracle functions by name. Each entry says how many arguments the function
// takes, what it becomes in SQLite and how its arguments are converted:
// aggregates keep SQL's own names (count, sum, avg, min, max), text and
// number functions become the module's r20_* functions (Oracle's rules for
// NULL, '' and padding), NVL/COALESCE and the TO_* conversions are handled
// in conversions.cpp. A name the table does not hold is looked up among the
// plant's routines (PACKAGE.NAME or a stand-alone function) and called as
// the catalogue names it. The r20_* functions themselves are in functions.cpp.

#include "sql/oracle_format.h"
#include "sql/translator_p.h"

#include <QHash>

#include <limits>

namespace r20::sql::detail {

using namespace ast;

Out FunctionCall::call(const QString &fn, const QStringList &a, VT type) const
{
    return Out{fn + QLatin1Char('(') + a.join(QStringLiteral(", ")) + QLatin1Char(')'), Type{type, {}, {}}, Out::Lit::None, {}};
}

namespace {

using Handler = Out (*)(const FunctionCall &);

struct Entry {
    const char *oracle;
    std::size_t minArgs, maxArgs;
    Handler handler;
    const char *sqlite = nullptr; // the emitted function, for the handlers that call one
    bool distinct = false;        // takes DISTINCT
    bool star = false;            // takes (*)
};

constexpr std::size_t anyCount = std::numeric_limits<std::size_t>::max();

QString distinctPrefix(const FunctionCall &c) { return c.e.distinct ? QStringLiteral("DISTINCT ") : QString(); }

Out emitCount(const FunctionCall &c)
{
    if (c.e.star)
        return c.emitted({QStringLiteral("*")}, VT::Number);
    return c.emitted({distinctPrefix(c) + c.arg(0).sql}, VT::Number);
}

// SUM, AVG: over numbers.
Out emitNumberAggregate(const FunctionCall &c)
{
    return c.emitted({distinctPrefix(c) + c.t.toNumber(c.arg(0)).sql}, VT::Number);
}

// MIN, MAX: of the argument's type.
Out emitMinMax(const FunctionCall &c)
{
    const Out a = c.arg(0);
    return c.emitted({distinctPrefix(c) + a.sql}, a.type.vt);
}

Out emitDecode(const FunctionCall &c) { return c.t.decode(c.e, c.scope); }

// Text functions: dates among the arguments are given as text.
Out emitTextFunction(const FunctionCall &c, VT result)
{
    QStringList s;
    for (const Out &o : c.t.args(c.e, c.scope))
        s << c.t.dateAsText(o).sql;
    return c.emitted(s, result);
}
Out emitText(const FunctionCall &c) { return emitTextFunction(c, VT::Text); }
Out emitTextLength(const FunctionCall &c) { return emitTextFunction(c, VT::Number); }

// Number functions: every argument read as a number.
Out emitNumber(const FunctionCall &c)
{
    QStringList s;
    for (const Out &o : c.t.args(c.e, c.scope))
        s << c.t.toNumber(o).sql;
    return c.emitted(s, VT::Number);
}

// TRUNC of a date (to a unit) or of a number (to decimal places).
Out emitTrunc(const FunctionCall &c)
{
    const Out v = c.arg(0);
    QStringList s{v.sql};
    if (c.e.args.size() == 2) {
        const Out f = c.arg(1);
        if (v.type.vt == VT::Date && f.lit == Out::Lit::String && !oracle::parseTruncUnit(f.literal))
            c.t.unsupported(QStringLiteral("Construção não suportada: unidade de TRUNC '%1'").arg(f.literal), c.e.args[1]->position);
        s << f.sql;
    }
    if (v.type.vt == VT::Date)
        return c.call(QStringLiteral("r20_trunc_date"), s, VT::Date);
    if (v.type.vt == VT::Text)
        s[0] = c.t.toNumber(v).sql;
    return c.call(QStringLiteral("r20_trunc"), s, v.type.vt == VT::Unknown ? VT::Unknown : VT::Number);
}

Out emitRound(const FunctionCall &c)
{
    const Out v = c.arg(0);
    if (v.type.vt == VT::Date)
        c.t.unsupported(QStringLiteral("Construção não suportada: ROUND de uma data"), c.e.position);
    QStringList s{v.sql};
    if (c.e.args.size() == 2)
        s << c.arg(1).sql;
    return c.emitted(s, VT::Number);
}

// USER and SYSDATE are read without parentheses (see expressions.cpp).
Out emitPseudoColumnCall(const FunctionCall &c)
{
    c.t.unsupported(QStringLiteral("Construção não suportada: %1 com parênteses").arg(c.name), c.e.position);
}

// Handlers that choose between two forms by the argument's type (TO_CHAR,
// TO_DATE, TRUNC) name none.
const Entry functionTable[] = {
    // name       min  max       handler               emitted          DISTINCT (*)
    {"COUNT",     1,   1,        emitCount,            "count",         true,    true},
    {"SUM",       1,   1,        emitNumberAggregate,  "sum",           true},
    {"AVG",       1,   1,        emitNumberAggregate,  "avg",           true},
    {"MIN",       1,   1,        emitMinMax,           "min",           true},
    {"MAX",       1,   1,        emitMinMax,           "max",           true},
    {"DECODE",    3,   anyCount, emitDecode},
    {"NVL",       2,   2,        emitNvl,              "coalesce"},
    {"NVL2",      3,   3,        emitNvl2},
    {"COALESCE",  2,   1000,     emitCoalesce,         "coalesce"},
    {"TO_CHAR",   1,   2,        emitToChar},
    {"TO_DATE",   1,   2,        emitToDate},
    {"TO_NUMBER", 1,   1,        emitToNumber,         "r20_to_number"},
    {"TRUNC",     1,   2,        emitTrunc},
    {"ROUND",     1,   2,        emitRound,            "r20_round"},
    {"LPAD",      2,   3,        emitText,             "r20_lpad"},
    {"RPAD",      2,   3,        emitText,             "r20_rpad"},
    {"REPLACE",   2,   3,        emitText,             "r20_replace"},
    {"UPPER",     1,   1,        emitText,             "r20_upper"},
    {"LOWER",     1,   1,        emitText,             "r20_lower"},
    {"SUBSTR",    2,   3,        emitText,             "r20_substr"},
    {"LENGTH",    1,   1,        emitTextLength,       "r20_length"},
    {"TRIM",      1,   1,        emitText,             "r20_trim"},
    {"LTRIM",     1,   2,        emitText,             "r20_ltrim"},
    {"RTRIM",     1,   2,        emitText,             "r20_rtrim"},
    {"MOD",       2,   2,        emitNumber,           "r20_mod"},
    {"ABS",       1,   1,        emitNumber,           "abs"},
    {"USER",      0,   anyCount, emitPseudoColumnCall},
    {"SYSDATE",   0,   anyCount, emitPseudoColumnCall},
};

const Entry *findFunction(const QString &name)
{
    static const QHash<QString, const Entry *> byName = [] {
        QHash<QString, const Entry *> h;
        for (const Entry &f : functionTable)
            h.insert(QString::fromLatin1(f.oracle), &f);
        return h;
    }();
    return byName.value(name, nullptr);
}

} // namespace

Out Translator::function(const Expr &e, Scope &scope)
{
    const bool plain = e.names.size() == 1 && !e.names[0].quoted;
    const QString name = e.names.size() == 1 ? e.names[0].text : dotted(e.names);
    const Entry *entry = plain ? findFunction(name) : nullptr;
    if (e.star && !(entry && entry->star))
        unsupported(QStringLiteral("Construção não suportada: %1(*)").arg(name), e.position);
    if (e.distinct && !(entry && entry->distinct))
        unsupported(QStringLiteral("Construção não suportada: DISTINCT em %1").arg(name), e.position);

    if (entry) {
        if (!e.star) {
            if (e.args.size() < entry->minArgs)
                oraError("ORA-00938", QStringLiteral("argumentos insuficientes para a função %1").arg(name));
            if (e.args.size() > entry->maxArgs)
                oraError("ORA-00939", QStringLiteral("argumentos demais para a função %1").arg(name));
        }
        return entry->handler(FunctionCall{*this, e, scope, name, entry->sqlite});
    }
    // Package routines and stand-alone functions of the plant.
    if (auto fn = m_catalogue.routine(name)) {
        QStringList s;
        for (const Out &o : args(e, scope))
            s << o.sql;
        return FunctionCall{*this, e, scope, name, nullptr}.call(*fn, s, VT::Unknown);
    }
    if (e.names.size() > 1)
        oraError("ORA-00904", QStringLiteral("%1: identificador inválido").arg(name));
    unsupported(QStringLiteral("Função não suportada: %1").arg(name), e.position);
}

} // namespace r20::sql::detail
