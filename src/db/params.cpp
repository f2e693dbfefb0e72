/*
 * Both lists are scanned front to back ignoring case, so the earliest of several same-named
 * entries is the one found.
 */
#include "db/params.h"

#include <algorithm>

namespace r20::db {

Param *Params::find(const QString &name)
{
    for (auto &p : m_items)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const Param *Params::find(const QString &name) const { return const_cast<Params *>(this)->find(name); }

Param &Params::byName(const QString &name)
{
    if (Param *p = find(name))
        return *p;
    // Growing the vector can move its items, so a Param reference or pointer obtained earlier may
    // dangle once a new name is added.
    m_items.push_back(Param{name, Variant()});
    return m_items.back();
}

bool ConnectionParams::contains(const QString &name) const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const auto &kv) { return kv.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QString ConnectionParams::value(const QString &name) const
{
    for (const auto &kv : m_items)
        if (kv.first.compare(name, Qt::CaseInsensitive) == 0)
            return kv.second;
    return {};
}

void ConnectionParams::setValue(const QString &name, const QString &value)
{
    // Later duplicates keep their values: with A=1, a=2, setting A to 3 leaves 3, 2, and value()
    // gives 3.
    for (auto &kv : m_items)
        if (kv.first.compare(name, Qt::CaseInsensitive) == 0) {
            kv.second = value;
            return;
        }
    m_items.emplace_back(name, value);
}

void ConnectionParams::append(const QString &name, const QString &value) { m_items.emplace_back(name, value); }

void ConnectionParams::remove(const QString &name)
{
    // remove_if only moves the kept entries forward, in order; erase then cuts off the leftover
    // tail.
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [&](const auto &kv) { return kv.first.compare(name, Qt::CaseInsensitive) == 0; }),
                  m_items.end());
}

} // namespace r20::db
