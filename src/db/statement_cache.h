#pragma once

// Prepared statements of one session, by statement text. A report runs the
// same statements once per production order; preparing them once and binding
// new values each time keeps the cost of a run flat in its number of orders.

#include <QHash>
#include <QString>

#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <utility>

namespace r20::db {

// How often statements were prepared and how often a prepared one was run again.
struct StatementCacheFigures {
    long long prepared = 0;
    long long reused = 0;
};

// Least-recently-used statements of type T (a backend's statement handle).
// A statement is lent to one execution at a time; asking for a text whose
// statement is lent out (a statement run while the same text is still being
// fetched) gives a fresh statement that is dropped afterwards.
template <class T>
class StatementCache {
public:
    using Release = std::function<void(T &)>;

    // `release` runs when an execution gives its statement back (resets the
    // statement and its bindings); it must not throw.
    explicit StatementCache(Release release, std::size_t capacity = 64) : m_release(std::move(release)), m_capacity(capacity) {}
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;
    ~StatementCache() { clear(); }

    class Lease {
    public:
        Lease(Lease &&other) noexcept
            : m_cache(std::exchange(other.m_cache, nullptr)), m_entry(other.m_entry), m_own(std::move(other.m_own)),
              m_discard(other.m_discard), m_reused(other.m_reused)
        {
            other.m_own.reset();
        }
        Lease &operator=(Lease &&) = delete;
        ~Lease()
        {
            if (m_cache)
                m_cache->giveBack(*this);
        }

        T &operator*() { return m_own ? *m_own : m_entry->statement; }
        T *operator->() { return &**this; }
        bool isReused() const noexcept { return m_reused; }
        // The statement is not kept after this execution (its handle is in doubt).
        void discard() noexcept { m_discard = true; }

    private:
        friend class StatementCache;
        using Entry = typename StatementCache::Entry;
        Lease(StatementCache *cache, typename std::list<Entry>::iterator entry, bool reused)
            : m_cache(cache), m_entry(entry), m_reused(reused)
        {
        }
        Lease(StatementCache *cache, T own) : m_cache(cache), m_own(std::move(own)) {}

        StatementCache *m_cache = nullptr;
        typename std::list<Entry>::iterator m_entry{};
        std::optional<T> m_own;
        bool m_discard = false;
        bool m_reused = false;
    };

    // The statement for `key`: the cached one, else `make()` (which may throw;
    // nothing is kept then).
    template <class Make>
    Lease acquire(const QString &key, Make &&make)
    {
        const auto found = m_index.constFind(key);
        if (found != m_index.constEnd()) {
            const auto entry = found.value();
            if (!entry->busy) {
                m_entries.splice(m_entries.begin(), m_entries, entry);
                entry->busy = true;
                ++m_figures.reused;
                return Lease(this, entry, true);
            }
            ++m_figures.prepared;
            return Lease(this, make());
        }
        T statement = make();
        ++m_figures.prepared;
        if (m_capacity == 0)
            return Lease(this, std::move(statement));
        evictTo(m_capacity - 1);
        m_entries.push_front(Entry{key, std::move(statement), true});
        m_index.insert(key, m_entries.begin());
        return Lease(this, m_entries.begin(), false);
    }

    // Drops every statement that is not lent out; a lent one goes when given back.
    void clear()
    {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (it->busy) {
                it->dropped = true;
                ++it;
            } else {
                m_index.remove(it->key);
                it = m_entries.erase(it);
            }
        }
    }

    std::size_t size() const noexcept { return m_entries.size(); }
    StatementCacheFigures figures() const noexcept { return m_figures; }

private:
    struct Entry {
        QString key;
        T statement;
        bool busy = false;
        bool dropped = false;
    };

    void giveBack(Lease &lease)
    {
        T &statement = *lease;
        m_release(statement);
        if (lease.m_own)
            return;
        const auto entry = lease.m_entry;
        entry->busy = false;
        if (lease.m_discard || entry->dropped) {
            m_index.remove(entry->key);
            m_entries.erase(entry);
        }
    }

    // Evicts the least recently used free statements until at most `count` are kept.
    void evictTo(std::size_t count)
    {
        for (auto it = m_entries.end(); m_entries.size() > count && it != m_entries.begin();) {
            --it;
            if (it->busy)
                continue;
            m_index.remove(it->key);
            it = m_entries.erase(it);
        }
    }

    Release m_release;
    std::size_t m_capacity;
    std::list<Entry> m_entries; // most recently used first
    QHash<QString, typename std::list<Entry>::iterator> m_index;
    StatementCacheFigures m_figures;
};

} // namespace r20::db
