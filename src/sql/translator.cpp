// Oracle SQL -> SQLite SQL: the entry points and the cache of translations.
// A statement is parsed (parser.cpp) and then translated construct by
// construct; translator_p.h lists the file that handles each one.

#include "sql/translator.h"

#include "core/error.h"
#include "sql/lexer.h"
#include "sql/parser.h"
#include "sql/sql_error.h"
#include "sql/translator_p.h"

#include <QRegularExpression>

#include <algorithm>

namespace r20::sql {

namespace detail {

void Translator::unsupported(const QString &what, int pos) const { throw errorAt(m_sql, pos, what); }

void Translator::oraError(const char *code, const QString &text) const
{
    const QString c = QString::fromLatin1(code);
    throw DbError(c, c + QStringLiteral(": ") + text, m_sql);
}

} // namespace detail

Translation translate(const QString &oracleSql, const Catalogue &catalogue)
{
    const ast::Statement st = parse(oracleSql);
    detail::Translator t(oracleSql, catalogue);
    return t.run(st);
}

Translation translateStatement(const ast::Statement &statement, const QString &oracleSql, const Catalogue &catalogue)
{
    detail::Translator t(oracleSql, catalogue);
    return t.run(statement);
}

QStringList parameterNames(const QString &oracleSql)
{
    QStringList out;
    // SET ROLE carries a password, not binds; it is never tokenized.
    static const QRegularExpression setRole(QStringLiteral("^\\s*SET\\s+ROLE\\b"), QRegularExpression::CaseInsensitiveOption);
    if (setRole.match(oracleSql).hasMatch())
        return out;
    for (const Token &t : tokenize(oracleSql))
        if (t.kind == Token::Kind::Bind && !out.contains(t.text))
            out << t.text;
    return out;
}

TranslationCache::TranslationCache(const Catalogue &catalogue, std::size_t capacity)
    : m_catalogue(catalogue), m_capacity(std::max<std::size_t>(capacity, 1))
{
}

std::shared_ptr<const Translation> TranslationCache::translate(const QString &oracleSql)
{
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(oracleSql);
        if (it != m_entries.end())
            return it->second;
    }
    auto t = std::make_shared<const Translation>(sql::translate(oracleSql, m_catalogue));
    if (t->kind == Translation::Kind::SetRole)
        return t;
    std::lock_guard lock(m_mutex);
    // The module has a few dozen statements; a full cache means generated
    // texts, and starting over is simpler than tracking use.
    if (m_entries.size() >= m_capacity)
        m_entries.clear();
    m_entries.emplace(oracleSql, t);
    return t;
}

void TranslationCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

std::size_t TranslationCache::size() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

} // namespace r20::sql
