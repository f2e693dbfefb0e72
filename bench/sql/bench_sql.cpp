// Translation time of the main report query (Q_Relatorio): cold (lex, parse,
// resolve, rewrite, emit) and cached (a TranslationCache hit). Run:
//   r20-bench-sql
// It prints the two times and their ratio; nothing here asserts a time.

#include "catalogue.h"
#include "report_sql/report_sql.h"
#include "sql/translator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

QString mainQuery() { return r20::report::sql::statement(u"relatorio_principal"); }

void BM_TranslateCold(benchmark::State &state)
{
    const r20::test::PlantCatalogue catalogue;
    const QString sql = mainQuery();
    for (auto _ : state)
        benchmark::DoNotOptimize(r20::sql::translate(sql, catalogue));
    state.SetLabel("Q_Relatorio, no cache");
}
BENCHMARK(BM_TranslateCold)->Unit(benchmark::kMicrosecond);

void BM_TranslateCached(benchmark::State &state)
{
    const r20::test::PlantCatalogue catalogue;
    const QString sql = mainQuery();
    r20::sql::TranslationCache cache(catalogue);
    cache.translate(sql);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.translate(sql));
    state.SetLabel("Q_Relatorio, cache hit");
}
BENCHMARK(BM_TranslateCached)->Unit(benchmark::kMicrosecond);

// The ratio, measured once more outside the framework so it is printed as a number.
void printRatio()
{
    const r20::test::PlantCatalogue catalogue;
    const QString sql = mainQuery();
    using clock = std::chrono::steady_clock;
    const int n = 200;
    auto t0 = clock::now();
    for (int i = 0; i < n; ++i)
        benchmark::DoNotOptimize(r20::sql::translate(sql, catalogue));
    const double cold = std::chrono::duration<double, std::micro>(clock::now() - t0).count() / n;
    r20::sql::TranslationCache cache(catalogue);
    cache.translate(sql);
    t0 = clock::now();
    const int m = 200000;
    for (int i = 0; i < m; ++i)
        benchmark::DoNotOptimize(cache.translate(sql));
    const double cached = std::chrono::duration<double, std::micro>(clock::now() - t0).count() / m;
    std::printf("Q_Relatorio (%lld characters): cold %.1f us, cached %.3f us, ratio cold/cached %.0fx\n",
                static_cast<long long>(sql.size()), cold, cached, cold / cached);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatio();
    return 0;
}
