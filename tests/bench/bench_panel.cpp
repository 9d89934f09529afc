// Loading rows into a selection panel from a rows text (as a saved value restores them), beside a
// reference that fills a list view with the same rows and column widths in one pass. Both should
// grow linearly with the number of rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "controls/SelectPnl.h"

namespace {

// Rows of a code, a name and a note, as the asset lookups give them; a few names are longer.
krv::SelectRows MakeRows(int count) {
    krv::SelectRows rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string code = "A" + std::to_string(100000 + i);
        std::string name = i % 97 == 0 ? "资产类别" + std::to_string(i) + "(已停用的旧类别)" : "资产类别" + std::to_string(i);
        rows.push_back({code, name, i % 3 == 0 ? "办公设备" : ""});
    }
    return rows;
}

void LoadRowsText(benchmark::State& state) {
    const std::string text = krv::RowsToText(MakeRows(static_cast<int>(state.range(0))));
    auto* panel = krv::Create<krv::TSelectPanel>(nullptr);
    panel->SetStyle(krv::sp_Discrete);
    for (auto _ : state) {
        panel->LoadRowsText(text);
        benchmark::DoNotOptimize(panel->Items()->Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    panel->Free();
}
BENCHMARK(LoadRowsText)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The same rows restored from a saved value into a panel that keeps its rows sorted and free of
// duplicate codes.
void RestoreSortedSaveValue(benchmark::State& state) {
    const std::string value = std::string("sp_Discrete\x03") + krv::RowsToText(MakeRows(static_cast<int>(state.range(0))));
    auto* panel = krv::Create<krv::TSelectPanel>(nullptr);
    panel->SetStyle(krv::sp_Discrete);
    panel->SetCheckDuplicate(krv::cd_CaseInsensitive);
    for (auto _ : state) {
        panel->RestoreSaveValue(value);
        benchmark::DoNotOptimize(panel->Items()->Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    panel->Free();
}
BENCHMARK(RestoreSortedSaveValue)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The reference: clear, then one pass that adds every row and keeps each column's longest text,
// then the column widths.
void ReferenceOnePass(benchmark::State& state) {
    const krv::SelectRows rows = MakeRows(static_cast<int>(state.range(0)));
    auto* view = krv::Create<krv::TListView>(nullptr);
    for (int k = 0; k < 3; ++k) view->Columns()->Add()->SetCaption("Data" + std::to_string(k + 1));
    const int w = view->StringWidth("W");
    for (auto _ : state) {
        view->Items()->Clear();
        size_t longest[3] = {5, 5, 5};
        for (const krv::SelectRow& row : rows) {
            krv::TListItem* item = view->Items()->Add();
            item->SetCaption(row[0]);
            for (size_t k = 1; k < row.size(); ++k) item->SubItems()->Add(row[k]);
            for (size_t k = 0; k < row.size(); ++k) longest[k] = std::max(longest[k], row[k].size());
        }
        for (int k = 0; k < 3; ++k) view->Columns()->Items(k)->SetWidth(w * static_cast<int>(longest[k]));
        benchmark::DoNotOptimize(view->Items()->Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    view->Free();
}
BENCHMARK(ReferenceOnePass)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
